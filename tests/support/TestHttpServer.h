#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests, on a thread of its own (blocking clients such as
// libcurl work as well as Qt's). Answers come from routes set per path; every request is recorded.
// A route may stay silent (accept, read, never answer) or answer a proxy request (absolute address).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

class QThread;
class QTcpServer;

namespace testsupport {

struct HttpRequest {
    QByteArray Method;
    QByteArray Target;                    // as sent: a path, or an absolute address through a proxy
    QByteArray Path;                      // the path without the query
    QMap<QByteArray, QByteArray> Headers; // names lower-cased; a repeated name keeps the last
    QByteArray Body;
    QByteArray Head; // request line and header lines as sent
    // How often a header name (any case) was sent.
    int HeaderCount(const char* name) const;
    QByteArray Header(const char* name) const { return Headers.value(QByteArray(name).toLower()); }
};

struct HttpResponse {
    int Status = 200;
    QByteArray Reason; // empty: a default text of the status
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    bool Silent = false; // never answer
    static HttpResponse Text(int status, const QByteArray& body,
                             const QByteArray& type = QByteArrayLiteral("text/html; charset=utf-8"));
    static HttpResponse Redirect(int status, const QByteArray& location);
    HttpResponse& With(const QByteArray& name, const QByteArray& value) {
        Headers.append({name, value});
        return *this;
    }
};

class TestHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    // Listens on 127.0.0.1 at a free port; with a certificate and key (PEM) it speaks TLS only.
    explicit TestHttpServer(const QByteArray& certPem = {}, const QByteArray& keyPem = {});
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path ("https://" with TLS).
    QString Url(const QString& path = QString()) const;

    // A fixed answer for a path (without query); a handler for every other request (404 when unset).
    void Route(const QByteArray& path, HttpResponse response);
    void SetHandler(Handler handler);

    QList<HttpRequest> Requests() const;
    int RequestCount() const;
    void ClearRequests();

private:
    friend class HttpServerWorker;
    HttpResponse answer(const HttpRequest& r);

    mutable QMutex m_mutex;
    QMap<QByteArray, HttpResponse> m_routes;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    std::unique_ptr<QThread> m_thread;
    QTcpServer* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace testsupport
