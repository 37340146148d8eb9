#pragma once
// IConnection of the second driver: a Firebird server over TCP/IP or a SQLite file, with a lock flag
// waited on before a transaction starts and Firebird event alerts.

#include "Lib/Controller/DAO/FDComponents.h"
#include "Lib/Controller/DAO/IConnection.h"

#include <map>
#include <memory>
#include <mutex>

class TDMFireDACConnection : public IConnection {
public:
    explicit TDMFireDACConnection(TConnectionDriver AConnectionDriver);
    ~TDMFireDACConnection() override;

    void Exec(const QString& ASql) override;
    void Commit() override;
    void RollBack(const QString& AName) override;
    // Waits up to LockedWaitSec + 1 seconds for the lock flag, then raises "FDConnection is locked".
    void StartTransaction() override;
    TCustomConnection* GetConnection() override { return FConn.get(); }
    TFDConnection* FDConnection() const { return FConn.get(); }
    void SetConnection(TCustomConnection* Value) override;
    TConnectionDriver GetConnectionDriver() const override { return FConnectionDriver; }
    QString GetHost() const override;
    void SetHost(const QString& v) override;
    int GetPort() const override;
    void SetPort(int v) override;
    QString GetUserName() const override;
    void SetUserName(const QString& v) override;
    QString GetPassword() const override;
    void SetPassword(const QString& v) override;
    QString GetCharSetStr() const override;
    void SetCharSetStr(const QString& v) override;
    QString GetDataBase() const override;
    void SetDataBase(const QString& v) override;
    QString GetPathBin() const override;
    void SetPathBin(const QString& v) override;
    void SetConfig(const QString& ADataBase);
    void SetFirebirdConfig();
    void SetFirebirdConfig(const QString& ADataBase, const QString& APathBin, const QString& AHost,
                           const QString& AUserName, const QString& APassword, const QString& ACharSetStr,
                           int APort) override;
    void SetSqLiteConfig();
    bool IsActive() const override;
    bool Ping() override;
    void Open() override;
    void Close() override;
    bool IsLocked() const override { return FConn->LockWait(); }
    int GetLockedWaitSec() const override { return FLockedWaitSec; }
    void SetLockedWaitSec(int v) override { FLockedWaitSec = v; }
    // Callbacks run on the alerter's thread.
    void EventAlertAddOrSet(const QString& AName, std::function<void()> AProc) override;
    void EventAlertRemove(const QString& AName) override;
    void EventAlertActive(bool AIsActive) override;
    int EventAlertCount() override;

    // Milliseconds of one wait step on the lock flag (1000).
    static int LockWaitStepMs;

private:
    void ensureAlerter();
    std::unique_ptr<TFDConnection> FConn;
    int FLockedWaitSec = -1;
    TConnectionDriver FConnectionDriver;
    std::unique_ptr<TFDEventAlerter> FEventAlert;
    std::map<QString, std::function<void()>> FEventAlertDic;
    std::mutex FEventAlertLock;
};

// The process-wide driver link (nullptr before the first configuration).
TFDDriverLink* FDDriverLink();
