/*
 * Computes the figures a house's statement or business plan is divided by.
 * mBerechne_Abrechnung_GesamtAnteile puts the house total of each used key into rGesamt of the
 * shared key list; mBerechne_Abrechnung_TeilAnteile works out the shares account by account, using
 * rAnteil of the same list as scratch space, and stores them in ABRANTEILE. Both clip periods with
 * mImZeitraum and count days inclusively, so totals and shares have to be changed together.
 * Advance payments are gathered separately into the in-memory table dxMemDataVZ, and graduated
 * ones come from a per-house cache or straight from the database.
 */
#include "statement/mAbrEngine.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrRuecklagen.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"

#include <QStringList>

#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

TAbrEngine* AbrEngine = nullptr;

namespace {

// Stands in for an empty end date, so that periods can be compared without a special case for open
// ones.
const QDate kOffenesEnde(3000, 1, 1);

// Both forms of a missing date count as empty: an invalid QDate and the null date.
bool istLeer(const QDate& d) {
    return !d.isValid() || d == kNullDatum;
}

// Days from dtVon to dtBis, both counted.
int tageInklusive(const QDate& dtVon, const QDate& dtBis) {
    // 1 January to 31 December 2023 gives 364 + 1 = 365, a single day gives 1, and an end on the
    // day before the start gives 0.
    return static_cast<int>(dtVon.daysTo(dtBis)) + 1;
}

// The day before the next person row's date.
QDate vortag(const QDate& d) {
    return d.addDays(-1);
}

// The lines are joined by line breaks, so they need no blank at either end to keep words apart.
void setSql(TIBQuery& q, const QStringList& lines) {
    q.SetSQLIfChanged(lines.join(QLatin1Char('\n')));
}

// Every parameter of that name (a name may occur more than once in a statement).
TIBQuery& setInt(TIBQuery& q, const QString& name, int value) {
    // Names are compared in upper case and as a whole: "onr" sets :ONR but not :IONR. A name the
    // statement does not have is passed over without an error.
    const QString n = name.toUpper();
    for (int i = 0; i < q.ParamCount(); ++i)
        if (q.Param(i).Name().toUpper() == n) q.Param(i).SetAsInteger(value);
    return q;
}

// Finds the parameters as setInt does, and likewise ignores an unknown name.
void setDate(TIBQuery& q, const QString& name, const QDate& value) {
    const QString n = name.toUpper();
    for (int i = 0; i < q.ParamCount(); ++i)
        if (q.Param(i).Name().toUpper() == n) q.Param(i).SetAsDate(value);
}

void setStr(TIBQuery& q, const QString& name, const QString& value) {
    const QString n = name.toUpper();
    for (int i = 0; i < q.ParamCount(); ++i)
        if (q.Param(i).Name().toUpper() == n) q.Param(i).SetAsString(value);
}

// The share of these keys is persons times days, taken from the table PERSONEN; other
// time-weighted keys multiply the value stored in ANTEILE.
bool istPersonenTageSchluessel(int k) {
    return k == 2 || k == 48 || k == 49 || k == 51 || k == 98 || k == 99;
}

// The number compared with PTNR in PERSONEN. Resident and owner keys share a type: 48 and 98 give
// 2, 49 and 99 give 3, and 2 and 51 fall through to 1.
int personenTyp(int k) {
    if (k == 48 || k == 98) return 2;
    if (k == 49 || k == 99) return 3;
    return 1;
}

// Business-plan statement types.
bool istWipl(const TAbrKontext& K) {
    return IstWirtschaftsplan(K.AbrTyp);
}

// The key's column name, the same in ANTEILE and ABRANTEILE: key 7 is S7.
QString sp(int k) {
    return QStringLiteral("S%1").arg(k);
}

// Value rounded to the key decimals, as the exact decimal that a NUMERIC(18,4) column takes.
Currency alsAnteil(long double r, int nk) {
    return Currency::FromDouble(GerundetZahl(static_cast<double>(r), nk));
}

} // namespace

// ---- period, key number, rounding, shares ---------------------------------------------------------

bool TAbrEngine::mImZeitraum(const QDate& dtAbrVon, const QDate& dtAbrBis, QDate& dtIhrAbrVon,
                             QDate& dtIhrAbrBis, int& iIhrAbrTage) const {
    // The last three parameters are in and out: the own period comes in and leaves cut to the
    // statement period, with its days. For 2023 and an own period from 1 March with an empty end,
    // the result is 1 March to 31 December and 306 days. Without an overlap the result is false
    // and the days are 0, but an empty end has by then already been replaced by kOffenesEnde.
    iIhrAbrTage = 0;
    if (istLeer(dtIhrAbrBis)) dtIhrAbrBis = kOffenesEnde;
    // An empty own start lies before every statement period.
    const QDate dtVon = istLeer(dtIhrAbrVon) ? kNullDatum : dtIhrAbrVon;
    // Both ends belong to their period, so periods that share a single day do overlap and give 1
    // day.
    if (dtAbrVon > dtIhrAbrBis || dtVon > dtAbrBis) return false;
    dtIhrAbrVon = dtAbrVon > dtVon ? dtAbrVon : dtVon;
    if (dtAbrBis < dtIhrAbrBis) dtIhrAbrBis = dtAbrBis;
    iIhrAbrTage = tageInklusive(dtIhrAbrVon, dtIhrAbrBis);
    return true;
}

// The same range as the loops over the key list in the share methods.
bool TAbrEngine::misKUSchlNrValid(int iKUSchlNr) const {
    return iKUSchlNr >= 1 && iKUSchlNr <= 99;
}

// Rounds up to a multiple of iRunden: 101 with iRunden 5 gives 20.2, rounded up 21, times 5 is
// 105. Dividing as a fraction keeps an exact multiple such as 105 from being pushed up a step by
// binary noise. With 0 the value stays unrounded, which also avoids the division by zero.
TBruch TAbrEngine::mRundenAuf(int iRunden, const TBruch& r) const {
    if (iRunden == 0) return r;
    return TBruch::Betrag(
        Currency::FromScaled(static_cast<int64_t>((r / iRunden).Aufgerundet() * iRunden), 0));
}

// Takes the double by its decimal value before rounding, so 0.1 enters as one tenth and not as its
// binary neighbour.
TBruch TAbrEngine::mRundenAuf(int iRunden, double r) const {
    return mRundenAuf(iRunden, TBruch::Dezimal(r));
}

// The share as an exact fraction for money amounts. A total of 0 or a value that is not finite
// gives a default TBruch instead of a division.
TBruch TAbrEngine::mAnteilBruch(double rAnteil, double rGesamt) const {
    if (rGesamt == 0 || !std::isfinite(rAnteil) || !std::isfinite(rGesamt)) return {};
    return TBruch::Dezimal(rAnteil) / TBruch::Dezimal(rGesamt);
}

// The same ratio as a plain double. The check comes after the division and so also catches an
// overflow or operands that were not finite.
double TAbrEngine::mAnteilQuote(double rAnteil, double rGesamt) const {
    if (rGesamt == 0) return 0;
    const double q = rAnteil / rGesamt;
    return std::isfinite(q) ? q : 0;
}

// ---- graduated advance payments ---------------------------------------------------------------------

namespace {

// The ten (date, amount) pairs of STAFFELVZ as rows, without repeats, ordered by position, date and
// amount; with bHaus for every account of the house (the account first in the order).
QStringList staffelSql(bool bHaus) {
    // STAFFELVZ holds ten date and amount columns side by side; one select per pair turns them
    // into rows. The first reads datum1 and betrag1 and ends in "union", the tenth has no "union"
    // after it. Pairs with an empty date or amount are left out.
    QStringList sql;
    for (int i = 1; i <= 10; ++i)
        sql << QStringLiteral(
                   "select %3zpos, datum%1 as datum, betrag%1 as betrag from staffelvz where onr=:onr "
                   "%4and datum%1 is not null and betrag%1 is not null%2")
                   .arg(i)
                   .arg(i < 10 ? QStringLiteral(" union") : QString(),
                        bHaus ? QStringLiteral("knr, ") : QString(),
                        bHaus ? QString() : QStringLiteral("and knr=:knr "));
    // Sorted by column position, since the rows come from a union. The ascending date within a
    // position matters: mHoleStaffelundVZ lets later rows overwrite earlier ones.
    sql << (bHaus ? QStringLiteral("order by 1, 2, 3, 4") : QStringLiteral("order by 1, 2, 3"));
    return sql;
}

} // namespace

// Reads the graduated payments of all accounts of one house at once, so that mHoleStaffelundVZ
// needs no query per account. The cache holds one house; loading another replaces it.
void TAbrEngine::mStaffelVorladen(int iONR) {
    m_staffel.clear();
    TIBQuery& q = Main_DM->VZBetraegeIBQuery;
    setSql(q, staffelSql(true));
    setInt(q, QStringLiteral("onr"), iONR);
    q.Open();
    // Looked up once before the loop rather than by name for each row.
    TField& knr = q.FieldByName(QStringLiteral("KNR"));
    TField& pos = q.FieldByName(QStringLiteral("ZPOS"));
    TField& dat = q.FieldByName(QStringLiteral("DATUM"));
    TField& betrag = q.FieldByName(QStringLiteral("BETRAG"));
    for (q.First(); !q.Eof(); q.Next())
        m_staffel[knr.AsInteger()].push_back({pos.AsInteger(), dat.AsDate(), betrag.AsCurrency()});
    q.Close();
    m_iStaffelONR = iONR;
}

// After this mHoleStaffelundVZ reads from the database again. The cache does not notice changes to
// STAFFELVZ, so it has to be dropped or reloaded after one.
void TAbrEngine::mStaffelVergessen() {
    m_staffel.clear();
    m_iStaffelONR = -1;
}

// Fills rZ and rZDatum for the positions 1 to 48 with the amount in force on dtSollDatum, times
// rTeiler, and the date it began; returns the sum. Positions without a step, or not marked in
// bSoll for the account's side, stay at 0 with an invalid date.
Currency TAbrEngine::mHoleStaffelundVZ(const TAbrKontext& K, int iKNR, rZ_Typ& rZ, rZDatum_Typ& rZDatum,
                                       const QDate& dtSollDatum, double rTeiler) {
    const int iONR = K.iONR;
    // Has 49 places so that it can be indexed by position; place 0 is unused.
    std::array<bool, 49> zaehlt{};
    const VZArten_Typ& arten = iKNR < kEigentuemerKontenVon ? K.BewVZArten : K.EigVZArten;
    for (int i = 1; i <= 48; ++i) {
        rZ[i] = Currency();
        rZDatum[i] = QDate();
        zaehlt[i] = arten.bSoll[i];
    }
    // The last matching row wins, which relies on the order of staffelSql. With 100 from 1 January
    // and 120 from 1 July, a due date of 1 May gives 100 and one of 1 August gives 120. Of two
    // amounts with the same date the larger one remains, as it is sorted last.
    auto wert = [&](int pos, const QDate& dt, Currency rBetrag) {
        if (pos < 1 || pos > 48 || !zaehlt[pos] || dt > dtSollDatum) return;
        rZ[pos] = Gerundet(rBetrag * TBruch::Dezimal(rTeiler));
        rZDatum[pos] = dt;
    };
    // For the cached house, an account missing from the cache has no steps: its amounts stay 0 and
    // no query is made.
    if (iONR == m_iStaffelONR) {
        if (const auto it = m_staffel.find(iKNR); it != m_staffel.end())
            for (const StaffelWert& w : it->second)
                wert(w.iPos, w.dtDatum, w.rBetrag);
    } else {
        TIBQuery& q = Main_DM->VZBetraegeIBQuery;
        setSql(q, staffelSql(false));
        setInt(q, QStringLiteral("onr"), iONR);
        setInt(q, QStringLiteral("knr"), iKNR);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            wert(q.FieldByName(QStringLiteral("ZPOS")).AsInteger(),
                 q.FieldByName(QStringLiteral("DATUM")).AsDate(),
                 q.FieldByName(QStringLiteral("BETRAG")).AsCurrency());
        q.Close();
    }
    // Adds the amounts already rounded per position, so the sum agrees with the single figures.
    Currency rSumme;
    for (int i = 1; i <= 48; ++i)
        rSumme += rZ[i];
    return rSumme;
}

// ---- house totals of the keys -------------------------------------------------------------------------

void TAbrEngine::mBerechne_Abrechnung_GesamtAnteile(const TAbrKontext& K, const QDate& dtAbrVon,
                                                    const QDate& dtAbrBis, const QDate& dtWiplBis) {
    // Runs one pass per kind of key, each with its own statement, all through the one query q.
    // Keys 1 to 49 belong to the resident accounts, keys from 50 to the owner accounts.
    UschlList_Typ& list = *K.USchlList;
    const int iONR = K.iONR;
    const int nk = K.iAbrNachkommastellen;
    const bool bWipl = istWipl(K);
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // Runs the statement now set in q; it has to name its result ERG. No row counts as 0.
    auto summe = [&q]() {
        q.Open();
        const double r = q.Eof() ? 0 : q.FieldByName(QStringLiteral("ERG")).AsFloat();
        q.Close();
        return r;
    };
    // Rounds only with two decimals set; with any other setting the total stays as the database
    // delivered it. Fixed shares below do not use this and are rounded to nk in each case.
    auto gerundet = [&](double r) { return nk == 2 ? GerundetZahl(r, 2) : r; };
    auto inPass = [&list](int k, TSchlArt art) { return list[k].bVerwendet && list[k].SArt == art; };

    // Resets unused keys as well, so no total of an earlier run survives in the shared list.
    for (int k = 1; k <= 99; ++k)
        list[k].rGesamt = 0;

    // Fixed shares: the base accounts of the key's side.
    for (int k = 1; k <= 99; ++k) {
        if (!inPass(k, TSchlArt::Festanteil)) continue;
        // Base accounts only: a unit's further accounts carry a copy of the base account's share,
        // written by mBerechne_Abrechnung_TeilAnteile. A unit of 80 with two further accounts
        // would otherwise count as 240.
        setSql(q, {QStringLiteral("select Sum(S%1) As Erg from anteile where ONR=:IONR").arg(k),
                   QStringLiteral("and (KNR>=:IKNR1 and KNR<=:IKNR2)"),
                   QStringLiteral("and ") + SqlBasiskonto(QStringLiteral("KNR"))});
        setInt(q, QStringLiteral("IONR"), iONR);
        setInt(q, QStringLiteral("IKNR1"), k <= 49 ? kBewohnerKontenVon : kEigentuemerKontenVon);
        // The upper end is inclusive in the SQL, hence the 1 taken off the first number of the
        // next range.
        setInt(q, QStringLiteral("IKNR2"), (k <= 49 ? kEigentuemerKontenVon : kPersonenKontenBis) - 1);
        list[k].rGesamt = GerundetZahl(summe(), nk);
    }

    // Values per account: all marked accounts of the key's side.
    for (int k = 1; k <= 99; ++k) {
        if (!inPass(k, TSchlArt::Festbetrag)) continue;
        // Unlike fixed shares, these values belong to the single account, so further accounts are
        // added up too.
        setSql(q, {QStringLiteral("select Sum(S%1) As Erg from anteile where ONR=:IONR").arg(k),
                   QStringLiteral("and KNR IN (select KNR from konten where ONR=:IONR1 and (KABRECHNEN=1 or "
                                  "KABRECHNEN=2 or KABRECHNEN=3) and KNR%1)")
                       .arg(k <= 49 ? QStringLiteral("<%1").arg(kEigentuemerKontenVon)
                                    : QStringLiteral(">%1").arg(kEigentuemerKontenVon))});
        setInt(q, QStringLiteral("IONR"), iONR);
        setInt(q, QStringLiteral("IONR1"), iONR);
        list[k].rGesamt = gerundet(summe());
    }

    // Meters in place during the period, readings of accounts marked 1 or 3.
    bool bZaehlerVorbereitet = false;
    for (int k = 1; k <= 99; ++k) {
        if (!inPass(k, TSchlArt::Zaehler)) continue;
        // The statement is the same for all meter keys, so it is set and prepared at the first
        // one; the others change just the parameters.
        if (!bZaehlerVorbereitet) {
            setSql(q,
                   {QStringLiteral(
                        "select sum((zende-zanf)*zumrech) as erg from zaehlerstamm, zaehlerstand, konten"),
                    QStringLiteral("where zaehlerstamm.onr=:onr and (uschlu1=:uschl1 or uschlu2=:uschl2)"),
                    QStringLiteral("and (aussbaudatum is null or aussbaudatum>:DAT1)"),
                    QStringLiteral("and (einbaudatum is null or  einbaudatum<=:DAT2)"),
                    QStringLiteral("and (kabrechnen=1 or kabrechnen=3)"),
                    QStringLiteral("and zaehlerstamm.id = zaehlerstand.id_zaehler"),
                    QStringLiteral("and zaehlerstamm.onr = konten.onr and zaehlerstand.knr = konten.knr")});
            q.Prepare();
            bZaehlerVorbereitet = true;
        }
        setInt(q, QStringLiteral("onr"), iONR);
        setDate(q, QStringLiteral("DAT1"), dtAbrVon);
        setDate(q, QStringLiteral("DAT2"), dtAbrBis);
        // A meter can carry two keys and counts for either. The key goes in under two parameter
        // names, and a meter with the same key in both columns still counts once, since it is one
        // row.
        setInt(q, QStringLiteral("uschl1"), k);
        setInt(q, QStringLiteral("uschl2"), k);
        list[k].rGesamt = gerundet(summe());
    }

    // Time-weighted keys.
    for (int k = 1; k <= 99; ++k) {
        if (!inPass(k, TSchlArt::Zeitanteil)) continue;
        TBruch rTotal; // the key values by their decimal value, times days, exact
        // Days and persons are added up as fractions and become a double at the very end, so that
        // many small products build up no rounding error.
        if (istPersonenTageSchluessel(k)) {
            QStringList sql{
                QStringLiteral("select anz, ab, ihrabrvon, ihrabrbis, personen.knr from personen, konten"),
                QStringLiteral("where konten.onr=:IONR and (konten.kabrechnen=1 or konten.kabrechnen=2 or "
                               "konten.kabrechnen=3) and konten.kbew=:KB and ptnr=:IPTNR"),
                QStringLiteral("and personen.onr=konten.onr and personen.knr=konten.knr")};
            // Rows starting after the end of the plan are left out, so an account's last row is
            // the number of persons in force at that end.
            if (bWipl) sql << QStringLiteral("and ab <= :dtAbrBis");
            // The loop depends on this order: the next row's date ends the current one, and a
            // change of account marks the last row.
            sql << QStringLiteral("order by konten.knr, ab");
            setSql(q, sql);
            setInt(q, QStringLiteral("IONR"), iONR);
            setStr(q, QStringLiteral("KB"), k <= 49 ? QStringLiteral("J") : QStringLiteral("N"));
            setInt(q, QStringLiteral("IPTNR"), personenTyp(k));
            if (bWipl) setDate(q, QStringLiteral("dtAbrBis"), dtWiplBis);
            q.Open();
            q.First();
            while (!q.Eof()) {
                // Everything needed from this row is read before q.Next(), because the look ahead
                // moves the query on to the next one.
                const QDate dtAb = q.FieldByName(QStringLiteral("AB")).AsDate();
                const QDate dtIhrVon = q.FieldByName(QStringLiteral("IHRABRVON")).AsDate();
                const QDate dtIhrBis = q.FieldByName(QStringLiteral("IHRABRBIS")).AsDate();
                const int iKNR = q.FieldByName(QStringLiteral("KNR")).AsInteger();
                const double rAnz = q.FieldByName(QStringLiteral("ANZ")).AsFloat();
                q.Next();
                const bool bLetzte = q.Eof() || q.FieldByName(QStringLiteral("KNR")).AsInteger() != iKNR;
                if (bWipl) {
                    // Business plans: the last row of a base account over the account's whole period.
                    if (bLetzte && IstBasiskonto(iKNR))
                        rTotal += tageInklusive(dtIhrVon, dtIhrBis) * TBruch::Dezimal(rAnz);
                    continue;
                }
                QDate dtVon = dtAb;
                // A row holds until the day before the next row of the account, the last one until
                // the end of the statement. Two rows with the same date do no harm: the earlier
                // one ends before it begins and gives 0 days.
                QDate dtBis = bLetzte ? dtAbrBis : vortag(q.FieldByName(QStringLiteral("AB")).AsDate());
                int iTage = 0;
                // Cuts the row to the account's own period. For a period of all 2023, with 2
                // persons from 1 January and 3 from 1 July, this adds 181 * 2 = 362 and 184 * 3 =
                // 552, together 914 person days.
                if (mImZeitraum(dtIhrVon, dtIhrBis, dtVon, dtBis, iTage))
                    rTotal += iTage * TBruch::Dezimal(rAnz);
            }
            q.Close();
        } else if (bWipl) {
            // Plans weight the stored shares with the whole plan year of the house, WIBEGIN to
            // WIENDE, and not with the tenancy or ownership. Base accounts only, summed separately
            // below and above the start of the owner accounts.
            setSql(q, {QStringLiteral(
                           "select sum(s%1) as SCHL, wibegin, wiende from anteile, objekte where "
                           "anteile.onr=:onr and objekte.onr=anteile.onr and knr<%2 and %3 group by wibegin, "
                           "wiende union")
                           .arg(k)
                           .arg(kEigentuemerKontenVon)
                           .arg(SqlBasiskonto(QStringLiteral("KNR"))),
                       QStringLiteral(
                           "select sum(s%1) as SCHL, wibegin, wiende from anteile, objekte where "
                           "anteile.onr=:onr and objekte.onr=anteile.onr and knr>%2 and %3 group by wibegin, "
                           "wiende")
                           .arg(k)
                           .arg(kEigentuemerKontenVon)
                           .arg(SqlBasiskonto(QStringLiteral("KNR")))});
            setInt(q, QStringLiteral("onr"), iONR);
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                rTotal += TBruch::Dezimal(q.FieldByName(QStringLiteral("SCHL")).AsFloat()) *
                          tageInklusive(q.FieldByName(QStringLiteral("WIBEGIN")).AsDate(),
                                        q.FieldByName(QStringLiteral("WIENDE")).AsDate());
            q.Close();
        } else {
            // Statements weight each account's share with the days of its tenancy (BEWOHNER) or
            // ownership (EIGENTUEMER). The column names come from the first select of the union,
            // so DEBVON and DEBBIS also hold for the owners' rows.
            setSql(q, {QStringLiteral(
                           "select kb.knr, vbeginn as DEBVON, vende as DEBBIS, s%1 SCHL from bewohner b, "
                           "konten kb, anteile ab where b.ONR=kb.onr and b.KNR=kb.knr and ab.ONR=kb.onr and "
                           "ab.KNR=kb.knr and b.ONR=:onr and kabrechnen in (1,2,3) union")
                           .arg(k),
                       QStringLiteral(
                           "select ke.knr, ezbeginn, ezende, s%1 SCHL from eigentuemer e, konten ke, anteile "
                           "ae where e.ONR=ke.onr and e.KNR=ke.knr and ae.ONR=ke.onr and ae.KNR=ke.knr and "
                           "e.ONR=:onr and kabrechnen in (1,2,3)")
                           .arg(k)});
            setInt(q, QStringLiteral("onr"), iONR);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QDate dtVon = q.FieldByName(QStringLiteral("DEBVON")).AsDate();
                QDate dtBis = q.FieldByName(QStringLiteral("DEBBIS")).AsDate();
                int iTage = 0;
                // An empty end date is an open tenancy or ownership and runs to the end of the
                // period. A share of 80 held from 1 March 2023 adds 80 * 306 = 24480.
                if (mImZeitraum(dtAbrVon, dtAbrBis, dtVon, dtBis, iTage))
                    rTotal += TBruch::Dezimal(q.FieldByName(QStringLiteral("SCHL")).AsFloat()) * iTage;
            }
            q.Close();
        }
        list[k].rGesamt = rTotal.ToDouble();
    }
}

// ---- shares per account ---------------------------------------------------------------------------------

double TAbrEngine::mPersonenTage(int k, int iONR, int iKNR, const QDate& dtIhrAbrVon,
                                 const QDate& dtIhrAbrBis, const QDate& dtAbrBis, const QDate& dtWiplBis,
                                 bool bWipl) {
    // The person rows of the house for the key's person type, read once per share step (rows of
    // the same date in the order they were entered).
    const int iPTNR = personenTyp(k);
    // The first call for a person type loads the rows of the whole house, and later calls reuse
    // them without looking at iONR, bWipl or dtWiplBis again. These must therefore stay the same
    // until m_personen is cleared, which mBerechne_Abrechnung_TeilAnteile does at its start and
    // end.
    auto [it, neu] = m_personen.try_emplace(iPTNR);
    if (neu) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        QStringList sql{QStringLiteral("select KNR, ANZ, AB from personen"),
                        QStringLiteral("where ONR=:IONR and PTNR=:IPTNR")};
        if (bWipl) sql << QStringLiteral("and ab <= :dtAbrBis");
        // LFNR settles the order of rows with the same date; the later entry is the one that
        // counts.
        sql << QStringLiteral("order by KNR, AB, LFNR");
        setSql(q, sql);
        setInt(q, QStringLiteral("IONR"), iONR);
        setInt(q, QStringLiteral("IPTNR"), iPTNR);
        if (bWipl) setDate(q, QStringLiteral("dtAbrBis"), dtWiplBis);
        q.Open();
        TField& knr = q.FieldByName(QStringLiteral("KNR"));
        TField& anz = q.FieldByName(QStringLiteral("ANZ"));
        TField& ab = q.FieldByName(QStringLiteral("AB"));
        for (q.First(); !q.Eof(); q.Next())
            it->second[knr.AsInteger()].push_back({ab.AsDate(), anz.AsFloat()});
        q.Close();
    }
    // An account without person rows has the share 0.
    const auto zeilen = it->second.find(iKNR);
    if (zeilen == it->second.end()) return 0;
    const std::vector<std::pair<QDate, double>>& z = zeilen->second;
    TBruch rSumme; // persons by their decimal value, times days, exact
    for (size_t i = 0; i < z.size(); ++i) {
        const bool bLetzte = i + 1 == z.size();
        if (bWipl) {
            // Business plans: the last row over the account's whole period.
            if (bLetzte) rSumme = tageInklusive(dtIhrAbrVon, dtIhrAbrBis) * TBruch::Dezimal(z[i].second);
            continue;
        }
        QDate dtVon = z[i].first;
        // The same rule as in the house total, so that the accounts' person days add up to it: a
        // row ends the day before the next, the last one with the statement.
        QDate dtBis = bLetzte ? dtAbrBis : vortag(z[i + 1].first);
        int iTage = 0;
        if (mImZeitraum(dtIhrAbrVon, dtIhrAbrBis, dtVon, dtBis, iTage))
            rSumme += iTage * TBruch::Dezimal(z[i].second);
    }
    return rSumme.ToDouble();
}

bool TAbrEngine::mBerechne_Abrechnung_TeilAnteile(const TAbrKontext& K, const QDate& dtAbrVon,
                                                  const QDate& dtAbrBis, const QDate& dtWiplBis, int liAbrID,
                                                  int iStatusAusgabeKonten, bool bNurAktuelleEig) {
    // First copies the fixed shares to the units' further accounts, then writes one row per
    // account into ABRANTEILE under liAbrID, and finally, for plans and current owners, puts the
    // unit's sums on its base accounts. That last step selects by house and unit, not by ID, so
    // the table may hold no other rows of this house. The result is true on every return.
    UschlList_Typ& list = *K.USchlList;
    const int iONR = K.iONR;
    const int nk = K.iAbrNachkommastellen;
    const bool bWipl = istWipl(K);
    const bool bEigZeitraum = bNurAktuelleEig && MitRuecklagen(K.AbrTyp);
    // q stays open throughout the account loop, so statements run inside that loop need query
    // objects of their own.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    TIBQuery q2(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    TIBSQL cmd(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    TIBQuery qz(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    m_personen.clear();
    // Clears the person rows on leaving the method, by an exception too, so that the next run does
    // not work with old ones.
    struct Vergessen {
        std::map<int, std::unordered_map<int, std::vector<std::pair<QDate, double>>>>& m;
        ~Vergessen() { m.clear(); }
    } personenVergessen{m_personen};

    // Units of the run.
    QStringList einheiten;
    // Below, only whether there is any unit matters; the update finds the units itself through its
    // subselect.
    setSql(q2, {QStringLiteral("select distinct ENR from konten"),
                QStringLiteral("where konten.ONR=:IONR and KABRECHNEN>1")});
    setInt(q2, QStringLiteral("IONR"), iONR);
    q2.Open();
    for (q2.First(); !q2.Eof(); q2.Next())
        einheiten << q2.Fields(0).AsString();
    q2.Close();

    // Copy of the fixed shares from each unit's base account to its further accounts.
    QList<int> festeSchl;
    for (int k = 1; k <= 99; ++k)
        if (list[k].bVerwendet && list[k].SArt == TSchlArt::Festanteil) festeSchl << k;
    // An update without a column to set would be no valid statement, so it is skipped when no
    // fixed key is in use.
    if (!festeSchl.isEmpty() && !einheiten.isEmpty()) {
        // One statement: every further account (suffix 01 to 99) of a base account (suffix 00) of
        // the run's units takes the base account's fixed shares.
        QStringList zuweisungen;
        // Taking off the last two digits leads to the base account: for 100305, 100305 - 5 =
        // 100300.
        for (int k : festeSchl)
            zuweisungen << QStringLiteral("%1 = (select b.%1 from anteile b where b.onr = a.onr and b.knr = "
                                          "a.knr - mod(a.knr, 100))")
                               .arg(sp(k));
        // The exists condition is needed: without it, a further account whose base account has no
        // row in ANTEILE would have its shares overwritten with null.
        QStringList sql{
            QStringLiteral("update anteile a set ") + zuweisungen.join(QStringLiteral(",\n")),
            QStringLiteral("where a.onr = :IONR and mod(a.knr, 100) <> 0"),
            QStringLiteral("and exists (select 1 from konten k join anteile b on b.onr = k.onr and "
                           "b.knr = k.knr"),
            QStringLiteral("  where k.onr = a.onr and k.knr = a.knr - mod(a.knr, 100)"),
            QStringLiteral("  and k.ENR in (select e.ENR from konten e where e.ONR = :IONR and "
                           "e.KABRECHNEN > 1)")};
        // Limits the copy to the side being printed; with any other setting both sides are copied.
        if (iStatusAusgabeKonten == kaBewohnerKonten) sql << QStringLiteral("  and k.kbew = 'J'");
        if (iStatusAusgabeKonten == kaEigentuemerKonten) sql << QStringLiteral("  and k.kbew = 'N'");
        sql << QStringLiteral(")");
        setSql(cmd, sql);
        setInt(cmd, QStringLiteral("IONR"), iONR);
        // Has to run before the share query below is opened, so that this query reads the copied
        // values.
        cmd.ExecQuery();
    }

    // Share query over the used keys of types 1 to 4.
    QList<int> schl;
    // These keys, in this order, determine the columns of the share query and of the insert alike.
    for (int k = 1; k <= 99; ++k)
        if (list[k].bVerwendet && SchlArtCode(list[k].SArt) >= 1 && SchlArtCode(list[k].SArt) <= 4) schl << k;
    QStringList spalten;
    for (int k : schl)
        spalten << sp(k);
    // The fixed part of the select list ends in a comma, so at least one column has to follow. S1
    // is then read but not stored, as schl stays empty.
    if (spalten.isEmpty()) spalten << sp(1);
    setSql(
        q,
        {QStringLiteral("select konten.onr, konten.knr, IhrAbrBis-IhrAbrVon+1 as tage, IhrAbrVon, IhrAbrBis, "
                        "Heizk, WiplHeizk, ") +
             spalten.join(QStringLiteral(", ")),
         QStringLiteral("from konten, anteile"), QStringLiteral("where konten.ONR=:IONR and KABRECHNEN>1"),
         QStringLiteral("and konten.onr=anteile.onr and konten.knr=anteile.knr")});
    // Accounts marked 1 get no row here, although the house totals of several kinds of key include
    // them.
    setInt(q, QStringLiteral("IONR"), iONR);
    q.Open();

    // Meter consumption per account: one grouped query per meter key for the whole house.
    std::map<int, std::unordered_map<int, double>> zaehlerSummen;
    // The first call for a key reads the consumption of all accounts of the house, later calls
    // just look it up. An account without a meter for the key gets 0.
    auto zaehlerAnteil = [&](int k, int iKNR) {
        auto [it, neu] = zaehlerSummen.try_emplace(k);
        if (neu) {
            QStringList sql{
                bWipl
                    ? QStringLiteral("select konten.knr, sum((zende-zanf)*zumrech) as erg from zaehlerstamm, "
                                     "zaehlerstand, konten, objekte")
                    : QStringLiteral("select konten.knr, sum((zende-zanf)*zumrech) as erg from zaehlerstamm, "
                                     "zaehlerstand, konten"),
                QStringLiteral("where zaehlerstamm.onr=:onr"),
                QStringLiteral("and (uschlu1=:uschl1 or uschlu2=:uschl2)")};
            // Plans take the meters in place between WIALTBEGIN and WIALTENDE of the house,
            // statements those in place during the account's own period.
            if (bWipl)
                sql << QStringLiteral("and (aussbaudatum is null or aussbaudatum>WIALTBEGIN)")
                    << QStringLiteral("and (einbaudatum is null or  einbaudatum<=WIALTENDE)")
                    << QStringLiteral("and objekte.onr=zaehlerstamm.onr");
            else
                sql << QStringLiteral("and (aussbaudatum is null or aussbaudatum>IhrAbrVon)")
                    << QStringLiteral("and (einbaudatum is null or  einbaudatum<=IhrAbrBis)");
            sql << QStringLiteral("and zaehlerstamm.id = zaehlerstand.id_zaehler")
                << QStringLiteral("and zaehlerstamm.onr = konten.onr and zaehlerstand.knr = konten.knr")
                << QStringLiteral("group by konten.knr");
            setSql(qz, sql);
            setInt(qz, QStringLiteral("onr"), iONR);
            setInt(qz, QStringLiteral("uschl1"), k);
            setInt(qz, QStringLiteral("uschl2"), k);
            qz.Open();
            for (; !qz.Eof(); qz.Next())
                if (!qz.Fields(1).IsNull()) it->second[qz.Fields(0).AsInteger()] = qz.Fields(1).AsFloat();
            qz.Close();
        }
        const auto z = it->second.find(iKNR);
        return z == it->second.end() ? 0.0 : z->second;
    };

    // The insert, prepared once; the share columns of other keys stay empty.
    QStringList insSpalten{QStringLiteral("ID"), QStringLiteral("ONR"), QStringLiteral("KNR")};
    for (int k : schl)
        insSpalten << sp(k);
    insSpalten << QStringLiteral("ENR") << QStringLiteral("HEIZK") << QStringLiteral("WIPLHEIZK");
    QStringList insParams;
    for (const QString& s : insSpalten)
        insParams << QLatin1Char(':') + s;
    auto ins = std::make_unique<TIBSQL>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    ins->SetSQL(QStringLiteral("insert into ABRANTEILE (") + insSpalten.join(QStringLiteral(", ")) +
                QStringLiteral(") values (") + insParams.join(QStringLiteral(", ")) + QLatin1Char(')'));
    ins->Prepare();
    // These references, like the pointers in spaltenSchl, lead into ins and q. Neither may be
    // given another statement or be released before the account loop is done.
    TParam& pID = ins->ParamByName(QStringLiteral("ID"));
    TParam& pONR = ins->ParamByName(QStringLiteral("ONR"));
    TParam& pKNR = ins->ParamByName(QStringLiteral("KNR"));
    TParam& pENR = ins->ParamByName(QStringLiteral("ENR"));
    TParam& pHeizK = ins->ParamByName(QStringLiteral("HEIZK"));
    TParam& pWiplHeizK = ins->ParamByName(QStringLiteral("WIPLHEIZK"));
    // Per key of the query: its column there and its parameter of the insert.
    struct Spalte {
        int k;
        TField* f;
        TParam* p;
    };
    std::vector<Spalte> spaltenSchl;
    for (int k : schl)
        spaltenSchl.push_back({k, &q.FieldByName(sp(k)), &ins->ParamByName(sp(k))});
    TField& fKNR = q.FieldByName(QStringLiteral("KNR"));
    TField& fONR = q.FieldByName(QStringLiteral("ONR"));
    TField& fIhrVon = q.FieldByName(QStringLiteral("IHRABRVON"));
    TField& fIhrBis = q.FieldByName(QStringLiteral("IHRABRBIS"));
    TField& fHeizK = q.FieldByName(QStringLiteral("HEIZK"));
    TField& fWiplHeizK = q.FieldByName(QStringLiteral("WIPLHEIZK"));

    for (q.First(); !q.Eof(); q.Next()) {
        const int iKNR = fKNR.AsInteger();
        QDate dtIhrVon = fIhrVon.AsDate();
        QDate dtIhrBis = fIhrBis.AsDate();
        int iTage = tageInklusive(dtIhrVon, dtIhrBis);
        // For current owners the period stored on the account is replaced by the tenancy or
        // ownership, cut to the statement period. An ownership from 1 April 2023 with an empty end
        // gives 1 April to 31 December, 275 days. Without a row in the table the stored period
        // remains.
        if (bEigZeitraum) {
            // The own period from the tenancy or the ownership.
            setSql(q2, {iKNR <= kEigentuemerKontenVon
                            ? QStringLiteral("select VBEGINN as ANF, VENDE as ENDE from bewohner where "
                                             "onr=:onr and knr=:knr")
                            : QStringLiteral("select ezbeginn as ANF, ezende as ENDE from eigentuemer "
                                             "where onr=:onr and knr=:knr")});
            setInt(q2, QStringLiteral("onr"), iONR);
            setInt(q2, QStringLiteral("knr"), iKNR);
            q2.Open();
            if (!q2.Eof()) {
                const QDate dtAnf = q2.FieldByName(QStringLiteral("ANF")).AsDate();
                const QDate dtEnde = q2.FieldByName(QStringLiteral("ENDE")).AsDate();
                dtIhrVon = dtAnf > dtAbrVon ? dtAnf : dtAbrVon;
                dtIhrBis = (istLeer(dtEnde) || dtEnde > dtAbrBis) ? dtAbrBis : dtEnde;
                // The dates are cut already; this call is needed for the days, and it gives 0 when
                // tenancy or ownership lies outside the statement period.
                mImZeitraum(dtAbrVon, dtAbrBis, dtIhrVon, dtIhrBis, iTage);
            }
            q2.Close();
        }
        const bool bEigenesKonto = iKNR < kEigentuemerKontenVon;
        for (const Spalte& c : spaltenSchl) {
            const int k = c.k;
            UschlRec_Typ& e = list[k];
            // Keys up to 49 go with accounts below the start of the owner accounts, keys from 50
            // with those above it.
            const bool bEigeneSeite = (k <= 49 && bEigenesKonto) || (k >= 50 && iKNR > kEigentuemerKontenVon);
            // Meter shares come from the readings; the column of the same name in ANTEILE is not
            // used for them.
            if (e.SArt == TSchlArt::Zaehler) {
                e.rAnteil = zaehlerAnteil(k, iKNR);
                // In this type one run covers both sides, so the key of the other side is set to 0
                // here. The other types keep the consumption as read until it is rounded on
                // storing.
                if (K.AbrTyp == TAbrTyp::WirtschaftsplanUndMieter)
                    e.rAnteil = bEigeneSeite ? GerundetZahl(e.rAnteil, nk) : 0;
                continue;
            }
            e.rAnteil = c.f->AsFloat();
            // Time-weighted keys turn the stored value into value times days: 80 over 306 days
            // becomes 24480, the same unit as in the house total it is divided by.
            if (e.SArt == TSchlArt::Zeitanteil && bEigeneSeite) {
                if (istPersonenTageSchluessel(k))
                    e.rAnteil = mPersonenTage(k, iONR, iKNR, dtIhrVon, dtIhrBis, dtAbrBis, dtWiplBis, bWipl);
                else
                    e.rAnteil = Gerundet(iTage * TBruch::Dezimal(e.rAnteil), nk).ToDouble();
            }
        }
        pID.SetAsInteger(liAbrID);
        pONR.SetAsInteger(fONR.AsInteger());
        pKNR.SetAsInteger(iKNR);
        // Rounding to nk decimals takes place here for all kinds of key; the list itself may still
        // hold more decimals.
        for (const Spalte& c : spaltenSchl)
            c.p->SetAsCurrency(alsAnteil(list[c.k].rAnteil, nk));
        bool bAlt = false;
        int iENR = 0;
        // The unit number is derived from the account number; the sums per unit below select by
        // it.
        mGetWhgNr(iKNR, bAlt, iENR);
        pENR.SetAsInteger(iENR);
        pHeizK.Assign(fHeizK.value());
        pWiplHeizK.Assign(fWiplHeizK.value());
        ins->ExecQuery();
    }
    q.Close();
    // From here on the parameter references above are no longer valid.
    ins.reset();

    // Business plans and current owners: the unit's sums on its base accounts.
    if (bWipl || bNurAktuelleEig) {
        // Fixed shares are left out: the further accounts already carry the base account's share,
        // and a sum would multiply it. Time-weighted shares are summed for current owners alone,
        // where a change of owner splits the period over several accounts.
        QList<int> summenSchl;
        for (int k = 1; k <= 99; ++k)
            if (list[k].bVerwendet &&
                (list[k].SArt == TSchlArt::Festbetrag || list[k].SArt == TSchlArt::Zaehler ||
                 (bNurAktuelleEig && list[k].SArt == TSchlArt::Zeitanteil)))
                summenSchl << k;
        if (!summenSchl.isEmpty()) {
            QList<int> iEinheiten;
            setSql(q2, {QStringLiteral("select distinct ENR from konten"),
                        QStringLiteral("where konten.ONR=:IONR and KABRECHNEN=3")});
            setInt(q2, QStringLiteral("IONR"), iONR);
            q2.Open();
            for (q2.First(); !q2.Eof(); q2.Next())
                iEinheiten << q2.Fields(0).AsInteger();
            q2.Close();
            QStringList summen, zuweisungen;
            for (int k : summenSchl) {
                summen << QStringLiteral("Sum(%1) as %1").arg(sp(k));
                zuweisungen << QStringLiteral("%1=:%1").arg(sp(k));
            }
            for (int iENR : iEinheiten) {
                // The sum includes the base accounts' own rows. Running this step twice on the
                // same rows would therefore add the totals in again.
                setSql(q2,
                       {QStringLiteral("select ") + summen.join(QStringLiteral(", ")),
                        QStringLiteral("from abranteile"), QStringLiteral("where ONR=:IONR and ENR=:IENR")});
                setInt(q2, QStringLiteral("IONR"), iONR);
                setInt(q2, QStringLiteral("IENR"), iENR);
                q2.Open();
                setSql(cmd,
                       {QStringLiteral("update abranteile set ") + zuweisungen.join(QStringLiteral(", ")),
                        QStringLiteral("where ONR=:IONR"), QStringLiteral("and (KNR=:IKNE or KNR=:IKNRB)")});
                // The sums are handed over before q2 is closed, and the update runs after that, so
                // it cannot affect the figures it stores.
                for (int k : summenSchl)
                    cmd.ParamByName(sp(k)).Assign(q2.FieldByName(sp(k)).value());
                q2.Close();
                setInt(cmd, QStringLiteral("IONR"), iONR);
                // The unit's two base accounts, both ending in 00: unit 3 lies 300 above the start
                // of its range. Both get the same sums.
                setInt(cmd, QStringLiteral("IKNE"), kEigentuemerKontenVon + iENR * 100);
                setInt(cmd, QStringLiteral("IKNRB"), kBewohnerKontenVon + iENR * 100);
                cmd.ExecQuery();
            }
        }
    }
    return true;
}

// ---- advance payments per account -----------------------------------------------------------------------

void TAbrEngine::mABR_Fill_VZ_MemData_Check_RL(const TAbrKontext& K, TAbrAuswDaten& aAbrAusw,
                                               const QDate& dtAbrVon, const QDate& dtAbrBis, bool bIstVZ,
                                               bool bBDatum, bool bWohneinheitAbrechnen) {
    // Query and in-memory table belong to the data module and are shared. The query is closed
    // first to take new parameters; the table is not emptied here, rows are appended to it.
    TIBQuery& vz = Main_DM->AbrVZIBQuery;
    TdxMemData& md = Main_DM->dxMemDataVZ;
    const int iONR = K.iONR;
    vz.Close();
    vz.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    vz.ParamByName(QStringLiteral("DTVON")).SetAsDateTime(dtAbrVon.startOfDay());
    vz.ParamByName(QStringLiteral("DTBIS")).SetAsDateTime(dtAbrBis.startOfDay());
    // Owner statements (types 2 to 5) read the owner accounts as well: their housing money and
    // reserve payments are booked there.
    const bool bEigentuemer = IstEigentuemerTyp(K.AbrTyp);
    // An owners' association is read from the owner accounts only, a rental house without an owner
    // statement from the resident accounts only, and anything else over both ranges. The 1 taken
    // off makes the upper end inclusive.
    const int iVon =
        K.ObjektArt == TObjektArt::Eigentuemergemeinschaft ? kEigentuemerKontenVon : kBewohnerKontenVon;
    const int iBis =
        (K.ObjektArt == TObjektArt::Mietshaus && !bEigentuemer ? kEigentuemerKontenVon : kPersonenKontenBis) -
        1;
    vz.ParamByName(QStringLiteral("VONKTO")).SetAsInteger(iVon);
    vz.ParamByName(QStringLiteral("BISKTO")).SetAsInteger(iBis);
    vz.ParamByName(QStringLiteral("BWOHNEINHEIT"))
        .SetAsString(bWohneinheitAbrechnen ? QStringLiteral("J") : QStringLiteral("N"));
    // The flag goes in reversed: bBDatum true becomes "N".
    vz.ParamByName(QStringLiteral("BWDATUM"))
        .SetAsString(bBDatum ? QStringLiteral("N") : QStringLiteral("J"));
    vz.Open();

    // These totals are built up by adding in the loop below, so they have to start from 0 on each
    // call.
    rEigHGIstGesamt = Currency();
    rEigHGSollGesamt = Currency();
    rEigRLIstGesamt = Currency();
    rEigRLSollGesamt = Currency();
    rGesamtEntRL = Currency();
    aAbrAusw.rGesSonuml = Currency();
    aAbrAusw.rGesSonuml_Netto = Currency();

    // One row per marked account, every amount 0; the record number of each account's row.
    std::unordered_map<int, int> zeileVon;
    {
        TIBQuery konten(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        konten.SetSQL(
            QStringLiteral("select knr, kabrechnen, ihrabrvon, ihrabrbis from konten where ONR=:ONR and "
                           "KABRECHNEN>=1 order by KABRECHNEN"));
        konten.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        konten.Open();
        for (konten.First(); !konten.Eof(); konten.Next()) {
            // Record numbers start at 1, so the row about to be appended gets RecordCount() + 1.
            // This has to be read before Append.
            zeileVon.try_emplace(konten.FieldByName(QStringLiteral("KNR")).AsInteger(), md.RecordCount() + 1);
            md.Append();
            for (int i = 0; i < md.FieldCount(); ++i) {
                TField& f = md.Fields(i);
                // Amounts must start as 0 rather than empty, because plus() adds to what the field
                // holds.
                if (f.DataType() == TFieldType::Numeric) f.SetAsCurrency(Currency());
            }
            md.FieldByName(QStringLiteral("KNR"))
                .SetAsInteger(konten.FieldByName(QStringLiteral("KNR")).AsInteger());
            md.Post();
        }
    }

    const TAbrTyp eAbrTyp = K.AbrTyp;
    // Works on the current row of the table, which has to be in edit.
    auto plus = [&md](const QString& feld, Currency c) {
        TField& f = md.FieldByName(feld);
        f.SetAsCurrency(f.AsCurrency() + c);
    };
    // The rows come ordered by account: an account's row stays in edit over its rows.
    int iInEdit = 0;
    for (vz.First(); !vz.Eof(); vz.Next()) {
        const auto zeile = zeileVon.find(vz.FieldByName(QStringLiteral("KNR")).AsInteger());
        // Payments of accounts without a row, that is, not marked for the statement, are left out.
        if (zeile == zeileVon.end()) continue;
        if (zeile->second != iInEdit) {
            if (iInEdit != 0) md.Post();
            md.SetRecNo(zeile->second);
            md.Edit();
            iInEdit = zeile->second;
        }
        const int iVZPos = vz.FieldByName(QStringLiteral("VZPOS")).AsInteger();
        const int iGN = vz.FieldByName(QStringLiteral("GN")).AsInteger();
        const Currency cVZ = vz.FieldByName(QStringLiteral("SUM_VZ")).AsCurrency();
        const Currency cVZNetto = vz.FieldByName(QStringLiteral("SUM_VZ_NETTO")).AsCurrency();
        const Currency cSoll = vz.FieldByName(QStringLiteral("SUM_VZ_SOLL")).AsCurrency();
        const Currency cSollNetto = vz.FieldByName(QStringLiteral("SUM_VZ_NETTO_SOLL")).AsCurrency();
        // Adds either the paid or the due amounts, gross and net, depending on bIstVZ. Paid
        // amounts of a tenant statement count with GN 0 only, those of owner types with any GN;
        // for the remaining types nothing is added.
        auto addVZ = [&](const QString& feld) {
            if (bIstVZ) {
                const bool bZaehlt = eAbrTyp == TAbrTyp::Mieter ? iGN == 0 : IstEigentuemerTyp(eAbrTyp);
                if (!bZaehlt) return;
                plus(feld, cVZ);
                plus(feld + QStringLiteral("_NETTO"), cVZNetto);
            } else {
                plus(feld, cSoll);
                plus(feld + QStringLiteral("_NETTO"), cSollNetto);
            }
        };
        md.FieldByName(QStringLiteral("ENR")).SetAsInteger(vz.FieldByName(QStringLiteral("ENR")).AsInteger());
        if (iVZPos == 11 || iVZPos == 12) {
            addVZ(iVZPos == 11 ? QStringLiteral("BK") : QStringLiteral("HK"));
            // Counted as housing money paid only while the check box is both shown and ticked.
            if (IstEigentuemerTyp(eAbrTyp) && aAbrAusw.HGBVZCheckBoxVisible && aAbrAusw.HGBVZCheckBox)
                rEigHGIstGesamt += cVZ;
        } else if (iVZPos == 15) {
            // Paid and due housing money are kept side by side in HG_IST and HG_SOLL whatever
            // bIstVZ says; that flag decides only what goes into Hausgeld.
            if (iGN == 0) {
                addVZ(QStringLiteral("Hausgeld"));
                plus(QStringLiteral("HG_IST"), cVZ);
                plus(QStringLiteral("HG_SOLL"), cSoll);
                rEigHGIstGesamt += cVZ;
                rEigHGSollGesamt += cSoll;
            }
        } else if (iVZPos == 17) {
            if (iGN == 0) {
                addVZ(QStringLiteral("SONUML"));
                aAbrAusw.rGesSonuml += md.FieldByName(QStringLiteral("SonUml")).AsCurrency();
                aAbrAusw.rGesSonuml_Netto += md.FieldByName(QStringLiteral("SonUml_Netto")).AsCurrency();
                // What is still open: 500 due and 300 paid leave 200.
                if (!bIstVZ) md.FieldByName(QStringLiteral("OFFENE_SONUML")).SetAsCurrency(cSoll - cVZ);
            }
        } else if (iVZPos >= 110 && iVZPos <= 580) {
            // Positions 110 to 580 lead to the reserves 1 to 48: 110 gives 10 / 10 = 1 and 580
            // gives 480 / 10 = 48. The integer division also puts positions in between, such as
            // 115, with reserve 1.
            const QString rl = QStringLiteral("RL%1").arg((iVZPos - 100) / 10);
            if (iGN == 0) {
                plus(rl, cVZ);
                plus(rl + QStringLiteral("_NETTO"), cVZNetto);
                plus(rl + QStringLiteral("_SOLL"), cSoll);
                plus(QStringLiteral("HG_IST"), cVZ);
                plus(QStringLiteral("HG_SOLL"), cSoll);
                rEigRLIstGesamt += cVZ;
                rEigRLSollGesamt += cSoll;
            } else if (iGN == 1) {
                // Payments with GN 1 are shown in a column of their own and enter neither HG_IST
                // nor the totals of the house.
                plus(rl + QStringLiteral("_NZ"), cVZ);
            }
        }
    }
    // The last account's row is still in edit after the loop, as no change of account follows to
    // post it.
    if (iInEdit != 0) md.Post();

    // Owner statements: the reserve figures of the house.
    if (MitRuecklagen(eAbrTyp)) mRuecklagenPruefen(iONR, dtAbrVon, dtAbrBis);
}

// ---- progress ---------------------------------------------------------------------------------------------

void TAbrEngine::mFortschrittBeginn(const QString& sUeberschrift, int iMax) {
    // The callbacks are optional; without one the calculation runs on silently.
    if (Fortschritt.Beginn) Fortschritt.Beginn(sUeberschrift, iMax);
}

void TAbrEngine::mFortschrittSchritt(const QString& sUeberschrift) {
    if (Fortschritt.Schritt) Fortschritt.Schritt(sUeberschrift);
}
