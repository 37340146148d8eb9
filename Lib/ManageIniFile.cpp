/*
 * Reads and writes single INI values as text, with conversions to integer and boolean on top. The
 * file-based reads go through one ReadIni, which loads the file and hands its bytes to the
 * in-memory overload. WriteIni holds a process-wide mutex and then a lock file while TIniFile
 * changes the file, and turns the INI class's exception into ELibException.
 */
#include "Lib/ManageIniFile.h"

#include "Lib/Exceptions.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <mutex>

namespace {
std::mutex g_writeLock;
} // namespace

// An absolute AFileName wins over the path; otherwise the two are joined with a slash unless the
// path already ends in one.
QString TManageIniFile::FileOf(const QString& AFilePath, const QString& AFileName) {
    if (AFilePath.isEmpty() || QFileInfo(AFileName).isAbsolute()) return AFileName;
    return AFilePath.endsWith(QLatin1Char('/')) ? AFilePath + AFileName
                                                : AFilePath + QLatin1Char('/') + AFileName;
}

QString TManageIniFile::ReadIni(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                                const QString& AIdent, const QString& AValue) {
    const QString file = FileOf(AFilePath, AFileName);
    if (!QFileInfo::exists(file)) return AValue;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ELibException(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(file));
    return ReadIni(f.readAll(), ASection, AIdent, AValue);
}

QString TManageIniFile::ReadIni(const QByteArray& AFileStrm, const QString& ASection, const QString& AIdent,
                                const QString& AValue) {
    return TIniFile::ReadStringFromData(AFileStrm, ASection, AIdent, AValue);
}

// The default goes through the same conversion, so "7" gives 7 for a missing file.
int TManageIniFile::ReadIniInt(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                               const QString& AIdent, const QString& AValue) {
    return ReadIni(AFilePath, AFileName, ASection, AIdent, AValue).trimmed().toInt();
}

// Numbers are tried first: "0.0" gives false and "-1" true, while "ja" gives ADefault.
bool TManageIniFile::TextToBool(const QString& AText, bool ADefault) {
    const QString t = AText.trimmed();
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (ok) return n != 0;
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    return ADefault;
}

bool TManageIniFile::ReadIniBool(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                                 const QString& AIdent, const QString& AValue) {
    return TextToBool(ReadIni(AFilePath, AFileName, ASection, AIdent, AValue));
}

bool TManageIniFile::WriteIni(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                              const QString& AIdent, const QString& AValue) {
    const QString file = FileOf(AFilePath, AFileName);
    // The mutex comes first, so threads of this process queue here instead of using up the five
    // seconds of tryLock.
    std::lock_guard g(g_writeLock);
    // Other processes: a lock file beside the INI file while the file is read and written back.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    const bool locked = lock.tryLock(5000);
    // Only a lock held elsewhere stops the write; when the lock file cannot be created, the write
    // goes on without it.
    if (!locked && lock.error() == QLockFile::LockFailedError)
        throw ELibException(QStringLiteral("Die Datei %1 ist gesperrt.").arg(file));
    try {
        TIniFile(file).WriteString(ASection, AIdent, AValue);
    } catch (const EIniFileException& e) {
        throw ELibException(QString::fromStdString(e.what()));
    }
    return true;
}

bool TManageIniFile::ClearIni(const QString& AFilePath, const QString& AFileName) {
    const QString file = FileOf(AFilePath, AFileName);
    if (!QFileInfo::exists(file)) return false;
    QFile::remove(file);
    return !QFileInfo::exists(file);
}
