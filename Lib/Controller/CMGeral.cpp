/*
 * Talks to the central server and the client server: builds the addresses, sends GET requests and
 * picks values out of the JSON answers. The connection tests first probe the network, then expect
 * "OK" from an echo, and announce the outcome on the message bus before they raise. The echoes
 * also read the server's version from a cookie and announce it. ClientServerCheckAuth compares the
 * stored expiry times with the current time and renews the login through TCMAuthentication.
 * Addresses and tokens live in the shared configuration.
 */
#include "Lib/Controller/CMGeral.h"

#include "Lib/Constants.h"
#include "Lib/Controller/CMAuthentication.h"
#include "Lib/Controller/CentralServer/CMHost.h"
#include "Lib/Controller/Http/RestRequest.h"
#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Exceptions.h"
#include "Lib/Messaging.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"
#include "platform/db/Value.h"

#include <QUrl>

using Lib::TUtils;

namespace {

QString base(const QString& url) {
    if (url.trimmed().isEmpty())
        throw ELibException(QStringLiteral("Kein Zentralserver eingerichtet (Datei deployment.ini, Abschnitt "
                                           "[Zentralserver], Eintrag \"Adresse\")."));
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

QString result(const QString& answer) {
    return TUtils::VarToStr(TUtils::JsonValueFromKey(answer, QStringLiteral("Result")));
}

QString get(const QString& url, THttpRestRequestHeader header) {
    return THttpRestRequest::Get(url, std::move(header), nullptr, 60, nullptr);
}

// The version after the first "/" of the cookie named "server" (any case); empty without one.
bool serverVersion(const TCookies& cookies, QString& version) {
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        if (it.key().toLower() == QStringLiteral("server")) {
            const QString v = it.value();
            const qsizetype slash = v.indexOf(QLatin1Char('/'));
            // "Name/2022.0.20" gives "2022.0.20". Without a slash the version is empty but the
            // result is still true, so a caller can tell a cookie without a version from no
            // cookie.
            version = slash < 0 ? QString() : v.mid(slash + 1);
            return true;
        }
    return false;
}

// Turns the exception into an empty text, which ClientServerEcho takes as "no minimum known" and
// then skips the comparison.
QString minVersion() {
    try {
        return TConstants::MinVersionServer();
    } catch (const ELibException&) {
        return QString();
    }
}

// The network reaches the central server's host: a connection to its port within the time limit.
bool internet() {
    const QUrl u(TUtils::GetBaseUrlCentralServerProduction());
    if (u.host().isEmpty()) return false;
    return TUtils::CheckInternet(u.host(), u.port(u.scheme() == QStringLiteral("https") ? 443 : 80), 255);
}

} // namespace

QString TCMGeral::ProductionBase() {
    return base(TUtils::GetBaseUrlCentralServerProduction());
}

QString TCMGeral::SwitchableBase() {
    return base(TUtils::GetBaseUrlCentralServer());
}

QString TCMGeral::CentralServerEcho() {
    std::unique_ptr<TCookies> cookies;
    const QString answer = THttpRestRequest::Get(ProductionBase() + QStringLiteral("Echo"), {}, 10, cookies);
    QString version;
    // The pointer can still be null after the request, so it is tested before use. The version is
    // announced even when the echo's result turns out not to be "OK".
    if (cookies && serverVersion(*cookies, version))
        TMessagingReferenceAction::SendAction(nullptr, TMsgAction::maGeneralAction1,
                                              QStringLiteral("CentralServerVersion/") + version);
    return result(answer);
}

void TCMGeral::CentralServerTestConnection() {
    // Stands before the try: a missing network raises its own error and is not announced as a
    // failure of the central server.
    if (!internet()) TUtils::ThrowExceptionNoConnectionInternet();
    try {
        // A wrong answer is thrown into the handler below, so it ends like a failed request:
        // announcement first, then the connection error. The text given here shows up only in
        // debug mode.
        if (CentralServerEcho() != QStringLiteral("OK")) throw ELibException(QStringLiteral("Error Message"));
        ConnectionSendActionCentralServer(true);
    } catch (const std::exception& e) {
        // Must come before the raise, which leaves the function.
        ConnectionSendActionCentralServer(false);
        QString name = CentralServerName();
        if (TUtils::IsDebugMessaginModeActive()) name += QStringLiteral("\r\n") + QString::fromUtf8(e.what());
        TUtils::ThrowExceptionNoConnectionToServer(name);
    }
}

QString TCMGeral::CentralServerEchoClientServer(int AKey) {
    return result(get(ProductionBase() + QStringLiteral("ClientServer/Echo?key=") + QString::number(AKey),
                      THttpRestRequestHeader::GetCentralServerBearerHeader()));
}

QString TCMGeral::CentralServerDateTimeClientServer(int AKey) {
    return get(ProductionBase() + QStringLiteral("ClientServer/DateTime?key=") + QString::number(AKey),
               THttpRestRequestHeader::GetCentralServerBearerHeader());
}

QDateTime TCMGeral::CentralServerDateTimeDatabaseClientServer(int AKey) {
    // Each of the two date calls sends its own request, so the database time and the server time
    // from two calls belong to different moments.
    return DateTimeOfKey(CentralServerDateTimeClientServer(AKey), QStringLiteral("Database"));
}

QDateTime TCMGeral::CentralServerDateTimeServerClientServer(int AKey) {
    return DateTimeOfKey(CentralServerDateTimeClientServer(AKey), QStringLiteral("Server"));
}

QString TCMGeral::CentralServerPublicIp() {
    return TUtils::VarToStr(
        TUtils::JsonValueFromKey(get(ProductionBase() + QStringLiteral("PublicIp"),
                                     THttpRestRequestHeader::GetCentralServerBearerHeader()),
                                 QStringLiteral("IP")));
}

void TCMGeral::ClientServerTestConnection() {
    // Sends no request to the client server; ClientServerTestConnectionV2 adds that with its echo.
    if (!internet()) TUtils::ThrowExceptionNoConnectionInternet();
}

QString TCMGeral::ClientServerEcho(int ATimeOut, bool AIsCheckMinServerVersion) {
    std::unique_ptr<TCookies> cookies;
    const QString answer =
        THttpRestRequest::Get(::Config().UrlBase() + QStringLiteral("Echo"), {}, ATimeOut, cookies);
    const QString nl = QStringLiteral("\r\n");
    // An answer without cookies counts as version 0 and raises even when AIsCheckMinServerVersion
    // is false.
    if (!cookies || cookies->isEmpty())
        TUtils::ThrowExceptionIncompatibleSystemVersion(nl + QStringLiteral("Domira Server") + nl +
                                                        QStringLiteral("Aktuelle Version: 0") + nl +
                                                        QStringLiteral("Minimale Version: ") + minVersion());
    QString version;
    // The return value can be ignored: without a "server" cookie the version stays empty, and the
    // check below refuses an empty version.
    serverVersion(*cookies, version);
    if (AIsCheckMinServerVersion) {
        const QString min = minVersion();
        // Raises when the server names no version, or when a minimum is known and CheckVersion
        // ranks it above the server's version. With an empty minimum, a version that is not blank
        // passes.
        if (version.trimmed().isEmpty() ||
            (!min.isEmpty() &&
             TUtils::CheckVersion(min, version, QStringLiteral(".")) == TUtils::TComparison::ctGreater))
            TUtils::ThrowExceptionIncompatibleSystemVersion(nl + QStringLiteral("Domira Server") + nl +
                                                            QStringLiteral("Aktuelle Version: ") + version +
                                                            nl + QStringLiteral("Minimale Version: ") + min);
    }
    // Reached only after the checks, so a refused version is not announced. With the check
    // switched off the text can end right after the slash.
    TMessagingReferenceAction::SendAction(nullptr, TMsgAction::maGeneralAction1,
                                          QStringLiteral("ClientServerVersion/") + version);
    return result(answer);
}

QString TCMGeral::ClientServerDateTime() {
    return get(::Config().UrlBase() + QStringLiteral("DateTime"), {});
}

QDateTime TCMGeral::ClientServerDateTimeDatabase() {
    return DateTimeOfKey(ClientServerDateTime(), QStringLiteral("Database"));
}

QDateTime TCMGeral::ClientServerDateTimeServer() {
    return DateTimeOfKey(ClientServerDateTime(), QStringLiteral("Server"));
}

void TCMGeral::ClientServerTestConnectionV2() {
    // The requests below need an address, so with none set the host lookup for the customer runs
    // first.
    if (::Config().App().UrlBase().trimmed().isEmpty()) TCMHost::GetHostByKey(::Config().App().CustomerId());
    ClientServerTestConnection();
    try {
        if (ClientServerEcho(10, true) != QStringLiteral("OK"))
            throw ELibException(QStringLiteral("Error Message"));
        ConnectionSendActionClientServer(true);
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        // Recognises the version error by the words ClientServerEcho writes into it, so both
        // places must change together. The server did answer in that case, hence no connection
        // error is announced and the version text reaches the user.
        if (msg.contains(QStringLiteral("Aktuelle Version"))) throw ELibException(msg);
        ConnectionSendActionClientServer(false);
        QString name = QStringLiteral("Domira-Server");
        if (TUtils::IsDebugMessaginModeActive()) name += QStringLiteral("\r\n") + msg;
        TUtils::ThrowExceptionNoConnectionToServer(name);
    }
}

void TCMGeral::ClientServerCheckAuth(bool AThrowException, bool ACheckInternet) {
    // Expiry times are kept as UTC readings, so the current time is taken in UTC as well.
    const QDateTime now = TUtils::NowToUniversalTime();
    TApp& app = ::Config().App();
    if (app.UrlBase().trimmed().isEmpty()) TCMHost::GetHostByKey(app.CustomerId());
    if (ACheckInternet) ClientServerTestConnection();
    // With expiry at 10:00 and refresh expiry at 12:00, nothing happens up to and including 10:00,
    // 11:00 renews the login, and 12:01 raises or announces. When AThrowException is false the
    // function returns normally in that last case, so a return alone does not prove a valid token.
    if (now > app.Expiration) {
        if (now > app.ExpirationRefresh) {
            if (AThrowException) throw ELibException(QStringLiteral("Bitte erneut anmelden"));
            TMessagingAuthenticationToken::SendRefreshTokenExpired();
        } else {
            TCMAuthentication::Refresh(app.AuthRefreshToken);
        }
    }
}

void TCMGeral::ConnectionSendActionCentralServer(bool AConnected) {
    TMessagingService::SendAction(nullptr, TMsgAction::maGeneralAction1,
                                  AConnected ? QStringLiteral("CentralServer_Connected")
                                             : QStringLiteral("CentralServer_ConnectionError"));
}

void TCMGeral::ConnectionSendActionClientServer(bool AConnected) {
    TMessagingService::SendAction(nullptr, TMsgAction::maGeneralAction1,
                                  AConnected ? QStringLiteral("ClientServer_Connected")
                                             : QStringLiteral("ClientServer_ConnectionError"));
}

QDateTime TCMGeral::DateTimeOfKey(const QString& AJson, const QString& AKey) {
    QString text;
    try {
        text = TUtils::VarToStr(TUtils::JsonValueFromKey(AJson, AKey)).trimmed();
    } catch (...) {
        // Whatever goes wrong while reading the value ends as an invalid date; callers have to
        // test isValid.
        return {};
    }
    // A format must fit the whole text: "01.02.2024 10:30" fails the first two and matches the
    // third. A date alone means midnight.
    for (const QString& f : {QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"), QStringLiteral("dd.MM.yyyy hh:mm:ss"),
                             QStringLiteral("dd.MM.yyyy hh:mm"), QStringLiteral("dd.MM.yyyy")}) {
        const QDateTime d = QDateTime::fromString(text, f);
        if (d.isValid()) return d;
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (iso.isValid()) return iso;
    bool ok = false;
    const double serial = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok) {
        // Days since 30.12.1899, the fraction the time of day.
        const QDateTime epoch(kNullDatum, QTime(0, 0));
        // Rounds to the nearest millisecond, because a binary fraction may lie just below the
        // intended value and truncation would lose one.
        return epoch.addMSecs(static_cast<qint64>(std::llround(serial * 86400000.0)));
    }
    return {};
}
