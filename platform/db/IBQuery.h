#pragma once
// Prepared Firebird statements with named parameters, and the datasets built on them.

#include "platform/db/DataSet.h"
#include "platform/db/IBDatabase.h"

#include <map>
#include <memory>

// A statement parameter, addressed by name (":IONR" or "IONR") or by position.
class TParam {
public:
    explicit TParam(QString name) : m_name(std::move(name)) {}
    const QString& Name() const { return m_name; }

    bool IsNull() const { return m_value.IsNull(); }
    void Clear() { m_value.Clear(); }
    int AsInteger() const { return m_value.AsInteger(); }
    QString AsString() const { return m_value.AsString(); }
    double AsFloat() const { return m_value.AsFloat(); }
    Currency AsCurrency() const { return m_value.AsCurrency(); }
    QDateTime AsDateTime() const { return m_value.AsDateTime(); }

    void SetAsInteger(int64_t v) { fresh().SetAsInteger(v); }
    void SetAsString(const QString& v) { fresh().SetAsString(v); }
    void SetAsFloat(double v) { fresh().SetAsFloat(v); }
    void SetAsCurrency(Currency v) { fresh().SetAsCurrency(v); }
    void SetAsDateTime(const QDateTime& v) { fresh().SetAsDateTime(v); }
    void SetAsDate(const QDate& v) { fresh().SetAsDate(v); }
    void SetAsBytes(const QByteArray& v) { fresh().SetAsBytes(v); }
    void SetAsMemo(const QString& v) {
        m_value = TValue(TFieldType::Memo);
        m_value.SetAsString(v);
    }
    void SetAsBoolean(bool v) { fresh().SetAsBoolean(v); }
    void SetValue(const QVariant& v) { fresh().SetAsVariant(v); }
    void Assign(const TValue& v) { m_value = v; }
    const TValue& value() const { return m_value; }

private:
    // A new assignment decides the parameter's type anew.
    TValue& fresh() {
        m_value = TValue();
        return m_value;
    }
    QString m_name;
    TValue m_value;
};

// Prepared statement state shared by the query classes.
class TIBStatementBase {
public:
    virtual ~TIBStatementBase();
    void databaseClosing();
    void databaseGone();

protected:
    friend class TIBDatabase;
    struct Impl;
    TIBStatementBase();
    std::unique_ptr<Impl> d;
};

// Query over one statement. A select reads all rows at Open; other statements run with ExecSQL.
// Optional insert/modify/delete/refresh statements make it editable (parameters :FIELD and :OLD_FIELD).
// A row another user has changed (or is changing) since it was read, in a column this post changes too.
// The dataset stays in its edit state with the user's values; a second post writes them over the other
// user's values of those columns.
class ESatzKonflikt : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TIBQuery : public TDataSet, public TIBStatementBase {
public:
    TIBQuery();
    explicit TIBQuery(TIBDatabase* db, TIBTransaction* tr = nullptr);
    ~TIBQuery() override;

    void SetDatabase(TIBDatabase* db);
    TIBDatabase* Database() const;
    void SetTransaction(TIBTransaction* tr);
    TIBTransaction* Transaction() const;

    void SetSQL(const QString& sql);
    // Sets the text unless the query holds it already; then preparation and parameter values stay.
    // Not after changes to the tables the statement reads.
    void SetSQLIfChanged(const QString& sql);
    const QString& SQL() const;
    // Off: the text is sent as it stands (no ":name" parsing), e.g. for procedure bodies.
    bool ParamCheck = true;

    int ParamCount() const;
    TParam& Param(int i);
    TParam& ParamByName(const QString& name);
    TParam* FindParam(const QString& name);

    void Prepare();
    void Unprepare();
    bool Prepared() const;
    // Prepares the statement and tells whether it is a select (the engine's statement type).
    bool IsSelect();
    // Prepares the statement; the names of its result columns (aliases where given).
    QStringList OutputNames();
    // Runs a statement that returns no rows (or the output row of EXECUTE PROCEDURE, then readable by
    // fields).
    void ExecSQL();
    int RowsAffected() const;

    QString InsertSQL, ModifySQL, DeleteSQL, RefreshSQL;
    // Set: asked before a new row is written; true (the table holds the row as it stands already)
    // makes the post write nothing.
    std::function<bool(const Row& row)> Gespeichert;
    // Generates the missing insert/modify/delete statements from the dataset's fields that are
    // columns of `table`, keyed by `keyFields` (separated by ';'), on the first post or delete.
    void SetUpdateTable(const QString& table, const QString& keyFields);
    // The insert statement a post of a new row runs: InsertSQL, generated first when missing (the
    // dataset must be open).
    const QString& ErzeugteInsertSQL() {
        generateUpdateSQL();
        return InsertSQL;
    }

protected:
    void DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) override;
    void DoOpenOhneZeilen(std::vector<TFieldDef>& defs) override;
    void DoPost(bool inserting, const Row& oldRow, Row& row) override;
    void DoDelete(const Row& row) override;

private:
    void runUpdate(std::unique_ptr<TIBQuery>& stmt, const QString& sql, const Row* oldRow, const Row* newRow);
    void refreshRow(Row& row);
    void generateUpdateSQL();
    // Through a server other users may have changed the row since it was read: the columns this post
    // leaves alone take their stored values, a column both changed differently raises ESatzKonflikt.
    void mitGespeichertemAbgleichen(Row& row);
    std::unique_ptr<TIBQuery> m_lock;
    QString changedColumnsSQL(const Row& oldRow, const Row& row) const;
    QString m_updateTable;
    QStringList m_modColumns;
    QString m_modGeneriert; // the generated ModifySQL; a text set in its place is used as it stands
    bool m_genIns = false, m_genMod = false, m_genDel = false;
    void dropGenerated();
    QStringList m_keyFields;
    std::unique_ptr<TIBQuery> m_ins, m_mod, m_del, m_ref;
    struct UpdateMap {
        QString sql;
        size_t defs = 0;
        unsigned gen = 0;
        std::vector<int> idx;
    };
    std::map<const TIBQuery*, UpdateMap> m_updateMaps;
};

// A command: ExecQuery runs any statement; a select is then read with Eof/Next/FieldByName.
class TIBSQL : public TIBQuery {
public:
    using TIBQuery::TIBQuery;
    void ExecQuery();
};

// Editable dataset with select, insert, modify, delete and refresh statements.
class TIBDataSet : public TIBQuery {
public:
    using TIBQuery::TIBQuery;
    void SetSelectSQL(const QString& sql) { SetSQL(sql); }
    const QString& SelectSQL() const { return SQL(); }
};
