// Time and version routines, identity, network checks, archives and tokens of TUtils.

#include "Lib/Encryption.h"
#include "Lib/Utils.h"
#include "LibTest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <zip.h>

namespace {

using Lib::TUtils;
using C = TUtils::TComparison;

// Versions are split at the given separator and compared part by part as numbers, so 1.10 is above
// 1.9 although it sorts lower as text. If all common parts are equal, the longer version is
// greater, even when its extra part is 0, as in 1.2 against 1.2.0.
TEST(SystemTest, CheckVersion) {
    const struct {
        const char *a, *b, *d;
        C result;
    } cases[] = {{"1.10", "1.9", ".", C::ctGreater},
                 {"2.0", "2.0", ".", C::ctEqual},
                 {"1.2.3", "1.2", ".", C::ctGreater},
                 {"1.2", "1.2.0", ".", C::ctLesser},
                 {"2022.0.20", "2022.0.3", ".", C::ctGreater},
                 {"3-1", "3-2", "-", C::ctLesser},
                 {"10", "9", ".", C::ctGreater}};
    for (const auto& c : cases)
        EXPECT_EQ(TUtils::CheckVersion(c.a, c.b, c.d), c.result) << c.a << " " << c.b;
    // A part that is not a number raises an exception instead of counting as 0.
    EXPECT_THROW(TUtils::CheckVersion("1.x", "1.2", "."), ELibException);
}

TEST(SystemTest, TimeRoutines) {
    // The field utc holds the UTC date and time in a QDateTime that Qt itself regards as local
    // time. The routines must therefore take its date and time as they stand, without converting
    // them first. The last row lies one second before 1970 and must give -1.
    const struct {
        QDateTime utc;
        qint64 secs;
    } cases[] = {{QDateTime(QDate(1970, 1, 1), QTime(0, 0)), 0},
                 {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 1709229600},
                 {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)), -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(TUtils::DateTimeToUniversalTime(c.utc), c.secs);
        // The expected value comes from Qt's own conversion, so the test does not depend on the
        // time zone of the machine.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(c.secs, Qt::UTC).toLocalTime();
        EXPECT_EQ(TUtils::ToLocalTime(c.secs), QDateTime(local.date(), local.time()));
        // The overloads for seconds and for a UTC date, and FromUniversalTime, must all give the
        // same local time.
        EXPECT_EQ(TUtils::ToLocalTime(c.utc), TUtils::ToLocalTime(c.secs));
        EXPECT_EQ(TUtils::FromUniversalTime(c.utc), TUtils::ToLocalTime(c.secs));
    }
    // Both sides are UTC clock readings without a zone mark. The two seconds allow for the time
    // that passes between the calls.
    EXPECT_LE(std::abs(TUtils::NowToUniversalTime().secsTo(
                  QDateTime(QDateTime::currentDateTimeUtc().date(), QDateTime::currentDateTimeUtc().time()))),
              2);

    // Time of day and a random number of up to nine digits: more than 32 bits can hold.
    bool beyond32 = false;
    // A single number may be small by chance, so twenty are drawn and one above 2147483647 is
    // enough. Each has to be positive, which would reveal an overflow into the negative range.
    for (int i = 0; i < 20; ++i) {
        const qint64 id = TUtils::GetIdFromFormatedDateTime(1000000000);
        EXPECT_GT(id, 0);
        beyond32 = beyond32 || id > std::numeric_limits<int32_t>::max();
    }
    EXPECT_TRUE(beyond32);
    const QString full = TUtils::GetIdFromFormatedFullDateTime(10);
    // The date takes 8 of the 18 characters, which leaves 10 for the rest.
    EXPECT_EQ(full.size(), 18);
    EXPECT_TRUE(full.startsWith(QDate::currentDate().toString("yyyyMMdd")));
}

TEST(SystemTest, VersionsIdentityAndAddresses) {
    // For this file the call throws; it does not return an empty version.
    EXPECT_THROW(TUtils::GetFileVersion("/bin/sh"), ELibException);
    EXPECT_FALSE(TUtils::GetApplicationVersion().isEmpty());
    EXPECT_TRUE(TUtils::GetCopyrightText().startsWith("© 2022 "));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(TUtils::GetOsVersion()).hasMatch());
    EXPECT_GE(TUtils::GetOsVersionInt(), 3);

    const QString id = TUtils::GetDeviceId();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{4}-[0-9A-F]{4}$").match(id).hasMatch()) << id.toStdString();
    // Two calls in the same process have to give the same number.
    EXPECT_EQ(id, TUtils::GetDeviceId());
    // The first address ends with a slash and the V2 address does not, so code that appends a path
    // must supply the slash itself for V2.
    EXPECT_TRUE(TUtils::GetBaseUrlCentralServer().endsWith("/api/v1/Central/"));
    EXPECT_TRUE(TUtils::GetBaseUrlCentralServerV2().endsWith("/api/v2/Central"));
    EXPECT_TRUE(TUtils::IsGUID(TUtils::GetGUID()));
    // A GUID has 32 hexadecimal digits, so this length leaves no room for braces or dashes.
    EXPECT_EQ(TUtils::GetGUIDAsComponentName().size(), 32);
    EXPECT_FALSE(TUtils::IsGUID("{1234}"));

    // Each text goes through both checks. IsHostValid wants a bare host name, so a whole URL
    // fails; IsUrlIpHost wants a URL whose host is a numeric address, IPv4 or IPv6 in brackets,
    // with port and path allowed.
    const struct {
        const char* text;
        bool host, ipUrl;
    } hosts[] = {{"server.local", true, false},
                 {"-x.de", false, false},
                 {"", false, false},
                 {"http://192.168.1.5:3060/a", false, true},
                 {"http://[::1]/", false, true},
                 {"http://nas/", false, false}};
    for (const auto& h : hosts) {
        EXPECT_EQ(TUtils::IsHostValid(h.text), h.host) << h.text;
        EXPECT_EQ(TUtils::IsUrlIpHost(h.text), h.ipUrl) << h.text;
    }
    // 256 letters exceed the 255 characters of a DNS name.
    EXPECT_FALSE(TUtils::IsHostValid(QString(256, 'a')));
    EXPECT_EQ(TUtils::ExtractIP("Server 10.0.0.12:3060 bereit"), "10.0.0.12");
    EXPECT_EQ(TUtils::ExtractIP("kein"), "");
    // An empty or blank content type counts as a form. Case does not matter, nor do parameters
    // after the semicolon.
    for (const char* t : {"", "  ", "Multipart/Form-Data; boundary=x", "application/x-www-form-urlencoded"})
        EXPECT_TRUE(TUtils::IsFormContentType(t)) << t;
    EXPECT_FALSE(TUtils::IsFormContentType("application/json"));
    // The accepted address ends with a number and a slash. The refused one differs in two places,
    // the version and the text after the number.
    EXPECT_TRUE(TUtils::IsUrlCloudCompanyValid("https://cloud.vq73-software.de/api/v2.1/17/"));
    EXPECT_FALSE(TUtils::IsUrlCloudCompanyValid("https://cloud.vq73-software.de/api/v2/17/x"));
}

TEST(SystemTest, PortChecks) {
    QTcpServer server;
    // Without a port argument the system picks a free port, so the test does not collide with
    // running services.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    EXPECT_FALSE(TUtils::IsPortFree(port));
    // No event loop runs here and nobody accepts the connection; the system completes it on its
    // own for a listening socket. The last argument limits the wait.
    EXPECT_TRUE(TUtils::CheckInternet("127.0.0.1", port, 500));
    server.close();
    EXPECT_TRUE(TUtils::IsPortFree(port));
    EXPECT_FALSE(TUtils::CheckInternet("127.0.0.1", port, 500));
    // Port 0 cannot be connected to and gives false, not an exception.
    EXPECT_FALSE(TUtils::CheckInternet("127.0.0.1", 0, 500));
}

TEST(SystemTest, MemoryFigures) {
    double total = 0, allocated = 0, free = 0;
    TUtils::MemoryUsage(total, allocated, free);
    EXPECT_GT(total, 0);
    // The figures are rounded to two decimals, so free may come out slightly above total; 0.01
    // covers that.
    EXPECT_GE(total + 0.01, free);
    EXPECT_EQ(std::round(total * 100) / 100, total);
    // Two readings of a changing figure: the same within a few MB.
    const quint64 bytes = TUtils::MemoryAvailablePhysical();
    const quint64 mbValue = TUtils::MemoryAvailablePhysicalMB();
    EXPECT_GT(bytes, 0u);
    // Bytes are divided by 1048576 to get MB, so 8589934592 becomes 8192.
    EXPECT_NEAR(static_cast<double>(mbValue), static_cast<double>(bytes / 1048576), 256.0);
}

// A failed assertion leaves just this function: the test is marked as failed but its caller runs
// on. The file is closed when f goes out of scope, so the data can be read after the call.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// If the file cannot be opened, a marker text comes back, so a missing file cannot be mistaken for
// an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

TEST(SystemTest, ZipRoundTrip) {
    QTemporaryDir dir;
    const QString zipName = dir.filePath("archiv.zip");
    QByteArray big;
    // Lines this similar compress well, so an archive below a quarter of their size cannot hold
    // them uncompressed.
    for (int i = 0; i < 5000; ++i)
        big += "Zeile " + QByteArray::number(i) + " Nebenkosten\n";
    writeFile(dir.filePath("a.txt"), big);
    QDir().mkpath(dir.filePath("sub"));
    writeFile(dir.filePath("sub/Zähler.csv"), "1;2\n");
    EXPECT_TRUE(TUtils::ZipFile(zipName, dir.filePath("a.txt")));
    // A second call on the same archive adds to it. The entry carries the bare file name without
    // the folder sub, and its umlaut has to survive.
    EXPECT_TRUE(TUtils::ZipFile(zipName, dir.filePath("sub/Zähler.csv")));
    EXPECT_LT(QFileInfo(zipName).size(), big.size() / 4); // deflated
    // The target folder does not exist yet and is created while unpacking.
    EXPECT_TRUE(TUtils::UnZipFile(zipName, dir.filePath("aus")));
    EXPECT_EQ(readFile(dir.filePath("aus/a.txt")), big);
    EXPECT_EQ(readFile(dir.filePath("aus/Zähler.csv")), "1;2\n");
    // A missing source file throws, and so does a file that is no archive.
    EXPECT_THROW(TUtils::ZipFile(zipName, dir.filePath("fehlt.txt")), ELibException);
    EXPECT_THROW(TUtils::UnZipFile(dir.filePath("a.txt"), dir.filePath("aus2")), ELibException);
}

TEST(SystemTest, UnzipRefusesEntriesOutsideTheTarget) {
    // Three ways to leave the target folder: climbing directly, an absolute path, and climbing
    // after a harmless first folder, where a/../../x.txt comes down to ../x.txt.
    for (const char* evil : {"../x.txt", "/tmp/tarvion-zip-probe.txt", "a/../../x.txt"}) {
        QTemporaryDir dir;
        const QString zipName = dir.filePath("boese.zip");
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(zipName).constData(), ZIP_CREATE, &err);
        ASSERT_TRUE(z);
        // libzip does not copy these buffers and reads them in zip_close, so they have to live
        // until then. The size minus 1 leaves out the terminating zero.
        static const char ok[] = "harmlos";
        static const char bad[] = "boese";
        // The proper entry stands first in the archive. That it is not on disk afterwards shows
        // that all names are checked before anything is written.
        zip_file_add(z, "gut.txt", zip_source_buffer(z, ok, sizeof ok - 1, 0), 0);
        zip_file_add(z, evil, zip_source_buffer(z, bad, sizeof bad - 1, 0), 0);
        ASSERT_EQ(zip_close(z), 0);
        // The target lies two levels deep, so an entry that climbs one level would land in ziel,
        // still inside the temporary folder, where the checks below can find it.
        const QString target = dir.filePath("ziel/innen");
        EXPECT_THROW(TUtils::UnZipFile(zipName, target), ELibException) << evil;
        EXPECT_FALSE(QFile::exists(target + "/gut.txt")) << evil;
        EXPECT_FALSE(QFile::exists(dir.filePath("ziel/x.txt")));
        EXPECT_FALSE(QFile::exists(dir.filePath("x.txt")));
        EXPECT_FALSE(QFile::exists("/tmp/tarvion-zip-probe.txt"));
    }
}

TEST(SystemTest, TokenParts) {
    // Header {"alg":"HS256","typ":"JWT"}, payload {"sub":"1234567890","name":"Jörg ~?"}: base64url, no
    // padding.
    const QString header = TEncryption::Encode64UrlSafe(R"({"alg":"HS256","typ":"JWT"})");
    const QString payload =
        TEncryption::Encode64UrlSafe(QStringLiteral(R"({"sub":"1234567890","name":"Jörg ~?"})"));
    ASSERT_FALSE(header.endsWith('='));
    // The two characters - and _ are what sets base64url apart from plain Base64. Without one of
    // them in the payload, decoding with the wrong alphabet would go unnoticed.
    ASSERT_TRUE(payload.contains('-') || payload.contains('_'));
    // The functions are given no key: they read the parts, so a readable payload says nothing
    // about the signature.
    const QString token = header + "." + payload + ".c2lnbmF0dXJl";
    EXPECT_EQ(TUtils::JwtTokenHeaderJson(token), R"({"alg":"HS256","typ":"JWT"})");
    EXPECT_EQ(TUtils::JwtTokenPayloadJson(token), QStringLiteral(R"({"sub":"1234567890","name":"Jörg ~?"})"));
    // A text without a dot gives an empty result, and so does a token of two parts when its
    // payload is asked for; neither throws.
    EXPECT_EQ(TUtils::JwtTokenHeaderJson("ohnePunkt"), "");
    EXPECT_EQ(TUtils::JwtTokenPayloadJson("ohnePunkt"), "");
    EXPECT_EQ(TUtils::JwtTokenPayloadJson(header + "." + payload), "");
    EXPECT_EQ(TUtils::Encode64("abc"), "YWJj");
    EXPECT_EQ(TUtils::DecryptStr(TUtils::EncryptStr("x", "k"), "k"), "x");
}

} // namespace
