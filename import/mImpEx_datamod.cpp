/*
 * Finds Jet databases left by earlier editions and copies one of them into the staging tables
 * IOBJEKTE, IMIETER and, for import application 2, ITERMINE. TarvionDatenLoad checks that the
 * staging tables exist, opens the source and runs load inside one transaction; load reads the
 * source tables into memory, numbers the rows and inserts them. A failure in load is thrown, and
 * TarvionDatenLoad turns it into the text in ieLadeFehler, rolls back and shows it. StagingInsert
 * takes column lengths and scales from the database catalog, and converted texts and amounts are
 * measured against them. The statements run on the connection and transaction of ImpAllg_DM, which
 * must therefore exist before a TImpEx_DM is created.
 */
#include "import/mImpEx_datamod.h"

#include "core/uDBFehler.h"
#include "import/mImpAllg_Datamod.h"
#include "import/uImpQuelle.h"
#include "platform/db/TTransaktion.h"
#include "platform/ini/IniFile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProgressBar>
#include <QRegularExpression>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <iconv.h>
#include <locale.h>
#include <optional>

TImpEx_DM* ImpEx_DM = nullptr;

namespace {

// A load step that failed, with the reason shown to the user.
struct ELadeFehler {
    QString Grund;
};

// Converts in one buffer and keeps going past characters iconv rejects, so one odd character does
// not cost the rest of the text. An encoding pair that iconv does not know gives an empty result;
// an error other than a rejected or incomplete sequence ends the loop with what has been written
// so far.
QByteArray iconvAll(const char* to, const char* from, const QByteArray& in) {
    // The C.UTF-8 locale carries glibc's transliteration of combined letters ("Ā" → "A").
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // uselocale switches the calling thread only, so other threads keep their locale; the previous
    // one is put back before the function returns.
    const locale_t old = loc ? uselocale(loc) : nullptr;
    QByteArray out;
    iconv_t cd = iconv_open(to, from);
    if (cd != iconv_t(-1)) {
        QByteArray buf(in.size() * 4 + 16, '\0');
        char* ip = const_cast<char*>(in.constData());
        size_t il = size_t(in.size());
        char* op = buf.data();
        size_t ol = size_t(buf.size());
        while (il > 0) {
            if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
                if (errno == EILSEQ || errno == EINVAL) {
                    // a character without a form in the target: one question mark, go on after it
                    *op++ = '?';
                    --ol;
                    int skip = 1;
                    // Skips the UTF-8 continuation bytes (10xxxxxx) behind the rejected lead byte,
                    // so that one character gives one question mark. For the bytes E4 B8 AD skip
                    // grows from 1 to 3; without the loop, B8 and AD would be rejected again and
                    // add two more marks.
                    while (skip < int(il) && (uchar(ip[skip]) & 0xC0) == 0x80)
                        ++skip;
                    ip += skip;
                    il -= size_t(skip);
                } else {
                    break;
                }
            }
        }
        out = QByteArray(buf.constData(), int(op - buf.data()));
        iconv_close(cd);
    }
    if (loc) uselocale(old);
    return out;
}

struct StagingSpalte {
    int Laenge = 0; // characters of a text column
    int Scale = 0;  // decimals of a NUMERIC column
    bool Text = false;
};

// Reads the columns of a table from the Firebird system tables, keyed by upper-case name. The
// table name is compared as stored in the catalog, so it has to be passed in upper case for a
// table created without quotes. An unknown table gives an empty hash, which StagingInsert then
// reports as a missing column.
QHash<QString, StagingSpalte> stagingSpalten(TIBQuery& q, const QString& table) {
    q.Close();
    q.SetSQL(QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$character_length, "
                            "f.rdb$field_scale from rdb$relation_fields rf join rdb$fields f on "
                            "f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = :T"));
    q.ParamByName(QStringLiteral("T")).SetAsString(table);
    q.Open();
    QHash<QString, StagingSpalte> h;
    for (; !q.Eof(); q.Next()) {
        StagingSpalte s;
        const int type = q.Fields(1).AsInteger();
        s.Text = type == 37 || type == 14;
        s.Laenge = q.Fields(2).AsInteger();
        // Firebird stores the scale as a negative exponent: a NUMERIC column with two decimals has
        // -2 in the catalog and becomes 2 here.
        s.Scale = -q.Fields(3).AsInteger();
        h.insert(q.Fields(0).AsString().toUpper(), s);
    }
    q.Close();
    return h;
}

// Insert statement over a list of staging columns, parameters by position.
class StagingInsert {
public:
    // Builds the statement so that one index i means the same thing everywhere: column i of cols,
    // parameter :Pi and entry i of m_byIndex. The columns ONR and IMP give "(ONR,IMP) VALUES
    // (:P0,:P1)". A column missing from the catalog throws before the statement is prepared, so
    // the user reads its name instead of a database error.
    StagingInsert(const QString& table, const QStringList& cols, TIBDatabase* db, TIBTransaction* tr)
        : m_table(table), m_cols(cols), m_q(db, tr) {
        QStringList p;
        for (int i = 0; i < cols.size(); ++i)
            p << QStringLiteral(":P%1").arg(i);
        m_q.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), p.join(',')));
        TIBQuery cat(db, tr);
        m_spalten = stagingSpalten(cat, table);
        for (const QString& c : cols) {
            if (!m_spalten.contains(c.toUpper()))
                throw ELadeFehler{QStringLiteral("Der Tabelle %1 fehlt die Spalte %2.").arg(table, c)};
            m_byIndex.push_back(m_spalten.value(c.toUpper()));
        }
        m_q.Prepare();
    }
    // The same prepared statement serves all rows of a table, so load sets or clears each
    // parameter for each row; a column left out there could carry the value of the row before.
    TParam& p(int i) { return m_q.Param(i); }
    // Compares with regard to case, unlike the catalog check in the constructor, and gives -1 for
    // a name not in the list.
    int indexOf(const QString& c) const { return int(m_cols.indexOf(c)); }
    const StagingSpalte& spalte(int i) const { return m_byIndex[size_t(i)]; }
    void exec() { m_q.ExecSQL(); }

private:
    QString m_table;
    QStringList m_cols;
    TIBQuery m_q;
    QHash<QString, StagingSpalte> m_spalten;
    std::vector<StagingSpalte> m_byIndex;
};

// Folded form under which the side tables are indexed. Inserting and looking up must both go
// through it, or numbers that differ only in case would not meet.
QString key(const QString& s) {
    return s.toCaseFolded();
}

} // namespace

// Pure ASCII text is returned at once. Other text goes to WINDOWS-1252 and back, so the result
// holds only characters that code page has. The length may change on the way, which is why load
// measures the converted text and not the source text.
QString ImpWin1252Text(const QString& s) {
    bool plain = true;
    for (QChar c : s)
        if (c.unicode() > 0x7F) plain = false;
    if (plain) return s;
    const QByteArray cp = iconvAll("WINDOWS-1252//TRANSLIT", "UTF-8", s.toUtf8());
    return QString::fromUtf8(iconvAll("UTF-8", "WINDOWS-1252", cp));
}

// Narrows the half-open range [a, b) from both ends; for a text of blanks only, a reaches b and
// the result is empty. A no-break space (code 160) stays, because only codes up to 32 are removed.
QString ImpTrim(const QString& s) {
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() <= ' ')
        ++a;
    while (b > a && s[b - 1].unicode() <= ' ')
        --b;
    return s.mid(a, b - a);
}

QString ImpMieternummer(const QString& s) {
    const QString t = ImpTrim(s);
    // Trimming comes before cutting: " 0071" gives "007", while cutting first would leave only
    // "00". For a number of up to three characters both lengths return it whole.
    return t.left(ImpVars->ieImpApp == 2 && t.size() > 3 ? 8 : 3);
}

// Integer, boolean and numeric values are rescaled in whole-number arithmetic, so no amount passes
// through a floating value; the other types take the branch at the end. When the result is false,
// units is left untouched.
bool ImpScaledUnits(const TValue& v, int scale, int64_t& units) {
    if (v.Type() == TFieldType::Numeric || v.Type() == TFieldType::Integer ||
        v.Type() == TFieldType::Boolean) {
        // 128 bits leave room for multiplying before the range is checked: a 64-bit value times
        // 10^18 still fits. The integer 7 at scale 2 becomes 700.
        __int128 u = v.RawInt();
        int from = v.Type() == TFieldType::Numeric ? v.Scale() : 0;
        for (; from < scale; ++from)
            u *= 10;
        if (from > scale) {
            __int128 f = 1;
            for (int k = scale; k < from; ++k)
                f *= 10;
            __int128 q = u / f, r = u % f;
            // The remainder has the sign of u, so its absolute value is compared with half the
            // divisor. From scale 3 to 2, raw 12345 gives q 1234 and r 5, and 5 * 2 >= 10 rounds
            // to 1235; -12345 gives -1235.
            if ((r < 0 ? -r : r) * 2 >= f) q += u < 0 ? -1 : 1;
            u = q;
        }
        if (u > INT64_MAX || u < INT64_MIN) return false;
        units = int64_t(u);
        return true;
    }
    const double d = v.AsFloat();
    // The limit is taken slightly below the 64-bit maximum and divided by the scale factor, so the
    // test happens before scaling: at scale 2 the value must stay below 9.2e16. NaN and infinities
    // are refused first.
    if (!std::isfinite(d) || scale > 18 || std::fabs(d) >= 9.2e18 / std::pow(10.0, scale)) return false;
    units = ScaledDecimal(d, scale);
    return true;
}

TImpEx_DM::TImpEx_DM() {
    // The cast gives the list one element type, since ImpTempIBSQL is declared with another class
    // than the queries.
    for (TIBQuery* q : {static_cast<TIBQuery*>(&ImpTempIBSQL), &IBQuery1, &IBQuery2, &IBQuery3, &IBQuery4}) {
        q->SetDatabase(&ImpAllg_DM->ImpIBDatabase);
        q->SetTransaction(&ImpAllg_DM->ImpIBTransaction);
    }
}

TImpEx_DM::~TImpEx_DM() {
    // The global pointer is cleared only when it names this instance, so destroying a second one
    // does not cut off the one in use.
    if (ImpEx_DM == this) ImpEx_DM = nullptr;
}

// The INI folders are tried before the Wine registry, so a hit there comes first in the list and
// becomes ieTarvionAltPfad. When nothing is found, both results stay empty.
bool TImpEx_DM::GetTarvionAltDBvReg(QStringList& cbDataPfad) {
    ieTarvionAltPfad.clear();
    cbDataPfad.clear();
    // Takes a folder only if the database file really exists below it, so entries left behind by a
    // removed installation drop out. A missing slash at the end is added first.
    auto add = [&](QString folder) {
        if (folder.isEmpty()) return;
        if (!folder.endsWith('/')) folder += '/';
        const QString file = folder + QStringLiteral("Daten/Daten10.mdb");
        if (QFileInfo(file).isFile() && !cbDataPfad.contains(file)) cbDataPfad << file;
    };
    // folders of the three earlier editions, as their installation wrote them
    const TIniFile ini(ImpVars->ieIniDatei);
    static const QStringList kEditionen{QStringLiteral("Tarvion10"), QStringLiteral("Tarvion11"),
                                        QStringLiteral("Tarvion12")};
    for (const QString& ed : kEditionen)
        add(ini.ReadString(QStringLiteral("ImpStatus"), ed, QString()));
    // the same editions installed under Wine: the machine registry of the prefix
    const QString prefix = ini.ReadString(QStringLiteral("ImpStatus"), QStringLiteral("WinePrefix"),
                                          QDir::homePath() + "/.wine");
    QFile reg(prefix + QStringLiteral("/system.reg"));
    if (reg.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString section;
        QHash<QString, QString> pfade;
        while (!reg.atEnd()) {
            const QString line = QString::fromUtf8(reg.readLine()).trimmed();
            if (line.startsWith('[')) {
                // A section line carries more text after the bracket and doubles its backslashes:
                // [Software\\Abc] 17 becomes software\abc. Lower case makes the lookup below
                // independent of how the key was written.
                section = line.mid(1, line.indexOf(']') - 1).toLower().replace(QStringLiteral("\\\\"), "\\");
            } else if (line.startsWith(QStringLiteral("\"Application_Path\"="), Qt::CaseInsensitive)) {
                QString v = line.mid(line.indexOf('=') + 1);
                // Removes the surrounding quotes and the doubled backslashes, so "C:\\Prog"
                // becomes C:\Prog. The value is filed under the section read last, which is why
                // the lines have to be taken in file order.
                v = v.mid(1, v.size() - 2).replace(QStringLiteral("\\\\"), "\\");
                pfade.insert(section, v);
            }
        }
        for (const QString& ed : kEditionen) {
            const QString p = pfade.value(QStringLiteral("software\\wow6432node\\brennik\\") + ed.toLower());
            // An edition without a registry entry gives an empty string and is skipped here; the
            // length test also has to come before p[1] is read. Wine maps drives by letter, so a
            // path without one cannot be translated.
            if (p.size() < 3 || p[1] != ':') continue;
            // C:\Programme\… → <prefix>/dosdevices/c:/Programme/…
            QString unix = prefix + "/dosdevices/" + p.left(2).toLower() + p.mid(2);
            add(unix.replace('\\', '/'));
        }
    }
    if (cbDataPfad.isEmpty()) return false;
    ieTarvionAltPfad = cbDataPfad.first();
    return true;
}

bool TImpEx_DM::OpenConnection(const QString& sPath) {
    try {
        ADOConnection1.Open(sPath);
        return true;
    } catch (const EJetError& e) {
        ImpVars->impMyMessageDlg(
            QStringLiteral("Die Daten konnten aufgrund des folgenden Fehlers nicht importiert werden:\r\r") +
                e.Message(),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
}

bool TImpEx_DM::CloseConnection() {
    ADOConnection1.Close();
    return !ADOConnection1.IsOpen();
}

bool TImpEx_DM::DelDataImportTables() {
    try {
        ImpAllg_DM->ImpIBTransaction.EnsureStarted();
        for (const char* t : {"DELETE FROM IOBJEKTE", "DELETE FROM IMIETER"}) {
            ImpTempIBSQL.Close();
            ImpTempIBSQL.SetSQL(QString::fromLatin1(t));
            ImpTempIBSQL.ExecQuery();
        }
        // TarvionDatenLoad asks for ITERMINE only with application 2; without this condition, a
        // database that lacks the table would fail here for the other applications.
        if (ImpVars->ieImpApp == 2) {
            ImpTempIBSQL.Close();
            ImpTempIBSQL.SetSQL(QStringLiteral("DELETE FROM ITERMINE"));
            ImpTempIBSQL.ExecQuery();
        }
        ImpTempIBSQL.Close();
        // A retaining commit makes the deletes permanent but keeps the transaction active for the
        // other statements that share it.
        ImpAllg_DM->ImpIBTransaction.CommitRetaining();
        return true;
    } catch (...) {
        return false;
    }
}

bool TImpEx_DM::DataImportTablesNotEmpty() {
    IBQuery1.Close();
    // rdb$database has exactly one row, so both counts come back as a single sum. ITERMINE is not
    // counted: staged appointments alone do not make the result true.
    IBQuery1.SetSQL(QStringLiteral("select (select count(*) from IOBJEKTE) + (select count(*) from IMIETER) "
                                   "from rdb$database"));
    IBQuery1.Open();
    const bool r = IBQuery1.Fields(0).AsInteger() > 0;
    IBQuery1.Close();
    return r;
}

void TImpEx_DM::progress(QProgressBar* pb, int pos, int max) {
    if (pb) {
        // The maximum is set first because QProgressBar ignores a value outside its range.
        pb->setMaximum(max);
        pb->setValue(pos);
    }
    if (OnProgress) OnProgress(pos, max);
    // Events are handled at every fiftieth position and at the end, which keeps the window
    // responsive without the cost on each row. User actions can therefore run in the middle of a
    // load, while its transaction is open.
    if (pos % 50 == 0 || pos == max) QCoreApplication::processEvents();
}

bool TImpEx_DM::TarvionDatenLoad(const QString& sPath, QStringList* mm, QProgressBar* pb) {
    // load only appends to ieOhneObjekt, so both results are cleared here to describe this call
    // alone.
    ieOhneObjekt.clear();
    ieLadeFehler.clear();
    QStringList fehlend;
    QStringList staging{QStringLiteral("IOBJEKTE"), QStringLiteral("IMIETER")};
    if (ImpVars->ieImpApp == 2) staging << QStringLiteral("ITERMINE");
    // Collects the missing tables before giving up, so that one message names them all.
    for (const QString& t : staging)
        if (!ImpAllg_DM->impFindTableInDataBase(t)) fehlend << t;
    if (!fehlend.isEmpty()) {
        ieLadeFehler =
            QStringLiteral("In der Datenbank fehlen die Importtabellen %1.").arg(fehlend.join(", "));
        ImpVars->impMyMessageDlg(QStringLiteral("Die Daten konnten nicht geladen werden:\r\r") + ieLadeFehler,
                                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    if (!OpenConnection(sPath)) return false;
    // nothing of a failed load stays: the staging tables keep what they held before
    std::optional<TTransaktion> laden;
    try {
        // Started inside the try so that a failure to begin is reported like a failed load. The
        // optional itself lives outside, where the rollback below can still reach it; it stays
        // empty when the start failed, and then there is nothing to take back.
        laden.emplace(ImpAllg_DM->ImpIBTransaction);
        if (pb) pb->show();
        load(pb);
        laden->Commit();
    } catch (const ELadeFehler& e) {
        ieLadeFehler = e.Grund;
    } catch (const EJetError& e) {
        ieLadeFehler = e.Message();
    } catch (const EDatabaseError& e) {
        ieLadeFehler = mDBFehlerText(e);
    } catch (const std::exception& e) {
        ieLadeFehler = QString::fromLocal8Bit(e.what());
    }
    if (pb) pb->hide();
    // The source is closed on success and failure alike, before a message box can hold up the
    // function.
    CloseConnection();
    if (!ieLadeFehler.isEmpty()) {
        try {
            if (laden) laden->Rollback();
        } catch (const EDatabaseError& e) {
            // A failing rollback is added to the first reason instead of replacing it, so the user
            // still sees what stopped the load.
            ieLadeFehler += QStringLiteral("\r") + mDBFehlerText(e);
        }
        ImpVars->impMyMessageDlg(QStringLiteral("Die Daten konnten nicht geladen werden:\r\r") + ieLadeFehler,
                                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // Tenant rows without an object do not fail the load: the rest is already committed and the
    // result is true. With 25 such rows the message gives the number 25, lists 20 and ends with an
    // ellipsis.
    if (!ieOhneObjekt.isEmpty()) {
        ImpVars->impMyMessageDlg(
            QStringLiteral("%1 Mieterzeile(n) ohne passendes Objekt in der Tabelle Kostenarten wurden nicht "
                           "übernommen:\r\r")
                    .arg(ieOhneObjekt.size()) +
                ieOhneObjekt.mid(0, 20).join('\r') +
                (ieOhneObjekt.size() > 20 ? QStringLiteral("\r…") : QString()),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    (void)mm;
    return true;
}

// Objects are written before tenants because the tenants take their ONR from the numbers given out
// there. Nothing is committed here; the caller owns the transaction, and any exception leaves the
// decision to it.
void TImpEx_DM::load(QProgressBar* pb) {
    TIBDatabase* db = &ImpAllg_DM->ImpIBDatabase;
    TIBTransaction* tr = &ImpAllg_DM->ImpIBTransaction;
    tr->EnsureStarted();

    auto read = [&](const QString& table, TdxMemData& out) {
        QStringList names;
        for (const TQuellSpalte& s : ImpQuelle::Spalten(table))
            names << s.Name;
        ADOConnection1.ReadTable(table, out, names);
    };
    TdxMemData objekte, objekteHn, mieter, mieterHn;
    read(ImpQuelle::Kostenarten, objekte);
    read(ImpQuelle::Mieter, mieter);
    read(ImpQuelle::KostenartenHausnahe, objekteHn);
    read(ImpQuelle::MieterHausnahe, mieterHn);
    const bool app2 = ImpVars->ieImpApp == 2;
    TdxMemData konten, termine;
    if (app2) {
        read(ImpQuelle::MieterKonten, konten);
        read(ImpQuelle::Termine, termine);
    }
    // "ORDER BY objektnummer" as the earlier database sorts (German, without regard to case; umlauts
    // with their base letters), NULL first
    std::vector<int> reihe;
    {
        TField& on = objekte.FieldByName(QStringLiteral("Objektnummer"));
        std::vector<std::pair<QString, int>> keys;
        // Only the text and the record number are sorted, not the rows. With records 1 "B", 2 "a"
        // and 3 "C", reihe becomes 2, 1, 3, so record 2 gets ONR 1. The stable sort keeps the
        // source order among numbers that compare equal.
        for (objekte.First(); !objekte.Eof(); objekte.Next())
            keys.push_back({on.AsString(), objekte.RecNo()});
        QCollator coll(QLocale(QLocale::German, QLocale::Germany));
        coll.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const auto& a, const auto& b) { return coll.compare(a.first, b.first) < 0; });
        for (const auto& k : keys)
            reihe.push_back(k.second);
    }

    // staging replaced in the same transaction: a failure takes the deletes back as well
    QStringList leeren{QStringLiteral("DELETE FROM IOBJEKTE"), QStringLiteral("DELETE FROM IMIETER")};
    if (app2) leeren << QStringLiteral("DELETE FROM ITERMINE");
    for (const QString& t : leeren) {
        ImpTempIBSQL.Close();
        ImpTempIBSQL.SetSQL(t);
        ImpTempIBSQL.ExecQuery();
    }
    ImpTempIBSQL.Close();

    // Counts the rows that advance pos, including the tenant rows skipped later. The household and
    // account tables are only looked up and so are not counted.
    const int max = objekte.RecordCount() + mieter.RecordCount() + (app2 ? termine.RecordCount() : 0);
    int pos = 0;
    progress(pb, 0, max);

    // one value of a source row into a staging parameter
    auto setValue = [](StagingInsert& ins, int i, const TQuellSpalte& s, TField& f, const QString& table,
                       int row) {
        TParam& p = ins.p(i);
        if (f.IsNull()) {
            p.Clear();
            return;
        }
        const StagingSpalte& st = ins.spalte(i);
        switch (s.Art) {
        case TQuellArt::Text:
        case TQuellArt::Memo: {
            QString v = ImpWin1252Text(f.AsString());
            // A memo is cut to the column's length without notice, whereas a text that is too long
            // stops the load in the next check. Cutting follows the conversion, so the limit
            // applies to what is stored.
            if (s.Art == TQuellArt::Memo) v = v.left(st.Laenge);
            if (v.size() > st.Laenge)
                throw ELadeFehler{
                    QStringLiteral("Der Text der Spalte „%1“ in Zeile %2 der Tabelle „%3“ ist länger "
                                   "als %4 Zeichen.")
                        .arg(s.Name)
                        .arg(row)
                        .arg(table)
                        .arg(st.Laenge)};
            p.SetAsString(v);
            break;
        }
        case TQuellArt::Datum:
            p.SetAsDate(f.AsDateTime().date());
            break;
        case TQuellArt::Zeit:
            p.SetAsDateTime(f.AsDateTime());
            break;
        default: {
            int64_t units = 0;
            // Decimals are kept only for a Zahl going into a column that has them. With Scale 2,
            // 12.5 becomes 1250 units and is stored as a numeric of scale 2; with Scale 0, it is
            // rounded to the whole number 13.
            const bool ganz = s.Art != TQuellArt::Zahl || st.Scale == 0;
            if (!ImpScaledUnits(f.value(), ganz ? 0 : st.Scale, units))
                throw ELadeFehler{
                    QStringLiteral("Der Wert der Spalte „%1“ in Zeile %2 der Tabelle „%3“ ist zu groß.")
                        .arg(s.Name)
                        .arg(row)
                        .arg(table)};
            if (ganz) {
                p.SetAsInteger(units);
            } else {
                TValue v(TFieldType::Numeric, st.Scale);
                v.SetRawNumeric(units, st.Scale);
                p.Assign(v);
            }
        }
        }
    };
    // Resolves the names once per table. The pointers follow the dataset's cursor, so they read
    // whichever row First, Next or SetRecNo last made current.
    auto fieldsOf = [](TdxMemData& ds, const std::vector<TQuellSpalte>& cols) {
        std::vector<TField*> f;
        for (const TQuellSpalte& s : cols)
            f.push_back(&ds.FieldByName(s.Name));
        return f;
    };

    // ---- objects ----
    QStringList oCols{QStringLiteral("ONR")};
    std::vector<const TQuellSpalte*> oSrc;
    for (const TQuellSpalte& s : ImpQuelle::SpaltenKostenarten())
        if (!s.bNurGebunden) {
            oCols << s.Staging();
            oSrc.push_back(&s);
        }
    // Start of the 26 pairs of text and amount: kostentext1hd is at oHd, kosten1hd at oHd + 1 and
    // kosten26hd at oHd + 51. IMP and IMPORTIERT follow at oHd + 52 and oHd + 53, so a change to
    // the column order must be carried into the loop below.
    const int oHd = int(oCols.size());
    for (int k = 1; k <= 26; ++k)
        oCols << QStringLiteral("kostentext%1hd").arg(k) << QStringLiteral("kosten%1hd").arg(k);
    oCols << QStringLiteral("IMP") << QStringLiteral("IMPORTIERT");
    StagingInsert oIns(QStringLiteral("IOBJEKTE"), oCols, db, tr);

    // A multi-hash keeps duplicates, so the lookup can tell a single match from several; a plain
    // hash would silently take the last row.
    QMultiHash<QString, int> hnIndex;
    for (objekteHn.First(); !objekteHn.Eof(); objekteHn.Next())
        hnIndex.insert(key(objekteHn.FieldByName(QStringLiteral("Objektnummer")).AsString()),
                       objekteHn.RecNo());
    const auto hnFields = fieldsOf(objekteHn, ImpQuelle::SpaltenKostenartenHausnahe());

    // Keyed by the exact spelling, without key(): a tenant row finds its object only if it writes
    // the number in the same way.
    QHash<QString, int> onrByName;
    std::vector<TField*> oFields;
    for (const TQuellSpalte* s : oSrc)
        oFields.push_back(&objekte.FieldByName(s->Name));
    int n = 0;
    for (const int recNo : reihe) {
        objekte.SetRecNo(recNo);
        ++n;
        if (n > 32767) throw ELadeFehler{QStringLiteral("Es können höchstens 32767 Objekte geladen werden.")};
        const QString objNr = objekte.FieldByName(QStringLiteral("Objektnummer")).AsString();
        // A repeated number would leave open which object its tenants belong to, so the whole load
        // stops.
        if (onrByName.contains(objNr))
            throw ELadeFehler{
                QStringLiteral("Die Objektnummer „%1“ kommt in der Tabelle „Kostenarten“ mehrfach vor.")
                    .arg(objNr)};
        onrByName.insert(objNr, n);
        oIns.p(0).SetAsInteger(n);
        for (size_t i = 0; i < oSrc.size(); ++i)
            setValue(oIns, int(i) + 1, *oSrc[i], *oFields[i], ImpQuelle::Kostenarten, objekte.RecNo());
        // household-related cost lines: exactly one row of the object, else NULL
        const QList<int> hn = hnIndex.values(key(objNr));
        if (hn.size() == 1) objekteHn.SetRecNo(hn.first());
        // The k + 1 passes over the first entry of the household column list, so entries 1 to 52
        // land on oHd to oHd + 51. The list therefore has to keep the same order of pairs as
        // oCols.
        for (int k = 0; k < 52; ++k) {
            if (hn.size() == 1)
                setValue(oIns, oHd + k, ImpQuelle::SpaltenKostenartenHausnahe()[k + 1], *hnFields[k + 1],
                         ImpQuelle::KostenartenHausnahe, hn.first());
            else
                oIns.p(oHd + k).Clear();
        }
        oIns.p(oHd + 52).SetAsInteger(1);
        oIns.p(oHd + 53).SetAsInteger(0);
        oIns.exec();
        progress(pb, ++pos, max);
    }

    // ---- tenant rows ----
    QStringList mCols{QStringLiteral("MNR"), QStringLiteral("ONR")};
    std::vector<const TQuellSpalte*> mSrc;
    for (const TQuellSpalte& s : ImpQuelle::SpaltenMieter())
        if (!s.bNurGebunden) {
            mCols << s.Staging();
            mSrc.push_back(&s);
        }
    // From here the offsets are fixed: 0 to 9 hold five pairs of text and amount, 10 is ENR, 11
    // and 12 the temporary period, 13 to 15 the three flags. The account columns of application 2
    // start behind them at mKonto.
    const int mDk = int(mCols.size());
    const QStringList sfx{QString(), "2", "3", "4", "5"};
    for (const QString& x : sfx)
        mCols << "Direktekostentext" + x << "Direktekosten" + x;
    mCols << QStringLiteral("ENR") << QStringLiteral("TmpZeitraumvon") << QStringLiteral("TmpZeitraumbis")
          << QStringLiteral("Impstatus") << QStringLiteral("Imp") << QStringLiteral("IMPORTIERT");
    // the tenant's account of application 2
    const int mKonto = int(mCols.size());
    std::vector<const TQuellSpalte*> kSrc;
    if (app2)
        for (const TQuellSpalte& s : ImpQuelle::SpaltenMieterKonten())
            if (!ImpQuelle::MieterKontenStaging(s.Name).isEmpty()) {
                mCols << ImpQuelle::MieterKontenStaging(s.Name);
                kSrc.push_back(&s);
            }
    StagingInsert mIns(QStringLiteral("IMIETER"), mCols, db, tr);
    const int iVon = mIns.indexOf(QStringLiteral("Zeitraumvon")),
              iBis = mIns.indexOf(QStringLiteral("Zeitraumbis"));

    // The separator keeps the two parts apart: object "1" with tenant "23" and object "12" with
    // tenant "3" would otherwise share the key "123".
    QMultiHash<QString, int> mhnIndex;
    for (mieterHn.First(); !mieterHn.Eof(); mieterHn.Next())
        mhnIndex.insert(key(mieterHn.FieldByName(QStringLiteral("Objektnummer")).AsString()) + '\x1f' +
                            key(mieterHn.FieldByName(QStringLiteral("Mieternummer")).AsString()),
                        mieterHn.RecNo());
    QMultiHash<QString, int> kontoIndex;
    std::vector<TField*> kFields;
    if (app2) {
        for (konten.First(); !konten.Eof(); konten.Next())
            kontoIndex.insert(key(konten.FieldByName(QStringLiteral("Objektnummer")).AsString()) + '\x1f' +
                                  key(konten.FieldByName(QStringLiteral("Mieternummer")).AsString()),
                              konten.RecNo());
        for (const TQuellSpalte* s : kSrc)
            kFields.push_back(&konten.FieldByName(s->Name));
    }
    std::vector<TField*> mFields;
    for (const TQuellSpalte* s : mSrc)
        mFields.push_back(&mieter.FieldByName(s->Name));
    TField& mObj = mieter.FieldByName(QStringLiteral("Objektnummer"));
    TField& mNr = mieter.FieldByName(QStringLiteral("Mieternummer"));
    int m = 0;
    for (mieter.First(); !mieter.Eof(); mieter.Next()) {
        const QString objNr = mObj.AsString();
        const auto it = onrByName.constFind(objNr);
        if (it == onrByName.constEnd()) {
            ieOhneObjekt << QStringLiteral("Mieternummer „%1“, Objektnummer „%2“").arg(mNr.AsString(), objNr);
            // A skipped row still advances the progress, since max includes it, but it uses up no
            // MNR: m is raised only further down, so the numbers have no gaps.
            progress(pb, ++pos, max);
            continue;
        }
        ++m;
        if (m > 32767)
            throw ELadeFehler{QStringLiteral("Es können höchstens 32767 Mieterzeilen geladen werden.")};
        mIns.p(0).SetAsInteger(m);
        mIns.p(1).SetAsInteger(it.value());
        for (size_t i = 0; i < mSrc.size(); ++i)
            setValue(mIns, int(i) + 2, *mSrc[i], *mFields[i], ImpQuelle::Mieter, mieter.RecNo());
        // household-related direct costs: exactly one row of the tenant, else the defaults
        const QList<int> hn = mhnIndex.values(key(objNr) + '\x1f' + key(mNr.AsString()));
        if (hn.size() == 1) mieterHn.SetRecNo(hn.first());
        for (int k = 0; k < 5; ++k) {
            // The default stands when there is no single matching row or its text is blank:
            // "Direkte Kosten" for the first pair, "Direkte Kosten2" for the second. A missing
            // amount leaves units at 0, so these columns do not become NULL.
            const QString deflt = QStringLiteral("Direkte Kosten") + sfx[k];
            QString text = deflt;
            int64_t units = 0;
            if (hn.size() == 1) {
                TField& t = mieterHn.FieldByName("Sonstigekostentext" + sfx[k]);
                TField& v = mieterHn.FieldByName("Sonstigekosten" + sfx[k]);
                if (!ImpTrim(t.AsString()).isEmpty()) text = ImpWin1252Text(t.AsString());
                if (!v.IsNull() && !ImpScaledUnits(v.value(), 2, units))
                    throw ELadeFehler{QStringLiteral("Der Wert der Spalte „%1“ der Tabelle „%2“ ist zu groß.")
                                          .arg("Sonstigekosten" + sfx[k], ImpQuelle::MieterHausnahe)};
            }
            // These texts do not pass through setValue, so their length has to be checked here.
            if (text.size() > mIns.spalte(mDk + 2 * k).Laenge)
                throw ELadeFehler{QStringLiteral("Der Text der Spalte „%1“ der Tabelle „%2“ ist zu lang.")
                                      .arg("Sonstigekostentext" + sfx[k], ImpQuelle::MieterHausnahe)};
            mIns.p(mDk + 2 * k).SetAsString(text);
            TValue v(TFieldType::Numeric, 2);
            v.SetRawNumeric(units, 2);
            mIns.p(mDk + 2 * k + 1).Assign(v);
        }
        mIns.p(mDk + 10).SetAsInteger(0);
        // Copies the period from parameters that the source column loop above has just filled, so
        // this must stay behind that loop.
        mIns.p(mDk + 11).Assign(mIns.p(iVon).value());
        mIns.p(mDk + 12).Assign(mIns.p(iBis).value());
        for (int k = 13; k <= 15; ++k)
            mIns.p(mDk + k).SetAsInteger(0);
        if (app2) {
            // exactly one account row of the tenant, else NULL
            const QList<int> kt = kontoIndex.values(key(objNr) + '\x1f' + key(mNr.AsString()));
            if (kt.size() == 1) konten.SetRecNo(kt.first());
            for (size_t i = 0; i < kSrc.size(); ++i) {
                if (kt.size() == 1)
                    setValue(mIns, mKonto + int(i), *kSrc[i], *kFields[i], ImpQuelle::MieterKonten,
                             kt.first());
                else
                    mIns.p(mKonto + int(i)).Clear();
            }
        }
        mIns.exec();
        progress(pb, ++pos, max);
    }

    // ---- appointments of application 2 ----
    if (app2) {
        QStringList tCols{QStringLiteral("TNR")};
        for (const TQuellSpalte& s : ImpQuelle::SpaltenTermine())
            tCols << s.Staging();
        tCols << QStringLiteral("IMPORTIERT");
        StagingInsert tIns(QStringLiteral("ITERMINE"), tCols, db, tr);
        std::vector<TField*> tFields;
        for (const TQuellSpalte& s : ImpQuelle::SpaltenTermine())
            tFields.push_back(&termine.FieldByName(s.Name));
        // Appointments are numbered in source order, without the sorting used for objects, and are
        // not checked against the objects or tenants loaded before.
        int t = 0;
        for (termine.First(); !termine.Eof(); termine.Next()) {
            if (++t > 32767)
                throw ELadeFehler{QStringLiteral("Es können höchstens 32767 Termine geladen werden.")};
            tIns.p(0).SetAsInteger(t);
            for (size_t i = 0; i < tFields.size(); ++i)
                setValue(tIns, int(i) + 1, ImpQuelle::SpaltenTermine()[i], *tFields[i], ImpQuelle::Termine,
                         termine.RecNo());
            tIns.p(int(tFields.size()) + 1).SetAsInteger(0);
            tIns.exec();
            progress(pb, ++pos, max);
        }
    }
    progress(pb, max, max);
}
