// The settings model: INI areas and the JSON document in the library's settings file, the family's
// product files, port lists and the shared instances.

#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Messaging.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"
#include "LibTest.h"
#include "platform/sys/Paths.h"
#include "tests/support/Warten.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using Lib::TUtils;

// Gives each test its own vq73.ini in a temporary program directory. The INI classes and the JSON
// document of TApp use this same file, so a test has to keep to one format or replace the content
// with put().
struct ConfigTest : ::testing::Test {
    QTemporaryDir dir;
    QString file() const { return dir.filePath("vq73.ini"); }
    void SetUp() override { tsys::SetProgramDir(dir.path()); }
    void TearDown() override { tsys::SetProgramDir(QString()); }
    // A missing file and an empty one both give an empty array; use QFile::exists to tell them
    // apart.
    QByteArray content() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file past the library, because WriteOnly truncates. This stands for
    // content left by another program; the data is flushed when f goes out of scope.
    void put(const QByteArray& c) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c);
    }
};

// Covers the way from setter to file and back. The closing check masks the bits Qt reports for the
// current user and wants exactly read and write for the owner, so a single group or other bit
// fails.
TEST_F(ConfigTest, FirebirdKeysAndDefaults) {
    TFirebird fb;
    EXPECT_EQ(fb.Host(), "");
    EXPECT_EQ(fb.Port(), 0);
    EXPECT_EQ(fb.CharSet(), TCharSetType::csWIN1252);
    EXPECT_EQ(fb.CharSetStr(), "WIN1252");
    // Reading defaults must not create the settings file.
    EXPECT_FALSE(QFile::exists(file()));

    fb.SetHost("server");
    fb.SetPort(3060);
    fb.SetDatabase("/daten/TARVION.FDB");
    fb.SetUserName("SYSDBA");
    fb.SetPassword("geheim");
    fb.SetPathBin("/usr/bin");
    fb.SetCharSet(TCharSetType::csNone);
    const struct {
        const char* key;
        const char* value;
    } stored[] = {{"HOST", "server"},     {"PORT", "3060"},       {"DATABASE", "/daten/TARVION.FDB"},
                  {"USERNAME", "SYSDBA"}, {"PASSWORD", "geheim"}, {"PATHBIN", "/usr/bin"},
                  {"CHARSET", "csNone"}};
    // The default "?" cannot be mistaken for a stored value, so a key written under another name
    // fails here.
    for (const auto& s : stored)
        EXPECT_EQ(TUtils::IniFileRead(dir.path(), "vq73.ini", "FIREBIRD", s.key, "?"), s.value) << s.key;
    // A new object reads 3060, so the value comes from the file and not from fb's memory.
    EXPECT_EQ(TFirebird().Port(), 3060);
    // The file holds the enum name "csNone", while CharSetStr drops the prefix and gives "None".
    EXPECT_EQ(fb.CharSetStr(), "None");
    // The password stays in the family's format, in a file only its owner may read.
    EXPECT_EQ(QFile::permissions(file()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(ConfigTest, ServiceKeysPortsAndDefaults) {
    TService s;
    EXPECT_EQ(s.MaxConnections(), 32);
    EXPECT_EQ(s.PortCount(), 0);
    EXPECT_EQ(s.PortStr(), "");
    EXPECT_EQ(s.ApiKeyPostman(), "");
    // Asking an empty list for a port is an error, not a default.
    EXPECT_THROW(s.GetPort(0), ELibException);
    s.PortAdd(3062);
    EXPECT_EQ(s.PortStr(), "3062");
    // Entries that are not numbers are dropped by the setter, so "abc" never reaches the file.
    s.SetPortStr("3060,abc,3061");
    EXPECT_EQ(s.PortStr(), "3060,3061");
    // Indexes start at 0: "3060,3061" becomes "3060,4000", and PortAdd then appends 4001 as index
    // 2.
    s.SetPort(1, 4000);
    s.PortAdd(4001);
    EXPECT_EQ(s.PortStr(), "3060,4000,4001");
    EXPECT_EQ(s.GetPort(2), 4001);
    // Written past the setter, the bad entry stays in the file. A blank separates entries too, so
    // index 1 is "x", which reads as 9000.
    TUtils::IniFileWrite(dir.path(), "vq73.ini", "SERVICE", "PORT", "80 x");
    EXPECT_EQ(s.GetPort(1), 9000);

    // Empty, non-numeric, zero and negative texts all fall back to 32; a positive number is taken
    // as it is.
    const struct {
        const char* stored;
        int read;
    } max[] = {{"", 32}, {"abc", 32}, {"0", 32}, {"-5", 32}, {"8", 8}};
    for (const auto& m : max) {
        TUtils::IniFileWrite(dir.path(), "vq73.ini", "SERVICE", "MaxConnections", m.stored);
        EXPECT_EQ(s.MaxConnections(), m.read) << m.stored;
    }
    // The setter applies the same rule before writing, so the file gets "32" and not "-1".
    s.SetMaxConnections(-1);
    EXPECT_EQ(TUtils::IniFileRead(dir.path(), "vq73.ini", "SERVICE", "MaxConnections", ""), "32");
}

// A comma with a blank after it is one separator, so "3060, 3061" has two entries, but two commas
// enclose an empty entry. Empty text has no entries, while "3060," has two, the second empty.
// Quotes keep a blank inside an entry.
TEST_F(ConfigTest, PortListsAsText) {
    const struct {
        const char* text;
        QStringList entries;
    } cases[] = {{"3060,3061", {"3060", "3061"}},      {"", {}},
                 {"3060, 3061", {"3060", "3061"}},     {"3060 3061", {"3060", "3061"}},
                 {"3060,,3061", {"3060", "", "3061"}}, {"3060,", {"3060", ""}},
                 {"\"a b\",c", {"a b", "c"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(TConfigUtils::PortGetList(c.text).value(), c.entries) << c.text;
        // The count includes empty entries, so it is the number of positions in the list and not
        // of usable ports.
        EXPECT_EQ(TConfigUtils::PortCount(c.text), c.entries.size()) << c.text;
    }
}

// Both classes work on the one "APP" object in the file, so what app writes is visible through
// app24. Every getter checked here returns a default while the file does not exist yet.
TEST_F(ConfigTest, AppDocumentKeysAndDefaults) {
    TApp app;
    TAppDomira24 app24;
    EXPECT_EQ(app.CustomerId(), 0);
    EXPECT_FALSE(app.IsLogActive());
    EXPECT_FALSE(app.MemoryUsageMonitorEnabled());
    EXPECT_EQ(app.UrlBase(), "");
    EXPECT_TRUE(app24.FilterShowArchivedObjects());
    EXPECT_FALSE(app24.KeepLogged());

    app.SetCustomerId(7);
    // The comparison is byte for byte, so it fixes the compact form and the order of the keys as
    // well as the values.
    EXPECT_EQ(content(), R"({"APP":{"CUSTOMERID":7}})");
    app.SetUrlBase("https://x/");
    app.SetUserNameLastLogin("Meier");
    app.SetCustomerId(8); // a rewritten key moves to the end
    EXPECT_EQ(content(), R"({"APP":{"URLBASE":"https://x/","UserNameLastLogin":"Meier","CUSTOMERID":8}})");

    QStringList seen;
    // The callback holds seen by reference and has to be unsubscribed before the list goes out of
    // scope.
    int id = TMessagingDataHasChanged::Subscribe([&](QObject*, const TMessageBase& m) {
        const auto& d = static_cast<const TMessagingDataHasChanged&>(m);
        seen << d.TableName() + "/" + d.FieldValue() + "/" + d.Json();
    });
    app.SetIsLogActive(true);
    app24.SetFilterShowArchivedObjects(false);
    app24.SetKeepLogged(true);
    TMessagingDataHasChanged::Unsubscribe(id);
    // Booleans are announced as -1 for true and 0 for false. TableName names the class and
    // FieldValue the key, so a subscriber can tell the two classes apart although they share the
    // object.
    EXPECT_EQ(seen, (QStringList{"ModelConfig.TApp/IsLogActive/-1",
                                 "ModelConfig.TAppDomira24/FilterShowArchivedObjects/0",
                                 "ModelConfig.TAppDomira24/KeepLogged/-1"}));
    EXPECT_TRUE(app.IsLogActive());
    EXPECT_FALSE(app24.FilterShowArchivedObjects());
    // The 8 was written through app; app24 finds it in the shared document.
    EXPECT_EQ(app24.CustomerId(), 8);

    // Stored values written by other programs: numbers and texts for Booleans.
    put(R"({"APP":{"IsLogActive":"True","MemoryUsageMonitorEnabled":0,"CUSTOMERID":"12","KeepLogged":"ja"}})");
    // The getters read the replaced file although the objects were not told of it. The text "True"
    // counts as true, the number 0 as false and the text "12" as 12, while "ja" is not recognised
    // and gives false.
    EXPECT_TRUE(app.IsLogActive());
    EXPECT_FALSE(app.MemoryUsageMonitorEnabled());
    EXPECT_EQ(app.CustomerId(), 12);
    EXPECT_FALSE(app24.KeepLogged());

    app.Token = "t";
    app.UserId = 5;
    // LogOut resets the token and the user; the stored settings are removed by ClearConfig.
    app.LogOut();
    EXPECT_EQ(app.Token, "");
    EXPECT_EQ(app.UserId, 0);
    app.ClearConfig();
    EXPECT_EQ(app.CustomerId(), 0);
    EXPECT_EQ(app.UrlBase(), "");
}

// Guards the stored database password: a JSON write that took INI text for an empty document would
// wipe the sections.
TEST_F(ConfigTest, AJsonWriteNeverReplacesTheIniSections) {
    TFirebird fb;
    fb.SetPassword("geheim");
    fb.SetHost("server");
    const QByteArray before = content();
    TApp app;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(app.CustomerId(), 0); // INI text reads as the empty document after its retries
    // The lower bound shows that the read was retried before it gave up; an immediate return would
    // fail here.
    EXPECT_GE(t.elapsed(), 500);
    // The getter falls back to a default, but the setter throws, because writing would destroy
    // text it could not parse.
    EXPECT_THROW(app.SetCustomerId(7), ELibException);
    EXPECT_EQ(content(), before);
    EXPECT_EQ(fb.Password(), "geheim");
    // An empty file is an empty document.
    put("");
    // The write succeeds now because the INI text is gone; this is the counterpart to the refusal
    // above.
    app.SetCustomerId(7);
    EXPECT_EQ(app.CustomerId(), 7);
}

TEST_F(ConfigTest, ServerVersionsFromTheBus) {
    // The object has to exist before the messages are sent, since it learns the versions from the
    // bus. No event loop runs before the checks, so delivery has to be immediate.
    TAppDomira24 app;
    TMessagingReferenceAction::SendAction(nullptr, TMsgAction::maGeneralAction1, "CentralServerVersion/2.3");
    TMessagingReferenceAction::SendAction(nullptr, TMsgAction::maGeneralAction1, "ClientServerVersion/1.9");
    // Sent with another action, and the next one through another message class; both must be
    // ignored, so the client version stays at 1.9.
    TMessagingReferenceAction::SendAction(nullptr, TMsgAction::maGeneralAction2, "ClientServerVersion/0.1");
    TMessagingService::SendAction(nullptr, TMsgAction::maGeneralAction1, "ClientServerVersion/0.2");
    EXPECT_EQ(app.ServerVersionCentral(), "2.3");
    EXPECT_EQ(app.ServerVersionClient(), "1.9");
}

TEST_F(ConfigTest, ConfigRootAndSharedInstance) {
    {
        TConfig c;
        // Comparing addresses shows that each call returns the same object, so references to it
        // stay usable while c lives.
        EXPECT_EQ(&c.Firebird(), &c.Firebird());
        EXPECT_EQ(&c.App(), &c.App());
        EXPECT_THROW(c.UrlBase(), ELibException);
        // The address is brought to one form, without a slash in front and with exactly one at the
        // end: "/x/api" and "x/api//" both give "x/api/". Blanks alone count as no address;
        // nullptr marks that case.
        const struct {
            const char* base;
            const char* url;
        } cases[] = {{"x/api/", "x/api/"}, {"x/api//", "x/api/"}, {"/x/api", "x/api/"}, {"   ", nullptr}};
        for (const auto& k : cases) {
            // UrlBase() is worked out from the field on each call, so one object serves all cases.
            c.BaseUrl = k.base;
            if (k.url)
                EXPECT_EQ(c.UrlBase(), k.url);
            else
                EXPECT_THROW(c.UrlBase(), ELibException);
        }
    }
    EXPECT_EQ(&Config(), &Config());
    EXPECT_EQ(&Config().Service(), &Config().Service());

    TService s;
    EXPECT_THROW(s.SetFilePath(dir.filePath("fehlt")), ELibException);
    s.SetFilePath(dir.path());
    EXPECT_EQ(s.GetFilePath(), dir.path());
    // Repeated now that a valid path is set: a refused directory must leave the earlier path in
    // place.
    EXPECT_THROW(s.SetFilePath(dir.filePath("fehlt")), ELibException);
    EXPECT_EQ(s.GetFilePath(), dir.path());
}

TEST_F(ConfigTest, MemoryMonitor) {
    TService s;
    int calls = 0;
    // Starts below zero, so a positive value later can only come from the callback.
    double total = -1;
    s.ThreadMemoryMonitorStart([&](double t, double, double) {
        ++calls;
        total = t;
    });
    // Keeps the event loop running while it waits and ends with the first callback, or fails at
    // the time limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, testsupport::kWarteGrenzeMs));
    EXPECT_GT(total, 0);
    // Starting with nullptr stops the monitor, and it must report that at once.
    s.ThreadMemoryMonitorStart(nullptr);
    EXPECT_FALSE(s.ThreadMemoryMonitorRunning());
    // Delivers callbacks that were already queued before the count is taken; they would otherwise
    // look like new ones.
    QCoreApplication::processEvents();
    const int after = calls;
    // Gives a monitor that is still running time to call again.
    QTest::qWait(1200);
    EXPECT_EQ(calls, after);
}

// The classes under test mostly take their directory as an argument, so the program directory is
// not redirected here. A test that needs it must set and reset it itself.
struct DomiraTest : ::testing::Test {
    QTemporaryDir dir;
    QString read(const QString& file, const QString& sec, const QString& key) {
        // The default differs from an empty text, so a missing key is not mistaken for an empty
        // value.
        return TUtils::IniFileRead(dir.path(), file, sec, key, "<fehlt>");
    }
};

TEST_F(DomiraTest, BkPfadKeysDefaultsAndAnnouncements) {
    TBkPfad bk(dir.path());
    EXPECT_EQ(bk.Ip1(), 0);
    EXPECT_EQ(bk.DatabaseName(), "");
    QStringList seen;
    int id = TMessagingDataHasChanged::Subscribe([&](QObject*, const TMessageBase& m) {
        const auto& d = static_cast<const TMessagingDataHasChanged&>(m);
        seen << d.TableName() + "|" + d.FieldValue() + "|" + d.Json();
    });
    bk.SetIp1(192);
    bk.SetPort(3060);
    bk.SetDataPFad("/daten");
    bk.SetFTPDir_QUANDEL("q");
    TMessagingDataHasChanged::Unsubscribe(id);
    // The message fields are used differently from TApp: TableName carries the directory,
    // FieldValue the section and Json the key. The new value is not part of the message.
    EXPECT_EQ(seen, (QStringList{dir.path() + "|NETZ|IP1", dir.path() + "|NETZ|Port",
                                 dir.path() + "|NETZ|DATAPFAD", dir.path() + "|NETZ|FTP_DIR_QUANDEL"}));
    EXPECT_EQ(read("BKPFAD.INI", "NETZ", "IP1"), "192");
    EXPECT_EQ(read("BKPFAD.INI", "NETZ", "FTP_DIR_QUANDEL"), "q");
    EXPECT_EQ(bk.Port(), 3060);
    EXPECT_FALSE(bk.IsDECCipherFile());
}

TEST_F(DomiraTest, DomiraIniKeysAndDefaults) {
    TDomiraIni ini(dir.path());
    EXPECT_EQ(ini.ClientServerSelectedConfig(), TClientServerSelectedConfigType::CloudflareTunnel);
    EXPECT_EQ(ini.ClientServerSslConfig(), TClientServerSslConfigType::sslAutomatic);
    EXPECT_EQ(ini.ClientServerSslAutomaticType(), TClientServerSslAutomaticType::sslaNone);
    // GetCurrentDir() ends with a separator, so the relative path is appended directly.
    EXPECT_EQ(ini.ClientServerSslPemPath(), TUtils::GetCurrentDir() + "Cert/cert.pem");
    EXPECT_TRUE(ini.CRMEmailVorgangHeader());
    EXPECT_TRUE(ini.CRMEmailVorgangInBetreff());
    EXPECT_EQ(ini.CRMVorgangEditTxZoom(), 100);
    EXPECT_EQ(ini.ProxyPort(), "0");
    EXPECT_EQ(ini.FB40_RemotePort(), 3056);
    EXPECT_EQ(ini.FB50_RemotePort(), 3059);
    // -1 stands for no stored account; below, the argument 12 becomes part of the key,
    // CRM_MAIL_KONTO_12.
    EXPECT_EQ(ini.GetCRMMailKontoStandard(12), -1);
    // A download time that was never stored reads as the start of 1970, not as an invalid date.
    EXPECT_EQ(ini.EmailVorgangLastDownload().toSecsSinceEpoch(), 0);

    ini.SetClientServerSslConfig(TClientServerSslConfigType::sslManual);
    ini.SetClientServerSslPemPath("/etc/pem");
    ini.SetClientServerSelectedConfig(TClientServerSelectedConfigType::Nginx);
    ini.SetCRMEmailVorgangHeader(false);
    ini.SetCRMMailKontoStandard(12, 3);
    ini.SetSbbImapDump(true);
    ini.SetKontakteVIEW(2);
    ini.SetNachweisPfad("/n");
    ini.SetProxyPassword("pw");
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 30, 15));
    ini.SetEmailVorgangLastDownload(when);
    ini.SetAnalyticsLastQuestion(QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    // The two times are stored in different forms. EmailVorgangLastDownload holds seconds since
    // 1970, LastQuestion holds days since 30 December 1899 with a decimal comma: 29 February 2024
    // is day 45351, and 18:00 is 0.75 of a day.
    const struct {
        const char* sec;
        const char* key;
        QString value;
    } stored[] = {{"WebService", "SslConfig", "sslManual"},
                  {"WebService", "SslPemPath", "/etc/pem"},
                  {"WebService", "SelectedConfig", "Nginx"},
                  {"CRM", "EMAIL_VORGANG_HEADER", "False"},
                  {"Voreinstellungen", "CRM_MAIL_KONTO_12", "3"},
                  {"Voreinstellungen", "IMAP_DUMP", "True"},
                  {"Kontakte", "VIEW", "2"},
                  {"ProxyInternet", "Password", "pw"},
                  {"MAIL", "EmailVorgangLastDownload", QString::number(when.toSecsSinceEpoch())},
                  {"Analytics", "LastQuestion", "45351,75"}};
    for (const auto& s : stored)
        EXPECT_EQ(read("DOMIRA.INI", s.sec, s.key), s.value) << s.key;
    EXPECT_EQ(ini.ClientServerSslPemPath(), "/etc/pem");
    EXPECT_FALSE(ini.SbbImapDump());
    EXPECT_EQ(ini.GetCRMMailKontoStandard(12), 3);
    // Seconds since 1970 carry no zone; the getter gives them back as local time.
    EXPECT_EQ(ini.EmailVorgangLastDownload(), when.toLocalTime());
    EXPECT_EQ(ini.AnalyticsLastQuestion(), QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    // Derived from SetNachweisPfad("/n") above, not stored under a key of its own in this test.
    EXPECT_EQ(ini.CRMVorgangDocRootPfad(), "/n/Dokumente_Vorgaenge/");
    // The file now holds the proxy password, so neither the group nor others may read it.
    EXPECT_FALSE(QFile::permissions(dir.filePath("DOMIRA.INI")) &
                 (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST_F(DomiraTest, ColumnWidthsOnlyEnlarge) {
    TDomiraIni ini(dir.path());
    // The argument 100 is the upper limit and 30 the fallback. A stored 80 or 100 is taken, but 20
    // is too small and 150 too large, and the latter gives 30, not the limit.
    const struct {
        const char* stored;
        int read;
    } cases[] = {{"20", 30}, {"80", 80}, {"150", 30}, {"abc", 30}, {"100", 100}};
    for (const auto& c : cases) {
        TUtils::IniFileWrite(dir.path(), "DOMIRA.INI", "Voreinstellungen", "ObjWidth_ONR", c.stored);
        EXPECT_EQ(ini.GetObjWidthOnr(100), c.read) << c.stored;
    }
    ini.SetEinWidtBewPostanschrift(10, 500);
    EXPECT_EQ(ini.GetEinWidthBewPostanschrift(1000), 500);
    // Nothing was stored for this column, so its own default of 124 comes back.
    EXPECT_EQ(ini.GetEinWidthFrei5(1000), 124);
}

TEST_F(DomiraTest, PortListsCompareWholeEntries) {
    TDomiraIni ini(dir.path());
    // Entries are compared whole: 81 is not found in "8081", and removing 80 leaves "8080" alone.
    // Adding a port that is there changes nothing, removing takes out every duplicate, and
    // removing the last entry leaves an empty text.
    const struct {
        const char* stored;
        bool add;
        int port;
        const char* result;
    } cases[] = {
        {"", true, 81, "81"},           {"8081", true, 81, "8081,81"}, {"8081,81", true, 81, "8081,81"},
        {"80,8080", false, 80, "8080"}, {"8080", false, 80, "8080"},   {"80,8080,80", false, 80, "8080"},
        {"3060", false, 3060, ""}};
    for (const auto& c : cases) {
        TUtils::IniFileWrite(dir.path(), "DOMIRA.INI", "WebService", "MsgSocketPort", c.stored);
        if (c.add)
            ini.ClientServerMsgSocketPortAdd(c.port);
        else
            ini.ClientServerMsgSocketPortRemove(c.port);
        EXPECT_EQ(ini.ClientServerMsgSocketPort(), c.result) << c.stored << (c.add ? " + " : " - ") << c.port;
    }
    // The blank after the comma is accepted on reading; the list written back below has none.
    ini.SetClientServerPort("3060, 3061");
    EXPECT_EQ(ini.ClientServerPortCount(), 2);
    EXPECT_EQ(ini.GetClientServerPortIndex(1), 3061);
    ini.SetClientServerPortIndex(0, 4000);
    EXPECT_EQ(ini.ClientServerPort(), "4000,3061");
    // With two ports the valid indexes are 0 and 1, so 2 throws.
    EXPECT_THROW(ini.GetClientServerPortIndex(2), ELibException);
}

TEST_F(DomiraTest, Locations) {
    // Set before TDomira is built, because FilePath lies below the program directory. The INI
    // paths come from the documents and public folders instead.
    tsys::SetProgramDir(dir.path());
    TDomira d;
    EXPECT_EQ(d.FilePath(), dir.path() + "/Daten");
    EXPECT_EQ(d.IniPath(), TUtils::GetDocumentsPath() + "/DOMIRA/Daten");
    EXPECT_EQ(d.IniPublicPath(), TUtils::GetPublicPath() + "/DOMIRA/Daten");
    EXPECT_EQ(&d.DomiraIni(), &d.DomiraIni());
    EXPECT_FALSE(d.IsServer());
    // Opening a file for writing does not create missing directories, so the data directory has to
    // exist first.
    QDir().mkpath(d.FilePath());
    for (const char* f : {"DOMIRA.FDB", "BERICHTE.FDB"}) {
        // The temporary QFile closes at the end of the statement and leaves an empty file. That is
        // enough, since IsServer turns true once both database files exist.
        QFile(d.FilePath() + "/" + f).open(QIODevice::WriteOnly);
    }
    EXPECT_TRUE(d.IsServer());
    // This fixture has no TearDown, so the program directory would otherwise keep pointing at a
    // deleted directory in later tests.
    tsys::SetProgramDir(QString());
}

} // namespace
