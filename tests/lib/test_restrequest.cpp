// The HTTP request facade and its header list.

#include "Lib/Constants.h"
#include "Lib/Controller/Http/RestRequest.h"
#include "Lib/Exceptions.h"
#include "tests/lib/LibTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Covers the header list and the static request facade without any network traffic. The facade
// creates a client from a registered class, passes the call on and returns the client's answer, so
// a recording client that answers with its own arguments shows what arrived. The registered class
// is static state shared by the tests, and a test that sets it clears it again with std::nullopt
// at its end.
TEST(RestRequestHeaderTest, ListOperations) {
    THttpRestRequestHeader h;
    h.Add("Accept", "a");
    h.Add("X-Key", "1");
    h.Add("x-key", "2");
    // The search ignores case and returns the first match, so "X-Key" at 1 wins over "x-key" at 2.
    EXPECT_EQ(h.IndexOf("X-KEY"), 1);
    EXPECT_EQ(h.IndexOf("none"), -1);
    h.Remove(5); // outside: nothing
    EXPECT_EQ(h.Count(), 3);
    h.Remove("X-KEY"); // only the first of that name
    ASSERT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Name(1), "x-key");
    EXPECT_EQ(h.Value(1), "2");
    // Reading outside the list gives an empty string. After the removal only 0 and 1 are valid.
    EXPECT_EQ(h.Name(2), "");
    EXPECT_EQ(h.Value(7), "");
    // Entries move up after a removal, so removing index 0 twice empties the list of two.
    h.Remove(0);
    h.Remove(0);
    EXPECT_EQ(h.Count(), 0);
    h.Remove("Accept");
    EXPECT_EQ(h.Count(), 0);
}

TEST(RestRequestHeaderTest, BearerHeadersTakeTheTokenSetting) {
    QTemporaryDir dir;
    const QString file = dir.filePath("deployment.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Zugang]\nCentralServerAuthToken=abc.def.ghi\n");
    // Closing writes the buffered text to disk before the settings are read from the same file.
    f.close();
    // The path is static state, so the old one is kept and put back for other tests.
    const QString old = TConstants::DeploymentFile();
    TConstants::SetDeploymentFile(file);
    const auto h = THttpRestRequestHeader::GetCentralServerBearerHeader();
    ASSERT_EQ(h.Count(), 1);
    EXPECT_EQ(h.Name(0), "Authorization");
    EXPECT_EQ(h.Value(0), "Bearer abc.def.ghi");
    // Opening for writing only truncates the file, which removes the key. The next call shows the
    // change at once, so the setting is read again per call; a missing key still gives "Bearer "
    // with its blank.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Zugang]\n");
    f.close();
    EXPECT_EQ(THttpRestRequestHeader::GetCentralServerBearerHeader().Value(0), "Bearer "); // empty by default
    TConstants::SetDeploymentFile(old);
    try {
        THttpRestRequestHeader::GetClientServerBearerHeader();
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(), "TTokenJwt.GetClientServerAuthToken not implemented");
    }
}

// Records what the facade hands to its client.
class TRecordingClient : public IHttpRestRequestClass {
public:
    static inline QString lastCall;
    QString Del(const QString& AUrl, THttpRestRequestHeader, const QString& ABody, int) override {
        return lastCall = "Del " + AUrl + " " + ABody;
    }
    QString Get(const QString& AUrl, THttpRestRequestHeader h, TDataSet*, int t, TOnGetHeaderResp) override {
        // Header count and timeout go into the answer to show that both were passed through.
        return lastCall = QString("Get %1 %2 %3").arg(AUrl).arg(h.Count()).arg(t);
    }
    QString Get(const QString& AUrl, THttpRestRequestHeader, std::unique_ptr<QIODevice>&, TOnGetHeaderResp,
                int) override {
        return lastCall = "GetStream " + AUrl;
    }
    QString Get(const QString& AUrl, THttpRestRequestHeader, int, std::unique_ptr<TCookies>&) override {
        return lastCall = "GetCookie " + AUrl;
    }
    QString Get(const QString& AUrl, THttpRestRequestHeader, TOnGetHeaderResp) override {
        return lastCall = "Get5 " + AUrl;
    }
    QString Post(const QString& AUrl, THttpRestRequestHeader, const QString& b, TDataSet*, int) override {
        // Only this answer includes the proxy, which is enough to see what was set on the client
        // before the call.
        return lastCall = "Post " + AUrl + " " + b + " proxy=" + FServer + ":" + QString::number(FPort);
    }
    QString Post(const QString& AUrl, THttpRestRequestHeader, QIODevice&, TDataSet*, int) override {
        return lastCall = "PostStream " + AUrl;
    }
    QString Post(const QString& AUrl, THttpRestRequestHeader, const QString&, std::unique_ptr<TCookies>&,
                 int) override {
        return lastCall = "PostCookie " + AUrl;
    }
    QString Put(const QString& AUrl, THttpRestRequestHeader, const QString&, TDataSet*, int) override {
        return lastCall = "Put " + AUrl;
    }
    void SetProxyServer(const QString& v) override { FServer = v; }
    QString GetProxyServer() const override { return FServer; }
    void SetProxyPort(int v) override { FPort = v; }
    int GetProxyPort() const override { return FPort; }
    void SetProxyUsername(const QString&) override {}
    QString GetProxyUsername() const override { return {}; }
    void SetProxyPassword(const QString&) override {}
    QString GetProxyPassword() const override { return {}; }

private:
    // Start values that differ from an empty proxy. If the facade set nothing, the answer would
    // show "unset" and -1.
    QString FServer = "unset";
    int FPort = -1;
};

TEST(RestRequestTest, NoClassOrAClassWithoutTheInterfaceRefusesEveryCall) {
    THttpRestRequest::SetHttpClass(std::nullopt);
    THttpRestRequestHeader h;
    struct Case {
        // The name is also put into the expected message, which ends with the method that was
        // called.
        const char* method;
        std::function<void()> call;
    };
    const std::vector<Case> calls{{"Get", [] { THttpRestRequest::Get("x", 5); }},
                                  {"Post", [&] { THttpRestRequest::Post("x", h, "b", nullptr, 5); }},
                                  {"Put", [&] { THttpRestRequest::Put("x", h, "b", nullptr, 5); }},
                                  {"Del", [&] { THttpRestRequest::Del("x", h, "b", 5); }}};
    for (const auto& c : calls) {
        try {
            c.call();
            // ADD_FAILURE records the error and goes on, so one method that does not throw does
            // not hide the others.
            ADD_FAILURE() << c.method;
        } catch (const ELibException& e) {
            EXPECT_EQ(e.Message(),
                      QString("Method is not implemented: Lib.Controller.Http.RestRequest FHttpClass=nil "
                              "THttpRestRequest.%1")
                          .arg(c.method));
        }
    }
    // A class is registered, but its factory gives a null pointer. The call must be refused as
    // well, and the message then names the registered class instead of "FHttpClass=nil".
    THttpRestRequest::SetHttpClass(
        THttpClass{"TForm", [] { return std::unique_ptr<IHttpRestRequestClass>(); }});
    try {
        THttpRestRequest::Get("x", 5);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(),
                  "Method is not implemented: Lib.Controller.Http.RestRequest TForm.THttpRestRequest.Get");
    }
    THttpRestRequest::SetHttpClass(std::nullopt);
}

TEST(RestRequestTest, EachCallGoesToAFreshClientWithTheEmptyProxy) {
    THttpRestRequest::SetHttpClass<TRecordingClient>("TRecordingClient");
    THttpRestRequestHeader h;
    h.Add("A", "1");
    // The short form has no header argument, so the client gets an empty list: 0 headers and
    // timeout 7. The full form below passes its one header and timeout 9.
    EXPECT_EQ(THttpRestRequest::Get("http://h/x", 7), "Get http://h/x 0 7");
    EXPECT_EQ(THttpRestRequest::Get("http://h/x", h, nullptr, 9, nullptr), "Get http://h/x 1 9");
    // The facade overwrote both start values with an empty server and port 0, hence "proxy=:0".
    EXPECT_EQ(THttpRestRequest::Post("http://h/p", h, "body", nullptr, 5), "Post http://h/p body proxy=:0");
    // Passing the cookie pointer selects the cookie overload of Post, which the answer
    // "PostCookie" confirms.
    std::unique_ptr<TCookies> cookies;
    EXPECT_EQ(THttpRestRequest::Post("u", h, "b", cookies, 5), "PostCookie u");
    EXPECT_EQ(THttpRestRequest::Del("u", h, "b", 5), "Del u b");
    EXPECT_EQ(THttpRestRequest::Put("u", h, "b", nullptr, 5), "Put u");
    THttpRestRequest::SetHttpClass(std::nullopt);
}

} // namespace
