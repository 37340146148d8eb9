#pragma once
// Request headers and the interface of the HTTP client classes behind the request facade.

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;

// Name/value pairs in insertion order; names may repeat. Passed by value.
class THttpRestRequestHeader {
public:
    void Add(const QString& AKey, const QString& AValue) { FAry.emplace_back(AKey, AValue); }
    void Clear() { FAry.clear(); }
    // An index outside the list changes nothing.
    void Remove(int AIndex);
    // Removes the first pair of that name (any case).
    void Remove(const QString& AKey);
    int Count() const { return static_cast<int>(FAry.size()); }
    // Empty beyond the list.
    QString Name(int AIndex) const;
    QString Value(int AIndex) const;
    // -1 when no pair has that name (any case).
    int IndexOf(const QString& AKey) const;

    // "Authorization: Bearer <token>" with the central server's token (deployment setting).
    static THttpRestRequestHeader GetCentralServerBearerHeader();
    // Raises: the client server's token is not available in this library.
    static THttpRestRequestHeader GetClientServerBearerHeader();

private:
    std::vector<std::pair<QString, QString>> FAry;
};

using TOnGetHeaderResp = std::function<void(const QMap<QString, QString>& AHeaders)>;
using TCookies = QMap<QString, QString>;

class IHttpRestRequestClass {
public:
    virtual ~IHttpRestRequestClass() = default;
    virtual QString Del(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                        int ATimeOut) = 0;
    virtual QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, TDataSet* ADs, int ATimeOut,
                        TOnGetHeaderResp AOnGetHeaderResp) = 0;
    // AContentType receives the body of an image or binary answer, else nullptr.
    virtual QString Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                        std::unique_ptr<QIODevice>& AContentType, TOnGetHeaderResp AOnGetHeaderResp,
                        int ATimeOut) = 0;
    // ACookie receives the answer's cookies; on failure it is reset and the error passes.
    virtual QString Get(const QString& AUrl, THttpRestRequestHeader AHeader, int ATimeOut,
                        std::unique_ptr<TCookies>& ACookie) = 0;
    virtual QString Get(const QString& AUrl, THttpRestRequestHeader AHeader,
                        TOnGetHeaderResp AOnGetHeaderResp) = 0;
    virtual QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                         TDataSet* ADs, int ATimeOut) = 0;
    virtual QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, QIODevice& ABody, TDataSet* ADs,
                         int ATimeOut) = 0;
    virtual QString Post(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                         std::unique_ptr<TCookies>& ACookie, int ATimeOut) = 0;
    virtual QString Put(const QString& AUrl, THttpRestRequestHeader AHeader, const QString& ABody,
                        TDataSet* ADs, int ATimeOut) = 0;
    virtual void SetProxyServer(const QString& v) = 0;
    virtual QString GetProxyServer() const = 0;
    virtual void SetProxyPort(int v) = 0;
    virtual int GetProxyPort() const = 0;
    virtual void SetProxyUsername(const QString& v) = 0;
    virtual QString GetProxyUsername() const = 0;
    virtual void SetProxyPassword(const QString& v) = 0;
    virtual QString GetProxyPassword() const = 0;
};

// Creates one client instance; nullptr stands for a class without the interface.
struct THttpClass {
    QString Name;
    std::function<std::unique_ptr<IHttpRestRequestClass>()> Create;
};
