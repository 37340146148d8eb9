#pragma once
// Query executor of the common library, bound to one IConnection.

#include "Lib/Controller/DAO/IConnection.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <memory>
#include <vector>

class TDataSet;

class IDataSet {
public:
    virtual ~IDataSet() = default;
    virtual void QryExec(const QString& AScript) = 0;
    virtual void ConnExec(const QString& ASql) = 0;
    virtual void Commit() = 0;
    virtual void RollBack(const QString& AName) = 0;
    virtual void StartTransaction() = 0;
    // A new, open dataset reading in a transaction of its own; the caller owns it.
    virtual std::unique_ptr<TDataSet> GetDataSet(const QString& ASql) = 0;
    // The same with values bound to the parameters :P1, :P2, … in this order.
    virtual std::unique_ptr<TDataSet> GetDataSet(const QString& ASql, const std::vector<TValue>& AParams) = 0;
    virtual QDateTime GetDateTime() = 0;
    virtual int ApplyUpdates(TDataSet& ADs) = 0;
};

using IDataSetPtr = std::shared_ptr<IDataSet>;
