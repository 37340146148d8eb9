/*
 * Gives Firebird and SQLite one common connection, query and event interface. TFDConnection holds
 * at most one of the two engines, chosen by DriverName when it opens, and each operation branches
 * on that under a recursive mutex. TFDQuery reads complete results through Select, logs or writes
 * edits, and turns each change into an insert, update or delete through ExecSQL. Finding the table
 * and its primary key for those statements is the job of SqlSelectTable and PrimaryKey.
 * TFDEventAlerter waits for Firebird events on a thread of its own, using the handle of an open
 * connection.
 */
#include "Lib/Controller/DAO/FDComponents.h"

#include "Lib/Utils.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/sqlite/Sqlite.h"
#include "platform/sys/CrashReport.h"

#include <QRegularExpression>
#include <ibase.h>

// Returns the first table after the outer "from", with its quotes if it has any, or an empty
// string. In "select a, (select max(b) from t) from Orders" first "(b)" and then the whole
// sub-select disappear, which leaves Orders.
QString SqlSelectTable(const QString& ASql) {
    // Nested brackets (sub-selects, function calls) are cut out first.
    QString s = ASql;
    static const QRegularExpression inner(QStringLiteral("\\([^()]*\\)"));
    // Each pass removes the innermost pairs, so the loop ends when none is left; an unpaired
    // bracket does not match and stays.
    while (s.contains(inner))
        s.replace(inner, QStringLiteral(" "));
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+(\"(?:[^\"]|\"\")+\"|[\\w$]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(s);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Used by FirebirdPrimaryKey and TFDConnection::PrimaryKey. The columns come in key order, trimmed
// because the catalogue pads names with blanks.
const char* const FirebirdPrimaryKeySql =
    "select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
    "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = :P1 and "
    "c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by s.RDB$FIELD_POSITION";

// Firebird stores unquoted names in upper case, and the catalogue is compared literally: orders
// becomes ORDERS, while "My""T" loses its outer quotes and becomes My"T.
static QString catalogueName(const QString& table) {
    if (table.startsWith(QLatin1Char('"')))
        return table.mid(1, table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return table.toUpper();
}

// Reads within the caller's transaction and leaves it to the caller to end it. The list is empty
// when the table has no primary key.
QStringList FirebirdPrimaryKey(TIBDatabase& db, TIBTransaction& tr, const QString& table) {
    TIBQuery q(&db, &tr);
    q.SetSQL(QString::fromLatin1(FirebirdPrimaryKeySql));
    q.ParamByName(QStringLiteral("P1")).SetAsString(catalogueName(table));
    q.Open();
    QStringList keys;
    for (q.First(); !q.Eof(); q.Next())
        keys << q.Fields(0).AsString().trimmed();
    return keys;
}

// ---- TFDConnection ---------------------------------------------------------------------------------

TFDConnection::TFDConnection() = default;

TFDConnection::~TFDConnection() {
    try {
        Close();
    } catch (...) {
        // A destructor has no one to tell; the members' destructors close the connection once more.
    }
}

// The first entry with this name counts, in any case of letters. A missing entry and an empty
// value look the same to the caller.
QString TFDConnection::Param(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& l : Params)
        if (l.startsWith(prefix, Qt::CaseInsensitive)) return l.mid(prefix.size());
    return {};
}

// Replaces the first matching entry rather than adding a second one, because Param would never see
// the later entry.
void TFDConnection::SetParam(const QString& name, const QString& value) {
    const QString prefix = name + QLatin1Char('=');
    for (QString& l : Params)
        if (l.startsWith(prefix, Qt::CaseInsensitive)) {
            l = prefix + value;
            return;
        }
    Params << prefix + value;
}

bool TFDConnection::IsFirebird() const {
    return DriverName.compare(QLatin1String("FB"), Qt::CaseInsensitive) == 0;
}

bool TFDConnection::IsSQLite() const {
    return DriverName.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

bool TFDConnection::Connected() const {
    // The mutex must be recursive: Open, Ping and others call this while they already hold it.
    std::lock_guard<std::recursive_mutex> l(FMutex);
    return (FFb && FFb->Connected()) || (FLite && FLite->Connected());
}

// Does nothing when already connected. The engine is stored in its member only after it has
// opened, so a failed attempt leaves the object closed.
void TFDConnection::Open() {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    if (Connected()) return;
    if (IsFirebird()) {
        auto db = std::make_unique<TIBDatabase>();
        const QString server = Param(QStringLiteral("Server"));
        const QString port = Param(QStringLiteral("Port"));
        const QString file = Param(QStringLiteral("Database"));
        // Three forms result: "file", "server:file" and "server/port:file". A port without a
        // server is ignored.
        db->DatabaseName = server.isEmpty() ? file
                           : port.isEmpty() ? server + QLatin1Char(':') + file
                                            : server + QLatin1Char('/') + port + QLatin1Char(':') + file;
        db->Params << "user_name=" + Param(QStringLiteral("User_Name"))
                   << "password=" + Param(QStringLiteral("Password"));
        if (const QString cs = Param(QStringLiteral("CharacterSet")); !cs.isEmpty())
            db->Params << "lc_ctype=" + cs;
        db->Open();
        // This object only stands ready; it is started by StartTransaction, and whether it runs
        // decides in ExecSQL and Select if a statement gets a transaction of its own.
        FFbTr = std::make_unique<TIBTransaction>(db.get());
        db->DefaultTransaction = FFbTr.get();
        FFb = std::move(db);
    } else if (IsSQLite()) {
        auto lite = std::make_unique<TSQLiteDatabase>();
        // Any OpenMode but ReadWrite, a missing one included, passes true as the second argument.
        const QString mode = Param(QStringLiteral("OpenMode"));
        lite->Open(Param(QStringLiteral("Database")),
                   mode.compare(QLatin1String("ReadWrite"), Qt::CaseInsensitive) != 0);
        lite->SetBusyTimeout(5000);
        FLite = std::move(lite);
        FLiteInTr = false;
    } else {
        throw EDatabaseError(QStringLiteral("Unbekannter Datenbanktreiber \"%1\".").arg(DriverName));
    }
}

// Uncommitted work is dropped, not saved. Calling it on a closed connection does nothing.
void TFDConnection::Close() {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    if (FFb) {
        if (FFbTr && FFbTr->InTransaction()) {
            try {
                FFbTr->Rollback();
            } catch (...) {
                // The connection closes below; the engine drops what the transaction held.
                Lib::TUtils::EventLog(QStringLiteral("Datenbankverbindung: Zurücksetzen vor dem Schließen "
                                                     "fehlgeschlagen: ") +
                                      tsys::CurrentExceptionText());
            }
        }
        // The transaction was built on this database object, so it is freed before it.
        FFb->Close();
        FFbTr.reset();
        FFb.reset();
    }
    // No explicit rollback is needed here, as SQLite rolls an open transaction back when its
    // connection closes.
    if (FLite) {
        FLite->Close();
        FLite.reset();
        FLiteInTr = false;
    }
}

void TFDConnection::requireOpen() const {
    if (!Connected()) throw EDatabaseError(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet."));
}

// Sends a real statement, since only an answer shows that the connection still works. A database
// error becomes false; other exceptions pass through.
bool TFDConnection::Ping() {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    if (!Connected()) return false;
    try {
        Select(IsFirebird() ? QStringLiteral("select 1 from rdb$database") : QStringLiteral("select 1"));
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

namespace {
// The first value belongs to the parameter P1, the second to P2, so statements have to number
// their parameters from 1.
void bindParams(TIBQuery& q, const std::vector<TValue>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        q.ParamByName(QStringLiteral("P%1").arg(i + 1)).Assign(values[i]);
}
} // namespace

// Returns the number of affected rows, but for Firebird statements without values it is 0 whatever
// they did; apply() takes this into account.
int TFDConnection::ExecSQL(const QString& sql, const std::vector<TValue>& values) {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    requireOpen();
    if (FLite) return FLite->Exec(sql, values);
    auto run = [&](TIBTransaction* tr) {
        if (values.empty()) {
            FFb->ExecuteImmediate(sql, tr);
            return 0;
        }
        TIBQuery q(FFb.get(), tr);
        q.SetSQL(sql);
        bindParams(q, values);
        q.ExecSQL();
        return q.RowsAffected();
    };
    // Inside a transaction started by the caller the statement joins it, and committing stays with
    // the caller. Otherwise it runs in a short one that is committed at once.
    if (FFbTr->InTransaction()) return run(FFbTr.get());
    TIBTransaction tr(FFb.get());
    tr.StartTransaction();
    try {
        const int n = run(&tr);
        tr.Commit();
        return n;
    } catch (...) {
        // The check is needed because the error may have come when the transaction was no longer
        // running.
        if (tr.InTransaction()) tr.Rollback();
        throw;
    }
}

// Copies all rows into the result, so the caller can use them without the lock, a cursor or even
// an open connection.
TFDConnection::TResult TFDConnection::Select(const QString& sql, const std::vector<TValue>& values) {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    requireOpen();
    TResult r;
    if (FLite) {
        auto q = FLite->Query(sql, values);
        r.defs = std::move(q.defs);
        r.rows = std::move(q.rows);
        return r;
    }
    // A read outside a running transaction uses the local one, which is ended below so that it
    // does not stay open on the server.
    const bool own = !FFbTr->InTransaction();
    TIBTransaction local(FFb.get());
    TIBQuery q(FFb.get(), own ? &local : FFbTr.get());
    q.SetSQL(sql);
    bindParams(q, values);
    q.Open();
    r.defs = q.FieldDefs();
    for (q.First(); !q.Eof(); q.Next())
        r.rows.push_back(q.CurrentRow());
    // The cursor lives in the transaction and is therefore closed before the commit.
    q.Close();
    if (own && local.InTransaction()) local.Commit();
    return r;
}

// Transactions do not nest: a second call has no effect, and the first Commit or Rollback ends
// everything.
void TFDConnection::StartTransaction() {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    requireOpen();
    if (FLite) {
        // The flag is set only after BEGIN has succeeded. It knows nothing of a BEGIN sent through
        // ExecSQL.
        if (!FLiteInTr) FLite->Exec(QStringLiteral("BEGIN"));
        FLiteInTr = true;
    } else if (!FFbTr->InTransaction()) {
        FFbTr->StartTransaction();
    }
}

void TFDConnection::Commit() {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    requireOpen();
    if (FLite) {
        // If COMMIT throws, for instance because the file is busy, the flag stays true, so that
        // Rollback still has something to undo.
        if (FLiteInTr) FLite->Exec(QStringLiteral("COMMIT"));
        FLiteInTr = false;
    } else if (FFbTr->InTransaction()) {
        FFbTr->Commit();
    }
}

void TFDConnection::Rollback() {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    requireOpen();
    if (FLite) {
        if (FLiteInTr) {
            // Cleared first because SQLite may already have rolled back by itself after an error;
            // ROLLBACK then fails, but the object does not stay stuck in a transaction.
            FLiteInTr = false;
            FLite->Exec(QStringLiteral("ROLLBACK"));
        }
    } else if (FFbTr->InTransaction()) {
        FFbTr->Rollback();
    }
}

bool TFDConnection::InTransaction() const {
    std::lock_guard<std::recursive_mutex> l(FMutex);
    if (FLite) return FLiteInTr;
    return FFbTr && FFbTr->InTransaction();
}

// For Firebird CUSTOMER_ID stays bare, while Name must be quoted or it would be read as NAME. For
// SQLite each name is quoted, with inner quotes doubled.
QString TFDConnection::Quote(const QString& name) const {
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (IsFirebird() && plain.match(name).hasMatch()) return name;
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QStringList TFDConnection::PrimaryKey(const QString& table) {
    TValue t(TFieldType::String);
    t.SetAsString(IsFirebird() ? catalogueName(table) : QString(table).remove(QLatin1Char('"')));
    const TResult r = Select(
        IsFirebird() ? QString::fromLatin1(FirebirdPrimaryKeySql)
                     : QStringLiteral("select name from pragma_table_info(:P1) where pk > 0 order by pk"),
        {t});
    QStringList keys;
    for (const auto& row : r.rows)
        keys << row.at(0).AsString().trimmed();
    return keys;
}

// ---- TFDQuery --------------------------------------------------------------------------------------

void TFDQuery::ExecSQL() {
    if (!FConn) throw EDatabaseError(QStringLiteral("TFDQuery: keine Verbindung."));
    // Joined by line breaks, so that a "--" comment in one line does not swallow the next.
    FConn->ExecSQL(SQL.join(QLatin1Char('\n')));
}

void TFDQuery::DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) {
    if (!FConn) throw EDatabaseError(QStringLiteral("TFDQuery: keine Verbindung."));
    auto r = FConn->Select(SQL.join(QLatin1Char('\n')), ParamValues);
    defs = std::move(r.defs);
    rows = std::move(r.rows);
    // Opening again discards changes that were not applied; when Select throws, this line is not
    // reached and the log survives.
    FChanges.clear();
}

QString TFDQuery::UpdateTable() const {
    return SqlSelectTable(SQL.join(QLatin1Char(' ')));
}

// Two nulls count as equal here, unlike in SQL; otherwise a row with an empty field would not be
// found again in the log.
static bool sameRow(const TDataSet::Row& a, const TDataSet::Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].IsNull() != b[i].IsNull() || (!a[i].IsNull() && !(a[i] == b[i]))) return false;
    return true;
}

// Without CachedUpdates the change is written at once; with it the change only enters FChanges,
// where ApplyUpdates finds it.
void TFDQuery::DoPost(bool inserting, const Row& oldRow, Row& row) {
    if (!CachedUpdates) {
        const QString table = UpdateTable();
        apply({inserting ? TKind::Insert : TKind::Modify, oldRow, row}, table, FConn->PrimaryKey(table));
        return;
    }
    if (inserting) {
        FChanges.push_back({TKind::Insert, {}, row});
        return;
    }
    // A row already in the log keeps its entry and its Old values. If a field goes from 1 to 2 and
    // then to 3, one entry with Old 1 and New 3 remains, and its condition still matches the
    // stored row.
    for (auto& c : FChanges)
        if (c.Kind != TKind::Delete && sameRow(c.New, oldRow)) {
            c.New = row;
            return;
        }
    FChanges.push_back({TKind::Modify, oldRow, row});
}

void TFDQuery::DoDelete(const Row& row) {
    if (!CachedUpdates) {
        const QString table = UpdateTable();
        apply({TKind::Delete, row, {}}, table, FConn->PrimaryKey(table));
        return;
    }
    for (auto it = FChanges.begin(); it != FChanges.end(); ++it) {
        if (it->Kind == TKind::Delete || !sameRow(it->New, row)) continue;
        // An insert that was never written simply vanishes. A modified row becomes a delete with
        // its original values, since the table still holds those.
        if (it->Kind == TKind::Insert)
            FChanges.erase(it);
        else
            *it = {TKind::Delete, it->Old, {}};
        // Leaving at once is required, as erase has made the iterator invalid.
        return;
    }
    FChanges.push_back({TKind::Delete, row, {}});
}

// Builds one statement with bound values. For Firebird, table T with key ID 3 and A changed from 5
// to 7 gives "update T set A = :P1 where ID = :P2" with the values 7 and 3.
void TFDQuery::apply(const TChange& c, const QString& table, const QStringList& keys) {
    if (!FConn) throw EDatabaseError(QStringLiteral("TFDQuery: keine Verbindung."));
    if (table.isEmpty()) throw EDatabaseError(QStringLiteral("Die Tabelle der Abfrage ist nicht bekannt."));
    std::vector<TValue> values;
    // Stores the value and returns its placeholder in one step, so numbers and positions cannot
    // drift apart.
    auto param = [&](const TValue& v) {
        values.push_back(v);
        return QStringLiteral(":P%1").arg(values.size());
    };
    auto where = [&]() {
        QStringList parts;
        for (int i = 0; i < FieldCount(); ++i) {
            const TFieldDef& d = m_defs[i];
            // Without a primary key all columns but memos and blobs identify the row. The old
            // values are used, because the key itself may have been changed.
            const bool isKey = keys.isEmpty() ? d.Type != TFieldType::Memo && d.Type != TFieldType::Blob
                                              : keys.contains(d.Name, Qt::CaseInsensitive);
            if (!isKey || d.Calculated) continue;
            // In SQL "= null" is never true, so an empty value needs its own form and takes no
            // parameter.
            if (c.Old[i].IsNull())
                parts << FConn->Quote(d.Name) + QStringLiteral(" is null");
            else
                parts << FConn->Quote(d.Name) + QStringLiteral(" = ") + param(c.Old[i]);
        }
        return parts.join(QStringLiteral(" and "));
    };
    QString sql;
    if (c.Kind == TKind::Insert) {
        QStringList cols, ps;
        // Null fields are left out, which lets the column defaults of the table take effect.
        for (int i = 0; i < FieldCount(); ++i)
            if (!m_defs[i].Calculated && !c.New[i].IsNull()) {
                cols << FConn->Quote(m_defs[i].Name);
                ps << param(c.New[i]);
            }
        // One arg() call with all texts replaces them in a single pass, so a %1 inside a name is
        // not taken for a placeholder.
        sql = QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, cols.join(QStringLiteral(", ")), ps.join(QStringLiteral(", ")));
    } else if (c.Kind == TKind::Modify) {
        QStringList sets;
        for (int i = 0; i < FieldCount(); ++i) {
            if (m_defs[i].Calculated) continue;
            const bool same =
                c.Old[i].IsNull() == c.New[i].IsNull() && (c.New[i].IsNull() || c.Old[i] == c.New[i]);
            if (!same) sets << FConn->Quote(m_defs[i].Name) + QStringLiteral(" = ") + param(c.New[i]);
        }
        // A post that changed nothing sends no statement.
        if (sets.isEmpty()) return;
        sql =
            QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), where());
    } else {
        sql = QStringLiteral("delete from %1 where %2").arg(table, where());
    }
    const int n = FConn->ExecSQL(sql, values);
    // No affected row means that someone else deleted or changed it. The test on values excludes
    // deletes whose condition holds only "is null" parts, as Firebird then reports 0 even on
    // success.
    if (c.Kind != TKind::Insert && n == 0 && !values.empty())
        throw EDatabaseError(
            QStringLiteral("Der Datensatz in %1 wurde nicht gefunden oder inzwischen geändert.").arg(table));
}

// Applies the log in order and returns the number of failures. Written entries leave the log,
// failed ones stay for another call. Without a transaction started by the caller each change is
// committed by itself.
int TFDQuery::ApplyUpdates(int AMaxErrors) {
    FRowError.clear();
    const QString table = UpdateTable();
    const QStringList keys = FChanges.empty() ? QStringList() : FConn->PrimaryKey(table);
    int errors = 0;
    for (auto it = FChanges.begin(); it != FChanges.end();) {
        try {
            apply(*it, table, keys);
            it = FChanges.erase(it);
        } catch (const EDatabaseError& e) {
            ++errors;
            FRowError = e.Message();
            if (OnUpdateError) OnUpdateError(e.Message());
            ++it;
            // A limit of 0 stops at the first failure, 2 at the third, and a negative one never.
            if (AMaxErrors >= 0 && errors > AMaxErrors) break;
        }
    }
    return errors;
}

// ---- TFDEventAlerter -------------------------------------------------------------------------------

TFDEventAlerter::~TFDEventAlerter() {
    // The thread uses this object and must have ended before the members go; destroying a joinable
    // std::thread would also end the program.
    SetActive(false);
}

namespace {
void eventCallback(void* arg, ISC_USHORT length, const ISC_UCHAR* updated);
}

// Lets the plain callback function, whose form the client library dictates, reach the members of
// the alerter.
struct TFDEventAlerterAccess {
    static void deliver(TFDEventAlerter* a, ISC_USHORT length, const ISC_UCHAR* updated) {
        std::lock_guard<std::mutex> l(a->FMutex);
        // The buffer belongs to the client library, so its content is copied during the call. A
        // cancelled registration may report no data, yet it still has to set FFired below.
        if (updated && length > 0) a->FResult.assign(updated, updated + length);
        a->FFired = true;
        a->FCond.notify_all();
    }
};

namespace {
void eventCallback(void* arg, ISC_USHORT length, const ISC_UCHAR* updated) {
    TFDEventAlerterAccess::deliver(static_cast<TFDEventAlerter*>(arg), length, updated);
}
} // namespace

void TFDEventAlerter::SetActive(bool a) {
    if (a == FActive) return;
    if (!a) {
        FStop = true;
        {
            // Taking the lock after setting FStop makes sure the thread either sees the flag
            // before it waits or is already waiting and gets the signal.
            std::lock_guard<std::mutex> l(FMutex);
            FCond.notify_all();
        }
        // There is no thread to join when the alerter was switched on without names or an open
        // connection.
        if (FThread.joinable()) FThread.join();
        FActive = false;
        return;
    }
    if (Names.isEmpty() || !FConn || !FConn->Firebird() || !FConn->Firebird()->Connected()) {
        FActive = true; // registered once the connection serves events
        return;
    }
    // The thread gets its own copy of the names and so does not touch Names while it runs.
    std::vector<QByteArray> names;
    for (const QString& n : Names)
        names.push_back(n.toUtf8());
    FStop = false;
    FFired = false;
    FActive = true;
    FThread = std::thread([this, names] { run(names); });
}

void TFDEventAlerter::run(std::vector<QByteArray> names) {
    // The server takes at most 15 names per registration block.
    if (names.size() > 15) names.resize(15);
    // These pointers lead into the byte arrays of names, which must not be changed or resized from
    // here on.
    std::vector<ISC_SCHAR*> ptrs;
    for (auto& n : names)
        ptrs.push_back(n.data());
    ISC_SCHAR* eventBuf = nullptr;
    ISC_SCHAR* resultBuf = nullptr;
    ptrs.resize(15, nullptr); // the block reads as many names as it is told
    ISC_UCHAR* eb = nullptr;
    ISC_UCHAR* rb = nullptr;
    // Allocates both buffers and returns their length; they are released with isc_free at the end.
    const ISC_USHORT len = static_cast<ISC_USHORT>(isc_event_block(
        &eb, &rb, static_cast<ISC_USHORT>(names.size()), ptrs[0], ptrs[1], ptrs[2], ptrs[3], ptrs[4], ptrs[5],
        ptrs[6], ptrs[7], ptrs[8], ptrs[9], ptrs[10], ptrs[11], ptrs[12], ptrs[13], ptrs[14]));
    eventBuf = reinterpret_cast<ISC_SCHAR*>(eb);
    resultBuf = reinterpret_cast<ISC_SCHAR*>(rb);
    isc_db_handle* db = FConn->Firebird()->handlePtr();
    ISC_STATUS status[20];
    bool first = true;
    ISC_LONG id = 0;
    while (!FStop) {
        {
            std::lock_guard<std::mutex> l(FMutex);
            // Reset before registering, because the callback may come at once and a later reset
            // would lose it.
            FFired = false;
        }
        // A registration serves one callback only, so each round of the loop makes a new one.
        if (isc_que_events(status, db, &id, static_cast<short>(len),
                           reinterpret_cast<const ISC_UCHAR*>(eventBuf), eventCallback, this)) {
            break; // the connection is gone
        }
        std::unique_lock<std::mutex> l(FMutex);
        FCond.wait(l, [this] { return FFired || FStop; });
        if (FStop && !FFired) {
            l.unlock();
            isc_cancel_events(status, db, &id);
            // A cancelled registration may still call back once; wait a moment for it.
            std::unique_lock<std::mutex> w(FMutex);
            FCond.wait_for(w, std::chrono::milliseconds(200), [this] { return FFired; });
            break;
        }
        // Copied under the lock, as the callback writes FResult from another thread, and limited
        // to the length of the buffer.
        std::copy(FResult.begin(), FResult.begin() + std::min<size_t>(FResult.size(), len), resultBuf);
        l.unlock();
        ISC_ULONG counts[20] = {};
        // Counts what was added since the last round and takes the new state over into eventBuf
        // for the next registration. OnAlert then runs on this thread without the lock; a handler
        // must not call SetActive(false), which would wait for its own thread.
        isc_event_counts(counts, static_cast<short>(len), reinterpret_cast<ISC_UCHAR*>(eventBuf),
                         reinterpret_cast<const ISC_UCHAR*>(resultBuf));
        // The first answer only reports the counts so far.
        if (!first && OnAlert)
            for (size_t i = 0; i < names.size(); ++i)
                if (counts[i] > 0) OnAlert(QString::fromUtf8(names[i]));
        first = false;
    }
    // Both exits by break and the normal end of the loop come through here, so the buffers are
    // freed once.
    isc_free(eventBuf);
    isc_free(resultBuf);
}
