/*
 * Lets callers configure a connection, open it, run statements and end transactions through one
 * abstract type for both drivers. The connection values are set one by one or together through
 * SetFirebirdConfig. Code that depends on the driver asks GetConnectionDriver and takes the
 * component from GetConnection.
 */
#pragma once
// Database connection interface of the common library: one connection with one transaction.

#include <QString>
#include <functional>
#include <memory>

// Only pointers to it appear here, so a forward declaration is enough; code that calls into the
// component includes its definition.
class TCustomConnection;

enum class TConnectionDriver { cdFirebird = 0, cdSqLite = 1 };

class IConnection {
public:
    virtual ~IConnection() = default;
    virtual void Exec(const QString& ASql) = 0;
    virtual void Commit() = 0;
    virtual void RollBack(const QString& AName) = 0;
    virtual void StartTransaction() = 0;
    // The driver's connection component (TIBDatabase, TFDConnection).
    virtual TCustomConnection* GetConnection() = 0;
    virtual void SetConnection(TCustomConnection* Value) = 0;
    virtual TConnectionDriver GetConnectionDriver() const = 0;
    virtual QString GetHost() const = 0;
    virtual void SetHost(const QString& v) = 0;
    virtual int GetPort() const = 0;
    virtual void SetPort(int v) = 0;
    virtual QString GetUserName() const = 0;
    virtual void SetUserName(const QString& v) = 0;
    virtual QString GetPassword() const = 0;
    virtual void SetPassword(const QString& v) = 0;
    virtual QString GetCharSetStr() const = 0;
    virtual void SetCharSetStr(const QString& v) = 0;
    virtual QString GetDataBase() const = 0;
    virtual void SetDataBase(const QString& v) = 0;
    virtual QString GetPathBin() const = 0;
    virtual void SetPathBin(const QString& v) = 0;
    // Six strings in a row: the compiler does not notice swapped arguments, so keep to this order.
    virtual void SetFirebirdConfig(const QString& ADatabase, const QString& APathBin, const QString& AHost,
                                   const QString& AUserName, const QString& APassword,
                                   const QString& ACharSetStr, int APort) = 0;
    virtual bool IsActive() const = 0;
    virtual bool Ping() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsLocked() const = 0;
    virtual int GetLockedWaitSec() const = 0;
    virtual void SetLockedWaitSec(int v) = 0;
    // The callback gets no argument, so one procedure used for several names has to capture which
    // name it stands for.
    virtual void EventAlertAddOrSet(const QString& AName, std::function<void()> AProc) = 0;
    virtual void EventAlertRemove(const QString& AName) = 0;
    virtual void EventAlertActive(bool AIsActive) = 0;
    virtual int EventAlertCount() = 0;
};

using IConnectionPtr = std::shared_ptr<IConnection>;
