#pragma once
// SQLite utilities on a connection of the second driver: pragmas, catalogue queries, schema changes,
// integrity check and creation of an empty file.

#include "platform/db/DataSet.h"

#include <QString>
#include <memory>

class TFDConnection;

class TMobileDatabase {
public:
    static void ExecSql(TFDConnection& AConnection, const QString& ASql);
    static void QryExecSql(TFDConnection& AConnection, const QString& ASql);
    // The opening operations return a query with all rows fetched, positioned on the first.
    static std::unique_ptr<TDataSet> GetTables(TFDConnection& AConnection);
    static std::unique_ptr<TDataSet> GetTriggers(TFDConnection& AConnection);
    static std::unique_ptr<TDataSet> GetTableInfo(TFDConnection& AConnection, const QString& ATable);
    static std::unique_ptr<TDataSet> GetForeignKey(TFDConnection& AConnection, const QString& ATable);
    static void AddField(TFDConnection& AConnection, const QString& ATable, const QString& AField,
                         const QString& AType, const QString& AOptions);
    // Creates an empty file when none exists; an existing file is left alone.
    static void CreateDatabase(const QString& AFullPath);
    static void FkEnable(TFDConnection& AConnection);
    static void FkDisable(TFDConnection& AConnection);
    static void TriggerEnable(TFDConnection& AConnection);
    static void TriggerDisable(TFDConnection& AConnection);
    // True when the check's first value is "ok" (any case).
    static bool CheckIntegrity(TFDConnection& AConnection);

    static QString QuoteIdentifier(const QString& AName);
};
