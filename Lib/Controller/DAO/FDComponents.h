#pragma once
// Connection, query and event alerter of the library's second database driver: a Firebird server over
// TCP/IP (driver name "FB") or a SQLite file (driver name "SQLite"), configured by name=value
// parameters ("Server", "Port", "User_Name", "Password", "CharacterSet", "Database", "OpenMode").

#include "platform/db/CustomConnection.h"
#include "platform/db/DataSet.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TIBDatabase;
class TIBTransaction;
class TSQLiteDatabase;

// The table after the FROM of a select's outer level ("" when none is found).
QString SqlSelectTable(const QString& ASql);
// Catalogue query of a Firebird table's primary-key columns (parameter :P1, the table name).
extern const char* const FirebirdPrimaryKeySql;
// Primary-key columns of a Firebird table, read in `tr`.
QStringList FirebirdPrimaryKey(TIBDatabase& db, TIBTransaction& tr, const QString& table);

// The process-wide client-library setting of the driver.
class TFDDriverLink {
public:
    enum class TKind { Firebird, SQLite };
    explicit TFDDriverLink(TKind k) : Kind(k) {}
    TKind Kind;
    QString VendorLib;
    bool ThreadSafe = false;
};

class TFDConnection : public TCustomConnection {
public:
    TFDConnection();
    ~TFDConnection() override;

    QString DriverName;
    QStringList Params;
    bool LoginPrompt = false;
    bool LockModePessimistic = false;

    QString Param(const QString& name) const;
    void SetParam(const QString& name, const QString& value);

    void Open();
    void Close();
    bool Connected() const override;
    bool Ping();

    // Runs a statement; values bind to the parameters :P1, :P2, … in this order. Outside a transaction
    // the statement commits at once.
    int ExecSQL(const QString& sql, const std::vector<TValue>& values = {});
    struct TResult {
        std::vector<TFieldDef> defs;
        std::vector<TDataSet::Row> rows;
    };
    TResult Select(const QString& sql, const std::vector<TValue>& values = {});

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The lock flag: set by the user of the connection while its transaction runs.
    bool TryLockWait() { return !FLockWait.exchange(true); }
    void ClearLockWait() { FLockWait = false; }
    bool LockWait() const { return FLockWait; }

    bool IsFirebird() const;
    bool IsSQLite() const;
    // Engine objects of an open connection (nullptr for the other driver).
    TIBDatabase* Firebird() const { return FFb.get(); }
    TSQLiteDatabase* SQLite() const { return FLite.get(); }
    // Primary-key columns of a table (empty when it has none).
    QStringList PrimaryKey(const QString& table);
    // Quotes an identifier for the driver.
    QString Quote(const QString& name) const;

private:
    void requireOpen() const;
    std::unique_ptr<TIBDatabase> FFb;
    std::unique_ptr<TIBTransaction> FFbTr;
    std::unique_ptr<TSQLiteDatabase> FLite;
    bool FLiteInTr = false;
    std::atomic<bool> FLockWait{false};
    mutable std::recursive_mutex FMutex;
};

// A query of the second driver. With cached updates, posts and deletes are kept until ApplyUpdates
// writes them to the table the select reads (keyed by its primary key, else by all old values).
class TFDQuery : public TDataSet {
public:
    explicit TFDQuery(TFDConnection* conn = nullptr) : FConn(conn) {}
    QStringList SQL;
    bool CachedUpdates = false;
    // Values of the parameters :P1, :P2, … of the select.
    std::vector<TValue> ParamValues;
    // Called for each row that fails to apply.
    std::function<void(const QString& AMessage)> OnUpdateError;

    void SetConnection(TFDConnection* c) { FConn = c; }
    TFDConnection* GetConnection() const { return FConn; }
    void ExecSQL();
    // Writes the cached changes; returns the number of rows that failed (their changes stay cached).
    int ApplyUpdates(int AMaxErrors = -1);
    int ChangeCount() const { return static_cast<int>(FChanges.size()); }
    // Message of the last failing row of ApplyUpdates, empty when none failed.
    QString RowError() const { return FRowError; }
    QString UpdateTable() const;

protected:
    void DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) override;
    void DoPost(bool inserting, const Row& oldRow, Row& row) override;
    void DoDelete(const Row& row) override;

private:
    enum class TKind { Insert, Modify, Delete };
    struct TChange {
        TKind Kind;
        Row Old, New;
    };
    void apply(const TChange& c, const QString& table, const QStringList& keys);
    TFDConnection* FConn;
    std::vector<TChange> FChanges;
    QString FRowError;
};

// Firebird event alerts on a connection; callbacks run on the alerter's own thread.
class TFDEventAlerter {
public:
    explicit TFDEventAlerter(TFDConnection* conn) : FConn(conn) {}
    ~TFDEventAlerter();
    QStringList Names;
    std::function<void(const QString& AEventName)> OnAlert;
    bool Active() const { return FActive; }
    // Registers the names on the server; a SQLite connection has no events.
    void SetActive(bool a);

private:
    friend struct TFDEventAlerterAccess;
    void run(std::vector<QByteArray> names);
    TFDConnection* FConn;
    bool FActive = false;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FFired = false;
    std::vector<unsigned char> FResult;
    long FEventId = 0;
};
