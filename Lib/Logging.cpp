/*
 * Writes time-stamped lines to a log file, changes to a new file when size or date calls for it,
 * and turns clicks on some Qt widgets into log lines. A line passes the level, disk space and
 * rotation tests in LogWrite and reaches the file through writeLine. The state lives in the
 * caller's TLogFile under a recursive mutex, because LogWrite calls LogRotate, which calls
 * LogClose and LogOpen, and each of them locks again. LogOpen is meant to come first, since
 * writeLine refuses a line while no file is open.
 */
#include "Lib/Logging.h"

#include "Lib/Exceptions.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

constexpr qint64 kReserve = 33554432; // 32 MiB

QString stamp(const TLogFile& log, const QDateTime& t) {
    return t.toString(log.LineFormat);
}

// False when no file is open, which covers a LogOpen that failed, or when QFile takes fewer bytes
// than the UTF-8 form of the line has.
bool writeLine(TLogFile& log, const QString& line) {
    if (!log.File || !log.File->isOpen()) return false;
    const QByteArray b = (line + QStringLiteral("\r\n")).toUtf8();
    const bool ok = log.File->write(b) == b.size();
    if (log.FlushFlag && *log.FlushFlag) log.File->flush();
    return ok;
}

QString nameFor(const TLogFile& log, const QDateTime& t) {
    return log.Prefix + QLatin1Char('_') + t.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
           QStringLiteral(".txt");
}

// Looks for a name not yet taken, moving one second ahead for each one that exists: 12:00:59 is
// followed by 12:01:00. When all eleven names are taken, FileName stays at the last one and
// LogOpen appends to that file.
void chooseName(TLogFile& log) {
    QDateTime t = QDateTime::currentDateTime();
    for (int attempt = 0; attempt < 11; ++attempt) {
        log.FileName = nameFor(log, t);
        if (!QFileInfo::exists(log.FullPath())) {
            if (attempt < 10 && !log.IniPath.isEmpty()) {
                try {
                    TIniFile(log.IniPath)
                        .WriteString(QStringLiteral("Log"), QStringLiteral("Filename"), log.FileName);
                } catch (const std::exception& e) {
                    // The log goes on without the record.
                    qWarning("Protokoll: Dateiname nicht vermerkt: %s", e.what());
                }
            }
            return;
        }
        t = t.addSecs(1);
    }
}

// Fixed-width date and time make the order by name an order by age, so the oldest logs go first.
// The 15 question marks match 8 date digits, the underscore and 6 time digits. With KeepFiles 10
// and 13 logs including the current one, 12 stay in the list and 2 are deleted.
void pruneOldFiles(TLogFile& log) {
    QDir dir(log.Folder);
    QStringList files = dir.entryList(
        {log.Prefix + QLatin1Char('_') + QString(15, QLatin1Char('?')) + QStringLiteral(".txt")}, QDir::Files,
        QDir::Name);
    files.removeAll(log.FileName);
    while (files.size() > log.KeepFiles)
        dir.remove(files.takeFirst());
}

void toolkitLine(const QString& text) {
    if (ToolkitLog) LogWriteNow(*ToolkitLog, text, QString(), 1);
}

// A button btnSave on bar tbMain in window frmMain gives frmMain.tbMain.btnSave.DoClick; a bar
// that is itself a window is named only once.
QString barItemText(const QToolButton* b) {
    QString item = b->objectName();
    if (item.isEmpty() && b->defaultAction()) item = b->defaultAction()->objectName();
    const QWidget* bar = b->parentWidget();
    const QWidget* owner = bar ? bar->window() : nullptr;
    QString t;
    if (owner && owner != bar) t = owner->objectName() + QLatin1Char('.');
    return t + (bar ? bar->objectName() : QString()) + QLatin1Char('.') + item + QStringLiteral(".DoClick");
}

// Connects each widget of a kind the hooks watch when it is first polished.
class TToolkitHooks : public QObject {
public:
    using QObject::QObject;

protected:
    // Polish normally arrives after construction, so qobject_cast sees the widget's final class.
    // The kSeen property keeps a second Polish from connecting the same widget again, which would
    // double its log lines. The result is false throughout, so the widget still gets the event.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Polish || o->property(kSeen).toBool()) return false;
        if (auto* b = qobject_cast<QToolButton*>(o)) {
            b->setProperty(kSeen, true);
            connect(b, &QToolButton::clicked, b, [b] {
                if (ToolkitLog) toolkitLine(barItemText(b));
            });
        } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            tabs->setProperty(kSeen, true);
            connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int i) {
                const QWidget* page = tabs->widget(i);
                if (ToolkitLog && page)
                    toolkitLine(ControlPath(page, QStringLiteral(".")) +
                                QStringLiteral(".ChangeActivePage to ") + page->objectName());
            });
        } else if (auto* bar = qobject_cast<QTabBar*>(o);
                   bar && !qobject_cast<QTabWidget*>(bar->parentWidget())) {
            // A bar inside a QTabWidget is left out, as the branch above already reports its page
            // changes.
            bar->setProperty(kSeen, true);
            connect(bar, &QTabBar::tabBarClicked, bar, [bar](int i) {
                if (!ToolkitLog) return;
                QString t = ControlPath(bar, QStringLiteral(".")) + QLatin1Char('.') + bar->objectName();
                if (i >= 0) t += QLatin1Char('.') + bar->tabText(i);
                toolkitLine(t + QStringLiteral(".Click"));
            });
        }
        return false;
    }

private:
    static constexpr const char* kSeen = "_tarvionLogHook";
};

} // namespace

// Not owned. The hooks test it at each event, so it can be set before or after they are installed.
TLogFile* ToolkitLog = nullptr;

void InstallToolkitLogHooks() {
    static QPointer<QObject> hooks;
    if (hooks || !qApp) return;
    hooks = new TToolkitHooks(qApp);
    qApp->installEventFilter(hooks);
}

QString TLogFile::FullPath() const {
    return Folder.endsWith(QLatin1Char('/')) ? Folder + FileName : Folder + QLatin1Char('/') + FileName;
}

// The code of a character is its index in the table, so code 9 finds TAB. LF and CR pass, so a
// message of several lines keeps its line breaks.
QString EscapeControlChars(const QString& AText) {
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QString r;
    r.reserve(AText.size());
    for (QChar c : AText) {
        const char16_t u = c.unicode();
        if (u < 32 && u != 10 && u != 13)
            r += QLatin1Char('<') + QLatin1String(names[u]) + QLatin1Char('>');
        else
            r += c;
    }
    return r;
}

// Starts at the parent, so the control's own name is not included. The inner QStackedWidget of a
// QTabWidget is skipped: an edit on the page captioned Daten of pcMain in frmMain yields
// frmMain.pcMain.'Daten' with a dot as separator.
QString ControlPath(const QWidget* AControl, const QString& ASeparator) {
    if (!AControl) return QString();
    QStringList parts;
    for (const QWidget* w = AControl->parentWidget(); w; w = w->parentWidget()) {
        const auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget());
        const auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0)
            parts.prepend(QLatin1Char('\'') + tabs->tabText(tabs->indexOf(const_cast<QWidget*>(w))) +
                          QLatin1Char('\''));
        else if (!qobject_cast<const QStackedWidget*>(w) ||
                 !qobject_cast<const QTabWidget*>(w->parentWidget()))
            parts.prepend(w->objectName());
    }
    return parts.join(ASeparator);
}

bool LogFileLastWriteTime(const QString& AFile, QDateTime& ATime) {
    const QFileInfo fi(AFile);
    if (!fi.exists()) return false;
    ATime = fi.lastModified();
    return true;
}

qint64 LogFileSize(const QString& AFile) {
    const QFileInfo fi(AFile);
    return fi.exists() ? fi.size() : -1;
}

qint64 LogDiskFree(const QString& APath) {
    const QStorageInfo s(APath);
    if (!s.isValid() || s.bytesAvailable() < 0)
        throw ELibException(
            QStringLiteral("Der freie Speicherplatz von %1 kann nicht ermittelt werden.").arg(APath));
    return s.bytesAvailable();
}

bool LogOpen(TLogFile& Log) {
    std::lock_guard g(Log.Lock);
    if (!Log.StartTime.isValid()) Log.StartTime = QDateTime::currentDateTime();
    if (Log.FileName.isEmpty()) chooseName(Log);
    QDir().mkpath(Log.Folder);
    Log.File = std::make_unique<QFile>(Log.FullPath());
    // Asked before open, which creates the file and would make a new file look like an existing
    // one.
    const bool existed = Log.File->exists();
    if (!Log.File->open(existed ? QIODevice::Append : QIODevice::WriteOnly)) return false;
    Log.Size = existed ? Log.File->size() : 0;
    const QString line = stamp(Log, QDateTime::currentDateTime()) + QStringLiteral(" Logfile Start");
    const bool ok = writeLine(Log, line);
    Log.Size += line.size() + 2;
    return ok;
}

void LogClose(TLogFile& Log) {
    std::lock_guard g(Log.Lock);
    if (!Log.File) return;
    writeLine(Log, stamp(Log, QDateTime::currentDateTime()) + QStringLiteral(" Logfile abgeschlossen"));
    Log.File->close();
    Log.File.reset();
}

// The new name is chosen here because LogOpen picks one only when FileName is empty. Old files are
// deleted last, when FileName already names the new file and keeps it off the list.
void LogRotate(TLogFile& Log) {
    std::lock_guard g(Log.Lock);
    Log.StartTime = QDateTime::currentDateTime();
    LogClose(Log);
    chooseName(Log);
    LogOpen(Log);
    pruneOldFiles(Log);
}

bool LogWrite(TLogFile& Log, const QString& AText, const QString& APrefix, quint8 ALevel,
              const QDateTime& ATime) {
    std::lock_guard g(Log.Lock);
    if ((ALevel & Log.LevelMask) == 0) return true;
    const QString escaped = EscapeControlChars(AText);
    QString line = stamp(Log, ATime) + QLatin1Char(' ') + APrefix + escaped;
    const qint64 free = Log.FreeSpace ? Log.FreeSpace(Log.Folder) : LogDiskFree(Log.Folder);
    if (free <= line.size() + kReserve) return false;

    bool may = true;
    QDateTime written;
    // A file that has vanished forces a new one. For the day change, a last write and StartTime on
    // 4 May with a line of 5 May rotate; LogRotate then moves StartTime to the current day, so
    // later lines of that day stay.
    if (!LogFileLastWriteTime(Log.FullPath(), written))
        may = false;
    else if (Log.DayChange && written.date() != ATime.date())
        may = ATime.date() == Log.StartTime.date();
    // With MaxSize 10485760, a line of 200 characters still fits at Size 10485459 but rotates at
    // 10485460, since 200 + 10485460 + 100 reaches the limit.
    if (line.size() + Log.Size + 100 >= Log.MaxSize) may = false;

    if (!may) {
        writeLine(Log, stamp(Log, ATime) + QStringLiteral(" maximale Größe erreicht und/oder Datumswechsel"));
        LogRotate(Log);
        line = stamp(Log, ATime) + QLatin1Char(' ') + APrefix + escaped;
    }
    const bool ok = writeLine(Log, line);
    Log.Size += line.size() + 2;
    // The callback runs under the lock, so other threads that log wait until it returns.
    if (Log.OnWrite) Log.OnWrite(APrefix, escaped, stamp(Log, ATime), Log.Folder, Log.FileName, Log.Size);
    return ok;
}

bool LogWriteNow(TLogFile& Log, const QString& AText, const QString& APrefix, quint8 ALevel) {
    return LogWrite(Log, AText, APrefix, ALevel, QDateTime::currentDateTime());
}
