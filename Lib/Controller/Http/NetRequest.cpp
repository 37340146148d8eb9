/*
 * Sends one request through Qt Network and blocks the caller in a local event loop until the reply
 * finishes or is aborted, then copies the result into a TNetReply. Other events run during the
 * wait, so calling code can be re-entered.
 */
#include "Lib/Controller/Http/NetRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>

namespace Lib::Http {

TNetReply Send(QNetworkAccessManager& ANam, const QByteArray& AVerb, QNetworkRequest ARequest,
               const QByteArray& ABody, int ATimeOutMs) {
    if (ARequest.attribute(QNetworkRequest::RedirectPolicyAttribute).isNull())
        ARequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
    ARequest.setTransferTimeout(ATimeOutMs);
    QNetworkReply* reply = nullptr;
    // A GET with a body takes the custom path, since the plain get call here passes none.
    if (AVerb == "HEAD")
        reply = ANam.head(ARequest);
    else if (AVerb == "GET" && ABody.isEmpty())
        reply = ANam.get(ARequest);
    else
        reply = ANam.sendCustomRequest(ARequest, AVerb, ABody);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out covers silence; this guard ends a request that trickles for too long.
    QTimer guard;
    guard.setSingleShot(true);
    bool guardFired = false;
    QObject::connect(&guard, &QTimer::timeout, reply, [&] {
        guardFired = true;
        reply->abort();
    });
    // With ATimeOutMs 10000 the guard fires after 61000 ms.
    guard.start(ATimeOutMs * 6 + 1000);
    // A reply that has already finished would not emit the signal again, and the loop would never
    // quit.
    if (!reply->isFinished()) loop.exec();

    TNetReply r;
    r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.Reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    r.Error = reply->error();
    r.ErrorText = reply->errorString();
    r.TimedOut = guardFired || r.Error == QNetworkReply::OperationCanceledError ||
                 r.Error == QNetworkReply::TimeoutError;
    // An HTTP error such as 404 can carry a body too, so reading does not depend on r.Error.
    if (reply->isOpen()) r.Body = reply->readAll();
    r.Headers = reply->rawHeaderPairs();
    r.ContentType = reply->rawHeader("Content-Type");
    r.Cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    // Deletion is deferred to the event loop, as Qt asks for replies.
    reply->deleteLater();
    return r;
}

} // namespace Lib::Http
