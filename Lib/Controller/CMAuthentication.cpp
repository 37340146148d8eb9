/*
 * Logs in at the client server, renews the login and spreads the result through the program.
 * Authentication, AuthenticationV2 and Refresh differ in address and headers but share login,
 * which tests the network, sends the request and hands the answer to TakeOver. TakeOver unpacks
 * both tokens into Config().App(), the state that later calls and expiry checks read. GetUsers
 * with a token stays outside this path and changes no settings.
 */
#include "Lib/Controller/CMAuthentication.h"

#include "Lib/Constants.h"
#include "Lib/Controller/CMGeral.h"
#include "Lib/Controller/Http/RestRequest.h"
#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Exceptions.h"
#include "Lib/Messaging.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"

#include <QJsonDocument>
#include <QJsonObject>

using Lib::TUtils;

namespace {

// Basic authentication splits at the first colon: "anna" with "x:y" travels as "anna:x:y", so a
// password may contain colons but a user name may not.
THttpRestRequestHeader basic(const QString& user, const QString& password) {
    THttpRestRequestHeader h;
    h.Add(QStringLiteral("Authorization"),
          QStringLiteral("Basic ") + TUtils::Encode64(user + QLatin1Char(':') + password));
    return h;
}

THttpRestRequestHeader bearer(const QString& token) {
    THttpRestRequestHeader h;
    h.Add(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    return h;
}

// A wrong password comes back as an access violation of the server.
QString login(const QString& url, THttpRestRequestHeader h) {
    // Comes before the try, so a network failure reaches the caller unchanged.
    TCMGeral::ClientServerTestConnection();
    try {
        const QString answer = THttpRestRequest::Get(url, std::move(h), nullptr, 60, nullptr);
        TCMAuthentication::TakeOver(answer);
        return answer;
    } catch (const ELibException& e) {
        if (e.Message().toLower() == QStringLiteral("zugriffsverletzung"))
            throw ELibException(QStringLiteral("Falsches Passwort"));
        // A bare throw keeps the exception's original type and text.
        throw;
    }
}

QDateTime expOf(const QString& token) {
    const QJsonObject p = QJsonDocument::fromJson(TUtils::JwtTokenPayloadJson(token).toUtf8()).object();
    const QJsonValue exp = p.value(QStringLiteral("exp"));
    if (exp.isDouble()) {
        const QDateTime u = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(exp.toDouble()), Qt::UTC);
        // Drops the UTC label but keeps the UTC clock reading: 1700000000 becomes 14.11.2023
        // 22:13:20. Compare it only with times that also carry UTC readings.
        return QDateTime(u.date(), u.time());
    }
    // Covers a text value; a missing "exp" is an empty text here and gives an invalid date.
    return QDateTime::fromString(exp.toString(), Qt::ISODate);
}

} // namespace

void TCMAuthentication::TakeOver(const QString& AAnswer) {
    // Text that is no JSON object yields an empty object, and the values read from it become
    // empty.
    const QJsonObject o = QJsonDocument::fromJson(AAnswer.toUtf8()).object();
    TApp& app = ::Config().App();
    app.AuthToken = o.value(QStringLiteral("Token")).toString();
    const QJsonObject p =
        QJsonDocument::fromJson(TUtils::JwtTokenPayloadJson(app.AuthToken).toUtf8()).object();
    const QJsonValue id = p.value(QStringLiteral("id"));
    // Accepts both "42" and 42; a missing or non-numeric id becomes 0.
    app.UserId = id.isString() ? id.toString().toInt() : id.toInt();
    app.UserName = p.value(QStringLiteral("name")).toString();
    app.Expiration = expOf(app.AuthToken);
    app.AuthRefreshToken = o.value(QStringLiteral("Refresh")).toString();
    app.ExpirationRefresh = expOf(app.AuthRefreshToken);
    app.Token = AAnswer;
    // Sent last, so a receiver that reads the app settings finds the new login complete.
    TMessagingDataHasChanged::SendAction(QStringLiteral("Token"), QString(), QString());
}

QString TCMAuthentication::Authentication(const QString& AUserName, const QString& APassword) {
    // V1 carries the client values in the query, where encoding keeps characters such as "&" from
    // splitting them; V2 sends them as headers.
    const QString url = ::Config().App().UrlBase() + QStringLiteral("Authentication/V1?client_id=") +
                        TUtils::UrlEncode(TConstants::AuthenticationClientId()) +
                        QStringLiteral("&client_secret=") + TUtils::UrlEncode(TUtils::GetDeviceId());
    return login(url, basic(AUserName, APassword));
}

QString TCMAuthentication::AuthenticationV2(const QString& AUserName, const QString& APassword) {
    THttpRestRequestHeader h = basic(AUserName, APassword);
    h.Add(QStringLiteral("client_id"), TConstants::AuthenticationClientId());
    h.Add(QStringLiteral("client_secret"), TUtils::GetDeviceId());
    return login(::Config().App().UrlBase() + QStringLiteral("Authentication/V2"), h);
}

QString TCMAuthentication::GetUsers() {
    THttpRestRequestHeader::GetClientServerBearerHeader();
    return {};
}

QString TCMAuthentication::GetUsers(const QString& AToken) {
    TCMGeral::ClientServerTestConnection();
    return THttpRestRequest::Get(::Config().App().UrlBase() + QStringLiteral("Authentication/Users/V1"),
                                 bearer(AToken), nullptr, 60, nullptr);
}

QString TCMAuthentication::Refresh(const QString& AToken) {
    // The answer replaces the access token and the refresh token alike, so callers need not store
    // anything.
    return login(::Config().App().UrlBase() + QStringLiteral("Authentication/Refresh/V1"), bearer(AToken));
}
