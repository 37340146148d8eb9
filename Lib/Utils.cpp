/*
 * Implements the path, file, INI and text routines of TUtils as static functions; the state they
 * share is the debug switch and the INI retry count. Folder routines get a base from the platform
 * layer or Qt and join parts through Combine, so its rules for empty and absolute parts apply to
 * them as well. INI reads and writes run through one retry wrapper, which turns a lasting failure
 * into ELibException. The text routines work on copies and take separators and patterns from the
 * process format settings, so SetFormatSettings belongs before their first use.
 */
#include "Lib/Utils.h"

#include "Lib/ManageIniFile.h"
#include "Lib/Messaging.h"
#include "platform/ini/Cp1252.h"
#include "platform/sys/Paths.h"
#include "platform/sys/ProcessFormats.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <unistd.h>

namespace Lib {

namespace {

// Atomic, so threads can read the switch while another one sets it, without a lock.
std::atomic<bool> g_debugMode{false};

// The size test keeps the root: "/a/b//" becomes "/a/b", but "/" stays "/" instead of turning into
// an empty, relative path.
QString noTrailingSlash(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Qt returns an empty text when it cannot determine a location; the home folder then stands in, so
// callers get a usable folder.
QString standardFolder(QStandardPaths::StandardLocation loc) {
    const QString p = QStandardPaths::writableLocation(loc);
    return p.isEmpty() ? QDir::homePath() : noTrailingSlash(p);
}

// Runs an INI access, retrying every 100 ms while it raises; the last failure ends the retries.
template <class F> auto withRetry(const QString& file, F f) -> decltype(f()) {
    // The loop has no end condition of its own: it is left by the return of f or by the throw
    // after the last attempt. The file name serves only the error message.
    for (int attempt = 0;; ++attempt) {
        try {
            // Success means that f did not raise. A result of false is handed back at once and not
            // retried.
            return f();
        } catch (const std::exception& e) {
            // The count includes the first attempt, and zero or a negative setting still gives
            // one. With 30 there are 29 pauses, so a caller can be blocked for about 2.9 seconds
            // plus the time of the accesses themselves.
            if (attempt + 1 >= std::max(1, TUtils::IniRetryCount))
                throw ELibException(QStringLiteral("Auf die Datei %1 kann nicht zugegriffen werden: %2")
                                        .arg(file, QString::fromStdString(e.what())));
            QThread::msleep(100);
        }
    }
}

} // namespace

int TUtils::IniRetryCount = 30;

bool TUtils::IsDebugMessaginModeActive() {
    return g_debugMode;
}

void TUtils::SetIsDebugMessaginModeActive(bool AValue) {
    // Stored before the announcement, so a listener that asks for the switch while handling the
    // message already gets the new value. The message carries it as text, "-1" for true and "0"
    // for false.
    g_debugMode = AValue;
    TMessagingDataHasChanged::SendAction(QStringLiteral("Utils"), QStringLiteral("IsDebugMessaginModeActive"),
                                         AValue ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TUtils::SetFormatSettings() {
    tsys::SetProcessFormatSettings();
}

// --- Paths

QString TUtils::GetCurrentDir() {
    return tsys::ProgramDir();
}

// Creates the folder, with missing parents, on each call. A blank AExtraPath gives the program
// folder itself; an absolute one replaces the program folder, as Combine lets it win.
QString TUtils::GetCurrentDirLog(const QString& AExtraPath) {
    QString p = noTrailingSlash(GetCurrentDir());
    if (!AExtraPath.trimmed().isEmpty()) p = Combine(p, AExtraPath);
    QDir().mkpath(p);
    return p;
}

QString TUtils::GetCurrentDirImages(bool AForceDirectory) {
    const QString p = Combine(GetCurrentDir(), QStringLiteral("Images"));
    if (AForceDirectory) QDir().mkpath(p);
    return p;
}

// Passes false, so asking for a file name never creates the folder.
QString TUtils::GetCurrentDirImages(const QString& AFileName) {
    return Combine(GetCurrentDirImages(false), AFileName);
}

// The trailing slash has to go first: for "/a/b/" QFileInfo would take "/a/b" as the folder of an
// empty file name, whereas "/a/b" gives "/a". A relative path is resolved against the working
// directory.
QString TUtils::GetParentDir(const QString& Value) {
    return noTrailingSlash(QFileInfo(noTrailingSlash(Value)).absolutePath());
}

QString TUtils::GetDocumentsPath() {
    return tsys::DocumentsDir();
}

QString TUtils::GetPublicPath() {
    return standardFolder(QStandardPaths::PublicShareLocation);
}

QString TUtils::GetHomePath() {
    return standardFolder(QStandardPaths::GenericDataLocation);
}

QString TUtils::GetTempPublicPath(bool AForceDirectory) {
    (void)AForceDirectory;
    // The user id in the name gives each user of the machine a folder of their own. This only
    // builds the path; ForceTempPublicPath creates the folder.
    return Combine(QDir::tempPath(), QStringLiteral("vq73-") + QString::number(::getuid()));
}

QString TUtils::ForceTempPublicPath() {
    const QString p = GetTempPublicPath();
    // The rights are narrowed to the owner only when this call created the folder; an existing one
    // keeps its rights.
    if (!QFileInfo::exists(p) && QDir().mkpath(p))
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Catches both a failed mkpath and a plain file that occupies the name.
    if (!QFileInfo(p).isDir()) ThrowExceptionCouldNotFindTheResource(p);
    return p;
}

QString TUtils::GetTempDocumentsPath(bool AForceDirectory) {
    const QString p = Combine(GetDocumentsPath(), QStringList{ProjectName(), QStringLiteral("Temp")});
    if (AForceDirectory) QDir().mkpath(p);
    return p;
}

bool TUtils::RemoveTempPublicPath() {
    const QString p = GetTempPublicPath();
    QDir(p).removeRecursively();
    // Judged by what is left on disk, so a folder that never existed also counts as removed.
    return !QFileInfo::exists(p);
}

QString TUtils::GetIndySslLibDir() {
    return GetCurrentDir();
}

// Joins with exactly one slash between the parts if APath1 ends with at most one. An absolute
// APath2 discards APath1: "/a" and "b" give "/a/b", "/a" and "/b" give "/b". An empty part adds no
// slash, and a null character in APath2 raises.
QString TUtils::Combine(const QString& APath1, const QString& APath2) {
    if (APath2.contains(QChar(0))) ThrowExceptionInvalidValue(QStringLiteral("Pfad"), APath2);
    if (QDir::isAbsolutePath(APath2) || APath1.isEmpty()) return APath2;
    if (APath2.isEmpty()) return APath1;
    return APath1.endsWith(QLatin1Char('/')) ? APath1 + APath2 : APath1 + QLatin1Char('/') + APath2;
}

// Folds the parts from left to right, so an absolute part drops everything before it.
QString TUtils::Combine(const QString& APath1, const QStringList& APath2) {
    QString r = APath1;
    for (const QString& p : APath2)
        r = Combine(r, p);
    return r;
}

// Cuts by text without looking at the disk: "/a/b/c" with 2 becomes "/a/b", then "/a". An absolute
// path stops at "/", however large the number; a relative one runs empty, as "a/b" with 2 does.
QString TUtils::RemovePathFromDir(const QString& APath, int ANumberToRemove) {
    QString p = noTrailingSlash(APath);
    for (int i = 0; i < ANumberToRemove; ++i) {
        const auto at = p.lastIndexOf(QLatin1Char('/'));
        if (at < 0) return QString();
        p = at == 0 ? QStringLiteral("/") : p.left(at);
    }
    return p;
}

// The old name remains only to raise an error that names its replacement.
QString TUtils::GetSharedDocumentsPath() {
    ThrowExceptionDeprecatedMethod(QStringLiteral("GetSharedDocumentsPath"), QStringLiteral("GetPublicPath"));
}

QString TUtils::GetTempSharedDocumentsPath() {
    ThrowExceptionDeprecatedMethod(QStringLiteral("GetTempSharedDocumentsPath"),
                                   QStringLiteral("GetTempPublicPath"));
}

bool TUtils::RemoveTempSharedDocumentsPath() {
    ThrowExceptionDeprecatedMethod(QStringLiteral("RemoveTempSharedDocumentsPath"),
                                   QStringLiteral("RemoveTempPublicPath"));
}

// --- Files

QStringList TUtils::SslLibFiles() {
    return {QStringLiteral("libssl.so.3"), QStringLiteral("libcrypto.so.3")};
}

bool TUtils::IndyCheckSslLibFiles(QString& AResultStr) {
    try {
        QString missing;
        for (const QString& f : SslLibFiles()) {
            // Beside the program, or where the system's loader finds it.
            if (QFileInfo::exists(Combine(GetIndySslLibDir(), f))) continue;
            // A bare file name leaves the search to the system's loader. A library that loads here
            // stays loaded, as the QLibrary destructor does not unload it.
            QLibrary lib(f);
            if (lib.load()) continue;
            missing += QLatin1Char(',') + f;
        }
        // Each name was added with a comma in front, so the list starts with one that must go
        // before it is shown.
        while (missing.startsWith(QLatin1Char(',')))
            missing.remove(0, 1);
        if (!missing.trimmed().isEmpty())
            throw ELibException(
                QStringLiteral("Es scheint, dass eine oder mehrere notwendige Dateien [") + missing +
                QStringLiteral("] für den reibungslosen Betrieb des Programms im Installationsordner "
                               "fehlen. Bitte wenden Sie sich an unseren Support, damit wir Ihnen "
                               "schnell weiterhelfen können."));
        AResultStr.clear();
        return true;
    } catch (const ELibException& e) {
        // The exception raised above ends here: callers get false and the message, while success
        // clears AResultStr.
        AResultStr = e.Message();
        return false;
    }
}

// Any failure to open the file, missing rights included, is reported as a file that does not
// exist.
QString TUtils::TxtToString(const QString& AFile) {
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly)) ThrowExceptionFileDoesntExist(AFile);
    const QByteArray data = f.readAll();
    // Stateless makes a sequence cut off at the end of the data an error; otherwise the decoder
    // would keep it for a next call and the fallback would not start.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works only when its result is converted to QString, so this must happen before
    // hasError is asked.
    const QString s = utf8(data);
    return utf8.hasError() ? DecodeWindows1252(data) : s;
}

void TUtils::StringToTxt(const QString& AFile, const QString& AStr) {
    // Writes nothing, by design of the library.
    (void)AFile;
    (void)AStr;
}

bool TUtils::ClipboardCopyText(const QString& AValue) {
    if (auto* cb = QGuiApplication::clipboard()) cb->setText(AValue);
    return true;
}

// --- INI

QString TUtils::IniFileRead(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                            const QString& AIdent, const QString& AValue) {
    // Combine runs before the retries start, so a path it rejects raises at once.
    return withRetry(Combine(AFilePath, AFileName),
                     [&] { return TManageIniFile::ReadIni(AFilePath, AFileName, ASection, AIdent, AValue); });
}

int TUtils::IniFileReadInt(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                           const QString& AIdent, const QString& AValue) {
    return withRetry(Combine(AFilePath, AFileName), [&] {
        return TManageIniFile::ReadIniInt(AFilePath, AFileName, ASection, AIdent, AValue);
    });
}

bool TUtils::IniFileReadBool(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                             const QString& AIdent, const QString& AValue) {
    return withRetry(Combine(AFilePath, AFileName), [&] {
        return TManageIniFile::ReadIniBool(AFilePath, AFileName, ASection, AIdent, AValue);
    });
}

bool TUtils::IniFileWrite(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                          const QString& AIdent, const QString& AValue) {
    return withRetry(Combine(AFilePath, AFileName), [&] {
        return TManageIniFile::WriteIni(AFilePath, AFileName, ASection, AIdent, AValue);
    });
}

// Runs without the retry wrapper: an exception reaches the caller directly.
bool TUtils::IniFileClear(const QString& AFilePath, const QString& AFileName) {
    return TManageIniFile::ClearIni(AFilePath, AFileName);
}

// --- Texts

QString TUtils::VarToStr(const QVariant& AValue) {
    return AValue.isNull() || !AValue.isValid() ? QString() : AValue.toString();
}

// Keeps ASCII digits only, so signs and separators vanish too: "+49 (0)30-12" becomes "4903012".
QString TUtils::JustNumber(const QString& AValue) {
    QString r;
    for (QChar c : AValue)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
    return r;
}

// Looks for each entry as a part of Value, whereas MatchText wants the whole text equal. An empty
// entry matches every Value, an empty list none.
bool TUtils::Contains(const QString& Value, const QStringList& AToCompare) {
    for (const QString& s : AToCompare)
        if (Value.contains(s, Qt::CaseInsensitive)) return true;
    return false;
}

bool TUtils::MatchText(const QString& AText, const QStringList& AValues) {
    for (const QString& s : AValues)
        if (AText.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TUtils::FirstLetterUpperCase(const QString& AText, bool ALowerCaseAll) {
    if (AText.isEmpty()) return QString();
    QString t = ALowerCaseAll ? AText.toLower() : AText;
    // A single character goes through the full Unicode conversion, while the loop below raises
    // only a to z.
    if (t.size() == 1) return t.toUpper();
    static const QString separators = QStringLiteral("\t\n\r \"(),./:;[\\]{}");
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A letter counts as first at the start or after a separator. The hyphen is none, so
        // "hans-peter (berlin)" becomes "Hans-peter (Berlin)".
        if ((i == 0 || separators.contains(t[i - 1])) && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            t[i] = c.toUpper();
    }
    return t;
}

// Reformats the text of a currency field after a key press by treating its digits as one number
// and setting the decimal sign anew. With 2 places and a decimal comma, typing 5 after "12,50"
// gives "12,505", then 12505, then "125,05".
QString TUtils::FormatCurrency(const QString& AValue, int ADecimalLenght,
                               bool ABackspaceIsPressedEdtCurrency) {
    const QChar dec = tsys::FormatSettings().DecimalSeparator;
    const QString thousands = QLocale().groupSeparator();
    QString v = AValue;
    if (!v.contains(dec)) v += dec + QString(ADecimalLenght, QLatin1Char('0'));
    // After a backspace the missing place must stay missing, so that the digits move right: "12,5"
    // becomes "1,25". Otherwise it is padded to "12,50". The line above guarantees a decimal sign,
    // which the count relies on.
    if (!ABackspaceIsPressedEdtCurrency)
        while (v.size() - v.indexOf(dec) - 1 < ADecimalLenght)
            v += QLatin1Char('0');
    v.remove(dec);
    if (!thousands.isEmpty()) v.remove(thousands);
    bool ok = false;
    // The round trip through int drops leading zeros, "0051" becoming "51". Text that is no int,
    // for example beyond its range, stays as it is.
    const int n = v.toInt(&ok);
    if (ok) v = QString::number(n);
    // Leaves at least one digit before the decimal sign: "5" with 2 places becomes "005" and then
    // "0,05".
    while (v.size() <= ADecimalLenght)
        v.prepend(QLatin1Char('0'));
    return v.left(v.size() - ADecimalLenght) + dec + v.right(ADecimalLenght);
}

QString TUtils::LongDateFormat() {
    return tsys::FormatSettings().LongDateFormat;
}

// Returns a pattern for formatting, not a formatted date.
QString TUtils::LongDateShortTimeFormat() {
    return LongDateFormat() + QLatin1Char(' ') + tsys::FormatSettings().ShortTimeFormat;
}

QString TUtils::LongDateTimeFormat() {
    return LongDateFormat() + QLatin1Char(' ') + tsys::FormatSettings().LongTimeFormat;
}

} // namespace Lib
