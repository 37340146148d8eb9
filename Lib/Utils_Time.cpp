// Time, versions, identity, network checks, memory, archives and tokens of TUtils.

#include "Lib/Constants.h"
#include "Lib/Encryption.h"
#include "Lib/Utils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

#include <cmath>
#include <malloc.h>
#include <sys/sysinfo.h>
#include <zip.h>

namespace Lib {

namespace {

// Defaults for the [Zentralserver] settings. GetBaseUrlCentralServerV2 relies on the "/v1/"
// segment in them to derive the version 2 address.
const QString kCentralProduction = QStringLiteral("https://central.vq73-software.de/api/v1/Central/");
const QString kCentralDevelopment = QStringLiteral("https://central-dev.vq73-software.de/api/v1/Central/");
// The maker's development machine.
const QString kDevelopmentDeviceId = QStringLiteral("0000-0000");
const QString kPublicWebHost = QStringLiteral("www.debian.org");
const QString kCloudHost = QStringLiteral("cloud.vq73-software.de");
const QString kCompanyName = QStringLiteral("vq73 Software GmbH");

double mb(double bytes) {
    // Two places, halves to even.
    const double v = bytes / 1048576.0 * 100.0;
    // With the default rounding mode 131072 bytes, 0.125 MB, go from 12.5 to 12 and give 0.12;
    // 393216 bytes go from 37.5 to 38 and give 0.38.
    return std::nearbyint(v) / 100.0;
}

// Entry names that stay inside the target folder.
bool safeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || (name.size() > 1 && name[1] == QLatin1Char(':')))
        return false;
    // Backslashes count as separators for this check alone. Whole segments are compared, so
    // "a\..\b" is refused and "a..b" passes.
    const QStringList parts =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// The two-argument arg() fills both places in one pass, so a "%2" inside a file name is not
// replaced.
[[noreturn]] void zipError(const QString& file, const QString& what) {
    throw ELibException(QStringLiteral("Archiv %1: %2").arg(file, what));
}

} // namespace

// --- Time

QDateTime TUtils::NowToUniversalTime() {
    // The digits are UTC but the value is tagged as local time. DateTimeToUniversalTime reads them
    // as UTC again, whereas toSecsSinceEpoch() on the result would be off by the local offset.
    const QDateTime u = QDateTime::currentDateTimeUtc();
    return QDateTime(u.date(), u.time());
}

qint64 TUtils::DateTimeToUniversalTime(const QDateTime& AValue) {
    return QDateTime(AValue.date(), AValue.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime TUtils::FromUniversalTime(const QDateTime& ADateTime) {
    return ToLocalTime(ADateTime);
}

// Reads the digits of AValue as UTC whatever its zone tag says, so a value that is already local
// would be shifted twice. With an offset of two hours 10:00 becomes 12:00.
QDateTime TUtils::ToLocalTime(const QDateTime& AValue) {
    const QDateTime l = QDateTime(AValue.date(), AValue.time(), Qt::UTC).toLocalTime();
    return QDateTime(l.date(), l.time());
}

QDateTime TUtils::ToLocalTime(qint64 AValue) {
    const QDateTime l = QDateTime::fromSecsSinceEpoch(AValue, Qt::UTC).toLocalTime();
    return QDateTime(l.date(), l.time());
}

// Nine digits of the time of day, followed by a random number below AMaxRandom, or by 0 if that is
// not positive. 09:05:07.012 with 42 drawn gives 9050701242, as the leading zero is lost. The date
// is not included, so ids can recur on another day.
qint64 TUtils::GetIdFromFormatedDateTime(int AMaxRandom) {
    const QString digits =
        QTime::currentTime().toString(QStringLiteral("hhmmsszzz")) +
        QString::number(AMaxRandom > 0 ? QRandomGenerator::global()->bounded(AMaxRandom) : 0);
    bool ok = false;
    const qint64 id = digits.toLongLong(&ok);
    if (!ok) ThrowExceptionInvalidValue(QStringLiteral("Id"), digits);
    return id;
}

// Stays a string because the 17 digits of date and time leave room for just two more in a qint64.
QString TUtils::GetIdFromFormatedFullDateTime(int AMaxRandom) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
           QString::number(AMaxRandom > 0 ? QRandomGenerator::global()->bounded(AMaxRandom) : 0);
}

// --- Versions

QString TUtils::GetFileVersion(const QString& AFilePath) {
    throw ELibException(QStringLiteral("Die Datei %1 hat keine Versionsangabe.").arg(AFilePath));
}

QString TUtils::GetFileVersionLongRec(const QString& AFilePath) {
    const QStringList p = GetFileVersion(AFilePath).split(QLatin1Char('.'));
    return p.value(0) + QLatin1Char('.') + p.value(1);
}

QString TUtils::GetApplicationVersion() {
    const QString v = QCoreApplication::applicationVersion().trimmed();
    return v.isEmpty() ? QStringLiteral("vWindows") : v;
}

QString TUtils::GetCopyrightText() {
    return QStringLiteral("© 2022 ") + kCompanyName + QStringLiteral(", v") + GetApplicationVersion();
}

QString TUtils::GetOsVersion() {
    // Takes the leading numbers and ignores the rest, so "6.1.0-18-amd64" gives "6.1.0". Missing
    // parts are captured as empty strings, which toInt() turns into 0: "5.15" gives "5.15.0".
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto m = re.match(QSysInfo::kernelVersion());
    if (!m.hasMatch()) return QStringLiteral("0.0.0");
    return QStringLiteral("%1.%2.%3")
        .arg(m.captured(1).toInt())
        .arg(m.captured(2).toInt())
        .arg(m.captured(3).toInt());
}

int TUtils::GetOsVersionInt() {
    return GetOsVersion().section(QLatin1Char('.'), 0, 0).toInt();
}

// Compares part by part as numbers, so "1.10" is greater than "1.9". The first differing pair
// decides and later parts are not parsed: "1.x" against "2.0" gives ctLesser, while "1.x" against
// "1.0" is reported as an invalid value.
TUtils::TComparison TUtils::CheckVersion(const QString& AVersion1, const QString& AVersion2,
                                         const QString& ADelimiter) {
    const QStringList a = AVersion1.split(ADelimiter), b = AVersion2.split(ADelimiter);
    auto number = [](const QString& s) {
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (!ok) ThrowExceptionInvalidValue(QStringLiteral("Version"), s);
        return n;
    };
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        const qlonglong x = number(a[i]), y = number(b[i]);
        if (x < y) return TComparison::ctLesser;
        if (x > y) return TComparison::ctGreater;
    }
    // The shared parts are equal here, so the longer version wins even if its rest is zero: "1.2"
    // is less than "1.2.0".
    if (a.size() < b.size()) return TComparison::ctLesser;
    if (a.size() > b.size()) return TComparison::ctGreater;
    return TComparison::ctEqual;
}

// --- Identity

QString TUtils::GetDeviceId() {
    // The id is the first eight hex digits of a SHA-256, split in the middle. If the host name has
    // to stand in for the machine id, renaming the host changes the device id.
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) id = QSysInfo::machineHostName().toUtf8();
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(8))
            .toUpper();
    return hex.left(4) + QLatin1Char('-') + hex.mid(4);
}

QString TUtils::GetBaseUrlCentralServer() {
    // Deployment settings [Zentralserver] "Adresse" and "Entwicklung"; empty switches the client off.
    if (GetDeviceId() == kDevelopmentDeviceId)
        return TConstants::Setting(QStringLiteral("Zentralserver"), QStringLiteral("Entwicklung"),
                                   kCentralDevelopment);
    return TConstants::Setting(QStringLiteral("Zentralserver"), QStringLiteral("Adresse"),
                               kCentralProduction);
}

QString TUtils::GetBaseUrlCentralServerProduction() {
    return TConstants::Setting(QStringLiteral("Zentralserver"), QStringLiteral("Adresse"),
                               kCentralProduction);
}

QString TUtils::GetBaseUrlCentralServerV2() {
    QString u = GetBaseUrlCentralServer();
    // Swaps the first "/v1/" and trims slashes at both ends: an address ending in
    // "/api/v1/Central/" then ends in "/api/v2/Central", so callers add their own separator. An
    // empty address stays empty.
    const auto at = u.indexOf(QStringLiteral("/v1/"));
    if (at >= 0) u.replace(at, 4, QStringLiteral("/v2/"));
    while (u.startsWith(QLatin1Char('/')))
        u.remove(0, 1);
    while (u.endsWith(QLatin1Char('/')))
        u.chop(1);
    return u;
}

QString TUtils::GetGUID() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString TUtils::GetGUIDAsComponentName() {
    return GetGUID().remove(QLatin1Char('-')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
}

bool TUtils::IsGUID(const QString& AValue) {
    // The braces are optional but the hyphens are not, so the result of GetGUID passes and that of
    // GetGUIDAsComponentName does not.
    static const QRegularExpression re(
        QStringLiteral("^\\{?[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\}?$"));
    return re.match(AValue).hasMatch();
}

// --- Network

bool TUtils::IsPortFree(int APort) {
    // A port counts as free when nothing accepts a loopback connection within one second. It is
    // not reserved, so another process can still take it after the check.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(APort));
    const bool connected = s.waitForConnected(1000);
    s.abort();
    return !connected;
}

bool TUtils::CheckInternet(const QString& AHost, int APort, int ATimeOUt) {
    // Checked before the cast, which would wrap 65616 to port 80.
    if (APort <= 0 || APort > 65535) return false;
    QTcpSocket s;
    s.connectToHost(AHost, static_cast<quint16>(APort));
    // A negative timeout becomes 2000 ms, because Qt takes -1 as waiting without limit. An
    // accepted TCP connection is enough; no data is exchanged.
    const bool ok = s.waitForConnected(ATimeOUt < 0 ? 2000 : ATimeOUt);
    s.abort();
    return ok;
}

bool TUtils::CheckInternet(int ATimeOUt) {
    return CheckInternet(kPublicWebHost, 80, ATimeOUt);
}

bool TUtils::IsHostValid(const QString& AHost) {
    // Labels of 1 to 63 letters, digits and inner hyphens, joined by dots. Dotted IPv4 addresses
    // match as well; underscores and colons do not.
    static const QRegularExpression re(QStringLiteral(
        "^([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return !AHost.isEmpty() && AHost.size() < 256 && re.match(AHost).hasMatch();
}

bool TUtils::IsUrlIpHost(const QString& AUrl) {
    const QUrl u(AUrl, QUrl::StrictMode);
    // Text without a scheme, such as a bare IPv4 address, is parsed as a path, has no host and
    // gives false.
    if (!u.isValid() || u.host().isEmpty()) return false;
    static const QRegularExpression v4(QStringLiteral("^((25[0-5]|2[0-4]\\d|[0-1]?\\d?\\d)(\\.|$)){4}$"));
    // QUrl::host() returns IPv6 addresses without square brackets, so the pattern expects none.
    static const QRegularExpression v6(QStringLiteral("^(([0-9a-fA-F]{0,4}:){1,7}[0-9a-fA-F]{0,4})$"));
    return v4.match(u.host()).hasMatch() || v6.match(u.host()).hasMatch();
}

bool TUtils::IsUrlCloudCompanyValid(const QString& AUrl) {
    // The host is followed by the API version and a number: "/api/v1.2/42/" matches,
    // "/api/v1/42/x" does not.
    static const QRegularExpression re(QStringLiteral("^https?://") + QRegularExpression::escape(kCloudHost) +
                                       QStringLiteral("/api/v\\d+(\\.\\d+)?/\\d+/?$"));
    return re.match(AUrl).hasMatch();
}

QString TUtils::ExtractIP(const QString& AValue) {
    static const QRegularExpression re(QStringLiteral("\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b"));
    const auto m = re.match(AValue);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool TUtils::IsFormContentType(const QString& AContentType) {
    const QString t = AContentType.trimmed().toLower();
    // A missing content type counts as a form. Comparing the start lets a charset or boundary
    // parameter follow.
    return t.isEmpty() || t.startsWith(QStringLiteral("application/x-www-form-urlencoded")) ||
           t.startsWith(QStringLiteral("multipart/form-data"));
}

// --- Memory

void TUtils::MemoryUsage(double& ATotal, double& AAllocated, double& AFree) {
    const struct mallinfo2 mi = mallinfo2();
    // arena covers heap memory, used or free, and hblkhd the blocks mapped separately, which count
    // as used. The total therefore equals allocated plus free, up to rounding.
    ATotal = mb(static_cast<double>(mi.arena + mi.hblkhd));
    AAllocated = mb(static_cast<double>(mi.uordblks + mi.hblkhd));
    AFree = mb(static_cast<double>(mi.fordblks));
}

quint64 TUtils::MemoryAvailablePhysical() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (f.open(QIODevice::ReadOnly)) {
        // Read in one go because files under /proc report a size of 0. The prefix has 13
        // characters and the number is in KiB, so 2048 becomes 2097152 bytes.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("MemAvailable:"))
                return line.mid(13).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    // Reached when the file cannot be opened or lacks the line. freeram leaves out reclaimable
    // caches, so this value tends to be lower.
    struct sysinfo si {};
    if (sysinfo(&si) != 0) throw ELibException(QString::fromLocal8Bit(strerror(errno)));
    return static_cast<quint64>(si.freeram) * si.mem_unit;
}

quint64 TUtils::MemoryAvailablePhysicalMB() {
    return MemoryAvailablePhysical() / 1048576;
}

// --- Archives

bool TUtils::ZipFile(const QString& AZipFile, const QString& AFileName) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(AZipFile).constData(), ZIP_CREATE, &err);
    if (!z) {
        // There is no archive handle to ask, so a local zip_error_t turns the code into text,
        // which is copied before zip_error_fini releases it.
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString msg = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        zipError(AZipFile, msg);
    }
    // libzip reads the source file in zip_close, so the file must stay in place until then.
    zip_source_t* src = zip_source_file(z, QFile::encodeName(AFileName).constData(), 0, -1);
    // The folder is left out of the entry name, so files of the same name from two folders replace
    // each other.
    const QByteArray name = QFileInfo(AFileName).fileName().toUtf8();
    const zip_int64_t idx =
        src ? zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
        const QString msg = QString::fromUtf8(zip_strerror(z));
        // zip_file_add owns the source after success; after a failure it must be freed here.
        if (src) zip_source_free(src);
        zip_discard(z);
        zipError(AZipFile, msg);
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0);
    // The archive is written here. If that fails, the handle stays open and has to be discarded.
    if (zip_close(z) != 0) {
        const QString msg = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        zipError(AZipFile, msg);
    }
    return true;
}

bool TUtils::UnZipFile(const QString& AZipFile, const QString& APathToExtract) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(AZipFile).constData(), ZIP_RDONLY, &err);
    if (!z) zipError(AZipFile, QStringLiteral("kann nicht geöffnet werden"));
    // Releases the archive on every way out, including the exceptions of zipError.
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};
    const zip_int64_t n = zip_get_num_entries(z, 0);
    QStringList names;
    // The names are checked before any folder or file is created, so a refused entry leaves the
    // disk untouched. Their order matters: the second loop finds the name of entry i by position.
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name =
            QString::fromUtf8(zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        if (!safeEntryName(name))
            zipError(AZipFile,
                     QStringLiteral("der Eintrag \"%1\" liegt außerhalb des Zielordners").arg(name));
        names << name;
    }
    const QDir target(APathToExtract);
    if (!QDir().mkpath(APathToExtract)) zipError(AZipFile, QStringLiteral("Zielordner fehlt"));
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString& name = names[static_cast<int>(i)];
        const QString out = target.filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(out);
            continue;
        }
        QDir().mkpath(QFileInfo(out).absolutePath());
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) zipError(AZipFile, QString::fromUtf8(zip_strerror(z)));
        // QSaveFile puts the file in place at commit(). An exception before that keeps an earlier
        // file of this name, but entries already unpacked stay.
        QSaveFile dst(out);
        if (!dst.open(QIODevice::WriteOnly)) {
            zip_fclose(f);
            zipError(AZipFile, dst.errorString());
        }
        char buf[65536];
        zip_int64_t got;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0)
            dst.write(buf, got);
        zip_fclose(f);
        // Failed writes in the loop surface here, because commit() then returns false. got is 0 at
        // the normal end and negative on a read error.
        if (got < 0 || !dst.commit())
            zipError(AZipFile, QStringLiteral("Fehler beim Entpacken von %1").arg(name));
    }
    return true;
}

// --- Encodings and tokens

QString TUtils::Encode64(const QString& AValue) {
    // The methods from here to UrlDecode pass straight to TEncryption, which sets their formats
    // and errors.
    return TEncryption::Encode64(AValue);
}
QString TUtils::Decode64(const QString& AValue) {
    return TEncryption::Decode64(AValue);
}
QString TUtils::EncryptStr(const QString& AValue, const QString& AKey) {
    return TEncryption::EncryptStr(AValue, AKey);
}
QString TUtils::DecryptStr(const QString& AValue, const QString& AKey) {
    return TEncryption::DecryptStr(AValue, AKey);
}
QString TUtils::EncodePWDEx(const QString& AData, const QString& ASecurityString, int AMinV, int AMaxV) {
    return TEncryption::EncodePWDEx(AData, ASecurityString, AMinV, AMaxV);
}
QString TUtils::DecodePWDEx(const QString& AData, const QString& ASecurityString) {
    return TEncryption::DecodePWDEx(AData, ASecurityString);
}
QString TUtils::MD5FromFile(const QString& AValue) {
    return TEncryption::MD5FromFile(AValue);
}
QString TUtils::MD5FromStream(QIODevice& AStream) {
    return TEncryption::MD5FromStream(AStream);
}
QString TUtils::MD5FromString(const QString& AValue) {
    return TEncryption::MD5FromString(AValue);
}
QString TUtils::UrlEncode(const QString& AValue) {
    return TEncryption::UrlEncode(AValue);
}
QString TUtils::UrlDecode(const QString& AValue) {
    return TEncryption::UrlDecode(AValue);
}

QString TUtils::JwtTokenHeaderJson(const QString& AToken) {
    const auto dot = AToken.indexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    return TEncryption::Decode64UrlSafe(AToken.left(dot));
}

QString TUtils::JwtTokenPayloadJson(const QString& AToken) {
    const auto first = AToken.indexOf(QLatin1Char('.'));
    // The payload lies between two dots, so a token with just one gives a null string. For
    // "aaa.bbb.ccc" first is 3, second is 7 and mid(4, 3) takes "bbb".
    const auto second = first < 0 ? -1 : AToken.indexOf(QLatin1Char('.'), first + 1);
    if (second < 0) return QString();
    return TEncryption::Decode64UrlSafe(AToken.mid(first + 1, second - first - 1));
}

} // namespace Lib
