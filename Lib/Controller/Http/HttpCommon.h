#pragma once
// What both HTTP client classes share: addresses, content types, the error text of an answer, and the
// base class that builds each operation's request.

#include "Lib/Controller/Http/RestRequestTypes.h"

#include <QString>

namespace Lib::Http {

// "http://" in front of an address that begins neither with "http://" nor with "https://" (with case).
QString WithScheme(const QString& AUrl);
// The media type of a content type: lower-cased, trimmed, without parameters.
QString MediaType(const QString& AContentType);
// Text kinds: text/*, JSON, XML, JavaScript, form data (and their "+json"/"+xml" variants).
bool IsTextual(const QString& AContentType);
// Whether the status counts as success: every 2xx.
inline bool IsSuccess(int AStatus) {
    return AStatus >= 200 && AStatus <= 299;
}
// The message of a failed answer: the "Result" of a JSON text, else status, " - " and AStatusText; with
// the library's debug switch on, a line break and the text follow.
QString ErrorMessage(int AStatus, const QString& AStatusText, const QString& AText, bool AJsonResult);

// The operations and proxy settings of both client classes: each operation fills a request and hands it
// to the class's Execute.
class THttpClientBase : public IHttpRestRequestClass {
public:
    QString Del(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                int ATimeOut) override;
    QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, TDataSet* ADs, int ATimeOut,
                TOnGetHeaderResp AOnGetHeaderResp) override;
    QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, std::unique_ptr<QIODevice>& AContentType,
                TOnGetHeaderResp AOnGetHeaderResp, int ATimeOut) override;
    QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, int ATimeOut,
                std::unique_ptr<TCookies>& ACookie) override;
    QString Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                TOnGetHeaderResp AOnGetHeaderResp) override;
    QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody, TDataSet* ADs,
                 int ATimeOut) override;
    QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, QIODevice& ABody, TDataSet* ADs,
                 int ATimeOut) override;
    QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                 std::unique_ptr<TCookies>& ACookie, int ATimeOut) override;
    QString Put(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody, TDataSet* ADs,
                int ATimeOut) override;

    void SetProxyServer(const QString& v) override { FProxyServer = v; }
    QString GetProxyServer() const override { return FProxyServer; }
    void SetProxyPort(int v) override { FProxyPort = v; }
    int GetProxyPort() const override { return FProxyPort; }
    void SetProxyUsername(const QString& v) override { FProxyUsername = v; }
    QString GetProxyUsername() const override { return FProxyUsername; }
    void SetProxyPassword(const QString& v) override { FProxyPassword = v; }
    QString GetProxyPassword() const override { return FProxyPassword; }

protected:
    struct TRequest {
        QString Url, Body;
        // The body to send, read from its start.
        QIODevice* BodyStream = nullptr;
        int TimeOut = 60;
        QByteArray Method;
        TDataSet* Ds = nullptr;
        // Receives the body of an image or binary answer.
        std::unique_ptr<QIODevice>* BodyOut = nullptr;
        TCookies* Cookies = nullptr;
        QMap<QString, QString>* Headers = nullptr;
    };
    virtual QString Execute(const TRequest& ARequest, THttpRestRequestHeader& AHeader) = 0;

private:
    static TRequest Request(const QByteArray& AMethod, const QString& AUrl, int ATimeOut,
                            const QString& ABody = {});
    // Hands the answer's headers to AOnGetHeaderResp when one is given.
    QString ExecuteWithHeaders(TRequest& ARequest, THttpRestRequestHeader& AHeader,
                               const TOnGetHeaderResp& AOnGetHeaderResp);
    // ACookie receives the answer's cookies; on failure it is reset and the error passes.
    QString ExecuteWithCookies(TRequest& ARequest, THttpRestRequestHeader& AHeader,
                               std::unique_ptr<TCookies>& ACookie);

protected:
    QString FProxyServer, FProxyUsername, FProxyPassword;
    int FProxyPort = 0;
};

} // namespace Lib::Http
