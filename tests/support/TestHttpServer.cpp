/*
 * Runs a scriptable HTTP server whose sockets live on a thread of their own, while the test sets
 * answers and reads the recorded requests from its thread. Received bytes are buffered per
 * connection, cut into requests, recorded and then answered from a route, the handler or a 404.
 * Routes, handler and recorded requests are shared between the threads and guarded by m_mutex. The
 * server object itself is created and deleted on its thread, and both the constructor and the
 * destructor wait for that.
 */
#include "tests/support/TestHttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {

namespace {

// Used only when a response brings no reason of its own; a status not listed here, such as 503, is
// sent with the word "Status".
QByteArray reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Parses one complete request from the buffer; false while more bytes are needed.
bool parseRequest(QByteArray& buf, HttpRequest& r) {
    const int end = buf.indexOf("\r\n\r\n");
    // The buffer is left untouched until the whole request is there, so the caller can simply try
    // again from the start after the next read.
    if (end < 0) return false;
    r.Head = buf.left(end);
    const QList<QByteArray> lines = r.Head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.Method = first.value(0);
    r.Target = first.value(1);
    QByteArray path = r.Target;
    if (path.startsWith("http://")) {
        const int slash = path.indexOf('/', 7);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    const int q = path.indexOf('?');
    r.Path = q < 0 ? path : path.left(q);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        r.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The body length comes from Content-Length alone; without that header the body is empty. With
    // the blank line found at 50 and a length of 10, the buffer must hold 50 + 4 + 10 = 64 bytes.
    const int length = r.Headers.value("content-length", "0").toInt();
    if (buf.size() < end + 4 + length) return false;
    r.Body = buf.mid(end + 4, length);
    // Bytes behind the body belong to the next request on the same connection and stay in the
    // buffer.
    buf.remove(0, end + 4 + length);
    return true;
}

} // namespace

// Counts in the raw Head because the Headers map keeps one entry per name. The colon in the key
// stops "Accept" from also matching "Accept-Encoding".
int HttpRequest::HeaderCount(const char* name) const {
    int n = 0;
    const QByteArray key = QByteArray(name).toLower() + ':';
    for (const QByteArray& line : Head.split('\n'))
        if (line.trimmed().toLower().startsWith(key)) ++n;
    return n;
}

HttpResponse HttpResponse::Text(int status, const QByteArray& body, const QByteArray& type) {
    HttpResponse r;
    r.Status = status;
    r.Body = body;
    r.Headers.append({QByteArrayLiteral("Content-Type"), type});
    return r;
}

HttpResponse HttpResponse::Redirect(int status, const QByteArray& location) {
    HttpResponse r = Text(status, QByteArrayLiteral("moved"));
    r.Headers.append({QByteArrayLiteral("Location"), location});
    return r;
}

class HttpServerWorker {
public:
    // Runs on the server's thread. The buffer is shared with the lambda and so lives as long as
    // the connection; one read may bring part of a request or several at once, hence the loop.
    static void serve(TestHttpServer* owner, QTcpSocket* s) {
        auto buf = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [owner, s, buf] {
            buf->append(s->readAll());
            HttpRequest r;
            while (parseRequest(*buf, r)) {
                {
                    // The lock ends before answer() is called, which takes the same non-recursive
                    // mutex. Recording comes first, so a request that gets a silent answer is
                    // counted too.
                    QMutexLocker lock(&owner->m_mutex);
                    owner->m_requests.append(r);
                }
                const HttpResponse a = owner->answer(r);
                if (a.Silent) return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(a.Status) + ' ' +
                                 (a.Reason.isEmpty() ? reasonOf(a.Status) : a.Reason) + "\r\n";
                for (const auto& h : a.Headers)
                    out += h.first + ": " + h.second + "\r\n";
                // A 204 carries neither length nor body, while HEAD gets the length of the body it
                // would have received but not the body.
                if (a.Status != 204) out += "Content-Length: " + QByteArray::number(a.Body.size()) + "\r\n";
                out += "\r\n";
                if (r.Method != "HEAD" && a.Status != 204) out += a.Body;
                s->write(out);
                // Without a fresh object, headers of this request would show up in the next one on
                // the connection.
                r = HttpRequest();
            }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
};

TestHttpServer::TestHttpServer(const QByteArray& certPem, const QByteArray& keyPem)
    : m_thread(std::make_unique<QThread>()), m_tls(!certPem.isEmpty()) {
    // An object that lives on the new thread is needed as the target of invokeMethod, so that the
    // server is created there and its signals are handled there.
    auto* ctx = new QObject();
    ctx->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, ctx, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        ctx,
        [this, certPem, keyPem] {
            if (m_tls) {
                auto* tls = new QSslServer();
                QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
                conf.setLocalCertificate(QSslCertificate(certPem, QSsl::Pem));
                conf.setPrivateKey(QSslKey(keyPem, QSsl::Rsa, QSsl::Pem));
                tls->setSslConfiguration(conf);
                // QSslServer queues a connection only after the TLS handshake, so this signal is
                // used and not newConnection, which can come while the queue is still empty.
                QObject::connect(tls, &QSslServer::pendingConnectionAvailable, tls, [this] {
                    while (QTcpSocket* s = m_server->nextPendingConnection())
                        HttpServerWorker::serve(this, s);
                });
                m_server = tls;
            } else {
                m_server = new QTcpServer();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket* s = m_server->nextPendingConnection())
                        HttpServerWorker::serve(this, s);
                });
            }
            // Port 0 lets the system pick a free port, which is known only after listen. The
            // blocking call ensures that m_port is set before the constructor returns, so Port()
            // needs no lock.
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TestHttpServer::~TestHttpServer() {
    // The server is deleted on its own thread, along with the accepted sockets, which are its
    // children. This needs a running event loop and so comes before quit(); wait() then lets the
    // QThread be destroyed. Calling the destructor from the server's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QString TestHttpServer::Url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2")
               .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(m_port) +
           path;
}

void TestHttpServer::Route(const QByteArray& path, HttpResponse response) {
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, std::move(response));
}

void TestHttpServer::SetHandler(Handler handler) {
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

// A route for the path wins over the handler, whatever the method. The handler is copied under the
// lock but called without it, on the server's thread, so it may itself call Route() or Requests().
HttpResponse TestHttpServer::answer(const HttpRequest& r) {
    Handler h;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_routes.constFind(r.Path);
        if (it != m_routes.cend()) return *it;
        h = m_handler;
    }
    if (h) return h(r);
    return HttpResponse::Text(404, "not found");
}

QList<HttpRequest> TestHttpServer::Requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int TestHttpServer::RequestCount() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_requests.size());
}

void TestHttpServer::ClearRequests() {
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

} // namespace testsupport
