// Data checks before a statement, the tenant list, the datasets of the current unit and the deletes.

#include "core/mGlobvars.h"

#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/uDBFehler.h"
#include "platform/db/IBQuery.h"
#include "platform/db/TTransaktion.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <array>
#include <optional>

namespace {

// Checks the data a statement needs, fills the tenant list, opens the datasets of the current unit
// and carries out deletes, mostly through the shared connection and transaction of Main_DM. The
// key checks rest on the flags in USchlList, which mCheckIfVerwendet sets from the cost accounts,
// so it has to run before mPxTProbleme and CheckUmlageschluessel. Their findings go as text lines
// into a list widget that may be null. House, unit and account come from the shared iAktObj,
// iAktEinh and iAktKNR; the tenant deletes also depend on the cursor of BewAdrIBDataSet and on
// iAnzEinh, both set up by UpdateBewListe.
class WaitCursor {
public:
    // The cast gives null when no QApplication runs, for instance under a plain QCoreApplication.
    // The override cursor needs a GUI application, so the result is kept and the destructor undoes
    // exactly what was done here.
    WaitCursor() : m_on(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Qt stacks override cursors, so one set needs one restore. Doing it in the destructor covers
    // early returns and exceptions too.
    ~WaitCursor() {
        if (m_on) QApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

// Closes first because callers reuse one query for several statements in a row. The line break
// between the parts keeps words apart even where a part has no trailing blank. Parameters belong
// to the new text and have to be set after this call.
void setSql(TIBQuery& q, const QStringList& lines) {
    q.Close();
    q.SetSQL(lines.join(QLatin1Char('\n')));
}

// Every parameter of that name (a name may occur more than once).
void setAllParams(TIBQuery& q, const QString& name, int value) {
    // The name is compared in upper case, so callers may write "onr" or "ONR". A name that does
    // not occur in the statement is passed over without an error.
    const QString n = name.toUpper();
    for (int i = 0; i < q.ParamCount(); ++i)
        if (q.Param(i).Name() == n) q.Param(i).SetAsInteger(value);
}

// A null list is allowed: the checks then run their statements without showing anything.
void addItem(QListWidget* list, const QString& text) {
    if (list) list->addItem(text);
}

QString dateText(TField& f) {
    return f.AsDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The active cost accounts of the current house, with a condition on the first key.
QStringList kostenkontenOhne(const QString& keyCondition) {
    // An account needs a name and class 1 or 19. With KBEW 'J' a KKSTNR up to 2 is accepted, with
    // 'N' up to 1, so an account with 'N' and 2 is left out. A null in one of these columns drops
    // the row as well, since an SQL comparison with null is not true. The caller's condition must
    // begin with "and".
    return {QStringLiteral("select KNR, KBEZ, KKSTNR, KUSCHLNR1"),
            QStringLiteral("from konten"),
            QStringLiteral("where ONR = :IONR"),
            QStringLiteral("and KBEZ <> ''"),
            keyCondition,
            QStringLiteral("and KKLASSE in (1, 19)"),
            QStringLiteral("and ((KBEW = 'J' and KKSTNR < 3) or (KBEW = 'N' and KKSTNR < 2))"),
            QStringLiteral("and KNR > 0"),
            QStringLiteral("order by KNR")};
}

// The left joins keep accounts that have no PERSONEN row; ANZ is then null and the account is
// reported just like one with the number 0. Accounts without a BEWOHNER row also survive the join,
// and "kabrechnen is not null" takes them out again. An account with two PERSONEN rows of 0 is
// listed twice.
const QString kBewohnerOhnePersonen = QStringLiteral(
    "select kabrechnen, konten.onr, konten.knr, anz, knrstr, kbez from konten left join bewohner on "
    "konten.onr=bewohner.onr and konten.knr=bewohner.knr left join personen on konten.onr=personen.onr and "
    "konten.knr=personen.knr where konten.KNR<200000 and konten.onr=:ONR and bewstatus=0 and (ANZ is null or "
    "ANZ "
    "= 0) and kabrechnen is not null order by konten.knr");

// Runs on the caller's query and leaves it closed, so whatever that query held before is gone.
void personenOhneAnzahl(TIBQuery& q, QListWidget* list, int onr) {
    setSql(q, {kBewohnerOhnePersonen});
    setAllParams(q, QStringLiteral("ONR"), onr);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        addItem(list, q.FieldByName(QStringLiteral("KNRSTR")).AsString() + QStringLiteral(" ") +
                          q.FieldByName(QStringLiteral("KBEZ")).AsString().left(20) +
                          QStringLiteral("... - ") + QStringLiteral("Keine Personenzahl eingegeben"));
    q.Close();
}

// Reports persons entries whose start does not fit the tenancy or ownership. The statement does
// the selecting; it must deliver KNRSTR, KBEZ, AB and the column named in dateField. The label
// stands between the two dates, as in "Personen ab 01.05.2024, Auszug war am 31.03.2024".
void personenAusserhalb(TIBQuery& q, QListWidget* list, int onr, const QString& sql, const QString& dateField,
                        const QString& label) {
    setSql(q, {sql});
    setAllParams(q, QStringLiteral("ONR"), onr);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        addItem(list, q.FieldByName(QStringLiteral("KNRSTR")).AsString() + QStringLiteral(" ") +
                          q.FieldByName(QStringLiteral("KBEZ")).AsString().left(20) +
                          QStringLiteral("... - ") + QStringLiteral("Personen ab ") +
                          dateText(q.FieldByName(QStringLiteral("AB"))) + label +
                          dateText(q.FieldByName(dateField)));
    q.Close();
}

// The conditions of the house's cost accounts 40000..40025 with costs that are allotted by a key of
// the shares (KNT), after the house's number :IONR.
const QStringList kKostenkontenMitAnteil = {
    QStringLiteral("WHERE KNT.knr >= 40000 AND KNT.KNR <= 40025 AND KNT.onr=:IONR "),
    QStringLiteral("and KBEZ <> ''"),
    QStringLiteral("and KUSCHLNR1 > 1"),
    QStringLiteral("and KKLASSE in (1, 19)"),
    QStringLiteral("and ((KBEW = 'J' and KKSTNR < 3) or (KBEW = 'N' and KKSTNR < 2))"),
    QStringLiteral("AND (KWBRUTTO > 0 OR KWBRUTTOALT > 0)")};

// CheckAnteil of the keys 2 to 8 at once, in two statements: per key the sum of its shares over the
// house's units when a cost account with costs is allotted by it, else -1.
std::array<double, 9> anteilSummen(TIBQuery& q, int iONR) {
    // The index is the key number itself, so places 0 and 1 stay at -1. For the caller -1 means
    // nothing to check, 0 means a key in use without shares, and another value means shares are
    // there.
    std::array<double, 9> r;
    r.fill(-1.0);
    // MOD(KNR, 100) = 0 keeps the base account of a unit, for example 100300, and leaves out
    // 100301. The limit 200000 leaves out the owners' accounts.
    setSql(q,
           {QStringLiteral(
               "select count(*), SUM(a.S2), SUM(a.S3), SUM(a.S4), SUM(a.S5), SUM(a.S6), SUM(a.S7), "
               "SUM(a.S8) from ANTEILE a where a.ONR = :IONR and MOD(a.KNR, 100) = 0 and a.KNR < 200000")});
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    std::array<double, 9> summe{};
    // An aggregate without "group by" delivers one row even for a house without shares. The count
    // tells that case apart from shares that add up to 0.
    const bool bAnteile = q.Fields(0).AsInteger() > 0;
    // The count stands in column 0 and S2 in column 1, so key k is read from column k - 1: key 3
    // from column 2, key 8 from column 7. A change to the select list has to keep this order.
    for (int k = 2; k <= 8; ++k)
        summe[static_cast<size_t>(k)] = q.Fields(k - 1).AsFloat();
    q.Close();
    // Without any unit shares the keys stay at -1, so the house gets no messages about missing
    // shares.
    if (!bAnteile) return r;
    // The shared conditions begin with WHERE and therefore follow the FROM line directly. DISTINCT
    // is enough because it matters whether a key is used, not by how many accounts.
    setSql(q,
           QStringList{QStringLiteral("select distinct KUSCHLNR1 from KONTEN KNT")} + kKostenkontenMitAnteil);
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    for (q.Open(); !q.Eof(); q.Next()) {
        const int k = q.Fields(0).AsInteger();
        // KUSCHLNR1 may also hold keys beyond 8, such as 48, which have no sum here and would lie
        // outside the array.
        if (k >= 2 && k <= 8) r[static_cast<size_t>(k)] = summe[static_cast<size_t>(k)];
    }
    q.Close();
    return r;
}

} // namespace

// Checks a single key for the house in iAktObj; the first parameter is not read. anteilSummen
// answers the same question for several keys at once, so a change of the conditions has to be made
// in both.
double TVars::CheckAnteil(int /*pOnr*/, int pAnteil) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // The sum of the key's shares over the house's units when a cost account with costs is allotted by
    // it, else -1. A unit's base account ends in 00; former residents' accounts
    // (…01 to …99) are left out.
    const QString sAnteile =
        QStringLiteral("from ANTEILE a where a.ONR = :IONR and MOD(a.KNR, 100) = 0 and a.KNR < 200000");
    // A parameter cannot stand for a column, so the key number is built into the text: pAnteil 4
    // reads S4. It must therefore name an existing column of ANTEILE. RDB$DATABASE holds one row,
    // which makes the answer one row when both "exists" conditions hold and no row otherwise.
    setSql(q, QStringList{QStringLiteral("select (select SUM(a.S%1) ").arg(pAnteil) + sAnteile +
                              QStringLiteral(") as SGES"),
                          QStringLiteral("from RDB$DATABASE where exists (select 1 ") + sAnteile +
                              QStringLiteral(")"),
                          QStringLiteral("and exists (select 1 from KONTEN KNT")} +
                  kKostenkontenMitAnteil + QStringList{QStringLiteral("AND KUSCHLNR1 = :pKNR1)")});
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iAktObj);
    q.ParamByName(QStringLiteral("pKNR1")).SetAsInteger(pAnteil);
    q.Open();
    // No row means that the house has no unit shares or that no cost account with costs uses the
    // key; both give -1.
    const double r = q.Eof() ? -1.0 : q.FieldByName(QStringLiteral("SGES")).AsFloat();
    q.Close();
    return r;
}

// Adds up the S6 shares of the units of a house. With pAlle false the account pKNR is left out,
// which gives what the other units hold together, for example 80 when the remaining unit holds 20
// of 100.
double TVars::GetProzentSumme(int pOnr, int pKNR, bool pAlle) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // The arithmetic on KNR relies on integer division: for 100300 it is 300 - 3 * 100 = 0 and the
    // account counts, for 100301 it is 301 - 300 = 1 and it does not.
    QStringList lines{QStringLiteral(
        "SELECT DISTINCT SUM(anteile.S6) AS sges FROM anteile where ONR = :IONR and KNR in (select knr from "
        "bewohner where onr not in (select onr from objekte where bsonst=1)and ((KNR-100000) - ((KNR-100000) "
        "/100 *100) = 0))")};
    // The parameter :iKNR exists only with this line, so setting it further down hangs on the same
    // condition.
    if (!pAlle) lines << QStringLiteral(" and knr <> :iKNR");
    setSql(q, lines);
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
    if (!pAlle) q.ParamByName(QStringLiteral("iKNR")).SetAsInteger(pKNR);
    q.Open();
    const double r = q.Eof() ? -1.0 : q.FieldByName(QStringLiteral("SGES")).AsFloat();
    q.Close();
    return r;
}

// Appends to the list without clearing it. First come the cost accounts without a key, then for
// keys 2 to 8 a message when the data the key allots by are missing. One query object serves all
// steps, so each step must close it before the next statement.
void TVars::CheckUmlageschluessel(QListWidget* pList) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    setSql(q, kostenkontenOhne(QStringLiteral("and KUSCHLNR1 < 1")));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iAktObj);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int knr = q.FieldByName(QStringLiteral("KNR")).AsInteger();
        // The number is padded to six places, so 40003 gets one leading blank and the names line
        // up in a fixed-width font.
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(
            QString::number(knr).rightJustified(6, ' '), q.FieldByName(QStringLiteral("KBEZ")).AsString()));
        // The account number travels with the item, so a reader of the list need not take it out
        // of the text. The messages added further down carry no number.
        item->setData(Qt::UserRole, knr);
        // The list widget takes ownership of an added item. Without a list nobody else would free
        // it.
        if (pList)
            pList->addItem(item);
        else
            delete item;
    }
    q.Close();

    // Filled at the first key that needs it and kept for the rest of the loop, so keys 3, 4, 5, 6
    // and 8 share one pass of two statements.
    std::optional<std::array<double, 9>> anteile;
    for (int key = 2; key <= 8; ++key) {
        // Keys 2 and 7 do not rest on shares but on the persons and the meter readings, so they
        // have their own branches. The others are judged by the sums of ANTEILE.
        switch (key) {
        case 2:
            if (USchlList[2].bVerwendet || USchlList[48].bVerwendet || USchlList[49].bVerwendet)
                personenOhneAnzahl(q, pList, iAktObj);
            break;
        case 7: {
            setSql(q, {QStringLiteral("SELECT SUM(ZENDE - ZANF) AS VERBRAUCH "),
                       QStringLiteral("FROM ZAEHLERSTAND"), QStringLiteral("WHERE ONR = :IONR")});
            q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iAktObj);
            q.Open();
            // Compares the total of the whole house, so it also counts as no consumption when
            // readings exist but their ends equal their starts.
            const bool keinVerbrauch = q.Eof() || q.Fields(0).AsFloat() == 0.0;
            q.Close();
            if (!keinVerbrauch) break;
            // Asked only once the consumption is known to be missing. A house that does not allot
            // by key 7 needs no readings and gets no message.
            setSql(q, kostenkontenOhne(QStringLiteral("and KUSCHLNR1 = 7")));
            q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iAktObj);
            q.Open();
            const bool benutzt = !q.Eof();
            q.Close();
            if (benutzt) addItem(pList, QStringLiteral("Kein Verbrauch eingegeben"));
            break;
        }
        default: {
            // Indexed by key number. The null entries belong to keys that do not reach this
            // branch: the loop starts at 2, and 2 and 7 are handled above. A further key in this
            // branch needs its text here.
            static const char* const texts[] = {nullptr,
                                                nullptr,
                                                nullptr,
                                                "Keine Wohnfläche eingegeben",
                                                "Keine Wohneinheiten eingegeben",
                                                "Keine Punkte eingegeben",
                                                "Kein Prozent eingegeben",
                                                nullptr,
                                                "Keine Personen+Räume eingegeben"};
            if (!anteile) anteile = anteilSummen(q, iAktObj);
            // A key that is not in use has -1 and passes silently; 0 is the one value that leads
            // to a message.
            if ((*anteile)[static_cast<size_t>(key)] == 0.0) addItem(pList, QString::fromUtf8(texts[key]));
            break;
        }
        }
    }
}

// True when the key table holds a row named 'Wohnfläche' whose unit is 'Einh.'. What counts is
// that such a row exists; its LFDNR is not used.
bool TVars::CheckSchluesselEinheit() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    setSql(q, {QStringLiteral("SELECT LFDNR FROM BUSCHLU WHERE BEZ = 'Wohnfläche' and EINHEIT = 'Einh.'")});
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}

int TVars::CheckDbTableFieldLength(const QString& pTableName, const QString& pFieldName) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    return mDbFieldLengthIn(q, pTableName, pFieldName);
}

// Lists persons entries that are missing or do not fit the dates of a tenancy or ownership.
// kaEigentuemerKonten ends at once with an empty list, kaBewohnerKonten stops after the residents,
// other values go on to the owners. Unlike CheckUmlageschluessel it clears the list first.
void TVars::mPxTProbleme(QListWidget* pList, int pStatusAusgabeKonten) {
    if (pList) pList->clear();
    if (pStatusAusgabeKonten == kaEigentuemerKonten) return;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // Keys 2, 48 and 49 call for the residents' numbers of persons. If none of them is in use,
    // missing entries do not matter and the statements are spared.
    if (USchlList[2].bVerwendet || USchlList[48].bVerwendet || USchlList[49].bVerwendet) {
        personenOhneAnzahl(q, pList, iAktObj);
        // Finds entries that begin after the move-out: AB 01.05. with VENDE 31.03. is reported.
        // The same day is accepted, and a tenancy without an end is skipped.
        personenAusserhalb(
            q, pList, iAktObj,
            QStringLiteral(
                "select personen.onr, knrstr, kbez, anz, ab, vende,1 as ID from personen, bewohner, konten "
                "where personen.onr=:onr and personen.onr=bewohner.onr and personen.KNR=bewohner.knr and "
                "vende is not null and vende<ab and konten.onr=bewohner.onr and konten.knr=bewohner.knr"),
            QStringLiteral("VENDE"), QStringLiteral(", Auszug war am "));
        // The opposite case, an entry that begins before the move-in: AB 01.01. with VBEGINN
        // 01.02. is reported.
        personenAusserhalb(
            q, pList, iAktObj,
            QStringLiteral("select personen.onr, knrstr, kbez, anz, ab, vbeginn,1 as ID from personen, "
                           "bewohner, konten where personen.onr=:onr and personen.onr=bewohner.onr and "
                           "personen.KNR=bewohner.knr and vbeginn is not null and vbeginn>ab and "
                           "konten.onr=bewohner.onr and konten.knr=bewohner.knr"),
            QStringLiteral("VBEGINN"), QStringLiteral(", Einzug ist erst am "));
    }
    if (pStatusAusgabeKonten == kaBewohnerKonten) return;
    // The owners have their own keys, 51, 98 and 99, independent of the residents' keys above.
    if (!(USchlList[51].bVerwendet || USchlList[98].bVerwendet || USchlList[99].bVerwendet)) return;
    TIBQuery e(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // Owner accounts lie above 200000. In contrast to the residents only a missing number is
    // reported; an entered 0 passes.
    setSql(e,
           {QStringLiteral("select konten.onr, konten.knr, anz, knrstr, kbez from konten join eigentuemer on "
                           "konten.onr=eigentuemer.onr and konten.knr=eigentuemer.knr left join personen on "
                           "konten.onr=personen.onr and konten.knr=personen.knr where konten.KNR>200000 and "
                           "konten.onr=:ONR and ANZ is null order by konten.knr")});
    setAllParams(e, QStringLiteral("ONR"), iAktObj);
    e.Open();
    for (e.First(); !e.Eof(); e.Next())
        addItem(pList, e.FieldByName(QStringLiteral("KNRSTR")).AsString() + QStringLiteral(" ") +
                           e.FieldByName(QStringLiteral("KBEZ")).AsString().left(20) +
                           QStringLiteral("... - ") + QStringLiteral("Keine Personenzahl eingegeben"));
    e.Close();
    // For the owners, EZENDE and EZBEGINN take the place of the tenancy's dates; the comparison is
    // as strict as above, so the day of the sale or purchase itself is accepted.
    personenAusserhalb(
        e, pList, iAktObj,
        QStringLiteral("select personen.onr, knrstr, kbez, anz, ab, ezende,1 as ID from personen, "
                       "eigentuemer, konten where personen.onr=:onr and personen.onr=eigentuemer.onr and "
                       "personen.KNR=eigentuemer.knr and ezende is not null and ezende<ab and "
                       "konten.onr=eigentuemer.onr and konten.knr=eigentuemer.knr"),
        QStringLiteral("EZENDE"), QStringLiteral(", Verkauf war am "));
    personenAusserhalb(
        e, pList, iAktObj,
        QStringLiteral("select personen.onr, knrstr, kbez, anz, ab, ezbeginn,1 as ID from personen, "
                       "eigentuemer, konten where personen.onr=:onr and personen.onr=eigentuemer.onr and "
                       "personen.KNR=eigentuemer.knr and ezbeginn is not null and ezbeginn>ab and "
                       "konten.onr=eigentuemer.onr and konten.knr=eigentuemer.knr"),
        QStringLiteral("EZBEGINN"), QStringLiteral(", Kauf ist erst am "));
}

// Marks in USchlList which allotment keys the house uses. The flags are shared state and describe
// the house of the last call, so they have to be read anew when the house changes.
void TVars::mCheckIfVerwendet(int iONR) {
    // The keys run from 1 to 99; entry 0 is not touched. KKreis keeps its old value, so it may be
    // read only where bVerwendet is true.
    for (int i = 1; i <= 99; ++i)
        USchlList[i].bVerwendet = false;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // An account can name two keys. The union brings both into the first column, and rows that are
    // alike appear once. The columns are read by position below, so both selects need the same
    // order.
    setSql(q, {QStringLiteral(
                   "select kuschlnr1, kkstnr, soll_in_nk, bsonst, FESTB_NETTO from konten, objekte where "
                   "konten.onr=:ONR and kkstnr<3 and KNR<100000 and konten.onr=objekte.onr and "
                   "kuschlnr1>0"),
               QStringLiteral("union"),
               QStringLiteral(
                   "select kuschlnr2, kkstnr, soll_in_nk, bsonst, FESTB_NETTO from konten, objekte where "
                   "konten.onr=:ONR and kkstnr<3 and KNR<100000 and konten.onr=objekte.onr and "
                   "kuschlnr2>0"),
               QStringLiteral("group by 1, 2, 3, 4, 5")});
    setAllParams(q, QStringLiteral("ONR"), iONR);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int kkreis = q.Fields(1).AsInteger();
        // The range check protects the array, as the numbers come from table columns that may also
        // hold 0 or something beyond 99. If a key occurs with different kkstnr values, the row
        // read last decides KKreis.
        auto mark = [&](int n) {
            if (n >= 1 && n <= 99) {
                USchlList[n].bVerwendet = true;
                USchlList[n].KKreis = kkreis;
            }
        };
        mark(q.Fields(0).AsInteger());
        // For a house with bsonst 2 the column soll_in_nk is taken as a further key number; for
        // other houses it is ignored.
        if (q.Fields(3).AsInteger() == 2) mark(q.Fields(2).AsInteger());
        // The fifth column is handled as a key number as well. A value of 0 has no effect because
        // mark ignores it.
        mark(q.Fields(4).AsInteger());
    }
    q.Close();
}

// Finds out by trying: it writes a small file into the folder and removes it again. bLeise
// suppresses the messages but does not change the result.
bool TVars::mCheckOrdnerZugriffsRechte(const QString& sPfad, bool bLeise) {
    if (QFileInfo(sPfad).isDir()) {
        // The name is appended directly, so sPfad has to end with a separator. "C:/Daten" would
        // give "C:/DatenTEST.INI" and test the parent folder. A file of this name already in the
        // folder is lost.
        const QString test = sPfad + QStringLiteral("TEST.INI");
        try {
            TIniFile ini(test);
            ini.WriteInteger(QStringLiteral("START"), QStringLiteral("OK"), 1);
            // A folder where files can be written but not deleted counts as not writable; the
            // throw leads into the same handler as a failed write.
            if (!QFile::remove(test)) throw EIniFileException(test);
            return true;
        } catch (const std::exception&) {
            if (!bLeise)
                MyMessageDlg(
                    QStringLiteral("Sie haben keine Schreibrechte auf den Ordner:\r") + sPfad +
                        QStringLiteral("\rBitte stellen Sie die erforderlichen Schreibrechte ein oder "
                                       "ändern Sie den Ordner."),
                    TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
    }
    if (!bLeise)
        MyMessageDlg(QStringLiteral("Der Ordner:\r\r") + sPfad +
                         QStringLiteral("\r\rwurde verschoben oder entfernt."),
                     TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

// Rebuilds the list of residents of the current house. pCaseNum 0 shows the residents on the base
// accounts, 1 the former ones, and another value shows both. The list of numbers and the count of
// units are refreshed with it.
void TVars::UpdateBewListe(int pCaseNum, int /*pOrder*/) {
    WaitCursor cursor;
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    adr.Close();
    // DISTINCT lists a person with several tenancies in the house once. A row whose ANONYM is null
    // is left out along with those marked 'J', since null <> 'J' is not true.
    QStringList lines{QStringLiteral("SELECT DISTINCT ba.* "),      QStringLiteral("FROM BEWADR ba "),
                      QStringLiteral("JOIN BEWOHNER b "),           QStringLiteral("ON ba.BEWNR = b.BEWNR "),
                      QStringLiteral("WHERE ba.ANONYM <> 'J' "),    QStringLiteral("AND ba.BEWNR <> -1 "),
                      QStringLiteral("AND b.ONR = %1").arg(iAktObj)};
    // The last two digits of the account decide: 100300 leaves 0 and is a base account, 100301
    // leaves 1 and belongs to a former resident.
    if (pCaseNum == 0)
        lines << QStringLiteral(" AND ((b.KNR-100000) - ((b.KNR-100000) /100 *100) = 0) ");
    else if (pCaseNum == 1)
        lines << QStringLiteral(" AND ((b.KNR-100000) - ((b.KNR-100000) /100 *100) <> 0) ");
    // A house with BSONST 1 gets an empty list, whatever tenancies it has.
    lines << QStringLiteral("AND NOT EXISTS (") << QStringLiteral("SELECT 1 ")
          << QStringLiteral("FROM OBJEKTE o ") << QStringLiteral("WHERE o.ONR = b.ONR ")
          << QStringLiteral("AND o.BSONST = 1)");
    // 1 sorts upwards and 2 downwards. With another value there is no "order by" and the order is
    // up to the database. The collation mieterlist has to exist in the database.
    if (iMieterSortierung == 2)
        lines << QStringLiteral(
            "order by CAST(ba.mieternr as VARCHAR(3) character set utf8) collate mieterlist desc");
    else if (iMieterSortierung == 1)
        lines << QStringLiteral(
            "order by CAST(ba.mieternr as VARCHAR(3) character set utf8) collate mieterlist asc");
    adr.SetSelectSQL(lines.join(QLatin1Char('\n')));
    adr.Open();
    FuelleBewNrListe();
    // Filling the list of numbers has moved the cursor to the end, so it is put back on the first
    // row.
    adr.First();
    GetAnzEinh();
}

// Copies the BEWNR values in the order of the open dataset, so entry i belongs to row i, counted
// from 0. After a new sorting or a delete the list has to be filled again. The cursor stands at
// the end afterwards.
void TVars::FuelleBewNrListe() {
    // Created at the first call and reused later, so a pointer to the list stays valid.
    if (!BewNrListe) BewNrListe = std::make_unique<QList<int>>();
    BewNrListe->clear();
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    for (adr.First(); !adr.Eof(); adr.Next())
        BewNrListe->append(adr.FieldByName(QStringLiteral("BEWNR")).AsInteger());
}

// Counts the units of the current house into iAnzEinh. mMieterLoeschenEx reads that value later to
// decide whether there is a unit to delete.
void TVars::GetAnzEinh() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    setSql(q, {QStringLiteral("select count(*) as anzeinh from wohnung where ONR=%1").arg(iAktObj)});
    q.Open();
    iAnzEinh = q.Eof() ? 0 : q.Fields(0).AsInteger();
    q.Close();
}

// Switches between upwards (1) and downwards (2); from the unsorted state it goes to 1. The list
// changes with the next UpdateBewListe.
void TVars::SetMieterOrder() {
    iMieterSortierung = iMieterSortierung == 1 ? 2 : 1;
}

// Collects the persons who have a tenancy in the house, including those who also have one
// elsewhere. It reads the tenancies, so it has to run before they are deleted.
void TVars::mFuelleBewNrListeFuerOnr(QList<int>& pListe, int pOnr) {
    pListe.clear();
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    setSql(q, {QStringLiteral(
                  "SELECT BEWNR FROM BEWADR where BEWNR IN (SELECT BEWNR FROM BEWOHNER WHERE ONR =:IONR)")});
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        pListe.append(q.Fields(0).AsInteger());
    q.Close();
}

// Deletes the given addresses without asking whether a tenancy still names them; that choice lies
// with whoever builds the list. The second parameter is not read, and nothing is committed here.
void TVars::mLoeschenBewNrFuerOnr(const QList<int>& pListe, int /*pOnr*/) {
    TIBSQL& sql = Main_DM->TempIBSQL;
    sql.Close();
    sql.SetSQL(QStringLiteral("DELETE FROM BEWADR WHERE BEWNR = :iBewNr"));
    // The statement is set once and run again with a new number each time. An empty list runs
    // nothing.
    for (int nr : pListe) {
        sql.ParamByName(QStringLiteral("iBewNr")).SetAsInteger(nr);
        sql.ExecQuery();
    }
}

// Gives the database's number of this connection. It is of the same kind as IN_ANLAGE and
// MON$ATTACHMENT_ID, which mUnfertigeHaeuserEntfernen compares. RDB$DATABASE has one row, so there
// is no check for an empty result.
int TVars::mEigeneVerbindung() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select current_connection from rdb$database"));
    q.Open();
    const int id = q.Fields(0).AsInteger();
    q.Close();
    return id;
}

// Deletes a house and the addresses that belong to it alone. It works in the caller's transaction
// without a commit, so both deletes can be taken back together.
void TVars::mHausMitAdressenLoeschen(int iONr) {
    // Collected before the house goes, because the selection depends on its tenancies. An address
    // that a tenancy in another house also names stays, and so does the number -1.
    QList<int> adressen;
    {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(
            QStringLiteral("select distinct b.BEWNR from BEWOHNER b where b.ONR = :ONR and b.BEWNR <> -1 "
                           "and not exists (select 1 from BEWOHNER c where c.BEWNR = b.BEWNR and "
                           "c.ONR <> b.ONR)"));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            adressen.append(q.Fields(0).AsInteger());
        q.Close();
    }
    TIBSQL& s = Main_DM->TempIBSQL;
    s.Close();
    s.SetSQL(QStringLiteral("delete from OBJEKTE where ONR = :ONR"));
    s.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
    s.ExecQuery();
    s.Close();
    mLoeschenBewNrFuerOnr(adressen, iONr);
}

// True while the house exists and still carries this connection number. Once it has been saved,
// removed or taken over under another number, the answer is false.
bool TVars::mHausInAnlage(int iONr, int iVerbindung) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select count(*) from OBJEKTE where ONR = :ONR and IN_ANLAGE = :ID"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(iVerbindung);
    q.Open();
    const bool ja = q.Fields(0).AsInteger() > 0;
    q.Close();
    return ja;
}

// Removes houses whose creation was never finished because the program that began them has ended.
// Returns the numbers of the houses removed.
QList<int> TVars::mUnfertigeHaeuserEntfernen() {
    // Read in a transaction of its own: the engine's list of connections is a picture taken at the first
    // look of a transaction and would miss connections made since.
    QList<std::pair<int, int>> haeuser;
    try {
        TIBTransaction tr(&Main_DM->IBDatabase1);
        TIBQuery q(&Main_DM->IBDatabase1, &tr);
        // IN_ANLAGE holds the connection that is creating the house. If the engine no longer lists
        // that connection, its program has ended; a house still being entered on another PC has a
        // live connection and is not found.
        q.SetSQL(QStringLiteral("select o.ONR, o.IN_ANLAGE from OBJEKTE o where o.IN_ANLAGE is not null and "
                                "not exists (select 1 from MON$ATTACHMENTS a where a.MON$ATTACHMENT_ID = "
                                "o.IN_ANLAGE) order by o.ONR"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            haeuser.append({q.Fields(0).AsInteger(), q.Fields(1).AsInteger()});
        q.Close();
        tr.Commit();
    } catch (const std::exception&) {
        // A failed search is logged and treated as nothing found, so it does not stop the start.
        mServiceLogAusnahme(QStringLiteral("Start: nie gespeicherte Häuser suchen"));
        return {};
    }
    QList<int> entfernt;
    for (const auto& [onr, verbindung] : haeuser) {
        try {
            // One transaction per house: if one delete fails, the houses before it stay deleted
            // and the loop goes on. Leaving by "continue" ends the object without a commit.
            TTransaktion entfernen(Main_DM->IBTransaction1);
            // Still as read (another PC's start may have removed it meanwhile).
            if (!mHausInAnlage(onr, verbindung)) continue;
            mHausMitAdressenLoeschen(onr);
            entfernen.Commit();
            // Noted after the commit, so a house whose delete was rolled back is not in the
            // result.
            entfernt.append(onr);
            mServiceLog(QStringLiteral("Start: das nie gespeicherte Haus %1 eines beendeten Programms wurde "
                                       "entfernt.")
                            .arg(onr));
        } catch (const std::exception&) {
            // It stays for the next start.
            mServiceLogAusnahme(QStringLiteral("Start: nie gespeichertes Haus %1 entfernen").arg(onr));
        }
    }
    return entfernt;
}

// Closes the datasets of the current unit. PersonenIBDataSet is not among them; mOpenBewEinhDataG
// closes that one itself.
void TVars::CloseDataSets() {
    Main_DM->WohnungIBDataSet.Close();
    Main_DM->BewohnerIBDataSet.Close();
    Main_DM->EigentuemerIBDataSet.Close();
    if (Main_DM->AnteileIBDataSet.Active()) Main_DM->AnteileIBDataSet.Close();
    if (U2_DM->IBDataSetZaehlerStamm.Active()) U2_DM->IBDataSetZaehlerStamm.Close();
    if (U2_DM->IBDataSetZaehlerstand.Active()) U2_DM->IBDataSetZaehlerstand.Close();
}

// Loads everything about the current unit. iAktObj, iAktEinh and iAktKNR have to be set before,
// because the datasets are bound to them here and do not follow later changes.
void TVars::mOpenBewEinhDataG() {
    CloseDataSets();
    auto open2 = [](TIBQuery& ds, const char* p1, int v1, const char* p2, int v2) {
        ds.ParamByName(QString::fromLatin1(p1)).SetAsInteger(v1);
        ds.ParamByName(QString::fromLatin1(p2)).SetAsInteger(v2);
        ds.Open();
    };
    open2(Main_DM->WohnungIBDataSet, "IONR", iAktObj, "IENR", iAktEinh);
    open2(Main_DM->BewohnerIBDataSet, "IONR", iAktObj, "IKNR", iAktKNR);
    open2(Main_DM->EigentuemerIBDataSet, "IONR", iAktObj, "IKNR", iAktKNR);
    open2(Main_DM->AnteileIBDataSet, "IONR", iAktObj, "IKNR", iAktKNR);
    // The meters hang on the unit and are found by its number, the readings hang on the account.
    // After a change of resident the meters stay the same and the readings differ.
    open2(U2_DM->IBDataSetZaehlerStamm, "onr", iAktObj, "enr", iAktEinh);
    open2(U2_DM->IBDataSetZaehlerstand, "onr", iAktObj, "knr", iAktKNR);
    TIBDataSet& p = Main_DM->PersonenIBDataSet;
    p.Close();
    p.SetSelectSQL(QStringLiteral(
        "select * from personen \nwhere ONR=:ONR \nand KNR=:KNR \nand PTNR=:IPTNR \norder by Ab"));
    p.ParamByName(QStringLiteral("ONR")).SetAsInteger(iAktObj);
    p.ParamByName(QStringLiteral("KNR")).SetAsInteger(iAktKNR);
    // Only the entries with PTNR 1 are loaded, sorted by their start date.
    p.ParamByName(QStringLiteral("IPTNR")).SetAsInteger(1);
    p.Open();
}

// Tells whether a dataset has input not yet posted. Changes that are posted but not committed are
// not noticed, since Post ends the edit state.
bool TVars::DataIsModified() {
    auto modified = [](const TDataSet& ds) {
        return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
    };
    // The list is kept by hand. A new dataset that users can edit has to be added, or its unposted
    // input goes unnoticed.
    const TDataSet* sets[] = {
        &Main_DM->ObjekteIBDataset,    &Main_DM->ObjekteTmpIBDataset,  &Main_DM->VerwalterIBDataSet,
        &Main_DM->VorauszIBDataSet,    &Main_DM->EVorauszIBDataSet,    &Main_DM->RueckPosIBDataSet,
        &Main_DM->RueckKontIBDataSet,  &Main_DM->BewohnerIBDataSet,    &Main_DM->EigentuemerIBDataSet,
        &Main_DM->WohnungIBDataSet,    &Main_DM->AnteileIBDataSet,     &Main_DM->AntBackIBDataSet,
        &Main_DM->PersonenIBDataSet,   &Main_DM->StaffelVZIBDataSet,   &Main_DM->EigUStSaetzeIBDataSet,
        &Main_DM->BewAdrIBDataSet,     &Main_DM->StatusTableIBDataSet, &Main_DM->NKMasterIBDataSet,
        &Main_DM->NKDetailIBDataSet,   &Main_DM->NKAnpassIBDataSet,    &Main_DM->IBDataSetFestBKonten,
        &DM_2->BankOrteIBDataSet,      &DM_2->MusterIBDataSet,         &DM_2->BUschluIBDataSet,
        &DM_2->EUschluIBDataSet,       &DM_2->AuftrIBDataSet,          &DM_2->BankIBDataSet,
        &DM_2->NKAnpassIBDataSet,      &DM_2->KontenIBDataSet,         &DM_2->KontenHdIBDataSet,
        &DM_2->KontenAusIBDataSet,     &DM_2->BuchIBDataSet,           &DM_2->NKNachzIBDataSet,
        &DM_2->NKGuthIBDataSet,        &DM_2->HDBuchIBDataSet,         &DM_2->PTIBDataSet1,
        &U2_DM->IBDataSetZaehlerStamm, &U2_DM->IBDataSetZaehlerstand,  &U2_DM->VerwVergIBDataSet,
        &DM_3->BetreutIBDataSet};
    for (const TDataSet* ds : sets)
        if (modified(*ds)) return true;
    return false;
}

// Copies one row onto another, field by field by name. The statement reads the source with iParam1
// and iParam2, the dataset finds the target with iParam1 and iParam3, and -1 leaves the second
// parameter alone. With bOpen false the dataset must already be open with its cursor on the target
// row, and it stays open afterwards.
void TVars::mUpdateDataSet(TIBDataSet& aDataSet, const QString& SQLText, bool bOpen, int iParam1, int iParam2,
                           int iParam3, const QStringList& ExFields) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(SQLText);
    if (q.ParamCount() > 0) q.Param(0).SetAsInteger(iParam1);
    if (iParam2 != -1 && q.ParamCount() > 1) q.Param(1).SetAsInteger(iParam2);
    q.Open();
    if (aDataSet.ParamCount() > 0) aDataSet.Param(0).SetAsInteger(iParam1);
    if (iParam3 != -1 && aDataSet.ParamCount() > 1) aDataSet.Param(1).SetAsInteger(iParam3);
    if (bOpen) aDataSet.Open();
    aDataSet.Edit();
    for (int i = 0; i < aDataSet.FieldCount(); ++i) {
        TField& f = aDataSet.Fields(i);
        // The key fields must be excluded; otherwise the target row would take over the key of the
        // source and collide with it.
        if (ExFields.contains(f.FieldName(), Qt::CaseInsensitive)) continue;
        // Fields missing from the source keep their value in the target.
        if (TField* src = q.FindField(f.FieldName())) f.Assign(src->value());
    }
    aDataSet.Post();
    if (bOpen) aDataSet.Close();
    q.Close();
}

// Carries the data of the former selection (iAltBewNr, iAltEinh, iAltKNR) over to the current one:
// address, unit, resident and owner.
void TVars::mUpdateDataSets() {
    // The address dataset is not opened here; the row at its cursor receives the values. It has to
    // be open on the new person before the call and is closed afterwards.
    mUpdateDataSet(Main_DM->BewAdrIBDataSet, QStringLiteral("select * from BEWADR where BEWNR=:IBEWNR"),
                   false, iAltBewNr, -1, -1, {QStringLiteral("BEWNR")});
    Main_DM->BewAdrIBDataSet.Close();
    // With iAltEinh 3 and iAktEinh 7, unit 3 is read and unit 7 of the same house is overwritten,
    // while ONR and ENR of unit 7 stay.
    mUpdateDataSet(Main_DM->WohnungIBDataSet,
                   QStringLiteral("select * from WOHNUNG where ONR=:IONR and ENR=:IENR"), true, iAktObj,
                   iAltEinh, iAktEinh, {QStringLiteral("ONR"), QStringLiteral("ENR")});
    mUpdateDataSet(Main_DM->BewohnerIBDataSet,
                   QStringLiteral("select * from BEWOHNER where ONR=:IONR and KNR=:IKNR"), true, iAktObj,
                   iAltKNR, iAktKNR, {QStringLiteral("ONR"), QStringLiteral("KNR")});
    mUpdateDataSet(Main_DM->EigentuemerIBDataSet,
                   QStringLiteral("select * from EIGENTUEMER where ONR=:IONR and KNR=:IKNR"), true, iAktObj,
                   iAltKNR, iAktKNR, {QStringLiteral("ONR"), QStringLiteral("KNR")});
}

// Deletes the account row of the current resident in the transaction that is open, without a
// commit. The result is true whenever it returns; a failure arrives as an exception.
bool TVars::mDelBewohnerData() {
    TIBSQL& sql = Main_DM->TempIBSQL;
    sql.Close();
    sql.SetSQL(QStringLiteral("delete from konten where ONR=%1 and KNR=:IKNR").arg(iAktObj));
    sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iAktKNR);
    sql.ExecQuery();
    return true;
}

namespace {

// Deletes the address row at the cursor unless another tenancy still names the person.
void deleteAddressUnlessUsed(TIBDataSet& adr) {
    // Has to run after the tenancy or unit has been deleted. The count uses the same transaction
    // and sees that delete; called earlier, it would find the person's own tenancy and keep the
    // address.
    const int bewnr = adr.FieldByName(QStringLiteral("BEWNR")).AsInteger();
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select count(*) from bewohner where BEWNR=:IBEWNR"));
    q.ParamByName(QStringLiteral("IBEWNR")).SetAsInteger(bewnr);
    q.Open();
    const int uses = q.Fields(0).AsInteger();
    q.Close();
    if (uses == 0) adr.Delete();
}

} // namespace

// Deletes the current resident (pAusGez true) or the whole unit (false) after a question. True is
// returned only after the delete has gone through; a refusal, an empty list and an error all give
// false, so the caller cannot tell them apart.
bool TVars::mMieterLoeschenEx(bool pAusGez) {
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    if (!adr.Active() || adr.IsEmpty()) {
        MyMessageDlg(sListLeer, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    TIBTransaction& tr = Main_DM->IBTransaction1;
    if (pAusGez) {
        // The resident as the list shows him: his name and, when there is one, his co-resident's.
        QString sName = adr.FieldByName(QStringLiteral("BVNAME")).AsString().trimmed();
        const QString sMit = adr.FieldByName(QStringLiteral("BNAME")).AsString().trimmed();
        // The comma appears only when both names are filled.
        if (!sMit.isEmpty()) sName += (sName.isEmpty() ? QString() : QStringLiteral(", ")) + sMit;
        if (MyMessageDlg(QStringLiteral("Möchten Sie den Bewohner ") + sName +
                             QStringLiteral(" wirklich löschen?"),
                         TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
            return false;
        // A step of the tenant dialog's edit: a failure takes back only the delete.
        TTransaktion loeschen(tr, TTransaktion::Schritt);
        try {
            // The account goes first, because the address check counts the tenancies that are
            // left.
            mDelBewohnerData();
            deleteAddressUnlessUsed(adr);
            loeschen.Commit();
            Main_DM->mSpeichern();
            return true;
        } catch (const std::exception& e) {
            // Rolled back before the message, so the failed delete is not left pending while the
            // dialog waits for the user.
            loeschen.Rollback();
            MyMessageDlg(
                QStringLiteral("Bewohner ") + sName +
                    QStringLiteral(" kann nicht gelöscht werden. Es wurde nichts gelöscht.\r\n\r\n") +
                    mDBFehlerText(e),
                TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
    }
    // Yes deletes the unit with its former residents. No means the user wants to edit the tenant
    // instead, so nothing is changed and the result is false.
    if (MyMessageDlg(
            QStringLiteral("Wenn Sie den Mieter ") + adr.FieldByName(QStringLiteral("BVNAME")).AsString() +
                QStringLiteral(" löschen,\r"
                               "wird die komplette Wohneinheit inklusive früherer Mieter und allen "
                               "Eintragungen dazu gelöscht.\r"
                               "Wollen Sie die komplette Wohneinheit wirklich löschen [Ja] oder\r"
                               "nur den Mieter überarbeiten und ggf. eine andere Person eintragen [Nein]?"),
            TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return false;
    try {
        // The unit and its address go together or not at all; a failure leaves what the tenant dialog
        // has pending in place.
        TTransaktion loeschen(tr, TTransaktion::Schritt);
        // iAnzEinh comes from the last GetAnzEinh. If the house has no unit, these deletes are
        // skipped and only the address is dealt with.
        if (iAnzEinh > 0) {
            TIBSQL& sql = Main_DM->TempIBSQL;
            // The meters go before the unit they belong to. Both statements have to use the
            // parameters :IONR and :IENR, as the loop sets them alike.
            for (const char* text : {"delete from zaehlerstamm where ONR=:IONR and ENR=:IENR",
                                     "delete from wohnung where ONR=:IONR and ENR=:IENR"}) {
                sql.Close();
                sql.SetSQL(QString::fromLatin1(text));
                sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(iAktObj);
                sql.ParamByName(QStringLiteral("IENR")).SetAsInteger(iAktEinh);
                sql.ExecQuery();
            }
        }
        deleteAddressUnlessUsed(adr);
        loeschen.Commit();
        Main_DM->mSpeichern();
        return true;
    } catch (const std::exception& e) {
        // The unit's rollback has taken back every row of the delete; the engine's text goes to the
        // service log.
        MyMessageDlg(QStringLiteral("Die Wohneinheit konnte nicht gelöscht werden. Es wurde nichts "
                                    "gelöscht.\r\n\r\n") +
                         mDBFehlerText(e),
                     TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
}

// Takes a cost item out of use without deleting its row. With kkstnr 3 it fails the conditions
// "kkstnr<3" of mCheckIfVerwendet and of the account checks, and the key becomes -1. A failure
// gives false without a message; true is also returned when no row matched, and nothing is
// committed here.
bool TVars::mKostenpositionLoeschen(int pOnr, int pKnr) {
    try {
        TIBSQL& sql = Main_DM->TempIBSQL;
        sql.Close();
        sql.SetSQL(
            QStringLiteral("update konten set kkstnr = 3, kuschlnr1 = -1 where ONR=:IONR and KNR=:IKNR"));
        sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(pKnr);
        sql.ExecQuery();
        return true;
    } catch (...) {
        return false;
    }
}

// Points a dataset at NKMASTER or NKDETAIL, or at the twin table ending in _WIPL. The dataset is
// closed and stays so; the caller has to open it again.
void TVars::pSetNKDataSetTable(TIBDataSet& aIBDataSet, bool bMaster, bool bWipl) {
    aIBDataSet.Close();
    const QString plain = bMaster ? QStringLiteral("NKMASTER") : QStringLiteral("NKDETAIL");
    const QString wipl = plain + QStringLiteral("_WIPL");
    // The plain name is part of the twin's name, so the check comes before the replacement;
    // without it NKMASTER_WIPL would become NKMASTER_WIPL_WIPL. A text that is changed comes back
    // in upper case, so these statements must not hold literals that depend on case.
    auto sw = [&](const QString& text) {
        const QString u = text.toUpper();
        if (bWipl && !u.contains(wipl)) return QString(u).replace(plain, wipl);
        if (!bWipl && u.contains(wipl)) return QString(u).replace(wipl, plain);
        return text;
    };
    aIBDataSet.DeleteSQL = sw(aIBDataSet.DeleteSQL);
    aIBDataSet.InsertSQL = sw(aIBDataSet.InsertSQL);
    aIBDataSet.ModifySQL = sw(aIBDataSet.ModifySQL);
    aIBDataSet.RefreshSQL = sw(aIBDataSet.RefreshSQL);
    const QString sel = sw(aIBDataSet.SelectSQL());
    // The select text is set only when it has really changed, so a repeated call for the same
    // table leaves it alone.
    if (sel != aIBDataSet.SelectSQL()) aIBDataSet.SetSelectSQL(sel);
    // Statements generated from the columns follow the table; the twins carry the same keys.
    aIBDataSet.SetUpdateTable(bWipl ? wipl : plain,
                              bMaster ? QStringLiteral("ONR;KNR") : QStringLiteral("NR"));
}

// True when the house has no matching account between 40000 and 40025. The select text of the
// shared KontenHdIBDataSet is replaced and not put back, so another user of it has to set its own
// before opening.
bool TVars::CheckKostenHD() {
    TIBDataSet& ds = DM_2->KontenHdIBDataSet;
    ds.Close();
    ds.SetSelectSQL(
        QStringLiteral("SELECT * FROM KONTEN WHERE ONR = :IONR AND KNR >= 40000 AND KNR <= 40025 AND "
                       "KUST <> 0 AND KKLASSE = 1 AND EA = 1 ORDER BY KNR"));
    ds.ParamByName(QStringLiteral("IONR")).SetAsInteger(iAktObj);
    ds.Open();
    const int n = ds.RecordCount();
    ds.Close();
    return n == 0;
}

// Adds p to the running total s, so s has to be cleared before the first call. The fields are
// listed one by one: a new amount in the record is missing from the total until it is added here.
void mSumRLRec(TRuecklagen_Abrechnung& s, const TRuecklagen_Abrechnung& p) {
    s.rAB_IST += p.rAB_IST;
    s.rAB_Soll += p.rAB_Soll;
    s.rZuf_Ist += p.rZuf_Ist;
    s.rZuf_Soll += p.rZuf_Soll;
    s.rEntn += p.rEntn;
    s.rSonderZuf += p.rSonderZuf;
    s.rSumZinsenZastSoli += p.rSumZinsenZastSoli;
    s.rGN_Ist += p.rGN_Ist;
    s.rGN_Soll += p.rGN_Soll;
    s.rRAP_Ist += p.rRAP_Ist;
    s.rRAP_Soll += p.rRAP_Soll;
    s.rEndstand_Ist += p.rEndstand_Ist;
    s.rEndStand_Soll += p.rEndStand_Soll;
    s.rSonderEntn += p.rSonderEntn;
    // The positions are counted from 1 to 10; index 0 is not summed.
    for (int i = 1; i <= 10; ++i)
        s.rZinsenZastSoliPos[i] += p.rZinsenZastSoliPos[i];
    s.r840er_AB_ohne_RL += p.r840er_AB_ohne_RL;
    s.rRAP_Ist_ohneEIG += p.rRAP_Ist_ohneEIG;
    s.rRAP_Soll_ohneEIG += p.rRAP_Soll_ohneEIG;
}

// Clears positions 1 to 49, matching the counting from 1; position 0 is not touched.
void TVars::mSetZeroRLRec(TRuecklagen_Abrechnung_Alle_Positionen& recRL) {
    for (int i = 1; i <= 49; ++i)
        recRL[i].Clear();
}

// Writes the account text of each row's person into KNRSTRCol. The account is looked up in the
// current house, so iAktObj has to match the rows. The number of rows handled is left in rcount,
// and the cursor stands at the end.
void TVars::SetKNRSTR(TDataSet& tv, const QString& BewNrCol, const QString& KNRSTRCol) {
    int rows = 0;
    for (tv.First(); !tv.Eof(); tv.Next()) {
        const int knr = mGetAktKNR(iAktObj, tv.FieldByName(BewNrCol).AsInteger());
        QString text = mGetKontoStr(knr);
        // This one account text is shown as an empty cell.
        if (text == QLatin1String("B.000.99")) text.clear();
        tv.Edit();
        tv.FieldByName(KNRSTRCol).SetAsString(text);
        tv.Post();
        ++rows;
    }
    rcount = rows;
}

// Writes the name of the unit into each row, found through the person's tenancy. If no unit is
// found the cell is emptied, so an old value does not remain.
void TVars::SetEBEZ(TDataSet& tv, const QString& BewNrCol, const QString& EBEZCol) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select WOHNUNG.EBEZ from WOHNUNG, BEWOHNER where WOHNUNG.ONR=%1 and WOHNUNG.ENR = "
                       "BEWOHNER.ENR and BEWOHNER.BEWNR = :BEW")
            .arg(iAktObj));
    for (tv.First(); !tv.Eof(); tv.Next()) {
        // The query keeps its text and is only given a new person, for which it has to be closed
        // before it is opened again.
        q.Close();
        q.ParamByName(QStringLiteral("BEW")).SetAsInteger(tv.FieldByName(BewNrCol).AsInteger());
        q.Open();
        const QString ebez = q.Eof() ? QString() : q.Fields(0).AsString();
        q.Close();
        tv.Edit();
        tv.FieldByName(EBEZCol).SetAsString(ebez);
        tv.Post();
    }
}

// Recalculates one row in the direction bNetto tells: true takes the net value as the source, so
// 100 gives 119 gross; false takes the gross value, so 119 gives 100 net.
void TVars::SetNettoBruttoValue(TDataSet& tv, int iRow, const QString& NettoCol, const QString& BruttoCol,
                                bool bNetto) {
    // iRow counts from 0 like the rows of a grid, while the record number starts at 1.
    tv.SetRecNo(iRow + 1);
    tv.Edit();
    if (bNetto) {
        const double net = tv.FieldByName(NettoCol).AsFloat();
        tv.FieldByName(BruttoCol).SetAsFloat(net != 0 ? net * 1.19 : 0.0);
    } else {
        const double gross = tv.FieldByName(BruttoCol).AsFloat();
        tv.FieldByName(NettoCol).SetAsFloat(gross != 0 ? gross / 1.19 : 0.0);
    }
    tv.Post();
}

// Fills the net column of the whole table. Here bNetto has another meaning than in
// SetNettoBruttoValue: true derives net from gross, false sets the net column to 0. The gross
// column is not changed in either case.
void TVars::SetNettoBruttoValues(TDataSet& tv, const QString& NettoCol, const QString& BruttoCol,
                                 bool bNetto) {
    for (tv.First(); !tv.Eof(); tv.Next()) {
        tv.Edit();
        if (bNetto) {
            const double gross = tv.FieldByName(BruttoCol).AsFloat();
            // A gross value of 0 leaves the net value as it is, so a net amount entered by hand
            // survives.
            if (gross != 0) tv.FieldByName(NettoCol).SetAsFloat(gross / 1.19);
        } else {
            tv.FieldByName(NettoCol).SetAsFloat(0.0);
        }
        tv.Post();
    }
}

// Writes which of the listed queries and datasets of Main_DM are open, with their statements and
// parameters, into a text file for troubleshooting. It changes nothing in them.
void TVars::GetOffeneQueriesUndDatasets(int iONR) {
    std::vector<TIBQuery*> all = {
        &Main_DM->ObjekteIBDataset,   &Main_DM->ObjekteTmpIBDataset,  &Main_DM->VerwalterIBDataSet,
        &Main_DM->VorauszIBDataSet,   &Main_DM->EVorauszIBDataSet,    &Main_DM->RueckPosIBDataSet,
        &Main_DM->RueckKontIBDataSet, &Main_DM->BewohnerIBDataSet,    &Main_DM->EigentuemerIBDataSet,
        &Main_DM->WohnungIBDataSet,   &Main_DM->AnteileIBDataSet,     &Main_DM->AntBackIBDataSet,
        &Main_DM->PersonenIBDataSet,  &Main_DM->StaffelVZIBDataSet,   &Main_DM->EigUStSaetzeIBDataSet,
        &Main_DM->BewAdrIBDataSet,    &Main_DM->StatusTableIBDataSet, &Main_DM->HausBankIBQuery,
        &Main_DM->AltPIBQuery,        &Main_DM->NKMasterIBDataSet,    &Main_DM->NKDetailIBDataSet,
        &Main_DM->NKAnpassIBDataSet,  &Main_DM->IBDataSetFestBKonten, &Main_DM->IBQueryGetABRNREig,
        &Main_DM->VZBetraegeIBQuery,  &Main_DM->ZufRLWiplIBQuery,     &Main_DM->TempRLPOSIBQuery,
        &Main_DM->AbrVZIBQuery,       &Main_DM->ABRVZ2IBQuery,        &Main_DM->AbrVZ_ABIBQuery,
        &Main_DM->VZIBQuery,          &Main_DM->IBQueryISGewerblich};
    QStringList lines;
    const QString dashes = QStringLiteral("------------------------------");
    auto params = [&lines](TIBQuery& q) {
        for (int i = 0; i < q.ParamCount(); ++i)
            lines << QStringLiteral("Parameter %1 -> %2").arg(i).arg(q.Param(i).AsString());
    };
    for (TIBQuery* q : all) {
        if (!q->Active()) continue;
        // A dataset is also a TIBQuery, so the cast is what tells the two apart. For a dataset in
        // the middle of an insert or edit the statement that would write the row is shown;
        // otherwise it is the select.
        if (dynamic_cast<TIBDataSet*>(q)) {
            lines << QStringLiteral("IBDataset -> ") + q->objectName;
            switch (q->State()) {
            case TDataSetState::Insert:
                lines << QStringLiteral("State -> dsInsert")
                      << QStringLiteral("InsertSQL -> ") + q->InsertSQL;
                break;
            case TDataSetState::Edit:
                lines << QStringLiteral("State -> dsEdit") << QStringLiteral("ModifySQL -> ") + q->ModifySQL;
                break;
            default:
                lines << QStringLiteral("State -> dsBrowse") << QStringLiteral("SelectSQL -> ") + q->SQL();
                break;
            }
        } else {
            lines << QStringLiteral("IBQuery -> ") + q->objectName << QStringLiteral("SQL -> ") + q->SQL();
        }
        params(*q);
        lines << dashes;
    }
    // With nothing open no file is created.
    if (lines.isEmpty()) return;
    // The name holds the house and the time, such as 12_OpenCompo_2024-03-05_141530.txt, so a
    // second call within the same second overwrites the first file. IniPfad is joined directly and
    // has to end with a separator.
    QFile f(IniPfad + QString::number(iONR) + QStringLiteral("_OpenCompo_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hhmmss")) +
            QStringLiteral(".txt"));
    // If the file cannot be opened, the report is dropped without a message.
    if (f.open(QIODevice::WriteOnly | QIODevice::Text))
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}
