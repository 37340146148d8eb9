#pragma once
// SQLite database file over libsqlite3: statements with bound values, rows as TValues.

#include "platform/db/DataSet.h"

#include <QString>
#include <vector>

struct sqlite3;

class TSQLiteDatabase {
public:
    TSQLiteDatabase() = default;
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;
    ~TSQLiteDatabase();

    // Opens the file read-write; `create` makes a missing file.
    void Open(const QString& path, bool create = true);
    void Close();
    bool Connected() const { return m_db != nullptr; }
    // Milliseconds SQLite retries a locked file before it reports it busy.
    void SetBusyTimeout(int ms);

    // Runs one statement (or, without values, several separated by ';'); returns the changed rows.
    int Exec(const QString& sql, const std::vector<TValue>& values = {});
    struct Result {
        std::vector<TFieldDef> defs;
        std::vector<TDataSet::Row> rows;
    };
    // Runs one statement and reads all its rows.
    Result Query(const QString& sql, const std::vector<TValue>& values = {});
    int64_t LastInsertRowId() const;

private:
    [[noreturn]] void fail(const QString& what) const;
    sqlite3* m_db = nullptr;
};
