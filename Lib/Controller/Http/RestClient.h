#pragma once
// The REST client class behind the request facade, over Qt Network: GET and POST with a text body;
// the other operations raise "Method is not implemented". Every 2xx answer is success.

#include "Lib/Controller/Http/RestRequestTypes.h"

class THttpRestClient : public IHttpRestRequestClass {
public:
    THttpRestClient() = default;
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
        bool HasBodyStream = false;
        int TimeOut = 60;
        QByteArray Method;
        TDataSet* Ds = nullptr;
        std::unique_ptr<QIODevice>* BodyStream = nullptr;
        TCookies* Cookies = nullptr;
        QMap<QString, QString>* Headers = nullptr;
    };
    QString Execute(TRequest ARequest, THttpRestRequestHeader& AHeader);

    QString FProxyServer, FProxyUsername, FProxyPassword;
    int FProxyPort = 0;
};
