#pragma once
// The second HTTP client class behind the request facade, over libcurl: every operation, form,
// multipart and stream bodies, header and cookie answers, and a proxy that asks for Basic or Negotiate
// (Negotiate through the system's GSS-API, with the service name of TNegotiateSpnCache). TLS 1.2 or
// later with certificate and host verification. Every 2xx answer is success.

#include "Lib/Controller/Http/RestRequestTypes.h"
#include "Lib/Exceptions.h"

class EIndyException : public ELibException {
public:
    using ELibException::ELibException;
};

class THttpIndy : public IHttpRestRequestClass {
public:
    THttpIndy() = default;
    static void OnInitialization() {}
    static void OnFinalization() {}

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

private:
    struct TRequest {
        QString Url, Body;
        QIODevice* BodyStream = nullptr;
        int TimeOut = 60;
        QByteArray Method;
        TDataSet* Ds = nullptr;
        std::unique_ptr<QIODevice>* BodyOut = nullptr;
        TCookies* Cookies = nullptr;
        QMap<QString, QString>* Headers = nullptr;
    };
    QString Execute(const TRequest& ARequest, THttpRestRequestHeader& AHeader);

    QString FProxyServer, FProxyUsername, FProxyPassword;
    int FProxyPort = 0;
};
