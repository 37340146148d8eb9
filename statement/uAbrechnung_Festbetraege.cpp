// The gate before a statement run: fixed amounts of the cost accounts with a value or meter key, their
// VAT percentage and net amount, and their net costs in the 16 % half year 01.07.2020 to 31.12.2020.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrKontext.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrechnung_intern.h"

#include <cmath>

using namespace abr_intern;

// Both ends of the half year count as inside it. The date test and the window function below take
// their bounds from this pair, so a change here reaches both.
QDate mHalbjahr16Von() {
    return QDate(2020, 7, 1);
}

QDate mHalbjahr16Bis() {
    return QDate(2020, 12, 31);
}

bool mImHalbjahr16(const QDate& d) {
    return d >= mHalbjahr16Von() && d <= mHalbjahr16Bis();
}

// Takes the rate as a fraction: 0.07 gives 700, then 7.00, then 7. Rounding to hundredths of a
// percent comes before the cut to whole percent, because a binary value just below 0.07 would
// otherwise be cut to 6. The cut also lets 0.0750 count as seven, while a rate passed as 7.0 does
// not match.
bool mIstSiebenProzent(double rMwstSatz) {
    return std::trunc(std::round(rMwstSatz * 10000.0) / 100.0) == 7;
}

// Returns a gross factor, not a rate. Whatever is not recognised as seven percent gets 1.16, a
// rate of zero included.
double mFaktor16(double rMwstSatz) {
    return mIstSiebenProzent(rMwstSatz) ? 1.05 : 1.16;
}

// Cuts the half year to the period dtVon to dtBis and returns true when its first or last day lies
// in that period. For 01.01.2020 to 30.09.2020 the start stays 01.07.2020, the end becomes
// 30.09.2020 and the result is true. Both output dates are overwritten in any case; the caller
// here reads them only after true.
bool mSechzehnProzentFenster(QDate& dtVon16, QDate& dtBis16, const QDate& dtVon, const QDate& dtBis) {
    dtVon16 = mHalbjahr16Von();
    dtBis16 = mHalbjahr16Bis();
    bool bErgebnis = false;
    if (dtVon <= dtVon16 && dtVon16 <= dtBis)
        bErgebnis = true;
    else
        dtVon16 = dtVon;
    if (dtVon <= dtBis16 && dtBis16 <= dtBis)
        bErgebnis = true;
    else
        dtBis16 = dtBis;
    return bErgebnis;
}

// Walks the open fixed-amount dataset, stores the net amount MAW for each account and, for a
// German tenant statement that touches the half year, also NBK_16KOSTEN. It relies on OPBETRAG and
// FESTBPROZ being up to date, and closes the dataset on success and on failure alike.
bool mSechzehnProzentKosten(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis) {
    TIBSQL upd(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    upd.objectName = QStringLiteral("NBK16UpdateSQL");
    // NBK_16KOSTEN is not among the columns the dataset selects, so it is written by a statement
    // of its own, keyed by house and account.
    upd.SetSQL(QStringLiteral("update konten set NBK_16KOSTEN=:NBK_16KOSTEN where onr=:onr and knr=:knr"));
    TIBDataSet& ds = Main_DM->IBDataSetFestBKonten;
    try {
        ds.CheckBrowseMode();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            // The percentage is a decimal of two places (3,68): taken as such, not as its binary
            // neighbour.
            const Currency rProz =
                Gerundet(TBruch::Dezimal(ds.FieldByName(QStringLiteral("FESTBPROZ")).AsFloat()), 2);
            const Currency rOP = ds.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency();
            // The net amount, exact (327,24 / 1,0368 = 315,625 exactly, stored as 315,63); within 1
            // of -100 the account had no gross balance.
            const TBruch rMAW = (rProz >= Currency::FromInt(-101) && rProz <= Currency::FromInt(-99))
                                    ? TBruch()
                                    : TBruch::Betrag(rOP) / (TBruch(rProz) / 100 + 1);
            ds.FieldByName(QStringLiteral("MAW")).SetAsCurrency(Gerundet(rMAW));

            QDate dtVon16, dtBis16;
            if (K.AbrTyp == TAbrTyp::Mieter && K.Land == TLand::Deutschland &&
                mSechzehnProzentFenster(dtVon16, dtBis16, dtVon, dtBis)) {
                const int iONR = ds.FieldByName(QStringLiteral("ONR")).AsInteger();
                const int iKNR = ds.FieldByName(QStringLiteral("KNR")).AsInteger();
                Currency r; // in cents
                // The rate has been rounded to two places, so it can be compared exactly: 19,00
                // means nothing falls under 16 %, and 16,00 means the whole net amount does. Any
                // other rate, such as 17,50, has to be worked out from the bookings or the days.
                if (rProz == Currency::FromInt(19)) {
                    r = Currency();
                } else if (rProz == Currency::FromInt(16)) {
                    r = Gerundet(rMAW);
                } else {
                    Currency rNetto;
                    const Currency s = DM_2->mGetKostenSaldoNurUml(iONR, iKNR, dtVon, dtBis, true, rNetto);
                    // Less than a cent apart, exactly: a difference of one cent is one.
                    const Currency rCent = Currency::FromScaled(1, 2);
                    // If the bookings of the period explain the fixed amount, the net costs booked
                    // inside the window are taken as they are. Otherwise the amount did not come
                    // from these bookings, and only a split by days is left.
                    if (rOP - s < rCent && s - rOP < rCent) {
                        Currency rNetto16;
                        DM_2->mGetKostenSaldoNurUml(K.iONR, iKNR, dtVon16, dtBis16, true, rNetto16);
                        r = Gerundet(rNetto16);
                    } else {
                        const int iTage = dtVon.daysTo(dtBis) + 1;
                        const int iTage16 = dtVon16.daysTo(dtBis16) + 1;
                        // Both day counts include the first and the last day. For the whole of
                        // 2020 that is 184 of 366 days, so a net amount of 366,00 yields 184,00.
                        // The test keeps a reversed period from dividing by zero or by a negative
                        // count.
                        r = iTage > 0 ? Gerundet(rMAW / iTage * iTage16) : Currency();
                    }
                }
                upd.Close();
                upd.ParamByName(QStringLiteral("NBK_16KOSTEN")).SetAsCurrency(r);
                upd.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
                upd.ParamByName(QStringLiteral("knr")).SetAsInteger(iKNR);
                upd.ExecQuery();
            }
            ds.Post();
        }
        ds.Close();
        upd.Close();
    } catch (...) {
        if (ds.State() == TDataSetState::Edit) ds.Cancel();
        ds.Close();
        throw;
    }
    return true;
}

// Replaces FESTBPROZ by the rate that the bookings really carry: gross 327,24 over net 315,63 is
// 103,68 % after rounding, stored as 3,68. The dataset must be open, and is left open on its first
// row for the next pass.
void mFestbetragProzentNeu(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis) {
    TIBDataSet& ds = Main_DM->IBDataSetFestBKonten;
    ds.CheckBrowseMode();
    ds.DisableControls();
    try {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            Currency n;
            const Currency s = DM_2->mGetKostenSaldo(
                K.iONR, ds.FieldByName(QStringLiteral("KNR")).AsInteger(), dtVon, dtBis, true, n);
            // A net balance of zero stores a rate of 0 instead of dividing. A gross balance of
            // zero with some net left stores -100, the value that mSechzehnProzentKosten catches
            // before it divides.
            ds.Edit();
            // The rate (a percentage, not an amount) of gross to net.
            ds.FieldByName(QStringLiteral("FESTBPROZ"))
                .SetAsFloat(n == Currency()
                                ? 0.0
                                : (Gerundet(TBruch(s) / n * 100) - Currency::FromInt(100)).ToDouble());
            ds.Post();
        }
    } catch (...) {
        if (ds.State() == TDataSetState::Edit) ds.Cancel();
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
    ds.First();
}

// Corrects OPBETRAG first, then the rate if VAT is shown, then net amount and half-year costs,
// because each step reads what the one before has stored. An economic plan returns true at once
// and touches nothing.
bool mFestbetraegeVorbereiten(const TAbrKontext& K, int iStatusAusgabeKonten, const QDate& dtVon,
                              const QDate& dtBis) {
    if (IstWirtschaftsplan(K.AbrTyp)) return true;

    // Builds one select for one key table. The last fragment closes two brackets, its own and the
    // one opened by "KNR in (", so the order of the fragments matters. An account qualifies
    // through either of its two keys.
    auto auswahl = [](const char* uschlu, const char* kbew) {
        return QStringList{
            QStringLiteral(
                "select onr, knr, kuschlnr1, kuschlproz1, kuschlnr2, kuschlproz2,kklasse,FESTBPROZ,MAW,"
                "OPBETRAG,KBEZ,KSTANDABRECHNEN from konten where ONR=:ONR and KNR in ("),
            QStringLiteral("select konten.knr from konten,%1").arg(QLatin1String(uschlu)),
            QStringLiteral("where konten.onr=:IONR and KBEW='%1' and %2")
                .arg(QLatin1String(kbew), SqlSachkonto(QStringLiteral("KNR"))),
            QStringLiteral("and konten.onr = %1.onr").arg(QLatin1String(uschlu)),
            QStringLiteral("and (konten.kuschlnr1 = %1.nr or konten.kuschlnr2 = %1.nr)")
                .arg(QLatin1String(uschlu)),
            QStringLiteral("and (%1.art=3 or %1.art=4))").arg(QLatin1String(uschlu))};
    };
    QStringList sql;
    const bool bMieter = iStatusAusgabeKonten == kaBewohnerKonten || iStatusAusgabeKonten == kaAlleKonten;
    const bool bEigentuemer =
        iStatusAusgabeKonten == kaEigentuemerKonten || iStatusAusgabeKonten == kaAlleKonten;
    // Tenant accounts are matched with buschlu and KBEW 'J', owner accounts with euschlu and 'N'.
    // With both requested, the union merges the two selects.
    if (bMieter) sql << auswahl("buschlu", "J");
    if (bMieter && bEigentuemer) sql << QStringLiteral("union");
    if (bEigentuemer) sql << auswahl("euschlu", "N");

    TIBDataSet& ds = Main_DM->IBDataSetFestBKonten;
    ds.Close();
    ds.SetSelectSQL(sql.join(QLatin1Char('\n')));
    // The outer select uses ONR and the inner one IONR; both stand for the same house.
    for (const char* p : {"ONR", "IONR"})
        ds.ParamByName(QString::fromLatin1(p)).SetAsInteger(K.iONR);
    ds.Open();

    bool bMwstAusw = false;
    // One resident or owner with the mark 'J' is enough to have the rates of all selected accounts
    // recalculated.
    if (const TAbrTyp t = K.AbrTyp; t == TAbrTyp::Mieter || MitRuecklagen(t)) {
        QStringList m;
        if (bMieter)
            m << QStringLiteral("select bmwstausw as anz from bewohner where ONR=:IONR and bmwstausw='J'");
        if (bMieter && bEigentuemer) m << QStringLiteral("union");
        if (bEigentuemer)
            m << QStringLiteral("select emwstausw as anz from eigentuemer where ONR=:IONR and emwstausw='J'");
        TIBQuery q;
        aufHauptverbindung(q, "FestbMwstQuery");
        q.SetSQL(m.join(QLatin1Char(' ')));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
        q.Open();
        bMwstAusw = !q.IsEmpty();
        q.Close();
    }

    ds.DisableControls();
    try {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int k1 = ds.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger();
            const Currency rOP = ds.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency();
            // With key 7 the stored amount is ignored and the search below starts from zero; with
            // other keys a stored amount other than zero can stand.
            Currency a = k1 == 7 ? Currency() : rOP; // in cents
            // The key number is used as an index into the key list further down, so accounts
            // outside 1 to 99 are left as they are.
            if (k1 < 1 || k1 > 99) continue;
            const int iKNR = ds.FieldByName(QStringLiteral("KNR")).AsInteger();
            Currency rNetto;
            if (ds.FieldByName(QStringLiteral("KSTANDABRECHNEN")).AsInteger() == 1) {
                a = DM_2->mGetKostenSaldo(K.iONR, iKNR, dtVon, dtBis, true, rNetto);
            } else {
                // A key in money: its house total is the fixed amount.
                const UschlRec_Typ& s = (*K.USchlList)[k1];
                if (s.SEinh == K.sGeldSymbol || s.SEinh == QStringLiteral("€") ||
                    s.SEinh == QLatin1String("EUR")) {
                    a = Gerundet(TBruch::Dezimal(s.rGesamt));
                } else if (a == Currency()) {
                    // Without a stored amount the balance of the period counts, and if that is
                    // zero too, the house total of the key.
                    a = DM_2->mGetKostenSaldo(K.iONR, iKNR, dtVon, dtBis, true, rNetto);
                    if (a == Currency()) a = Gerundet(TBruch::Dezimal(s.rGesamt));
                }
            }
            // Only changed rows are edited and posted.
            if (a != rOP) {
                ds.Edit();
                ds.FieldByName(QStringLiteral("OPBETRAG")).SetAsCurrency(a);
                ds.Post();
            }
        }
    } catch (...) {
        if (ds.State() == TDataSetState::Edit) ds.Cancel();
        ds.EnableControls();
        ds.Close();
        throw;
    }
    ds.First();
    ds.EnableControls();
    // Has to run before the next call, which derives the net amount from FESTBPROZ. Without a VAT
    // mark the rate already stored is used.
    if (bMwstAusw) mFestbetragProzentNeu(K, dtVon, dtBis);
    const bool bErgebnis = mSechzehnProzentKosten(K, dtVon, dtBis);
    ds.Close();
    return bErgebnis;
}
