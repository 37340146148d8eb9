// Reserves of owners' associations.

#include "statement/uAbrRuecklagen.h"

#include "core/mDM_2.h"
#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"

#include <QStringList>

#include <array>

namespace {

TIBDatabase& db() {
    return Main_DM->IBDatabase1;
}
TIBTransaction& tr() {
    return Main_DM->IBTransaction1;
}

// A missing column and a NULL both read as 0, so callers can't tell them apart from a stored 0. An
// unset KONTO_VZ thus becomes position 0 and its row is passed over.
int ganzWert(TDataSet& ds, const QString& name) {
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Same rule for amounts. It matters for the sums read here: SQL's sum over no rows is NULL, which
// arrives as a zero amount.
Currency betrag(TDataSet& ds, const QString& name) {
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}

// Trimmed and upper-cased before comparing, so "j" or a blank-padded "J " counts as yes; a missing
// column counts as no.
bool istJ(TDataSet& ds, const QString& name) {
    TField* f = ds.FindField(name);
    return f && f->AsString().trimmed().toUpper() == QStringLiteral("J");
}

// Payment kind of reserve position n: position 1 has VZPOS 110, position 49 has 590. These are the
// last three digits of the position's KONTO_VZ (60110, 60590), so this must stay in step with
// mRuecklagenPosition.
int vzPos(int n) {
    return 100 + 10 * n;
}

// Sums of the payment rows of q with kind VZPOS (and account KNR when iKNR is not 0) per flag GN
// 0, 1 and 2: owed and paid.
struct Zahlungen {
    std::array<Currency, 3> rSoll{};
    std::array<Currency, 3> rIst{};
    Currency soll() const { return rSoll[0] + rSoll[1] + rSoll[2]; }
    Currency ist() const { return rIst[0] + rIst[1] + rIst[2]; }
};

// Rewinds q on each call, because the same open result is scanned again for each position and
// account; q is left at its end. An iKNR of 0 takes the payments of all accounts together.
Zahlungen zahlungen(TIBQuery& q, int iVZPos, int iKNR) {
    Zahlungen z;
    for (q.First(); !q.Eof(); q.Next()) {
        if (ganzWert(q, QStringLiteral("VZPOS")) != iVZPos) continue;
        if (iKNR != 0 && ganzWert(q, QStringLiteral("KNR")) != iKNR) continue;
        const int gn = ganzWert(q, QStringLiteral("GN"));
        // Guards the index into the three-element arrays; a NULL flag has already become 0 and
        // counts as an ordinary payment.
        if (gn < 0 || gn > 2) continue;
        z.rSoll[gn] += betrag(q, QStringLiteral("SUM_VZ_SOLL"));
        z.rIst[gn] += betrag(q, QStringLiteral("SUM_VZ"));
    }
    return z;
}

// Reads the date basis back from the parameter of the payments query, so that the bookings fetched
// here are selected on the same basis as the payments they are added to.
bool wertDatum(TIBQuery& vz) {
    return vz.ParamByName(QStringLiteral("BWDATUM")).AsString().trimmed().toUpper() == QStringLiteral("J");
}

// Adds every part without changing a sign: withdrawals must already be negative when they get
// here. Call it last, since a part changed afterwards is missing from the closing balances.
void schliessen(TRuecklagen_Abrechnung& r) {
    r.rEndStand_Soll = r.rAB_Soll + r.rZuf_Soll + r.rEntn + r.rSonderEntn + r.rSonderZuf +
                       r.rSumZinsenZastSoli + r.rGN_Soll + r.rRAP_Soll;
    r.rEndstand_Ist = r.rAB_IST + r.rZuf_Ist + r.rEntn + r.rSonderEntn + r.rSonderZuf + r.rSumZinsenZastSoli +
                      r.rGN_Ist + r.rRAP_Ist;
}

// Sum of BETRAG of the house's bookings (plain ones with bEinfach) from soll to haben booked in the
// period with a value date outside it, minus those with value date inside and booking date outside.
Currency abgrenzung(int iONR, int iSoll, int iHaben, const QDate& dtVon, const QDate& dtBis,
                    bool bEinfach = true) {
    TIBQuery q(&db(), &tr());
    // A NULL WDATUM falls back to DATUM, so such a booking adds nothing. For the period 2023, 100
    // booked on 30.12.2023 with value date 02.01.2024 gives +100; 100 booked on 03.01.2024 with
    // value date 31.12.2023 gives -100. Adding the result to a value-date sum therefore yields the
    // booking-date sum.
    q.SetSQL(
        QStringLiteral(
            "select sum(iif(DATUM between :V1 and :B1 and not (coalesce(WDATUM, DATUM) between :V2 and :B2), "
            "BETRAG, 0)) - sum(iif(coalesce(WDATUM, DATUM) between :V3 and :B3 and not (DATUM between :V4 "
            "and "
            ":B4), BETRAG, 0)) as A\n"
            "from BUCHUNG where ONRSOLL = :ONR and KSOLL = :KS and KHABEN = :KH") +
        (bEinfach ? QStringLiteral(" and ARTOP is null") : QString()));
    // The two period bounds occur four times in the statement under separate parameter names; all
    // four pairs must get the same dates.
    for (const char* p : {"V1", "V2", "V3", "V4"})
        q.ParamByName(QString::fromLatin1(p)).SetAsDate(dtVon);
    for (const char* p : {"B1", "B2", "B3", "B4"})
        q.ParamByName(QString::fromLatin1(p)).SetAsDate(dtBis);
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("KS")).SetAsInteger(iSoll);
    q.ParamByName(QStringLiteral("KH")).SetAsInteger(iHaben);
    q.Open();
    return betrag(q, QStringLiteral("A"));
}

} // namespace

// 60110 gives 1, 60590 gives 49; 60105 and 60600 give 0, meaning no reserve position. The result
// indexes the array of all positions, so the upper limit of 49 also keeps that access in range.
int mRuecklagenPosition(int iKontoVZ) {
    const int n = (iKontoVZ - 60100) / 10;
    return iKontoVZ >= 60100 && n >= 1 && n <= 49 ? n : 0;
}

// Works out the house figures of each reserve position from its rueckpos row and returns them by
// position number; positions without a row stay zero. vz must hold the payments of the period and
// vzAB those before it. The steps build on each other: the accruals start in step 2, are copied in
// step 3 and grow in steps 4 and 6, and the closing balances come after all of them.
TRuecklagen_Abrechnung_Alle_Positionen
mAktualisiereRuecklagenPositionGesamtSummen(int iONR, const QDate& dtVon, const QDate& dtBis, bool bSpeichern,
                                            TIBQuery& vz, TIBQuery& vzAB, TIBDataSet& rueckPos) {
    TRuecklagen_Abrechnung_Alle_Positionen erg{};
    const bool bW = wertDatum(vz);
    for (rueckPos.First(); !rueckPos.Eof(); rueckPos.Next()) {
        const int n = mRuecklagenPosition(ganzWert(rueckPos, QStringLiteral("KONTO_VZ")));
        // Rows of other accounts are neither calculated nor saved, even with bSpeichern.
        if (n == 0) continue;
        TRuecklagen_Abrechnung& r = erg[n];
        const int iKNRP = ganzWert(rueckPos, QStringLiteral("KNRP"));
        const int iEntn = ganzWert(rueckPos, QStringLiteral("KENTN"));
        const int iSonderEntn = ganzWert(rueckPos, QStringLiteral("KSONDERENTN"));
        const int iSonderZuf = ganzWert(rueckPos, QStringLiteral("KSONDERZUF"));

        // 1. Bookings between the reserve's account and its counter accounts. A reversal books the
        // other way round and takes the amount back out.
        {
            TIBQuery q(&db(), &tr());
            const QString sDatum = bW ? QStringLiteral("wdatum") : QStringLiteral("datum");
            // The date column is put in as text because a column name can't be a query parameter;
            // arg replaces all occurrences of %1.
            q.SetSQL(QStringLiteral(
                         "select ksoll, khaben, betrag from buchung where onrsoll=:ONR and (ksoll=:KNR1 "
                         "or khaben=:KNR2) and (%1>=:dtvon and %1<=:dtbis) and artop is null")
                         .arg(sDatum));
            q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
            q.ParamByName(QStringLiteral("KNR1")).SetAsInteger(iKNRP);
            q.ParamByName(QStringLiteral("KNR2")).SetAsInteger(iKNRP);
            q.ParamByName(QStringLiteral("dtvon")).SetAsDate(dtVon);
            q.ParamByName(QStringLiteral("dtbis")).SetAsDate(dtBis);
            q.Open();
            // Collects ordinary withdrawals as a positive number; the sign is turned once after
            // the loop. 500 withdrawn and 80 reversed give 420 here and -420 in r.rEntn. The
            // special withdrawals get their negative sign directly in the branches.
            Currency rEntn;
            for (; !q.Eof(); q.Next()) {
                const int s = ganzWert(q, QStringLiteral("KSOLL")), h = ganzWert(q, QStringLiteral("KHABEN"));
                const Currency b = betrag(q, QStringLiteral("BETRAG"));
                // Only the first matching branch takes a booking. If ordinary and special
                // withdrawals share one counter account, the amount goes to the ordinary ones and
                // isn't counted twice.
                if (s == iSonderZuf && h == iKNRP)
                    r.rSonderZuf += b;
                else if (s == iKNRP && h == iSonderZuf)
                    r.rSonderZuf -= b;
                else if (s == iKNRP && h == iEntn)
                    rEntn += b;
                else if (s == iEntn && h == iKNRP)
                    rEntn -= b;
                else if (s == iKNRP && h == iSonderEntn)
                    r.rSonderEntn -= b;
                else if (s == iSonderEntn && h == iKNRP)
                    r.rSonderEntn += b;
            }
            r.rEntn = -rEntn;
        }

        // 2. Accruals of the counter-account bookings.
        if (bW) {
            // Step 1 selected by value date, while the opening balance of the reserve account goes
            // by booking date; this bridges the two. A withdrawal of 200 booked inside the period
            // but valued after it is absent from step 1 and enters here as -200. Withdrawals are
            // subtracted because they debit the reserve account.
            const Currency a = abgrenzung(iONR, iSonderZuf, iKNRP, dtVon, dtBis) -
                               abgrenzung(iONR, iKNRP, iEntn, dtVon, dtBis) -
                               abgrenzung(iONR, iKNRP, iSonderEntn, dtVon, dtBis);
            // Owed and paid get the same amount, since these bookings aren't owners' payments and
            // have no open part.
            r.rRAP_Soll += a;
            r.rRAP_Ist += a;
        }
        // 3.
        r.rRAP_Soll_ohneEIG = r.rRAP_Soll;
        // Copied before step 6 adds the owners' payments flagged 2. The owner calculation shares
        // out this copy and adds each owner's own flagged payments itself; a later copy would
        // count them twice.
        r.rRAP_Ist_ohneEIG = r.rRAP_Ist;
        // 4. Bank accounts, interest and taxes.
        pAktPos500erKonten(iONR, bW, dtVon, dtBis, rueckPos, erg, n);

        // 5. Opening balance: owners' payments before the period and the reserve account's balance
        // (credits minus debits) by booking date.
        const Currency rKonto =
            -Currency::FromDouble(DM_2->mGetKontoSaldo_Alt(iONR, iKNRP, dtVon, false, false));
        const Zahlungen vorher = zahlungen(vzAB, vzPos(n), 0);
        // rKonto goes into both balances and is also kept alone, because an owner gets a share of
        // the account balance but the full amount of his own earlier payments.
        r.rAB_Soll = vorher.soll() + rKonto;
        r.rAB_IST = vorher.ist() + rKonto;
        r.r840er_AB_ohne_RL = rKonto;

        // 6. Additions of the period.
        const Zahlungen z = zahlungen(vz, vzPos(n), 0);
        // By value date the flag separates additions, later payments and accruals; by booking date
        // everything is an addition. The closing balance is the same either way: 100, 20 and 5 add
        // 125 to it in both cases.
        if (bW) {
            r.rZuf_Soll = z.rSoll[0];
            r.rZuf_Ist = z.rIst[0];
            r.rGN_Soll = z.rSoll[1];
            r.rGN_Ist = z.rIst[1];
            r.rRAP_Soll += z.rSoll[2];
            r.rRAP_Ist += z.rIst[2];
        } else {
            r.rZuf_Soll = z.soll();
            r.rZuf_Ist = z.ist();
        }
        // 7.
        schliessen(r);
        // 8.
        if (bSpeichern) {
            // Rounding happens only on the way into the table; the figures returned to the caller
            // stay as calculated.
            rueckPos.Edit();
            auto setz = [&](const char* feld, Currency v) {
                rueckPos.FieldByName(QString::fromLatin1(feld)).SetAsCurrency(Gerundet(v));
            };
            setz("ANFSTAND_SOLL", r.rAB_Soll);
            setz("ANFSTAND", r.rAB_IST);
            setz("ZUF", r.rZuf_Ist);
            setz("ZUF_SOLL", r.rZuf_Soll);
            setz("SONDERZUF", r.rSonderZuf);
            setz("SONDERENTN", r.rSonderEntn);
            setz("ENTN", r.rEntn);
            setz("ZUFNACHZ", r.rGN_Ist);
            setz("ZUFNACHZ_SOLL", r.rGN_Soll);
            setz("RAP_SOLL", r.rRAP_Soll);
            setz("RAP_IST", r.rRAP_Ist);
            setz("ENDSTAND_SOLL", r.rEndStand_Soll);
            setz("ENDSTAND", r.rEndstand_Ist);
            rueckPos.FieldByName(QStringLiteral("DTVON")).SetAsDate(dtVon);
            rueckPos.FieldByName(QStringLiteral("DTBIS")).SetAsDate(dtBis);
            for (int i = 1; i <= 10; ++i)
                rueckPos.FieldByName(QStringLiteral("POS%1").arg(i))
                    .SetAsCurrency(Gerundet(r.rZinsenZastSoliPos[i]));
            rueckPos.Post();
        }
    }
    return erg;
}

// Refreshes the row of each bank account of one reserve and sets the interest and tax sums of the
// position. rueckPos must stand on that reserve's row, as the number, the account and the
// POSnCHECK flags are read from it. The account rows are posted on every call, independent of the
// caller's bSpeichern.
void pAktPos500erKonten(int iONR, bool bW, const QDate& dtVon, const QDate& dtBis, TIBDataSet& rueckPos,
                        TRuecklagen_Abrechnung_Alle_Positionen& recRLGesamt, int iRueckPosNr) {
    const int iNR = ganzWert(rueckPos, QStringLiteral("NR"));
    const int iKNRP = ganzWert(rueckPos, QStringLiteral("KNRP"));
    // Index 0 is unused so that the index equals the kind number 1 to 10, as in the column names.
    std::array<bool, 11> zaehlt{};
    for (int i = 1; i <= 10; ++i)
        zaehlt[i] = istJ(rueckPos, QStringLiteral("POS%1CHECK").arg(i));

    // Both queries are set up once and only get new parameters per bank account. This one sums the
    // parts of bookings from the bank account to the reserve account by kind and follows the
    // chosen date basis.
    TIBQuery arten(&db(), &tr());
    arten.SetSQL(
        QStringLiteral("select sum(Betrag) as betrag, artop from buchzahl where bnr in (select bnr from "
                       "buchung where onrsoll=:ONR and ksoll=:RLA and khaben=:RLP and (%1>=:DTVON and "
                       "%1<=:DTBIS)) group by artop")
            .arg(bW ? QStringLiteral("wdatum") : QStringLiteral("datum")));
    TIBQuery buch(&db(), &tr());
    // Always selects by booking date, unlike the query above, and leaves out bookings with an
    // ARTOP.
    buch.SetSQL(
        QStringLiteral("select betrag, ksoll, khaben from buchung where (ONRSOLL=:ONR1 or ONRHABEN=:ONR2) "
                       "and (KSOLL=:KNR1 OR KHABEN=:KNR2) and (Datum>=:DTVON and Datum<=:DTBIS) and "
                       "ARTOP IS NULL"));

    TIBDataSet& konten = Main_DM->RueckKontIBDataSet;
    // The dataset belongs to the data module and may still be open for another reserve; it has to
    // be reopened for the new parameters to take effect.
    konten.Close();
    konten.ParamByName(QStringLiteral("PONR")).SetAsInteger(iONR);
    konten.ParamByName(QStringLiteral("PRUECK")).SetAsInteger(iNR);
    konten.Open();
    Currency rKorrektur;
    for (konten.First(); !konten.Eof(); konten.Next()) {
        const int iKNR = ganzWert(konten, QStringLiteral("KNR"));
        konten.Edit();
        std::array<Currency, 11> pos{};
        Currency rPosSumme;
        arten.Close();
        arten.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        arten.ParamByName(QStringLiteral("RLA")).SetAsInteger(iKNR);
        arten.ParamByName(QStringLiteral("RLP")).SetAsInteger(iKNRP);
        arten.ParamByName(QStringLiteral("DTVON")).SetAsDate(dtVon);
        arten.ParamByName(QStringLiteral("DTBIS")).SetAsDate(dtBis);
        arten.Open();
        for (; !arten.Eof(); arten.Next()) {
            int a = ganzWert(arten, QStringLiteral("ARTOP"));
            // Mapped before the flag is tested, so a row of kind 12 is counted or dropped
            // according to POS1CHECK.
            if (a < 1 || a > 10) a = 1;
            if (!zaehlt[a]) continue;
            // Kinds 0 and above 10 count as kind 1: every group adds to its column, so the columns
            // add up to the position sum.
            const Currency b = betrag(arten, QStringLiteral("BETRAG"));
            pos[a] += b;
            rPosSumme += b;
        }
        arten.Close();
        // All ten columns are written, zeros included, so that amounts of an earlier run don't
        // survive in kinds without bookings now.
        for (int i = 1; i <= 10; ++i)
            konten.FieldByName(QStringLiteral("POS%1").arg(i)).SetAsCurrency(Gerundet(pos[i]));
        const Currency rAnf = Currency::FromDouble(DM_2->mGetKontoAnfSaldoRueckl(iONR, iKNR, dtVon, false));

        buch.Close();
        buch.ParamByName(QStringLiteral("ONR1")).SetAsInteger(iONR);
        buch.ParamByName(QStringLiteral("ONR2")).SetAsInteger(iONR);
        buch.ParamByName(QStringLiteral("KNR1")).SetAsInteger(iKNR);
        buch.ParamByName(QStringLiteral("KNR2")).SetAsInteger(iKNR);
        buch.ParamByName(QStringLiteral("DTVON")).SetAsDate(dtVon);
        buch.ParamByName(QStringLiteral("DTBIS")).SetAsDate(dtBis);
        buch.Open();
        Currency rZuf, rEntn;
        for (; !buch.Eof(); buch.Next()) {
            const int s = ganzWert(buch, QStringLiteral("KSOLL")),
                      h = ganzWert(buch, QStringLiteral("KHABEN"));
            if (s == 98000 || h == 98000) continue;
            const Currency b = betrag(buch, QStringLiteral("BETRAG"));
            // A credit on the bank account lowers it and is kept negative, so the closing balance
            // is a plain sum: 1000 opening, 200 in, -50 out and 7.50 interest give 1157.50.
            if (h == iKNR)
                rEntn -= b;
            else if (s == iKNR)
                rZuf += b;
        }
        buch.Close();
        auto setz = [&](const char* feld, Currency v) {
            konten.FieldByName(QString::fromLatin1(feld)).SetAsCurrency(Gerundet(v));
        };
        setz("ANFSTAND", rAnf);
        setz("ZUF", rZuf);
        setz("ENTN", rEntn);
        setz("ENDSTAND", rAnf + rZuf + rEntn + rPosSumme);
        konten.Post();
        // Passes false to include bookings with an ARTOP, because the interest query above doesn't
        // exclude them either.
        if (bW) rKorrektur += abgrenzung(iONR, iKNR, iKNRP, dtVon, dtBis, false);
    }
    TRuecklagen_Abrechnung& r = recRLGesamt[iRueckPosNr];
    if (bW) {
        // Added after the caller has copied the accruals of step 2, so it is part of the house's
        // accruals but not of that copy.
        r.rRAP_Ist += rKorrektur;
        r.rRAP_Soll += rKorrektur;
    }

    TIBQuery summen(&db(), &tr());
    QStringList spalten;
    for (int i = 1; i <= 10; ++i)
        spalten << QStringLiteral("sum(POS%1) as POS%1").arg(i);
    // Sums the stored columns, so it has to run after the loop has posted its rows. Without any
    // bank account the sums are NULL and read as zero.
    summen.SetSQL(QStringLiteral("select ") + spalten.join(QStringLiteral(", ")) +
                  QStringLiteral(" from rueckbkt where RUECKPOS=:INR"));
    summen.ParamByName(QStringLiteral("INR")).SetAsInteger(iNR);
    summen.Open();
    r.rSumZinsenZastSoli = Currency();
    for (int i = 1; i <= 10; ++i) {
        const Currency v = betrag(summen, QStringLiteral("POS%1").arg(i));
        // The total takes only the kinds flagged for this reserve, whereas the single columns are
        // passed on as stored.
        if (zaehlt[i]) r.rSumZinsenZastSoli += v;
        r.rZinsenZastSoliPos[i] = v;
    }
}

// Breaks the house figures T of one reserve down to an owner's account. Balances, withdrawals and
// interest are shared by rAnteil / rGesAnteil; payments are taken in full from the owner's own
// rows. Per unit, the base account carries all owners for the whole period; otherwise the parts
// are weighted by days and former owners flow into the opening balance. T must come from
// mAktualisiereRuecklagenPositionGesamtSummen, which fills the parts kept without owners'
// payments.
TRuecklagen_Abrechnung mBerechneRuecklagenFuerEigentuemer(int iONR, int iKNR, int iRueckPosNr,
                                                          const QDate& dtVon, const QDate& dtBis,
                                                          const QDate& dtIhrAbrVon, const QDate& dtIhrAbrBis,
                                                          double rAnteil, double rGesAnteil, TIBQuery& vz,
                                                          TIBQuery& vzAB, const TRuecklagen_Abrechnung& T) {
    TRuecklagen_Abrechnung r;
    const int iVZPos = vzPos(iRueckPosNr);
    const bool bTeilen = rAnteil != 0 && rGesAnteil != 0;
    // The account's share of a house figure, times the time weight fak, exact and rounded once to
    // cents; 0 without share or total.
    const TBruch quote = bTeilen ? TBruch::Dezimal(rAnteil) / TBruch::Dezimal(rGesAnteil) : TBruch();
    // With 125 of 1000 shares and 181 of 365 days, a house withdrawal of -800 becomes -100 ×
    // 181/365 = -49.589, rounded to -49.59. Rounding the quota or the day weight beforehand could
    // shift the cents.
    auto anteil = [&](Currency x, const TBruch& fak = 1) {
        return bTeilen ? Gerundet(TBruch::Betrag(x) * quote * fak) : Currency();
    };

    // Copies, because mImZeitraum takes the dates together with the day count it fills in; later
    // tests use these copies, not the arguments. When it returns false the days are forced to 0,
    // which takes out all time-weighted parts.
    QDate dtEigVon = dtIhrAbrVon, dtEigBis = dtIhrAbrBis;
    int d = 0;
    if (!AbrEngine->mImZeitraum(dtVon, dtBis, dtEigVon, dtEigBis, d)) d = 0;
    int D = 0;
    {
        QDate v = dtVon, b = dtBis;
        AbrEngine->mImZeitraum(dtVon, dtBis, v, b, D);
    }
    const TBruch f = TBruch(d) / D; // 0 without days
    const int iENR = EinheitAusKonto(iKNR);

    // Adds to the balances it is given, so an opening share has to be assigned before the call,
    // not after it.
    auto eigeneZahlungen = [&](int knr, Currency& rSoll, Currency& rIst) {
        const Zahlungen vorher = zahlungen(vzAB, iVZPos, knr);
        rSoll += vorher.soll();
        rIst += vorher.ist();
    };
    // Splits by flag on either date basis, and also adds up, since the per-unit branch calls it
    // once for each owner.
    auto periode = [&](int knr) {
        const Zahlungen z = zahlungen(vz, iVZPos, knr);
        r.rZuf_Soll += z.rSoll[0];
        r.rZuf_Ist += z.rIst[0];
        r.rGN_Soll += z.rSoll[1];
        r.rGN_Ist += z.rIst[1];
        r.rRAP_Soll += z.rSoll[2];
        r.rRAP_Ist += z.rIst[2];
    };
    // The total is formed from the rounded kinds so that the printed lines add up to it. Three
    // kinds of 10.00 at a share of one third give 3.33 each and a total of 9.99, where sharing the
    // sum of 30.00 would give 10.00.
    auto zeitanteile = [&](const TBruch& fak) {
        r.rEntn = anteil(T.rEntn, fak);
        r.rSonderZuf = anteil(T.rSonderZuf, fak);
        r.rSonderEntn = anteil(T.rSonderEntn, fak);
        r.rSumZinsenZastSoli = Currency();
        for (int i = 1; i <= 10; ++i) {
            r.rZinsenZastSoliPos[i] = anteil(T.rZinsenZastSoliPos[i], fak);
            r.rSumZinsenZastSoli += r.rZinsenZastSoliPos[i];
        }
    };

    const bool bProEinheit =
        vz.ParamByName(QStringLiteral("BWOHNEINHEIT")).AsString().trimmed().toUpper() == QStringLiteral("J");
    TIBQuery eig(&db(), &tr());
    if (bProEinheit) {
        if (!IstBasiskonto(iKNR)) return r; // a former owner's account: the unit's account carries it
        // No day weight here: the unit as a whole existed throughout the period. These assignments
        // must precede the loop, which adds the payments of every owner of the unit on top.
        r.rAB_Soll = r.rAB_IST = anteil(T.r840er_AB_ohne_RL);
        r.rRAP_Soll = anteil(T.rRAP_Soll_ohneEIG);
        r.rRAP_Ist = anteil(T.rRAP_Ist_ohneEIG);
        zeitanteile(1);
        eig.SetSQL(
            QStringLiteral("select knr, ezbeginn, ezende from eigentuemer where onr=:onr and enr=:enr"));
        eig.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
        eig.ParamByName(QStringLiteral("enr")).SetAsInteger(iENR);
        eig.Open();
        for (; !eig.Eof(); eig.Next()) {
            const int knr = ganzWert(eig, QStringLiteral("KNR"));
            eigeneZahlungen(knr, r.rAB_Soll, r.rAB_IST);
            periode(knr);
        }
        schliessen(r);
        return r;
    }

    // Own account.
    if (d > 0 && dtEigVon == dtVon) r.rAB_Soll = r.rAB_IST = anteil(T.r840er_AB_ohne_RL);
    // Comes on top of the opening share, which only an owner from the first day of the period gets
    // directly; a later owner receives it through his predecessor below.
    eigeneZahlungen(iKNR, r.rAB_Soll, r.rAB_IST);
    periode(iKNR);
    // Added, not assigned: periode has already put the owner's own payments with flag 2 into these
    // fields.
    r.rRAP_Soll += anteil(T.rRAP_Soll_ohneEIG, f);
    r.rRAP_Ist += anteil(T.rRAP_Ist_ohneEIG, f);
    zeitanteile(f);

    // Former owners of the unit whose ownership ended before this owner's own period: their reserve
    // (opening share, payments up to the end of the period, time-weighted parts) opens this one's.
    TIBQuery& alle = Main_DM->ABRVZ2IBQuery;
    alle.Close();
    alle.SetSQLIfChanged(QStringLiteral(
        "select * from ABR_VZ_BE (:IONR,:DTVON,:DTBIS,:VONKTO,:BISKTO, :BWOHNEINHEIT,:BWDATUM)"));
    // Starts in 1900 and runs to the end of the period, so one result covers a former owner's
    // payments before and during it.
    alle.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    alle.ParamByName(QStringLiteral("DTVON")).SetAsDateTime(QDate(1900, 1, 1).startOfDay());
    alle.ParamByName(QStringLiteral("DTBIS")).SetAsDateTime(dtBis.startOfDay());
    // The range covers all owner accounts of the unit: unit 12 has 201200 to 201299.
    alle.ParamByName(QStringLiteral("VONKTO")).SetAsInteger(200000 + iENR * 100);
    alle.ParamByName(QStringLiteral("BISKTO")).SetAsInteger(200000 + iENR * 100 + 99);
    // Payments are looked up by single account below, so they are requested per account and not
    // per unit.
    alle.ParamByName(QStringLiteral("BWOHNEINHEIT")).SetAsString(QStringLiteral("N"));
    alle.ParamByName(QStringLiteral("BWDATUM"))
        .SetAsString(wertDatum(vz) ? QStringLiteral("J") : QStringLiteral("N"));
    alle.Open();
    eig.SetSQL(QStringLiteral(
        "select knr, ezbeginn, ezende from eigentuemer where onr=:onr and enr=:enr and knr<>:knr"));
    eig.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
    eig.ParamByName(QStringLiteral("enr")).SetAsInteger(iENR);
    eig.ParamByName(QStringLiteral("knr")).SetAsInteger(iKNR);
    eig.Open();
    for (; !eig.Eof(); eig.Next()) {
        TField& ende = eig.FieldByName(QStringLiteral("EZENDE"));
        const QDate dtEnde = ende.IsNull() ? QDate() : ende.AsDate();
        // Skips owners without an end date and those who don't end before this owner's start. With
        // a start on 1 July, an end on 30 June counts and an end on 1 July doesn't.
        if (!dtEnde.isValid() || dtEnde == kNullDatum || dtEnde >= dtEigVon) continue;
        TField& beginn = eig.FieldByName(QStringLiteral("EZBEGINN"));
        // An unknown start is treated as owning from the first day of the period.
        QDate dtPVon = beginn.IsNull() ? dtVon : beginn.AsDate(), dtPBis = dtEnde;
        int dP = 0;
        const bool bImZeitraum = AbrEngine->mImZeitraum(dtVon, dtBis, dtPVon, dtPBis, dP);
        if (!bImZeitraum) dP = 0;
        const TBruch fP = TBruch(dP) / D;
        const int knr = ganzWert(eig, QStringLiteral("KNR"));
        Currency K, L, M;
        // K is the owed side, L the paid side, M the movements common to both. The house's opening
        // balance goes to the predecessor who owned on the first day, so it isn't handed out again
        // to one who came in between.
        if (bImZeitraum && dtPVon == dtVon) K = L = anteil(T.r840er_AB_ohne_RL);
        const Zahlungen z = zahlungen(alle, iVZPos, knr);
        K += z.soll();
        L += z.ist();
        // An owner who left before the period has no days in it and contributes only his payments.
        if (dP > 0) {
            K += anteil(T.rRAP_Soll_ohneEIG, fP);
            L += anteil(T.rRAP_Ist_ohneEIG, fP);
            M = anteil(T.rEntn, fP) + anteil(T.rSonderZuf, fP) + anteil(T.rSonderEntn, fP);
            for (int i = 1; i <= 10; ++i)
                M += anteil(T.rZinsenZastSoliPos[i], fP);
        }
        // The predecessors' movements appear in the opening balance only; the withdrawals and
        // interest of this owner's record stay limited to his own days.
        r.rAB_Soll += K + M;
        r.rAB_IST += L + M;
    }
    alle.Close();
    schliessen(r);
    return r;
}

// Recalculates and saves all reserve positions of the house and puts them, with their total, into
// AbrEngine. AbrVZIBQuery must already be open with the payments of the period, because it is
// handed on here without being opened.
void mRuecklagenPruefen(int iONR, const QDate& dtAbrVon, const QDate& dtAbrBis) {
    TMain_DM& dm = *Main_DM;
    TIBQuery& ab = dm.AbrVZ_ABIBQuery;
    ab.Close();
    // zahlungen reads these result columns by name, and it would take a renamed one as zero
    // without an error.
    ab.SetSQL(QStringLiteral(
        "select KNR, VZPOS, coalesce(GN, 0) as GN, SUM(SUM_VZ) as SUM_VZ, SUM(SUM_VZ_NETTO) as SUM_VZ_NETTO, "
        "SUM(SUM_VZ_SOLL) as SUM_VZ_SOLL, SUM(SUM_VZ_NETTO_SOLL) as SUM_VZ_NETTO_SOLL\n"
        "from VZ_BE_DETAIL (:IONR1,:DTVON1,:DTBIS1,:VONKTO1,:BISKTO1, :BWDATUM)\n"
        "group by KNR, VZPOS, coalesce(GN, 0)"));
    ab.ParamByName(QStringLiteral("IONR1")).SetAsInteger(iONR);
    ab.ParamByName(QStringLiteral("DTVON1")).SetAsDateTime(QDate(1900, 1, 1).startOfDay());
    // Ends the day before the period so that no payment falls into both opening balance and
    // additions: a start on 01.01.2024 gives 31.12.2023.
    ab.ParamByName(QStringLiteral("DTBIS1")).SetAsDateTime(dtAbrVon.addDays(-1).startOfDay());
    ab.ParamByName(QStringLiteral("VONKTO1")).SetAsInteger(200000);
    ab.ParamByName(QStringLiteral("BISKTO1")).SetAsInteger(299999);
    // By booking date whatever the basis of the period, to match the balance of the reserve
    // account that is added to these payments.
    ab.ParamByName(QStringLiteral("BWDATUM")).SetAsString(QStringLiteral("N"));
    ab.Open();

    TIBDataSet& pos = dm.RueckPosIBDataSet;
    pos.Close();
    pos.SetSelectSQL(QStringLiteral("select * from rueckpos where ONR=:ONR order by KONTO_VZ"));
    pos.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    pos.Open();
    AbrEngine->recRLPositionen =
        mAktualisiereRuecklagenPositionGesamtSummen(iONR, dtAbrVon, dtAbrBis, true, dm.AbrVZIBQuery, ab, pos);
    AbrEngine->recRLSumme.Clear();
    for (int n = 1; n <= 49; ++n) {
        // Withdrawals are negative, so this total is too; it goes on from the value it had before
        // the call. Positions without a row add zero, which lets the loop run over all 49.
        AbrEngine->rGesamtEntRL += AbrEngine->recRLPositionen[n].rEntn;
        mSumRLRec(AbrEngine->recRLSumme, AbrEngine->recRLPositionen[n]);
    }
    pos.Close();
    // Leaves the shared dataset closed with a statement for a single position; whoever opens it
    // next has to set NR.
    pos.SetSelectSQL(QStringLiteral("select * from rueckpos where NR=:NR"));
}
