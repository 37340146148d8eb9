/*
 * Declares the Firebird dataset source, whose transactions are bracketed by a lock so that one
 * thread at a time runs one on the shared connection.
 */
#pragma once
// IDataSet over a TDMInterBaseConnection.

#include "Lib/Controller/DAO/IDataSet.h"

#include <mutex>

class TDSInterBase : public IDataSet {
public:
    // Throws when the connection holds no Firebird database.
    explicit TDSInterBase(IConnectionPtr AConn);
    ~TDSInterBase() override;

    IConnectionPtr GetConn() const { return FConn; }
    void SetConn(IConnectionPtr c) { FConn = std::move(c); }

    void QryExec(const QString& AScript) override;
    void ConnExec(const QString& ASql) override;
    void Commit() override;
    void RollBack(const QString& AName) override;
    void StartTransaction() override;
    std::unique_ptr<TDataSet> GetDataSet(const QString& ASql) override;
    std::unique_ptr<TDataSet> GetDataSet(const QString& ASql, const std::vector<TValue>& AParams) override;
    QDateTime GetDateTime() override;
    int ApplyUpdates(TDataSet& ADs) override;

private:
    IConnectionPtr FConn;
    // StartTransaction locks it and Commit or RollBack unlocks it, so both ends must run on the
    // same thread.
    std::recursive_mutex FCritSect;
};
