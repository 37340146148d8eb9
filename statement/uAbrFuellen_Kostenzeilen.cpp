// The cost lines of a statement: one NKDETAIL row per cost account and key slot with the house
// total, the account's share, value-added tax, the part in the 16 % half-year and the allocation
// exceptions.

#include "statement/uAbrFuellen.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrZeilen_intern.h"
#include "statement/uAbrechnung.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace {

const QString kVerwalterabr2 = QStringLiteral("Verwalterabr. 2");
const QString kHeizkosten = QStringLiteral("Heizkosten");

// A value that would not be a finite key value is written as 0.
double endlich(double r) {
    return std::isfinite(r) ? r : 0.0;
}

// The cost lines of a house run to tens of thousands: their fields are found once per pass.
abrzeilen::TFeldCache kontoFeld;
abrzeilen::TFeldCache& zeileFeld = abrzeilen::detailFelder;
abrzeilen::TFeldCache& bewohnerFeld = abrzeilen::bewohnerFelder;

// The VAT split of an owner's cost line: the rates of the cost account's row of the VAT grid and
// its net amounts times the line's fraction, in cents; the rounding difference to the line's net
// share goes to the first net column that is not 0, so the columns add up to it.
void mUstSpaltenSchreiben(const AbrLauf_Typ& aLauf, TIBDataSet& d, int iKostenKNR, const TBruch& rQuote) {
    const auto it = aLauf.UstRaster.find(iKostenKNR);
    if (it == aLauf.UstRaster.end()) return;
    const TUstRasterZeile& g = it->second;
    std::array<Currency, 7> netto{};
    Currency summe;
    Currency rGesamt; // the balances of the grid
    int iErste = 0;
    for (int i = 1; i <= 6; ++i) {
        const Currency n = g.netto[i];
        netto[i] = Gerundet(n * rQuote);
        summe += netto[i];
        rGesamt += n;
        if (iErste == 0 && netto[i] != Currency()) iErste = i;
    }
    if (iErste > 0) netto[iErste] += Gerundet(rGesamt * rQuote) - summe;
    static const char* const kMwst[] = {"", "MWST1", "MWST2", "MWST3", "MWST4", "MWST5", "MWST6"};
    static const char* const kNetto[] = {"", "NETTO1", "NETTO2", "NETTO3", "NETTO4", "NETTO5", "NETTO6"};
    for (int i = 1; i <= 6; ++i) {
        zeileFeld(d, kMwst[i]).SetAsFloat(g.mwst[i]);
        zeileFeld(d, kNetto[i]).SetAsCurrency(netto[i]);
    }
}

} // namespace

int mKostenkontoSchluessel(const TAbrKontext& K, TDataSet& k, bool bBewohner,
                           std::array<TKontoSchluessel, 2>& aSchl) {
    int n = 0;
    const int iProz1 = kontoFeld(k, "KUSCHLPROZ1").AsInteger();
    if (iProz1 > 0) {
        int iSchl = kontoFeld(k, "KUSCHLNR1").AsInteger();
        const int iSollInNK = kontoFeld(k, "SOLL_IN_NK").AsInteger();
        if (K.ObjektArt == TObjektArt::Sondereigentum && bBewohner && iSollInNK >= 1) iSchl = iSollInNK;
        if (AbrEngine->misKUSchlNrValid(iSchl)) aSchl[size_t(n++)] = {iSchl, 1, iProz1 / 100.0};
    }
    const int iProz2 = kontoFeld(k, "KUSCHLPROZ2").AsInteger();
    const int iSchl2 = kontoFeld(k, "KUSCHLNR2").AsInteger();
    if (iProz2 > 0 && AbrEngine->misKUSchlNrValid(iSchl2)) aSchl[size_t(n++)] = {iSchl2, 2, iProz2 / 100.0};
    return n;
}

void mKostenkontoUmlegen(AbrLauf_Typ& aLauf) {
    const TAbrKontext& K = aLauf.K;
    TDataSet& k = *aLauf.Kostenkonto;
    // Owner pass: a special-levy reserve account is shown in the reserve blocks, not as costs.
    if (!aLauf.bBewohner && aLauf.SonderRLKonten.count(kontoFeld(k, "KNR").AsInteger()) > 0) return;
    const int iProz1 = kontoFeld(k, "KUSCHLPROZ1").AsInteger();
    const int iFestbNetto = kontoFeld(k, "FESTB_NETTO").AsInteger();

    aLauf.iFestbNettoKey = -1;
    if (iProz1 > 0 && AbrEngine->misKUSchlNrValid(iFestbNetto) &&
        (*K.USchlList)[iFestbNetto].SArt == TSchlArt::Festbetrag)
        aLauf.iFestbNettoKey = iFestbNetto;

    std::array<TKontoSchluessel, 2> schl;
    const int n = mKostenkontoSchluessel(K, k, aLauf.bBewohner, schl);
    for (int i = 0; i < n; ++i)
        mKostenzeileSchreiben(aLauf, schl[size_t(i)].iSchl, schl[size_t(i)].iNr, schl[size_t(i)].rProz);
}

bool mSchluesselOhneSumme(const TAbrKontext& K, int iSchlNr) {
    const UschlRec_Typ& s = (*K.USchlList)[(iSchlNr == 0 || iSchlNr == -1) ? 1 : iSchlNr];
    return s.rGesamt == 0 && s.SBez != kVerwalterabr2;
}

namespace {

// One cost line in the making: what the steps below read and the figures they hand on.
struct TKostenzeile {
    const TAbrKontext& K;
    TDataSet& kk;
    TIBDataSet& d;
    double rProz;
    TBruch qProz = TBruch::Dezimal(rProz) / 100; // rProz as a fraction
    int k = 1; // key slot of the key list
    const UschlRec_Typ* s = nullptr;
    bool bSonder2 = false, bHeizSchl = false, bRuecklage = false, bEigentuemer = false;
    int iKKst = 0, iKKlasse = 0;
    double rGesamt = 0; // house total of the key
    Currency rKGesamt, rKGesamtMitUml, rKBruttoGesamt;
    bool bMitUmlGesetzt = true;
    Currency rKAnteil, rKBruttoAnteil, r16, rNichtUml;
    TBruch rZeilenQuote;
    Currency* pUst = nullptr; // Austria: the tax sum the line's VAT went to

    TField& kf(const char* name) const { return kontoFeld(kk, name); }
    TField& df(const char* name) const { return zeileFeld(d, name); }
    // rProz percent of a column of the cost account, rounded to cents.
    Currency anteil(const char* name) const { return Gerundet(kf(name).AsCurrency() * qProz); }
    Currency betrag(const char* name) const { return kf(name).AsCurrency(); }
    void setBetrag(const char* name, Currency r) const { df(name).SetAsCurrency(r); }
};

void mZeilenkopfSchreiben(const TKostenzeile& z, int iNr) {
    z.df("ONR").SetAsInteger(z.K.iONR);
    z.df("HAUPT_NR").SetAsInteger(1);
    QString sName = z.kf("KBEZ").AsString();
    if (z.rProz < 100)
        sName += QStringLiteral(" (") + QString::number(iNr) + QStringLiteral(") ") +
                 QLocale(QLocale::German).toString(z.rProz, 'f', 2) + QLatin1Char('%');
    z.df("KNAME").SetAsString(sName.left(80));
    z.df("FESTBPROZ").Assign(z.kf("FESTBPROZ").value());
    z.df("KANRS").SetAsString(z.kf("KNRSTR").AsString().left(8));
}

// House total and share of the key; with VAT a fixed amount (not heating) counts net.
void mSchluesselwerteSchreiben(const AbrLauf_Typ& aLauf, const TKostenzeile& z) {
    const int iNK = z.K.iAbrNachkommastellen;
    if (z.bSonder2) {
        const double r =
            GerundetZahl(aLauf.bMwstAusw ? z.kf("KWBRUTTO").AsFloat() : z.kf("KWBRUTTOALT").AsFloat(), iNK);
        z.df("SGESAMT").SetAsFloat(endlich(r));
        z.df("SANTEIL").SetAsFloat(endlich(r));
    } else {
        double rG = z.rGesamt, rA = aLauf.rKontoAnteil[z.k];
        if (aLauf.bMwstAusw && z.s->SArt == TSchlArt::Festbetrag && !z.bHeizSchl) {
            rG /= 1.19;
            rA /= 1.19;
        }
        z.df("SGESAMT").SetAsFloat(endlich(GerundetZahl(rG, iNK)));
        z.df("SANTEIL").SetAsFloat(endlich(GerundetZahl(rA, iNK)));
    }
    z.df("KKLASSE").SetAsInteger(z.iKKlasse);
    z.df("SEINH").SetAsString(z.s->SEinh.left(5));
}

// Austria: the line total is net (MAW) under VAT, else the paid amount; the rate follows operating
// or heating costs and whether the statement shows VAT.
void mZeilensummeOesterreich(AbrLauf_Typ& aLauf, TKostenzeile& z) {
    const bool bUst = aLauf.Optionen.bWEGUST && z.kf("OSI_STFREI").AsString() != QStringLiteral("J");
    if (!bUst) {
        z.df("MWST1").SetAsFloat(0);
        aLauf.rMwstSatz = 0;
        z.rKGesamt = z.anteil("OPBETRAG");
    } else if (z.bRuecklage) {
        aLauf.rMwstSatz = 0;
        z.rKGesamt = z.anteil("OPBETRAG");
    } else {
        const QString sKBew = z.kf("KBEW").AsString();
        const bool bBetrieb =
            (sKBew != QStringLiteral("N") && z.iKKst == 1) ||
            (sKBew == QStringLiteral("N") && z.kf("BHEIZ").AsString() != QStringLiteral("J") &&
             z.kf("IHEIZK").AsInteger() <= 0 && z.kf("IHEIZEXT").AsInteger() <= 0);
        if (aLauf.bMwstAusw)
            aLauf.rMwstSatz = bBetrieb ? z.K.rMwstSatzAustria_BK : z.K.rMwstSatzAustria_HK;
        else
            aLauf.rMwstSatz = bBetrieb ? z.K.rMwstSatzAustria_BK_Privat : z.K.rMwstSatzAustria_HK_Privat;
        z.rKGesamt = z.anteil("MAW");
    }
    aLauf.rKGesamtSumme += z.rKGesamt;
    if (bUst) z.df("MWST1").SetAsFloat(endlich(aLauf.rMwstSatz * 100));
    z.bMitUmlGesetzt = false;
}

// A fixed or time share of a rented house: its totals come from the account's own columns.
bool mFesterAnteilImMietshaus(const TKostenzeile& z) {
    const TSchlArt art = z.s->SArt;
    return (art == TSchlArt::Festanteil || art == TSchlArt::Zeitanteil) &&
           z.K.ObjektArt == TObjektArt::Mietshaus;
}

// Germany and Switzerland: line total and total with allocated extras, net under VAT.
void mZeilensummeNetto(TKostenzeile& z) {
    if (mFesterAnteilImMietshaus(z)) {
        z.rKGesamt = z.anteil("MAW");
        z.rKGesamtMitUml = z.anteil("KGESAMTMITNUMLNETTO");
        return;
    }
    if (z.bSonder2)
        z.rKGesamt = z.betrag("KWBRUTTO");
    else if (z.s->SArt == TSchlArt::Festbetrag && !z.bHeizSchl)
        z.rKGesamt = Gerundet(z.kf("MAW").AsCurrency() / TBruch::Dezimal(1.19) * z.qProz);
    else
        z.rKGesamt = z.anteil("MAW");
    z.rKGesamtMitUml =
        z.K.ObjektArt == TObjektArt::Mietshaus ? z.anteil("KGESAMTMITNUMLNETTO") : z.anteil("MAW");
}

void mZeilensummeBrutto(TKostenzeile& z) {
    if (mFesterAnteilImMietshaus(z)) {
        z.rKGesamt = z.anteil("OPBETRAG");
        z.rKGesamtMitUml = z.anteil("KGESAMTMITNUML");
        return;
    }
    z.rKGesamtMitUml =
        z.K.ObjektArt == TObjektArt::Mietshaus ? z.anteil("KGESAMTMITNUML") : z.anteil("OPBETRAG");
    z.rKGesamt = z.bSonder2 ? z.betrag("KWBRUTTOALT") : z.anteil("OPBETRAG");
}

void mZeilensummenBerechnen(AbrLauf_Typ& aLauf, TKostenzeile& z) {
    if (z.K.Land == TLand::Oesterreich)
        mZeilensummeOesterreich(aLauf, z);
    else if (aLauf.bMwstAusw)
        mZeilensummeNetto(z);
    else
        mZeilensummeBrutto(z);
    z.rKBruttoGesamt = z.bSonder2 ? z.betrag("KWBRUTTOALT") : z.anteil("OPBETRAG");
    if (z.s->SArt == TSchlArt::Festbetrag && (!z.bMitUmlGesetzt || z.rKGesamtMitUml == Currency())) {
        z.rKGesamtMitUml = z.rKGesamt;
        z.bMitUmlGesetzt = true;
    }
}

// Switzerland rounds the resident's share to 5 cents.
void mAnteilSchweiz(TKostenzeile& z, const TBruch& q) {
    z.rKAnteil = GerundetCH(z.rKGesamt * q);
    z.rKBruttoAnteil = GerundetCH(z.rKBruttoGesamt * q);
}

// Germany and Austria; Germany also takes the share of the costs of the 16 % half year: a time share
// only when the statement covers exactly that half year.
void mAnteilInCent(const AbrLauf_Typ& aLauf, TKostenzeile& z, const TBruch& q) {
    const auto anteil = [&q](Currency c) { return Gerundet(c * q); };
    const Currency rNBK16 = z.anteil("NBK_16KOSTEN");
    const bool bZeitraumIstHalbjahr16 =
        aLauf.Optionen.dtAbrVon == mHalbjahr16Von() && aLauf.Optionen.dtAbrBis == mHalbjahr16Bis();
    const bool bDeutschland = z.K.Land == TLand::Deutschland;
    const TSchlArt art = z.s->SArt;
    if (art == TSchlArt::Festanteil) {
        z.rKAnteil = anteil(z.rKGesamt);
        if (bDeutschland) z.r16 = bZeitraumIstHalbjahr16 ? anteil(rNBK16) : Currency();
        z.rKBruttoAnteil = anteil(z.rKBruttoGesamt);
        return;
    }
    const bool bSonderFest = z.bSonder2 && art == TSchlArt::Festbetrag;
    z.rKAnteil = bSonderFest ? z.rKGesamt : anteil(z.rKGesamt);
    if (bDeutschland)
        z.r16 = (art != TSchlArt::Zeitanteil || bZeitraumIstHalbjahr16) ? anteil(rNBK16) : Currency();
    z.rKBruttoAnteil = bSonderFest ? z.rKBruttoGesamt : anteil(z.rKBruttoGesamt);
    // Under VAT a net fixed amount of the account replaces the key share.
    const int n = aLauf.iFestbNettoKey;
    if (aLauf.bMwstAusw && n > 0 && aLauf.rKontoAnteil[n] != 0) {
        const TBruch fest = AbrEngine->mAnteilBruch(aLauf.rKontoAnteil[n], z.rGesamt);
        z.rKAnteil = Gerundet(z.rKBruttoGesamt * fest);
        if (bDeutschland) z.r16 = Gerundet(rNBK16 * fest);
    }
}

// The resident's share. A house total of 0 charges nothing, also for the special key; a fixed share
// counts the resident's days of the statement's days.
void mAnteilBerechnen(const AbrLauf_Typ& aLauf, TKostenzeile& z) {
    if (mSchluesselOhneSumme(z.K, z.k)) {
        z.rKBruttoGesamt = Currency();
        return;
    }
    // The account's share of the key as an exact fraction; a fixed share by its days.
    TBruch q = AbrEngine->mAnteilBruch(aLauf.rKontoAnteil[z.k], z.rGesamt);
    if (z.s->SArt == TSchlArt::Festanteil) q = q * TBruch(aLauf.iIhrAbrTage) / TBruch(aLauf.iAbrTage);
    if (z.K.Land == TLand::Schweiz)
        mAnteilSchweiz(z, q);
    else
        mAnteilInCent(aLauf, z, q);
}

// Owner pass of the owners' statements: a reserve account is settled in the reserve section. Else
// the line's fraction of the cost account (key share, days, percentage) for its VAT split.
void mEigentuemerAnteil(const AbrLauf_Typ& aLauf, TKostenzeile& z) {
    const bool bOhneAnteil = z.bEigentuemer && z.bRuecklage && MitRuecklagen(z.K.AbrTyp);
    if (bOhneAnteil) z.rKAnteil = z.rKBruttoAnteil = z.r16 = Currency();
    if (z.bEigentuemer && !bOhneAnteil && z.rGesamt != 0) {
        z.rZeilenQuote = z.qProz * AbrEngine->mAnteilBruch(aLauf.rKontoAnteil[z.k], z.rGesamt);
        if (z.s->SArt == TSchlArt::Festanteil && aLauf.iAbrTage != 0)
            z.rZeilenQuote = z.rZeilenQuote * aLauf.iIhrAbrTage / aLauf.iAbrTage;
    }
}

// Austria: gross from net at the line's rate; the tax goes to the operating or heating tax sum.
void mUstOesterreich(AbrLauf_Typ& aLauf, TKostenzeile& z) {
    z.rKBruttoAnteil = Gerundet(z.rKAnteil * mBruttoFaktor(aLauf.rMwstSatz));
    if (aLauf.rMwstSatz == 0) return;
    z.pUst = std::fabs(aLauf.rMwstSatz - z.K.rMwstSatzAustria_HK) < 0.0001 ? &aLauf.rUstHK : &aLauf.rUstBK;
    *z.pUst += z.rKBruttoAnteil - z.rKAnteil;
}

// Under VAT the share becomes gross: Switzerland at its rate, Germany the half-year part at 16 %.
void mUstAufschlagen(const AbrLauf_Typ& aLauf, TKostenzeile& z, const TBruch& f16) {
    if (z.K.Land == TLand::Schweiz) {
        z.rKAnteil = GerundetCH(z.rKAnteil * mBruttoFaktor(aLauf.rMwstSatz));
        return;
    }
    z.setBetrag("NETTO6", z.rKAnteil);
    z.rKAnteil = Gerundet((z.rKAnteil - z.r16) * mBruttoFaktor(aLauf.rMwstSatz)) + Gerundet(z.r16 * f16);
}

// Resident, cost centre, section (EAR) and statement number of the line.
void mZuordnungSchreiben(const AbrLauf_Typ& aLauf, const TKostenzeile& z, int iKNR) {
    TDataSet& bw = *aLauf.Bewohner;
    z.df("KNR").SetAsInteger(iKNR);
    const QString sKBez = bewohnerFeld(bw, "KBEZ").AsString();
    z.df("KBBEZ").SetAsString(sKBez.isEmpty() ? QStringLiteral("Unbelegt") : sKBez.left(30));
    z.df("KBNRS").SetAsString(bewohnerFeld(bw, "KNRSTR").AsString().left(8));
    z.df("KKST").SetAsInteger(z.iKKst);
    // Owner pass: costs not to be passed on to residents (KVERTEILUNG 'N') in sections of their own.
    const bool bNichtUml = z.bEigentuemer && z.kf("KVERTEILUNG").AsString() == QStringLiteral("N");
    if (z.iKKlasse == 1)
        z.df("EAR").SetAsInteger(bNichtUml ? 2 : 1);
    else if (z.iKKlasse == 19)
        z.df("EAR").SetAsInteger(bNichtUml ? 30 : 3);
    if (z.K.Land == TLand::Deutschland && (z.bRuecklage || z.kf("ZU_RL").AsString() == QStringLiteral("J"))) {
        z.df("ABRNR").SetAsInteger(4);
        z.df("EAR").SetAsInteger(4);
    } else {
        z.df("ABRNR").SetAsInteger(aLauf.iAbrNr);
    }
}

// Running sums: Austria gross and net apart, the owner's shares as house money, else operating or
// heating costs (Germany with their half-year part).
void mLaufsummenAddieren(AbrLauf_Typ& aLauf, const TKostenzeile& z, Currency r16Brutto) {
    if (z.K.Land == TLand::Oesterreich) {
        if (z.iKKst == 1) {
            aLauf.rBKAnt += z.rKBruttoAnteil;
            aLauf.rBKAntNetto += z.rKAnteil;
        } else {
            aLauf.rHKAnt += z.rKBruttoAnteil;
            aLauf.rHKAntNetto += z.rKAnteil;
        }
    } else if (z.bEigentuemer) {
        aLauf.rHausgAnt += z.rKAnteil; // the owner's cost shares are house money
    } else {
        (z.iKKst == 1 ? aLauf.rBKAnt : aLauf.rHKAnt) += z.rKAnteil;
        if (z.K.Land == TLand::Deutschland) (z.iKKst == 1 ? aLauf.rBKAnt16 : aLauf.rHKAnt16) += r16Brutto;
    }
}

void mSchluesselartSchreiben(const TKostenzeile& z) {
    z.df("KBEW").SetAsString(z.kf("KBEW").AsString());
    z.df("SART").SetAsInteger(SchlArtCode(z.s->SArt));
    z.df("SNAME").SetAsString(z.s->SArt == TSchlArt::Festbetrag &&
                                      z.s->SBez != QStringLiteral("Verwalterabr.")
                                  ? QStringLiteral("Festbetrag")
                                  : z.s->SBez.left(15));
}

bool mIstAusnahme(const AbrLauf_Typ& aLauf, int iKNR, int iKostenKNR) {
    TdxMemData& aus = Main_DM->dxMemDataAusnahmen;
    return aLauf.bAusnahmenMenge ? aLauf.Ausnahmen.count({iKNR, iKostenKNR}) > 0
                                 : aus.Active() && aus.Locate(QStringLiteral("ONR;BKNR;KNR"),
                                                              QVariantList{aLauf.K.iONR, iKNR, iKostenKNR});
}

// Allocation exception: the line is shown, not charged; its share leaves the running sums again
// (Austria gross and net apart).
void mAusnahmeAbziehen(AbrLauf_Typ& aLauf, TKostenzeile& z, Currency r16Brutto) {
    if (z.K.Land == TLand::Oesterreich) {
        (z.iKKst == 1 ? aLauf.rBKAnt : aLauf.rHKAnt) -= z.rKBruttoAnteil;
        (z.iKKst == 1 ? aLauf.rBKAntNetto : aLauf.rHKAntNetto) -= z.rKAnteil;
        if (z.pUst) *z.pUst -= z.rKBruttoAnteil - z.rKAnteil;
    } else if (z.iKKst == 1) {
        aLauf.rBKAnt -= z.rKAnteil;
        if (z.K.Land == TLand::Deutschland) aLauf.rBKAnt16 -= r16Brutto;
    } else {
        aLauf.rHKAnt -= z.rKAnteil;
        if (z.K.Land == TLand::Deutschland) aLauf.rHKAnt16 -= r16Brutto;
    }
    z.rNichtUml = z.rKBruttoAnteil;
    z.rKAnteil = Currency();
    z.rKBruttoAnteil = Currency();
    if (!z.df("NETTO6").IsNull()) z.setBetrag("NETTO6", Currency());
}

// The amounts, the line number and Post, or Cancel for a line the options suppress.
void mBetraegeSchreibenUndBuchen(AbrLauf_Typ& aLauf, const TKostenzeile& z) {
    const AbrOptionen_Typ& opt = aLauf.Optionen;
    z.setBetrag("KGESAMT", z.rKGesamt);
    if (z.bMitUmlGesetzt) z.setBetrag("KGESAMTMITUML", z.rKGesamtMitUml);
    z.setBetrag("KBRUTTOGESAMT", z.rKBruttoGesamt);
    z.setBetrag("KANTEIL", z.rKAnteil);
    z.setBetrag("KBRUTTOANTEIL", z.rKBruttoAnteil);
    z.setBetrag("KANTEIL_NICHTUML", z.rNichtUml);

    z.df("NR").SetAsInteger(aLauf.iDetailNrNaechste <= aLauf.iDetailNrLetzte
                                ? aLauf.iDetailNrNaechste++
                                : Main_DM->mGetGenValue(QStringLiteral("NKDETAIL_NR_GEN"), 1));
    const bool bNull = Gerundet(z.rKAnteil) == Currency() && Gerundet(z.rNichtUml) == Currency();
    if ((opt.bNullWerteUnterdr && bNull) ||
        (!opt.bNullWerteUnterdr && opt.bNullWertGeskUnterdr && bNull && Gerundet(z.rKGesamt) == Currency()))
        z.d.Cancel();
    else
        z.d.Post();
}

} // namespace

void mKostenzeileSchreiben(AbrLauf_Typ& aLauf, int iSchlNr, int iNr, double rProz) {
    TKostenzeile z{aLauf.K, *aLauf.Kostenkonto, Main_DM->NKDetailIBDataSet, rProz};
    z.bRuecklage = !z.kf("RLPOS").IsNull();
    z.iKKst = z.kf("KKSTNR").AsInteger();
    z.iKKlasse = z.kf("KKLASSE").AsInteger();
    z.bEigentuemer = !aLauf.bBewohner;
    z.k = (iSchlNr == 0 || iSchlNr == -1) ? 1 : iSchlNr;
    z.s = &(*aLauf.K.USchlList)[z.k];
    z.bSonder2 = z.s->SBez == kVerwalterabr2;
    z.bHeizSchl = z.s->SBez == kHeizkosten;
    z.rGesamt = z.s->rGesamt;

    z.d.Append();
    mZeilenkopfSchreiben(z, iNr);
    mSchluesselwerteSchreiben(aLauf, z);
    mZeilensummenBerechnen(aLauf, z);
    mAnteilBerechnen(aLauf, z);
    mEigentuemerAnteil(aLauf, z);

    const TBruch f16 = TBruch::Dezimal(mFaktor16(aLauf.rMwstSatz));
    if (z.K.Land == TLand::Oesterreich)
        mUstOesterreich(aLauf, z);
    else if (aLauf.bMwstAusw)
        mUstAufschlagen(aLauf, z, f16);

    const int iKNR = bewohnerFeld(*aLauf.Bewohner, "KNR").AsInteger();
    mZuordnungSchreiben(aLauf, z, iKNR);
    const Currency r16Brutto = Gerundet(z.r16 * f16);
    mLaufsummenAddieren(aLauf, z, r16Brutto);
    mSchluesselartSchreiben(z);

    const int iKostenKNR = z.kf("KNR").AsInteger();
    if (mIstAusnahme(aLauf, iKNR, iKostenKNR)) mAusnahmeAbziehen(aLauf, z, r16Brutto);
    if (z.bEigentuemer) mUstSpaltenSchreiben(aLauf, z.d, iKostenKNR, z.rZeilenQuote);
    mBetraegeSchreibenUndBuchen(aLauf, z);
}
