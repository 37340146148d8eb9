// The owner passes of the fill run: the owners' cost accounts split by VAT rate, the house money,
// the resident shares of an owner's unit and the new house money.

#include "statement/uAbrFuellen.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrZeilen_intern.h"

#include <algorithm>

using namespace abrzeilen;

namespace {


// The six VAT rates of owners' statements in percent.
constexpr std::array<int, 7> kUstSaetze{0, 0, 5, 7, 16, 19, 0};

} // namespace

// The account's own dates (IHRABRVON, IHRABRBIS) come first, then the ownership dates (EZBEGINN,
// EZENDE), last the start of the statement. Start and end are replaced as a pair, so an end date
// stored without a start is dropped. The result tells whether that period falls into the
// statement's; mBewohnerAnteileJeEigentuemer skips the owner when it is false.
bool mEigenerZeitraum(TDataSet& q, const QDate& dtVon, const QDate& dtBis, QDate& dtIhrVon, QDate& dtIhrBis) {
    dtIhrVon = datum(q, QStringLiteral("IHRABRVON"));
    dtIhrBis = datum(q, QStringLiteral("IHRABRBIS"));
    if (!dtIhrVon.isValid()) {
        dtIhrVon = datum(q, QStringLiteral("EZBEGINN"));
        dtIhrBis = datum(q, QStringLiteral("EZENDE"));
        if (!dtIhrVon.isValid()) dtIhrVon = dtVon;
    }
    int iTage = 0;
    return AbrEngine->mImZeitraum(dtVon, dtBis, dtIhrVon, dtIhrBis, iTage);
}

// Runs in a fixed order: store the rates, write each account's amounts and its grid row, reopen
// the list, then sum. The sums read the columns the loop has just updated, so they must stay
// behind it. The caller gets konten back open, on the reloaded rows.
void mKostenkontenBetraegeEigentuemer(AbrLauf_Typ& aLauf, TIBQuery& konten) {
    TMain_DM& dm = *Main_DM;
    const int iONR = aLauf.K.iONR;
    const TAbrTyp eTyp = aLauf.K.AbrTyp;
    const AbrOptionen_Typ& opt = aLauf.Optionen;

    // The owners' rates: one row of USTSAETZE, and the rates the balance split matches against.
    {
        TIBSQL u(&dm.IBDatabase1, &dm.IBTransaction1);
        u.SetSQL(
            QStringLiteral("update or insert into USTSAETZE (NR, SATZ1, SATZ2, SATZ3, SATZ4, SATZ5, SATZ6) "
                           "values (1, :S1, :S2, :S3, :S4, :S5, :S6) matching (NR)"));
        // Element 0 of kUstSaetze is a filler that makes the index equal the column number.
        // Columns 1 to 6 hold 0, 5, 7, 16, 19 and 0, so the rate 0 stands in the first and the
        // last column.
        for (int i = 1; i <= 6; ++i) {
            u.ParamByName(QStringLiteral("S%1").arg(i)).SetAsInteger(kUstSaetze[i]);
            dm.rUstSatz[i] = kUstSaetze[i];
        }
        u.ExecQuery();
    }

    // The VAT grid: one row per cost account.
    aLauf.UstRaster.clear();

    const QString sOrder =
        eTyp == TAbrTyp::Wirtschaftsplan ? QStringLiteral("order by KKLASSE, KVERTEILUNG desc, KNR")
        : eTyp == TAbrTyp::WirtschaftsplanUndMieter ? QStringLiteral("order by KKLASSE, KNR")
                                                    : QStringLiteral("order by KNR");
    // Used twice with the same filter and order, so the second opening lists the same accounts as
    // the loop, now with their new amounts.
    auto oeffnen = [&] {
        konten.Close();
        konten.SetSQL(QStringLiteral("select * from Konten where ONr=:ONR\nand KKstNr=1\nand ") +
                      SqlSachkonto(QStringLiteral("KNr")) + QStringLiteral("\nand (KBEW='N')\n") + sOrder);
        konten.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        konten.Open();
    };
    oeffnen();

    TIBSQL upd(&dm.IBDatabase1, &dm.IBTransaction1);
    upd.SetSQL(QStringLiteral("update konten set OPBETRAG=:KW1, MAW=:KW2, KGESAMTMITNUML=:KNL, "
                              "KGESAMTMITNUMLNETTO=:KNLNETTO\nwhere ONR=:IONR and KNR=:IKNR"));
    upd.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    // The option is negated: bWDatum is true while the box is not ticked.
    const bool bWDatum = !opt.CheckBoxWEGBDatumAuswerten;

    for (; !konten.Eof(); konten.Next()) {
        const int iKNR = ganz(konten, QStringLiteral("KNR"));
        aLauf.bAnteilSchluessel = mNurAnteilSchluessel(aLauf.K, konten);
        // The access creates the grid row, so every account of this list has one, and
        // mUstSpaltenSchreiben, which returns without writing when the row is missing, finds it
        // later.
        TUstRasterZeile& zeile = aLauf.UstRaster[iKNR];
        std::array<double, 7>& mwst = zeile.mwst;
        std::array<Currency, 7>& netto = zeile.netto;
        if (aLauf.bAnteilSchluessel) {
            Currency rNetto;
            // The call also fills rNetto and, through the references mwst and netto, the grid row
            // of this account.
            const Currency brutto = Gerundet(DM_2->mGetKostenSaldo_UST(iONR, iKNR, opt.dtAbrVon, opt.dtAbrBis,
                                                                       bWDatum, rNetto, mwst, netto));
            const Currency nettoBetrag = Gerundet(rNetto);
            upd.ParamByName(QStringLiteral("KW1")).SetAsCurrency(brutto);
            upd.ParamByName(QStringLiteral("KW2")).SetAsCurrency(nettoBetrag);
            // Gross and net go into the totals with allocated extras unchanged as well, so for
            // these accounts both pairs of columns agree.
            upd.ParamByName(QStringLiteral("KNL")).SetAsCurrency(brutto);
            upd.ParamByName(QStringLiteral("KNLNETTO")).SetAsCurrency(nettoBetrag);
            upd.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
            upd.ExecQuery();
        } else {
            // The fixed amount's rate in the column of the last equal owners' rate (the sixth when
            // none is equal), its net amount beside it.
            const double rSatz = GerundetZahl(zahl(konten, QStringLiteral("FESTBPROZ")), 2);
            // A rate of 19 ends in column 5. A rate of 0 matches columns 1 and 6 and ends in 6
            // because the later match wins. A rate of 10 matches none and stays in 6, where mwst
            // then holds 10 instead of the owners' rate 0. No update runs in this branch, so the
            // account keeps its stored amounts.
            int c = 6;
            for (int i = 1; i <= 6; ++i)
                if (kUstSaetze[i] == rSatz) c = i;
            mwst[c] = rSatz;
            netto[c] = betrag(konten, QStringLiteral("MAW"));
        }
    }

    // The row writers read the stored amounts from the list (the run commits once, at its end).
    konten.Close();
    oeffnen();
    mLetztesKBEWMerken(aLauf, konten);

    // House totals of the classes 1 and 19; the house money adds the reserve additions of the
    // period, a business plan takes the planned amounts of costs and reserves.
    aLauf.rBKGes = aLauf.rHKGes = aLauf.rNettoGes = aLauf.rGesMitUml = aLauf.rGesMitUmlNetto = Currency();
    {
        TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
        // The query shares the transaction of the updates above and therefore sees them before the
        // commit. For Sondereigentum it also takes cost centre 2 and drops the KBEW condition.
        q.SetSQL(QStringLiteral("select sum(OPBETRAG) as Brutto, Sum(MAW) as Netto, SUM(KGESAMTMITNUML) as "
                                "GESBRUTTO, SUM(KGESAMTMITNUMLNETTO) as GESNETTO, SUM(KWBRUTTO) as PLANSUMME "
                                "from Konten where ONr=:ONR\nand ") +
                 SqlSachkonto(QStringLiteral("KNr")) + QStringLiteral("\nand KKLASSE in (1, 19)\n") +
                 (aLauf.K.ObjektArt == TObjektArt::Sondereigentum
                      ? QStringLiteral("and KKstNr in (1, 2)")
                      : QStringLiteral("and KKstNr=1\nand (KBEW='N')")));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        q.Open();
        aLauf.rBKGes = betrag(q, QStringLiteral("Brutto"));
        aLauf.rNettoGes = betrag(q, QStringLiteral("Netto"));
        aLauf.rGesMitUml = betrag(q, QStringLiteral("GESBRUTTO"));
        aLauf.rGesMitUmlNetto = betrag(q, QStringLiteral("GESNETTO"));
        // Taken before Close because the same query object is reused for the reserve accounts
        // below.
        const Currency rPlan = betrag(q, QStringLiteral("PLANSUMME"));
        q.Close();
        if (aLauf.bWipl) {
            // Planned amounts of the accounts that RUECKPOS names as KONTO_VZ. With 12000 planned
            // for costs and 3000 here, the house money total becomes 15000.
            q.SetSQL(QStringLiteral(
                "select sum(k.KWBRUTTO) as PLANSUMME from KONTEN k, RUECKPOS r where r.ONR=:ONR "
                "and k.ONR=r.ONR and k.KNR=r.KONTO_VZ"));
            q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
            q.Open();
            aLauf.rHausgGes = Gerundet(rPlan + betrag(q, QStringLiteral("PLANSUMME")));
            q.Close();
        } else {
            // Needs recRLSumme of the engine to be filled before this method runs.
            aLauf.rHausgGes = Gerundet(aLauf.rBKGes + AbrEngine->recRLSumme.rZuf_Soll);
        }
    }

    // The special-levy reserve accounts.
    aLauf.SonderRLKonten.clear();
    {
        TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
        q.SetSQL(QStringLiteral("select KSONDERZUF, KSONDERENTN from RUECKPOS where ONR=:ONR"));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        q.Open();
        // Both columns feed one set, so an account named twice is held once, and numbers of 0 or
        // less are left out. mKostenkontoUmlegen looks accounts up here and writes no cost lines
        // for them in the owner pass.
        for (; !q.Eof(); q.Next())
            for (const char* f : {"KSONDERZUF", "KSONDERENTN"})
                if (const int k = ganz(q, QString::fromLatin1(f)); k > 0) aLauf.SonderRLKonten.insert(k);
        q.Close();
    }
}

// First collects the residents by unit (ENR), then adds up, for each owner account with
// KABRECHNEN=2, those of its unit whose period overlaps the owner's. A resident who overlaps two
// owners counts in full for both, since nothing is divided by days here.
std::unordered_map<int, TKontoAnteile> mBewohnerAnteileJeEigentuemer(const TAbrKontext& K, const QDate& dtVon,
                                                                     const QDate& dtBis, bool bWipl) {
    TMain_DM& dm = *Main_DM;
    const int iONR = K.iONR;
    const UschlList_Typ& schl = *K.USchlList;
    // Both ends are inclusive: a resident until 30 June overlaps an owner from 30 June, but not
    // one from 1 July.
    auto ueberlappen = [](const QDate& v1, const QDate& b1, const QDate& v2, const QDate& b2) {
        return v1 <= b2 && v2 <= b1;
    };

    // The residents of each unit with their period within the statement period.
    struct Bewohner {
        QDate von, bis;
        TKontoAnteile a;
    };
    std::unordered_map<int, std::vector<Bewohner>> bewohner;
    TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
    q.SetSQL(
        QStringLiteral("select k.KNR, k.ENR, k.IHRABRVON, k.IHRABRBIS, a.* from KONTEN k join ABRANTEILE a "
                       "on a.ONR = k.ONR and a.KNR = k.KNR where k.ONR=:IONR and ") +
        SqlBewohnerKonto(QStringLiteral("k.KNR")) + QStringLiteral(" order by k.KNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        Bewohner b;
        b.von = datum(q, QStringLiteral("IHRABRVON"));
        b.bis = datum(q, QStringLiteral("IHRABRBIS"));
        if (!b.von.isValid()) b.von = dtVon;
        int iTage = 0;
        // Residents outside the statement period never reach the map, so the owner loop need not
        // test for them again.
        if (!AbrEngine->mImZeitraum(dtVon, dtBis, b.von, b.bis, iTage)) continue;
        for (int k = 1; k <= 49; ++k)
            b.a.s[k] = zahl(q, QStringLiteral("S%1").arg(k));
        b.a.rHeizK = betrag(q, bWipl ? QStringLiteral("WIPLHEIZK") : QStringLiteral("HEIZK"));
        bewohner[ganz(q, QStringLiteral("ENR"))].push_back(b);
    }
    q.Close();

    std::unordered_map<int, TKontoAnteile> ergebnis;
    q.SetSQL(
        QStringLiteral("select k.KNR, k.ENR, k.IHRABRVON, k.IHRABRBIS, e.EZBEGINN, e.EZENDE from KONTEN k "
                       "join EIGENTUEMER e on e.ONR = k.ONR and e.KNR = k.KNR where k.ONR=:IONR and "
                       "k.KABRECHNEN=2 and ") +
        SqlEigentuemerKonto(QStringLiteral("k.KNR")));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // The entry is created before the checks below, so an owner without a matching period or
        // resident is still in the result, without any resident shares.
        TKontoAnteile& e = ergebnis[ganz(q, QStringLiteral("KNR"))];
        QDate von, bis;
        if (!mEigenerZeitraum(q, dtVon, dtBis, von, bis)) continue;
        const auto it = bewohner.find(ganz(q, QStringLiteral("ENR")));
        if (it == bewohner.end()) continue;
        for (const Bewohner& b : it->second) {
            if (!ueberlappen(b.von, b.bis, von, bis)) continue;
            // A fixed share belongs to the unit and must not grow with a change of resident: 1 and
            // 1 stay 1. Shares of other kinds add up, 40 and 60 to 100.
            for (int k = 1; k <= 49; ++k)
                e.s[k] =
                    schl[k].SArt == TSchlArt::Festanteil ? std::max(e.s[k], b.a.s[k]) : e.s[k] + b.a.s[k];
            e.rHeizK += b.a.rHeizK;
        }
    }
    q.Close();
    return ergebnis;
}

// Moves the master data set to the owner's row and does nothing if the set is closed or has no
// such row. The share is added to what is stored, so a second call with the same share would count
// it twice.
void mHausgeldNeuSchreiben(const AbrLauf_Typ& aLauf, int iKNR, Currency rAnteil) {
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    if (!m.Active() || !m.Locate(QStringLiteral("ONR;KNR"), {aLauf.K.iONR, iKNR})) return;
    m.Edit();
    const Currency rHausgAnt = Gerundet(betrag(m, QStringLiteral("HAUSGANT")) + rAnteil);
    // With HAUSGANT 1200, HAUSGERG 100 and a share of 50, the row gets 1250 and 50, and GESERG
    // also 50. With a share of 0 these three stay untouched and just HGNEUVZ is renewed.
    if (rAnteil != Currency()) {
        const Currency rErg = Gerundet(betrag(m, QStringLiteral("HAUSGERG")) - rAnteil);
        m.FieldByName(QStringLiteral("HAUSGANT")).SetAsCurrency(rHausgAnt);
        m.FieldByName(QStringLiteral("HAUSGERG")).SetAsCurrency(rErg);
        m.FieldByName(QStringLiteral("GESERG")).SetAsCurrency(rErg);
    }
    m.FieldByName(QStringLiteral("HGNEUVZ")).SetAsCurrency(mNeuesHausgeld(aLauf, rHausgAnt));
    m.Post();
}

// Projects the share from the statement's days to a year and then to the payment period: 3000 over
// 365 days gives 250 a month, or 750 for a period of three months.
Currency mNeuesHausgeld(const AbrLauf_Typ& aLauf, Currency rAnteil) {
    // A full leap year counts as 365 days, so that its share is divided by exactly twelve; with
    // 366 days 3000 would give 249.32 instead of 250.
    const int iTage = aLauf.iAbrTage == 366 ? 365 : aLauf.iAbrTage;
    // Guards the division below; without days there is no new house money.
    if (iTage <= 0) return {};
    const int iMonate = aLauf.Optionen.iHausGeldPeriode > 0 ? aLauf.Optionen.iHausGeldPeriode : 1;
    // The chain starts with a TBruch, so no step is an integer division; iTage / 365 / 12 in plain
    // integers would lose the remainder.
    const TBruch r = TBruch::Betrag(rAnteil) / iTage * 365 / 12 * iMonate;
    // Unrounded (iRunden 0) the amount is taken at four places first, then at cents.
    return Gerundet(Gerundet(AbrEngine->mRundenAuf(aLauf.Optionen.iRunden, r), 4));
}

// Adds to rEigHGSollGesamt without resetting it, so the sum must be set up beforehand and a
// repeated call would count the prepayments again.
void mBewohnerVZZumHausgeld(const TAbrKontext& K, const AbrOptionen_Typ& o) {
    TMain_DM& dm = *Main_DM;
    const int iONR = K.iONR;
    TIBQuery konten(&dm.IBDatabase1, &dm.IBTransaction1);
    konten.SetSQL(QStringLiteral("select KNR from KONTEN where ONR=:IONR and ") +
                  SqlBewohnerKonto(QStringLiteral("KNR")));
    konten.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    konten.Open();
    TIBQuery vz(&dm.IBDatabase1, &dm.IBTransaction1);
    vz.SetSQL(QStringLiteral(
        "select BKVZ, HKVZ from ABRECHNUNG_VZ(:IONR, :IKNR, :DTVON, :DTBIS, :BISTVZ, :BDATUM)"));
    // A ticked box counts just while it is visible; a tick left in a hidden box gives "N".
    const QString sBDatum =
        o.cbIstVZBDatum && o.cbIstVZBDatumVisible ? QStringLiteral("J") : QStringLiteral("N");
    for (; !konten.Eof(); konten.Next()) {
        // Closed before the parameters change, so that each Open runs the procedure anew for the
        // next account.
        vz.Close();
        vz.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        vz.ParamByName(QStringLiteral("IKNR")).SetAsInteger(ganz(konten, QStringLiteral("KNR")));
        vz.ParamByName(QStringLiteral("DTVON")).SetAsDateTime(o.dtAbrVon.startOfDay());
        vz.ParamByName(QStringLiteral("DTBIS")).SetAsDateTime(o.dtAbrBis.startOfDay());
        vz.ParamByName(QStringLiteral("BISTVZ")).SetAsString(QStringLiteral("N"));
        vz.ParamByName(QStringLiteral("BDATUM")).SetAsString(sBDatum);
        vz.Open();
        // An account for which the procedure returns no row adds nothing.
        if (!vz.Eof())
            AbrEngine->rEigHGSollGesamt += vz.FieldByName(QStringLiteral("BKVZ")).AsCurrency() +
                                           vz.FieldByName(QStringLiteral("HKVZ")).AsCurrency();
    }
    vz.Close();
}
