// Lines of owners' statements: reserve blocks, open reserve, reserve lines of the cost section,
// the bank heading and the reserve amounts of the master row.

#include "statement/uAbrZeilen_Eigentuemer.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrRuecklagen.h"
#include "statement/uAbrZeilen_intern.h"

using namespace abrzeilen;

namespace {

// A new NKDETAIL line of the statement account in hand: house, account, number, text, section.
TIBDataSet& neueZeile(AbrLauf_Typ& aLauf, int iHauptNr, const QString& sText) {
    // The row stays in insert state on the shared NKDetailIBDataSet, so the caller fills it and
    // must Post or Cancel it before the next line is begun.
    TIBDataSet& d = Main_DM->NKDetailIBDataSet;
    TDataSet& k = *aLauf.Bewohner;
    d.Append();
    setGanz(d, QStringLiteral("ONR"), aLauf.K.iONR);
    setGanz(d, QStringLiteral("KNR"), ganz(k, QStringLiteral("KNR")));
    // Numbers come from the run's reserved range first; once iDetailNrNaechste has passed
    // iDetailNrLetzte, each further line draws one from the generator. A number is used up here
    // even if the line is cancelled later.
    setGanz(d, QStringLiteral("NR"),
            aLauf.iDetailNrNaechste <= aLauf.iDetailNrLetzte
                ? aLauf.iDetailNrNaechste++
                : Main_DM->mGetGenValue(QStringLiteral("NKDETAIL_NR_GEN"), 1));
    setText(d, QStringLiteral("KNAME"), sText, 80);
    const QString sKBez = txt(k, QStringLiteral("KBEZ"));
    setText(d, QStringLiteral("KBBEZ"), sKBez.isEmpty() ? QStringLiteral("Unbelegt") : sKBez, 30);
    setText(d, QStringLiteral("KBNRS"), txt(k, QStringLiteral("KNRSTR")));
    setGanz(d, QStringLiteral("HAUPT_NR"), iHauptNr);
    return d;
}

// The checkbox counts only while its visible flag is set too, so a tick left on a hidden box has
// no effect. When true, the block lines and most payment lines get mirrored ABRNR values.
bool umgekehrt(const AbrOptionen_Typ& o) {
    return o.NichtUmlZuerstCheckBox && o.NichtUmlZuerstCheckBoxVisible;
}

// Needs the visible flag as well, like umgekehrt. It decides how RLBlock shows arrears, which
// house allocation OwnerReserves prints and which date OwnerPayments uses.
bool nachBuchungsdatum(const AbrOptionen_Typ& o) {
    return o.cbIstVZBDatum && o.cbIstVZBDatumVisible;
}

// A position for which this is true gets no block and adds nothing to the owner's sum; n is a
// default Currency and serves as zero.
bool alleNull(const TRuecklagen_Abrechnung& h) {
    const Currency n;
    return h.rAB_Soll == n && h.rAB_IST == n && h.rZuf_Soll == n && h.rZuf_Ist == n && h.rEntn == n &&
           h.rSonderZuf == n && h.rSonderEntn == n && h.rSumZinsenZastSoli == n;
}

// The number and name of the reserve position on the current row of pos (none without it).
int posNr(TDataSet* pos) {
    return pos && pos->Active() ? ganz(*pos, QStringLiteral("NR")) : 0;
}
QString posName(TDataSet* pos) {
    return pos && pos->Active() ? txt(*pos, QStringLiteral("NAME")) : QString();
}

// Written by RLBlockLine and read by RLBlock to find the row again after it was posted. It
// outlives a block, so it may be used only when the block in hand has written a line.
int iLetzteNr = 0; // NR of the last block line written

} // namespace

void ReserveLine(AbrLauf_Typ& aLauf, const QString& sText, Currency rHaus, Currency rEigentuemer) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const Currency n;
    // With house 500 and owner 0, the first option drops the line, while the second and the
    // default write it. With house 0 and owner 20, only the default drops it. Two zeros never give
    // a line.
    const bool bSchreiben = o.bNullWerteUnterdr      ? rEigentuemer != n
                            : o.bNullWertGeskUnterdr ? rEigentuemer != n || rHaus != n
                                                     : rHaus != n;
    if (!bSchreiben) return;
    TIBDataSet& d = neueZeile(aLauf, 1, sText);
    setGanz(d, QStringLiteral("EAR"), 4);
    setGanz(d, QStringLiteral("ABRNR"), 4);
    // The amounts were not split by a key on this line, so both key values are 0.
    setZahl(d, QStringLiteral("SGESAMT"), 0);
    setZahl(d, QStringLiteral("SANTEIL"), 0);
    setZahl(d, QStringLiteral("KGESAMT"), rHaus);
    setZahl(d, QStringLiteral("KBRUTTOGESAMT"), rHaus);
    setZahl(d, QStringLiteral("KANTEIL"), rEigentuemer);
    d.Post();
}

bool RLBlockLine(AbrLauf_Typ& aLauf, const QString& sText, int iPosNr, int iOrdnung, Currency rEigIst,
                 Currency rEigSoll, Currency rHausIst, Currency rHausSoll, const QString& sPosName) {
    // The opening (1) and closing (15) lines frame the block and are written even with four zeros;
    // other lines need at least one amount.
    const bool bImmer = iOrdnung == 1 || iOrdnung == 15;
    const Currency n;
    if (!bImmer && rEigIst == n && rEigSoll == n && rHausIst == n && rHausSoll == n) return false;
    const AbrOptionen_Typ& o = aLauf.Optionen;
    TIBDataSet& d = neueZeile(aLauf, 2, sText);
    // Taken while the new row is still the current one; RLBlock later addresses the posted row by
    // this number.
    iLetzteNr = ganz(d, QStringLiteral("NR"));
    setGanz(d, QStringLiteral("EAR"), iPosNr);
    // Mirroring at 16 turns the block round: 1 becomes 15, 4 becomes 12 and 15 becomes 1.
    setGanz(d, QStringLiteral("ABRNR"), umgekehrt(o) ? 16 - iOrdnung : iOrdnung);
    // In section 2 the S fields carry target amounts and the K fields actual ones, unlike cost
    // lines, where the S fields hold key values.
    setZahl(d, QStringLiteral("SGESAMT"), rHausSoll);
    setZahl(d, QStringLiteral("SANTEIL"), rEigSoll);
    setZahl(d, QStringLiteral("KGESAMT"), rHausIst);
    setZahl(d, QStringLiteral("KBRUTTOGESAMT"), rHausIst);
    setZahl(d, QStringLiteral("KANTEIL"), rEigIst);
    // A compressed block sums all positions, so the name of a single one would mislead.
    setText(d, QStringLiteral("KBBEZ"), o.CheckBoxPosWEG_RLKomprimiert ? QString() : sPosName, 30);
    d.Post();
    return true;
}

void RLBlock(AbrLauf_Typ& aLauf, const TRuecklagen_Abrechnung& H, const TRuecklagen_Abrechnung& O,
             TDataSet& pos) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const int iNr = posNr(&pos);
    const QString sName = posName(&pos);
    // Counts the lines really written, not those offered; the opening line always makes it at
    // least 1.
    int n = 0;
    auto zeile = [&](const QString& s, int iOrd, Currency eIst, Currency eSoll, Currency hIst,
                     Currency hSoll) {
        if (RLBlockLine(aLauf, s, iNr, iOrd, eIst, eSoll, hIst, hSoll, sName)) ++n;
    };
    zeile(QStringLiteral("Anfangsstand"), 1, O.rAB_IST, O.rAB_Soll, H.rAB_IST, H.rAB_Soll);
    // By booking date the arrears are folded into the contribution line: arrears of 300 and
    // contributions of 1200 show as one line of 1500. Otherwise they stand on a line of their own.
    if (!nachBuchungsdatum(o)) {
        zeile(QStringLiteral("Nachschüsse aus Vorjahren"), 3, O.rGN_Ist, O.rGN_Soll, H.rGN_Ist, H.rGN_Soll);
        zeile(QStringLiteral("Beitragsverpflichtung lt. Wirtschaftsplan"), 3, O.rZuf_Ist, O.rZuf_Soll,
              H.rZuf_Ist, H.rZuf_Soll);
    } else {
        zeile(QStringLiteral("Beitragsverpflichtung lt. Wirtschaftsplan"), 3, O.rZuf_Ist + O.rGN_Ist,
              O.rZuf_Soll + O.rGN_Soll, H.rZuf_Ist + H.rGN_Ist, H.rZuf_Soll + H.rGN_Soll);
    }
    // Special allocations and withdrawals have a single figure, which therefore fills both the
    // actual and the target column.
    zeile(QStringLiteral("Sonderzuführung"), 3, O.rSonderZuf, O.rSonderZuf, H.rSonderZuf, H.rSonderZuf);
    zeile(QStringLiteral("Sonderentnahme"), 3, O.rSonderEntn, O.rSonderEntn, H.rSonderEntn, H.rSonderEntn);
    zeile(QStringLiteral("Rechnungsabgrenzung"), 4, O.rRAP_Ist, O.rRAP_Soll, H.rRAP_Ist, H.rRAP_Soll);
    zeile(QStringLiteral("Entnahme"), 4, O.rEntn, O.rEntn, H.rEntn, H.rEntn);
    // The ten interest and tax positions take the orders 5 to 14, named by POS1NAME to POS10NAME
    // of the current row; those with only zeros leave no line.
    for (int i = 1; i <= 10; ++i)
        zeile(txt(pos, QStringLiteral("POS%1NAME").arg(i)), 4 + i, O.rZinsenZastSoliPos[i],
              O.rZinsenZastSoliPos[i], H.rZinsenZastSoliPos[i], H.rZinsenZastSoliPos[i]);
    // The last line before the closing one.
    if (n > 1) {
        // The last line written so far, whatever its order was, moves next to the closing line. If
        // "Entnahme" (4) came last it gets 14, or 2 when reversed, matching 16 - 14. This must
        // happen before "Endstand" is written, because that call overwrites iLetzteNr. With n at 1
        // only the opening line exists, and it keeps its place.
        TIBSQL u(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        // The rows are already posted, so the change goes through SQL; the table depends on
        // whether the run is a business plan.
        u.SetSQL(QStringLiteral("update %1 set ABRNR = :A where NR = :NR and HAUPT_NR > 0")
                     .arg(aLauf.bWipl ? QStringLiteral("NKDETAIL_WIPL") : QStringLiteral("NKDETAIL")));
        u.ParamByName(QStringLiteral("A")).SetAsInteger(umgekehrt(o) ? 2 : 14);
        u.ParamByName(QStringLiteral("NR")).SetAsInteger(iLetzteNr);
        u.ExecQuery();
    }
    zeile(QStringLiteral("Endstand"), 15, O.rEndstand_Ist, O.rEndStand_Soll, H.rEndstand_Ist,
          H.rEndStand_Soll);
}

void OpenRLLine(AbrLauf_Typ& aLauf, Currency rBetrag, TDataSet& pos) {
    TIBDataSet& d = neueZeile(aLauf, 3, txt(*aLauf.Bewohner, QStringLiteral("KBEZ")));
    setGanz(d, QStringLiteral("EAR"), 15);
    // 10 once pos has run past its last row, as it has when OwnerReserves calls this after the
    // loop; 1 while it still stands on a position.
    setGanz(d, QStringLiteral("ABRNR"), pos.Eof() ? 10 : 1);
    setZahl(d, QStringLiteral("SGESAMT"), 0);
    setZahl(d, QStringLiteral("SANTEIL"), 0);
    setZahl(d, QStringLiteral("KGESAMT"), 0);
    setZahl(d, QStringLiteral("KANTEIL"), rBetrag);
    setText(d, QStringLiteral("KBBEZ"), posName(&pos), 30);
    d.Post();
}

TRuecklagen_Abrechnung mEigentuemerRuecklagen(
    const AbrLauf_Typ& aLauf, int iKNR, const QDate& dtIhrVon, const QDate& dtIhrBis, TIBQuery& pos,
    const std::function<void(const TRuecklagen_Abrechnung&, const TRuecklagen_Abrechnung&)>& aProPosition) {
    TMain_DM& dm = *Main_DM;
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const int iONR = aLauf.K.iONR;
    TRuecklagen_Abrechnung summe;
    pos.Close();
    // The inner join drops positions whose withdrawal account (KENTN) has no row in KONTEN. The
    // order by KONTO_VZ is also the order of the blocks.
    pos.SetSQLIfChanged(QStringLiteral(
        "select rueckpos.*, konten.KKSTNR from rueckpos, konten where rueckpos.onr=KONTEN.onr and "
        "rueckpos.kentn=KONTEN.knr and rueckpos.onr=:ONR order by KONTO_VZ"));
    pos.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    pos.Open();
    for (pos.First(); !pos.Eof(); pos.Next()) {
        const int n = mRuecklagenPosition(ganz(pos, QStringLiteral("KONTO_VZ")));
        const int k = ganz(pos, QStringLiteral("USCHL"));
        // n is 0 when the account is no reserve position. Owners' keys are 50 to 99, and k indexes
        // both the key list and the account's shares below.
        if (n == 0 || k < 50 || k > 99) continue;
        // The house figures are not computed here: the engine must have filled recRLPositionen for
        // this run beforehand.
        const TRuecklagen_Abrechnung& H = AbrEngine->recRLPositionen[n];
        if (alleNull(H)) continue;
        // Two periods go in, the run's and the owner's own, along with the account's share and the
        // total of key k.
        const TRuecklagen_Abrechnung O = mBerechneRuecklagenFuerEigentuemer(
            iONR, iKNR, n, o.dtAbrVon, o.dtAbrBis, dtIhrVon, dtIhrBis, aLauf.rKontoAnteil[k],
            (*aLauf.K.USchlList)[k].rGesamt, dm.AbrVZIBQuery, dm.AbrVZ_ABIBQuery, H);
        mSumRLRec(summe, O);
        // The callback may read the current row of pos but must not move it, since this loop steps
        // on from there. An empty function is skipped and only the sum is built.
        if (aProPosition) aProPosition(H, O);
    }
    return summe;
}

void OwnerReserves(AbrLauf_Typ& aLauf, int iKNR, const QDate& dtIhrVon, const QDate& dtIhrBis) {
    TMain_DM& dm = *Main_DM;
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const int iONR = aLauf.K.iONR;
    TIBQuery pos(&dm.IBDatabase1, &dm.IBTransaction1);
    // Separate blocks are written during the loop, while pos stands on their position; the
    // compressed one has to wait until the sum is complete.
    const bool bBloecke = o.CheckBoxPosWEG_RL && !o.CheckBoxPosWEG_RLKomprimiert;
    const TRuecklagen_Abrechnung summe =
        mEigentuemerRuecklagen(aLauf, iKNR, dtIhrVon, dtIhrBis, pos,
                               [&](const TRuecklagen_Abrechnung& H, const TRuecklagen_Abrechnung& O) {
                                   if (bBloecke) RLBlock(aLauf, H, O, pos);
                               });
    if (o.CheckBoxPosWEG_RL && o.CheckBoxPosWEG_RLKomprimiert)
        RLBlock(aLauf, AbrEngine->recRLSumme, summe, pos);
    if (o.CheckBoxPosWEGOffeneRL && o.CheckBoxPosWEG_RL) {
        // Target less actual allocations over all positions. If the owner paid more than was due
        // the result is negative, fails the threshold and gives no line.
        const Currency rOffen = Gerundet(summe.rZuf_Soll - summe.rZuf_Ist);
        if (rOffen >= Currency::FromRaw(100)) OpenRLLine(aLauf, rOffen, pos);
    }
    // The Swiss rounding applies to the printed line only; the master row below works with the
    // unrounded sum.
    const Currency rEntn = aLauf.K.Land == TLand::Schweiz ? GerundetCH(summe.rEntn) : summe.rEntn;
    ReserveLine(aLauf, QStringLiteral("Entnahmen"), AbrEngine->recRLSumme.rEntn, rEntn);
    ReserveLine(aLauf, QStringLiteral("Zuführung lt. Wirtschaftsplan"),
                nachBuchungsdatum(o) ? AbrEngine->rEigRLSollGesamt : AbrEngine->recRLSumme.rZuf_Soll,
                summe.rZuf_Soll);
    // mEigentuemerRuecklagen leaves the query open for RLBlock and OpenRLLine, so it is closed
    // only after both are done.
    pos.Close();

    // The master row: the reserve amounts belong to the housing money.
    TIBDataSet& m = dm.NKMasterIBDataSet;
    // Without a master row the detail lines already written remain, but no amounts are carried
    // over.
    if (!m.Active() || !m.Locate(QStringLiteral("ONR;KNR"), {iONR, iKNR})) return;
    m.Edit();
    // Adds to what the row already holds, so a second call for the same account would count the
    // reserves twice. With HAUSGANT 1000, HAUSGERG 200, allocations of 300 and no withdrawals, the
    // row ends at 1300 and -100.
    setZahl(m, QStringLiteral("HAUSGANT"),
            Gerundet(betrag(m, QStringLiteral("HAUSGANT")) + summe.rEntn + summe.rZuf_Soll));
    const Currency rErg = Gerundet(betrag(m, QStringLiteral("HAUSGERG")) - summe.rEntn - summe.rZuf_Soll);
    setZahl(m, QStringLiteral("HAUSGERG"), rErg);
    setZahl(m, QStringLiteral("GESERG"), rErg);
    // In a mixed run only accounts from kEigentuemerKontenVon upwards are owners; other accounts
    // keep the closing lines they have.
    if (const TAbrTyp t = aLauf.K.AbrTyp;
        t == TAbrTyp::Eigentuemer || (t == TAbrTyp::EigentuemerUndMieter && iKNR >= kEigentuemerKontenVon)) {
        // A negative result picks the text for additional payments; exactly 0 counts as a credit.
        // Missing lines come out empty, because value() tolerates an index beyond the list.
        const QStringList& memo = rErg < Currency() ? o.ENachzMemo : o.EGuthMemo;
        for (int i = 1; i <= 3; ++i)
            setText(m, QStringLiteral("ABSCHL_ZEILE%1").arg(i), memo.value(i - 1), 120);
    }
    m.Post();
}

void BankHeading(AbrLauf_Typ& aLauf, int) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    // The heading needs the bank option and at least one of the reserve or advance payment
    // sections.
    if (!o.cbBanken || !(o.CheckBoxPosWEG_RL || o.CheckBoxPosVZEIG)) return;
    TIBDataSet& d = neueZeile(aLauf, 5, QStringLiteral("Entwicklung Geldkonten"));
    setGanz(d, QStringLiteral("EAR"), 1);
    setGanz(d, QStringLiteral("ABRNR"), 1);
    setText(d, QStringLiteral("KANRS"), QStringLiteral("000000"));
    d.Post();
}

namespace {

// Key values of a line: total and the account's share of key k, rounded to the run's places.
void schluesselWerte(TIBDataSet& d, const AbrLauf_Typ& aLauf, int k) {
    const int nk = aLauf.K.iAbrNachkommastellen;
    const UschlRec_Typ& s = (*aLauf.K.USchlList)[k];
    // FuelLine uses these rounded values for show only and calculates with the unrounded ones,
    // whereas WiplAdditions reads them back and calculates with them.
    setZahl(d, QStringLiteral("SGESAMT"), GerundetZahl(s.rGesamt, nk));
    setZahl(d, QStringLiteral("SANTEIL"), GerundetZahl(aLauf.rKontoAnteil[k], nk));
    setText(d, QStringLiteral("SEINH"), s.SEinh, 5);
    setText(d, QStringLiteral("SNAME"), s.SBez, 15);
}

// The common ending of an owner cost line: zero lines as the options say, else posted and added to
// the owner's cost shares.
void kostenzeileEnde(AbrLauf_Typ& aLauf, TIBDataSet& d, Currency rKAnteil, Currency rKGesamt) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    // The stricter option looks at the owner's share alone, the milder one wants share and house
    // amount both 0. With neither set, zero lines are kept.
    if ((o.bNullWerteUnterdr && rKAnteil == Currency()) ||
        (!o.bNullWerteUnterdr && o.bNullWertGeskUnterdr && rKAnteil == Currency() &&
         rKGesamt == Currency())) {
        // Removes the row begun by neueZeile; nothing is added to rHausgAnt.
        d.Cancel();
        return;
    }
    d.Post();
    aLauf.rHausgAnt += rKAnteil;
}

} // namespace

void FuelLine(AbrLauf_Typ& aLauf, const QString& sText, Currency rBetrag) {
    const int iIndex = aLauf.Optionen.USchlCBoxItemIndex;
    // The valid indexes 0 to 49 map to the owners' keys 50 to 99.
    if (iIndex < 0 || iIndex > 49) return; // no owners' key chosen
    const int k = 50 + iIndex;
    const UschlRec_Typ& s = (*aLauf.K.USchlList)[k];
    TIBDataSet& d = neueZeile(aLauf, 1, sText);
    setZahl(d, QStringLiteral("KBRUTTOGESAMT"), rBetrag);
    setZahl(d, QStringLiteral("KGESAMT"), rBetrag);
    schluesselWerte(d, aLauf, k);
    // The product stays a fraction and is rounded once at the end. For 1200, a share of 50 in 1000
    // and 73 of 365 days it gives 1200 * 0.05 * 0.2 = 12.00. A key total or run length of 0 yields
    // 0 instead of a division by zero.
    const Currency rAnteil =
        s.rGesamt != 0 && aLauf.iAbrTage != 0
            ? Gerundet(TBruch::Betrag(rBetrag) * AbrEngine->mAnteilBruch(aLauf.rKontoAnteil[k], s.rGesamt) *
                       TBruch(aLauf.iIhrAbrTage) / TBruch(aLauf.iAbrTage))
            : Currency();
    setZahl(d, QStringLiteral("KANTEIL"), rAnteil);
    setZahl(d, QStringLiteral("KBRUTTOANTEIL"), rAnteil);
    setText(d, QStringLiteral("KBEW"), QStringLiteral("N"));
    for (const char* f : {"KKST", "EAR", "SART", "KKLASSE"})
        setGanz(d, QString::fromLatin1(f), 1);
    setZahl(d, QStringLiteral("FESTBPROZ"), 0);
    setText(d, QStringLiteral("KANRS"), QStringLiteral("99999"));
    // Owners' communities use the fixed group 1, other objects the run's own iAbrNr.
    setGanz(d, QStringLiteral("ABRNR"),
            aLauf.K.ObjektArt == TObjektArt::Eigentuemergemeinschaft ? 1 : aLauf.iAbrNr);
    kostenzeileEnde(aLauf, d, rAnteil, rBetrag);
}

void FuelLines(AbrLauf_Typ& aLauf) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    // Applies to German statements with the option set; each amount that is 0 is left out before
    // FuelLine is reached.
    if (aLauf.K.Land != TLand::Deutschland || !o.cbBGHHeiz) return;
    if (o.NumberEditHEIZKOSTEN_WEG_DIFF != Currency())
        FuelLine(aLauf, QStringLiteral("Nicht verbrauchte Brennstoffe"), o.NumberEditHEIZKOSTEN_WEG_DIFF);
    if (o.NumberEditHEIZKOSTEN_WEG_DIFF_ALT != Currency())
        FuelLine(aLauf, QStringLiteral("Abger. nicht verbr. Brennst. VJ"),
                 o.NumberEditHEIZKOSTEN_WEG_DIFF_ALT);
}

void WiplAdditions(AbrLauf_Typ& aLauf) {
    TIBQuery& q = Main_DM->ZufRLWiplIBQuery;
    q.Close();
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(aLauf.K.iONR);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const Currency rKW = betrag(q, QStringLiteral("KWBRUTTO"));
        // Only the amount is tested here, so a line with an amount but an owner's share of 0 is
        // still written.
        if (aLauf.Optionen.bNullWerteUnterdr && rKW == Currency()) continue;
        int k = ganz(q, QStringLiteral("USCHL"));
        // Keeps the index for the key list and the account's shares within the owners' keys.
        if (k < 50 || k > 99) k = 52;
        TIBDataSet& d = neueZeile(aLauf, 1, txt(q, QStringLiteral("KBEZ")));
        setGanz(d, QStringLiteral("EAR"), 4);
        setGanz(d, QStringLiteral("ABRNR"), 4);
        schluesselWerte(d, aLauf, k);
        // The key values of the line (stored at four places).
        const double rSGesamt = zahl(d, QStringLiteral("SGESAMT")),
                     rSAnteil = zahl(d, QStringLiteral("SANTEIL"));
        setZahl(d, QStringLiteral("KGESAMT"), rKW);
        setZahl(d, QStringLiteral("KBRUTTOGESAMT"), rKW);
        // The share exact; the line shows it in cents, the owner's cost shares add it at four places.
        const TBruch rAnteil =
            rSGesamt != 0 && rSAnteil != 0
                ? TBruch::Betrag(rKW) * TBruch::Dezimal(rSAnteil) / TBruch::Dezimal(rSGesamt)
                : TBruch();
        setZahl(d, QStringLiteral("KANTEIL"), Gerundet(rAnteil));
        d.Post();
        // An amount of 100 on a third shows 33.33 but adds 33.3333, so rHausgAnt can differ
        // slightly from the sum of the printed shares.
        aLauf.rHausgAnt += Gerundet(rAnteil, 4);
    }
    q.Close();
}

void OwnerPayments(AbrLauf_Typ& aLauf, int iKNR) {
    TMain_DM& dm = *Main_DM;
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const int iONR = aLauf.K.iONR;
    TIBDataSet& m = dm.NKMasterIBDataSet;
    // Both rows are checked before anything is written, so an account gets either the whole
    // section or none of it. The second Locate also puts vz on the row read below.
    if (!m.Active() || !m.Locate(QStringLiteral("ONR;KNR"), {iONR, iKNR})) return;
    TdxMemData& vz = dm.dxMemDataVZ;
    if (!vz.Active() || !vz.Locate(QStringLiteral("KNR"), iKNR)) return;
    const bool bA = umgekehrt(o);
    // Running number for KANRS: the plan line has 1, each payment c + 1, the sum and the
    // difference follow. Two payments get 000002 and 000003, the sum 000004, the difference
    // 000005.
    int c = 1;
    // In this section SANTEIL holds the housing money without reserves, KGESAMT the reserve part
    // and KANTEIL their sum: 200 and 50 give 250. The row comes back unposted, so each caller must
    // Post it.
    auto zeile = [&](const QString& sText, int iAbrNr, int iNr, Currency rSAnteil, Currency rKGesamt) {
        TIBDataSet& d = neueZeile(aLauf, 4, sText);
        setGanz(d, QStringLiteral("EAR"), 1);
        setGanz(d, QStringLiteral("ABRNR"), iAbrNr);
        setText(d, QStringLiteral("KBBEZ"), QString(), 30);
        setText(d, QStringLiteral("KANRS"), QStringLiteral("%1").arg(iNr, 6, 10, QLatin1Char('0')));
        setZahl(d, QStringLiteral("SGESAMT"), 0);
        setZahl(d, QStringLiteral("SANTEIL"), rSAnteil);
        setZahl(d, QStringLiteral("KGESAMT"), rKGesamt);
        setZahl(d, QStringLiteral("KBRUTTOGESAMT"), rKGesamt);
        setZahl(d, QStringLiteral("KANTEIL"), Gerundet(rSAnteil + rKGesamt));
        return &d;
    };

    // 1. Owed by the business plan: reserves and the rest of the housing money.
    Currency rRLSoll;
    for (int n = 1; n <= 49; ++n)
        rRLSoll += betrag(vz, QStringLiteral("RL%1_SOLL").arg(n));
    rRLSoll = Gerundet(rRLSoll);
    // HG_SOLL includes the reserves, so they are taken out to keep the two columns from
    // overlapping.
    const Currency rHGSoll = Gerundet(betrag(vz, QStringLiteral("HG_SOLL")) - rRLSoll);
    TIBDataSet* d = zeile(QStringLiteral("Gefordert lt. Wirtschaftsplan"), bA ? 5 : 1, c, rHGSoll, rRLSoll);
    setText(*d, QStringLiteral("SEINH"), QString());
    d->Post();

    // 2. The payments of the period.
    const QString sWDatum = !o.bIstVZ && nachBuchungsdatum(o) ? QStringLiteral("N") : QStringLiteral("J");
    TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
    q.SetSQL(QStringLiteral("select * from EINZKAUS(:IONR, :KONTO, :DTVON, :DTBIS, :WDATUM, :OHNESOLL)"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("KONTO")).SetAsInteger(iKNR);
    q.ParamByName(QStringLiteral("DTVON")).SetAsDateTime(o.dtAbrVon.startOfDay());
    q.ParamByName(QStringLiteral("DTBIS")).SetAsDateTime(o.dtAbrBis.startOfDay());
    q.ParamByName(QStringLiteral("WDATUM")).SetAsString(sWDatum);
    q.ParamByName(QStringLiteral("OHNESOLL")).SetAsString(QStringLiteral("J"));
    q.Open();
    Currency rMiete, rBK, rSonderumlage;
    for (; !q.Eof(); q.Next()) {
        const Currency rM = betrag(q, QStringLiteral("MIETE")), rB = betrag(q, QStringLiteral("BK"));
        // Rows marked "J", or with neither MIETE nor BK, get no payment line; their HK goes into
        // the special levy, which stays out of the sum paid.
        if (txt(q, QStringLiteral("ISGN")).trimmed().toUpper() == QStringLiteral("J") ||
            (rM == Currency() && rB == Currency())) {
            rSonderumlage += betrag(q, QStringLiteral("HK"));
            continue;
        }
        rMiete += rM;
        rBK += rB;
        const QDate dt =
            datum(q, sWDatum == QStringLiteral("N") ? QStringLiteral("DATUM2") : QStringLiteral("DATUM"));
        zeile(dt.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + txt(q, QStringLiteral("TEXT")),
              2, c + 1, rM, rB)
            ->Post();
        ++c;
    }
    q.Close();

    // 3. Payments of former owners (statements of the current owners only).
    if (o.CheckBoxWEGAktuelleEig && o.CheckBoxWEGAktuelleEigVisible) {
        Currency rRL;
        for (int n = 1; n <= 49; ++n)
            rRL += betrag(vz, QStringLiteral("RL%1").arg(n));
        // What the account received in total less this owner's own payments. With HG_IST 3000,
        // reserves 600 and own payments of 1400 and 300, the former owners paid 1000 and 300.
        const Currency d1 = Gerundet(betrag(vz, QStringLiteral("HG_IST")) - rMiete - rRL);
        const Currency d2 = Gerundet(rRL - rBK);
        zeile(QStringLiteral("Zahlungen früherer Eigentümer"), 2, c + 1, d1, d2)->Post();
        ++c;
        // Added so that the sum line covers all owners; in that example 2400 and 600, together
        // HG_IST again.
        rMiete += d1;
        rBK += d2;
    }
    // 4.-6.
    zeile(QStringLiteral("Summe Bezahlt"), bA ? 2 : 3, c + 1, Gerundet(rMiete), Gerundet(rBK))->Post();
    // Owed less paid in each column: positive means still owed, negative overpaid.
    zeile(QStringLiteral("Summe \"Gefordert lt. Wirtschaftsplan\" abzüglich \"Summe Bezahlt\""), bA ? 1 : 4,
          c + 2, Gerundet(rHGSoll - rMiete), Gerundet(rRLSoll - rBK))
        ->Post();
    if (rSonderumlage != Currency()) {
        TIBDataSet* s =
            zeile(QStringLiteral("Summe gezahlte Sonderumlage"), bA ? 1 : 5, c + 2, Currency(), Currency());
        // zeile has set KANTEIL to the sum of its two zeros, so the levy is put in afterwards and
        // before Post.
        setZahl(*s, QStringLiteral("KANTEIL"), rSonderumlage);
        s->Post();
    }
}
