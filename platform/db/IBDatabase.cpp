/*
 * Connects to a Firebird database through the C API, controls transactions and answers small
 * catalogue queries. Open() turns Params into a parameter buffer and keeps the attachment handle;
 * starten() does the same for a transaction. EIBError::Check() turns the status vector of a failed
 * call into an exception. The database keeps sets of its statements and transactions, so Close()
 * can end running work before detaching and the destructor can release what is left. While a unit
 * is open (m_einheiten above 0), the public calls that start or end a transaction throw
 * ETransaktionOffen; beenden() does not look at units.
 */
#include "platform/db/IBDatabase.h"

#include "platform/db/IBQuery.h"
#include "platform/db/IcuSuche.h"

#include <ibase.h>

#include <QFile>

namespace {

// One entry of the parameter buffer: tag, length, data. The length is a single byte, so a value of
// 300 bytes goes in as length 255 with its first 255 bytes. Length and data must agree, or the
// bytes left over would be read as further tags.
QByteArray dpbString(char tag, const QByteArray& v) {
    QByteArray b;
    b.append(tag);
    b.append(static_cast<char>(std::min<qsizetype>(v.size(), 255)));
    b.append(v.left(255));
    return b;
}

// Each fb_interpret() call formats one message and moves pv on, returning 0 at the end. Working on
// the copy pv leaves the caller's status pointer at the start of the vector.
QString statusText(const ISC_STATUS* status) {
    QStringList parts;
    char buf[1024];
    const ISC_STATUS* pv = status;
    while (fb_interpret(buf, sizeof buf, &pv) > 0)
        parts << QString::fromUtf8(buf);
    return parts.join(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------- EIBError

EIBError::EIBError(const QString& msg, int sqlCode, long ibErrorCode, std::vector<long> codes,
                   QString sqlState)
    : EDatabaseError(msg), m_sqlCode(sqlCode), m_ibErrorCode(ibErrorCode), m_codes(std::move(codes)),
      m_sqlState(std::move(sqlState)) {}

// Looks through the whole list because a general code often comes first, with the specific cause
// behind it.
bool EIBError::HasCode(long code) const {
    for (long c : m_codes)
        if (c == code) return true;
    return false;
}

// Throws if the status vector reports an error and returns quietly otherwise; a successful call
// leaves 0 in the second slot. The optional text is put in front of the server's messages.
void EIBError::Check(const intptr_t* status, const QString& what) {
    if (!(status[0] == 1 && status[1] > 0)) return;
    std::vector<long> codes;
    // Walk the vector collecting the error codes (isc_arg_gds entries).
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        // An entry is a kind followed by one value, except isc_arg_cstring, which is followed by a
        // length and a pointer. Skipping one slot too few there would take the pointer for the
        // next kind.
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(*p++));
        else if (kind == isc_arg_cstring)
            p += 2;
        else
            p++;
    }
    char state[FB_SQLSTATE_SIZE] = {0};
    fb_sqlstate(state, status);
    const int sqlCode = isc_sqlcode(status);
    QString msg = statusText(status);
    if (!what.isEmpty()) msg = what + QStringLiteral(":\n") + msg;
    throw EIBError(msg, sqlCode, codes.empty() ? 0 : codes.front(), codes, QString::fromLatin1(state));
}

// ---------------------------------------------------------------- ETransaktionOffen

namespace {
// The folder and name of the source file: "masterdata/mHSTAMM.cpp:724".
QString aufrufer(const std::source_location& wo) {
    // Backslashes become slashes first, so paths of either style are cut alike. In "a/b/c.cpp" the
    // last two slashes are at 3 and 1, and the text from 2 on is "b/c.cpp". A path with fewer than
    // two slashes is kept whole.
    const QString f = QString::fromUtf8(wo.file_name()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype letzter = f.lastIndexOf(QLatin1Char('/'));
    const qsizetype davor = letzter > 0 ? f.lastIndexOf(QLatin1Char('/'), letzter - 1) : -1;
    return f.mid(davor + 1) + QLatin1Char(':') + QString::number(wo.line());
}
} // namespace

ETransaktionOffen::ETransaktionOffen(const QString& sAufruf, const std::source_location& wo)
    : EDatabaseError(QStringLiteral("Ein Arbeitsschritt ist noch nicht abgeschlossen: er wird nur als Ganzes "
                                    "gespeichert oder verworfen, nicht zwischendurch.\n(%1 in %2)")
                         .arg(sAufruf, aufrufer(wo))),
      m_aufrufer(aufrufer(wo)) {}

// ---------------------------------------------------------------- TIBDatabase

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase() {
    // The cached queries use this database, so they go while it is still complete.
    m_scalars.clear();
    try {
        Close();
    } catch (...) {
        // A destructor has no one to tell; the statements and transactions are cut loose below all the same.
    }
    // The loops run over copies, because SetDefaultDatabase(nullptr) unregisters the transaction
    // and so changes the set being walked.
    for (TIBStatementBase* s : std::set<TIBStatementBase*>(m_statements))
        s->databaseGone();
    for (TIBTransaction* t : std::set<TIBTransaction*>(m_transactions))
        t->SetDefaultDatabase(nullptr);
}

// Returns the text after the first '=' of the first line with this name, untrimmed; names are
// compared without regard to case or surrounding blanks. A missing name and an empty value both
// give an empty result.
QString TIBDatabase::Param(const QString& name) const {
    for (const QString& l : Params) {
        const int eq = l.indexOf('=');
        if (eq > 0 && l.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return l.mid(eq + 1);
    }
    return {};
}

// Replaces the first line with that name, or adds one. It changes the list only: an open
// connection keeps the settings it was made with.
void TIBDatabase::SetParam(const QString& name, const QString& value) {
    for (QString& l : Params) {
        const int eq = l.indexOf('=');
        if (eq > 0 && l.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            l = name + '=' + value;
            return;
        }
    }
    Params << name + '=' + value;
}

// The buffer must begin with its version byte, followed by the entries. Lines with other names
// than the three handled here are ignored.
void TIBDatabase::Open() {
    if (Connected()) return;
    if (BeforeConnect) BeforeConnect(*this);
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    // The presence of this tag tells the client library that the file name is UTF-8, matching the
    // toUtf8() below.
    dpb.append(dpbString(isc_dpb_utf8_filename, QByteArray()));
    for (const QString& l : Params) {
        const int eq = l.indexOf('=');
        const QString key = (eq > 0 ? l.left(eq) : l).trimmed().toLower();
        const QByteArray val = (eq > 0 ? l.mid(eq + 1) : QString()).toUtf8();
        if (key == "user_name")
            dpb.append(dpbString(isc_dpb_user_name, val));
        else if (key == "password")
            dpb.append(dpbString(isc_dpb_password, val));
        else if (key == "sql_role_name")
            dpb.append(dpbString(isc_dpb_sql_role_name, val));
    }
    // Statement texts, parameters and results are UTF-8 throughout this layer, so the connection is
    // UTF8 whatever an lc_ctype line asks for; the server converts to the columns' character sets.
    dpb.append(dpbString(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8")));
    const QByteArray name = DatabaseName.toUtf8();
    // The ICU libraries on hand, read before the engine's first search for them.
    IcuSuche::Vorhanden();
    ISC_STATUS_ARRAY st;
    isc_db_handle h = 0;
    isc_attach_database(st, static_cast<short>(name.size()), name.constData(), &h,
                        static_cast<short>(dpb.size()), dpb.constData());
    EIBError::Check(st);
    // Stored only after the check, so a failed attach leaves the object closed and AfterConnect is
    // not called.
    m_handle = h;
    if (AfterConnect) AfterConnect(*this);
}

// Ends running transactions, then detaches. BeforeDisconnect runs while the connection still
// works, AfterDisconnect when the handle is gone.
void TIBDatabase::Close() {
    if (!Connected()) return;
    if (BeforeDisconnect) BeforeDisconnect(*this);
    for (TIBStatementBase* s : std::set<TIBStatementBase*>(m_statements))
        s->databaseClosing();
    // Pending work is kept, but not the work of an open unit: that one only its Commit() keeps.
    for (TIBTransaction* t : std::set<TIBTransaction*>(m_transactions)) {
        if (t->InTransaction()) {
            try {
                // Calls beenden() directly, because Commit() and Rollback() would throw inside an
                // open unit. If the commit fails a rollback is tried, and if that fails too the
                // transaction is merely forgotten, so one bad transaction does not keep the
                // connection from closing.
                t->beenden(!t->EinheitOffen());
            } catch (const EIBError&) {
                try {
                    t->beenden(false);
                } catch (const EIBError&) {
                    t->forget();
                }
            }
        }
    }
    ISC_STATUS_ARRAY st;
    isc_db_handle h = m_handle;
    isc_detach_database(st, &h);
    m_handle = 0;
    // Transaction handles mean nothing once the attachment is gone, so none may be left behind.
    for (TIBTransaction* t : m_transactions)
        t->forget();
    if (AfterDisconnect) AfterDisconnect(*this);
}

// Starts the default transaction if it is not running and leaves it running; ending it is up to
// the caller.
TIBTransaction& TIBDatabase::defaultTr() {
    if (!DefaultTransaction)
        throw EDatabaseError(QStringLiteral("%1: Keine Standard-Transaktion zugewiesen.").arg(objectName));
    DefaultTransaction->EnsureStarted();
    return *DefaultTransaction;
}

// Runs a statement without parameters or result rows, in the given transaction or the default one.
// It does not commit. The length 0 in the call means that the text ends at its null byte.
void TIBDatabase::ExecuteImmediate(const QString& sql, TIBTransaction* tr) {
    if (!Connected()) throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht verbunden."));
    TIBTransaction& t = tr ? *tr : defaultTr();
    t.EnsureStarted();
    const QByteArray s = sql.toUtf8();
    ISC_STATUS_ARRAY st;
    isc_dsql_execute_immediate(st, &m_handle, t.handlePtr(), 0, s.constData(), SQL_DIALECT_V6, nullptr);
    EIBError::Check(st);
}

// Returns the first column of the first row as a number, 0 when there is no row. The query is kept
// under its SQL text so that repeated calls can use the same object; variable parts therefore
// belong in args and not in the text.
int64_t TIBDatabase::scalarInt(const QString& sql, const QStringList& args) {
    std::unique_ptr<TIBQuery>& slot = m_scalars[sql];
    if (!slot) {
        // The new slot already counts here: with 64 entries present, the next text makes 65 and
        // empties the cache. The second call then starts from an empty map, so the recursion goes
        // one level deep.
        if (m_scalars.size() > 64) { // bounded: one entry per generator and probe is the rule
            m_scalars.clear();
            return scalarInt(sql, args);
        }
        slot = std::make_unique<TIBQuery>();
        slot->SetDatabase(this);
        slot->SetSQL(sql);
    }
    TIBQuery& q = *slot;
    // Set on each call, since the default transaction may have been exchanged after the query was
    // cached.
    q.SetTransaction(&defaultTr());
    for (int i = 0; i < args.size(); ++i)
        q.Param(i).SetAsString(args[i]);
    q.Open();
    const int64_t v = q.Eof() ? 0 : q.Fields(0).AsLargeInt();
    q.Close();
    return v;
}

// Advances the generator by increment and returns its new value; an increment of 0 reads it
// without changing it. Generators stand outside transaction control, so a rollback does not give a
// number back.
int64_t TIBDatabase::GenId(const QString& generator, int increment) {
    // The generator name is an identifier, not a value: allow only identifier characters.
    for (QChar c : generator)
        if (!(c.isLetterOrNumber() || c == '_' || c == '$'))
            throw EDatabaseError(QStringLiteral("Ungültiger Generatorname: %1").arg(generator));
    // The cast gives the parameter a type, which the server could not infer from a bare
    // placeholder. Passing the increment as a parameter also keeps one cached text per generator.
    return scalarInt(QStringLiteral("SELECT GEN_ID(%1, CAST(? AS BIGINT)) FROM RDB$DATABASE").arg(generator),
                     {QString::number(increment)});
}

// The server upper-cases the name, as it does with unquoted identifiers, so an object created with
// a quoted lower-case name is not found; the other existence checks work the same way.
// RDB$RELATIONS lists views too, so a view also counts here.
bool TIBDatabase::TableExists(const QString& table) {
    return scalarInt(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = upper(?)"),
                     {table}) > 0;
}

bool TIBDatabase::ColumnExists(const QString& table, const QString& column) {
    return scalarInt(
               QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = upper(?) "
                              "and RDB$FIELD_NAME = upper(?)"),
               {table, column}) > 0;
}

bool TIBDatabase::CollationExists(const QString& collation) {
    return scalarInt(
               QStringLiteral("select count(*) from RDB$COLLATIONS where RDB$COLLATION_NAME = upper(?)"),
               {collation}) > 0;
}

bool TIBDatabase::ProcedureExists(const QString& procedure) {
    return scalarInt(
               QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = upper(?)"),
               {procedure}) > 0;
}

bool TIBDatabase::GeneratorExists(const QString& generator) {
    return scalarInt(
               QStringLiteral("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = upper(?)"),
               {generator}) > 0;
}

bool TIBDatabase::TriggerExists(const QString& trigger) {
    return scalarInt(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = upper(?)"),
                     {trigger}) > 0;
}

bool TIBDatabase::IndexExists(const QString& index) {
    return scalarInt(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = upper(?)"),
                     {index}) > 0;
}

// Length in characters for text columns, otherwise the field length in bytes. The existence check
// comes first because scalarInt() returns 0 when there is no row, which could not be told from a
// length.
int TIBDatabase::ColumnLength(const QString& table, const QString& column) {
    if (!ColumnExists(table, column)) return -1;
    return static_cast<int>(scalarInt(
        QStringLiteral(
            "select coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) from RDB$RELATION_FIELDS rf "
            "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "where rf.RDB$RELATION_NAME = upper(?) and rf.RDB$FIELD_NAME = upper(?)"),
        {table, column}));
}

QStringList TIBDatabase::TableNames() {
    // A local query, since the cached ones deliver a single number. A null system flag counts as a
    // user object, trim() removes the blank padding of the catalogue's names, and views are
    // included.
    TIBQuery q;
    q.SetDatabase(this);
    q.SetTransaction(&defaultTr());
    q.SetSQL(QStringLiteral(
        "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "order by 1"));
    QStringList l;
    for (q.Open(); !q.Eof(); q.Next())
        l << q.Fields(0).AsString();
    return l;
}

void TIBDatabase::CreateDatabase(const QString& path, const QString& user, const QString& password,
                                 const QString& charset, int pageSize) {
    // The character set is placed in the statement without quotes, so it is limited to identifier
    // characters; path, user and password are quoted and have their apostrophes doubled.
    for (QChar c : charset)
        if (!(c.isLetterOrNumber() || c == '_'))
            throw EDatabaseError(QStringLiteral("Ungültiger Zeichensatz: %1").arg(charset));
    QString p = path;
    p.replace('\'', QStringLiteral("''"));
    QString u = user;
    u.replace('\'', QStringLiteral("''"));
    QString pw = password;
    pw.replace('\'', QStringLiteral("''"));
    // Both values are inserted by one arg() call, and the later parts are formatted separately
    // before being appended. A "%2" inside a path or password is thus not mistaken for a
    // placeholder.
    QString sql = QStringLiteral("CREATE DATABASE '%1' USER '%2'").arg(p, u);
    if (!password.isEmpty()) sql += QStringLiteral(" PASSWORD '%1'").arg(pw);
    sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET %2").arg(pageSize).arg(charset);
    const QByteArray s = sql.toUtf8();
    ISC_STATUS_ARRAY st;
    // Both handles start at 0: the statement itself creates the attachment. It is detached at the
    // end, so the caller connects through Open() as usual.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(st, &db, &tr, 0, s.constData(), SQL_DIALECT_V6, nullptr);
    EIBError::Check(st, QStringLiteral("Die Datenbank %1 konnte nicht angelegt werden").arg(path));
    isc_detach_database(st, &db);
}

// Dropping needs an attachment to the database itself, hence the temporary TIBDatabase. When
// opening or dropping fails, the EIBError reaches the caller.
void TIBDatabase::DropDatabase(const QString& path, const QString& user, const QString& password) {
    TIBDatabase db;
    db.DatabaseName = path;
    db.Params << "user_name=" + user;
    if (!password.isEmpty()) db.Params << "password=" + password;
    db.Open();
    ISC_STATUS_ARRAY st;
    isc_drop_database(st, db.handlePtr());
    EIBError::Check(st);
    *db.handlePtr() = 0;
}

// ---------------------------------------------------------------- TIBTransaction

TIBTransaction::~TIBTransaction() {
    // Work not committed by now is rolled back, never committed. beenden() is used because
    // Rollback() would refuse while a unit is open.
    if (InTransaction()) {
        try {
            beenden(false);
        } catch (...) {
            // A destructor has no one to tell; the server rolls it back when the connection ends.
        }
    }
    if (m_db) m_db->unregisterTransaction(this);
}

// Moves the registration from the old database to the new one; nullptr just removes it. The
// database depends on this registration to find its transactions in Close() and in its destructor.
void TIBTransaction::SetDefaultDatabase(TIBDatabase* db) {
    if (m_db == db) return;
    if (m_db) m_db->unregisterTransaction(this);
    m_db = db;
    if (m_db) m_db->registerTransaction(this);
}

// Guards the public calls: ending the transaction inside a unit would split work that must be kept
// or dropped as a whole. The call's name and place go into the error text.
void TIBTransaction::pruefeKeineEinheit(const char* sAufruf, const std::source_location& wo) const {
    if (m_einheiten > 0) throw ETransaktionOffen(QString::fromLatin1(sAufruf), wo);
}

void TIBTransaction::StartTransaction(std::source_location wo) {
    // Inside a unit a missing transaction was ended under it (the connection closed): its work is gone.
    pruefeKeineEinheit("StartTransaction", wo);
    starten();
}

// Starts the transaction without looking at units. It needs a connected database and throws if a
// transaction is already running, instead of joining it.
void TIBTransaction::starten() {
    if (!m_db || !m_db->Connected())
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht verbunden."));
    if (InTransaction()) throw EDatabaseError(QStringLiteral("Die Transaktion ist bereits aktiv."));
    QByteArray tpb;
    tpb.append(static_cast<char>(isc_tpb_version3));
    bool haveAccess = false;
    // Names are matched without regard to case or surrounding blanks, and the options go into the
    // buffer in the order of Params. Unknown lines are skipped without an error.
    for (const QString& raw : Params) {
        const QString p = raw.trimmed().toLower();
        if (p == "read_committed")
            tpb.append(static_cast<char>(isc_tpb_read_committed));
        else if (p == "rec_version")
            tpb.append(static_cast<char>(isc_tpb_rec_version));
        else if (p == "no_rec_version")
            tpb.append(static_cast<char>(isc_tpb_no_rec_version));
        else if (p == "nowait")
            tpb.append(static_cast<char>(isc_tpb_nowait));
        else if (p == "wait")
            tpb.append(static_cast<char>(isc_tpb_wait));
        else if (p == "concurrency")
            tpb.append(static_cast<char>(isc_tpb_concurrency));
        else if (p == "consistency")
            tpb.append(static_cast<char>(isc_tpb_consistency));
        else if (p == "read") {
            tpb.append(static_cast<char>(isc_tpb_read));
            haveAccess = true;
        } else if (p == "write") {
            tpb.append(static_cast<char>(isc_tpb_write));
            haveAccess = true;
        }
    }
    // Without an explicit "read" or "write" the transaction is opened for writing.
    if (!haveAccess) tpb.append(static_cast<char>(isc_tpb_write));
    ISC_STATUS_ARRAY st;
    isc_tr_handle h = 0;
    isc_start_transaction(st, &h, 1, m_db->handlePtr(), static_cast<unsigned short>(tpb.size()),
                          tpb.constData());
    EIBError::Check(st);
    m_handle = h;
}

void TIBTransaction::Commit(std::source_location wo) {
    // Checked before looking for a running transaction, so a misplaced call inside a unit is
    // reported even when there would be nothing to commit. Outside a unit, committing without a
    // transaction does nothing.
    pruefeKeineEinheit("Commit", wo);
    if (!InTransaction()) return;
    beenden(true);
}

void TIBTransaction::Rollback(std::source_location wo) {
    pruefeKeineEinheit("Rollback", wo);
    if (!InTransaction()) return;
    beenden(false);
}

void TIBTransaction::CommitRetaining(std::source_location wo) {
    pruefeKeineEinheit("CommitRetaining", wo);
    if (!InTransaction()) return;
    // Makes the work permanent while the transaction goes on under the same handle, so no new
    // start is needed.
    beendenRetaining(true);
}

void TIBTransaction::RollbackRetaining(std::source_location wo) {
    pruefeKeineEinheit("RollbackRetaining", wo);
    if (!InTransaction()) return;
    beendenRetaining(false);
}

// Commits when bBehalten is true and rolls back otherwise, without checking for units; Close() and
// the destructor depend on that. The handle is cleared after the check, so a failed commit leaves
// the transaction in place for a rollback.
void TIBTransaction::beenden(bool bBehalten) {
    ISC_STATUS_ARRAY st;
    if (bBehalten)
        isc_commit_transaction(st, &m_handle);
    else
        isc_rollback_transaction(st, &m_handle);
    EIBError::Check(st);
    m_handle = 0;
}

// The handle stays valid in both cases and InTransaction() is unaffected. A concurrency
// transaction also keeps its snapshot, so it still does not see what others have committed since
// it began.
void TIBTransaction::beendenRetaining(bool bBehalten) {
    ISC_STATUS_ARRAY st;
    if (bBehalten)
        isc_commit_retaining(st, &m_handle);
    else
        isc_rollback_retaining(st, &m_handle);
    EIBError::Check(st);
}
