#pragma once
// Rotating log file (unit Logging): lines with a time stamp in files of one folder; a new file when the
// current one would grow beyond a maximum size or the day has changed; a given number of old files is
// kept and the current file name recorded in an INI file (section "Log", key "Filename").

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

struct TLogFile {
    quint8 LevelMask = 0xFF;
    std::recursive_mutex Lock;
    QString LineFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz");
    // When set and true, the file is flushed after each line.
    const bool* FlushFlag = nullptr;
    QDateTime StartTime;
    // The current file name (chosen by LogOpen when empty), the prefix of the names and the folder.
    QString FileName, Prefix, Folder;
    qint64 Size = 0; // characters written to the current file, 2 for each line end
    std::unique_ptr<QFile> File;
    QString IniPath;
    qint64 MaxSize = 10 * 1024 * 1024;
    int KeepFiles = 10;
    bool DayChange = true;
    // After each written line: prefix, escaped message, time stamp, folder, file name, size.
    std::function<void(const QString&, const QString&, const QString&, const QString&, const QString&,
                       qint64)>
        OnWrite;
    // Free bytes on the folder's drive; by default the file system's figure.
    std::function<qint64(const QString&)> FreeSpace;

    QString FullPath() const;
};

// False when the disk is full (32 MiB or less beyond the line) or writing failed; true also for a level
// that is not enabled.
bool LogWrite(TLogFile& Log, const QString& AText, const QString& APrefix, quint8 ALevel,
              const QDateTime& ATime);
bool LogWriteNow(TLogFile& Log, const QString& AText, const QString& APrefix, quint8 ALevel);
bool LogOpen(TLogFile& Log);
void LogClose(TLogFile& Log);
void LogRotate(TLogFile& Log);

// Control characters other than LF and CR as "<NUL>", "<TAB>", … "<US>".
QString EscapeControlChars(const QString& AText);
// Names of the ancestors from the outermost to the parent; a tab page gives its caption in quotes.
QString ControlPath(const QWidget* AControl, const QString& ASeparator);

// The process-wide log of the toolkit's hooks; the program never sets it, so they write nothing.
extern TLogFile* ToolkitLog;
// Installs the hooks on the application (once; a second call does nothing). Each writes at level 1 with
// an empty prefix while ToolkitLog is set: a click on a bar item (a tool button) as "Owner.Bar.Item.DoClick",
// the change of a tab widget's page as "<path of the page>.ChangeActivePage to <page>", and a click on a
// ribbon tab (a tab bar of its own) as "<path>.<bar>.<tab text>.Click".
void InstallToolkitLogHooks();

bool LogFileLastWriteTime(const QString& AFile, QDateTime& ATime);
qint64 LogFileSize(const QString& AFile); // -1 when missing
// Raises ELibException when the drive cannot be queried.
qint64 LogDiskFree(const QString& APath);
