/*
 * Declares a Firebird connection that pairs one database with one transaction, each either owned
 * or borrowed. Setters for host, port, user and the like just fill fields, which the database
 * created by the constructor reads when it connects.
 */
#pragma once
// IConnection over the program's Firebird connection and transaction.

#include "Lib/Controller/DAO/IConnection.h"
#include "platform/db/IBDatabase.h"

#include <mutex>
#include <thread>

class TDMInterBaseConnection : public IConnection {
public:
    TDMInterBaseConnection();
    ~TDMInterBaseConnection() override;

    void Exec(const QString& ASql) override;
    void Commit() override;
    void RollBack(const QString& AName) override;
    void StartTransaction() override;
    // The covariant return type spares callers of this class a cast from TCustomConnection.
    TIBDatabase* GetConnection() override;
    // Takes a database owned by somebody else; a database created here is freed first. Anything but a
    // TIBDatabase raises EDatabaseError.
    void SetConnection(TCustomConnection* Value) override;
    TIBTransaction* GetTransaction() const { return FTransaction; }
    // Value stays the caller's property and must live as long as it is used here; an owned
    // transaction is deleted first. After nullptr, Exec raises and the other transaction calls do
    // nothing.
    void SetTransaction(TIBTransaction* Value);
    TConnectionDriver GetConnectionDriver() const override { return TConnectionDriver::cdFirebird; }
    QString GetHost() const override { return FHost; }
    void SetHost(const QString& v) override { FHost = v; }
    int GetPort() const override { return FPort; }
    void SetPort(int v) override { FPort = v; }
    QString GetUserName() const override { return FUserName; }
    void SetUserName(const QString& v) override { FUserName = v; }
    QString GetPassword() const override { return FPassword; }
    void SetPassword(const QString& v) override { FPassword = v; }
    QString GetCharSetStr() const override { return FCharSetStr; }
    void SetCharSetStr(const QString& v) override { FCharSetStr = v; }
    QString GetDataBase() const override { return FDataBase; }
    void SetDataBase(const QString& v) override { FDataBase = v; }
    QString GetPathBin() const override;
    void SetPathBin(const QString& v) override;
    void SetFirebirdConfig(const QString& ADatabase, const QString& APathBin, const QString& AHost,
                           const QString& AUserName, const QString& APassword, const QString& ACharSetStr,
                           int APort) override;
    bool IsActive() const override;
    bool Ping() override;
    void Open() override;
    void Close() override;
    bool IsLocked() const override;
    int GetLockedWaitSec() const override { return FLockedWaitSec; }
    // The value is merely stored; StartTransaction in this class does not wait.
    void SetLockedWaitSec(int v) override { FLockedWaitSec = v; }
    void EventAlertAddOrSet(const QString& AName, std::function<void()> AProc) override;
    void EventAlertRemove(const QString& AName) override;
    void EventAlertActive(bool AIsActive) override;
    int EventAlertCount() override;

private:
    // Both flags are true only for the objects the constructor made. The setters turn them off
    // when something is swapped in, and nothing turns them on again.
    bool FFreeConn = true;
    bool FFreeTransaction = true;
    TIBDatabase* FConn = nullptr;
    TIBTransaction* FTransaction = nullptr;
    mutable std::mutex FCritSecConn;
    // The thread that constructed the object, which need not be the program's main thread;
    // GetConnection skips the mutex for it.
    std::thread::id FMainThread;
    int FLockedWaitSec = -1;
    QString FHost;
    int FPort = 0;
    QString FUserName, FPassword, FCharSetStr, FDataBase;
};
