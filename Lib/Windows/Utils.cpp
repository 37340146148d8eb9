/*
 * Runs external command-line tools and reads /proc to manage services, firewall rules and
 * processes, and adds helpers for run parameters, text, CSV, rounding and reminder times. Short
 * tool calls go through runTool, which blocks, returns the exit code and puts failures into the
 * shared LastMessage. ShellExecute instead starts a program detached or waits for it while events
 * keep flowing. The service routines do not rely on a tool's exit code: they issue the command and
 * then poll the state from systemctl until it fits or the tries run out. The process routines take
 * a fresh listing of the process table on each call and compare names without regard to case.
 */
#include "Lib/Windows/Utils.h"

#include "Lib/Messaging.h"
#include "platform/db/DataSet.h"
#include "platform/db/Value.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <unistd.h>

namespace Lib::Windows {

// Bare tool names are looked up through PATH by QProcess; a full path set here is used as it
// stands.
QString TUtils::SystemctlPath = QStringLiteral("systemctl");
QString TUtils::PkexecPath = QStringLiteral("pkexec");
QString TUtils::NftPath = QStringLiteral("nft");
QString TUtils::PkillPath = QStringLiteral("pkill");
QString TUtils::ProcDir = QStringLiteral("/proc");
// Milliseconds. Both waitForState and the kill loop in ServiceStop sleep this long per round, so a
// larger value stretches both.
int TUtils::ServicePollMs = 1000;
QStringList TUtils::RunParams;
// Text of the latest failure. A success does not clear it, so read it only after a call has
// reported failure.
QString TUtils::LastMessage;

namespace {

// Family, table and chain in the order nft expects them; adding, listing and deleting must all
// name the same chain or a rule could not be found again.
QStringList nftChain() {
    return {QStringLiteral("inet"), QStringLiteral("filter"), QStringLiteral("input")};
}

// Rule names are put between double quotes in the nft command and searched for in that form, so a
// quote inside the name would end the comment text early.
bool quoted(const QString& s) {
    return s.contains(QLatin1Char('"'));
}

// Name of a process: its comm entry, and the file name of its executable.
QStringList processNames(const QString& procDir, const QString& pid) {
    // Both names are needed: the kernel cuts comm to 15 characters, while the exe link gives the
    // full file name but cannot be read for kernel threads or, without enough rights, for other
    // users' processes. A process that ended in the meantime yields an empty list, which matches
    // nothing.
    QStringList names;
    QFile comm(procDir + QLatin1Char('/') + pid + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    const QString exe = QFileInfo(procDir + QLatin1Char('/') + pid + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty()) names << QFileInfo(exe).fileName();
    return names;
}

// Process folders are the purely numeric entries of the table; others such as "self" or "sys" are
// dropped. The list is a snapshot, so a listed process may be gone when it is looked at.
QStringList pids(const QString& procDir) {
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QStringList r;
    for (const QString& e : QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (digits.match(e).hasMatch()) r << e;
    return r;
}

// Returns once for the whole name list, so a process whose comm and executable both match still
// counts as one.
bool sameName(const QStringList& names, const QString& wanted) {
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// --- Starting programs

bool TUtils::ShellExecute(const QString& AFileName, const QString& AFilePath, const QString& AParams,
                          int AShow, bool AIsAdm, bool AWait) {
    (void)AShow; // programs start without a console window of their own
    // splitCommand turns the text into an argument list without a shell, so wildcards and
    // variables are not expanded.
    return ShellExecute(AFileName, AFilePath,
                        AParams.trimmed().isEmpty() ? QStringList() : QProcess::splitCommand(AParams), AIsAdm,
                        AWait);
}

bool TUtils::ShellExecute(const QString& AFileName, const QString& AFilePath, const QStringList& AArgs,
                          bool AIsAdm, bool AWait) {
    QString program = AFileName;
    const QString dir = AFilePath.trimmed().isEmpty() ? QString() : AFilePath;
    // The path is joined only if the file really exists in the folder; otherwise the bare name
    // stays and is searched in PATH.
    if (!dir.isEmpty() && QFileInfo(program).isRelative() && QFileInfo::exists(Combine(dir, program)))
        program = Combine(dir, program);
    QStringList args = AArgs;
    if (AIsAdm) {
        // pkexec takes the program to run as its first argument, so the real program moves to the
        // front of the list before it is replaced.
        args.prepend(program);
        program = PkexecPath;
    }
    if (!AWait) return QProcess::startDetached(program, args, dir);
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start();
    if (!p.waitForStarted()) return false;
    // Each round handles pending events for up to 50 ms and then waits up to 50 ms for the
    // process, which keeps windows responsive without a busy loop. Handlers can run in here, so
    // the caller may be re-entered.
    while (p.state() != QProcess::NotRunning) {
        // When the application is shutting down the wait is given up; leaving the function
        // destroys the QProcess, which kills a program still running.
        if (QCoreApplication::closingDown()) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        p.waitForFinished(50);
    }
    // True means the program was started; its exit code is not looked at, so callers must check
    // the effect themselves.
    return true;
}

// Runs a tool to its end and returns its exit code, or -1 if it did not start, ran longer than two
// minutes or crashed. It blocks the calling thread and handles no events. After a timeout the tool
// is killed when the local QProcess goes out of scope.
int TUtils::runTool(const QString& tool, const QStringList& args, bool admin, QString* output) {
    QProcess p;
    if (admin) {
        p.setProgram(PkexecPath);
        p.setArguments(QStringList{tool} + args);
    } else {
        p.setProgram(tool);
        p.setArguments(args);
    }
    p.start();
    if (!p.waitForStarted() || !p.waitForFinished(120000)) {
        LastMessage = QStringLiteral("%1 konnte nicht ausgeführt werden: %2").arg(tool, p.errorString());
        return -1;
    }
    // Filled before the exit code is tested, so the caller can receive text even from a tool that
    // reported an error.
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit) return -1;
    if (p.exitCode() != 0)
        LastMessage = QStringLiteral("%1 meldet Fehler %2: %3")
                          .arg(tool)
                          .arg(p.exitCode())
                          .arg(QString::fromUtf8(p.readAllStandardError()).trimmed());
    return p.exitCode();
}

// --- Services

quint16 TUtils::CheckWindowsServiceState(const QString& AMachine, const QString& AService) {
    QStringList args;
    if (!AMachine.trimmed().isEmpty()) args << QStringLiteral("-H") << AMachine.trimmed();
    // The "--" ends the options, so a service name beginning with a dash is not read as one.
    // systemctl show also succeeds for an unknown unit, which is why LoadState is asked for as
    // well as ActiveState.
    args << QStringLiteral("show") << QStringLiteral("--property=LoadState,ActiveState")
         << QStringLiteral("--") << AService;
    QString out;
    if (runTool(SystemctlPath, args, false, &out) != 0) return 0;
    QString load, active;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        // 10 and 12 are the lengths of "LoadState=" and "ActiveState="; reading by key makes the
        // order of the lines irrelevant.
        if (line.startsWith(QStringLiteral("LoadState="))) load = line.mid(10).trimmed();
        if (line.startsWith(QStringLiteral("ActiveState="))) active = line.mid(12).trimmed();
    }
    if (load.isEmpty() || load == QStringLiteral("not-found")) return 0;
    // A failed unit counts as stopped because it has no running process, which lets ServiceStop
    // succeed after a kill. A state missing from this table gives 0, the same value as an unknown
    // service.
    static const QHash<QString, quint16> states{
        {QStringLiteral("inactive"), 1},     {QStringLiteral("failed"), 1}, {QStringLiteral("activating"), 2},
        {QStringLiteral("deactivating"), 3}, {QStringLiteral("active"), 4}, {QStringLiteral("reloading"), 5}};
    return states.value(active, 0);
}

bool TUtils::CheckWindowsServiceIsInstalled(const QString& AMachine, const QString& AService,
                                            QLabel* ALblState) {
    // A query that fails, for instance because the other computer cannot be reached, also gives 0
    // and so reads as not installed.
    const bool r = CheckWindowsServiceState(AMachine, AService) != 0;
    if (ALblState)
        ALblState->setText(r ? QStringLiteral("Status des Dientes: Installiert ...")
                             : QStringLiteral("Status des Dientes: Installiert NICHT ..."));
    return r;
}

bool TUtils::CheckWindowsServiceIsRunning(const QString& AMachine, const QString& AService,
                                          QLabel* ALblState) {
    const bool r = CheckWindowsServiceState(AMachine, AService) == 4;
    if (ALblState)
        ALblState->setText(r ? QStringLiteral("Status des Dienstes: Läuft ...")
                             : QStringLiteral("Status des Dienstes: Läuft NICHT ..."));
    return r;
}

bool TUtils::CheckWindowsServiceIsStopped(const QString& AMachine, const QString& AService,
                                          QLabel* ALblState) {
    const bool r = CheckWindowsServiceState(AMachine, AService) == 1;
    if (ALblState)
        ALblState->setText(r ? QStringLiteral("Status des Dienstes: Gestoppt ...")
                             : QStringLiteral("Status des Dienstes: Gestoppt NICHT ..."));
    return r;
}

// Checks ten times with a pause after each, then once more after the last pause. With the default
// of 1000 ms a state that is not reached costs about ten seconds plus the tool calls, during which
// the thread is blocked.
bool TUtils::waitForState(const QString& name, quint16 state) {
    for (int i = 0; i < 10; ++i) {
        if (CheckWindowsServiceState(QString(), name) == state) return true;
        QThread::msleep(static_cast<unsigned long>(ServicePollMs));
    }
    return CheckWindowsServiceState(QString(), name) == state;
}

bool TUtils::ServiceInstall(const QString& AName, const QString& ALocalPath, bool AIsAdm,
                            bool AIsSendAction) {
    // AName serves both as the program's file name in ALocalPath and as the service name asked for
    // afterwards. The result of the start is ignored, since the state query below decides.
    ShellExecute(AName, ALocalPath, QStringList{QStringLiteral("/install"), QStringLiteral("/silent")},
                 AIsAdm, true);
    const bool r = CheckWindowsServiceIsInstalled(QString(), AName);
    if (r && AIsSendAction) TMessagingService::SendAction(nullptr, TMsgAction::maServiceInstalled, AName);
    return r;
}

bool TUtils::ServiceStart(const QString& AName, bool AIsAdm, bool AIsSendAction, bool AIsWait) {
    // AIsWait only chooses whether to wait for the systemctl call itself. In both cases the result
    // comes from polling for state 4 (running), so the method can block even without AIsWait.
    const QStringList args{QStringLiteral("start"), QStringLiteral("--"), AName};
    if (AIsWait)
        runTool(SystemctlPath, args, AIsAdm);
    else
        ShellExecute(SystemctlPath, QString(), args, AIsAdm, false);
    if (!waitForState(AName, 4)) return false;
    if (AIsSendAction) TMessagingService::SendAction(nullptr, TMsgAction::maServiceStarted, AName);
    return true;
}

bool TUtils::ServiceStop(const QString& AName, bool AIsAdm, const QString& ATaskRelated, bool AIsSendAction) {
    runTool(SystemctlPath, {QStringLiteral("stop"), QStringLiteral("--"), AName}, AIsAdm);
    // The result is ignored on purpose of the next step: a service that did not stop in time may
    // still end once its related process is killed, and the state is queried again at the end.
    waitForState(AName, 1);
    if (!ATaskRelated.trimmed().isEmpty())
        for (int i = 0; i < 10; ++i) {
            // Checked before each kill, so nothing is killed or waited for if the process is
            // already gone. The pause gives the system time to remove a killed process before the
            // next look.
            if (!IsTaskRunning(ATaskRelated)) break;
            KillTask(ATaskRelated, AIsAdm);
            QThread::msleep(static_cast<unsigned long>(ServicePollMs));
        }
    if (CheckWindowsServiceState(QString(), AName) != 1) return false;
    if (AIsSendAction) TMessagingService::SendAction(nullptr, TMsgAction::maServiceStopped, AName);
    return true;
}

bool TUtils::ServiceDelete(const QString& AName, bool AIsAdm, const QString& ATaskRelated,
                           bool AIsSendAction) {
    // Passes false so that listeners get no stopped message for a service being deleted. A service
    // that is not installed has state 0 instead of 1, so the deletion ends here with false.
    if (!ServiceStop(AName, AIsAdm, ATaskRelated, false)) return false;
    QString out;
    // The unit file's path must be read while systemd still knows the unit, before it is disabled
    // and its file removed.
    runTool(SystemctlPath,
            {QStringLiteral("show"), QStringLiteral("--property=FragmentPath"), QStringLiteral("--"), AName},
            false, &out);
    // 13 is the length of "FragmentPath="; a unit without a file gives an empty path, and the
    // removal is skipped.
    const QString unitFile = out.trimmed().startsWith(QStringLiteral("FragmentPath="))
                                 ? out.trimmed().mid(13).trimmed()
                                 : QString();
    runTool(SystemctlPath, {QStringLiteral("disable"), QStringLiteral("--"), AName}, AIsAdm);
    if (!unitFile.isEmpty()) {
        // QFile::remove works with this program's own rights, so an administrator deletion has to
        // go through rm under pkexec.
        if (AIsAdm)
            runTool(QStringLiteral("rm"), {QStringLiteral("-f"), QStringLiteral("--"), unitFile}, true);
        else
            QFile::remove(unitFile);
    }
    // systemd keeps unit definitions in memory; without the reload the deleted unit could still be
    // reported as loaded and the check below would fail.
    runTool(SystemctlPath, {QStringLiteral("daemon-reload")}, AIsAdm);
    const bool gone = CheckWindowsServiceState(QString(), AName) == 0;
    if (gone && AIsSendAction) TMessagingService::SendAction(nullptr, TMsgAction::maServiceDeleted, AName);
    return gone;
}

// --- Firewall

bool TUtils::FirewallAddRule(const QString& ARuleName, const QString& AAppPath) {
    (void)AAppPath;
    LastMessage =
        QStringLiteral("Die Firewall-Regel \"%1\" kann nicht angelegt werden: nftables kennt keine Regeln "
                       "für einzelne Programme, nur für Ports.")
            .arg(ARuleName);
    EventLog(LastMessage);
    return false;
}

// Adds a rule accepting TCP on one port from 1 to 65535. nft does not create the table or chain
// here, so both must exist already. The name is stored as the rule's comment, which is what
// FirewallRemoveRule looks for.
bool TUtils::FirewallAddRulePort(const QString& ARuleName, int APort) {
    if (quoted(ARuleName) || APort <= 0 || APort > 65535) {
        LastMessage = QStringLiteral("Ungültige Firewall-Regel");
        return false;
    }
    QStringList args{QStringLiteral("add"), QStringLiteral("rule")};
    args << nftChain() << QStringLiteral("tcp") << QStringLiteral("dport") << QString::number(APort)
         << QStringLiteral("accept") << QStringLiteral("comment")
         << QLatin1Char('"') + ARuleName + QLatin1Char('"');
    return runTool(NftPath, args, true) == 0;
}

bool TUtils::FirewallRemoveRule(const QString& ARuleName) {
    if (quoted(ARuleName)) {
        LastMessage = QStringLiteral("Ungültige Firewall-Regel");
        return false;
    }
    QString listing;
    // nft deletes a rule by its handle, not by its comment, and the handles are printed only with
    // -a.
    QStringList args{QStringLiteral("-a"), QStringLiteral("list"), QStringLiteral("chain")};
    if (runTool(NftPath, args + nftChain(), true, &listing) != 0) return false;
    static const QRegularExpression handle(QStringLiteral("# handle (\\d+)\\s*$"));
    // The closing quote belongs to the search text, so removing "Web" leaves a rule named "Web2"
    // alone.
    const QString tag = QStringLiteral("comment \"") + ARuleName + QLatin1Char('"');
    bool found = false;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        // For the name Web, the line 'tcp dport 8080 accept comment "Web" # handle 12' yields 12,
        // and rule 12 is deleted. The loop goes on afterwards, so all rules with that name are
        // removed; if one deletion fails, those before it stay deleted.
        const auto m = handle.match(line);
        if (!line.contains(tag) || !m.hasMatch()) continue;
        found = true;
        QStringList del{QStringLiteral("delete"), QStringLiteral("rule")};
        del << nftChain() << QStringLiteral("handle") << m.captured(1);
        if (runTool(NftPath, del, true) != 0) return false;
    }
    if (!found) LastMessage = QStringLiteral("Die Firewall-Regel \"%1\" gibt es nicht.").arg(ARuleName);
    return found;
}

// --- Processes

int TUtils::KillTask(const QString& AExeFileName, bool AIsAdm) {
    if (AIsAdm) {
        // Here pkill does the matching itself: -x asks for the whole name and -i ignores case. Its
        // outcome is not passed on, so use IsTaskRunning to see whether the process is gone, as
        // ServiceStop does.
        runTool(PkillPath,
                {QStringLiteral("-KILL"), QStringLiteral("-i"), QStringLiteral("-x"), QStringLiteral("--"),
                 AExeFileName},
                true);
        return 0;
    }
    int result = 0;
    const QString own = QString::number(::getpid());
    for (const QString& pid : pids(ProcDir)) {
        // The program's own process is skipped, so asking for its own name ends other instances
        // but not the caller.
        if (pid == own || !sameName(processNames(ProcDir, pid), AExeFileName)) continue;
        result = ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL) == 0 ? 1 : 0;
    }
    return result;
}

int TUtils::TaskRunningCount(const QString& AExeFileName) {
    return TaskRunningCount(QStringList{AExeFileName});
}

int TUtils::TaskRunningCount(const QStringList& AExeFileName) {
    int n = 0;
    for (const QString& pid : pids(ProcDir)) {
        const QStringList names = processNames(ProcDir, pid);
        // A process is counted once for each wanted name it matches, so a name given twice counts
        // its processes twice.
        for (const QString& wanted : AExeFileName)
            if (sameName(names, wanted)) ++n;
    }
    return n;
}

bool TUtils::IsTaskRunning(const QString& AExeFileName) {
    return TaskRunningCount(AExeFileName) > 0;
}

// The result runs parallel to AExeFileName: an empty entry means not running, and the message text
// stands in when the process runs but its exe link cannot be read. With several matching processes
// the last one listed wins.
QStringList TUtils::TaskFullPath(const QStringList& AExeFileName, const QString& ADefultNoMetadataMsg) {
    QStringList r;
    for (int i = 0; i < AExeFileName.size(); ++i)
        r << QString();
    for (const QString& pid : pids(ProcDir)) {
        const QStringList names = processNames(ProcDir, pid);
        for (int i = 0; i < AExeFileName.size(); ++i) {
            if (!sameName(names, AExeFileName[i])) continue;
            const QString exe =
                QFileInfo(ProcDir + QLatin1Char('/') + pid + QStringLiteral("/exe")).symLinkTarget();
            r[i] = exe.isEmpty() ? ADefultNoMetadataMsg : exe;
        }
    }
    return r;
}

bool TUtils::IsApplicationActive() {
    // Qt reports no active window when the focus lies with another program, so this asks for focus
    // and not whether the application runs.
    return QApplication::activeWindow() != nullptr;
}

void TUtils::ConsoleCurrentScreenClear() {
    // Refuses output that goes to a file or pipe, where the control sequence would end up as stray
    // characters.
    if (!::isatty(STDOUT_FILENO)) throw ELibException(QStringLiteral("Die Ausgabe ist keine Konsole."));
    // Standard terminal sequences: clear the screen, then put the cursor in the top left corner.
    // The length below leaves out the terminating zero byte.
    static const char clear[] = "\x1b[2J\x1b[H";
    if (::write(STDOUT_FILENO, clear, sizeof clear - 1) < 0)
        throw ELibException(QString::fromLocal8Bit(strerror(errno)));
}

// --- Run parameters

namespace {
// Like the real argument list, RunParams must hold the program name in place 0. The parameter
// count relies on it: {"app", "/a", "/b"} gives 2.
QStringList runArgs() {
    return TUtils::RunParams.isEmpty() ? QCoreApplication::arguments() : TUtils::RunParams;
}
} // namespace

int TUtils::GetRunParamCount() {
    return std::max(0, static_cast<int>(runArgs().size()) - 1);
}

QString TUtils::GetRunParamStr(int AIndex) {
    // An index outside the list gives an empty string.
    return runArgs().value(AIndex);
}

QString TUtils::GetRunParamValue(const QString& AParamName) {
    for (const QString& a : runArgs())
        if (a.toUpper().contains(AParamName.toUpper())) return a.mid(AParamName.size());
    return QString();
}

QString TUtils::GetRunParamEncConfigIniFileFullPath(bool ARaiseException) {
    const QString name = QStringLiteral("/EncConfigIniFileFullPath=");
    const QString v = GetRunParamValue(name);
    // A missing or blank parameter is not an error: the value goes back as it is, without an
    // exception even if ARaiseException is set. Only a path that names no existing file raises one
    // or becomes empty.
    if (v.trimmed().isEmpty() || QFileInfo(v).isFile()) return v;
    if (ARaiseException) ThrowExceptionCouldNotFindTheResource(name + v);
    return QString();
}

QString TUtils::GetRunParamLogFilesPath(bool ARaiseException) {
    const QString name = QStringLiteral("/LogFilesPath=");
    const QString v = GetRunParamValue(name);
    if (v.trimmed().isEmpty()) return QString();
    if (QFileInfo(v).isDir()) {
        QString p = v;
        // Drops all trailing slashes before one is added, so "/var/log//" becomes "/var/log/". The
        // size test stops at one character, which keeps the root folder as "/".
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p == QStringLiteral("/") ? p : p + QLatin1Char('/');
    }
    if (ARaiseException) ThrowExceptionCouldNotFindTheResource(name + v);
    return QString();
}

// --- Files and texts

QString TUtils::GetFileDetail(const QString&, const QString&) {
    return QString();
}

QString TUtils::StripHtmlMarkup(const QString& ASource) {
    QString s = ASource;
    // Starting at the body tag keeps the title and styles of the head out of the text; without
    // such a tag the whole source is used.
    const auto body = s.indexOf(QStringLiteral("<BODY"), 0, Qt::CaseInsensitive);
    if (body >= 0) s = s.mid(body);
    QString r;
    bool inTag = false;
    // Copies what lies outside of angle brackets, so "<b>a</b>c" gives "ac". Entities such as
    // &amp; stay as written, and a "<" that is never closed swallows the rest.
    for (QChar c : s) {
        if (!inTag && c == QLatin1Char('<'))
            inTag = true;
        else if (inTag && c == QLatin1Char('>'))
            inTag = false;
        else if (!inTag)
            r += c;
    }
    return r;
}

QString TUtils::fPTag(const QString& s) {
    QString r;
    qsizetype from = 0;
    // The search starts at 1, so a paragraph tag at the very beginning gets no line break before
    // it: "<p>a<p>b" becomes "<p>a", a line break, "<p>b".
    qsizetype at = s.indexOf(QStringLiteral("<p"), 1, Qt::CaseInsensitive);
    while (at > 0) {
        r += s.mid(from, at - from) + QStringLiteral("\r\n");
        from = at;
        at = s.indexOf(QStringLiteral("<p"), at + 1, Qt::CaseInsensitive);
    }
    return r + s.mid(from);
}

QString TUtils::SetStingLength(const QString& AHtml) {
    return AHtml;
}

QStringList TUtils::mParseCSV(const QString& s, QChar ADelimiter, QChar AQuoteChar) {
    QStringList fields;
    QString f;
    auto add = [&] {
        // Strips the outer quotes of a quoted field; a field consisting of a lone quote becomes
        // empty. Quotes inside are kept as they stand.
        if (f.startsWith(AQuoteChar)) f = f.size() >= 2 ? f.mid(1, f.size() - 2) : QString();
        fields << f;
        f.clear();
    };
    // State 0 is the start of a field, 1 is inside it and 2 is its end. Changing from 0 to 1 or
    // from 1 to 2 at a delimiter consumes nothing, so the next round sees the same character
    // again. With a comma and double quotes, 'a,"b,c",' gives three fields: a, then b,c, then an
    // empty one.
    int state = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (state == 0) {
            if (c == ADelimiter) {
                fields << QString();
                ++i;
            } else {
                state = 1;
            }
        } else if (state == 1) {
            // A delimiter ends the field only if the field did not begin with a quote; otherwise
            // it is part of the text.
            if (c == ADelimiter && !f.startsWith(AQuoteChar)) {
                // A quote closes the field only directly before a delimiter or at the end of the
                // text; any other is ordinary content.
                state = 2;
            } else if (c == AQuoteChar && (i == n - 1 || s[i + 1] == ADelimiter)) {
                f += c;
                ++i;
                state = 2;
            } else {
                f += c;
                ++i;
            }
        } else {
            add();
            if (i < n && s[i] == ADelimiter) ++i;
            state = 0;
        }
    }
    // The loop ends before state 2 can store a field that reaches the end of the text, so it is
    // stored here.
    if (!f.isEmpty()) add();
    // A delimiter at the very end announces one more, empty field, which the loop has no character
    // left to notice.
    if (s.endsWith(ADelimiter)) fields << QString();
    return fields;
}

QString TUtils::mGetCSVStringFromdxMemData(bool bHeader, TDataSet& dxMemDataMailIndex) {
    QStringList parts;
    const auto& defs = dxMemDataMailIndex.FieldDefs();
    for (int i = 0; i < dxMemDataMailIndex.FieldCount(); ++i) {
        // The same fields are skipped for the header and for the data, so the names and values
        // line up column by column.
        if (i < static_cast<int>(defs.size()) && (defs[i].Calculated || defs[i].Type == TFieldType::Blob))
            continue;
        TField& f = dxMemDataMailIndex.Fields(i);
        parts << (bHeader ? f.FieldName() : f.AsString());
    }
    return parts.join(QLatin1Char('\t'));
}

QString TUtils::mPunktRaus(const QString& s) {
    // Replaces a leading capital B, E or S by 1, 2 or 3 and then keeps only the digits: "B12.34"
    // becomes "11234". Any other letter is simply dropped.
    QString t = s;
    if (t.startsWith(QLatin1Char('B')))
        t[0] = QLatin1Char('1');
    else if (t.startsWith(QLatin1Char('E')))
        t[0] = QLatin1Char('2');
    else if (t.startsWith(QLatin1Char('S')))
        t[0] = QLatin1Char('3');
    QString digits;
    for (QChar ch : t)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digits.append(ch);
    return digits;
}

// --- Numbers and dates

namespace {
// Largest magnitude whose integer part fits a 64-bit integer; beyond it every value is integral.
constexpr long double kTruncLimit = 9223372036854775807.0L;

long double intPower10(int n) {
    long double p = 1.0L;
    for (int i = 0; i < std::abs(n); ++i)
        p *= 10.0L;
    return n < 0 ? 1.0L / p : p;
}
} // namespace

long double TUtils::RoundUp(long double AX) {
    // Written as a negated "less than" because NaN fails every comparison and so returns here too;
    // converting it or an oversized value to an integer would be undefined.
    if (!(std::fabs(AX) < kTruncLimit)) return AX;                    // integral already (or NaN/Inf)
    const std::int64_t t = static_cast<std::int64_t>(AX);             // toward zero
    const long double frac = AX - static_cast<long double>(t);        // keeps the sign of AX
    // Doubling the fraction and cutting it off gives the step away from zero: 2.5 gives 2 + 1 = 3,
    // -2.5 gives -2 - 1 = -3, and 2.4 gives 2 + 0 = 2.
    const std::int64_t half = static_cast<std::int64_t>(2.0L * frac); // -1, 0 or 1
    return static_cast<long double>(t + half);
}

// Half away from zero on the decimal value (2.675 gives 2.68 although its double lies below).
long double TUtils::RoundX(long double AValue, int ANk) {
    if (ANk >= 0 && ANk <= 15) return RoundDecimal(static_cast<double>(AValue), ANk);
    // Reached for negative or very large ANk. A negative one rounds before the decimal point: 1260
    // with -2 is scaled to 12.6, rounded to 13 and scaled back to 1300.
    const long double p = intPower10(ANk);
    return RoundUp(AValue * p) / p;
}

double TUtils::MyRound(double AR) {
    return RoundDecimal(AR, 2);
}

void TUtils::mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr) {
    if (iKtoSoll < 100000) {
        // bAlt keeps its old value in this case, so callers must test iENr for -1 before using it.
        iENr = -1;
        return;
    }
    // Removes the leading 1 or 2 of a six-digit number, then splits off the last two digits:
    // 112305 leaves 12305, giving iENr 123 and bAlt true, while 212300 gives iENr 123 and bAlt
    // false.
    const int rest = iKtoSoll < 200000 ? iKtoSoll - 100000 : iKtoSoll - 200000;
    bAlt = rest % 100 != 0;
    iENr = rest / 100;
}

QDateTime TUtils::mGetErinnerungDateTime(int iIndex, const QDateTime& dtEndDate) {
    static const int minutes[] = {5, 10, 15, 30};
    // The index selects how far before dtEndDate the reminder lies: 0 to 3 are minutes from the
    // table, 4 to 15 are 1 to 12 hours, and 16 to 22 are 1 to 7 days. Index 7 is therefore 4 hours
    // and index 20 is 5 days.
    if (iIndex >= 0 && iIndex <= 3) return dtEndDate.addSecs(-60LL * minutes[iIndex]);
    if (iIndex >= 4 && iIndex <= 15) return dtEndDate.addSecs(-3600LL * (iIndex - 3));
    if (iIndex >= 16 && iIndex <= 22) return dtEndDate.addSecs(-3600LL * 24 * (iIndex - 15));
    // 336 and 504 hours are two and three weeks.
    if (iIndex == 23) return dtEndDate.addSecs(-3600LL * 336);
    if (iIndex == 24) return dtEndDate.addSecs(-3600LL * 504);
    // One to six calendar months, not fixed spans: if the target month is too short, Qt takes its
    // last day, so one month before 31 March is the last day of February.
    if (iIndex >= 25 && iIndex <= 30) return dtEndDate.addMonths(-(iIndex - 24));
    throw ELibException(QStringLiteral("ungültiger Index in mGetErinnerungDateTime"));
}

} // namespace Lib::Windows
