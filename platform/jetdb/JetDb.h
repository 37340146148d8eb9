#pragma once
// Reader of Microsoft Jet 4 desktop database files (the earlier version's data) over libmdb.
// The file is opened read-only; a table is read whole into a memory table with typed fields and real
// NULLs. Values are decoded from the stored bytes (dates from their day number, texts from UCS-2 in
// UTF-16, memos of any length), so neither the locale nor MDBICONV changes what is read.

#include "platform/memdata/MemData.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

// An error of the reader; the message is German and names the file, table or column.
class EJetError : public std::runtime_error {
public:
    explicit EJetError(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& Message() const { return m_msg; }

private:
    QString m_msg;
};

class TJetDatabase {
public:
    TJetDatabase() = default;
    ~TJetDatabase();
    TJetDatabase(const TJetDatabase&) = delete;
    TJetDatabase& operator=(const TJetDatabase&) = delete;

    // Opens the file read-only; EJetError when it is missing or not a Jet database.
    void Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_mdb != nullptr; }
    const QString& FileName() const { return m_path; }

    // Names of the user tables.
    QStringList TableNames();
    // Column names of a table, in their order; EJetError when the table does not exist.
    QStringList ColumnNames(const QString& table);

    // Reads the table into `out` (closed, fields replaced, then opened). Fields keep the source names;
    // types: Text/Memo String, Date/Time DateTime, Currency Numeric(4), Numeric with its scale, Double
    // and Single Float, Byte/Integer/Long Integer, Boolean Boolean, OLE/binary Blob.
    // Every name of `required` must be a column (compared without regard to case, also of umlauts),
    // else EJetError naming the table and the column.
    void ReadTable(const QString& table, TdxMemData& out, const QStringList& required = {});

private:
    struct Table;
    void* m_mdb = nullptr; // MdbHandle
    QString m_path;
};

// Case-insensitive comparison of column names (umlauts included).
bool JetSameName(const QString& a, const QString& b);
