// The central-server client against a stub on 127.0.0.1: addresses, bearer headers, answers, the
// messages on the bus and the login values.

#include "Lib/Constants.h"
#include "Lib/Controller/CMAuthentication.h"
#include "Lib/Controller/CMGeral.h"
#include "Lib/Controller/CentralServer/CMCustomer.h"
#include "Lib/Controller/CentralServer/CMHost.h"
#include "Lib/Controller/Http/RestClient.h"
#include "Lib/Controller/Http/RestRequest.h"
#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Exceptions.h"
#include "Lib/Messaging.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"
#include "platform/sys/Paths.h"
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::TestHttpServer;

namespace {

// The response comes back by value, so a route can still add to it, as the echo test does with a
// Set-Cookie header.
HttpResponse json(int status, const QByteArray& body) {
    return HttpResponse::Text(status, body, "application/json");
}

// Runs f at once and returns the message of the ELibException it throws. When nothing is thrown
// the fixed text comes back, so a comparison with an expected message fails visibly. Exceptions of
// other types pass through and gtest reports them.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const ELibException& e) {
        return e.Message().toStdString();
    }
    return "<no exception>";
}

// Builds header.payload.signature as a client expects it from a login server. Just the payload
// varies; the third part is the fixed text "sig", not a computed signature.
QString jwt(const QJsonObject& payload) {
    // JWT parts use the URL variant of Base64 without the trailing "=", which plain toBase64()
    // would add.
    const auto part = [](const QByteArray& b) {
        return QString::fromLatin1(
            b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part("{\"alg\":\"none\"}") + "." + part(QJsonDocument(payload).toJson(QJsonDocument::Compact)) +
           ".sig";
}

// Points process-wide state at a stub server and a temporary directory: program directory,
// deployment file, HTTP class and bus subscriptions. gtest builds a new fixture for each test, but
// that state outlives it, so TearDown has to undo what SetUp changed. The shared Config() is not
// reset here; a test that leaves values in its memory must set or clear them itself.
class CentralServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Settings written through Config().App() land in the temporary directory from here on.
        tsys::SetProgramDir(dir.path());
        // Must be read before WriteDeployment, which replaces the path; TearDown puts this one
        // back.
        oldDeployment = TConstants::DeploymentFile();
        WriteDeployment(server.Url("/api/v1/Central/"));
        THttpRestRequest::SetHttpClass<THttpRestClient>("THttpRestClient");
        // The four subscriptions append to one list, so a test can compare the order across
        // message kinds. The static_casts rely on the bus passing each subscriber messages of the
        // class it subscribed to.
        refs = TMessagingReferenceAction::Subscribe([this](QObject*, const TMessageBase& m) {
            messages << static_cast<const TMessagingReferenceAction&>(m).Reference();
        });
        service = TMessagingService::Subscribe([this](QObject*, const TMessageBase& m) {
            messages << static_cast<const TMessagingService&>(m).Reference();
        });
        changed = TMessagingDataHasChanged::Subscribe([this](QObject*, const TMessageBase& m) {
            messages << "changed:" + static_cast<const TMessagingDataHasChanged&>(m).TableName();
        });
        expired = TMessagingAuthenticationToken::Subscribe(
            [this](QObject*, const TMessageBase&) { messages << "expired"; });
    }
    // The lambdas capture this, so they have to leave the bus before the fixture is destroyed; a
    // later message would otherwise write into a dead list.
    void TearDown() override {
        TMessagingReferenceAction::Unsubscribe(refs, true);
        TMessagingService::Unsubscribe(service, true);
        TMessagingDataHasChanged::Unsubscribe(changed, true);
        TMessagingAuthenticationToken::Unsubscribe(expired, true);
        THttpRestRequest::SetHttpClass(std::nullopt);
        TConstants::SetDeploymentFile(oldDeployment);
        tsys::SetProgramDir(QString());
    }
    // Writes the same address under both Adresse and Entwicklung, so the stub is reached whichever
    // of the two the library picks. An empty argument gives a deployment without a central server.
    // The file is closed before its path is handed over, so a reader finds the whole text.
    void WriteDeployment(const QString& central) {
        const QString file = dir.filePath("deployment.ini");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Zugang]\nCentralServerAuthToken=zentral-token\nAuthenticationClientId=kunde-app\n"
                 "[Zentralserver]\nAdresse=" +
                 central + "\nEntwicklung=" + central + "\n")
                    .toUtf8());
        f.close();
        TConstants::SetDeploymentFile(file);
    }
    // Needs at least one recorded request. Call it right after the call under test, since each
    // further request moves it on.
    HttpRequest last() const { return server.Requests().last(); }

    QTemporaryDir dir;
    TestHttpServer server;
    QString oldDeployment;
    // Holds the bus messages in order of arrival; clear it between two steps of a test, or the
    // earlier messages stay in the comparison.
    QStringList messages;
    int refs = -1, service = -1, changed = -1, expired = -1;
};

// The version is taken from the cookie named server: "Api/2.5.1" loses the part up to the slash
// and goes out as "CentralServerVersion/2.5.1".
TEST_F(CentralServerTest, EchoAnnouncesTheServersVersionAndTheConnectionTestItsResult) {
    server.Route("/api/v1/Central/Echo",
                 json(200, "{\"Result\":\"OK\"}").With("Set-Cookie", "server=Api/2.5.1"));
    EXPECT_EQ(TCMGeral::CentralServerEcho(), "OK");
    EXPECT_EQ(messages, QStringList({"CentralServerVersion/2.5.1"}));
    // The connection test does an echo of its own, so the version is announced again, before the
    // result.
    messages.clear();
    TCMGeral::CentralServerTestConnection();
    EXPECT_EQ(messages, QStringList({"CentralServerVersion/2.5.1", "CentralServer_Connected"}));

    // Without the cookie no version is announced; an answer other than OK fails the test.
    server.Route("/api/v1/Central/Echo", json(200, "{\"Result\":\"WARTUNG\"}"));
    messages.clear();
    // The failure is reported twice: as an exception for the caller and as a message for the bus
    // subscribers.
    EXPECT_EQ(failure([] { TCMGeral::CentralServerTestConnection(); }),
              "Verbindung zum Zentralserver nicht möglich");
    EXPECT_EQ(messages, QStringList({"CentralServer_ConnectionError"}));
}

TEST_F(CentralServerTest, HostCallsUseTheCentralBearerAndTakeTheHostOver) {
    server.Route("/api/v1/Central/Host", json(200, "[{\"key\":1}]"));
    // Customer id 0 leaves the query out; 5 becomes "?customerid=5".
    TCMHost::Get(0);
    EXPECT_EQ(last().Target, "/api/v1/Central/Host");
    EXPECT_EQ(last().Header("authorization"), "Bearer zentral-token");
    TCMHost::Get(5);
    EXPECT_EQ(last().Target, "/api/v1/Central/Host?customerid=5");

    server.Route("/api/v1/Central/Echo", json(200, "{\"Result\":\"OK\"}"));
    server.Route("/api/v1/Central/Host/ByKey", json(200, "{\"Result\":\"https://kunde.example/api/\"}"));
    // The third argument takes the place of the central token in the bearer header, and the name
    // "Tarvion" is sent as moduleid=2. Besides returning the address, the call stores it as
    // UrlBase and the key 7 as CustomerId.
    EXPECT_EQ(TCMHost::GetHostByKey(7, "Tarvion", "eigenes-token"), "https://kunde.example/api/");
    EXPECT_EQ(last().Target, "/api/v1/Central/Host/ByKey?key=7&moduleid=2");
    EXPECT_EQ(last().Header("authorization"), "Bearer eigenes-token");
    EXPECT_EQ(Config().App().UrlBase(), "https://kunde.example/api/");
    EXPECT_EQ(Config().App().CustomerId(), 7);

    server.Route("/api/v1/Central/Host/ByKey",
                 json(404, "{\"Result\":\"Daten wurden nicht gefunden: Host\"}"));
    // rfind with position 0 can match at the start alone, so 0 means the message begins with this
    // text. What follows the line break is left open.
    EXPECT_EQ(failure([] {
                  TCMHost::GetHostByKey(8, "Tarvion", "t");
              }).rfind("Die Verbindung zu Ihrem Domira konnte nicht aufgebaut werden.\r\n", 0),
              0u);

    server.Route("/api/v1/Central/Host/Update/Request", json(201, "{\"Result\":\"angelegt\"}"));
    // The quotes in the host name must arrive escaped, or the body would not be valid JSON. The
    // mail address travels as a header, not in the body, and status 201 counts as success.
    TCMHost::PostRequestUpdateHost(3, "1.2", "haus \"A\"", "a@b.de");
    EXPECT_EQ(last().Body, "{\"key\":3,\"version\":\"1.2\",\"host\":\"haus \\\"A\\\"\"}");
    EXPECT_EQ(last().Header("email"), "a@b.de");
}

TEST_F(CentralServerTest, LoginTakesTheTokensOverAndAWrongPasswordSaysSo) {
    Config().App().SetUrlBase(server.Url("/kunde/"));
    // One hour ahead, so the login is still valid; the refresh token below runs a day (86400
    // seconds) longer.
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
    // The id is a text in the token and has to end up as the number 12 in UserId.
    const QString token = jwt({{"id", "12"}, {"name", "Anna"}, {"exp", exp}});
    const QString refresh = jwt({{"exp", exp + 86400}});
    const QByteArray answer =
        "{\"Token\":\"" + token.toUtf8() + "\",\"Refresh\":\"" + refresh.toUtf8() + "\"}";
    server.Route("/kunde/Authentication/V1", json(200, answer));
    // The internet check asks the central server's host: the stub.
    EXPECT_EQ(TCMAuthentication::Authentication("anna", "geheim"), QString::fromUtf8(answer));
    EXPECT_EQ(last().Header("authorization"), "Basic " + QByteArray("anna:geheim").toBase64());
    // The client id comes from AuthenticationClientId in the deployment file. The comparison stops
    // before the value of client_secret.
    EXPECT_TRUE(last().Target.startsWith("/kunde/Authentication/V1?client_id=kunde-app&client_secret="));
    TApp& app = Config().App();
    EXPECT_EQ(app.AuthToken, token);
    EXPECT_EQ(app.UserId, 12);
    EXPECT_EQ(app.UserName, "Anna");
    // "exp" in seconds since 1970, as a UTC wall-clock time like NowToUniversalTime.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(exp, Qt::UTC);
    // The UTC date and time are packed into a QDateTime without a zone. Comparing with utc itself
    // would be off by the local offset on a machine that does not run on UTC.
    EXPECT_EQ(app.Expiration, QDateTime(utc.date(), utc.time()));
    EXPECT_EQ(app.AuthRefreshToken, refresh);
    // value(0) gives an empty string when no such message came, so the comparison fails instead of
    // the access crashing.
    EXPECT_EQ(messages.filter("changed:").value(0), "changed:Token");

    server.Route("/kunde/Authentication/V1", json(401, "{\"Result\":\"Zugriffsverletzung\"}"));
    // The caller gets the fixed password message, not the Result text the server sent with the
    // 401.
    EXPECT_EQ(failure([] { TCMAuthentication::Authentication("anna", "falsch"); }), "Falsches Passwort");
}

TEST_F(CentralServerTest, ExpiredLoginAsksForANewOneWithoutARequest) {
    TApp& app = Config().App();
    // The address leads to the stub, so a request sent by mistake would show up in RequestCount
    // below.
    app.SetUrlBase(server.Url("/kunde/"));
    app.Expiration = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    // The refresh token has run out too, so the login cannot be renewed silently.
    app.ExpirationRefresh = QDateTime(QDate(2020, 1, 2), QTime(0, 0));
    // With false as first argument an expired login is just announced on the bus; with true, as
    // below, the call throws.
    EXPECT_NO_THROW(TCMGeral::ClientServerCheckAuth(false, false));
    EXPECT_EQ(messages, QStringList({"expired"}));
    EXPECT_EQ(failure([] { TCMGeral::ClientServerCheckAuth(true, false); }), "Bitte erneut anmelden");
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(CentralServerTest, ClientServerEchoWithoutCookiesIsAnIncompatibleVersion) {
    Config().BaseUrl = server.Url("/kunde");
    server.Route("/kunde/Echo", json(200, "{\"Result\":\"OK\"}"));
    // Without cookies the version counts as 0, and the call has to fail for both values of the
    // flag.
    for (const bool check : {false, true}) {
        const std::string m = failure([check] { TCMGeral::ClientServerEcho(5, check); });
        EXPECT_NE(m.find("Aktuelle Version: 0"), std::string::npos) << m;
    }
    // Config() is shared by the whole process, so a later test would otherwise still find this
    // address.
    Config().BaseUrl.clear();
}

TEST_F(CentralServerTest, CertificateReplacesTheOldFileOnlyWhenANewOneArrived) {
    const QString pem = dir.filePath("kunde.pem");
    QFile f(pem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alt");
    f.close();
    server.Route("/api/v1/Central/Customer/Certficate/SelfSigned",
                 json(200, "{\"Result\":\"kein Zertifikat\"}"));
    // Status 200 is not enough: this JSON answer yields false and the old content stays.
    EXPECT_FALSE(TCMCustomer::GetCertificate("42", pem));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alt");
    // The same QFile is opened again below, which fails while it is still open. Closing also frees
    // the file for the replacement, which Windows may refuse for an open file.
    f.close();
    EXPECT_EQ(last().Target, "/api/v1/Central/Customer/Certficate/SelfSigned?customerid=42");
    server.Route("/api/v1/Central/Customer/Certficate/SelfSigned",
                 HttpResponse::Text(200, "-----BEGIN CERTIFICATE-----\n", "application/octet-stream"));
    EXPECT_TRUE(TCMCustomer::GetCertificate("42", pem));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "-----BEGIN CERTIFICATE-----\n");
}

TEST_F(CentralServerTest, NoCentralAddressSendsNothing) {
    // Overwrites the deployment file from SetUp; oldDeployment still holds the path from before,
    // so TearDown restores correctly.
    WriteDeployment("");
    EXPECT_EQ(failure([] { TCMGeral::CentralServerEcho(); }).rfind("Kein Zentralserver eingerichtet", 0), 0u);
    EXPECT_EQ(failure([] { TCMHost::Get(0); }).rfind("Kein Zentralserver eingerichtet", 0), 0u);
    // The internet check needs the central server's host, so a missing address shows up here as a
    // missing connection.
    EXPECT_EQ(failure([] { TCMGeral::ClientServerTestConnection(); }), "Bitte Internetverbindung überprüfen");
    // The stub is still listening, so the zero shows that the calls gave up before sending.
    EXPECT_EQ(server.RequestCount(), 0);
}

} // namespace
