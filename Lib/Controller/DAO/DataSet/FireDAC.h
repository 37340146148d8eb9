#pragma once
// IDataSet over a TDMFireDACConnection: queries with cached updates, written by ApplyUpdates.

#include "Lib/Controller/DAO/IDataSet.h"

class TFDConnection;

class TDSFireDAC : public IDataSet {
public:
    // Throws when the connection's component is no TFDConnection.
    explicit TDSFireDAC(IConnectionPtr AConn);

    IConnectionPtr GetConn() const { return FConn; }
    void QryExec(const QString& AScript) override;
    void ConnExec(const QString& ASql) override;
    void Commit() override;
    void RollBack(const QString& AName) override;
    void StartTransaction() override;
    // A blank statement gives a closed, empty query. The query comes with its controls disabled.
    std::unique_ptr<TDataSet> GetDataSet(const QString& ASql) override;
    std::unique_ptr<TDataSet> GetDataSet(const QString& ASql, const std::vector<TValue>& AParams) override;
    QDateTime GetDateTime() override;
    // Writes the cached changes of a query of this driver; raises with the collected messages when rows fail.
    int ApplyUpdates(TDataSet& ADs) override;

private:
    TFDConnection* component() const;
    IConnectionPtr FConn;
    QString FErrorApplyUpdates;
};
