/*
 * Runs SQL on a Firebird connection through the client library and turns the results into dataset
 * rows that can be edited and written back. The inner statement object rewrites named parameters
 * to positions, prepares and describes the statement, binds the values, executes and reads the
 * whole result into memory. TIBQuery sits on top as a dataset: opening or executing it goes
 * through run(), and a posted or deleted row goes through further queries of the same class, which
 * borrow the row's values for one execution. Preparation happens on first need, requires a
 * connected database and starts the transaction when it is not active. Dropping the engine handle
 * keeps text and parameters, so a statement can be prepared again later.
 */
#include "platform/db/IBQuery.h"

#include "platform/db/DBUrsache.h"

#include <algorithm>

#include <ibase.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Firebird's id of the character set UTF8. For text columns sqlsubtype carries the character set
// in its low byte and the collation above it, which is why defs() masks with 0xff.
constexpr int kUtf8CharsetId = 4;
// Day 0 of an ISC_DATE. 1858-11-18 is therefore 1 and 2000-01-01 is 51544; earlier dates are
// negative.
const QDate kIscBaseDate(1858, 11, 17);

// A column or parameter as the engine described it at prepare. It is kept apart from the XSQLVAR
// because bind() overwrites type, length and scale there with what it actually sends.
struct DescribedVar {
    short type = 0; // without the nullable bit
    short scale = 0;
    short len = 0;
    short subtype = 0;
};

// The memory is zeroed and comes from calloc, so the owner must release it with std::free. At
// least one slot is allocated, also for statements without columns or parameters.
XSQLDA* allocSqlda(int n) {
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(std::max(n, 1))));
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(std::max(n, 1));
    return da;
}

// Rewrites ":NAME" placeholders to "?" outside quotes and comments; returns the name per position.
QString parseParams(const QString& sql, std::vector<QString>& names) {
    // "a = :id and b = :ID" becomes "a = ? and b = ?" with the names ID and ID. The names are
    // upper-cased here, so later lookups compare upper case only.
    QString out;
    out.reserve(sql.size());
    names.clear();
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Quoted text is copied as it stands, so the colon in '12:30' is no parameter. A doubled
        // quote inside is an escaped one and does not end the text; with no closing quote the rest
        // of the statement is copied.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            // Every :NAME outside quotes and comments becomes a parameter, also a variable
            // reference in the body of an EXECUTE BLOCK. Such texts have to be set with the
            // parameter check switched off.
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            names.push_back(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            // The loop's ++i then lands on the first character behind the name.
            i = j - 1;
        } else if (c == '?') {
            // A bare "?" gets an empty name, which setSql() never merges with another parameter.
            names.push_back(QString());
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Exact up to n = 18, the largest power of ten an int64_t holds; zero or a negative n gives 1.
int64_t pow10i(int n) {
    int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

ISC_DATE toIscDate(const QDate& d) {
    return static_cast<ISC_DATE>(kIscBaseDate.daysTo(d));
}
// ISC_TIME counts ten-thousandths of a second: 00:00:01.500 is 1500 ms and becomes 15000.
ISC_TIME toIscTime(const QTime& t) {
    return static_cast<ISC_TIME>(t.msecsSinceStartOfDay() * 10);
}
QDate fromIscDate(ISC_DATE d) {
    return kIscBaseDate.addDays(d);
}
// Digits below the millisecond are cut off: 15007 becomes 1500 ms.
QTime fromIscTime(ISC_TIME t) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

// Characters of the Windows-1252 character set, in which the text columns are stored.
bool IstWin1252Zeichen(char32_t c) {
    // The code points 0x80 to 0x9F are refused here. The characters WIN1252 keeps in that byte
    // range have higher code points in Unicode, such as the euro sign U+20AC, and are found
    // through the table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    static const char32_t oben[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                    0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    return std::find(std::begin(oben), std::end(oben), c) != std::end(oben);
}

} // namespace

// The state of one statement. sql, params and posParam belong to the text and live until the next
// setSql(); stmt, the descriptors and the buffers belong to one preparation and are rebuilt by
// prepare().
struct TIBStatementBase::Impl {
    TIBDatabase* db = nullptr;
    TIBTransaction* tr = nullptr;
    QString sql;
    bool paramCheck = true;
    std::vector<QString> posNames;
    // Held by pointer so that a TParam keeps its address while the vector grows; callers receive
    // references to these objects.
    std::vector<std::unique_ptr<TParam>> params; // unique names in first-seen order
    // "a = :X and b = :Y or c = :X" gives the params X and Y and the positions 0, 1, 0, so a value
    // set once reaches both places.
    std::vector<int> posParam;                   // position -> index into params
    isc_stmt_handle stmt = 0;
    bool prepared = false;
    int stmtType = 0;
    XSQLDA* in = nullptr;
    XSQLDA* out = nullptr;
    std::vector<DescribedVar> inDesc, outDesc;
    std::vector<TFieldDef> outDefs; // the result columns as fields, described at prepare
    // Values bound in place of the parameters' own for one run (a dataset's row being posted).
    std::vector<const TValue*> lent;

    // The index is that of the parameter, not of the position. When values are lent there must be
    // one for each parameter, because the parameters' own values are then not consulted at all.
    const TValue& value(int k) const { return lent.empty() ? params[k]->value() : *lent[k]; }
    std::vector<QByteArray> inBuf, outBuf;
    std::vector<short> inInd, outInd;
    // Per result column the text of the row read before, as received and as string: a column that
    // repeats it shares that string (no conversion, no allocation). Emptied at every run.
    struct LetzterText {
        bool bDa = false;
        std::string sRoh;
        QString sText;
    };
    std::vector<LetzterText> letzteTexte;
    int rowsAffected = 0;
    bool rowsAffectedPending = false; // counted on request (a request to the server per statement)
    TIBStatementBase* owner = nullptr;

    ~Impl() {
        freeHandles();
        std::free(in);
        std::free(out);
    }

    // The engine is called only while the connection stands; after a disconnect just the fields
    // are reset. Text and parameter values survive, so the next prepare() can start over with
    // them.
    void freeHandles() {
        if (stmt && db && db->Connected()) {
            ISC_STATUS_ARRAY st;
            isc_dsql_free_statement(st, &stmt, DSQL_drop);
        }
        stmt = 0;
        prepared = false;
    }

    // Replaces the text and with it all parameters: values set before are lost and references to
    // old TParam objects become invalid. Without the check the parameter list stays empty until
    // prepare() learns the count from the engine.
    void setSql(const QString& s, bool check) {
        freeHandles();
        sql = s;
        paramCheck = check;
        params.clear();
        posParam.clear();
        if (check)
            parseParams(sql, posNames);
        else
            posNames.clear();
        for (const QString& nm : posNames) {
            int found = -1;
            if (!nm.isEmpty())
                for (size_t k = 0; k < params.size(); ++k)
                    if (params[k]->Name() == nm) found = static_cast<int>(k);
            if (found < 0) {
                params.push_back(std::make_unique<TParam>(nm));
                found = static_cast<int>(params.size()) - 1;
            }
            posParam.push_back(found);
        }
    }

    // The statement's own transaction wins over the database's default one. It is started when not
    // active; nothing in the statement code commits it, so ending it is up to its owner.
    TIBTransaction& trans() {
        TIBTransaction* t = tr ? tr : (db ? db->DefaultTransaction : nullptr);
        if (!db) throw EDatabaseError(QStringLiteral("Der Abfrage ist keine Datenbank zugewiesen."));
        if (!db->Connected()) throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht verbunden."));
        if (!t) throw EDatabaseError(QStringLiteral("Der Abfrage ist keine Transaktion zugewiesen."));
        t->EnsureStarted();
        return *t;
    }

    void describe(XSQLDA*& da, bool input) {
        ISC_STATUS_ARRAY st;
        // prepare() offers 20 slots. For 35 columns the engine reports sqld = 35 but fills only
        // 20, so a larger descriptor is allocated and the statement described once more. The
        // pointer is passed by reference because it is replaced.
        if (da->sqld > da->sqln) {
            const int n = da->sqld;
            std::free(da);
            da = allocSqlda(n);
            if (input)
                isc_dsql_describe_bind(st, &stmt, SQL_DIALECT_V6, da);
            else
                isc_dsql_describe(st, &stmt, SQL_DIALECT_V6, da);
            EIBError::Check(st);
        }
    }

    void prepare() {
        // Repeated calls cost nothing until the handle is dropped or the text is set anew.
        if (prepared) return;
        TIBTransaction& t = trans();
        ISC_STATUS_ARRAY st;
        stmt = 0;
        isc_dsql_allocate_statement(st, db->handlePtr(), &stmt);
        EIBError::Check(st);
        std::free(out);
        out = allocSqlda(20);
        std::vector<QString> dummy;
        // Parsed again only to get the text with "?" marks. The names go to a throwaway list,
        // since setSql() has already built the parameters and their values must not be touched.
        const QByteArray text = (paramCheck ? parseParams(sql, dummy) : sql).toUtf8();
        isc_dsql_prepare(st, t.handlePtr(), &stmt, 0, text.constData(), SQL_DIALECT_V6, out);
        // The handle is dropped with a second status array, so that st still holds the reason of
        // the failed prepare when Check() reads it.
        if (st[0] == 1 && st[1] > 0) {
            ISC_STATUS_ARRAY st2;
            isc_dsql_free_statement(st2, &stmt, DSQL_drop);
            stmt = 0;
            EIBError::Check(st);
        }
        describe(out, false);
        std::free(in);
        in = allocSqlda(20);
        isc_dsql_describe_bind(st, &stmt, SQL_DIALECT_V6, in);
        EIBError::Check(st);
        describe(in, true);
        if (!paramCheck) {
            // Unparsed text: positional parameters only.
            params.clear();
            // Each position gets its own nameless parameter. This list is built anew on every
            // preparation, so values in this mode are to be set on a prepared statement;
            // TIBQuery::Param() sees to that.
            posParam.clear();
            for (int i = 0; i < in->sqld; ++i) {
                params.push_back(std::make_unique<TParam>(QString()));
                posParam.push_back(i);
            }
        }
        // bind() walks the engine's positions and looks each one up in posParam, so both counts
        // must agree before anything is bound.
        if (in->sqld != static_cast<int>(posParam.size()))
            throw EDatabaseError(QStringLiteral("Die Anzahl der Parameter passt nicht zur Anweisung."));

        char item = isc_info_sql_stmt_type;
        char buf[16];
        isc_dsql_sql_info(st, &stmt, 1, &item, sizeof buf, buf);
        EIBError::Check(st);
        // The answer is one byte for the item, two bytes for the length, then the value, low byte
        // first; the value therefore starts at buf + 3.
        const short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
        stmtType = static_cast<int>(isc_vax_integer(buf + 3, len));

        inDesc.assign(in->sqld, {});
        inBuf.assign(in->sqld, {});
        inInd.assign(in->sqld, 0);
        for (int i = 0; i < in->sqld; ++i) {
            XSQLVAR& v = in->sqlvar[i];
            // The lowest bit of sqltype only says whether the value may be null. It is removed so
            // that the type can be compared with the SQL_ constants.
            inDesc[i] = {static_cast<short>(v.sqltype & ~1), v.sqlscale, v.sqllen, v.sqlsubtype};
        }
        outDesc.assign(out->sqld, {});
        outBuf.assign(out->sqld, {});
        outInd.assign(out->sqld, 0);
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& v = out->sqlvar[i];
            outDesc[i] = {static_cast<short>(v.sqltype & ~1), v.sqlscale, v.sqllen, v.sqlsubtype};
            int size = v.sqllen;
            // A VARCHAR arrives with a two-byte length in front of its characters, which sqllen
            // does not include.
            if ((v.sqltype & ~1) == SQL_VARYING) size += 2;
            outBuf[i].resize(size + 8);
            // The engine writes straight into these buffers at each fetch. outBuf and outInd must
            // not be resized until the next prepare, or the descriptor would point to released
            // memory.
            v.sqldata = outBuf[i].data();
            v.sqlind = &outInd[i];
            // Marks the column as nullable whatever its definition says, so that a null is
            // reported through sqlind.
            v.sqltype |= 1;
        }
        // Needs outDesc, so it comes after the loop. The field list is made once per preparation
        // and copied at each run.
        defs(outDefs);
        prepared = true;
    }

    // Meaningful only after prepare(), which reads the statement type from the engine.
    bool isSelect() const {
        return stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
    }

    // Creates a blob in the statement's transaction and returns the id to bind in its place. Empty
    // data still creates a blob, so an empty value stays different from null.
    ISC_QUAD writeBlob(const QByteArray& data) {
        TIBTransaction& t = trans();
        ISC_STATUS_ARRAY st;
        isc_blob_handle bh = 0;
        ISC_QUAD id{};
        isc_create_blob2(st, db->handlePtr(), t.handlePtr(), &bh, &id, 0, nullptr);
        EIBError::Check(st);
        const int chunk = 32000;
        for (qsizetype off = 0; off < data.size(); off += chunk) {
            // A segment's length is an unsigned short, so larger data goes in pieces: 70000 bytes
            // are written as 32000, 32000 and 6000.
            const int n = static_cast<int>(std::min<qsizetype>(chunk, data.size() - off));
            isc_put_segment(st, &bh, static_cast<unsigned short>(n), data.constData() + off);
            if (st[0] == 1 && st[1] > 0) {
                ISC_STATUS_ARRAY st2;
                // Cancelling discards the half-written blob. The second status array keeps the
                // error of the failed write for Check().
                isc_cancel_blob(st2, &bh);
                EIBError::Check(st);
            }
        }
        isc_close_blob(st, &bh);
        EIBError::Check(st);
        return id;
    }

    QByteArray readBlob(ISC_QUAD id) {
        TIBTransaction& t = trans();
        ISC_STATUS_ARRAY st;
        isc_blob_handle bh = 0;
        isc_open_blob2(st, db->handlePtr(), t.handlePtr(), &bh, &id, 0, nullptr);
        EIBError::Check(st);
        QByteArray data;
        char seg[32768];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS r = isc_get_segment(st, &bh, &got, sizeof seg, seg);
            // isc_segment means that the stored segment is longer than the buffer and the next
            // call brings its remainder. The bytes received so far are valid in both cases.
            if (r == 0 || r == isc_segment) {
                data.append(seg, got);
                continue;
            }
            if (r == isc_segstr_eof) break;
            ISC_STATUS_ARRAY st2;
            isc_close_blob(st2, &bh);
            EIBError::Check(st);
        }
        isc_close_blob(st, &bh);
        EIBError::Check(st);
        return data;
    }

    template <class Name>
    static void checkRange(int64_t units, const DescribedVar& dv, const Name& name, const TValue& src) {
        // units is the value without its decimal point. For a SQL_SHORT column with scale -2 the
        // limit 32767 stands for 327.67, and 400.00 (40000 units) is refused. The limits are
        // symmetric, so -32768 is refused as well. name is a callable, so its text is built only
        // for the message.
        int64_t maxAbs = std::numeric_limits<int64_t>::max();
        if (dv.type == SQL_SHORT)
            maxAbs = 32767;
        else if (dv.type == SQL_LONG)
            maxAbs = 2147483647;
        else if (dv.type == SQL_INT64 && dv.scale < 0)
            maxAbs = pow10i(18) - 1; // NUMERIC(18,x)
        if (units > maxAbs || units < -maxAbs)
            throw EDatabaseError(
                QStringLiteral("Der Wert %1 passt nicht in das Feld %2.").arg(src.AsString(), name()));
    }

    void bind() {
        // Goes by position, so a parameter used twice is converted and sent twice. run() calls
        // this before each execution.
        for (int i = 0; i < in->sqld; ++i) {
            XSQLVAR& v = in->sqlvar[i];
            const DescribedVar& dv = inDesc[i];
            const TParam& p = *params[posParam[i]];
            const TValue& val = value(posParam[i]);
            QByteArray& buf = inBuf[i];
            short& ind = inInd[i];
            v.sqlind = &ind;
            // The description is restored first, because the previous run may have left another
            // type, length or scale in the descriptor.
            v.sqltype = static_cast<short>(dv.type | 1);
            v.sqlscale = dv.scale;
            v.sqllen = dv.len;
            v.sqlsubtype = dv.subtype;
            // The column's own type stays and only the indicator says null. sqldata still gets a
            // buffer of at least the described length plus two bytes for a VARCHAR's length.
            if (val.IsNull()) {
                ind = -1;
                const int size = std::max<int>(dv.len, 8) + 2;
                if (buf.size() != size) {
                    buf.resize(size);
                    buf.fill(0);
                }
                v.sqldata = buf.data();
                continue;
            }
            ind = 0;
            // A nameless parameter is reported by its position, counted from 1.
            const auto pname = [&] { return p.Name().isEmpty() ? QString::number(i + 1) : p.Name(); };
            switch (dv.type) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                // The engine gives decimal places as a negative scale: -2 means two places and
                // becomes 2 here.
                const int scale = -dv.scale;
                int64_t units = 0;
                if (val.Type() == TFieldType::Numeric && scale > 0) {
                    // exact rescale keeps all digits
                    units = val.RawInt();
                    int from = val.Scale();
                    // 12.5 with one place is 125 units and becomes 1250 for a column with two
                    // places, without passing through floating point.
                    while (from < scale) {
                        units *= 10;
                        ++from;
                    }
                    if (from > scale) {
                        const int64_t f = pow10i(from - scale);
                        int64_t q = units / f, r = units % f;
                        // Halves round away from zero: 1.235 for two places is 1235 / 10 = 123,
                        // remainder 5, and 5 * 2 >= 10 gives 124; -1.235 gives -124. Division
                        // truncates toward zero, so the sign of units decides the direction.
                        if (std::llabs(r) * 2 >= f) q += units < 0 ? -1 : 1;
                        units = q;
                    }
                } else if ((val.Type() == TFieldType::Integer || val.Type() == TFieldType::Boolean) &&
                           scale == 0) {
                    units = val.RawInt();
                } else {
                    // The other combinations are converted by a temporary TValue with the column's
                    // scale, whose raw units are then sent like those of the direct paths.
                    TValue conv(scale > 0 ? TFieldType::Numeric : TFieldType::Integer, scale);
                    if (val.Type() == TFieldType::Numeric)
                        conv.SetAsInteger(val.AsLargeInt());
                    else if (val.Type() == TFieldType::Integer || val.Type() == TFieldType::Boolean)
                        conv.SetAsInteger(val.RawInt());
                    else if (val.Type() == TFieldType::Float)
                        conv.SetAsFloat(val.RawFloat());
                    else
                        conv.SetAsString(val.AsString());
                    units = conv.RawInt();
                }
                checkRange(units, dv, pname, val);
                // Sent as a 64-bit integer whatever the column's width; the engine converts it to
                // the column's type. That is why the range is checked against the described type
                // beforehand.
                buf.resize(8);
                std::memcpy(buf.data(), &units, 8);
                v.sqltype = SQL_INT64 | 1;
                v.sqllen = 8;
                v.sqlscale = static_cast<short>(-scale);
                v.sqldata = buf.data();
                break;
            }
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                const double d = val.AsFloat();
                // NaN and the infinities are refused here, before the engine sees them.
                if (!std::isfinite(d))
                    throw EDatabaseError(QStringLiteral("Ungültiger Zahlenwert für %1.").arg(pname()));
                buf.resize(8);
                std::memcpy(buf.data(), &d, 8);
                v.sqltype = SQL_DOUBLE | 1;
                v.sqllen = 8;
                v.sqlscale = 0;
                v.sqldata = buf.data();
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE dd = toIscDate(val.AsDate());
                buf.resize(sizeof dd);
                std::memcpy(buf.data(), &dd, sizeof dd);
                v.sqldata = buf.data();
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME tt = toIscTime(val.AsTime());
                buf.resize(sizeof tt);
                std::memcpy(buf.data(), &tt, sizeof tt);
                v.sqldata = buf.data();
                break;
            }
            case SQL_TIMESTAMP: {
                // Both halves come from the same value: the day count and the ten-thousandths
                // since midnight.
                ISC_TIMESTAMP ts{toIscDate(val.AsDate()), toIscTime(val.AsTime())};
                buf.resize(sizeof ts);
                std::memcpy(buf.data(), &ts, sizeof ts);
                v.sqldata = buf.data();
                break;
            }
            case SQL_BLOB: {
                // Raw bytes go unchanged, everything else as UTF-8 text. The blob is written
                // before the statement runs, and the parameter then carries only its id.
                const QByteArray data =
                    val.Type() == TFieldType::Blob ? val.RawBytes() : val.AsString().toUtf8();
                const ISC_QUAD id = writeBlob(data);
                buf.resize(sizeof id);
                std::memcpy(buf.data(), &id, sizeof id);
                v.sqldata = buf.data();
                break;
            }
            case SQL_BOOLEAN: {
                buf.resize(1);
                buf[0] = val.AsBoolean() ? 1 : 0;
                v.sqldata = buf.data();
                break;
            }
            default: {
                // Texts (and anything else) go as UTF-8 text; the server converts.
                QByteArray s;
                // Date and time go in year-month-day order, independent of the user's locale.
                if (val.Type() == TFieldType::Date)
                    s = val.AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                else if (val.Type() == TFieldType::DateTime)
                    s = val.AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
                else if (val.Type() == TFieldType::Numeric || val.Type() == TFieldType::Float)
                    s = QString::number(val.AsFloat(), 'f', QLocale::FloatingPointShortest).toUtf8();
                else
                    s = val.AsString().toUtf8();
                // Counted in UTF-8 bytes, not characters: an umlaut takes two. sqllen is a short,
                // so longer values could not be described.
                if (s.size() > 32765)
                    throw EDatabaseError(QStringLiteral("Der Text für %1 ist zu lang.").arg(pname()));
                buf = s;
                v.sqltype = SQL_TEXT | 1;
                // The parameter is described as text of exactly this length in UTF-8 instead of
                // the column's own character set, and without a length prefix.
                v.sqllen = static_cast<short>(s.size());
                v.sqlsubtype = kUtf8CharsetId;
                v.sqldata = buf.data();
                break;
            }
            }
        }
    }

    void defs(std::vector<TFieldDef>& out_) const {
        out_.clear();
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR& v = out->sqlvar[i];
            const DescribedVar& dv = outDesc[i];
            TFieldDef d;
            d.Name = QString::fromUtf8(v.aliasname, v.aliasname_length);
            // The alias comes first, so "select NAME as KUNDE" yields the field KUNDE; the column
            // name serves only when the alias is empty.
            if (d.Name.isEmpty()) d.Name = QString::fromUtf8(v.sqlname, v.sqlname_length);
            switch (dv.type) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                // An integer type with decimal places is a NUMERIC: scale -2 gives a Numeric field
                // with Scale 2.
                d.Type = dv.scale < 0 ? TFieldType::Numeric : TFieldType::Integer;
                d.Scale = -dv.scale;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                d.Type = TFieldType::Float;
                break;
            case SQL_TYPE_DATE:
                d.Type = TFieldType::Date;
                break;
            case SQL_TYPE_TIME:
                d.Type = TFieldType::Time;
                break;
            case SQL_TIMESTAMP:
                d.Type = TFieldType::DateTime;
                break;
            case SQL_BLOB:
                // Blob subtype 1 is text and becomes a Memo; readRow() follows this choice and
                // decodes those bytes as UTF-8.
                d.Type = dv.subtype == 1 ? TFieldType::Memo : TFieldType::Blob;
                break;
            case SQL_BOOLEAN:
                d.Type = TFieldType::Boolean;
                break;
            default:
                d.Type = TFieldType::String;
                // The engine gives the length in bytes and reserves four per UTF-8 character: 160
                // bytes are 40 characters. For other character sets the byte length is taken as it
                // is.
                d.Size = (dv.subtype & 0xff) == kUtf8CharsetId ? dv.len / 4 : dv.len;
            }
            out_.push_back(d);
        }
    }

    // The UTF-8 text of result column i; the string of the row before when the bytes are the same.
    const QString& text(int i, const char* p, int n) {
        LetzterText& l = letzteTexte[static_cast<size_t>(i)];
        // bDa tells "no text read yet" from an empty text that was read. The returned reference
        // holds until the next differing text of the same column.
        if (!l.bDa || l.sRoh.size() != static_cast<size_t>(n) || std::memcmp(l.sRoh.data(), p, n) != 0) {
            l.sRoh.assign(p, static_cast<size_t>(n));
            l.sText = QString::fromUtf8(p, n);
            l.bDa = true;
        }
        return l.sText;
    }

    // Converts the row that lies in the output buffers. fd must describe the same columns in the
    // same order, as outDefs does.
    TDataSet::Row readRow(const std::vector<TFieldDef>& fd) {
        TDataSet::Row row;
        row.reserve(out->sqld);
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR& v = out->sqlvar[i];
            const DescribedVar& dv = outDesc[i];
            TValue& val = row.emplace_back(fd[i].Type, fd[i].Scale);
            // A null leaves the value as it was constructed, with the field's type and scale but
            // no content.
            if (*v.sqlind < 0) continue;
            const char* p = v.sqldata;
            switch (dv.type) {
            case SQL_SHORT: {
                int16_t x;
                std::memcpy(&x, p, 2);
                // The units are taken over unscaled, because the value already knows its scale:
                // 1250 in a column with two places reads as 12.50.
                val.SetRawUnits(x);
                break;
            }
            case SQL_LONG: {
                int32_t x;
                std::memcpy(&x, p, 4);
                val.SetRawUnits(x);
                break;
            }
            case SQL_INT64: {
                int64_t x;
                std::memcpy(&x, p, 8);
                val.SetRawUnits(x);
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, 4);
                val.SetAsFloat(x);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, p, 8);
                val.SetAsFloat(x);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, p, sizeof x);
                val.SetAsDate(fromIscDate(x));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, p, sizeof x);
                // A time alone is placed on the fixed day kNullDatum. UTC is used here and for
                // timestamps because local time has hours that do not exist when the clocks
                // change.
                val.SetAsDateTime(QDateTime(kNullDatum, fromIscTime(x), Qt::UTC));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, p, sizeof x);
                val.SetAsDateTime(
                    QDateTime(fromIscDate(x.timestamp_date), fromIscTime(x.timestamp_time), Qt::UTC));
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                // The content is read at once, while the transaction is there, so the row holds
                // the data itself and does not depend on the blob id later.
                const QByteArray data = readBlob(id);
                if (fd[i].Type == TFieldType::Memo)
                    val.SetAsString(QString::fromUtf8(data));
                else
                    val.SetAsBytes(data);
                break;
            }
            case SQL_BOOLEAN:
                val.SetRawUnits(*p ? 1 : 0);
                break;
            case SQL_VARYING: {
                int16_t n;
                std::memcpy(&n, p, 2);
                // The first two bytes are the length and the characters follow, so trailing blanks
                // of a VARCHAR are kept.
                val.SetRawText(text(i, p + 2, n));
                break;
            }
            case SQL_TEXT: {
                int n = dv.len;
                // A CHAR column is padded with blanks to its full length; these are removed, so
                // "AB   " reads as "AB".
                while (n > 0 && p[n - 1] == ' ')
                    --n;
                val.SetRawText(text(i, p, n));
                break;
            }
            default:
                break;
            }
        }
        return row;
    }

    int recordsAffected() {
        char item = isc_info_sql_records;
        char buf[64];
        ISC_STATUS_ARRAY st;
        isc_dsql_sql_info(st, &stmt, 1, &item, sizeof buf, buf);
        // A failed request counts as no rows instead of raising an error, because the statement
        // itself has already run.
        if (st[0] == 1 && st[1] > 0) return 0;
        int total = 0;
        if (buf[0] != isc_info_sql_records) return 0;
        // Behind the item and its two-byte length follow groups of kind (1 byte), length (2 bytes)
        // and count, up to isc_info_end. An update answering with 3 selected, 3 updated, 0
        // inserted and 0 deleted rows gives 3, because selected rows are not added.
        const char* p = buf + 3;
        while (*p != isc_info_end) {
            const char kind = *p++;
            const short l = static_cast<short>(isc_vax_integer(p, 2));
            p += 2;
            const int count = static_cast<int>(isc_vax_integer(p, l));
            p += l;
            if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
                kind == isc_info_req_delete_count)
                total += count;
        }
        return total;
    }

    // The engine's "Cannot transliterate" names no character: the first one of the parameters that a
    // WIN1252 column cannot hold is named instead.
    void checkRun(const ISC_STATUS* st) {
        try {
            EIBError::Check(st);
        } catch (const EIBError& e) {
            if (!e.HasCode(isc_transliteration_failed)) throw;
            for (size_t k = 0; k < params.size(); ++k) {
                if (value(static_cast<int>(k)).IsNull()) continue;
                const QString text = value(static_cast<int>(k)).AsString();
                // toUcs4() yields whole code points, so a character beyond U+FFFF is named as one
                // and not as two surrogates.
                for (char32_t c : text.toUcs4()) {
                    if (IstWin1252Zeichen(c)) continue;
                    const QString zeichen = QString::fromUcs4(&c, 1);
                    throw EDatabaseError(
                        QStringLiteral("Das Zeichen „%1“ (U+%2) in „%3“ kann nicht gespeichert "
                                       "werden. Bitte ersetzen Sie es, z. B. durch einen "
                                       "Buchstaben ohne Sonderzeichen.")
                            .arg(zeichen)
                            .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                            .arg(text));
                }
            }
            // Each character fits WIN1252, so the cause lies elsewhere and the engine's own error
            // goes out unchanged.
            throw;
        }
    }

    // Runs the statement; a select yields all rows, EXECUTE PROCEDURE its output row.
    void run(std::vector<TFieldDef>* fdefs, std::vector<TDataSet::Row>* rows) {
        // Comes first because bind() needs the described types and the branches below need the
        // statement type. On a statement already prepared it returns at once, and trans() then
        // makes sure that a transaction is running again.
        prepare();
        TIBTransaction& t = trans();
        bind();
        ISC_STATUS_ARRAY st;
        rowsAffected = 0;
        rowsAffectedPending = false;
        std::vector<TFieldDef> local;
        // text() indexes this list by column, so it must have its full size before the first row
        // is read.
        if (out->sqld > 0) letzteTexte.assign(static_cast<size_t>(out->sqld), {});
        if (isSelect()) {
            isc_dsql_execute(st, t.handlePtr(), &stmt, SQL_DIALECT_V6, in);
            checkRun(st);
            local = outDefs;
            for (;;) {
                const ISC_STATUS r = isc_dsql_fetch(st, &stmt, SQL_DIALECT_V6, out);
                // 100 is the engine's code for the end of the result; any other value except 0 is
                // an error.
                if (r == 100) break;
                if (r != 0) {
                    ISC_STATUS_ARRAY st2;
                    // Closes the cursor before the exception leaves, with its own status array so
                    // that the fetch error in st is not overwritten.
                    isc_dsql_free_statement(st2, &stmt, DSQL_close);
                    EIBError::Check(st);
                }
                if (rows) rows->push_back(readRow(local));
            }
            // DSQL_close ends only the cursor. The statement stays prepared and the next run can
            // execute it again.
            isc_dsql_free_statement(st, &stmt, DSQL_close);
        } else if (stmtType == isc_info_sql_stmt_exec_procedure && out->sqld > 0) {
            // The output row is written directly into the buffers and there is no cursor to fetch
            // from or close. Firebird also reports an "insert ... values ... returning" as this
            // type.
            isc_dsql_execute2(st, t.handlePtr(), &stmt, SQL_DIALECT_V6, in, out);
            checkRun(st);
            local = outDefs;
            if (rows) rows->push_back(readRow(local));
        } else {
            isc_dsql_execute(st, t.handlePtr(), &stmt, SQL_DIALECT_V6, in);
            checkRun(st);
            rowsAffectedPending = true;
        }
        // Stays empty for a statement without a result; DoOpen() and ExecSQL() recognise it by
        // that.
        if (fdefs) *fdefs = std::move(local);
    }
};

TIBStatementBase::TIBStatementBase() : d(std::make_unique<Impl>()) {
    d->owner = this;
}

// Takes the statement off the database's list, so that the database does not call an object that
// is gone. The engine handle is released after this, when d is destroyed.
TIBStatementBase::~TIBStatementBase() {
    if (d->db) d->db->unregisterStatement(this);
}

// The engine handle goes, but text, parameters and the link to the database stay, so the statement
// can be used again after a reconnect. The cast is needed because the base itself is not a
// dataset.
void TIBStatementBase::databaseClosing() {
    d->freeHandles();
    if (auto* ds = dynamic_cast<TDataSet*>(this)) ds->Close();
}

// Makes no call to the engine. With db cleared, the destructor no longer tries to unregister and
// freeHandles() has no connection to ask.
void TIBStatementBase::databaseGone() {
    d->stmt = 0;
    d->prepared = false;
    d->db = nullptr;
}

// ---------------------------------------------------------------- TIBQuery

TIBQuery::TIBQuery() = default;

TIBQuery::TIBQuery(TIBDatabase* db, TIBTransaction* tr) {
    SetDatabase(db);
    SetTransaction(tr);
}

TIBQuery::~TIBQuery() {
    m_ins.reset();
    m_mod.reset();
    m_del.reset();
    m_ref.reset();
    d->freeHandles();
}

// The order matters: freeHandles() needs the old database to drop the handle, so db is exchanged
// only afterwards. Rows of the old connection are closed as well.
void TIBQuery::SetDatabase(TIBDatabase* db) {
    if (d->db == db) return;
    Close();
    d->freeHandles();
    if (d->db) d->db->unregisterStatement(this);
    d->db = db;
    if (db) db->registerStatement(this);
}

TIBDatabase* TIBQuery::Database() const {
    return d->db;
}

// The statement is dropped and prepared anew under the other transaction at its next use. Rows
// already read stay, because they lie completely in memory.
void TIBQuery::SetTransaction(TIBTransaction* tr) {
    if (d->tr == tr) return;
    d->freeHandles();
    d->tr = tr;
}

// Makes the same choice as trans() does for a run, but starts nothing and may return null.
TIBTransaction* TIBQuery::Transaction() const {
    return d->tr ? d->tr : (d->db ? d->db->DefaultTransaction : nullptr);
}

// ParamCheck is read at this moment, so it has to be set before the text. Update statements
// generated for the old text are discarded too.
void TIBQuery::SetSQL(const QString& sql) {
    Close();
    dropGenerated();
    d->setSql(sql, ParamCheck);
}

void TIBQuery::SetSQLIfChanged(const QString& sql) {
    // With the same text the prepared handle and the parameter values are kept and only the rows
    // are closed. An empty text goes the full way through SetSQL().
    if (sql == d->sql && ParamCheck == d->paramCheck && !sql.isEmpty()) {
        Close();
        return;
    }
    SetSQL(sql);
}

const QString& TIBQuery::SQL() const {
    return d->sql;
}

int TIBQuery::ParamCount() const {
    return static_cast<int>(d->params.size());
}

TParam& TIBQuery::Param(int i) {
    // Without parsing the number of parameters is known only to the engine, so this access may
    // already need the connection and start a transaction.
    if (!ParamCheck && !d->prepared) d->prepare();
    if (i < 0 || i >= ParamCount())
        throw EDatabaseError(QStringLiteral("%1: Parameter %2 nicht vorhanden.").arg(objectName).arg(i));
    return *d->params[i];
}

// Accepts ":name" as well as "name" in either case, and returns null when there is no such
// parameter; ParamByName() throws instead.
TParam* TIBQuery::FindParam(const QString& name) {
    QString n = name.startsWith(':') ? name.mid(1) : name;
    n = n.toUpper();
    for (auto& p : d->params)
        if (p->Name() == n) return p.get();
    return nullptr;
}

TParam& TIBQuery::ParamByName(const QString& name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError(QStringLiteral("%1: Parameter '%2' nicht gefunden.").arg(objectName, name));
}

void TIBQuery::Prepare() {
    d->prepare();
}

// Closes the rows and drops the handle; text and parameter values remain for the next preparation.
void TIBQuery::Unprepare() {
    Close();
    d->freeHandles();
}

bool TIBQuery::Prepared() const {
    return d->prepared;
}

// Asks the engine, not the text, so it needs a connection and may start a transaction. The
// statement is not executed.
bool TIBQuery::IsSelect() {
    d->prepare();
    return d->isSelect();
}

QStringList TIBQuery::OutputNames() {
    d->prepare();
    QStringList names;
    if (!d->out) return names;
    for (int i = 0; i < d->out->sqld; ++i) {
        const XSQLVAR& v = d->out->sqlvar[i];
        QString n = QString::fromUtf8(v.aliasname, v.aliasname_length);
        if (n.isEmpty()) n = QString::fromUtf8(v.sqlname, v.sqlname_length);
        names << n;
    }
    return names;
}

// The count is fetched on the first call after a run and then remembered. It must be asked while
// the statement is still prepared; once the handle has been dropped the result is 0.
int TIBQuery::RowsAffected() const {
    if (d->rowsAffectedPending) {
        d->rowsAffected = d->stmt ? d->recordsAffected() : 0;
        d->rowsAffectedPending = false;
    }
    return d->rowsAffected;
}

void TIBQuery::DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) {
    // A procedure with an output row passes as a dataset too, since run() hands back its columns;
    // what has no columns is refused.
    d->run(&defs, &rows);
    if (defs.empty() && !d->isSelect())
        throw EDatabaseError(QStringLiteral("%1: Die Anweisung liefert keine Datenmenge.").arg(objectName));
}

// Delivers the columns from the description alone, without executing. Only selects are accepted
// here, unlike in DoOpen().
void TIBQuery::DoOpenOhneZeilen(std::vector<TFieldDef>& defs) {
    d->prepare();
    if (!d->isSelect())
        throw EDatabaseError(QStringLiteral("%1: Die Anweisung liefert keine Datenmenge.").arg(objectName));
    defs = d->outDefs;
}

// A select started this way is fetched to its end but its rows are not kept; Open() is the way to
// read them.
void TIBQuery::ExecSQL() {
    Close();
    std::vector<TFieldDef> defs;
    std::vector<Row> rows;
    d->run(&defs, &rows);
    if (!defs.empty() && !d->isSelect()) {
        // Output row of an executed procedure: readable through the fields.
        m_nameIndex.clear();
        m_defs = defs;
        m_rows = rows;
        buildFields();
        m_state = TDataSetState::Browse;
        m_cur = m_rows.empty() ? -1 : 0;
        setEofBof();
    }
}

namespace {
// The same characters in memory (a shared copy or the same literal).
bool selberText(const QString& a, const QString& b) {
    // False does not mean that the texts differ, only that they do not share memory, so callers
    // compare the characters afterwards.
    return a.size() == b.size() && a.constData() == b.constData();
}
} // namespace

// Executes an insert, update or delete for one row. The query is kept in `stmt` and prepared again
// only when the text changes. :OLD_X takes its value from oldRow, or from newRow when oldRow is
// null; all other parameters take theirs from newRow.
void TIBQuery::runUpdate(std::unique_ptr<TIBQuery>& stmt, const QString& sql, const Row* oldRow,
                         const Row* newRow) {
    // The texts are mostly shared copies of one string; an equal copy is shared from then on, so that
    // the next posts compare no characters.
    if (stmt && !selberText(stmt->SQL(), sql)) {
        if (stmt->SQL() != sql)
            stmt.reset();
        else
            stmt->d->sql = sql;
    }
    if (!stmt) {
        stmt = std::make_unique<TIBQuery>(d->db, d->tr);
        stmt->objectName = objectName;
        stmt->SetSQL(sql);
    }
    // The parameters are matched to fields once per statement and field list: index of the field,
    // negative (-1 - index) for the old value.
    UpdateMap& map = m_updateMaps[stmt.get()];
    // The map is found by the statement's address, which a new statement may get again after the
    // old one is gone. It therefore counts only if field count, field generation, parameter count
    // and text all match.
    const bool bGleicheFelder = map.defs == m_defs.size() && map.gen == m_fieldsGen &&
                                map.idx.size() == static_cast<size_t>(stmt->ParamCount());
    if (bGleicheFelder && !selberText(map.sql, sql) && map.sql == sql) map.sql = sql;
    if (!bGleicheFelder || !selberText(map.sql, sql)) {
        map.idx.clear();
        for (int i = 0; i < stmt->ParamCount(); ++i) {
            QString name = stmt->Param(i).Name();
            bool bOld = false;
            // :OLD_ID always means the old value of ID. :NEW_ID means the new value of ID, unless
            // a field is itself called NEW_ID; then that field is used.
            if (name.startsWith(QLatin1String("OLD_"))) {
                name = name.mid(4);
                bOld = true;
            } else if (name.startsWith(QLatin1String("NEW_")) && indexOf(name) < 0) {
                name = name.mid(4);
            }
            const int fi = indexOf(name);
            if (fi < 0)
                throw EDatabaseError(QStringLiteral("%1: Feld '%2' für die Aktualisierung nicht gefunden.")
                                         .arg(objectName, stmt->Param(i).Name()));
            // The shift by one lets field 0 have an old value too: 0 becomes -1 and 3 becomes -4,
            // and -1 - (-4) gives 3 again.
            map.idx.push_back(bOld ? -1 - fi : fi);
        }
        map.defs = m_defs.size();
        map.gen = m_fieldsGen;
        map.sql = sql;
    }
    // The row's values are bound as they are, without copies into the parameters.
    std::vector<const TValue*>& lent = stmt->d->lent;
    lent.resize(map.idx.size());
    for (size_t i = 0; i < map.idx.size(); ++i) {
        const int k = map.idx[i];
        const Row* src = k < 0 && oldRow ? oldRow : newRow;
        // Points into the caller's rows, so these must not be changed or moved until ExecSQL() has
        // returned.
        lent[i] = &(*src)[k < 0 ? -1 - k : k];
    }
    try {
        stmt->ExecSQL();
    } catch (...) {
        // The pointers are cleared on both ways out. Otherwise the next run would use addresses of
        // a row that may no longer exist instead of the parameters' own values.
        lent.clear();
        throw;
    }
    lent.clear();
}

// Reads the row back after a post, so that values set by the server, by triggers for example,
// appear in it. Fields that RefreshSQL does not deliver keep their values, and without a hit the
// row stays as it is.
void TIBQuery::refreshRow(Row& row) {
    if (RefreshSQL.isEmpty()) return;
    if (m_ref && m_ref->SQL() != RefreshSQL) m_ref.reset();
    if (!m_ref) {
        m_ref = std::make_unique<TIBQuery>(d->db, d->tr);
        m_ref->objectName = objectName;
        m_ref->SetSQL(RefreshSQL);
    }
    for (int i = 0; i < m_ref->ParamCount(); ++i) {
        TParam& p = m_ref->Param(i);
        QString name = p.Name();
        if (name.startsWith(QLatin1String("OLD_")) || name.startsWith(QLatin1String("NEW_")))
            name = name.mid(4);
        const int fi = indexOf(name);
        // OLD_ and NEW_ names both take the value from the row just posted, so a changed key is
        // found under its new value. Unknown names are passed over, unlike in runUpdate().
        if (fi >= 0) p.Assign(row[fi]);
    }
    m_ref->Close();
    m_ref->Open();
    if (m_ref->Eof()) return;
    for (int i = 0; i < m_ref->FieldCount(); ++i) {
        const int fi = indexOf(m_ref->Fields(i).FieldName());
        if (fi >= 0) row[fi] = m_ref->Fields(i).value();
    }
    m_ref->Close();
}

void TIBQuery::dropGenerated() {
    // The flags mark texts written by generateUpdateSQL(); statements set by the caller are left
    // alone.
    if (m_genIns) InsertSQL.clear();
    if (m_genMod) ModifySQL.clear();
    if (m_genDel) DeleteSQL.clear();
    m_genIns = m_genMod = m_genDel = false;
}

void TIBQuery::SetUpdateTable(const QString& table, const QString& keyFields) {
    dropGenerated();
    // Firebird's catalogue holds unquoted names in upper case and the column query compares with
    // them. "id;pos" becomes the keys ID and POS.
    m_updateTable = table.toUpper();
    m_keyFields = keyFields.toUpper().split(';', Qt::SkipEmptyParts);
}

// Fills only those of the three statements that are still empty, then returns early on later
// calls. The columns are those the table stores and the dataset also has; computed and calculated
// ones are left out because they cannot be written.
void TIBQuery::generateUpdateSQL() {
    if (m_updateTable.isEmpty() || (!InsertSQL.isEmpty() && !ModifySQL.isEmpty() && !DeleteSQL.isEmpty()))
        return;
    TIBQuery cols(d->db, d->tr);
    cols.SetSQL(
        QStringLiteral("select trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
                       "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :T and "
                       "f.RDB$COMPUTED_BLR is null order by rf.RDB$FIELD_POSITION"));
    cols.ParamByName("T").SetAsString(m_updateTable);
    QStringList names;
    for (cols.Open(); !cols.Eof(); cols.Next()) {
        const QString c = cols.Fields(0).AsString();
        const int fi = indexOf(c);
        if (fi >= 0 && !m_defs[fi].Calculated) names << c;
    }
    if (names.isEmpty())
        throw EDatabaseError(
            QStringLiteral("%1: Tabelle %2 ohne passende Felder.").arg(objectName, m_updateTable));
    QStringList where;
    for (const QString& k : m_keyFields)
        where << QStringLiteral("%1 = :OLD_%1").arg(k);
    QStringList sets, params;
    for (const QString& c : names) {
        // For a table T with the key ID and a column NAME the update reads "update T set ID = :ID,
        // NAME = :NAME where ID = :OLD_ID". The key is set as well but searched by its old value,
        // so it can be changed.
        sets << QStringLiteral("%1 = :%1").arg(c);
        params << ':' + c;
    }
    // The flags must be taken before the texts are filled, since emptiness is what they record.
    m_genIns = InsertSQL.isEmpty();
    m_genMod = ModifySQL.isEmpty();
    if (m_genMod) m_modColumns = names;
    m_genDel = DeleteSQL.isEmpty();
    if (InsertSQL.isEmpty())
        InsertSQL = QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(m_updateTable, names.join(", "), params.join(", "));
    if (ModifySQL.isEmpty())
        m_modGeneriert = ModifySQL = QStringLiteral("update %1 set %2 where %3")
                                         .arg(m_updateTable, sets.join(", "), where.join(" and "));
    if (DeleteSQL.isEmpty())
        DeleteSQL = QStringLiteral("delete from %1 where %2").arg(m_updateTable, where.join(" and "));
}

// The generated update sets only the columns whose values the row changed: what others wrote into the
// other columns since the row was read stays.
namespace {
// Two values of one column are the same stored value (blobs byte for byte).
bool gleicherWert(const TValue& a, const TValue& b) {
    // Null equals only null, so a change between null and an empty text counts as a change.
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
    if (a.Type() == TFieldType::Blob || b.Type() == TFieldType::Blob) return a.RawBytes() == b.RawBytes();
    return a == b;
}
} // namespace

// If only NAME changed, the result is "update T set NAME = :NAME where ID = :OLD_ID"; an empty
// string means that nothing changed. Relies on the names in m_modColumns still being fields of the
// dataset, as generateUpdateSQL() found them.
QString TIBQuery::changedColumnsSQL(const Row& oldRow, const Row& row) const {
    QStringList sets, where;
    for (const QString& c : m_modColumns) {
        const auto fi = static_cast<size_t>(indexOf(c));
        if (!gleicherWert(oldRow[fi], row[fi])) sets << QStringLiteral("%1 = :%1").arg(c);
    }
    if (sets.isEmpty()) return QString();
    for (const QString& k : m_keyFields)
        where << QStringLiteral("%1 = :OLD_%1").arg(k);
    return QStringLiteral("update %1 set %2 where %3")
        .arg(m_updateTable, sets.join(", "), where.join(" and "));
}

// A generated update is narrowed to the changed columns and, on a server, first compared with the
// stored row. Inserts and updates with the caller's own text run complete. Each successful way
// ends with refreshRow().
void TIBQuery::DoPost(bool inserting, const Row& oldRow, Row& row) {
    generateUpdateSQL();
    if (!inserting && m_genMod && ModifySQL == m_modGeneriert) {
        // A post that changes nothing neither locks the row nor writes it.
        QString sql = changedColumnsSQL(oldRow, row);
        if (!sql.isEmpty() && d->db && d->db->Remote()) {
            mitGespeichertemAbgleichen(row);
            // Built again because the comparison may have put stored values into the row.
            sql = changedColumnsSQL(oldRow, row);
        }
        if (!sql.isEmpty()) runUpdate(m_mod, sql, &oldRow, &row);
        refreshRow(row);
        return;
    }
    // When the callback returns true the row counts as stored, and InsertSQL is neither needed nor
    // run.
    if (inserting && Gespeichert && Gespeichert(row)) {
        refreshRow(row);
        return;
    }
    const QString& sql = inserting ? InsertSQL : ModifySQL;
    if (sql.isEmpty())
        throw EDatabaseError(inserting
                                 ? QStringLiteral("%1: Die Datenmenge erlaubt kein Einfügen.").arg(objectName)
                                 : QStringLiteral("%1: Die Datenmenge erlaubt kein Ändern.").arg(objectName));
    runUpdate(inserting ? m_ins : m_mod, sql, &oldRow, &row);
    refreshRow(row);
}

// Compares three states of each column: the value as read (m_oldRow), the user's value (row) and
// the value stored now. Changes to different columns are merged; different changes to the same
// column raise ESatzKonflikt.
void TIBQuery::mitGespeichertemAbgleichen(Row& row) {
    const QString kText = QStringLiteral(
        "Ein anderer Benutzer hat diesen Datensatz inzwischen geändert oder bearbeitet ihn gerade (Tabelle "
        "%1). Ihre Eingaben wurden noch nicht gespeichert und bleiben erhalten; die Änderungen des "
        "anderen Benutzers bleiben ebenfalls gespeichert. Speichern Sie erneut, um Ihre Eingaben zu "
        "übernehmen, oder verwerfen Sie sie.");
    QStringList where;
    for (const QString& k : m_keyFields)
        where << QStringLiteral("%1 = :%1").arg(k);
    const QString sql =
        QStringLiteral("select %1 from %2 where %3 with lock")
            .arg(m_modColumns.join(QStringLiteral(", ")), m_updateTable, where.join(QStringLiteral(" and ")));
    if (m_lock && m_lock->SQL() != sql) m_lock.reset();
    if (!m_lock) {
        m_lock = std::make_unique<TIBQuery>(d->db, d->tr);
        m_lock->objectName = objectName;
        m_lock->SetSQL(sql);
    }
    for (int i = 0; i < m_lock->ParamCount(); ++i) {
        const int fi = indexOf(m_lock->Param(i).Name());
        // The row is searched by the key as it was read, because the user may have edited the key.
        if (fi >= 0) m_lock->Param(i).Assign(m_oldRow[fi]);
    }
    m_lock->Close();
    try {
        m_lock->Open();
    } catch (const EIBError& e) {
        // an uncommitted change of another user holds the row
        if (const TDBUrsache u = DBUrsache(e, QString());
            u == TDBUrsache::Gesperrt || u == TDBUrsache::Updatekonflikt)
            throw ESatzKonflikt(kText.arg(m_updateTable));
        throw;
    }
    if (m_lock->Eof()) {
        m_lock->Close();
        throw ESatzKonflikt(
            QStringLiteral("Ein anderer Benutzer hat diesen Datensatz inzwischen gelöscht (Tabelle %1). Ihre "
                           "Eingaben wurden nicht gespeichert.")
                .arg(m_updateTable));
    }
    bool konflikt = false;
    for (int i = 0; i < m_lock->FieldCount(); ++i) {
        const int fi = indexOf(m_lock->Fields(i).FieldName());
        if (fi < 0) continue;
        const TValue gespeichert = m_lock->Fields(i).value();
        const TValue& alt = m_oldRow[fi];
        if (gleicherWert(gespeichert, alt)) continue;
        // Read 10, own value 10, stored 12: the user did not touch the column, so 12 is taken
        // over. Read 10, own 11, stored 12 is a conflict; read 10 and both now 12 is none.
        if (gleicherWert(row[fi], alt)) {
            row[fi] = gespeichert;
        } else if (!gleicherWert(row[fi], gespeichert)) {
            konflikt = true;
            // the next post knowingly replaces the other user's value
            m_oldRow[fi] = gespeichert;
        }
    }
    m_lock->Close();
    // Thrown only after the loop, so that all columns are compared and taken over before the user
    // decides.
    if (konflikt) throw ESatzKonflikt(kText.arg(m_updateTable));
}

void TIBQuery::DoDelete(const Row& row) {
    generateUpdateSQL();
    if (DeleteSQL.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: Die Datenmenge erlaubt kein Löschen.").arg(objectName));
    // The row serves as old and new one, so a delete statement may write its key as :OLD_ID or as
    // :ID.
    runUpdate(m_del, DeleteSQL, &row, &row);
}

void TIBSQL::ExecQuery() {
    Close();
    // isSelect() knows the type only after preparation. The Open() or ExecSQL() below uses the
    // same prepared statement.
    Prepare();
    // Selects are read like a dataset; everything else just runs.
    std::vector<TFieldDef> defs;
    if (d->isSelect())
        Open();
    else
        ExecSQL();
}
