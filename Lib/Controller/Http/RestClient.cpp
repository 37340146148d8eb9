/*
 * Sends one HTTP request per call through Qt Network and returns the answer as text. Execute moves
 * the header list into a QNetworkRequest, picks body and proxy, sends, checks the status and only
 * then fills the outputs the request asks for: headers, cookies, binary body, dataset. No answer
 * or an unsuccessful status leaves by ELibException, so those outputs are not filled from a failed
 * exchange.
 */
#include "Lib/Controller/Http/RestClient.h"

#include "Lib/Controller/Http/HttpCommon.h"
#include "Lib/Controller/Http/NetRequest.h"
#include "Lib/Exceptions.h"
#include "Lib/Utils.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace {

// The attribute lets Del, Post and Put below end without a return statement, so the helper called
// here has to throw.
[[noreturn]] void notImplemented(const char* where) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QString::fromLatin1(where));
}

// Takes the first pair of that name (any case) out of the list; empty when there is none.
QString takePair(THttpRestRequestHeader& h, const QString& name) {
    // Only the first match is taken; a second pair of the same name stays in the list. The value
    // is read before Remove shifts the indexes.
    const int i = h.IndexOf(name);
    if (i < 0) return {};
    const QString v = h.Value(i);
    h.Remove(i);
    return v;
}

} // namespace

QString THttpRestClient::Execute(const TRequest& ARequest, THttpRestRequestHeader& AHeader) {
    // Done before anything can throw, so a failed call never leaves an earlier body behind.
    if (ARequest.BodyOut) ARequest.BodyOut->reset();
    const QString url = Lib::Http::WithScheme(ARequest.Url);

    // These two are pulled out before the loop because they have defaults and, for the content
    // type, a condition.
    QString contentType = takePair(AHeader, QStringLiteral("content-type"));
    QString accept = takePair(AHeader, QStringLiteral("accept"));
    QNetworkRequest req{QUrl(url)};
    // setRawHeader replaces an earlier value, so for a repeated name the last pair wins.
    for (int i = 0; i < AHeader.Count(); ++i)
        req.setRawHeader(AHeader.Name(i).toUtf8(), AHeader.Value(i).toUtf8());
    AHeader.Clear();
    if (accept.trimmed().isEmpty()) accept = QStringLiteral("application/json");
    if (contentType.trimmed().isEmpty()) contentType = QStringLiteral("application/json");
    req.setRawHeader("Accept", accept.toUtf8());
    req.setRawHeader("Accept-Charset", "utf-8");

    if (ARequest.BodyStream) notImplemented("Lib.Controller.Http.RestClient Execute with BodyStream");
    QByteArray body;
    // A body of blanks counts as none, but any other body is sent untrimmed. A POST without a body
    // still names its content type.
    if (!ARequest.Body.trimmed().isEmpty()) {
        body = ARequest.Body.toUtf8();
        req.setRawHeader("Content-Type", contentType.toUtf8());
    } else if (ARequest.Method == "POST") {
        req.setRawHeader("Content-Type", contentType.toUtf8());
    }

    // The manager lives for this call only. NoProxy is set explicitly because the default would
    // follow an application-wide proxy.
    QNetworkAccessManager nam;
    if (!FProxyServer.trimmed().isEmpty())
        nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, FProxyServer, static_cast<quint16>(FProxyPort),
                                   FProxyUsername, FProxyPassword));
    else
        nam.setProxy(QNetworkProxy::NoProxy);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // TimeOut is in seconds, Send takes milliseconds: 30 becomes 30000.
    const Lib::Http::TNetReply r = Lib::Http::Send(nam, ARequest.Method, req, body, ARequest.TimeOut * 1000);
    // No answer at all: the network's error reaches the caller.
    if (r.Status == 0)
        throw ELibException(r.TimedOut ? QStringLiteral("Zeitüberschreitung: ") + url : r.ErrorText);

    const QString type = QString::fromLatin1(r.ContentType);
    const QString text = Lib::Http::IsTextual(type) ? QString::fromUtf8(r.Body) : QString();
    if (!Lib::Http::IsSuccess(r.Status))
        throw ELibException(Lib::Http::ErrorMessage(r.Status, QString::fromUtf8(r.Reason), text, true));
    if (ARequest.Headers)
        for (const auto& h : r.Headers)
            ARequest.Headers->insert(QString::fromUtf8(h.first), QString::fromUtf8(h.second));
    if (ARequest.Cookies)
        for (const QNetworkCookie& c : r.Cookies)
            ARequest.Cookies->insert(QString::fromUtf8(c.name()), QString::fromUtf8(c.value()));
    // The buffer holds the bytes itself and starts at position 0, so the caller can read it after
    // the reply is gone.
    const QString media = Lib::Http::MediaType(type);
    if (ARequest.BodyOut && (type.toLower().contains(QStringLiteral("image/")) ||
                             media == QStringLiteral("application/octet-stream"))) {
        auto buf = std::make_unique<QBuffer>();
        buf->setData(r.Body);
        buf->open(QIODevice::ReadOnly);
        *ARequest.BodyOut = std::move(buf);
    }
    if (ARequest.Ds && !text.trimmed().isEmpty()) Lib::TUtils::JsonToDataSet(*ARequest.Ds, text);
    return text;
}

QString THttpRestClient::Del(const QString&, THttpRestRequestHeader, const QString&, int) {
    notImplemented("Lib.Controller.Http.RestClient Del");
}

QString THttpRestClient::Post(const QString&, THttpRestRequestHeader, const QString&,
                              std::unique_ptr<TCookies>&, int) {
    notImplemented("THttpRestClient.Post");
}

QString THttpRestClient::Put(const QString&, THttpRestRequestHeader, const QString&, TDataSet*, int) {
    notImplemented("Lib.Controller.Http.RestClient Put");
}
