/*
 * Keeps one registered client class and one proxy record for the whole process and routes every
 * static request through them. Each Del, Get, Post or Put asks client() for a new,
 * proxy-configured instance and forwards its arguments to the overload with the same parameters.
 * SetHttpClass has to run before the first request, otherwise the call raises. The header list
 * methods are linear scans over the stored pairs.
 */
#include "Lib/Controller/Http/RestRequest.h"

#include "Lib/Constants.h"
#include "Lib/Exceptions.h"
#include "Lib/Utils.h"

// ---- THttpRestRequestHeader ------------------------------------------------------------------------

void THttpRestRequestHeader::Remove(int AIndex) {
    // The check also lets a -1 from IndexOf be passed straight in.
    if (AIndex < 0 || AIndex >= Count()) return;
    FAry.erase(FAry.begin() + AIndex);
}

void THttpRestRequestHeader::Remove(const QString& AKey) {
    // Stops after one removal: from the pairs "A" and "a", Remove("A") leaves "a".
    for (int i = 0; i < Count(); ++i)
        if (FAry[i].first.compare(AKey, Qt::CaseInsensitive) == 0) {
            Remove(i);
            return;
        }
}

// An empty result can also be a stored empty name, so loops should run on Count() instead of
// waiting for an empty one.
QString THttpRestRequestHeader::Name(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? FAry[AIndex].first : QString();
}

QString THttpRestRequestHeader::Value(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? FAry[AIndex].second : QString();
}

// With repeated names the lowest index is returned, the same pair Remove(AKey) would delete.
int THttpRestRequestHeader::IndexOf(const QString& AKey) const {
    for (int i = 0; i < Count(); ++i)
        if (FAry[i].first.toUpper() == AKey.toUpper()) return i;
    return -1;
}

// The token is asked for on each call and not kept here. An empty token still yields an
// Authorization pair, holding just "Bearer ".
THttpRestRequestHeader THttpRestRequestHeader::GetCentralServerBearerHeader() {
    THttpRestRequestHeader h;
    h.Clear();
    const QString token = TConstants::CentralServerAuthToken();
    h.Add(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    return h;
}

THttpRestRequestHeader THttpRestRequestHeader::GetClientServerBearerHeader() {
    throw ELibException(QStringLiteral("TTokenJwt.GetClientServerAuthToken not implemented"));
}

// ---- THttpRestRequest ------------------------------------------------------------------------------

namespace {
// Written at start, read afterwards; the proxy values stay empty.
std::optional<THttpClass> g_class;
// client() copies these into each new instance. THttpRestClient connects directly when its server
// name is blank.
struct TProxy {
    QString Server, Username, Password;
    int Port = 0;
} g_proxy;
} // namespace

// Passing std::nullopt takes the registration back, and later requests raise again. A client
// already created is owned by its caller and is not affected.
void THttpRestRequest::SetHttpClass(std::optional<THttpClass> AClass) {
    g_class = std::move(AClass);
}

// AMethod serves only the error text, for example "THttpRestRequest.Get". The result is never
// null: a missing class, an empty factory and a factory that returns nullptr all raise first.
std::unique_ptr<IHttpRestRequestClass> THttpRestRequest::client(const char* AMethod) {
    const QString where = QStringLiteral("THttpRestRequest.") + QLatin1String(AMethod);
    if (!g_class || !g_class->Create)
        Lib::TUtils::ThrowExceptionMethodIsNotImplmented(
            QStringLiteral("Lib.Controller.Http.RestRequest FHttpClass=nil ") + where);
    // A null instance gets its own message with the registered name, to tell a wrong class from a
    // missing registration.
    auto c = g_class->Create();
    if (!c)
        Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QStringLiteral("Lib.Controller.Http.RestRequest ") +
                                                         g_class->Name + QStringLiteral(".") + where);
    c->SetProxyPassword(g_proxy.Password);
    c->SetProxyPort(g_proxy.Port);
    c->SetProxyServer(g_proxy.Server);
    c->SetProxyUsername(g_proxy.Username);
    return c;
}

// The temporary client lives until the end of the statement, long enough because the answer is
// returned by value. AHeader is this function's own copy, so it can be moved on; the other
// forwarding calls work the same way.
QString THttpRestRequest::Del(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                              int ATimeOut) {
    return client("Del")->Del(AUrl, std::move(AHeader), ABody, ATimeOut);
}

// The first nullptr can only mean "no dataset" here, since the overload taking a unique_ptr
// reference does not accept a temporary. The last one means no header callback.
QString THttpRestRequest::Get(const QString& AUrl, int ATimeOut) {
    return client("Get")->Get(AUrl, THttpRestRequestHeader(), nullptr, ATimeOut, nullptr);
}

QString THttpRestRequest::Get(const QString& AUrl, THttpRestRequestHeader AHeader, TDataSet* ADs,
                              int ATimeOut, TOnGetHeaderResp AOnGetHeaderResp) {
    return client("Get")->Get(AUrl, std::move(AHeader), ADs, ATimeOut, std::move(AOnGetHeaderResp));
}

QString THttpRestRequest::Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                              std::unique_ptr<QIODevice>& AContentType, TOnGetHeaderResp AOnGetHeaderResp,
                              int ATimeOut) {
    return client("Get")->Get(AUrl, std::move(AHeader), AContentType, std::move(AOnGetHeaderResp), ATimeOut);
}

QString THttpRestRequest::Get(const QString& AUrl, THttpRestRequestHeader AHeader, int ATimeOut,
                              std::unique_ptr<TCookies>& ACookie) {
    return client("Get")->Get(AUrl, std::move(AHeader), ATimeOut, ACookie);
}

// Takes no timeout, so the choice is left to the client class.
QString THttpRestRequest::Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                              TOnGetHeaderResp AOnGetHeaderResp) {
    return client("Get")->Get(AUrl, std::move(AHeader), std::move(AOnGetHeaderResp));
}

QString THttpRestRequest::Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                               TDataSet* ADs, int ATimeOut) {
    return client("Post")->Post(AUrl, std::move(AHeader), ABody, ADs, ATimeOut);
}

// The device is borrowed for the call; nothing here opens, rewinds or closes it.
QString THttpRestRequest::Post(const QString& AUrl, THttpRestRequestHeader AHeader, QIODevice& ABody,
                               TDataSet* ADs, int ATimeOut) {
    return client("Post")->Post(AUrl, std::move(AHeader), ABody, ADs, ATimeOut);
}

// With THttpRestClient registered this overload raises, as do Del and Put.
QString THttpRestRequest::Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                               std::unique_ptr<TCookies>& ACookie, int ATimeOut) {
    return client("Post")->Post(AUrl, std::move(AHeader), ABody, ACookie, ATimeOut);
}

QString THttpRestRequest::Put(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                              TDataSet* ADs, int ATimeOut) {
    return client("Put")->Put(AUrl, std::move(AHeader), ABody, ADs, ATimeOut);
}
