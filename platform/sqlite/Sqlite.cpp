/*
 * Runs SQL on one SQLite connection and converts between SQLite's storage classes and the data
 * layer's TValue types. Open sets the handle that the other methods work on, and Close drops it.
 * Exec and Query prepare a statement, bind the values by position and step it to its end; Query
 * also settles one type per column and reads the rows by it. Errors from preparing or stepping go
 * to fail, which throws EDatabaseError with SQLite's text.
 */
#include "platform/sqlite/Sqlite.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {
// Owns a prepared statement, so that it is finalized on every way out, also when fail throws.
// Finalizing nullptr does nothing, which covers SQL that yields no statement.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Looks for parts of the upper-cased declaration in a fixed order; the first hit wins. The size is
// the first number after a bracket, whatever the type: VARCHAR(40) gives String with 40, VARCHAR
// gives Memo with 0, NUMERIC(10,2) gives Float with 10.
TFieldType typeFromDecl(const QString& decl, int& size) {
    const QString d = decl.toUpper();
    size = 0;
    static const QRegularExpression len(QStringLiteral("\\((\\d+)"));
    if (auto m = len.match(d); m.hasMatch()) size = m.captured(1).toInt();
    if (d.contains(QLatin1String("INT"))) return TFieldType::Integer;
    if (d.contains(QLatin1String("BOOL"))) return TFieldType::Boolean;
    if (d.contains(QLatin1String("DATETIME")) || d.contains(QLatin1String("TIMESTAMP")))
        return TFieldType::DateTime;
    if (d == QLatin1String("DATE")) return TFieldType::Date;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")))
        return size > 0 ? TFieldType::String : TFieldType::Memo;
    if (d.contains(QLatin1String("TEXT"))) return TFieldType::Memo;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
        d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUM")) ||
        d.contains(QLatin1String("DEC")))
        return TFieldType::Float;
    if (d.contains(QLatin1String("BLOB"))) return TFieldType::Blob;
    return TFieldType::Unknown;
}

// NULL takes the default branch, so an undeclared column whose first value is NULL becomes String,
// and later numbers in it are read as text.
TFieldType typeFromValue(int storage) {
    switch (storage) {
    case SQLITE_INTEGER:
        return TFieldType::Integer;
    case SQLITE_FLOAT:
        return TFieldType::Float;
    case SQLITE_BLOB:
        return TFieldType::Blob;
    default:
        return TFieldType::String;
    }
}

QString text(sqlite3_stmt* s, int c) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                             sqlite3_column_bytes(s, c));
}

// Converts by the column's type, because SQLite lets each row store another kind of value in the
// same column. NULL, and a date text that none of the formats fits, return the value just as it
// was constructed from the type.
TValue readValue(sqlite3_stmt* s, int c, const TFieldDef& def) {
    TValue v(def.Type);
    const int storage = sqlite3_column_type(s, c);
    if (storage == SQLITE_NULL) return v;
    switch (def.Type) {
    case TFieldType::Integer:
    case TFieldType::Boolean:
        // SQLite cuts a stored fraction when it is read as an integer: 2.7 gives 2.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            v.SetAsInteger(sqlite3_column_int64(s, c));
        else
            v.SetAsString(text(s, c));
        break;
    case TFieldType::Float:
        v.SetAsFloat(sqlite3_column_double(s, c));
        break;
    case TFieldType::Blob:
        v.SetAsBytes(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)));
        break;
    case TFieldType::Date:
    case TFieldType::DateTime: {
        const QString t = text(s, c);
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A text with a date alone gets midnight as its time.
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
        if (dt.isValid()) v.SetAsDateTime(dt);
        break;
    }
    default:
        v.SetAsString(text(s, c));
        break;
    }
    return v;
}
} // namespace

TSQLiteDatabase::~TSQLiteDatabase() {
    Close();
}

// sqlite3_errmsg describes the latest call on the connection, so call this before anything else
// uses the connection.
void TSQLiteDatabase::fail(const QString& what) const {
    throw EDatabaseError(what + QStringLiteral(": ") +
                         QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "keine Verbindung"));
}

void TSQLiteDatabase::Open(const QString& path, bool create) {
    Close();
    // Without the create flag a missing file makes the open fail. FULLMUTEX makes SQLite serialize
    // calls on this connection from several threads.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It carries the error text,
        // so the text is copied first and the handle closed after that.
        const QString msg = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EDatabaseError(
            QStringLiteral("SQLite-Datenbank %1 lässt sich nicht öffnen: %2").arg(path, msg));
    }
    sqlite3_extended_result_codes(m_db, 1);
}

// Clearing the handle makes a second call harmless; Open and the destructor both rely on that.
void TSQLiteDatabase::Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void TSQLiteDatabase::SetBusyTimeout(int ms) {
    // The timeout belongs to the open connection: without one the call does nothing, and after
    // another Open it has to be set again.
    if (m_db) sqlite3_busy_timeout(m_db, ms);
}

// Binds values[0] to parameter 1, values[1] to parameter 2 and so on, as SQLite counts from 1.
static void bindAll(sqlite3* db, sqlite3_stmt* s, const std::vector<TValue>& values) {
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        const TValue& v = values[i];
        const int p = i + 1;
        if (v.IsNull()) {
            sqlite3_bind_null(s, p);
            continue;
        }
        switch (v.Type()) {
        case TFieldType::Integer:
        case TFieldType::Boolean:
            sqlite3_bind_int64(s, p, v.AsLargeInt());
            break;
        case TFieldType::Float:
        case TFieldType::Numeric:
            sqlite3_bind_double(s, p, v.AsFloat());
            break;
        case TFieldType::Blob: {
            const QByteArray b = v.AsBytes();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // array is gone before the statement is stepped. The same holds for the texts below.
            sqlite3_bind_blob(s, p, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case TFieldType::Date:
        case TFieldType::DateTime: {
            // This is one of the forms readValue parses. It has no milliseconds, so they are lost
            // on the way into the file.
            const QByteArray t = v.AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            sqlite3_bind_text(s, p, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.AsString().toUtf8();
            sqlite3_bind_text(s, p, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    (void)db;
}

// Walks through the SQL text one statement at a time. When a later statement fails, the earlier
// ones have already run and stay in effect unless a transaction is open.
int TSQLiteDatabase::Exec(const QString& sql, const std::vector<TValue>& values) {
    if (!m_db) fail(QStringLiteral("SQLite"));
    // Must outlive the loop, since tail and next point into this buffer.
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    int changed = 0;
    while (tail && *tail) {
        Stmt st;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(m_db, tail, -1, &st.s, &next) != SQLITE_OK) fail(sql);
        tail = next;
        if (!st.s) continue; // blank or comment
        bindAll(m_db, st.s, values);
        int rc;
        // Rows are stepped over and dropped; the statement has to reach SQLITE_DONE to be
        // complete.
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail(sql);
        changed += sqlite3_changes(m_db);
        if (!values.empty()) break; // bound values belong to the first statement
    }
    return changed;
}

// Prepares just the first statement of the text; a blank text or a comment gives an empty result
// without columns.
TSQLiteDatabase::Result TSQLiteDatabase::Query(const QString& sql, const std::vector<TValue>& values) {
    if (!m_db) fail(QStringLiteral("SQLite"));
    Stmt st;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st.s, nullptr) != SQLITE_OK) fail(sql);
    Result r;
    if (!st.s) return r;
    bindAll(m_db, st.s, values);
    const int n = sqlite3_column_count(st.s);
    for (int c = 0; c < n; ++c) {
        TFieldDef d;
        d.Name = QString::fromUtf8(sqlite3_column_name(st.s, c));
        const char* decl = sqlite3_column_decltype(st.s, c);
        d.Type = decl ? typeFromDecl(QString::fromUtf8(decl), d.Size) : TFieldType::Unknown;
        r.defs.push_back(d);
    }
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (first) {
            // Columns without a declared type (expressions, pragmas) take the type of their first value.
            for (int c = 0; c < n; ++c)
                if (r.defs[c].Type == TFieldType::Unknown)
                    r.defs[c].Type = typeFromValue(sqlite3_column_type(st.s, c));
            first = false;
        }
        TDataSet::Row row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.push_back(readValue(st.s, c, r.defs[c]));
        r.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) fail(sql);
    // Columns still without a type here had no row to take it from, so the caller gets String
    // instead of Unknown.
    for (auto& d : r.defs)
        if (d.Type == TFieldType::Unknown) d.Type = TFieldType::String;
    return r;
}

int64_t TSQLiteDatabase::LastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
