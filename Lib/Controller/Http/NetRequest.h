#pragma once
// One HTTP request over Qt Network, waited for with a local event loop: the window keeps painting and
// serving its events meanwhile. Shared by the REST client and the program's web services.

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

class QNetworkAccessManager;

namespace Lib::Http {

struct TNetReply {
    int Status = 0; // 0: no answer
    QByteArray Reason;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QList<QNetworkCookie> Cookies;
    QByteArray ContentType;
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    QString ErrorText;
    bool TimedOut = false;
};

// Sends the request (redirects are not followed unless the request says so) and waits until the answer
// is complete or nothing moved for ATimeOutMs milliseconds (connect or read).
TNetReply Send(QNetworkAccessManager& ANam, const QByteArray& AVerb, QNetworkRequest ARequest,
               const QByteArray& ABody, int ATimeOutMs);

} // namespace Lib::Http
