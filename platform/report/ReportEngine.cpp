/*
 * Turns a report template and its data into finished pages of positioned items. Parameters are
 * bound first, then the datasets are opened, then the template's bands are compiled into
 * expressions, field readers and links between bands; each step uses the results of the one
 * before. The data bands are then walked row by row. A band is laid out at y = 0 at the end of the
 * page in hand and moved to its height once it is known to fit, otherwise its items go on to a new
 * page. Field readers hold no values: they read the row a dataset stands on, so the position of
 * every dataset is state shared by the whole run. On leaving, also through an exception, the
 * caller's datasets go back to the rows they stood on.
 */
#include "platform/report/ReportEngine.h"

#include "platform/db/DBUrsache.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/report/ReportExpr.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

// A dataset of the report as the run reads it. `ds` points either to a dataset of the caller or to
// the query held in `own`; an empty `own` is how restore() tells the two apart.
struct DS {
    TReportDatasetDef* def = nullptr;
    TDataSet* ds = nullptr;
    std::unique_ptr<TIBQuery> own;
    bool noRow = false; // a sub-detail printed without rows: fields read empty
    // Where the caller's dataset stood before the run. It stays 0 for the engine's own queries,
    // whose position nobody needs afterwards.
    int savedRecNo = 0;
};

// Why the engine refused a query, in German; the engine's own text goes with the fault as its detail.
QString datenbankGrund(const EDatabaseError& e) {
    // Only this type carries the error code that the last branch prints; another database error
    // gives its own message unchanged.
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib) return e.Message();
    switch (DBUrsache(e, QString())) {
    // The queries read as a user that may only read, in a read-only transaction: a generator moved, a
    // procedure run or a row locked ("with lock") is refused by the engine.
    case TDBUrsache::KeinRecht:
    case TDBUrsache::KeinDateirecht:
    case TDBUrsache::NurLesen:
        return QStringLiteral("Ein Bericht darf nur Daten lesen.");
    case TDBUrsache::TabelleFehlt:
        return QStringLiteral("Sie nennt eine Tabelle, die es in der Datenbank nicht gibt.");
    case TDBUrsache::SpalteFehlt:
        return QStringLiteral("Sie nennt eine Spalte, die es in der Datenbank nicht gibt.");
    case TDBUrsache::ProzedurFehlt:
        return QStringLiteral("Sie nennt eine Prozedur, die es in der Datenbank nicht gibt.");
    case TDBUrsache::Anmeldung:
        return QStringLiteral("Benutzername oder Kennwort für die Datenbank passen nicht.");
    // The report's transaction runs with "nowait", so a conflict comes back at once as an error
    // instead of holding up the report.
    case TDBUrsache::Gesperrt:
    case TDBUrsache::Updatekonflikt:
    case TDBUrsache::InBenutzung:
        return QStringLiteral("Ein anderer Benutzer hält die gelesenen Daten gerade gesperrt.");
    case TDBUrsache::ServerAntwortetNicht:
    case TDBUrsache::VerbindungWeg:
        return QStringLiteral("Die Verbindung zur Datenbank ist abgebrochen.");
    case TDBUrsache::ZuGross:
    case TDBUrsache::ZuLang:
    case TDBUrsache::Ungueltig:
        return QStringLiteral("Ein Wert passt nicht zu seinem Datentyp.");
    case TDBUrsache::SqlFehler:
        return QStringLiteral("Ihr SQL-Text ist fehlerhaft.");
    default:
        return QStringLiteral("Die Datenbank hat sie abgelehnt (Fehler %1).").arg(ib->IBErrorCode());
    }
}

// A decimal by its digits and scale.
struct NumberKey {
    // The same amount at two scales, such as 1.5 and 1.50, makes two keys, so each is formatted
    // from its own digits and never gets the other's text.
    __int128 mantissa;
    int scale;
    bool operator==(const NumberKey& o) const { return mantissa == o.mantissa && scale == o.scale; }
};
// Folds the 128 bits of the mantissa into 64, puts the low six bits of the scale at the top, and
// mixes so that high bits also influence the low ones. Colliding keys cost only time, since
// operator== compares both fields in full.
size_t qHash(const NumberKey& k, size_t seed = 0) noexcept {
    const auto m = static_cast<unsigned __int128>(k.mantissa);
    quint64 x = static_cast<quint64>(m) ^ (static_cast<quint64>(m >> 64) * 31) ^
                (static_cast<quint64>(k.scale) << 58);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<size_t>(x) ^ seed;
}

// Equal texts; texts that share their characters without comparing them.
bool sameText(const QString& a, const QString& b) {
    // An equal start address alone does not prove equal text, so the length is compared too. Only
    // when this quick test fails are the characters read.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// An element with its compiled parts and the caches that last from row to row. The caches remember
// the settings they were made from, because event handlers may change the template element between
// two rows.
struct CElement {
    TReportElement* e = nullptr;
    TExpression expr;
    // Empty when the element is not bound to a field. Images and rich text then use the content
    // stored in the template.
    std::function<TReportValue()> reader; // data field, image or rich text from a field
    // The element's font for the font settings it was made from (handlers may change them).
    TFontSpec fontSpec;
    QString fontFamily; // the report's font then
    double fontSize = 0;
    QFont font;
    bool hasFont = false;
    double lineHeight = 0; // of `font` at the reference resolution
    // -1 until elementFont() has run for the element. wrapped() uses the slot as part of its key,
    // so the font has to be settled first.
    int fontSlot = -1;     // `font` in the generator's font table (line break cache)
    TPageItem textItem;    // the settings of the element's text lines
    // Numbers through the element's mask, by their digits (amounts recur from statement to statement).
    QString numberMask;
    // Emptied when the mask changes and when it reaches 1024 entries.
    QHash<NumberKey, QString> numbers;
};

// Tells whether a text holds a line feed or carriage return. Most of the work is done on four
// characters at once, since the test runs for each text element that does not wrap.
bool hasLineBreak(const QString& text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Four characters at a time: a character below U+000E sets the top bit of its lane.
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        // Copied rather than read through a cast pointer, which would break the alignment and
        // aliasing rules.
        std::memcpy(&w, p + i, sizeof w);
        // Subtracting 0x000e makes a small lane wrap round: a line feed, 0x000a, becomes 0xfffc
        // and has its top bit set, while 'A', 0x0041, becomes 0x0033. The `~w` drops characters
        // from 0x8000 up, which have that bit from the start.
        if (((w - 0x000e000e000e000eull) & ~w & 0x8000800080008000ull) == 0) continue;
        // A hit is only a suspicion: a tab also lies below 0x000e, and a borrow can spill from one
        // lane into the next. The four characters are therefore looked at one by one.
        for (qsizetype j = i; j < i + 4; ++j)
            if (p[j] == u'\n' || p[j] == u'\r') return true;
    }
    // The last one to three characters, which do not fill a word of four.
    for (; i < n; ++i)
        if (p[i] == u'\n' || p[i] == u'\r') return true;
    return false;
}

// A band with its ties to other bands. The plain pointers to bands stay valid because each CBand
// has its own allocation in m_bands.
struct CBand {
    TReportBand* b = nullptr;
    std::vector<CElement> els;
    std::vector<CBand*> children;   // child bands in template order
    std::vector<CBand*> subDetails; // of a data band
    std::vector<CBand*> groups;     // group headers of a data band, outer first
    CBand* header = nullptr;        // sub-detail header / group header's footer in `footer`
    CBand* footer = nullptr;
    // Null for a band that names no dataset.
    DS* ds = nullptr;
    std::vector<std::pair<TField*, TField*>> link; // (detail field, master field)
    // The row indexes count from 0, whereas SetRecNo counts from 1; each use adds the one.
    QHash<QString, QVector<int>> index;            // link key -> row indexes
    std::vector<bool> linkIntegers;                // per link: both fields integers
    bool indexed = false;
    std::vector<TExprAggregate*> aggsOver;  // fed for every row of this data band
    std::vector<TExprAggregate*> aggsReset; // reset after this band printed
    TExpression groupExpr;
    // Read by startPage() to decide whether the sub-detail's header is repeated on a new page.
    bool active = false; // a sub-detail whose rows are being printed
    // A stretching band's elements by their top (stable); checked against the tops before use.
    std::vector<CElement*> order;
    std::vector<TReportValue> prevKeys; // group keys of the row printed last
    bool keysOfRowOnly = false;         // the group keys depend on the row alone (no aggregates)
};

// A wrapped text's lines by font (slot of the generator's font table), width and text.
struct WrapKey {
    int font;
    double width;
    QString text;
    bool operator==(const WrapKey& o) const { return font == o.font && width == o.width && text == o.text; }
};
size_t qHash(const WrapKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.font, k.width, k.text);
}

// A text item whose page number or page count is settled later. `item` counts from the first item
// of its band, so it still holds after the band has moved to another page.
struct PageCountSlot {
    int page, item;
    QString caption;
    TSysData kind;
};

// Serves a single run: the counters and caches start empty and run() does not reset them. It keeps
// references to the report and the context, so both must outlive it.
class Generator {
public:
    Generator(TReport& r, const TReportContext& ctx) : m_r(r), m_ctx(ctx) {}
    // Doing this in the destructor covers a fault thrown in the middle of run() as well as a
    // normal end.
    ~Generator() { restore(); }

    // Returns null when the report's BeforePrint declines; nothing has been opened by then.
    std::shared_ptr<TReportPages> run() {
        bool print = true;
        if (m_r.BeforePrint) m_r.BeforePrint(m_r, print);
        if (!print) return nullptr;
        // Taken once, so a date or time printed on the first page agrees with the one on the last,
        // however long the run takes. It has to be set before the datasets are opened, as
        // parameter expressions of queries may ask for it.
        m_now = m_ctx.now.isValid() ? m_ctx.now : QDateTime::currentDateTime();
        bindParams();
        openDatasets();
        compile();
        m_pages = std::make_shared<TReportPages>();
        // A report without a title of its own goes by its name.
        m_pages->title = m_r.title.isEmpty() ? m_r.name : m_r.title;
        m_pages->pageWidth = m_r.pageWidth;
        m_pages->pageHeight = m_r.pageHeight;

        // The first page's header sees the first row, as every later header sees the row in hand.
        for (CBand* b : m_mainDetails)
            if (b->ds->ds->RecordCount() > 0) b->ds->ds->SetRecNo(1);
        // Opens page one with its header, title and column header; the first data band goes below
        // them.
        startPage(true);
        for (CBand* b : m_mainDetails) {
            // A main data band prints its dataset's rows in their own order, so the list is simply
            // 0, 1, 2 and so on. Sub-details pass a selection through the same interface.
            std::vector<int> rows(b->ds->ds->RecordCount());
            for (int i = 0; i < static_cast<int>(rows.size()); ++i)
                rows[i] = i;
            iterate(*b, rows);
        }
        // A new page asked for after the last row does not carry the summary to an empty page.
        m_pendingNewPage = false;
        // Printed like any body band, after all rows, so it may itself move to a new page.
        // Aggregates that were not reset on the way hold their final totals here.
        for (auto& b : m_bands)
            if (b->b->kind == TBandKind::Summary) printBand(b.get());
        // No further startPage() follows that would hand over the last page, so its footer and the
        // flush are done here.
        endPage(true);
        flushPage();
        return m_pages;
    }

private:
    // ---- parameters and datasets --------------------------------------------------------------------

    void bindParams() {
        // A name the report does not know is refused rather than ignored, so a misspelt parameter
        // does not quietly print the default value.
        for (auto it = m_ctx.params.begin(); it != m_ctx.params.end(); ++it)
            if (!m_r.FindParameter(it.key()))
                throw EReportError(
                    QStringLiteral("Der Bericht %1 kennt keinen Parameter „%2“.").arg(m_r.ident, it.key()));
        for (const TReportParameter& p : m_r.parameters) {
            QString text;
            bool given = false;
            for (auto it = m_ctx.params.begin(); it != m_ctx.params.end(); ++it) {
                // Names match without regard to case. If the caller passes two spellings of one
                // name, the later one in the map's order counts.
                if (it.key().compare(p.name, Qt::CaseInsensitive) == 0) {
                    text = it.value();
                    given = true;
                }
            }
            if (!given) text = p.defaultValue;
            // An empty default means there is no default, and the parameter must be passed. An
            // empty text that was passed counts as given and is judged by the type below: valid
            // for a text, refused for an integer.
            if (!given && text.isEmpty())
                throw EReportError(
                    QStringLiteral("Für den Bericht %1 fehlt der Parameter „%2“.").arg(m_r.ident, p.name));
            TReportValue v;
            const auto bad = [&](const char* what) {
                return EReportError(QStringLiteral("Parameter „%1“ des Berichts %2: „%3“ ist %4.")
                                        .arg(p.name, m_r.ident, text, QString::fromUtf8(what)));
            };
            switch (p.type) {
            case TReportParameter::Type::Integer: {
                bool ok = false;
                const qlonglong n = text.trimmed().toLongLong(&ok);
                if (!ok) throw bad("keine ganze Zahl");
                v = TReportValue::Number(TDecimal::FromInt(n));
                break;
            }
            case TReportParameter::Type::Number: {
                TDecimal d;
                if (!TReportValue::Text(text).ToNumber(d)) throw bad("keine Zahl");
                v = TReportValue::Number(d);
                break;
            }
            case TReportParameter::Type::Date: {
                // Day, month and year in this order only. A date that does not exist, such as
                // 31.02.2024, comes back invalid and is refused like any other bad text.
                const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
                if (!d.isValid()) throw bad("kein Datum (TT.MM.JJJJ)");
                v = TReportValue::Date(QDateTime(d, QTime(0, 0)), false);
                break;
            }
            case TReportParameter::Type::Text:
                v = TReportValue::Text(text);
                break;
            }
            // Stored under the upper-case name; every lookup converts its name the same way.
            m_params.insert(p.name.toUpper(), v);
        }
    }

    // Gives the lookup that expressions and elements use to turn a dataset and field name into a
    // reader. An unknown name yields an empty function, which the user of the lookup turns into a
    // fault.
    TFieldResolver resolver() {
        return [this](const QString& dsName, const QString& field) -> std::function<TReportValue()> {
            // "Param" is taken as the report's parameters before any dataset is looked up, so a
            // dataset of that name cannot be reached through here.
            if (dsName.compare(QLatin1String("Param"), Qt::CaseInsensitive) == 0) {
                const auto it = m_params.constFind(field.toUpper());
                if (it == m_params.constEnd()) return {};
                // The value is copied into the reader, so the reader does not depend on the map
                // afterwards. Parameters do not change once bound.
                const TReportValue v = *it;
                return [v] { return v; };
            }
            DS* d = m_dsByName.value(dsName.toUpper());
            if (!d) return {};
            // The field is looked up once. The reader keeps the pointer and fetches the value at
            // each call, which is why moving the dataset is enough to change what gets printed.
            TField* f = d->ds->FindField(field);
            if (!f) return {};
            return [d, f]() -> TReportValue {
                // Without a current row the reader gives an empty value instead of whatever the
                // field last held.
                if (d->noRow || d->ds->IsEmpty() || d->ds->Eof()) return {};
                return TReportValue::FromDb(f->value());
            };
        };
    }

    // Opens the datasets in template order. Each one is entered by name only after it is open, so
    // a parameter expression of a query can read datasets that stand before it, but not later ones
    // or itself.
    void openDatasets() {
        for (TReportDatasetDef& def : m_r.datasets) {
            auto d = std::make_unique<DS>();
            d->def = &def;
            // A definition without SQL stands for a dataset of the caller, found by its name. It
            // is opened only if it is not open yet.
            if (def.sql.isEmpty()) {
                TDataSet* x = m_ctx.resolveDataset ? m_ctx.resolveDataset(def.name) : nullptr;
                if (!x) throw m_r.Fault(QStringLiteral("Datenmenge „%1“ ist unbekannt").arg(def.name));
                try {
                    if (!x->Active()) x->Open();
                } catch (const EDatabaseError& e) {
                    throw m_r.Fault(QStringLiteral("Datenmenge „%1“: %2").arg(def.name, datenbankGrund(e)),
                                    e.Message());
                }
                d->ds = x;
                // Remembered after opening, so that a dataset opened here also has a position to
                // return to.
                d->savedRecNo = x->RecNo();
            } else {
                openQuery(*d, def);
            }
            m_dsByName.insert(def.name.toUpper(), d.get());
            // The DS objects are allocated singly, so the pointers in m_dsByName and in the
            // readers survive the growth of the list.
            m_ds.push_back(std::move(d));
        }
        // Every row is read at Open: the read-only transaction ends here.
        if (m_tr && m_tr->InTransaction()) m_tr->Commit();
    }

    void openQuery(DS& d, TReportDatasetDef& def) {
        if (!m_ctx.database || !m_ctx.database->Connected())
            throw m_r.Fault(QStringLiteral("Abfrage „%1“: keine Datenbank verbunden").arg(def.name));
        // The handler works on a copy: a text changed by it holds for this run, and the template
        // keeps its own.
        QString sql = def.sql;
        if (m_r.BeforeOpenDataset) m_r.BeforeOpenDataset(m_r, def, sql);
        // The first query creates the transaction and the later ones share it. A report that reads
        // only the caller's datasets starts none.
        if (!m_tr) {
            m_tr = std::make_unique<TIBTransaction>(m_ctx.database);
            // With "rec_version" the last committed version of a row is read even while another
            // transaction is changing it, so readers rarely meet a conflict.
            m_tr->Params = QStringList{QStringLiteral("read"), QStringLiteral("read_committed"),
                                       QStringLiteral("rec_version"), QStringLiteral("nowait")};
        }
        m_tr->EnsureStarted();
        d.own = std::make_unique<TIBQuery>(m_ctx.database, m_tr.get());
        d.own->objectName = def.name;
        try {
            d.own->SetSQL(sql);
            // Checked before any parameter is evaluated and before the query is opened.
            if (!d.own->IsSelect())
                throw m_r.Fault(QStringLiteral("die Abfrage „%1“ ist keine SELECT-Abfrage").arg(def.name));
            for (int i = 0; i < d.own->ParamCount(); ++i) {
                TParam& p = d.own->Param(i);
                QString pname = p.Name();
                // The name may come with its leading colon, which the names in the template are
                // compared without.
                if (pname.startsWith(':')) pname.remove(0, 1);
                const TReportDatasetDef::Param* bound = nullptr;
                for (const auto& bp : def.params)
                    if (bp.name.compare(pname, Qt::CaseInsensitive) == 0) bound = &bp;
                TReportValue v;
                // A non-empty expression in the dataset definition comes first, then the report
                // parameter of the same name. A query parameter with neither is a fault rather
                // than a null, which could silently give an empty report.
                if (bound && !bound->expression.trimmed().isEmpty()) {
                    TExpression e;
                    try {
                        e = TExpression::Compile(bound->expression, resolver(), [this] { return m_now; });
                    } catch (const EReportError& err) {
                        throw m_r.Fault(QStringLiteral("Abfrage „%1“, Parameter „%2“: %3")
                                            .arg(def.name, pname, err.Message()));
                    }
                    // Evaluated once, now, with the datasets opened so far on the rows where they
                    // stand. The query is not run again for later rows of a master; sub-details
                    // pick their rows through links.
                    v = e.Evaluate();
                } else if (m_params.contains(pname.toUpper())) {
                    v = m_params.value(pname.toUpper());
                } else {
                    throw m_r.Fault(
                        QStringLiteral("Abfrage „%1“: Parameter „%2“ hat keinen Wert").arg(def.name, pname));
                }
                bindValue(p, v);
            }
            d.own->Open();
        } catch (const EReportError&) {
            // Faults raised inside the block already name the query, so they pass unchanged.
            throw;
        } catch (const EDatabaseError& e) {
            throw m_r.Fault(QStringLiteral("Abfrage „%1“: %2").arg(def.name, datenbankGrund(e)), e.Message());
        }
        // Set only after the query has opened, so a failed one is never seen as a usable dataset.
        d.ds = d.own.get();
    }

    static void bindValue(TParam& p, const TReportValue& v) {
        switch (v.type()) {
        case TReportValue::Type::Null:
            p.Clear();
            break;
        case TReportValue::Type::Number:
            // A whole number goes as an integer, any other as its decimal text. That way 0.10
            // reaches the database with its exact digits, without a detour through binary floating
            // point.
            if (v.num().Scale() == 0)
                p.SetAsInteger(v.num().ToInt64());
            else
                p.SetAsString(v.num().ToPlainString());
            break;
        case TReportValue::Type::Bool:
            // A truth value is passed as the letter J or N, so the column compared with it must
            // hold the same letters.
            p.SetAsString(v.boolean() ? QStringLiteral("J") : QStringLiteral("N"));
            break;
        case TReportValue::Type::DateTime:
            p.SetAsDateTime(v.dateTime());
            break;
        case TReportValue::Type::Bytes:
            p.SetAsBytes(v.bytes());
            break;
        case TReportValue::Type::Text:
            p.SetAsString(v.text());
            break;
        }
    }

    void restore() {
        for (auto& d : m_ds) {
            d->noRow = false;
            // Queries of the engine end with the run and need no position. A saved number of 0
            // means there was no row to go back to.
            if (!d->own && d->ds && d->ds->Active() && d->savedRecNo > 0) d->ds->SetRecNo(d->savedRecNo);
        }
        // After a complete opening the transaction is already committed, so it is still running
        // here only if opening stopped half-way.
        if (m_tr && m_tr->InTransaction()) m_tr->Rollback();
    }

    // ---- compiling the bands ------------------------------------------------------------------------

    CBand* band(const QString& name) {
        // Names match without regard to case; the first band found counts, and the result is null
        // when there is none.
        for (auto& b : m_bands)
            if (b->b->name.compare(name, Qt::CaseInsensitive) == 0) return b.get();
        return nullptr;
    }

    // Works in passes: create all bands, tie them together and compile their elements, assign the
    // aggregates, then prepare the order of elements. Each pass needs the one before to be
    // complete for all bands.
    void compile() {
        // All CBands exist before any is tied to another, so a band may name one that stands later
        // in the template.
        for (auto& b : m_r.bands) {
            auto cb = std::make_unique<CBand>();
            cb->b = b.get();
            if (!b->dataset.isEmpty()) cb->ds = m_dsByName.value(b->dataset.toUpper());
            m_bands.push_back(std::move(cb));
        }
        const TFieldResolver res = resolver();
        for (auto& cb : m_bands) {
            TReportBand& b = *cb->b;
            switch (b.kind) {
            case TBandKind::Detail:
                m_mainDetails.push_back(cb.get());
                break;
            case TBandKind::SubDetail: {
                CBand* m = band(b.master);
                m->subDetails.push_back(cb.get());
                cb->header = b.header.isEmpty() ? nullptr : band(b.header);
                cb->footer = b.footer.isEmpty() ? nullptr : band(b.footer);
                // The link is a list of pairs, the sub-detail's field left of the equals sign and
                // the master's right. "KUNDE=ID;JAHR=JAHR" links two fields, and a row must match
                // in both.
                for (const QString& pair : b.link.split(';', Qt::SkipEmptyParts)) {
                    const QString df = pair.section('=', 0, 0).trimmed();
                    const QString mf = pair.section('=', 1, 1).trimmed();
                    TField* dfp = cb->ds->ds->FindField(df);
                    TField* mfp = m->ds->ds->FindField(mf);
                    if (!dfp || !mfp)
                        throw m_r.Fault(
                            QStringLiteral("Band „%1“: Feld „%2“ gibt es nicht").arg(b.name, dfp ? mf : df));
                    cb->link.emplace_back(dfp, mfp);
                }
                break;
            }
            case TBandKind::GroupHeader: {
                // Groups are collected in template order, and that order is their nesting: the
                // first is the outermost.
                band(b.master)->groups.push_back(cb.get());
                cb->footer = b.footer.isEmpty() ? nullptr : band(b.footer);
                try {
                    cb->groupExpr = TExpression::Compile(b.expression, res, [this] { return m_now; });
                } catch (const EReportError& e) {
                    throw m_r.Fault(QStringLiteral("Gruppe „%1“: %2").arg(b.name, e.Message()));
                }
                break;
            }
            case TBandKind::Child:
                band(b.parent)->children.push_back(cb.get());
                break;
            default:
                break;
            }
            for (auto& e : b.elements) {
                CElement ce;
                ce.e = e.get();
                // Faults name the band when the element has no name of its own.
                const QString owner = e->name.isEmpty() ? b.name : e->name;
                if (!e->dataset.isEmpty() && !e->field.isEmpty()) {
                    ce.reader = res(e->dataset, e->field);
                    if (!ce.reader)
                        throw m_r.Fault(QStringLiteral("„%1“: Feld „%2.%3“ gibt es nicht")
                                            .arg(owner, e->dataset, e->field));
                }
                if (e->kind == TElementKind::Expression) {
                    try {
                        ce.expr = TExpression::Compile(e->expression, res, [this] { return m_now; });
                    } catch (const EReportError& err) {
                        throw m_r.Fault(QStringLiteral("„%1“: %2").arg(owner, err.Message()));
                    }
                }
                cb->els.push_back(std::move(ce));
            }
        }
        // Aggregates: which data band feeds them and which band resets them.
        for (auto& cb : m_bands) {
            // The aggregates are parts of the compiled expressions and are reached by pointer, so
            // they are collected only now that no element list grows any more.
            for (CElement& ce : cb->els) {
                for (TExprAggregate* a : ce.expr.Aggregates()) {
                    CBand* over = ce.e->overBand.isEmpty() ? nullptr : band(ce.e->overBand);
                    if (!over) {
                        // Without a band named in the template, the aggregate is fed by a data
                        // band whose dataset it reads. The search does not stop at the first hit,
                        // so the last matching band in template order counts.
                        for (auto& d : m_bands) {
                            if ((d->b->kind == TBandKind::Detail || d->b->kind == TBandKind::SubDetail) &&
                                d->ds && a->datasets.contains(d->ds->def->name, Qt::CaseInsensitive))
                                over = d.get();
                        }
                    }
                    // An aggregate that matches no data band, such as one that reads no field, is
                    // fed by the first main data band.
                    if (!over && !m_mainDetails.empty()) over = m_mainDetails.front();
                    if (over) over->aggsOver.push_back(a);
                    if (!ce.e->resetBand.isEmpty()) band(ce.e->resetBand)->aggsReset.push_back(a);
                }
            }
        }
        for (auto& cb : m_bands) {
            // The highest footer counts, not the sum, because endPage() sets each footer against
            // the bottom margin.
            if (cb->b->kind == TBandKind::PageFooter && cb->b->enabled)
                m_footerReserve = std::max(m_footerReserve, cb->b->height);
            // Pointers into `els` are safe to keep from here on, since the list is complete and no
            // longer moves its elements.
            for (CElement& ce : cb->els)
                cb->order.push_back(&ce);
            sortByTop(*cb);
            // Also true for a band without groups. It lets iterate() use the keys of the next row
            // a second time instead of evaluating them again.
            cb->keysOfRowOnly = std::all_of(cb->groups.begin(), cb->groups.end(),
                                            [](CBand* g) { return g->groupExpr.Aggregates().empty(); });
        }
    }

    // The elements of a stretching band in the order of their tops, equal tops in template order.
    static void sortByTop(CBand& cb) {
        // The elements lie in one vector, so sorting by address restores template order. Without
        // this step the stable sort would keep equal tops in the order left by an earlier sort,
        // not in that of the template.
        std::sort(cb.order.begin(), cb.order.end());
        std::stable_sort(cb.order.begin(), cb.order.end(),
                         [](const CElement* a, const CElement* c) { return a->e->top < c->e->top; });
    }

    // Whether `order` is still that order (a handler may have moved an element).
    static bool sortedByTop(const CBand& cb) {
        for (size_t i = 1; i < cb.order.size(); ++i) {
            const CElement* a = cb.order[i - 1];
            const CElement* c = cb.order[i];
            // Strictly ascending by top and, among equal tops, by address, which is exactly what
            // sortByTop() produces.
            if (!(a->e->top < c->e->top || (a->e->top == c->e->top && a < c))) return false;
        }
        return true;
    }

    // ---- walking the data ---------------------------------------------------------------------------

    // A link key: per field its text; where both fields of a link are integers, an integer by its bits
    // (equal texts, equal numbers).
    static QString keyOf(const std::vector<TField*>& fields, const std::vector<bool>& integers) {
        QString k;
        for (size_t i = 0; i < fields.size(); ++i) {
            const TValue& v = fields[i]->value();
            // A null gets a mark of its own, so it differs from an empty text; a null in the
            // master finds rows whose link field is null as well.
            if (v.IsNull()) {
                k += QChar(0x01);
            } else if (integers[i] && v.Type() == TFieldType::Integer) {
                const auto x = static_cast<quint64>(v.RawInt());
                // A mark followed by the 64 bits in four characters, lowest first: 70000 is
                // 0x11170 and becomes 0x1170, 0x0001, 0, 0. This avoids converting the number to
                // text for each row.
                const QChar bits[5] = {QChar(0x02), QChar(char16_t(x)), QChar(char16_t(x >> 16)),
                                       QChar(char16_t(x >> 32)), QChar(char16_t(x >> 48))};
                k.append(bits, 5);
            } else {
                k += v.AsString();
            }
            // Ends each part, so that "ab" with "c" and "a" with "bc" give different keys.
            k += QChar(0x1f);
        }
        return k;
    }

    // The rows of a sub-detail that belong to the master's current row, counted from 0 and in
    // dataset order. The master must stand on its row when this is called.
    std::vector<int> rowsFor(CBand& s) {
        TDataSet& ds = *s.ds->ds;
        std::vector<int> rows;
        // Without a link each master row gets the whole dataset.
        if (s.link.empty()) {
            for (int i = 0; i < ds.RecordCount(); ++i)
                rows.push_back(i);
            return rows;
        }
        // One pass over the sub-detail's dataset on first use; each later master row costs a
        // single lookup. The pass moves the dataset, which does no harm, since iterate() positions
        // it again before printing a row.
        if (!s.indexed) {
            std::vector<TField*> df;
            for (auto& l : s.link) {
                df.push_back(l.first);
                s.linkIntegers.push_back(l.first->DataType() == TFieldType::Integer &&
                                         l.second->DataType() == TFieldType::Integer);
            }
            for (int i = 0; i < ds.RecordCount(); ++i) {
                ds.SetRecNo(i + 1);
                s.index[keyOf(df, s.linkIntegers)].push_back(i);
            }
            s.indexed = true;
        }
        std::vector<TField*> mf;
        for (auto& l : s.link)
            mf.push_back(l.second);
        const auto it = s.index.constFind(keyOf(mf, s.linkIntegers));
        // No match leaves the list empty, and iterate() then decides whether the band prints
        // without rows.
        if (it != s.index.constEnd()) rows.assign(it->begin(), it->end());
        return rows;
    }

    std::vector<TReportValue> groupKeys(CBand& d) {
        // Evaluated for the row the dataset stands on, outermost group first.
        std::vector<TReportValue> keys;
        for (CBand* g : d.groups)
            keys.push_back(g->groupExpr.Evaluate());
        return keys;
    }

    // The outermost group whose key differs, or the number of keys when all are equal. For (2024,
    // Berlin) and (2024, Bonn) it gives 1: the year's group goes on and the town's group changes.
    // A change also breaks all groups inside it, so callers act on everything from this index
    // inward.
    static size_t firstDiff(const std::vector<TReportValue>& a, const std::vector<TReportValue>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].type() != b[i].type() || a[i].ToDisplayString() != b[i].ToDisplayString()) return i;
        }
        return a.size();
    }

    // Prints a data band for the given rows, with its groups, and calls itself for the sub-details
    // of each row. Main data bands and sub-details share it; header, footer and printing without
    // rows apply to sub-details alone.
    void iterate(CBand& d, const std::vector<int>& rows) {
        TDataSet& ds = *d.ds->ds;
        const bool sub = d.b->kind == TBandKind::SubDetail;
        if (!d.b->enabled) return;
        if (rows.empty()) {
            if (sub && d.b->printIfEmpty) {
                // The bands print as usual while the readers give empty values; the aggregates are
                // not fed.
                d.ds->noRow = true;
                printBand(d.header);
                printBand(&d);
                printBand(d.footer);
                d.ds->noRow = false;
            }
            return;
        }
        if (sub) {
            printBand(d.header);
            // Set after the header has printed. If the header itself caused a new page, an active
            // band would have its header printed twice there.
            d.active = true;
        }
        const size_t n = rows.size();
        std::vector<TReportValue> nextKeys; // of row i + 1, evaluated for the group footers of row i
        bool haveNext = false;
        for (size_t i = 0; i < n; ++i) {
            ds.SetRecNo(rows[i] + 1);
            // Keys that contain aggregates must be evaluated afresh, because aggregates are fed
            // and reset between the look ahead and this point.
            const std::vector<TReportValue> keys = haveNext ? std::move(nextKeys) : groupKeys(d);
            haveNext = false;
            // The first row opens all groups. `prevKeys` may then still hold the keys of the
            // previous master row's last detail.
            const size_t from = i == 0 ? 0 : firstDiff(keys, d.prevKeys);
            for (size_t g = from; g < d.groups.size(); ++g)
                printBand(d.groups[g]);
            // Fed after the group headers and before the band. A reset tied to a group header thus
            // comes before the group's first row, and a running total printed in the band includes
            // its own row.
            for (TExprAggregate* a : d.aggsOver)
                a->Accumulate();
            // Counts rows of main data bands only and runs on from one such band to the next.
            if (!sub) ++m_detailNo;
            printBand(&d);
            for (CBand* s : d.subDetails) {
                iterate(*s, rowsFor(*s));
                // Back to the master's row, in case printing the sub-details moved this dataset;
                // the next sub-detail and the group footers read it.
                ds.SetRecNo(rows[i] + 1);
            }
            // 0 closes all groups, as is right after the last row.
            size_t until = 0;
            if (!d.groups.empty() && i + 1 < n) {
                // Looks at the next row to learn which groups end here, then steps back, because
                // the footers print fields of the group's last row.
                ds.SetRecNo(rows[i + 1] + 1);
                nextKeys = groupKeys(d);
                until = firstDiff(keys, nextKeys);
                ds.SetRecNo(rows[i] + 1);
                haveNext = d.keysOfRowOnly;
            }
            // Footers print from the innermost group outward: with three groups and `until` 1,
            // group 2 comes first, then group 1. A group without a footer passes null, which
            // printBand() accepts.
            for (size_t g = d.groups.size(); g-- > until;)
                printBand(d.groups[g]->footer);
            d.prevKeys = keys;
        }
        if (sub) {
            // Cleared before the footer prints, so a new page caused by the footer does not repeat
            // the header with no rows below it.
            d.active = false;
            printBand(d.footer);
        }
    }

    // ---- bands onto pages ---------------------------------------------------------------------------

    double bodyBottom() const { return m_r.pageHeight - m_r.marginBottom - m_footerReserve; }

    // The element's font, made anew only when its font settings or the report's font changed: equal fonts
    // share their data, so later comparisons of them are cheap.
    const QFont& elementFont(CElement& ce) {
        const TReportElement& e = *ce.e;
        const TFontSpec& f = e.font;
        const TFontSpec& c = ce.fontSpec;
        const bool same = ce.hasFont && sameText(c.family, f.family) && c.size == f.size &&
                          c.bold == f.bold && c.italic == f.italic && c.underline == f.underline &&
                          c.strikeOut == f.strikeOut && sameText(ce.fontFamily, m_r.fontFamily) &&
                          ce.fontSize == m_r.fontSize;
        if (!same) {
            ce.font = m_r.ElementFont(e);
            // An equal font already in use is taken over, so that both share their data. The check
            // with isCopyOf in layout() then succeeds without comparing font settings.
            for (const auto& b : m_bands)
                for (const CElement& o : b->els)
                    if (o.hasFont && o.font == ce.font) ce.font = o.font;
            ce.fontSlot = -1;
            // Elements with equal fonts get the same slot and so share their wrapped lines.
            // Entries are never removed, so a slot once given stays valid.
            for (size_t i = 0; i < m_fonts.size() && ce.fontSlot < 0; ++i)
                if (m_fonts[i] == ce.font) ce.fontSlot = static_cast<int>(i);
            if (ce.fontSlot < 0) {
                m_fonts.push_back(ce.font);
                ce.fontSlot = static_cast<int>(m_fonts.size()) - 1;
            }
            ce.lineHeight = ReportMetrics::LineHeight(ce.font);
            ce.fontSpec = e.font;
            ce.fontFamily = m_r.fontFamily;
            ce.fontSize = m_r.fontSize;
            ce.hasFont = true;
        }
        return ce.font;
    }

    // The lines of an element's text at `width`. Wrapped paragraphs recur (salutations, closing lines,
    // the lines of addresses), so their lines are kept per font, width and paragraph.
    QStringList breakLines(const CElement& ce, const QString& text, double width, bool wrap) {
        if (!wrap) return ReportMetrics::BreakLines(ce.font, text, width, false);
        // A single paragraph, the usual case, goes straight to the cache without being split.
        if (!hasLineBreak(text)) return wrapped(ce, text, width);
        QStringList lines;
        // Breaking without wrapping splits the text at its own line breaks; each part is then
        // wrapped by itself and can be found again in other texts.
        for (const QString& para : ReportMetrics::BreakLines(ce.font, text, width, false))
            lines += wrapped(ce, para, width);
        return lines;
    }
    QStringList wrapped(const CElement& ce, const QString& para, double width) {
        WrapKey key{ce.fontSlot, width, para};
        const auto it = m_wrapped.constFind(key);
        if (it != m_wrapped.constEnd()) return *it;
        // Keeps the cache bounded in long runs. Emptying it costs only breaking the lines again.
        if (m_wrapped.size() >= 4096) m_wrapped.clear();
        const QStringList lines = ReportMetrics::BreakLines(ce.font, para, width, true);
        m_wrapped.insert(std::move(key), lines);
        return lines;
    }

    // The element's value through its mask; numbers from the element's cache.
    static QString formatted(CElement& ce, const TReportValue& v) {
        const QString& mask = ce.e->mask;
        // Only numbers with a mask are worth a cache entry; everything else is formatted directly.
        if (mask.isEmpty() || v.type() != TReportValue::Type::Number) return FormatValue(mask, v);
        if (!sameText(ce.numberMask, mask)) {
            ce.numbers.clear();
            ce.numberMask = mask;
        }
        const NumberKey key{v.num().Mantissa(), v.num().Scale()};
        const auto it = ce.numbers.constFind(key);
        if (it != ce.numbers.constEnd()) return *it;
        if (ce.numbers.size() >= 1024) ce.numbers.clear();
        return *ce.numbers.insert(key, FormatValue(mask, v));
    }

    // Lays out the printed elements of a band at y = 0, appending them to `out`; returns the band's
    // height. The count slots' items count from the first item appended.
    double layout(CBand& cb, std::vector<TPageItem>& out, std::vector<PageCountSlot>& countSlots) {
        const TReportBand& b = *cb.b;
        // `out` may already hold items of earlier bands on this page. Slots are counted from here,
        // so they do not depend on those.
        const size_t base = out.size();
        double height = b.height;
        struct Growth {
            double designBottom, left, right, offset; // offset: how far what lies below moves
        };
        std::vector<Growth> growths;
        if (b.stretch && !sortedByTop(cb)) sortByTop(cb);
        const size_t count = cb.els.size();
        for (size_t k = 0; k < count; ++k) {
            // A stretching band goes by tops, because an element can only be moved by growths
            // already recorded. Other bands keep the template order.
            CElement* ce = b.stretch ? cb.order[k] : &cb.els[k];
            TReportElement& e = *ce->e;
            if (!e.Printed()) continue;
            // In a stretching band an element moves down with the stretched elements above it in
            // its columns.
            double shift = 0;
            // An offset already contains the shift of the element that grew, so the largest one is
            // taken, not the sum. If A grows by 5, and B below it moves by 5 and grows by 3, B
            // records 8, and an element under both moves by 8. Elements side by side do not move
            // each other; the 0.01 absorbs rounding where edges touch.
            if (b.stretch)
                for (const Growth& g : growths)
                    if (g.designBottom <= e.top + 0.01 && g.left < e.left + e.width && e.left < g.right)
                        shift = std::max(shift, g.offset);
            // Working copies: stretching and shifting hold for this row only and leave the
            // template element as it is.
            double left = e.left, top = e.top + shift, width = e.width, h = e.height;
            const QFont& font = elementFont(*ce);
            // Takes left, top and width by reference, so a frame drawn after an automatic resize
            // follows the resized box.
            auto frame = [&](double elemH) {
                if (!e.frame.any()) return;
                auto line = [&](QPointF a, QPointF c) {
                    TPageItem& it = out.emplace_back();
                    it.kind = TPageItem::Kind::Line;
                    it.element = e.name;
                    it.band = b.name;
                    it.rect = QRectF(a, c);
                    it.color = e.frame.color;
                    it.penWidth = e.frame.width;
                };
                const QRectF r(left, top, width, elemH);
                if (e.frame.top) line(r.topLeft(), r.topRight());
                if (e.frame.bottom) line(r.bottomLeft(), r.bottomRight());
                if (e.frame.left) line(r.topLeft(), r.bottomLeft());
                if (e.frame.right) line(r.topRight(), r.bottomRight());
            };
            auto fill = [&](double elemH) {
                if (!e.background.isValid()) return;
                TPageItem& it = out.emplace_back();
                it.kind = TPageItem::Kind::Fill;
                it.element = e.name;
                it.band = b.name;
                it.rect = QRectF(left, top, width, elemH);
                it.fill = e.background;
            };
            QString text;
            bool isText = true;
            bool pageCount = false;
            switch (e.kind) {
            case TElementKind::Label:
                text = e.caption;
                break;
            case TElementKind::Field:
                text = formatted(*ce, ce->reader());
                break;
            case TElementKind::Expression:
                text = formatted(*ce, ce->expr.Evaluate());
                break;
            case TElementKind::Memo:
                text = e.lines;
                break;
            case TElementKind::SysData:
                switch (e.sysData) {
                case TSysData::Date:
                    text = e.caption + m_now.toString(QStringLiteral("dd.MM.yyyy"));
                    break;
                case TSysData::Time:
                    text = e.caption + m_now.toString(QStringLiteral("hh:mm"));
                    break;
                case TSysData::DateTime:
                    text = e.caption + m_now.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
                    break;
                case TSysData::PageNumber:
                    // Set where the band is placed: it may still move to the next page.
                    pageCount = true;
                    text = e.caption + QString::number(m_pageNo);
                    break;
                case TSysData::Title:
                    text = e.caption + m_pages->title;
                    break;
                case TSysData::DetailNo:
                    text = e.caption + QString::number(m_detailNo);
                    break;
                case TSysData::PageCount:
                case TSysData::PageOfCount:
                    // The placeholder is measured in place of the real text, so an element that
                    // sizes itself gets room for three-digit page numbers.
                    pageCount = true;
                    text = e.caption + QStringLiteral("999 von 999"); // filled in after the last page
                    break;
                }
                break;
            default:
                isText = false;
            }
            if (isText) {
                // One line as it stands unless it breaks; wrapped texts from the cache.
                QStringList broken;
                // Points at the text itself for the common single line, which saves building a
                // list; otherwise it points into `broken`, which lives as long.
                const QString* lines = &text;
                qsizetype lineCount = 1;
                if (e.wordWrap || hasLineBreak(text)) {
                    broken = breakLines(*ce, text, width, e.wordWrap);
                    lines = broken.constData();
                    lineCount = broken.size();
                }
                const double lh = ce->lineHeight;
                if (e.autoSize && !e.wordWrap) {
                    double w = 0;
                    for (qsizetype i = 0; i < lineCount; ++i)
                        w = std::max(w, ReportMetrics::TextWidth(font, lines[i]));
                    if (e.alignment & Qt::AlignRight)
                        left = left + width - w;
                    else if (e.alignment & Qt::AlignHCenter)
                        left = left + (width - w) / 2;
                    width = w;
                }
                const double textH = lh * lineCount;
                int shown = static_cast<int>(lineCount);
                // Such an element grows to hold all its lines but never shrinks below its template
                // height; only a real growth moves what lies below.
                if (e.stretch || e.autoSize) {
                    if (textH > h) {
                        growths.push_back({e.top + e.height, e.left, e.left + e.width, shift + textH - h});
                        h = textH;
                    }
                } else {
                    // A fixed element shows only whole lines that fit, but at least one: height 10
                    // with lines of 4 gives two. The 0.01 keeps a line that fits exactly from
                    // being lost to rounding.
                    shown = std::max(1, std::min(shown, static_cast<int>((h + 0.01) / lh)));
                }
                // The background goes into the list ahead of the text, and the frame comes last.
                fill(h);
                // The element's lines are copies of one item that carries its settings.
                TPageItem& proto = ce->textItem;
                proto.kind = TPageItem::Kind::Text;
                // Assigned only when changed, so the copies below keep sharing the same strings
                // and font.
                if (!sameText(proto.element, e.name)) proto.element = e.name;
                if (!sameText(proto.band, b.name)) proto.band = b.name;
                if (!proto.font.isCopyOf(font)) proto.font = font;
                proto.color = e.color;
                proto.alignment = e.alignment;
                for (int i = 0; i < shown; ++i) {
                    if (pageCount)
                        countSlots.push_back({0, static_cast<int>(out.size() - base), e.caption, e.sysData});
                    TPageItem& it = out.emplace_back(proto);
                    it.rect = QRectF(left, top + i * lh, width, lh);
                    it.text = lines[i];
                }
                frame(h);
            } else if (e.kind == TElementKind::Shape) {
                TPageItem it;
                it.element = e.name;
                it.band = b.name;
                it.color = e.color;
                it.fill = e.background;
                it.penWidth = e.penWidth;
                it.radius = e.radius;
                switch (e.shape) {
                case TShapeKind::HorLine:
                    it.kind = TPageItem::Kind::Line;
                    // For a line the rectangle carries the two end points, here at half the
                    // element's height.
                    it.rect = QRectF(QPointF(left, top + h / 2), QPointF(left + width, top + h / 2));
                    break;
                case TShapeKind::VertLine:
                    it.kind = TPageItem::Kind::Line;
                    it.rect = QRectF(QPointF(left + width / 2, top), QPointF(left + width / 2, top + h));
                    break;
                case TShapeKind::Rectangle:
                    it.kind = TPageItem::Kind::Rect;
                    it.rect = QRectF(left, top, width, h);
                    break;
                case TShapeKind::RoundRect:
                    it.kind = TPageItem::Kind::RoundRect;
                    it.rect = QRectF(left, top, width, h);
                    break;
                case TShapeKind::Ellipse:
                    it.kind = TPageItem::Kind::Ellipse;
                    it.rect = QRectF(left, top, width, h);
                    break;
                }
                out.push_back(std::move(it));
            } else if (e.kind == TElementKind::Image) {
                QByteArray data = e.imageData;
                // A bound field replaces the image stored in the template, even when the field is
                // empty.
                if (ce->reader) data = ce->reader().bytes();
                QImage img = QImage::fromData(data);
                // Data that cannot be read as an image gives neither image nor background; the
                // frame is still drawn.
                if (!img.isNull()) {
                    // Flattened onto white: no transparency reaches the output.
                    QImage flat(img.size(), QImage::Format_RGB32);
                    flat.fill(Qt::white);
                    QPainter p(&flat);
                    p.drawImage(0, 0, img);
                    // The painter must be finished before the image it paints on is used.
                    p.end();
                    QRectF r(left, top, width, h);
                    if (e.keepAspect) {
                        // The largest size of the same proportions that fits, kept at the upper
                        // left corner: an image of 200 by 100 in a box of 50 by 50 becomes 50 by
                        // 25.
                        QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                        r = QRectF(r.topLeft(), s);
                    }
                    fill(h);
                    TPageItem it;
                    it.kind = TPageItem::Kind::Image;
                    it.element = e.name;
                    it.band = b.name;
                    it.rect = r;
                    it.image = flat;
                    out.push_back(std::move(it));
                }
                frame(h);
            } else if (e.kind == TElementKind::RichText) {
                QString html = e.html;
                if (ce->reader) html = ce->reader().ToDisplayString();
                const double textH = ReportMetrics::RichTextHeight(font, html, width);
                // Unlike plain text, rich text grows only when it is set to stretch.
                if (e.stretch && textH > h) {
                    growths.push_back({e.top + e.height, e.left, e.left + e.width, shift + textH - h});
                    h = textH;
                }
                fill(h);
                TPageItem it;
                it.kind = TPageItem::Kind::RichText;
                it.element = e.name;
                it.band = b.name;
                it.rect = QRectF(left, top, width, h);
                it.text = html;
                it.font = font;
                out.push_back(std::move(it));
                frame(h);
            }
            // The band is never lower than its template height, and an element reaching below that
            // enlarges it even in a band that does not stretch.
            height = std::max(height, top + h);
        }
        return height;
    }

    // A band laid out: its items are the last ones of the page in hand (at y = 0) until it is placed.
    struct Laid {
        CBand* band = nullptr;
        // An index rather than a pointer, since the item list may be moved in memory as it grows.
        size_t first = 0; // its first item in m_page.items
        std::vector<PageCountSlot> countSlots;
        double height = 0;
    };

    // Runs the band's BeforePrint and lays it out; false when it does not print.
    bool prepare(CBand* cb, Laid& laid) {
        // Null is accepted, so callers can pass an optional header or footer without checking it.
        if (!cb || !cb->b->enabled) return false;
        bool print = true;
        // Runs before the layout, so what the handler changes shows in this print. It runs once
        // per print: a band that goes to the next page takes its finished items along and is not
        // laid out again.
        if (cb->b->BeforePrint) cb->b->BeforePrint(*cb->b, print);
        if (!print) return false;
        laid.band = cb;
        laid.first = m_page.items.size();
        laid.height = layout(*cb, m_page.items, laid.countSlots);
        return true;
    }

    // A new page for bands laid out but not placed yet (`first` the first of them): their items go
    // with them.
    void newPageFor(Laid* const* laid, size_t n) {
        // The unplaced items are taken off the page first, because newPage() appends the old
        // page's footer and then the new page's headers to the same list.
        const size_t from = laid[0]->first;
        std::vector<TPageItem> items(std::make_move_iterator(m_page.items.begin() + from),
                                     std::make_move_iterator(m_page.items.end()));
        m_page.items.erase(m_page.items.begin() + from, m_page.items.end());
        newPage();
        const size_t to = m_page.items.size();
        for (TPageItem& it : items)
            m_page.items.push_back(std::move(it));
        // Bands starting at items 40 and 45 begin at 6 and 11 on a new page whose headers made 6
        // items.
        for (size_t i = 0; i < n; ++i)
            laid[i]->first = laid[i]->first - from + to;
    }
    void newPageFor(Laid& laid) {
        Laid* l = &laid;
        newPageFor(&l, 1);
    }

    // Places a band's items (those from its first up to `end`) at the current height.
    void placeUpTo(Laid& laid, size_t end) {
        TReportPage& page = m_page;
        const double x = m_r.marginLeft, y = m_y;
        for (const PageCountSlot& s : laid.countSlots) {
            // The number written during layout may be that of the previous page; only here is the
            // page certain.
            if (s.kind == TSysData::PageNumber) {
                page.items[laid.first + s.item].text = s.caption + QString::number(m_pageNo);
                continue;
            }
            // The page in hand is not in the list yet, so the number of finished pages is its
            // index. The last argument separates the "n of m" form from the plain count.
            m_pages->pages.AddPageCountSlot(m_pages->PageCount(), s.item + static_cast<int>(laid.first),
                                            s.caption, s.kind != TSysData::PageCount);
        }
        // Moves the items from the band's own origin to the margin and the current height. It must
        // happen exactly once for each band, so bands laid out after this one are left out by
        // `end`.
        for (size_t i = laid.first; i < end; ++i)
            page.items[i].rect.translate(x, y);
        m_y += laid.height;
    }
    void place(Laid& laid) { placeUpTo(laid, m_page.items.size()); }

    void finished(CBand* cb) {
        // The handler runs before the reset and still finds the totals just printed. A band that
        // did not print never gets here, so its aggregates run on.
        if (cb->b->AfterPrint) cb->b->AfterPrint(*cb->b);
        for (TExprAggregate* a : cb->aggsReset)
            a->Reset();
    }

    // Prints a body band with its child chain; returns whether the band printed.
    bool printBand(CBand* cb) {
        // A break asked for by an earlier band is carried out only when another enabled band
        // follows. Nothing is laid out at this point, so a plain newPage() is enough.
        if (m_pendingNewPage && cb && cb->b->enabled) {
            m_pendingNewPage = false;
            newPage();
        }
        Laid laid;
        if (!prepare(cb, laid)) return false;
        // Headers do not count as body, so a break before the first body band of a page does not
        // leave an empty page behind.
        if (cb->b->newPageBefore && m_bodyOnPage) newPageFor(laid);
        if (cb->b->keepTogether && !cb->children.empty()) {
            // The band and its children as one block.
            std::vector<Laid> block;
            block.push_back(std::move(laid));
            // Lays out all children before anything is placed, so their BeforePrint runs before
            // the AfterPrint of the parent. Page break settings of the children are not consulted
            // within the block.
            collectChildren(cb, block);
            double total = 0;
            for (const Laid& l : block)
                total += l.height;
            // A block higher than a whole page is moved to a fresh page once and then placed
            // regardless; it is not split. The 0.001 absorbs rounding in the sum.
            if (m_y + total > bodyBottom() + 0.001 && m_bodyOnPage) {
                std::vector<Laid*> all;
                for (Laid& l : block)
                    all.push_back(&l);
                newPageFor(all.data(), all.size());
            }
            // Placed one after the other: each one's items end where the next one's begin.
            for (size_t i = 0; i < block.size(); ++i) {
                placeUpTo(block[i], i + 1 < block.size() ? block[i + 1].first : m_page.items.size());
                m_bodyOnPage = true;
                finished(block[i].band);
            }
        } else {
            // Without a body band on the page a new page would offer no more room, so a band too
            // high for any page is placed as it is.
            if (m_y + laid.height > bodyBottom() + 0.001 && m_bodyOnPage) newPageFor(laid);
            place(laid);
            m_bodyOnPage = true;
            finished(cb);
            // Outside a block each child is checked by itself and may go to the next page alone.
            // Children print only if their parent did.
            for (CBand* c : cb->children)
                printBand(c);
        }
        // Only noted here, so a break after the last band does not produce an empty page.
        if (cb->b->newPageAfter) m_pendingNewPage = true;
        return true;
    }

    void collectChildren(CBand* cb, std::vector<Laid>& block) {
        for (CBand* c : cb->children) {
            Laid l;
            // A child that does not print takes its own children with it.
            if (!prepare(c, l)) continue;
            block.push_back(std::move(l));
            collectChildren(c, block);
        }
    }

    // Page header, column header and repeated headers: placed without page breaks.
    void printFixed(CBand* cb) {
        Laid laid;
        if (!prepare(cb, laid)) return;
        // Never starts a page, as it runs while one is being started, and leaves m_bodyOnPage
        // alone, so headers do not count as body.
        place(laid);
        finished(cb);
        for (CBand* c : cb->children)
            printFixed(c);
    }

    void startPage(bool first) {
        // Hands over the previous page, whose footer must be in place by now. On the first call no
        // page is open and nothing happens.
        flushPage();
        m_pageOpen = true;
        ++m_pageNo;
        m_y = m_r.marginTop;
        m_bodyOnPage = false;
        // Called with the page number already raised and before any header is laid out, so the
        // handler's changes show on this page.
        if (m_r.OnStartPage) m_r.OnStartPage(m_r, m_pageNo);
        if (!first || m_r.firstPageHeader)
            for (auto& b : m_bands)
                if (b->b->kind == TBandKind::PageHeader) printFixed(b.get());
        if (first) {
            for (auto& b : m_bands)
                if (b->b->kind == TBandKind::Title) {
                    printFixed(b.get());
                    // printFixed() does not look at break settings, so the title's break is noted
                    // here and carried out by the first body band.
                    if (b->b->newPageAfter) m_pendingNewPage = true;
                }
        }
        for (auto& b : m_bands)
            if (b->b->kind == TBandKind::ColumnHeader) printFixed(b.get());
        // A page begun amid the rows of a sub-detail shows that sub-detail's header again, below
        // the column header.
        if (!first)
            for (auto& b : m_bands)
                if (b->b->kind == TBandKind::SubDetail && b->active && b->b->repeatHeader && b->header)
                    printFixed(b->header);
    }

    void endPage(bool last) {
        if (last && !m_r.lastPageFooter) return;
        for (auto& b : m_bands) {
            if (b->b->kind != TBandKind::PageFooter) continue;
            Laid laid;
            if (!prepare(b.get(), laid)) continue;
            // Sets the footer against the bottom margin whatever the body's height. The current
            // height is lost by this, so endPage() must be followed by a new page or the end of
            // the run.
            m_y = m_r.pageHeight - m_r.marginBottom - laid.height;
            place(laid);
            finished(b.get());
        }
    }

    // The footer comes first, while the page number is still that of the old page. Items not yet
    // placed would be left behind there; newPageFor() takes them along.
    void newPage() {
        endPage(false);
        startPage(false);
    }

    // A finished page goes to the page list; only the page in hand is held here.
    void flushPage() {
        if (!m_pageOpen) return;
        m_pages->pages.push_back(m_page);
        const size_t items = m_page.items.size();
        m_page = TReportPage();
        // The next page will probably hold about as many items as this one, so the room is set
        // aside at once.
        m_page.items.reserve(items);
        m_pageOpen = false;
    }

    TReport& m_r;
    const TReportContext& m_ctx;
    QDateTime m_now;
    QHash<QString, TReportValue> m_params;
    std::vector<std::unique_ptr<DS>> m_ds;
    QHash<QString, DS*> m_dsByName;
    std::unique_ptr<TIBTransaction> m_tr;
    // Each band is allocated singly because bands point at one another.
    std::vector<std::unique_ptr<CBand>> m_bands;
    std::vector<CBand*> m_mainDetails;
    std::vector<QFont> m_fonts; // the elements' fonts, each once
    QHash<WrapKey, QStringList> m_wrapped;
    std::shared_ptr<TReportPages> m_pages;
    TReportPage m_page;
    bool m_pageOpen = false;
    // Height kept free at the bottom of each page for the page footer, fixed when the bands are
    // compiled.
    double m_footerReserve = 0;
    // Where the next band goes, measured from the top edge of the page, margin included.
    double m_y = 0;
    int m_pageNo = 0;
    int m_detailNo = 0;
    // Whether a body band stands on this page. It stops breaks that would only leave a page with
    // headers.
    bool m_bodyOnPage = false;
    bool m_pendingNewPage = false;
};

} // namespace

// The generator lives for this call only, so the caller's datasets are back on their rows when it
// returns or throws. The result is null when the report's BeforePrint declined.
std::shared_ptr<TReportPages> GenerateReport(TReport& report, const TReportContext& context) {
    Generator g(report, context);
    return g.run();
}
