#pragma once
// The family app's local SQLite database: file location, schema, zip backups (at most 20) and restore,
// over one pooled connection of the process.

#include "Lib/Controller/DAO/Connection/Pool.h"

#include <QStringList>

class TFDConnection;

class TDAODatabaseDomira24 {
public:
    static constexpr int MaxBackups = 20;
    // "Daten/[<name>_]database.db" below the program folder; creates "Daten".
    static QString Database(const QString& AFileName = QString());
    static void CreateDatabaseFile(const QString& AFileName = QString());
    static void CreateUpdateDatabase();
    static QString DatabaseBackupPath();
    // Full paths, sorted by name (oldest first).
    static QStringList DatabaseBackupFiless();
    // Writes the new archive first, then removes the oldest beyond 20.
    static void DatabaseBackupCreate();
    // Unpacks into a temporary file beside the database and renames it over the file.
    static void DatabaseBackupRestore(int AIndex);
    static void FkEnable();
    static void FkDisable();
    static void TriggerEnable();
    static void TriggerDisable();
    static bool CheckIntegrity();
    static void Disconnect();
    static void ReleaseConnection();

    // The pooled item (taken from the pool on first use) and its open component.
    static TPoolConnectionItemPtr Item();
    static TFDConnection& Connection();
};
