/*
 * Wraps SQLite housekeeping in static functions that keep no state and work on the connection the
 * caller passes in. Statements without a result go to the connection directly or through a
 * short-lived query, while catalogue reads go through openAll and return a query the caller owns.
 * Database errors are not caught here but reach the caller.
 */
#include "Lib/Controller/DAO/Database.h"

#include "Lib/Controller/DAO/FDComponents.h"

#include <QFile>

namespace {
std::unique_ptr<TDataSet> openAll(TFDConnection& c, const QString& sql) {
    auto q = std::make_unique<TFDQuery>(&c);
    q->SQL << sql;
    q->Open();
    // Going to the end and back makes sure all rows are fetched and leaves the query on the first
    // one.
    q->Last();
    q->First();
    return q;
}
} // namespace

// Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
QString TMobileDatabase::QuoteIdentifier(const QString& AName) {
    QString n = AName;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void TMobileDatabase::ExecSql(TFDConnection& AConnection, const QString& ASql) {
    AConnection.ExecSQL(ASql);
}

void TMobileDatabase::QryExecSql(TFDConnection& AConnection, const QString& ASql) {
    TFDQuery q(&AConnection);
    q.SQL << ASql;
    q.ExecSQL();
}

std::unique_ptr<TDataSet> TMobileDatabase::GetTables(TFDConnection& AConnection) {
    // SQLite takes the double-quoted word as text because sqlite_master has no column of that
    // name.
    return openAll(AConnection, QStringLiteral("select name from sqlite_master where type = \"table\""));
}

std::unique_ptr<TDataSet> TMobileDatabase::GetTriggers(TFDConnection& AConnection) {
    return openAll(AConnection, QStringLiteral("select * from sqlite_master where type = \"trigger\""));
}

std::unique_ptr<TDataSet> TMobileDatabase::GetTableInfo(TFDConnection& AConnection, const QString& ATable) {
    return openAll(AConnection, QStringLiteral("pragma table_info(%1)").arg(QuoteIdentifier(ATable)));
}

std::unique_ptr<TDataSet> TMobileDatabase::GetForeignKey(TFDConnection& AConnection, const QString& ATable) {
    return openAll(AConnection, QStringLiteral("pragma foreign_key_list(%1)").arg(QuoteIdentifier(ATable)));
}

// Table, field, type and options enter the statement unchanged, so a name that needs quotes must
// come in already quoted, for instance by QuoteIdentifier.
void TMobileDatabase::AddField(TFDConnection& AConnection, const QString& ATable, const QString& AField,
                               const QString& AType, const QString& AOptions) {
    ExecSql(AConnection, QStringLiteral("alter table ") + ATable + QStringLiteral(" add column ") + AField +
                             QLatin1Char(' ') + AType + QLatin1Char(' ') + AOptions + QLatin1Char(';'));
}

void TMobileDatabase::CreateDatabase(const QString& AFullPath) {
    // This test has to come first: opening with WriteOnly would cut an existing database to zero
    // bytes.
    if (QFile::exists(AFullPath)) return;
    QFile f(AFullPath);
    if (!f.open(QIODevice::WriteOnly))
        throw EDatabaseError(
            QStringLiteral("Die Datei %1 lässt sich nicht anlegen: %2").arg(AFullPath, f.errorString()));
}

void TMobileDatabase::FkEnable(TFDConnection& AConnection) {
    ExecSql(AConnection, QStringLiteral("PRAGMA foreign_keys = ON"));
}

void TMobileDatabase::FkDisable(TFDConnection& AConnection) {
    ExecSql(AConnection, QStringLiteral("PRAGMA foreign_keys = OFF"));
}

// Only stores a text in the Trigger column of SystemConfig; the triggers themselves stay defined.
void TMobileDatabase::TriggerEnable(TFDConnection& AConnection) {
    ExecSql(AConnection, QStringLiteral("UPDATE SYSTEMCONFIG SET TRIGGER = 'TRUE';"));
}

void TMobileDatabase::TriggerDisable(TFDConnection& AConnection) {
    ExecSql(AConnection, QStringLiteral("UPDATE SYSTEMCONFIG SET TRIGGER = 'FALSE';"));
}

bool TMobileDatabase::CheckIntegrity(TFDConnection& AConnection) {
    auto q = openAll(AConnection, QStringLiteral("pragma integrity_check"));
    // A healthy database answers with the single row "ok"; no answer at all counts as failed.
    if (q->FieldCount() == 0 || q->IsEmpty()) return false;
    return q->Fields(0).AsString().toLower() == QLatin1String("ok");
}
