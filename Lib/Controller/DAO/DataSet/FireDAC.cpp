/*
 * Runs statements and opens editable queries on one shared TFDConnection, which the constructor
 * demands and component() looks up afresh whenever a query is built. Transaction calls pass
 * straight on to the connection object. GetDataSet hands out queries that only record their edits,
 * and ApplyUpdates later takes such a query back and writes what it recorded. ApplyUpdates starts
 * no transaction, so a caller who wants all rows or none calls StartTransaction first.
 */
#include "Lib/Controller/DAO/DataSet/FireDAC.h"

#include "Lib/Controller/DAO/FDComponents.h"
#include "Lib/Exceptions.h"

TDSFireDAC::TDSFireDAC(IConnectionPtr AConn) : FConn(std::move(AConn)) {
    if (!FConn || !dynamic_cast<TFDConnection*>(FConn->GetConnection()))
        throw ELibException(QStringLiteral("TDSFireDAC.Create is expecting a TFDConnection"));
}

TFDConnection* TDSFireDAC::component() const {
    if (!FConn) throw ELibException(QStringLiteral("TDSFireDAC.GetDataSet.FConn=NIL"));
    auto* c = dynamic_cast<TFDConnection*>(FConn->GetConnection());
    if (!c) throw ELibException(QStringLiteral("TDSFireDAC.GetDataSet.FConn.Connection=NIL"));
    return c;
}

void TDSFireDAC::QryExec(const QString& AScript) {
    TFDQuery q(component());
    q.SQL << AScript;
    q.ExecSQL();
}

void TDSFireDAC::ConnExec(const QString& ASql) {
    FConn->Exec(ASql);
}

void TDSFireDAC::Commit() {
    FConn->Commit();
}

void TDSFireDAC::RollBack(const QString& AName) {
    FConn->RollBack(AName);
}

void TDSFireDAC::StartTransaction() {
    FConn->StartTransaction();
}

std::unique_ptr<TDataSet> TDSFireDAC::GetDataSet(const QString& ASql) {
    return GetDataSet(ASql, {});
}

std::unique_ptr<TDataSet> TDSFireDAC::GetDataSet(const QString& ASql, const std::vector<TValue>& AParams) {
    auto q = std::make_unique<TFDQuery>(component());
    q->DisableControls();
    // From here on posts and deletes are only logged in the query; without this each one would go
    // to the table at once.
    q->CachedUpdates = true;
    q->ParamValues = AParams;
    if (!ASql.trimmed().isEmpty()) {
        q->SQL << ASql;
        q->Open(); // an error frees the query and passes on
    }
    return q;
}

QDateTime TDSFireDAC::GetDateTime() {
    const QString driver = component()->DriverName.toLower();
    QString sql;
    if (driver == QLatin1String("fb"))
        sql = QStringLiteral("select cast('NOW' as timestamp) as LDateTime from rdb$database");
    else if (driver == QLatin1String("mysql"))
        sql = QStringLiteral("SELECT NOW() as LDateTime");
    else if (driver == QLatin1String("sqlite"))
        sql = QStringLiteral("SELECT datetime(CURRENT_TIMESTAMP, 'localtime') as LDateTime");
    auto ds = GetDataSet(sql);
    return ds->FieldByName(QStringLiteral("LDateTime")).AsDateTime();
}

int TDSFireDAC::ApplyUpdates(TDataSet& ADs) {
    auto* q = dynamic_cast<TFDQuery*>(&ADs);
    if (!q) throw ELibException(QStringLiteral("TDSFireDAC.ApplyUpdates is expecting a TFDQuery"));
    // A row still being edited is not in the log yet; posting it first puts it there.
    if ((q->State() == TDataSetState::Edit || q->State() == TDataSetState::Insert) && q->CachedUpdates)
        q->Post();
    FErrorApplyUpdates.clear();
    auto old = q->OnUpdateError;
    // trimmed() drops the line break before the first message: after A and B the text is A, line
    // break, B.
    q->OnUpdateError = [this](const QString& AMessage) {
        FErrorApplyUpdates = (FErrorApplyUpdates + QStringLiteral("\r\n") + AMessage).trimmed();
    };
    int errors = 0;
    try {
        // -1 sets no limit, so a failing row does not stop the later ones; failed changes stay
        // logged in the query.
        errors = q->ApplyUpdates(-1);
    } catch (...) {
        // The handler captures this object while the query belongs to the caller, so it must also
        // go on the error path.
        q->OnUpdateError = old;
        throw;
    }
    q->OnUpdateError = old;
    if (errors <= 0) return 0;
    if (!q->RowError().isEmpty()) FErrorApplyUpdates = q->RowError();
    throw ELibException(FErrorApplyUpdates);
}
