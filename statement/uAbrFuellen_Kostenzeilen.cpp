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

#include <QApplication>
#include <QLocale>

#include <array>
#include <cmath>

namespace {

const QString kVerwalterabr2 = QStringLiteral("Verwalterabr. 2");
const QString kHeizkosten = QStringLiteral("Heizkosten");

// A value that would not be a finite amount is written as 0.
double endlich(double r) {
    return std::isfinite(r) ? r : 0.0;
}

// The cost lines of a house run to tens of thousands: their fields are found once per pass.
abrzeilen::TFeldCache kontoFeld, zeileFeld, bewohnerFeld;

// The VAT split of an owner's cost line: the rates of the cost account's row of the VAT grid and
// its net amounts times the line's fraction, in cents; the rounding difference to the line's net
// share goes to the first net column that is not 0, so the columns add up to it.
void mUstSpaltenSchreiben(TIBDataSet& d, int iKostenKNR, double rQuote) {
    TdxMemData& g = Vars->AbrUstcxGridTableView1;
    if (!g.Active() || !g.Locate(QStringLiteral("KNR"), iKostenKNR)) return;
    std::array<double, 7> netto{};
    double rSumme = 0, rGesamt = 0;
    int iErste = 0;
    for (int i = 1; i <= 6; ++i) {
        const double n = g.FieldByName(QStringLiteral("NETTO%1").arg(i)).AsFloat();
        netto[i] = MyRound(endlich(n * rQuote));
        rSumme += netto[i];
        rGesamt += n;
        if (iErste == 0 && netto[i] != 0) iErste = i;
    }
    const double rDiff = MyRound(MyRound(endlich(rGesamt * rQuote)) - rSumme);
    if (iErste > 0) netto[iErste] = MyRound(netto[iErste] + rDiff);
    static const char* const kMwst[] = {"", "MWST1", "MWST2", "MWST3", "MWST4", "MWST5", "MWST6"};
    static const char* const kNetto[] = {"", "NETTO1", "NETTO2", "NETTO3", "NETTO4", "NETTO5", "NETTO6"};
    for (int i = 1; i <= 6; ++i) {
        zeileFeld(d, kMwst[i]).SetAsFloat(g.FieldByName(QString::fromLatin1(kMwst[i])).AsFloat());
        zeileFeld(d, kNetto[i]).SetAsFloat(netto[i]);
    }
}

} // namespace

void mKostenkontoUmlegen(AbrLauf_Typ& aLauf) {
    // Pending events run once per statement account (the progress window of the pass).
    TDataSet& k = *aLauf.Kostenkonto;
    // Owner pass: a special-levy reserve account is shown in the reserve blocks, not as costs.
    if (!aLauf.bBewohner && aLauf.SonderRLKonten.count(kontoFeld(k, "KNR").AsInteger()) > 0) return;
    const int iProz1 = kontoFeld(k, "KUSCHLPROZ1").AsInteger();
    const int iProz2 = kontoFeld(k, "KUSCHLPROZ2").AsInteger();
    const int iFestbNetto = kontoFeld(k, "FESTB_NETTO").AsInteger();

    aLauf.iFestbNettoKey = -1;
    if (iProz1 > 0 && AbrEngine->misKUSchlNrValid(iFestbNetto) &&
        Vars->USchlList[iFestbNetto].SArt == TSchlArt::Festbetrag)
        aLauf.iFestbNettoKey = iFestbNetto;

    if (iProz1 > 0) {
        int iSchl = kontoFeld(k, "KUSCHLNR1").AsInteger();
        const int iSollInNK = kontoFeld(k, "SOLL_IN_NK").AsInteger();
        if (iObjektArt == TObjektArt::Sondereigentum && aLauf.bBewohner && iSollInNK >= 1) iSchl = iSollInNK;
        if (AbrEngine->misKUSchlNrValid(iSchl)) mKostenzeileSchreiben(aLauf, iSchl, 1, iProz1 / 100.0);
    }
    const int iSchl2 = kontoFeld(k, "KUSCHLNR2").AsInteger();
    if (iProz2 > 0 && AbrEngine->misKUSchlNrValid(iSchl2))
        mKostenzeileSchreiben(aLauf, iSchl2, 2, iProz2 / 100.0);
}

void mKostenzeileSchreiben(AbrLauf_Typ& aLauf, int iSchlNr, int iNr, double rProz) {
    TMain_DM& dm = *Main_DM;
    TDataSet& kk = *aLauf.Kostenkonto;
    TDataSet& bw = *aLauf.Bewohner;
    TIBDataSet& d = dm.NKDetailIBDataSet;
    const AbrOptionen_Typ& opt = aLauf.Optionen;

    auto kf = [&](const char* name) -> TField& { return kontoFeld(kk, name); };
    auto df = [&](const char* name) -> TField& { return zeileFeld(d, name); };
    // rProz percent of a column of the cost account, rounded to cents.
    auto anteil = [&](const char* name) { return MyRound(rProz * kf(name).AsFloat() / 100); };
    auto setBetrag = [&](const char* name, double r) { df(name).SetAsFloat(endlich(r)); };

    const bool bRuecklage = !kf("RLPOS").IsNull();
    const int iKKst = kf("KKSTNR").AsInteger();
    const int iKKlasse = kf("KKLASSE").AsInteger();
    const bool bMwst = aLauf.bMwstAusw;

    d.Append();
    double r16 = 0;
    df("ONR").SetAsInteger(Vars->iAktObj);
    df("HAUPT_NR").SetAsInteger(1);

    QString sName = kf("KBEZ").AsString();
    if (rProz < 100)
        sName += QStringLiteral(" (") + QString::number(iNr) + QStringLiteral(") ") +
                 QLocale(QLocale::German).toString(rProz, 'f', 2) + QLatin1Char('%');
    df("KNAME").SetAsString(sName.left(80));
    df("FESTBPROZ").Assign(kf("FESTBPROZ").value());
    df("KANRS").SetAsString(kf("KNRSTR").AsString().left(8));

    const int k = (iSchlNr == 0 || iSchlNr == -1) ? 1 : iSchlNr;
    const UschlRec_Typ& s = Vars->USchlList[k];
    const bool bSonder2 = s.SBez == kVerwalterabr2;
    const bool bHeizSchl = s.SBez == kHeizkosten;
    const double rGesamt = s.rGesamt;
    const int iNK = Vars->iAbrNachkommastellen;

    // Key values.
    if (bSonder2) {
        const double r =
            static_cast<double>(RoundX(bMwst ? kf("KWBRUTTO").AsFloat() : kf("KWBRUTTOALT").AsFloat(), iNK));
        setBetrag("SGESAMT", r);
        setBetrag("SANTEIL", r);
    } else {
        double rG = rGesamt, rA = aLauf.rKontoAnteil[k];
        if (bMwst && s.SArt == TSchlArt::Festbetrag && !bHeizSchl) {
            rG /= 1.19;
            rA /= 1.19;
        }
        setBetrag("SGESAMT", static_cast<double>(RoundX(rG, iNK)));
        setBetrag("SANTEIL", static_cast<double>(RoundX(rA, iNK)));
    }
    df("KKLASSE").SetAsInteger(iKKlasse);
    df("SEINH").SetAsString(s.SEinh.left(5));

    // Line totals.
    double rKGesamt = 0, rKGesamtMitUml = 0;
    bool bMitUmlGesetzt = true;
    if (iLand == TLand::Oesterreich) {
        const bool bUst = opt.bWEGUST && kf("OSI_STFREI").AsString() != QStringLiteral("J");
        if (!bUst) {
            df("MWST1").SetAsFloat(0);
            aLauf.rMwstSatz = 0;
            rKGesamt = anteil("OPBETRAG");
        } else if (bRuecklage) {
            aLauf.rMwstSatz = 0;
            rKGesamt = anteil("OPBETRAG");
        } else {
            const QString sKBew = kf("KBEW").AsString();
            const bool bBetrieb =
                (sKBew != QStringLiteral("N") && iKKst == 1) ||
                (sKBew == QStringLiteral("N") && kf("BHEIZ").AsString() != QStringLiteral("J") &&
                 kf("IHEIZK").AsInteger() <= 0 && kf("IHEIZEXT").AsInteger() <= 0);
            if (bMwst)
                aLauf.rMwstSatz = bBetrieb ? Vars->rMwstSatzAustria_BK : Vars->rMwstSatzAustria_HK;
            else
                aLauf.rMwstSatz =
                    bBetrieb ? Vars->rMwstSatzAustria_BK_Privat : Vars->rMwstSatzAustria_HK_Privat;
            rKGesamt = anteil("MAW");
        }
        aLauf.rKGesamtSumme += Currency::FromDouble(rKGesamt);
        if (bUst) df("MWST1").SetAsFloat(endlich(aLauf.rMwstSatz * 100));
        bMitUmlGesetzt = false;
    } else {
        const bool bA = (s.SArt == TSchlArt::Festanteil || s.SArt == TSchlArt::Zeitanteil) &&
                        iObjektArt == TObjektArt::Mietshaus;
        if (bMwst) {
            if (bA) {
                rKGesamt = anteil("MAW");
                rKGesamtMitUml = anteil("KGESAMTMITNUMLNETTO");
            } else {
                if (bSonder2)
                    rKGesamt = kf("KWBRUTTO").AsFloat();
                else if (s.SArt == TSchlArt::Festbetrag && !bHeizSchl)
                    rKGesamt = MyRound(rProz * (kf("MAW").AsFloat() / 1.19) / 100);
                else
                    rKGesamt = anteil("MAW");
                rKGesamtMitUml =
                    iObjektArt == TObjektArt::Mietshaus ? anteil("KGESAMTMITNUMLNETTO") : anteil("MAW");
            }
        } else if (bA) {
            rKGesamt = anteil("OPBETRAG");
            rKGesamtMitUml = anteil("KGESAMTMITNUML");
        } else {
            rKGesamtMitUml =
                iObjektArt == TObjektArt::Mietshaus ? anteil("KGESAMTMITNUML") : anteil("OPBETRAG");
            rKGesamt = bSonder2 ? kf("KWBRUTTOALT").AsFloat() : anteil("OPBETRAG");
        }
    }
    double rKBruttoGesamt = bSonder2 ? kf("KWBRUTTOALT").AsFloat() : anteil("OPBETRAG");
    if (s.SArt == TSchlArt::Festbetrag && (!bMitUmlGesetzt || rKGesamtMitUml == 0)) {
        rKGesamtMitUml = rKGesamt;
        bMitUmlGesetzt = true;
    }

    // The resident's share. A house total of 0 charges nothing, also for the special key.
    const double rNBK16 = anteil("NBK_16KOSTEN");
    const bool bZeitraumIstHalbjahr16 =
        aLauf.Optionen.dtAbrVon == mHalbjahr16Von() && aLauf.Optionen.dtAbrBis == mHalbjahr16Bis();
    double rKAnteil = 0, rKBruttoAnteil = 0;
    if (rGesamt == 0 && !bSonder2) {
        rKBruttoGesamt = 0;
    } else {
        double rQuote = AbrEngine->mAnteilQuote(aLauf.rKontoAnteil[k], rGesamt);
        if (s.SArt == TSchlArt::Festanteil) {
            rQuote =
                aLauf.iAbrTage != 0 ? rQuote * (static_cast<double>(aLauf.iIhrAbrTage) / aLauf.iAbrTage) : 0;
            if (iLand == TLand::Schweiz) {
                rKAnteil = MyCHRound(rKGesamt * rQuote);
                rKBruttoAnteil = MyCHRound(rKBruttoGesamt * rQuote);
            } else {
                rKAnteil = MyRound(rKGesamt * rQuote);
                if (iLand == TLand::Deutschland) r16 = bZeitraumIstHalbjahr16 ? MyRound(rNBK16 * rQuote) : 0;
                rKBruttoAnteil = MyRound(rKBruttoGesamt * rQuote);
            }
        } else if (iLand == TLand::Schweiz) {
            rKAnteil = MyCHRound(rKGesamt * rQuote);
            rKBruttoAnteil = MyCHRound(rKBruttoGesamt * rQuote);
        } else {
            const bool bSonderFest = bSonder2 && s.SArt == TSchlArt::Festbetrag;
            rKAnteil = bSonderFest ? rKGesamt : MyRound(rKGesamt * rQuote);
            if (iLand == TLand::Deutschland)
                r16 =
                    (s.SArt != TSchlArt::Zeitanteil || bZeitraumIstHalbjahr16) ? MyRound(rNBK16 * rQuote) : 0;
            rKBruttoAnteil = bSonderFest ? rKBruttoGesamt : MyRound(rKBruttoGesamt * rQuote);
            const int n = aLauf.iFestbNettoKey;
            if (bMwst && n > 0 && aLauf.rKontoAnteil[n] != 0) {
                rKAnteil = MyRound(AbrEngine->mAnteilQuote(rKBruttoGesamt, rGesamt) * aLauf.rKontoAnteil[n]);
                if (iLand == TLand::Deutschland)
                    r16 = MyRound(AbrEngine->mAnteilQuote(rNBK16, rGesamt) * aLauf.rKontoAnteil[n]);
            }
        }
    }

    // Owner pass of the owners' statements: a reserve account is settled in the reserve section.
    const bool bEigentuemer = !aLauf.bBewohner;
    const bool bOhneAnteil = bEigentuemer && bRuecklage && MitRuecklagen(AbrTypAusCode(Vars->iAbrTyp));
    if (bOhneAnteil) rKAnteil = rKBruttoAnteil = r16 = 0;
    // The line's fraction of the cost account (key share, days, percentage) for its VAT split.
    double rZeilenQuote = 0;
    if (bEigentuemer && !bOhneAnteil && rGesamt != 0) {
        rZeilenQuote = rProz / 100 * AbrEngine->mAnteilQuote(aLauf.rKontoAnteil[k], rGesamt);
        if (s.SArt == TSchlArt::Festanteil && aLauf.iAbrTage != 0)
            rZeilenQuote *= static_cast<double>(aLauf.iIhrAbrTage) / aLauf.iAbrTage;
    }

    // Value-added tax.
    const double f16 = mFaktor16(aLauf.rMwstSatz);
    Currency* pUst = nullptr; // Austria: the tax sum the line's VAT went to
    if (iLand == TLand::Oesterreich) {
        rKBruttoAnteil = MyRound(rKAnteil * (1 + aLauf.rMwstSatz));
        if (aLauf.rMwstSatz != 0) {
            pUst = std::fabs(aLauf.rMwstSatz - Vars->rMwstSatzAustria_HK) < 0.0001 ? &aLauf.rUstHK
                                                                                   : &aLauf.rUstBK;
            *pUst += Currency::FromDouble(rKBruttoAnteil) - Currency::FromDouble(rKAnteil);
        }
    } else if (bMwst) {
        if (iLand == TLand::Schweiz) {
            rKAnteil = MyCHRound(rKAnteil * (1 + aLauf.rMwstSatz));
        } else {
            setBetrag("NETTO6", rKAnteil);
            rKAnteil = MyRound((rKAnteil - r16) * (1 + aLauf.rMwstSatz)) + MyRound(r16 * f16);
        }
    }

    // Identification.
    const int iKNR = bewohnerFeld(bw, "KNR").AsInteger();
    df("KNR").SetAsInteger(iKNR);
    const QString sKBez = bewohnerFeld(bw, "KBEZ").AsString();
    df("KBBEZ").SetAsString(sKBez.isEmpty() ? QStringLiteral("Unbelegt") : sKBez.left(30));
    df("KBNRS").SetAsString(bewohnerFeld(bw, "KNRSTR").AsString().left(8));
    df("KKST").SetAsInteger(iKKst);
    // Owner pass: costs not to be passed on to residents (KVERTEILUNG 'N') in sections of their own.
    const bool bNichtUml = bEigentuemer && kf("KVERTEILUNG").AsString() == QStringLiteral("N");
    if (iKKlasse == 1)
        df("EAR").SetAsInteger(bNichtUml ? 2 : 1);
    else if (iKKlasse == 19)
        df("EAR").SetAsInteger(bNichtUml ? 30 : 3);
    if (iLand == TLand::Deutschland && (bRuecklage || kf("ZU_RL").AsString() == QStringLiteral("J"))) {
        df("ABRNR").SetAsInteger(4);
        df("EAR").SetAsInteger(4);
    } else {
        df("ABRNR").SetAsInteger(aLauf.iAbrNr);
    }

    // Running sums.
    const double r16Brutto = MyRound(r16 * f16);
    if (iLand == TLand::Oesterreich) {
        if (iKKst == 1) {
            aLauf.rBKAnt += Currency::FromDouble(rKBruttoAnteil);
            aLauf.rBKAntNetto += Currency::FromDouble(rKAnteil);
        } else {
            aLauf.rHKAnt += Currency::FromDouble(rKBruttoAnteil);
            aLauf.rHKAntNetto += Currency::FromDouble(rKAnteil);
        }
    } else if (bEigentuemer) {
        aLauf.rHausgAnt += Currency::FromDouble(endlich(rKAnteil)); // the owner's cost shares are house money
    } else {
        (iKKst == 1 ? aLauf.rBKAnt : aLauf.rHKAnt) += Currency::FromDouble(endlich(rKAnteil));
        if (iLand == TLand::Deutschland)
            (iKKst == 1 ? aLauf.rBKAnt16 : aLauf.rHKAnt16) += Currency::FromDouble(endlich(r16Brutto));
    }

    df("KBEW").SetAsString(kf("KBEW").AsString());
    df("SART").SetAsInteger(SchlArtCode(s.SArt));
    df("SNAME").SetAsString(s.SArt == TSchlArt::Festbetrag && s.SBez != QStringLiteral("Verwalterabr.")
                                ? QStringLiteral("Festbetrag")
                                : s.SBez.left(15));

    // Allocation exception: the line is shown, not charged. Austria sums gross and net apart: each
    // takes its own share out again.
    double rNichtUml = 0;
    TdxMemData& aus = dm.dxMemDataAusnahmen;
    const int iKostenKNR = kf("KNR").AsInteger();
    if (aLauf.bAusnahmenMenge ? aLauf.Ausnahmen.count({iKNR, iKostenKNR}) > 0
                              : aus.Active() && aus.Locate(QStringLiteral("ONR;BKNR;KNR"),
                                                           QVariantList{Vars->iAktObj, iKNR, iKostenKNR})) {
        if (iLand == TLand::Oesterreich) {
            (iKKst == 1 ? aLauf.rBKAnt : aLauf.rHKAnt) -= Currency::FromDouble(rKBruttoAnteil);
            (iKKst == 1 ? aLauf.rBKAntNetto : aLauf.rHKAntNetto) -= Currency::FromDouble(rKAnteil);
            if (pUst) *pUst -= Currency::FromDouble(rKBruttoAnteil) - Currency::FromDouble(rKAnteil);
        } else if (iKKst == 1) {
            aLauf.rBKAnt -= Currency::FromDouble(endlich(rKAnteil));
            if (iLand == TLand::Deutschland) aLauf.rBKAnt16 -= Currency::FromDouble(endlich(r16Brutto));
        } else {
            aLauf.rHKAnt -= Currency::FromDouble(endlich(rKAnteil));
            if (iLand == TLand::Deutschland) aLauf.rHKAnt16 -= Currency::FromDouble(endlich(r16Brutto));
        }
        rNichtUml = rKBruttoAnteil;
        rKAnteil = 0;
        rKBruttoAnteil = 0;
        if (!df("NETTO6").IsNull()) setBetrag("NETTO6", 0);
    }

    if (bEigentuemer) mUstSpaltenSchreiben(d, iKostenKNR, rZeilenQuote);

    setBetrag("KGESAMT", rKGesamt);
    if (bMitUmlGesetzt) setBetrag("KGESAMTMITUML", rKGesamtMitUml);
    setBetrag("KBRUTTOGESAMT", rKBruttoGesamt);
    setBetrag("KANTEIL", rKAnteil);
    setBetrag("KBRUTTOANTEIL", rKBruttoAnteil);
    setBetrag("KANTEIL_NICHTUML", rNichtUml);

    df("NR").SetAsInteger(aLauf.iDetailNrNaechste <= aLauf.iDetailNrLetzte
                              ? aLauf.iDetailNrNaechste++
                              : dm.mGetGenValue(QStringLiteral("NKDETAIL_NR_GEN"), 1));
    const double rGespeichert = MyRound(endlich(rKAnteil));
    const bool bNull = rGespeichert == 0 && MyRound(rNichtUml) == 0;
    if ((opt.bNullWerteUnterdr && bNull) ||
        (!opt.bNullWerteUnterdr && opt.bNullWertGeskUnterdr && bNull && MyRound(endlich(rKGesamt)) == 0))
        d.Cancel();
    else
        d.Post();
}
