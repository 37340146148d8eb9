/*
 * Offers static HTTP calls whose callers need not know the class that does the work. SetHttpClass
 * stores a factory, the private client() builds an instance from it, and each call goes to the
 * matching overload of IHttpRestRequestClass. Registration comes first, because a call without a
 * factory raises.
 */
#pragma once
// The request facade: every call creates a fresh instance of the registered client class.

#include "Lib/Controller/Http/RestRequestTypes.h"

#include <optional>

class THttpRestRequest {
public:
    static void SetHttpClass(std::optional<THttpClass> AClass);
    // T needs a default constructor and must derive from IHttpRestRequestClass, or the lambda does
    // not compile. AName is just a label for error messages and selects nothing.
    template <class T> static void SetHttpClass(const QString& AName) {
        SetHttpClass(THttpClass{AName, [] { return std::unique_ptr<IHttpRestRequestClass>(new T()); }});
    }

    static QString Del(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                       int ATimeOut);
    static QString Get(const QString& AUrl, int ATimeOut);
    static QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, TDataSet* ADs, int ATimeOut,
                       TOnGetHeaderResp AOnGetHeaderResp);
    static QString Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                       std::unique_ptr<QIODevice>& AContentType, TOnGetHeaderResp AOnGetHeaderResp,
                       int ATimeOut);
    // ACookie is an output passed by reference, so the caller owns the map afterwards.
    static QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, int ATimeOut,
                       std::unique_ptr<TCookies>& ACookie);
    static QString Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                       TOnGetHeaderResp AOnGetHeaderResp);
    static QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                        TDataSet* ADs, int ATimeOut);
    static QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, QIODevice& ABody, TDataSet* ADs,
                        int ATimeOut);
    static QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                        std::unique_ptr<TCookies>& ACookie, int ATimeOut);
    static QString Put(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                       TDataSet* ADs, int ATimeOut);

private:
    // Hands over ownership; the instance is dropped once the forwarded call is done.
    static std::unique_ptr<IHttpRestRequestClass> client(const char* AMethod);
};
