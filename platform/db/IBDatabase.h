#pragma once
// Firebird connection and transaction over the client library (embedded engine or server).

#include "platform/db/CustomConnection.h"
#include "platform/db/Value.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <source_location>
#include <vector>

class TIBTransaction;
class TIBStatementBase;
class TIBQuery;

// A Firebird error with the codes of the status vector.
class EIBError : public EDatabaseError {
public:
    EIBError(const QString& msg, int sqlCode, long ibErrorCode, std::vector<long> codes, QString sqlState);
    int SQLCode() const { return m_sqlCode; }
    // The first (most significant) Firebird error code, e.g. 335544665 for a unique-key violation.
    long IBErrorCode() const { return m_ibErrorCode; }
    const std::vector<long>& Codes() const { return m_codes; }
    bool HasCode(long code) const;
    const QString& SQLState() const { return m_sqlState; }

    // Throws when the status vector holds an error; `what` prefixes the message.
    static void Check(const intptr_t* status, const QString& what = {});

private:
    int m_sqlCode;
    long m_ibErrorCode;
    std::vector<long> m_codes;
    QString m_sqlState;
};

// A commit, rollback or start of a transaction while a TTransaktion unit is open on it: only the unit
// ends its work. The message says so in German and names the call and its caller (file:line).
class ETransaktionOffen : public EDatabaseError {
public:
    ETransaktionOffen(const QString& sAufruf, const std::source_location& wo);
    // "masterdata/mHSTAMM.cpp:724"
    const QString& Aufrufer() const { return m_aufrufer; }

private:
    QString m_aufrufer;
};

class TIBDatabase : public TCustomConnection {
public:
    TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;
    ~TIBDatabase() override;

    QString objectName;
    // A local file ("/path/TARVION.FDB", embedded engine) or "host/port:path" for a server.
    QString DatabaseName;
    // The name names a server ("host/port:file" or "host:file"): other users may work on the same data.
    bool Remote() const {
        const qsizetype colon = DatabaseName.indexOf(QLatin1Char(':'));
        return colon > 0 && !DatabaseName.startsWith(QLatin1Char('/'));
    }
    // "user_name=…", "password=…", "sql_role_name=…" lines. The connection's character set is always
    // UTF8 (the layer's texts are UTF-8); an "lc_ctype=…" line is kept for callers but has no effect.
    QStringList Params;
    bool LoginPrompt = false;
    TIBTransaction* DefaultTransaction = nullptr;

    std::function<void(TIBDatabase&)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    void Open();
    void Close();
    bool Connected() const override { return m_handle != 0; }
    void SetConnected(bool c) { c ? Open() : Close(); }

    // Value of a "name=value" line of Params (case-insensitive name).
    QString Param(const QString& name) const;
    void SetParam(const QString& name, const QString& value);

    // Runs one statement without parameters in `tr` (or the default transaction, started when needed).
    void ExecuteImmediate(const QString& sql, TIBTransaction* tr = nullptr);
    // GEN_ID(name, increment) in the default transaction.
    int64_t GenId(const QString& generator, int increment = 1);

    // Catalogue probes (in the default transaction).
    bool TableExists(const QString& table);
    bool ColumnExists(const QString& table, const QString& column);
    bool CollationExists(const QString& collation);
    bool ProcedureExists(const QString& procedure);
    bool GeneratorExists(const QString& generator);
    bool TriggerExists(const QString& trigger);
    bool IndexExists(const QString& index);
    // Character length of a text column; -1 when the column does not exist.
    int ColumnLength(const QString& table, const QString& column);
    QStringList TableNames();

    // Creates a new database file and closes it again.
    static void CreateDatabase(const QString& path, const QString& user, const QString& password,
                               const QString& charset = QStringLiteral("WIN1252"), int pageSize = 8192);
    // Removes a database that is not in use.
    static void DropDatabase(const QString& path, const QString& user, const QString& password);

    // Engine handles for the statement and service classes.
    unsigned int* handlePtr() { return &m_handle; }
    void registerStatement(TIBStatementBase* s) { m_statements.insert(s); }
    void unregisterStatement(TIBStatementBase* s) { m_statements.erase(s); }
    void registerTransaction(TIBTransaction* t) { m_transactions.insert(t); }
    void unregisterTransaction(TIBTransaction* t) { m_transactions.erase(t); }

private:
    TIBTransaction& defaultTr();
    int64_t scalarInt(const QString& sql, const QStringList& args);
    unsigned int m_handle = 0;
    // Prepared one-value queries (generators, catalogue probes), kept for reuse.
    std::map<QString, std::unique_ptr<TIBQuery>> m_scalars;
    std::set<TIBStatementBase*> m_statements;
    std::set<TIBTransaction*> m_transactions;
};

class TIBTransaction {
public:
    TIBTransaction() = default;
    explicit TIBTransaction(TIBDatabase* db) { SetDefaultDatabase(db); }
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;
    ~TIBTransaction();

    QString objectName;
    // "read_committed", "rec_version", "nowait", "wait", "read", "write", "concurrency", "consistency".
    QStringList Params{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                       QStringLiteral("nowait")};

    TIBDatabase* DefaultDatabase() const { return m_db; }
    void SetDefaultDatabase(TIBDatabase* db);

    // While a TTransaktion unit is open on the transaction these refuse with ETransaktionOffen naming
    // `wo`: the unit's Commit() or its end decides about its work, nothing else ends or restarts it.
    void StartTransaction(std::source_location wo = std::source_location::current());
    void Commit(std::source_location wo = std::source_location::current());
    void Rollback(std::source_location wo = std::source_location::current());
    void CommitRetaining(std::source_location wo = std::source_location::current());
    void RollbackRetaining(std::source_location wo = std::source_location::current());
    bool InTransaction() const { return m_handle != 0; }
    bool Active() const { return InTransaction(); }
    // A TTransaktion unit is open on the transaction.
    bool EinheitOffen() const { return m_einheiten > 0; }
    // Starts the transaction when it is not active.
    void EnsureStarted(std::source_location wo = std::source_location::current()) {
        if (!InTransaction()) StartTransaction(wo);
    }

    unsigned int* handlePtr() { return &m_handle; }
    // Called when the database closes: the engine handle is gone.
    void forget() { m_handle = 0; }

private:
    friend class TTransaktion;
    friend class TIBDatabase;
    void pruefeKeineEinheit(const char* sAufruf, const std::source_location& wo) const;
    void starten();
    void beenden(bool bBehalten);
    void beendenRetaining(bool bBehalten);
    TIBDatabase* m_db = nullptr;
    unsigned int m_handle = 0;
    int m_einheiten = 0; // open TTransaktion units on this transaction
};
