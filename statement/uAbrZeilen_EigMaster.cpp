// Owners' statements: the master row of an owner account, its house-money adjustment rows and the
// reserve columns of its credit/arrears row.

#include "core/DateProc.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAdresse.h"
#include "statement/uAbrRuecklagen.h"
#include "statement/uAbrZeilen.h"
#include "statement/uAbrZeilen_Eigentuemer.h"
#include "statement/uAbrZeilen_Master.h"
#include "statement/uAbrZeilen_intern.h"

#include <vector>

using namespace abrzeilen;

namespace {

// The VAT contained in a gross amount at the owner's rate, when owner statements show VAT.
Currency ustIn(const AbrLauf_Typ& aLauf, Currency rBrutto) {
    if (!aLauf.Optionen.bWEGUST || aLauf.rMwstSatz == 0) return Currency();
    return rBrutto - Gerundet(rBrutto / mBruttoFaktor(aLauf.rMwstSatz));
}

// Months per house-money instalment; a period not set counts as one month.
int hausgeldPeriode(const AbrOptionen_Typ& o) {
    return o.iHausGeldPeriode > 0 ? o.iHausGeldPeriode : 1;
}

} // namespace

void mNKMasterEigZeileSchreiben(AbrLauf_Typ& aLauf) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    TDataSet& q = *aLauf.Bewohner;
    TIBDataSet& r = Main_DM->NKMasterIBDataSet;
    const int iKNR = ganz(q, QStringLiteral("KNR"));
    const int iPeriode = hausgeldPeriode(o);
    const bool bRuecklagen = MitRuecklagen(aLauf.K.AbrTyp);

    r.Append();
    bool bAlt = false;
    int iENr = 0;
    masterKopf(aLauf, q, r, bAlt, iENr);
    const QDate dtIhrVon = datum(q, QStringLiteral("IHRABRVON"));
    const QDate dtIhrBis = datum(q, QStringLiteral("IHRABRBIS"));

    // Current house money per instalment: the graduated amounts of the owner's kinds valid at the
    // statement date (today when it is no date), times the months of an instalment.
    const QDate dtHeute = heuteDatum(o);
    rZ_Typ rZ{};
    rZDatum_Typ rZDatum{};
    setZahl(r, QStringLiteral("HGALT"),
            Gerundet(AbrEngine->mHoleStaffelundVZ(
                aLauf.K, iKNR, rZ, rZDatum, dtHeute.isValid() ? dtHeute : QDate::currentDate(), iPeriode)));

    // House totals and shares; no rent-loss risk and no tenants' advance payments.
    const Currency rHausgAnt = Gerundet(aLauf.rHausgAnt);
    setZahl(r, QStringLiteral("MAWAGNIS"), 0);
    hausSummen(aLauf, r);
    setZahl(r, QStringLiteral("BKANT"), Gerundet(aLauf.rBKAnt));
    setZahl(r, QStringLiteral("HKANT"), Gerundet(aLauf.rHKAnt));
    for (int i = 4; i <= 8; ++i)
        setZahl(r, QStringLiteral("NEUVZ%1").arg(i), 0);
    setZahl(r, QStringLiteral("BKVZ"), 0);
    setZahl(r, QStringLiteral("HKVZ"), 0);
    setZahl(r, QStringLiteral("NKANTUST"), aLauf.bMwstAusw ? Gerundet(aLauf.rUstAnt) : Currency());
    mwstUndWaehrung(aLauf, r);

    mMakeAdresseNKMASTER(q, aLauf.Optionen.Adresse);

    // The owner's payments: house money and reserves together (HG_IST, HG_SOLL), the reserves per
    // position owed and paid, reserve payments settling earlier results.
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    const bool bVZ = vzZeile(iKNR);
    auto vzWert = [&](const QString& name) { return bVZ ? betrag(vz, name) : Currency(); };
    Currency rRLIst, rRLSoll, rRLNZ;
    for (int n = 1; n <= 49; ++n) {
        rRLIst += vzWert(QStringLiteral("RL%1").arg(n));
        rRLSoll += vzWert(QStringLiteral("RL%1_SOLL").arg(n));
        rRLNZ += vzWert(QStringLiteral("RL%1_NZ").arg(n));
    }
    rRLIst = Gerundet(rRLIst);
    rRLSoll = Gerundet(rRLSoll);
    const Currency rHGIst = Gerundet(vzWert(QStringLiteral("HG_IST")));
    const Currency rHGSoll = Gerundet(vzWert(QStringLiteral("HG_SOLL")));
    setZahl(r, QStringLiteral("HG_IST"), rHGIst);
    setZahl(r, QStringLiteral("HG_SOLL"), rHGSoll);
    setZahl(r, QStringLiteral("WEG_ZUF_GES_IST"), rRLIst);
    setZahl(r, QStringLiteral("WEG_ZUF_GES_SOLL"), rRLSoll);
    setZahl(r, QStringLiteral("WEG_ZUF_ANTEIL_FEHLBETRAG"), rRLSoll - rRLIst);
    setZahl(r, QStringLiteral("OPGN"), Gerundet(rRLNZ));
    const Currency rHausgVZ = o.bIstVZ ? rHGIst : rHGSoll;
    setZahl(r, QStringLiteral("HAUSGVZ"), rHausgVZ);
    setZahl(r, QStringLiteral("HAUSGVZUST"), ustIn(aLauf, rHausgVZ));
    setText(r, QStringLiteral("IS_SOLLABR"), o.bIstVZ ? QStringLiteral("N") : QStringLiteral("J"));

    // The house's totals of the run.
    const TAbrEngine& e = *AbrEngine;
    r.FieldByName(QStringLiteral("HG_GESAMTVZ"))
        .SetAsCurrency(Gerundet(o.bIstVZ ? e.rEigHGIstGesamt + e.rEigRLIstGesamt
                                         : e.rEigHGSollGesamt + e.rEigRLSollGesamt));
    r.FieldByName(QStringLiteral("RL_GESAMTSOLL")).SetAsCurrency(Gerundet(e.rEigRLSollGesamt));
    setZahl(r, QStringLiteral("ENTRL_GESAMT"), Gerundet(e.rGesamtEntRL));

    // The owner's reserves (types 2 and 3): the withdrawals of the owner's share and the additions
    // owed, which the reserve lines add to the house-money share after this row.
    TRuecklagen_Abrechnung rl;
    if (bRuecklagen) {
        TIBQuery pos(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        rl = mEigentuemerRuecklagen(aLauf, iKNR, dtIhrVon, dtIhrBis, pos);
    }
    const Currency rEntn = Gerundet(rl.rEntn);
    setZahl(r, QStringLiteral("ENTRL_ANTEIL"), rEntn);
    setZahl(r, QStringLiteral("ENTRL_ANTEIL_UST"), ustIn(aLauf, rEntn));

    // Special levy, result (positive: credit).
    mSonderumlageSchreiben(aLauf);
    const Currency rErg = Gerundet(rHausgVZ + betrag(r, QStringLiteral("SONUML_ANTEIL")) - rHausgAnt);
    setZahl(r, QStringLiteral("HAUSGERG"), rErg);
    setZahl(r, QStringLiteral("GESERG"), rErg);

    // New house money per instalment: the costs and the reserve additions owed, per day of the own
    // period (a whole leap year counts 365), times 365 / 12 days a month and the months of an
    // instalment; rounded up exactly.
    const int iTage = aLauf.iIhrAbrTage == 366 ? 365 : aLauf.iIhrAbrTage;
    const TBruch rNeu = TBruch(Gerundet(rHausgAnt + rl.rZuf_Soll)) / iTage * 365 / 12 * iPeriode;
    const Currency rHGNeuVZ = Gerundet(AbrEngine->mRundenAuf(o.iRunden, rNeu));
    setZahl(r, QStringLiteral("HGNEUVZ"), rHGNeuVZ);
    setText(r, QStringLiteral("SPITZEAUSW"),
            o.sSpitze == QStringLiteral("J") ? QStringLiteral("J") : QStringLiteral("N"));
    // Months of the own period within the statement period.
    QDate dtSpVon = dtIhrVon.isValid() ? dtIhrVon : o.dtAbrVon, dtSpBis = dtIhrBis;
    int iSpTage = 0;
    setZahl(r, QStringLiteral("SPITZEMONATE"),
            AbrEngine->mImZeitraum(o.dtAbrVon, o.dtAbrBis, dtSpVon, dtSpBis, iSpTage)
                ? MonthsInclusive(dtSpVon, dtSpBis)
                : 0);

    // Sender and the owners' letter texts.
    verwalterAlsAbsender(aLauf, r);
    briefZeilen(r, o.EEinlMemo, rErg < Currency() ? o.ENachzMemo : o.EGuthMemo);

    setText(r, QStringLiteral("KNRSTR"), txt(q, QStringLiteral("KNRSTR")));
    setText(r, QStringLiteral("KBEZ"), txt(q, QStringLiteral("KBEZ")), 25);
    r.Post();

    mNKAnpassHausgeldSchreiben(aLauf, iKNR, rHGNeuVZ);
}

void mNKAnpassRLZeileSchreiben(const AbrLauf_Typ& aLauf, int iArt, const QString& sRuecklBez,
                               Currency rBetrag) {
    mNKAnpassZeileSchreiben(aLauf, iArt, ganz(Main_DM->NKMasterIBDataSet, QStringLiteral("KNR")), rBetrag,
                            sRuecklBez);
}

void mNKAnpassHausgeldSchreiben(const AbrLauf_Typ& aLauf, int iKNR, Currency rHGNeuVZ) {
    // Business plans write their own tables only.
    if (aLauf.bWipl || !CheckWechsel(iKNR)) return;
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const int iONR = aLauf.K.iONR;
    TIBDataSet& a = Main_DM->NKAnpassIBDataSet;
    if (!a.Active()) {
        a.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        a.Open();
    }
    if (a.Locate(QStringLiteral("ONR;KNR;ART"), {iONR, iKNR, 3})) a.Delete();

    // The owner's part of each reserve position per instalment: key share / house total x the
    // house's additions owed in the period / months of the period x months of an instalment.
    const int iMonate = MonthsInclusive(o.dtAbrVon, o.dtAbrBis);
    const int iPeriode = hausgeldPeriode(o);
    struct Teil {
        int iArt;
        QString sText;
        Currency rBetrag;
    };
    std::vector<Teil> teile;
    Currency rSumme;
    TIBQuery pos(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    pos.SetSQL(QStringLiteral("select r.KONTO_VZ, r.USCHL, r.NAME, k.KNR as KONTO from RUECKPOS r "
                              "left join KONTEN k on k.ONR = r.ONR and k.KNR = r.KONTO_VZ where r.ONR = :ONR "
                              "order by r.KONTO_VZ"));
    pos.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    pos.Open();
    for (; !pos.Eof(); pos.Next()) {
        const int n = mRuecklagenPosition(ganz(pos, QStringLiteral("KONTO_VZ")));
        if (n < 1 || n > 48) continue;
        const int k = ganz(pos, QStringLiteral("USCHL"));
        const Currency rSoll = AbrEngine->recRLPositionen[n].rZuf_Soll;
        const double rGesamt = AbrEngine->misKUSchlNrValid(k) ? (*aLauf.K.USchlList)[k].rGesamt : 0;
        Currency rTeil;
        if (rSoll > Currency() && rGesamt > 0 && iMonate > 0)
            rTeil = Gerundet(rSoll * AbrEngine->mAnteilBruch(aLauf.rKontoAnteil[k], rGesamt) / iMonate *
                             iPeriode);
        rSumme += rTeil;
        if (TField* f = feld(pos, QStringLiteral("KONTO")); f && !f->IsNull())
            teile.push_back({f->AsInteger() - 59900,
                             QStringLiteral("Anteil ") + txt(pos, QStringLiteral("NAME")), rTeil});
    }
    pos.Close();
    mNKAnpassRLZeileSchreiben(aLauf, 18, QStringLiteral("Anteil Kosten und Lasten"),
                              rHGNeuVZ - rSumme);
    for (const Teil& t : teile)
        mNKAnpassRLZeileSchreiben(aLauf, t.iArt, t.sText, t.rBetrag);
}

void mNKGutNaEigRLSchreiben(const AbrLauf_Typ& aLauf, TDataSet& g, int iKNR) {
    const bool bVZ = aLauf.Optionen.bIstVZ && vzZeile(iKNR);
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    for (int n = 1; n <= 49; ++n)
        setZahl(g, QStringLiteral("RL%1").arg(n),
                bVZ ? Gerundet(betrag(vz, QStringLiteral("RL%1").arg(n)) -
                               betrag(vz, QStringLiteral("RL%1_SOLL").arg(n)))
                    : Currency());
}
