#pragma once
// The second HTTP client class behind the request facade, over libcurl: every operation, form,
// multipart and stream bodies, header and cookie answers, and a proxy that asks for Basic or Negotiate
// (Negotiate through the system's GSS-API, with the service name of TNegotiateSpnCache). TLS 1.2 or
// later with certificate and host verification. Every 2xx answer is success.

#include "Lib/Controller/Http/HttpCommon.h"
#include "Lib/Exceptions.h"

class EIndyException : public ELibException {
public:
    using ELibException::ELibException;
};

class THttpIndy : public Lib::Http::THttpClientBase {
public:
    THttpIndy() = default;
    static void OnInitialization() {}
    static void OnFinalization() {}

protected:
    QString Execute(const TRequest& ARequest, THttpRestRequestHeader& AHeader) override;
};
