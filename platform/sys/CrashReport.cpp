/*
 * Turns uncaught exceptions and fatal signals into a report file without personal data. Exceptions
 * thrown in event handlers are caught in notify and go to HandleCurrentException, which asks
 * OnException, writes the report and shows a message. Signals go to fatalSignal, which may not use
 * Qt or allocate memory and so works on global buffers that prepareSignalReport fills beforehand.
 * Both paths write to the same report file, each replacing the previous content.
 */
#include "platform/sys/CrashReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace tsys {

// ---------------------------------------------------------------- exception description

namespace {

// Works while an exception is being handled, otherwise the result is empty. The namespace is cut
// off, so tsys::EFoo becomes EFoo.
QString demangledCurrentType() {
    std::type_info* t = abi::__cxa_current_exception_type();
    if (!t) return QString();
    int status = 0;
    char* name = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    QString s = QString::fromLatin1(status == 0 && name ? name : t->name());
    // __cxa_demangle allocates the name with malloc, so it is released with free; after a failure
    // this is free(nullptr), which does nothing.
    std::free(name);
    const int colon = s.lastIndexOf(QStringLiteral("::"));
    return colon >= 0 ? s.mid(colon + 2) : s;
}

} // namespace

// Call it from within a catch block. The exception is thrown again locally because that is how its
// what() text can be reached; the text is read as UTF-8. Outside a catch block all the fields stay
// empty.
TExceptInfo CurrentExceptionInfo() {
    TExceptInfo info;
    info.Exception = std::current_exception();
    info.ClassName = demangledCurrentType();
    if (!info.Exception) return info;
    try {
        std::rethrow_exception(info.Exception);
    } catch (const std::exception& e) {
        info.Message = QString::fromUtf8(e.what());
        return info;
    } catch (...) {
        // An exception of another type has no text: the class name describes it.
        return info;
    }
}

QString CurrentExceptionText() {
    const TExceptInfo info = CurrentExceptionInfo();
    return info.Message.isEmpty() ? info.ClassName : info.Message;
}

// ---------------------------------------------------------------- personal data

namespace {

// Collects the host name, the login names and the real name from the account entry. Empty ones
// must stay out, because RemovePersonalData would turn an empty name into a pattern that matches
// between characters.
QStringList personalNames() {
    QStringList names;
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty()) names << host;
    for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) names << v;
    }
    if (const passwd* pw = ::getpwuid(::getuid())) {
        if (pw->pw_name && *pw->pw_name) names << QString::fromLocal8Bit(pw->pw_name);
        if (pw->pw_gecos && *pw->pw_gecos) {
            // The real name is the part of this field before the first comma; details such as a
            // room or phone number may follow.
            const QString real = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0);
            if (!real.trimmed().isEmpty()) names << real.trimmed();
        }
    }
    names.removeDuplicates();
    // Longer names first, so that a name that contains another one goes as a whole.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return names;
}

} // namespace

QString RemovePersonalData(const QString& text) {
    QString s = text;
    const QString home = QDir::homePath();
    // A home folder of just "/" is skipped, or every slash in the text would become "~".
    if (home.size() > 1) s.replace(home, QStringLiteral("~"));
    for (const QString& name : personalNames()) {
        // A name is replaced only where no letter or digit touches it, in any case: abc goes in
        // "ABC" and "abc_1" but stays in "abcd". Escaping makes special characters in a name count
        // literally.
        const QRegularExpression re(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(name) +
                                        QStringLiteral("(?![\\p{L}\\p{N}])"),
                                    QRegularExpression::CaseInsensitiveOption);
        s.replace(re, QStringLiteral("***"));
    }
    return s;
}

// ---------------------------------------------------------------- fatal signals

namespace {

// Everything the signal handler needs, prepared beforehand.
char g_reportPath[4096];
char g_header[4096];
long g_utcOffset = 0; // seconds east of UTC at installation
// Set by the first fatal signal and not cleared again. It keeps a second fault from overwriting
// the report and stops EnsureSignalHandlers.
std::atomic<bool> g_inHandler{false};
// A separate stack lets the handler run even when the fault is an overflow of the normal one.
alignas(16) char g_altStack[64 * 1024];

// Repeats write until all bytes are out, as one call may take fewer; gives up on an error. Like
// the other put functions it runs inside the signal handler, so it must keep to async-signal-safe
// calls.
void put(int fd, const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

// Decimal with at least `width` digits (no sign).
void putNum(int fd, unsigned long v, int width) {
    // The digits arrive last first and are turned round below: 7 with width 2 is stored as '7',
    // '0' and written as "07". The limit of 23 leaves room for the closing zero.
    char buf[24];
    int i = 0;
    do {
        buf[i++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && i < 23);
    while (i < width && i < 23)
        buf[i++] = '0';
    char out[24];
    for (int j = 0; j < i; ++j)
        out[j] = buf[i - 1 - j];
    out[i] = 0;
    put(fd, out);
}

// Writes leading zeros too, so the length is fixed: "0x" and 16 digits with 64-bit pointers.
void putHex(int fd, uintptr_t v) {
    char out[2 + 2 * sizeof(uintptr_t) + 1];
    out[0] = '0';
    out[1] = 'x';
    const int digits = 2 * static_cast<int>(sizeof(uintptr_t));
    for (int j = 0; j < digits; ++j)
        out[2 + j] = "0123456789abcdef"[(v >> (4 * (digits - 1 - j))) & 0xF];
    out[2 + digits] = 0;
    put(fd, out);
}

// "dd.mm.yyyy hh:nn:ss" of the local time, from the offset taken at installation.
void putTime(int fd) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // The calendar is computed by hand because localtime is not async-signal-safe.
    long t = static_cast<long>(ts.tv_sec) + g_utcOffset;
    long days = t / 86400;
    long secs = t % 86400;
    // Division truncates towards zero, so a time before 1970 needs a correction: t = -1 gives day
    // 0 and second -1, which become day -1 and second 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Days now count from 1 March of year 0, so that a leap day ends its year, and are split into
    // eras of 400 years with 146097 days each. For 1 January 1970, days is 719468: era 4, doe
    // 135080, yoe 369, doy 306, mp 10, which gives d 1, m 1 and y 369 + 1600 + 1 = 1970.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned long doe = static_cast<unsigned long>(days - era * 146097);
    const unsigned long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned long mp = (5 * doy + 2) / 153;
    const unsigned long d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, hence the extra
    // 1.
    const long y = static_cast<long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    putNum(fd, d, 2);
    put(fd, ".");
    putNum(fd, m, 2);
    put(fd, ".");
    putNum(fd, static_cast<unsigned long>(y), 4);
    put(fd, " ");
    putNum(fd, static_cast<unsigned long>(secs / 3600), 2);
    put(fd, ":");
    putNum(fd, static_cast<unsigned long>(secs / 60 % 60), 2);
    put(fd, ":");
    putNum(fd, static_cast<unsigned long>(secs % 60), 2);
}

// Returns literals, so nothing is allocated in the handler. A signal added to kFatalSignals needs
// a case here to be named in the report.
const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (Speicherzugriffsfehler)";
    case SIGABRT:
        return "SIGABRT (Programmabbruch)";
    case SIGFPE:
        return "SIGFPE (Rechenfehler)";
    case SIGBUS:
        return "SIGBUS (Busfehler)";
    default:
        return "Signal";
    }
}

// Writes the report once and then raises the signal again. The signal is blocked while its handler
// runs, so the raised one is delivered on return and, with the handler reset, ends the process. An
// empty report path skips the writing.
void fatalSignal(int sig, siginfo_t* info, void*) {
    if (!g_inHandler.exchange(true) && g_reportPath[0]) {
        const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            put(fd, g_header);
            put(fd, "Zeitpunkt: ");
            putTime(fd);
            put(fd, "\nFehler: ");
            put(fd, signalName(sig));
            put(fd, ", Signal ");
            putNum(fd, static_cast<unsigned long>(sig), 1);
            // Only a fault raised by the processor has an address; a signal sent by a process has none.
            if (info && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE)) {
                put(fd, ", Adresse ");
                putHex(fd, reinterpret_cast<uintptr_t>(info->si_addr));
            }
            put(fd, "\n");
            ::close(fd);
        }
    }
    // The handler was reset on entry: the signal now takes its default course.
    ::raise(sig);
}

// Cuts the source to size - 1 bytes and always ends it with a zero; size must be at least 1. An
// empty source gives an empty string, which fatalSignal takes as "no report file".
void copyInto(char* dest, size_t size, const QByteArray& src) {
    const size_t n = std::min(size - 1, static_cast<size_t>(src.size()));
    std::memcpy(dest, src.constData(), n);
    dest[n] = 0;
}

QString systemLine() {
    return QStringLiteral("System: %1, Qt %2\n")
        .arg(QSysInfo::prettyProductName(), QString::fromLatin1(qVersion()));
}

} // namespace

// ---------------------------------------------------------------- reporter

TCrashReporter& TCrashReporter::instance() {
    static TCrashReporter r;
    return r;
}

void TCrashReporter::SetReportFile(const QString& file) {
    m_reportFile = file;
    prepareSignalReport();
}

void TCrashReporter::SetTitle(const QString& title) {
    m_title = title;
    prepareSignalReport();
}

// Does in advance what the handler cannot: encoding the path, building the header and removing
// personal data. It runs after each change of file or title, so setters and installation may come
// in either order.
void TCrashReporter::prepareSignalReport() {
    copyInto(g_reportPath, sizeof g_reportPath, QFile::encodeName(m_reportFile));
    copyInto(g_header, sizeof g_header,
             RemovePersonalData(m_title + QLatin1Char('\n') + systemLine()).toUtf8());
    g_utcOffset = QDateTime::currentDateTime().offsetFromUtc();
}

namespace {

void installHandler(int sig) {
    struct sigaction sa {};
    sa.sa_sigaction = fatalSignal;
    sigemptyset(&sa.sa_mask);
    // SA_SIGINFO passes the fault address, SA_ONSTACK selects the separate stack, and SA_RESETHAND
    // restores the default action on entry, which the final raise in fatalSignal depends on.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
}

const int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS};

} // namespace

void TCrashReporter::InstallSignalHandlers() {
    prepareSignalReport();
    stack_t ss{};
    ss.ss_sp = g_altStack;
    // sigaltstack applies to the calling thread only.
    ss.ss_size = sizeof g_altStack;
    ::sigaltstack(&ss, nullptr);
    for (int sig : kFatalSignals)
        installHandler(sig);
    // The embedded database engine sets SIGSEGV, SIGFPE and SIGBUS back to their defaults after its own
    // guarded sections; the handlers are put back whenever that happened.
    if (!m_watch && QCoreApplication::instance()) {
        // The timer belongs to the application object and needs its event loop. If no application
        // exists yet, a later call can still create the timer.
        m_watch = new QTimer(QCoreApplication::instance());
        QObject::connect(m_watch, &QTimer::timeout, [this] { EnsureSignalHandlers(); });
        m_watch->start(1000);
    }
}

void TCrashReporter::EnsureSignalHandlers() {
    // Installing again now would undo the reset, and the raised signal would return to fatalSignal
    // instead of ending the process.
    if (g_inHandler) return;
    for (int sig : kFatalSignals) {
        struct sigaction cur {};
        if (::sigaction(sig, nullptr, &cur) != 0) continue;
        // The flag is checked first because sa_sigaction is meaningful only with SA_SIGINFO. Any
        // other handler found here is replaced, not just the default.
        if (!(cur.sa_flags & SA_SIGINFO) || cur.sa_sigaction != fatalSignal) installHandler(sig);
    }
}

bool TCrashReporter::WriteReport(const TExceptInfo& e) {
    if (m_reportFile.isEmpty()) return false;
    QString text = m_title + QLatin1Char('\n') + systemLine();
    text += QStringLiteral("Zeitpunkt: ") +
            QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    text +=
        QStringLiteral("\nAusnahme: ") + (e.ClassName.isEmpty() ? QStringLiteral("unbekannt") : e.ClassName);
    text += QStringLiteral("\nMeldung: ") + e.Message + QLatin1Char('\n');
    // QSaveFile writes to a temporary file and replaces the target on commit, so an earlier report
    // survives a failure.
    QSaveFile f(m_reportFile);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Access is limited to the owner before any content is written.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    f.write(RemovePersonalData(text).toUtf8());
    return f.commit();
}

// Must be called from a catch block, as it reads the exception being handled.
void TCrashReporter::HandleCurrentException() {
    const TExceptInfo e = CurrentExceptionInfo();
    if (m_busy) {
        // An exception while one is being handled: only the report.
        WriteReport(e);
        return;
    }
    m_busy = true;
    // Clears m_busy on every way out, also when ShowMessage throws.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_busy};
    bool handled = false;
    if (OnException) {
        try {
            OnException(e, handled);
        } catch (...) {
            // OnException may have set the flag before it threw; the exception then still gets the
            // standard report and message.
            handled = false;
        }
    }
    if (handled) return;
    const bool written = WriteReport(e) && QFileInfo::exists(m_reportFile);
    const QString& text = written ? ExceptMsg : ExceptMsgNoReport;
    // An empty template shows the plain exception message. Otherwise the placeholder is filled in:
    // "Fehler: %exceptMsg%" with "Datei fehlt" gives "Fehler: Datei fehlt".
    QString msg = text.isEmpty() ? e.Message : text;
    msg.replace(QStringLiteral("%exceptMsg%"), e.Message);
    if (ShowMessage)
        ShowMessage(msg);
    else
        qWarning("%s", qPrintable(msg));
}

// Catches here because exceptions must not pass through Qt's event loop. The program goes on, and
// false reports the event as not handled.
bool TReportingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TCrashReporter::instance().HandleCurrentException();
        return false;
    }
}

} // namespace tsys
