/*
 * Turns the Get, Post, Put and Del variants into one TRequest each and passes it to Execute,
 * directly or through the header or cookie wrapper. The request refers to the caller's dataset,
 * streams and cookies by pointer, so these must outlive the call. The free functions deal with URL
 * schemes, content types and error texts.
 */
#include "Lib/Controller/Http/HttpCommon.h"

#include "Lib/Utils.h"

namespace Lib::Http {

QString WithScheme(const QString& AUrl) {
    if (AUrl.startsWith(QStringLiteral("http://")) || AUrl.startsWith(QStringLiteral("https://")))
        return AUrl;
    return QStringLiteral("http://") + AUrl;
}

QString MediaType(const QString& AContentType) {
    // Drops parameters and case, so "Application/JSON; charset=utf-8" compares as
    // "application/json".
    return AContentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool IsTextual(const QString& AContentType) {
    const QString m = MediaType(AContentType);
    if (m.isEmpty()) return false;
    // The suffix tests take in structured types such as "application/problem+json", and also
    // "image/svg+xml".
    return m.startsWith(QStringLiteral("text/")) || m == QStringLiteral("application/json") ||
           m.endsWith(QStringLiteral("+json")) || m == QStringLiteral("application/xml") ||
           m.endsWith(QStringLiteral("+xml")) || m == QStringLiteral("application/javascript") ||
           m == QStringLiteral("application/x-www-form-urlencoded");
}

QString ErrorMessage(int AStatus, const QString& AStatusText, const QString& AText, bool AJsonResult) {
    QString msg;
    if (AJsonResult) {
        // A body that is not usable JSON must not hide the HTTP error itself, so a failure here
        // only clears the text.
        try {
            msg = TUtils::VarToStr(TUtils::JsonValueFromKey(AText, QStringLiteral("Result"))).trimmed();
        } catch (...) {
            msg.clear();
        }
    }
    // Also reached when "Result" is blank; the message then reads like "404 - Not Found".
    if (msg.isEmpty()) msg = QString::number(AStatus) + QStringLiteral(" - ") + AStatusText;
    if (TUtils::IsDebugMessaginModeActive()) msg += QStringLiteral("\r\n") + AText;
    return msg;
}

// Fills only the fields common to the variants; callers add dataset, stream or cookie pointers
// before executing.
THttpClientBase::TRequest THttpClientBase::Request(const QByteArray& AMethod, const QString& AUrl,
                                                   int ATimeOut, const QString& ABody) {
    TRequest r;
    r.Url = AUrl;
    r.Body = ABody;
    r.TimeOut = ATimeOut;
    r.Method = AMethod;
    return r;
}

QString THttpClientBase::ExecuteWithHeaders(TRequest& ARequest, THttpRestRequestHeader& AHeader,
                                            const TOnGetHeaderResp& AOnGetHeaderResp) {
    QMap<QString, QString> headers;
    // Headers are collected only if someone wants them. The map lives in this call, so the request
    // must not be executed again later with this pointer. If Execute throws, the callback does not
    // run.
    ARequest.Headers = AOnGetHeaderResp ? &headers : nullptr;
    const QString text = Execute(ARequest, AHeader);
    if (AOnGetHeaderResp) AOnGetHeaderResp(headers);
    return text;
}

QString THttpClientBase::ExecuteWithCookies(TRequest& ARequest, THttpRestRequestHeader& AHeader,
                                            std::unique_ptr<TCookies>& ACookie) {
    // Starts with an empty store and drops what the caller held before. On failure the caller is
    // left with a null pointer, and the original exception goes on unchanged.
    ACookie = std::make_unique<TCookies>();
    ARequest.Cookies = ACookie.get();
    try {
        return Execute(ARequest, AHeader);
    } catch (...) {
        ACookie.reset();
        throw;
    }
}

QString THttpClientBase::Del(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                             int ATimeOut) {
    // AHeader is taken by value because Execute needs a modifiable header; the caller's object
    // stays as it was.
    return Execute(Request("DELETE", AUrl, ATimeOut, ABody), AHeader);
}

QString THttpClientBase::Get(const QString& AUrl, THttpRestRequestHeader AHeader, TDataSet* ADs, int ATimeOut,
                             TOnGetHeaderResp AOnGetHeaderResp) {
    TRequest r = Request("GET", AUrl, ATimeOut);
    r.Ds = ADs;
    return ExecuteWithHeaders(r, AHeader, AOnGetHeaderResp);
}

QString THttpClientBase::Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                             std::unique_ptr<QIODevice>& AContentType, TOnGetHeaderResp AOnGetHeaderResp,
                             int ATimeOut) {
    // Cleared first, so that a failed request does not leave the stream of an earlier one behind.
    AContentType.reset();
    TRequest r = Request("GET", AUrl, ATimeOut);
    r.BodyOut = &AContentType;
    return ExecuteWithHeaders(r, AHeader, AOnGetHeaderResp);
}

QString THttpClientBase::Get(const QString& AUrl, THttpRestRequestHeader AHeader, int ATimeOut,
                             std::unique_ptr<TCookies>& ACookie) {
    TRequest r = Request("GET", AUrl, ATimeOut);
    return ExecuteWithCookies(r, AHeader, ACookie);
}

QString THttpClientBase::Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                             TOnGetHeaderResp AOnGetHeaderResp) {
    // The null dataset and the timeout of 60 select the first Get overload.
    return Get(AUrl, std::move(AHeader), nullptr, 60, std::move(AOnGetHeaderResp));
}

QString THttpClientBase::Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                              TDataSet* ADs, int ATimeOut) {
    TRequest r = Request("POST", AUrl, ATimeOut, ABody);
    r.Ds = ADs;
    return Execute(r, AHeader);
}

QString THttpClientBase::Post(const QString& AUrl, THttpRestRequestHeader AHeader, QIODevice& ABody,
                              TDataSet* ADs, int ATimeOut) {
    TRequest r = Request("POST", AUrl, ATimeOut);
    // The body is handed on as a stream pointer instead of being read into a string here, so ABody
    // must stay usable until Execute returns.
    r.BodyStream = &ABody;
    r.Ds = ADs;
    return Execute(r, AHeader);
}

QString THttpClientBase::Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                              std::unique_ptr<TCookies>& ACookie, int ATimeOut) {
    TRequest r = Request("POST", AUrl, ATimeOut, ABody);
    // Cookies collected during this call end up in ACookie; it does not send those the caller
    // passed in.
    return ExecuteWithCookies(r, AHeader, ACookie);
}

QString THttpClientBase::Put(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                             TDataSet* ADs, int ATimeOut) {
    TRequest r = Request("PUT", AUrl, ATimeOut, ABody);
    r.Ds = ADs;
    return Execute(r, AHeader);
}

} // namespace Lib::Http
