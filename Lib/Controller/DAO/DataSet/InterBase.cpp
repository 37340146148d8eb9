#include "Lib/Controller/DAO/DataSet/InterBase.h"

#include "Lib/Controller/DAO/FDComponents.h"
#include "Lib/Exceptions.h"
#include "platform/db/IBQuery.h"

namespace {
// A query reading in a transaction of its own, which it owns.
class TOwnTransactionQuery : public TIBQuery {
public:
    explicit TOwnTransactionQuery(TIBDatabase* db) : m_tr(std::make_unique<TIBTransaction>(db)) {
        SetDatabase(db);
        SetTransaction(m_tr.get());
    }
    ~TOwnTransactionQuery() override {
        Close();
        Unprepare();
        if (m_tr->InTransaction()) m_tr->Commit();
    }
    TIBTransaction& OwnTransaction() { return *m_tr; }

private:
    std::unique_ptr<TIBTransaction> m_tr;
};
} // namespace

TDSInterBase::TDSInterBase(IConnectionPtr AConn) : FConn(std::move(AConn)) {
    if (!FConn || !dynamic_cast<TIBDatabase*>(FConn->GetConnection()))
        throw ELibException(QStringLiteral("TDSInterBase.Create is expecting a TIBDatabase"));
}

TDSInterBase::~TDSInterBase() {
    // Waits for a transaction that another thread still runs.
    std::lock_guard<std::recursive_mutex> wait(FCritSect);
}

void TDSInterBase::QryExec(const QString&) {
    throw ELibException(QStringLiteral("TDSInterBase.QryExec not implemented yet"));
}

void TDSInterBase::ConnExec(const QString& ASql) {
    FConn->Exec(ASql);
}

void TDSInterBase::StartTransaction() {
    FCritSect.lock();
    try {
        FConn->StartTransaction();
    } catch (...) {
        FCritSect.unlock();
        throw;
    }
}

void TDSInterBase::Commit() {
    FCritSect.unlock();
    FConn->Commit();
}

void TDSInterBase::RollBack(const QString& AName) {
    FCritSect.unlock();
    FConn->RollBack(AName);
}

std::unique_ptr<TDataSet> TDSInterBase::GetDataSet(const QString& ASql) {
    return GetDataSet(ASql, {});
}

std::unique_ptr<TDataSet> TDSInterBase::GetDataSet(const QString& ASql, const std::vector<TValue>& AParams) {
    auto q = std::make_unique<TOwnTransactionQuery>(static_cast<TIBDatabase*>(FConn->GetConnection()));
    q->SetSQL(ASql);
    for (size_t i = 0; i < AParams.size(); ++i)
        q->ParamByName(QStringLiteral("P%1").arg(i + 1)).Assign(AParams[i]);
    q->Open(); // an error frees the query and passes on
    // Edits of a single-table select are written in the query's own transaction, keyed by the primary key.
    const QString table = SqlSelectTable(ASql);
    if (!table.isEmpty()) {
        const QStringList keys = FirebirdPrimaryKey(*q->Database(), q->OwnTransaction(), table);
        if (!keys.isEmpty()) q->SetUpdateTable(table, keys.join(QLatin1Char(';')));
    }
    return q;
}

QDateTime TDSInterBase::GetDateTime() {
    auto ds = GetDataSet(QStringLiteral("select current_timestamp as LDateTime from rdb$database"));
    return ds->FieldByName(QStringLiteral("LDateTime")).AsDateTime();
}

int TDSInterBase::ApplyUpdates(TDataSet& ADs) {
    // Edits were written by the dataset's own statements; make them durable in its transaction.
    ADs.CheckBrowseMode();
    if (auto* q = dynamic_cast<TOwnTransactionQuery*>(&ADs)) q->OwnTransaction().CommitRetaining();
    return 0;
}
