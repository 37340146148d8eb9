#pragma once
// The REST client class behind the request facade, over Qt Network: GET and POST with a text body;
// the other operations raise "Method is not implemented". Every 2xx answer is success.

#include "Lib/Controller/Http/HttpCommon.h"

class THttpRestClient : public Lib::Http::THttpClientBase {
public:
    THttpRestClient() = default;
    static void OnInitialization() {}
    static void OnFinalization() {}

    using THttpClientBase::Post;
    QString Del(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                int ATimeOut) override;
    QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                 std::unique_ptr<TCookies>& ACookie, int ATimeOut) override;
    QString Put(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody, TDataSet* ADs,
                int ATimeOut) override;

protected:
    QString Execute(const TRequest& ARequest, THttpRestRequestHeader& AHeader) override;
};
