/*
 * Sends REST requests to the central server's Host endpoints and hands back the answer text. Short
 * overloads fill in a default token, module or dataset and forward to the overload that builds the
 * URL. GetHost and GetHostByKey are more than reads: after testing the connection they ask the
 * production base and store the customer id and URL base in the global configuration. Get and the
 * Post calls use the switchable base with the central server's bearer header and leave that
 * configuration alone.
 */
#include "Lib/Controller/CentralServer/CMHost.h"

#include "Lib/Constants.h"
#include "Lib/Controller/CMGeral.h"
#include "Lib/Controller/Http/RestRequest.h"
#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Exceptions.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

using Lib::TUtils;

namespace {

THttpRestRequestHeader bearer(const QString& token) {
    THttpRestRequestHeader h;
    h.Add(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    return h;
}

// Both host lookups end here, so this is where the program is pointed at the customer's server. A
// request that throws never gets as far as these two writes.
QString takeHost(int key, const QString& answer) {
    const QString host = TUtils::VarToStr(TUtils::JsonValueFromKey(answer, QStringLiteral("Result")));
    ::Config().App().SetCustomerId(key);
    ::Config().App().SetUrlBase(host);
    return host;
}

// The header comes by value so that it can be moved into the request; a caller passing a named
// header, as PostRequestUpdateHost does, pays for one copy.
QString post(const QString& url, const QString& body, THttpRestRequestHeader h) {
    return THttpRestRequest::Post(url, std::move(h), body, nullptr, 60);
}

// Members in this order, values escaped as JSON strings require.
QString hostBody(int key, const QString& version, const QString& host) {
    // ordered_json keeps the insertion order; a plain nlohmann::json would sort the keys and send
    // host, key, version.
    nlohmann::ordered_json o;
    o["key"] = key;
    o["version"] = version.toStdString();
    o["host"] = host.toStdString();
    return QString::fromStdString(o.dump());
}

} // namespace

// The number is the position in the list: "Domira" gives 0, "Domira24" gives 1, "Tarvion" gives 2.
// It is sent as moduleid, so reordering the list changes what is asked for; new names belong at
// the end. The match is case-sensitive.
int TCMHost::ModuleNumber(const QString& AModule) {
    static const QStringList modules = {QStringLiteral("mtDomira"), QStringLiteral("mtDomira24"),
                                        QStringLiteral("mtTarvion")};
    const int i = static_cast<int>(modules.indexOf(QStringLiteral("mt") + AModule));
    if (i < 0) TUtils::ThrowExceptionInvalidValue(QStringLiteral("Modul"), AModule);
    return i;
}

QString TCMHost::Get(int AKey) {
    return Get(AKey, nullptr);
}

QString TCMHost::Get(int AKey, TDataSet* ADs) {
    QString url = TCMGeral::SwitchableBase() + QStringLiteral("Host");
    // Zero or a negative key leaves the filter out, which is how Get(TDataSet*) asks without a
    // customer. A key of 7 gives "Host?customerid=7".
    if (AKey > 0) url += QStringLiteral("?customerid=") + QString::number(AKey);
    return THttpRestRequest::Get(url, THttpRestRequestHeader::GetCentralServerBearerHeader(), ADs, 60,
                                 nullptr);
}

QString TCMHost::Get(TDataSet* ADs) {
    return Get(0, ADs);
}

QString TCMHost::GetHost(int AKey, const QString& AToken) {
    TCMGeral::CentralServerTestConnection();
    const QString answer =
        THttpRestRequest::Get(TCMGeral::ProductionBase() + QStringLiteral("Host/") + QString::number(AKey),
                              bearer(AToken), nullptr, 60, nullptr);
    return takeHost(AKey, answer);
}

QString TCMHost::GetHost(int AKey) {
    return GetHost(AKey, TConstants::CentralServerAuthToken());
}

QString TCMHost::GetHostByKey(int AKey, int AModule, const QString& AToken) {
    TCMGeral::CentralServerTestConnection();
    try {
        const QString answer = THttpRestRequest::Get(
            TCMGeral::ProductionBase() + QStringLiteral("Host/ByKey?key=") + QString::number(AKey) +
                QStringLiteral("&moduleid=") + QString::number(AModule),
            bearer(AToken), nullptr, 60, nullptr);
        return takeHost(AKey, answer);
    } catch (const ELibException& e) {
        // Just the "host not found" answer is replaced by the setup hint for the user; other
        // errors pass on unchanged, with their own type. The message is upper-cased first, so the
        // text compared with must stay in capitals.
        if (!e.Message().toUpper().contains(QStringLiteral("DATEN WURDEN NICHT GEFUNDEN: HOST"))) throw;
        const QString nl = QStringLiteral("\r\n");
        throw ELibException(
            QStringLiteral("Die Verbindung zu Ihrem Domira konnte nicht aufgebaut werden.") + nl +
            QStringLiteral("Bitte prüfen Sie, ob der Domira Computer entsprechend eingerichtet ist.") + nl +
            QStringLiteral("Die entsprechende Anleitung finden Sie auf unserer Homepage unter:") + nl +
            QStringLiteral(
                "Downloads -> Hilfestellungen und Beschreibungen -> \"Einrichtung/Installation in Domira "
                "(Einzelplatz oder Server-Version) für Domira24-App") +
            nl);
    }
}

// The name is resolved before the connection test, so an unknown module raises without a request
// being sent.
QString TCMHost::GetHostByKey(int AKey, const QString& AModule, const QString& AToken) {
    return GetHostByKey(AKey, ModuleNumber(AModule), AToken);
}

QString TCMHost::GetHostByKey(int AKey, const QString& AModule) {
    return GetHostByKey(AKey, AModule, TConstants::CentralServerAuthToken());
}

// The project name has to be one that ModuleNumber knows, written without the "mt" prefix.
QString TCMHost::GetHostByKey(int AKey) {
    return GetHostByKey(AKey, TUtils::ProjectName());
}

QString TCMHost::Post(const QString& AJson) {
    return post(TCMGeral::SwitchableBase() + QStringLiteral("Host"), AJson,
                THttpRestRequestHeader::GetCentralServerBearerHeader());
}

QString TCMHost::Post(TDataSet& ADs) {
    return Post(TUtils::JsonFromDataSet(ADs));
}

QString TCMHost::PostUpdateHost(int AKey, const QString& AVersion, const QString& AHost) {
    return post(TCMGeral::SwitchableBase() + QStringLiteral("Host/Update"), hostBody(AKey, AVersion, AHost),
                THttpRestRequestHeader::GetCentralServerBearerHeader());
}

QString TCMHost::PostRequestUpdateHost(int AKey, const QString& AVersion, const QString& AHost,
                                       const QString& AEmail) {
    THttpRestRequestHeader h = THttpRestRequestHeader::GetCentralServerBearerHeader();
    // A blank address sends no email header. Trimming only decides that; the value itself goes out
    // as passed.
    if (!AEmail.trimmed().isEmpty()) h.Add(QStringLiteral("email"), AEmail);
    return post(TCMGeral::SwitchableBase() + QStringLiteral("Host/Update/Request"),
                hostBody(AKey, AVersion, AHost), h);
}

QString TCMHost::PostUpdateHostV2(const QString& ACode) {
    QJsonObject o;
    o.insert(QStringLiteral("code"), ACode);
    return post(TCMGeral::SwitchableBase() + QStringLiteral("Host/UpdateV2"),
                QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)),
                THttpRestRequestHeader::GetCentralServerBearerHeader());
}
