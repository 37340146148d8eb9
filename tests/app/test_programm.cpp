// The real program in a program folder of its own, offscreen: the main window with its lists, one
// instance per user, a crash that leaves a report and frees the lock; the signal handlers of the crash
// report.

#include "platform/db/IBQuery.h"
#include "tests/support/TestDb.h"
#include "tests/support/Warten.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

QString loginName() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        prog = root.path() + "/prog/";
        docs = root.path() + "/docs";
        runtime = root.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(prog + "Daten") && QDir().mkpath(docs) && QDir().mkpath(runtime));
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QFile::copy(TARVION_BUILD_DIR "/Tarvion26", prog + "Tarvion26"));
        ASSERT_TRUE(QFile::copy(TARVION_BUILD_DIR "/deployment.ini", prog + "deployment.ini"));
        QFile::setPermissions(prog + "deployment.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            // No online services in these runs.
            QFile f(prog + "deployment.ini");
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QString text = QString::fromUtf8(f.readAll());
            text.replace(QRegularExpression("(?m)^Basis=.*$"), "Basis=");
            if (!text.contains("[Web]")) text += "\n[Web]\nBasis=\n";
            f.resize(0);
            f.write(text.toUtf8());
        }
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            const QString target = prog + "Daten/" + f;
            ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(f), target));
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    void TearDown() override {
        for (auto& p : procs)
            if (p->state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
                p->waitForFinished(testsupport::kWarteGrenzeMs);
            }
    }

    // Starts the program; it reports what its window shows in `status`. `kind` runs in the new process
    // before the program is loaded.
    QProcess& start(const QString& status, const QString& runtimeDir = QString(),
                    const QString& program = QString(), const std::function<void()>& kind = {}) {
        auto p = std::make_unique<QProcess>();
        if (kind) p->setChildProcessModifier(kind);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtimeDir.isEmpty() ? runtime : runtimeDir);
        env.insert("TARVION_DOCUMENTS_DIR", docs);
        env.insert("TARVION_TESTSTATUS", status);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(root.path());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program.isEmpty() ? prog + "Tarvion26" : program, {});
        p->waitForStarted(testsupport::kWarteGrenzeMs);
        procs.push_back(std::move(p));
        return *procs.back();
    }

    // The program's report of its window; empty while there is none.
    static QJsonObject state(const QString& status) {
        QFile f(status);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Waits until the report holds `key` with a true or positive value.
    static bool waitFor(const QString& status, const QString& key, int ms = testsupport::kWarteGrenzeMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const QJsonValue v = state(status).value(key);
            if (v.toBool() || v.toInt() > 0) return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir root;
    QString prog, docs, runtime;
    std::vector<std::unique_ptr<QProcess>> procs;
};

} // namespace

TEST_F(ProgramTest, MainWindowShowsOnceASecondStartRaisesItAndACrashLeavesAReportAndFreesTheLock) {
    const QString s1 = root.path() + "/status1.ini";
    QProcess& first = start(s1);
    ASSERT_TRUE(waitFor(s1, "Gestartet")) << "the main window did not come up";
    const QJsonObject st = state(s1);
    EXPECT_TRUE(st["Sichtbar"].toBool());
    // a single PC on the embedded engine: no server, no suffix
    EXPECT_EQ(st["Titel"].toString(), "Tarvion 26");
    const QJsonArray houses = st["Haeuser"].toArray();
    ASSERT_EQ(houses.size(), 1);
    EXPECT_TRUE(houses[0].toString().startsWith("997 - Muster-Mietshaus"))
        << houses[0].toString().toStdString();
    EXPECT_EQ(st["HausAuswahl"].toString(), houses[0].toString());
    EXPECT_EQ(st["AktObj"].toInt(), 997);
    EXPECT_EQ(st["Objektzeilen"].toInt(), 1);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(st["StatusDatum"].toString(), " " + QLocale(QLocale::German).dayName(today.dayOfWeek()) + ", " +
                                                today.toString("dd.MM.yyyy"));
    EXPECT_TRUE(st["StatusVersion"].toString().startsWith(" Version vom: "));
    EXPECT_EQ(st["StatusEinheiten"].toString(), "Einheiten gesamt: 5"); // the sample house's

    // A second start raises the first one and ends with 0, showing nothing.
    const QString s2 = root.path() + "/status2.ini";
    QProcess& second = start(s2);
    ASSERT_TRUE(second.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(s2));
    EXPECT_TRUE(waitFor(s1, "Aktiviert"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // A crash: the report, and the lock is free again for the next start.
    ::kill(static_cast<pid_t>(first.processId()), SIGSEGV);
    ASSERT_TRUE(first.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    QFile report(docs + "/Tarvion/Tarvion26_Statusbericht.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith("Tarvion Statusbericht, Testversion (Programmversion vom "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("SIGSEGV")) << text.toStdString();
    EXPECT_FALSE(text.contains(loginName())) << text.toStdString();
    EXPECT_FALSE(text.contains(QSysInfo::machineHostName())) << text.toStdString();

    const QString s3 = root.path() + "/status3.ini";
    start(s3);
    EXPECT_TRUE(waitFor(s3, "Gestartet")) << "after the crash the program did not start again";
}

// "cmake --install" with a prefix: a program folder that starts from there by its desktop entry, the icon
// in every size, and a second install keeps the database and settings.
TEST_F(ProgramTest, InstalledProgramStartsFromItsDesktopEntryWithTheIcon) {
    const QString prefix = root.path() + "/inst";
    // Called from a folder of its own, which it leaves as it was: empty.
    const QString anderswo = root.path() + "/anderswo";
    ASSERT_TRUE(QDir().mkpath(anderswo));
    auto install = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(anderswo);
        p.start("cmake", {"--install", TARVION_BUILD_DIR, "--prefix", prefix});
        EXPECT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        EXPECT_EQ(
            QDir(anderswo).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    };
    install();
    const QString dir = prefix + "/lib/tarvion26/";
    for (const char* f : {"Tarvion26", "deployment.ini", "Daten/TARVION.FDB", "Daten/BERICHTE.FDB",
                          "Vorlagen/Vorlage.odt", "Vorlagen/VorlageBriefkopf.odt"})
        EXPECT_TRUE(QFileInfo(dir + f).isFile()) << f;
    EXPECT_FALSE(QDir(dir + "Daten/SKRIPTE").entryList(QDir::Files).isEmpty());
    // The settings hold the database password: for the owner only.
    EXPECT_EQ(QFile::permissions(dir + "deployment.ini") & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage png(prefix + QString("/share/icons/hicolor/%1x%1/apps/tarvion26.png").arg(size));
        EXPECT_EQ(png.size(), QSize(size, size)) << size;
    }
    EXPECT_TRUE(QFileInfo(prefix + "/share/icons/hicolor/scalable/apps/tarvion26.svg").isFile());

    const QString entry = prefix + "/share/applications/Tarvion26.desktop";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {entry});
    ASSERT_TRUE(validate.waitForFinished(testsupport::kWarteGrenzeMs))
        << "desktop-file-validate is missing (desktop-file-utils)";
    const QByteArray complaints = validate.readAll();
    EXPECT_EQ(validate.exitCode(), 0) << complaints.toStdString();
    EXPECT_TRUE(complaints.trimmed().isEmpty()) << complaints.toStdString();
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const char* line : {"Name=Tarvion 26", "Icon=tarvion26", "Categories=Office;Finance;"})
        EXPECT_TRUE(text.contains(QString("\n") + line + "\n")) << line;
    const QRegularExpressionMatch exec = QRegularExpression("\nExec=\"([^\"]+)\"\n").match(text);
    ASSERT_TRUE(exec.hasMatch()) << text.toStdString();
    EXPECT_EQ(exec.captured(1), dir + "Tarvion26");

    // No online services in this run; a second install keeps this change and the database.
    {
        QFile ini(dir + "deployment.ini");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[Web]\nBasis=\n");
    }
    const QByteArray iniBefore = [&] {
        QFile ini(dir + "deployment.ini");
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }();
    const QDateTime dbTime = QFileInfo(dir + "Daten/TARVION.FDB").lastModified();
    install();
    {
        QFile ini(dir + "deployment.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), iniBefore);
    }
    EXPECT_EQ(QFileInfo(dir + "Daten/TARVION.FDB").lastModified(), dbTime);

    const QString status = root.path() + "/status_inst.json";
    start(status, QString(), exec.captured(1));
    ASSERT_TRUE(waitFor(status, "Gestartet")) << "the installed program did not come up";
    QList<int> sizes;
    for (const QJsonValue v : state(status)["Fenstersymbol"].toArray())
        sizes << v.toInt();
    EXPECT_EQ(sizes, QList<int>({16, 22, 24, 32, 48, 64, 128, 256}));
}

// A desktop logout, a system shutdown, kill or Ctrl+C: the program closes as its window's close does
// (context in the INI, settings row posted, database closed) and ends normally within a few seconds,
// although the database client installs handlers of its own for two of these signals.
TEST_F(ProgramTest, TerminationSignalsCloseTheProgramAsItsWindowDoes) {
    const QString data = prog + "Daten/TARVION.FDB";
    // The record version of the settings row changes only when the row is written.
    auto settingsRowVersion = [&data] {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = data;
        db.Params << "user_name=SYSDBA";
        db.Open();
        TIBQuery q(&db);
        q.SetSQL("select rdb$record_version from STATUS where NR = 1");
        q.Open();
        const qint64 v = q.Eof() ? -1 : q.Fields(0).AsLargeInt();
        q.Close();
        tr.Commit();
        return v;
    };
    const QString ini = docs + "/Tarvion/TARVION.INI";
    for (auto [sig, name] :
         {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const qint64 before = settingsRowVersion();
        ASSERT_GT(before, 0);
        const QString status = root.path() + "/status_" + name + ".json";
        QProcess& p = start(status);
        ASSERT_TRUE(waitFor(status, "Gestartet")) << "the main window did not come up";
        // What the start wrote goes, so that the file shows what the close writes.
        QFile::remove(ini);
        ::kill(static_cast<pid_t>(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs)) << "still running";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no INI written";
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("ObjNum=997")) << text.toStdString();
        EXPECT_TRUE(text.contains("[Main]")) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(docs + "/Tarvion/Tarvion26_Statusbericht.txt"));
        // The database was closed: the file opens again with its settings row. The close posts that row
        // unchanged, which writes nothing (only the first start's upkeep writes it).
        EXPECT_GE(settingsRowVersion(), before);
    }
}

// A signal while a box of the start is open (here the hint on the previous edition's folder, shown before
// the database connects) cancels the box and ends the program normally, with the exit code of a start
// that did not complete.
TEST_F(ProgramTest, TerminationSignalDuringAnOpenBoxEndsTheProgram) {
    ASSERT_TRUE(QDir().mkpath(docs + "/Tarvion24") && QDir().mkpath(docs + "/Tarvion"));
    // Without a status file the boxes are real and wait for an answer.
    QProcess& p = start(QString());
    // The hint is marked as shown right before its box opens.
    QElapsedTimer t;
    t.start();
    bool shown = false;
    while (!shown && !t.hasExpired(testsupport::kWarteGrenzeMs)) {
        QFile f(docs + "/Tarvion/TARVION.INI");
        shown = f.open(QIODevice::ReadOnly) && f.readAll().contains("AltdatenHinweis_Ordner_Tarvion24");
        if (!shown) QThread::msleep(50);
    }
    ASSERT_TRUE(shown);
    QThread::msleep(300);
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs)) << "still running";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    // The start stopped. The window's place is stored as at every end by a signal; no house was
    // chosen yet, so none is stored.
    QFile f(docs + "/Tarvion/TARVION.INI");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    EXPECT_TRUE(ini.contains("[Main]")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("ObjNum")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("AltdatenHinweis_Ordner_Tarvion24")) << ini.toStdString();
}

// Every fatal signal writes its report, naming neither this computer nor the user, and the process
// still ends by that signal.
TEST(CrashReport, FatalSignalsWriteAReportWithoutPersonalData) {
    QTemporaryDir dir;
    for (auto [sig, name] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGABRT, "SIGABRT"},
                             std::pair{SIGFPE, "SIGFPE"}, std::pair{SIGBUS, "SIGBUS"}}) {
        const QString file = dir.path() + "/bericht_" + name + ".txt";
        QProcess p;
        p.start(TARVION_CRASHPROBE, {file, QString::number(sig)});
        ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs)) << name;
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << name;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.startsWith("Bericht von *** auf ***\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("Fehler: ") + name)) << text.toStdString();
        // The local time, worked out inside the handler.
        const QRegularExpressionMatch m =
            QRegularExpression("Zeitpunkt: (\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)\n").match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const QDateTime stamp = QDateTime::fromString(m.captured(1), "dd.MM.yyyy hh:mm:ss");
        EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 120) << m.captured(1).toStdString();
        EXPECT_FALSE(text.contains(loginName()));
        EXPECT_FALSE(text.contains(QSysInfo::machineHostName()));
    }
}

// A start that cannot complete ends with a non-zero code, names the cause and leaves the settings file
// byte for byte as it was.
TEST_F(ProgramTest, AbortedStartsExitNonZeroAndLeaveTheSettingsFile) {
    const QString ini = docs + "/Tarvion/TARVION.INI";
    const QByteArray before = "[START]\r\nObjNum=997\r\nExeIniDate=01.02.2025\r\nSkin=TheBezier\r\n"
                              "[Main]\r\nwsMaximized=0\r\nWidth=900\r\nHeight=700\r\nLeft=40\r\nTop=30\r\n";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    } cases[] = {
        {"damaged database",
         [&] {
             QFile f(prog + "Daten/TARVION.FDB");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         "ist beschädigt oder leer"},
        {"credentials missing", [&] { QFile::remove(prog + "deployment.ini"); },
         "Die Zugangsdaten für die Datenbank konnten nicht ermittelt werden:"},
        {"no single-instance lock", [&] { QDir().mkpath(docs + "/Tarvion/MY_APPLICATION_IS_RUNNING.lock"); },
         "Tarvion kann nicht gestartet werden, weil nicht sichergestellt werden kann, dass es nur einmal "
         "läuft."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program and documents folder for each case.
        QDir(prog).removeRecursively();
        QDir(docs).removeRecursively();
        SetUp();
        ASSERT_TRUE(QDir().mkpath(docs + "/Tarvion"));
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        c.prepare();
        const QString status = root.path() + QString("/status_abbruch%1.json").arg(++n);
        QProcess& p = start(status);
        ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
        const QJsonArray boxes = state(status)["Meldungen"].toArray();
        ASSERT_EQ(boxes.size(), 1) << QJsonDocument(boxes).toJson().toStdString();
        EXPECT_TRUE(boxes[0].toString().contains(QString::fromUtf8(c.message)))
            << boxes[0].toString().toStdString();
        EXPECT_FALSE(state(status)["Gestartet"].toBool());
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

// The lock belongs to the user's data folder: a second start from another session (another runtime
// folder) finds the running instance and ends.
TEST_F(ProgramTest, OneInstanceWhateverTheRuntimeFolder) {
    for (const char* d : {"/run_a", "/run_b"}) {
        ASSERT_TRUE(QDir().mkpath(root.path() + d));
        QFile::setPermissions(root.path() + d,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString s1 = root.path() + "/status_a.json";
    QProcess& first = start(s1, root.path() + "/run_a");
    ASSERT_TRUE(waitFor(s1, "Gestartet")) << "the main window did not come up";
    const QString s2 = root.path() + "/status_b.json";
    QProcess& second = start(s2, root.path() + "/run_b");
    ASSERT_TRUE(second.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(state(s2)["Gestartet"].toBool());
    EXPECT_TRUE(waitFor(s1, "Aktiviert"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

namespace {

// The standard signals (1 to 31) a process catches and ignores, as /proc shows them once it runs the
// program `name`; `da` false while it does not (yet, or no more).
struct TSignale {
    bool da = false;
    quint64 gefangen = 0, ignoriert = 0;
};
TSignale signaleVon(qint64 pid, const QByteArray& name) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    TSignale s;
    if (!f.open(QIODevice::ReadOnly)) return s;
    bool richtig = false;
    for (const QByteArray& z : f.readAll().split('\n')) {
        if (z.startsWith("Name:")) richtig = z.mid(5).trimmed() == name;
        if (z.startsWith("SigCgt:")) s.gefangen = z.mid(7).trimmed().toULongLong(nullptr, 16) & 0x7fffffffULL;
        if (z.startsWith("SigIgn:"))
            s.ignoriert = z.mid(7).trimmed().toULongLong(nullptr, 16) & 0x7fffffffULL;
    }
    s.da = richtig;
    return s;
}

} // namespace

// Started as a shell starts a job in the background (SIGINT ignored): from the first handler the program
// installs, SIGINT is its own; sent at that moment, it stops the start and the program ends normally
// with the exit code of an aborted start.
TEST_F(ProgramTest, SigintEndsTheStartFromItsFirstMoment) {
    const QString status = root.path() + "/status_frueh.json";
    QProcess& p = start(status, QString(), QString(), [] { ::signal(SIGINT, SIG_IGN); });
    const qint64 pid = p.processId();
    ASSERT_GT(pid, 0);
    TSignale s;
    for (;;) {
        s = signaleVon(pid, "Tarvion26");
        if (s.gefangen != 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) break;
    }
    ASSERT_TRUE(s.da) << "the program ended before it caught a signal";
    const quint64 sigint = 1ULL << (SIGINT - 1);
    EXPECT_TRUE(s.gefangen & sigint) << "the first handlers: " << std::hex << s.gefangen;
    ASSERT_FALSE(s.ignoriert & sigint) << "SIGINT still ignored while the program installs its handlers";
    ::kill(static_cast<pid_t>(pid), SIGINT);
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs)) << "still running";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(state(status)["Gestartet"].toBool());
}

// A workstation whose server takes the connection and never answers: the start waits in the connect,
// its thread busy. A SIGTERM then ends the program; the window's place is stored and the house the start
// has not read yet stays as it was.
TEST_F(ProgramTest, SignalWhileTheStartIsBusyStoresTheWindowAndKeepsTheHouse) {
    QTcpServer stumm;
    ASSERT_TRUE(stumm.listen(QHostAddress::LocalHost));
    for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"})
        ASSERT_TRUE(QFile::remove(prog + "Daten/" + f));
    {
        QFile f(prog + "deployment.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QString text = QString::fromUtf8(f.readAll());
        text.replace(QRegularExpression("(?m)^Port=.*$"), QString("Port=%1").arg(stumm.serverPort()));
        f.resize(0);
        f.write(text.toUtf8());
    }
    const QString ini = docs + "/Tarvion/TARVION.INI";
    ASSERT_TRUE(QDir().mkpath(docs + "/Tarvion"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[START]\r\nDBIP=127.0.0.1\r\nDBPath=/srv/tarvion\r\nObjNum=997\r\n");
    }
    const QString status = root.path() + "/status_beschaeftigt.json";
    QProcess& p = start(status);
    // The connection of the database client is the first one that sends something.
    std::unique_ptr<QTcpSocket> verbindung;
    while (!verbindung) {
        ASSERT_TRUE(stumm.waitForNewConnection(testsupport::kWarteGrenzeMs)) << "the start did not connect";
        std::unique_ptr<QTcpSocket> c(stumm.nextPendingConnection());
        if (c->waitForReadyRead(testsupport::kWarteGrenzeMs)) verbindung = std::move(c);
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs)) << "still running";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Main]")) << text.toStdString();
    EXPECT_TRUE(text.contains("ObjNum=997")) << text.toStdString();
    EXPECT_FALSE(state(status)["Gestartet"].toBool());
}
