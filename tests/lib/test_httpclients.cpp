// The two HTTP client classes against a local server: answers, errors, bodies, cookies, headers,
// time-outs, and the curl client through a proxy that asks for Basic or Negotiate.

#include "Lib/Controller/Http/Indy.h"
#include "Lib/Controller/Http/ProxyNegotiate.h"
#include "Lib/Controller/Http/RestClient.h"
#include "Lib/Exceptions.h"
#include "platform/memdata/MemData.h"
#include "tests/support/TestHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::TestHttpServer;

namespace {

// The tests reach a client only through the make function, so the same test body runs against
// either class. The name becomes part of the generated test name, where gtest accepts letters,
// digits and underscores.
struct ClientKind {
    const char* name;
    std::function<std::unique_ptr<IHttpRestRequestClass>()> make;
};

const ClientKind kRest{"rest", [] { return std::unique_ptr<IHttpRestRequestClass>(new THttpRestClient()); }};
const ClientKind kCurl{"curl", [] { return std::unique_ptr<IHttpRestRequestClass>(new THttpIndy()); }};

// Turns the outcome of a call into text that a test can compare: the message of the ELibException,
// or a marker when nothing was raised. Another exception type passes through and fails the test,
// so a success and a foreign error can't be mistaken for the expected failure.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const ELibException& e) {
        return e.Message().toStdString();
    }
    return "<no exception>";
}

// gtest builds a new fixture for each test, so routes and recorded requests start afresh with the
// server.
class HttpClientTest : public ::testing::TestWithParam<ClientKind> {
protected:
    // Makes a new client on each call. Used as a temporary, it lives until the end of the
    // statement, so no setting of one request reaches the next.
    std::unique_ptr<IHttpRestRequestClass> client() const { return GetParam().make(); }
    TestHttpServer server;
};

TEST_P(HttpClientTest, AnswersHeadersAndEvery2xxAsSuccess) {
    server.Route("/json", HttpResponse::Text(200, "{\"Result\":\"OK\"}", "application/json")
                              .With("Set-Cookie", "server=Api/2.5.1")
                              .With("X-Antwort", "ja"));
    server.Route("/created", HttpResponse::Text(201, "{\"id\":7}", "application/json"));
    server.Route("/empty", HttpResponse::Text(204, ""));
    // Filled by the callback through a reference. The check after Get therefore also needs the
    // callback to have run before Get returns.
    QMap<QString, QString> answerHeaders;
    THttpRestRequestHeader h;
    h.Add("CONTENT-TYPE", "text/plain");
    h.Add("X-Eins", "1");
    // Without a scheme the address is asked with "http://".
    const QString url = server.Url("/json").mid(7);
    EXPECT_EQ(client()->Get(url, h, nullptr, 5, [&](const QMap<QString, QString>& m) { answerHeaders = m; }),
              "{\"Result\":\"OK\"}");
    EXPECT_EQ(answerHeaders.value("X-Antwort"), "ja");
    const HttpRequest r = server.Requests().last();
    EXPECT_EQ(r.Method, "GET");
    // The header went out as "X-Eins" and is asked for in small letters, since header names in
    // HTTP don't depend on case.
    EXPECT_EQ(r.Header("x-eins"), "1");
    // The caller set no Accept header, so the client has to supply one itself.
    EXPECT_FALSE(r.Header("accept").isEmpty());
    // A 201 and a 204 count as success: the server did the work.
    EXPECT_EQ(client()->Post(server.Url("/created"), {}, "{\"name\":\"x\"}", nullptr, 5), "{\"id\":7}");
    const HttpRequest p = server.Requests().last();
    EXPECT_EQ(p.Method, "POST");
    EXPECT_EQ(p.Body, "{\"name\":\"x\"}");
    // With an empty header list the body is announced as JSON.
    EXPECT_EQ(p.Header("content-type"), "application/json");
    EXPECT_NO_THROW(client()->Get(server.Url("/empty"), {}, nullptr, 5, nullptr));

    // A content type spelt in capitals goes out once, as the request's content type.
    THttpRestRequestHeader typed;
    typed.Add("CONTENT-TYPE", "text/plain");
    client()->Post(server.Url("/created"), typed, "Zeile", nullptr, 5);
    // The count matters as much as the value: a comparison that minds case would miss
    // "CONTENT-TYPE" and send the JSON default beside it.
    EXPECT_EQ(server.Requests().last().HeaderCount("content-type"), 1);
    EXPECT_EQ(server.Requests().last().Header("content-type"), "text/plain");

    // A redirect of an API call is followed.
    server.Route("/alt", HttpResponse::Redirect(302, "/json"));
    EXPECT_EQ(client()->Get(server.Url("/alt"), {}, nullptr, 5, nullptr), "{\"Result\":\"OK\"}");
}

// Two forms of error text are expected: a JSON answer with "Result" gives exactly that text, other
// content gives a message that begins with the status.
TEST_P(HttpClientTest, ErrorAnswersRaiseTheServersResultOrTheStatus) {
    server.Route("/json-error",
                 HttpResponse::Text(500, "{\"Result\":\"Kunde gesperrt\"}", "application/json"));
    server.Route("/html-error", HttpResponse::Text(404, "weg", "text/html"));
    EXPECT_EQ(failure([&] { client()->Get(server.Url("/json-error"), {}, nullptr, 5, nullptr); }),
              "Kunde gesperrt");
    const std::string html =
        failure([&] { client()->Get(server.Url("/html-error"), {}, nullptr, 5, nullptr); });
    // rfind with start 0 can only match at the very beginning, so this is a "starts with" test:
    // "404 - " followed by whatever text.
    EXPECT_EQ(html.rfind("404 - ", 0), 0u) << html;
    // No server at all: the network's error, never a success.
    EXPECT_NE(failure([&] { client()->Get("http://127.0.0.1:1/", {}, nullptr, 2, nullptr); }),
              "<no exception>");
}

TEST_P(HttpClientTest, BinaryBodyArrivesByteForByteAndCookiesTakeTheLaterValue) {
    // All 256 byte values, twice, make 512 bytes. Among them are zero, line ends and sequences
    // that are not valid UTF-8, so a detour through text would change the content.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    bytes += bytes;
    server.Route("/file", HttpResponse::Text(200, bytes, "application/octet-stream"));
    // Starts as null: the client creates the stream and hands its ownership to the caller. The
    // returned text stays empty, as the body goes into the stream.
    std::unique_ptr<QIODevice> stream;
    EXPECT_EQ(client()->Get(server.Url("/file"), {}, stream, nullptr, 5), "");
    ASSERT_TRUE(stream);
    // The position after the download is not part of what is tested, so reading starts explicitly
    // at the front.
    stream->seek(0);
    EXPECT_EQ(stream->readAll(), bytes);

    // Three Set-Cookie lines with two different names. The second "sitzung" replaces the first,
    // which leaves two entries.
    server.Route("/cookies", HttpResponse::Text(200, "{}", "application/json")
                                 .With("Set-Cookie", "sitzung=erste; Path=/")
                                 .With("Set-Cookie", "sitzung=zweite; Path=/")
                                 .With("Set-Cookie", "name=M%C3%BCller; Path=/"));
    std::unique_ptr<TCookies> cookies;
    EXPECT_EQ(client()->Get(server.Url("/cookies"), {}, 5, cookies), "{}");
    ASSERT_TRUE(cookies);
    EXPECT_EQ(cookies->value("sitzung"), "zweite");
    EXPECT_EQ(cookies->size(), 2);
    // A failed request leaves no dictionary.
    EXPECT_NE(failure([&] { client()->Get(server.Url("/none"), {}, 5, cookies); }), "<no exception>");
    // The pointer still held the dictionary of the successful request, so the client must have
    // reset it, not merely left it alone.
    EXPECT_FALSE(cookies);
}

TEST_P(HttpClientTest, JsonAnswerFillsTheDataset) {
    server.Route("/liste",
                 HttpResponse::Text(200, "[{\"ID\":1,\"NAME\":\"Haus A\"},{\"ID\":2,\"NAME\":\"Haus B\"}]",
                                    "application/json; charset=utf-8"));
    // The fields are defined and the table is opened before the request; the JSON keys then find
    // their fields by name.
    TdxMemData ds;
    ds.AddField("ID", TFieldType::Integer);
    ds.AddField("NAME", TFieldType::String, 40);
    ds.Open();
    client()->Get(server.Url("/liste"), {}, &ds, 5, nullptr);
    ASSERT_EQ(ds.RecordCount(), 2);
    // Moves to the first record explicitly, so the checks don't depend on where loading left the
    // cursor.
    ds.First();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Haus A");
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
}

TEST_P(HttpClientTest, SilentServerEndsWithATimeOut) {
    // The route exists but gives no answer, so the connection succeeds and the wait for the answer
    // has to run out.
    HttpResponse silent;
    silent.Silent = true;
    server.Route("/silent", silent);
    QElapsedTimer t;
    t.start();
    EXPECT_NE(failure([&] { client()->Get(server.Url("/silent"), {}, nullptr, 1, nullptr); }),
              "<no exception>");
    // The limit of one second ended it (not a default of minutes), however busy the machine is.
    EXPECT_LT(t.elapsed(), 60000);
}

// Runs each TEST_P of the fixture once per client, also those defined further down, because gtest
// combines them only at start-up. The function gives names ending in "/rest" and "/curl" in place
// of "/0" and "/1".
INSTANTIATE_TEST_SUITE_P(Clients, HttpClientTest, ::testing::Values(kRest, kCurl),
                         [](const auto& info) { return std::string(info.param.name); });

// A server whose certificate nobody signed: both clients refuse it instead of talking to it.
TEST_P(HttpClientTest, UnverifiedCertificateIsRefused) {
    // The path is built from the source folder fixed at compile time, so the working directory
    // doesn't matter. A file that can't be opened gives an empty array.
    const auto read = [](const char* name) {
        QFile f(QStringLiteral(TARVION_SOURCE_DIR "/tests/lib/data/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A server of its own with certificate and key; the one in the fixture speaks plain HTTP.
    TestHttpServer tls(read("selbst.crt"), read("selbst.key"));
    tls.Route("/geheim", HttpResponse::Text(200, "{}", "application/json"));
    const std::string m = failure([&] { client()->Get(tls.Url("/geheim"), {}, nullptr, 5, nullptr); });
    // Asking for the word "certificate" keeps another failure, such as a refused connection, from
    // passing as the expected one.
    EXPECT_NE(m.find("certificate"), std::string::npos) << m;
    // A count of zero shows that the refusal came before any request was sent.
    EXPECT_EQ(tls.RequestCount(), 0) << m;
}

TEST(CurlClientTest, SpecialHeaderPairsShapeTheRequest) {
    TestHttpServer server;
    server.Route("/x", HttpResponse::Text(200, "ok", "text/plain"));
    // One client serves the GET, the POST and the DELETE below, so the calls also show that it can
    // be used again.
    THttpIndy c;
    THttpRestRequestHeader h;
    // A switch for the client, not a header to send: the value counts despite its blanks, turns
    // into Accept-Charset, and the pair itself must not reach the server.
    h.Add("AcceptCharSetIso_8859_15", " true ");
    h.Add("Accept", "text/csv");
    c.Get(server.Url("/x"), h, nullptr, 5, nullptr);
    HttpRequest r = server.Requests().last();
    EXPECT_EQ(r.Header("accept-charset"), "\"iso-8859-15\", utf-8");
    // The caller's Accept value is appended to the JSON default, not put in its place.
    EXPECT_EQ(r.Header("accept"), "application/json,text/csv");
    EXPECT_EQ(r.HeaderCount("acceptcharsetiso_8859_15"), 0);

    // Lines as a form; DELETE answers with an empty text.
    THttpRestRequestHeader form;
    // This pair makes the client read the body as lines of name=value. They are joined with "&"
    // and percent-encoded as UTF-8, so "ü" becomes %C3%BC.
    form.Add("vq73HttpHeader-IsBodyStringList", "TRUE");
    c.Post(server.Url("/x"), form, "name=Müller\nort=Köln", nullptr, 5);
    r = server.Requests().last();
    EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Body, "name=M%C3%BCller&ort=K%C3%B6ln");
    // The route answers "ok" here too, yet Del returns an empty text.
    EXPECT_EQ(c.Del(server.Url("/x"), {}, "{}", 5), "");
    EXPECT_EQ(server.Requests().last().Method, "DELETE");
}

TEST(RestClientTest, OnlyGetAndPostOfTextAreImplemented) {
    THttpRestClient c;
    QBuffer body;
    std::unique_ptr<TCookies> cookies;
    // Nothing is expected to listen at this address, so a call that tried the network would give a
    // different message. The fixed prefix shows that the client gave up before that.
    for (const auto& f :
         std::vector<std::function<void()>>{[&] { c.Del("http://127.0.0.1:1/", {}, "", 1); },
                                            [&] { c.Put("http://127.0.0.1:1/", {}, "", nullptr, 1); },
                                            [&] { c.Post("http://127.0.0.1:1/", {}, body, nullptr, 1); },
                                            [&] { c.Post("http://127.0.0.1:1/", {}, "", cookies, 1); }})
        EXPECT_EQ(failure(f).rfind("Method is not implemented", 0), 0u) << failure(f);
}

// The curl client through a proxy on the test server.
class ProxyTest : public ::testing::Test {
protected:
    // The name cache is static and shared by the whole process, so it is emptied around each test.
    // The replaced candidate test rejects every name, which makes the result independent of the
    // machine's Kerberos set-up.
    void SetUp() override {
        TNegotiateSpnCache::Clear();
        TNegotiateSpnCache::SetCandidateTest([](const QString&) { return false; });
    }
    void TearDown() override {
        TNegotiateSpnCache::SetCandidateTest({});
        TNegotiateSpnCache::Clear();
    }
    // The proxy is the test server itself: its port is chosen at run time and is set apart from
    // the host.
    THttpIndy viaProxy(const QString& user, const QString& password) {
        THttpIndy c;
        c.SetProxyServer("http://127.0.0.1");
        c.SetProxyPort(server.Port());
        c.SetProxyUsername(user);
        c.SetProxyPassword(password);
        return c;
    }
    TestHttpServer server;
};

TEST_F(ProxyTest, BasicIsAnsweredOnTheProxysChallenge) {
    const QByteArray good = "Basic " + QByteArray("max:geheim").toBase64();
    // The expected header is captured by value, since the server keeps the handler and calls it
    // later.
    server.SetHandler([good](const HttpRequest& r) {
        if (r.Header("proxy-authorization") == good)
            return HttpResponse::Text(200, "durch den Proxy", "text/plain");
        return HttpResponse::Text(407, "anmelden", "text/plain")
            .With("Proxy-Authenticate", "Basic realm=\"Firma\"");
    });
    THttpIndy c = viaProxy("max", "geheim");
    // Names under ".invalid" are reserved and never resolve, so an answer can only have come
    // through the proxy.
    EXPECT_EQ(c.Get("http://intranet.invalid/seite", {}, nullptr, 5, nullptr), "durch den Proxy");
    const auto reqs = server.Requests();
    // How many requests the client needs is left open; what counts is that the last one carries
    // the credentials.
    ASSERT_GE(reqs.size(), 1);
    // A proxy gets the whole address as the target, not just the path.
    EXPECT_EQ(reqs.last().Target, "http://intranet.invalid/seite");
    EXPECT_EQ(reqs.last().Header("proxy-authorization"), good);
    // A wrong password ends with the proxy's status.
    THttpIndy wrong = viaProxy("max", "falsch");
    EXPECT_EQ(failure([&] {
                  wrong.Get("http://intranet.invalid/seite", {}, nullptr, 5, nullptr);
              }).rfind("407 - ", 0),
              0u);
}

TEST_F(ProxyTest, NegotiateWithoutKerberosEndsWithTheProxysStatus) {
    server.SetHandler([](const HttpRequest&) {
        return HttpResponse::Text(407, "anmelden", "text/plain").With("Proxy-Authenticate", "Negotiate");
    });
    THttpIndy c = viaProxy("", "");
    EXPECT_EQ(failure([&] { c.Get("http://intranet.invalid/", {}, nullptr, 5, nullptr); }).rfind("407 - ", 0),
              0u);
    // The attempt leaves its trace in the cache: the service name is formed from the proxy's host
    // without scheme and port, and stays marked as not found because SetUp rejects all candidates.
    EXPECT_EQ(TNegotiateSpnCache::CachedName(), "HTTP/127.0.0.1");
    EXPECT_FALSE(TNegotiateSpnCache::CachedFound());
}

TEST_F(ProxyTest, NoProxyIsTakenFromTheEnvironment) {
    server.Route("/direkt", HttpResponse::Text(200, "direkt", "text/plain"));
    // The variable names a port without a listener. A client that followed it would fail instead
    // of returning "direkt".
    qputenv("http_proxy", "http://127.0.0.1:1");
    THttpIndy c;
    EXPECT_EQ(c.Get(server.Url("/direkt"), {}, nullptr, 5, nullptr), "direkt");
    qunsetenv("http_proxy");
    // A target that is only a path confirms the direct way; through a proxy it would be the whole
    // address.
    EXPECT_EQ(server.Requests().last().Target, "/direkt");
}

// Blanks, scheme, port and path are dropped and the host is put in small letters. The last case
// has several colons, so its "1" must not be taken for a port.
TEST(NegotiateSpnCacheTest, HostOfAProxySetting) {
    const std::pair<const char*, const char*> cases[] = {
        {" HTTP://Proxy.Firma.DE:8080/pfad ", "proxy.firma.de"},
        {"https://proxy", "proxy"},
        {"proxy:3128", "proxy"},
        {"fe80::1", "fe80::1"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TNegotiateSpnCache::NormalizeHost(in), out) << in;
}

TEST(NegotiateSpnCacheTest, AFailedLookupWaitsThirtySecondsAndAFoundNameIsKept) {
    TNegotiateSpnCache::Clear();
    int lookups = 0;
    bool accept = false;
    // Counts only questions about "HTTP/localhost", so other candidates don't disturb the number.
    // The lambda refers to local variables and must be removed before the test ends.
    TNegotiateSpnCache::SetCandidateTest([&](const QString& spn) {
        if (spn == "HTTP/localhost") ++lookups;
        return accept;
    });
    // The name is returned although the candidate test rejected it.
    EXPECT_EQ(TNegotiateSpnCache::Refresh("http://localhost:3128"), "HTTP/localhost");
    EXPECT_EQ(lookups, 1);
    TNegotiateSpnCache::Refresh("localhost");
    EXPECT_EQ(lookups, 1); // within 30 seconds
    // Shifts the cache's clock one millisecond past the 30 seconds, which saves the test a real
    // wait.
    TNegotiateSpnCache::SetClockOffsetMs(30001);
    accept = true;
    TNegotiateSpnCache::Refresh("localhost");
    EXPECT_EQ(lookups, 2);
    EXPECT_TRUE(TNegotiateSpnCache::CachedFound());
    TNegotiateSpnCache::SetClockOffsetMs(120000);
    TNegotiateSpnCache::Refresh("localhost");
    EXPECT_EQ(lookups, 2); // found: kept
    // Clock, candidate test and cache are static, so they are put back for the tests that follow.
    TNegotiateSpnCache::SetClockOffsetMs(0);
    TNegotiateSpnCache::SetCandidateTest({});
    TNegotiateSpnCache::Clear();
}

} // namespace
