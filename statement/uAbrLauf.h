#pragma once
// The statement options and the run context of one fill run. The fill run (statement/uAbrFuellen.h)
// owns one AbrLauf_Typ for the run and hands it by reference to the statement loop and to every row
// writer: the run values, the values of the current statement account, the running sums of its
// shares, and the current rows of the resident query and of the cost-account query.

#include "platform/db/Value.h"
#include "statement/uAbrAdresse.h"
#include "statement/uAbrKontext.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

class TDataSet;
class TIBQuery;

// The factor from net to gross at the rate rSatz, exact: 1 + 0.19 is 119/100.
inline TBruch mBruttoFaktor(double rSatz) {
    return 1 + TBruch::Dezimal(rSatz);
}

// One row of the owners' VAT grid: the rates (percent) of the six columns and the net amounts of
// the cost account's balance at them.
struct TUstRasterZeile {
    std::array<double, 7> mwst{};    // index 0 unused
    std::array<Currency, 7> netto{};
};

// Options of a statement run, filled by the statement dialog and read (never changed) by the fill.
struct AbrOptionen_Typ {
    int iBKHK = 3;                     // 1 operating costs (KKSTNR 1), 2 heating costs (KKSTNR 2), 3 both
    int iRunden = 10;                  // new advance payments rounded up to a multiple; 0 = unrounded
    bool bNullWerteUnterdr = false;    // "Nullwerte unterdrücken"
    bool bNullWertGeskUnterdr = false; // "Positionen unterdrücken, deren Gesamtkosten und Anteil 0 sind"
    bool bIstVZ = true;                // settle the payments made (else paid plus still open)
    bool bVZSUM = false;
    bool bWEGUST = false; // VAT of owner statements (Austria)
    QDate dtAbrVon, dtAbrBis;
    bool bNurBK = false;      // operating costs only: no own heating costs in the totals, no heating line
    bool bHeizSelbst = false; // OBJEKTE.HEIZEXTERN = 'N'
    Currency rSelbstHeizk;    // the house's own heating costs, gross
    Currency rSelbstHeizkNetto;

    // Taken over from the statement dialog for the row writers.
    TAdressOptionen Adresse;                      // Zusatz texts in the address block (settings)
    QString HeuteMEdit;                           // date of the statements ("Abr. erstellt am:")
    QStringList BEinlMemo, BNachzMemo, BGuthMemo; // introduction, closing text arrears, credit
    QString sHausBericht;
    QString sInternesHeizkostenKonto;
    QString sLEVBank, sLEVBank2;
    bool EigBewCheckBox = false; // the unit's owner is the sender
    bool RechNrCheckBox = false; // invoice numbers (ticked and visible)
    bool RechNrCheckBoxVisible = false;
    std::array<Currency, 5> rIstSonUmlageBetrag{}; // special levy parts 1..5 (index 0 = part 1)
    std::array<int, 5> iSonderUmlageSchl{};
    Currency rGesSonuml; // special levy of all accounts, gross and net
    Currency rGesSonuml_Netto;

    // Owners' statements (types 2 and 3).
    bool CheckBoxPosWEG_RL = false;            // "Entwicklung der Instandhaltungsrücklage"
    bool CheckBoxPosWEG_RLKomprimiert = false; // one block for all positions
    bool CheckBoxPosWEGOffeneRL = false;       // line of the owner's open reserve payments
    bool NichtUmlZuerstCheckBox = false;       // block lines in reverse order (ticked and visible)
    bool NichtUmlZuerstCheckBoxVisible = false;
    bool cbIstVZBDatum = false; // payments by booking date (ticked and visible)
    bool cbIstVZBDatumVisible = false;
    bool cbBanken = false;                        // "Entwicklung der Geldkonten"
    bool CheckBoxPosVZEIG = false;                // the owner's advance payments
    QStringList ENachzMemo, EGuthMemo;            // owners' closing texts: arrears, credit
    bool cbBGHHeiz = false;                       // unconsumed fuel
    Currency NumberEditHEIZKOSTEN_WEG_DIFF;       // its amount this year
    Currency NumberEditHEIZKOSTEN_WEG_DIFF_ALT;   // and settled of last year
    int USchlCBoxItemIndex = -1;                  // owners' key of the fuel lines (50 + index); -1 none
    bool CheckBoxWEGAktuelleEig =
        false; // current owners only: payments of former owners (ticked and visible)
    bool CheckBoxWEGAktuelleEigVisible = false;
    // "WEG: Kosten nach B-Datum lt. Geldflussprinzip auswerten (nicht W-Datum)": the owners' cost
    // accounts by entry date.
    bool CheckBoxWEGBDatumAuswerten = false;
    int iHausGeldPeriode = 1; // months per house-money instalment (new house money of the owners)
    QStringList EEinlMemo;    // owners' introduction
    QString sSpitze;          // 'J': the owners' result is shown as the peak amount
};

class TFruehereZeilen;

// Run context of one fill run.
struct AbrLauf_Typ {
    TAbrKontext K; // house, statement type, country, keys, rates, progress and messages
    AbrOptionen_Typ Optionen;

    // ---- run values ----------------------------------------------------------------------------
    double rMAW = 2.0;               // rent-loss risk rate in percent (INI "MAWagnis"/"MAW")
    bool bMAWagnis = false;          // STATUS.VERWWWW = 'J': rent-loss risk on, on operating costs only
    double rIntHKUstSatz = 0;        // VAT rate of the house's own heating costs in percent (INI "INTHK")
    int iAbrTage = 0;                // days of the statement period, both ends counted
    int iAbrNr = 1;                  // number of the current statement (NKDETAIL.ABRNR)
    bool bWipl = false;              // business-plan tables (statement types 4 and 5)
    bool bBewohner = true;           // resident pass (keys 1..49); owner pass otherwise
    TDataSet* Bewohner = nullptr;    // resident query, positioned on the statement account
    TDataSet* Kostenkonto = nullptr; // cost-account query, positioned on the cost account in hand
    TIBQuery* Eigentuemer = nullptr; // owners of a unit (parameters IONR and IENR) for the sender

    // ---- pass values (cost-account amounts and house totals) -------------------------------------
    bool bAnteilSchluessel = false; // the cost account in hand is allocated by share keys only
    Currency rBKGes;                // gross operating costs of the house (BKGES)
    Currency rHKGes;                // gross heating costs incl. own heating (HKGES)
    Currency rNettoGes;             // net costs of the settled groups (HAUSGES_NETTO)
    Currency rGesMitUml;            // GESAMTMITNUML
    Currency rGesMitUmlNetto;       // GESAMTMITNUMLNETTO
    Currency rHausgGes;             // house money (HAUSGGES); 0 in the resident pass
    // Owner pass: the special-levy reserve accounts of the house (RUECKPOS.KSONDERZUF and
    // KSONDERENTN); their bookings belong to the reserve blocks, they get no cost line.
    std::set<int> SonderRLKonten;
    QString sLetztesKBEW; // KBEW of the last cost account of the list (heating line)
    // Owner pass: the VAT grid by cost account (mKostenkontenBetraegeEigentuemer).
    std::unordered_map<int, TUstRasterZeile> UstRaster;

    // ---- statement account ---------------------------------------------------------------------
    bool bMwstAusw = false;       // VAT shown: MWSTAUSW = 'J'
    double rMwstSatz = 0;         // the resident's rate as a fraction; 0 when not shown
    int iIhrAbrTage = 0;          // own days IHRABRVON..IHRABRBIS, both ends counted
    QDate dtVon16, dtBis16;       // statement period clipped to 01.07.–31.12.2020
    int iAbrTage16Proz = 0;       // and its days (0 without overlap or without VAT shown)
    QDate dtIhrVon16, dtIhrBis16; // own period clipped to the same half-year
    int iIhrAbrTage16Proz = 0;
    std::array<double, 100> rKontoAnteil{}; // share of key 1..99 (ABRANTEILE.S1..S99), index 0 unused
    Currency rHeizK;                        // heating share (ABRANTEILE.HEIZK)
    int iFestbNettoKey = -1;                // key of net fixed amounts of the cost account in hand, -1 none
    // Numbers of NKDETAIL_NR_GEN drawn at once for the lines of the pass (per account one per key
    // slot and one for the heating line); the line writers take them in turn and draw single numbers
    // when they run out.
    int iDetailNrNaechste = 0;
    int iDetailNrLetzte = -1;
    // The house's earlier lines that the resident pass writes over (mFuelle_Abrechnung); none: the
    // lines are inserted.
    TFruehereZeilen* FruehereZeilen = nullptr;

    // ---- inputs read once per pass -------------------------------------------------------------------
    // Allocation exceptions (statement account, excluded cost account) when bAusnahmenMenge; else the
    // cost-line writer asks Main_DM->dxMemDataAusnahmen.
    bool bAusnahmenMenge = false;
    std::set<std::pair<int, int>> Ausnahmen;
    // The house's manager as sender (name, company, street, place, telephone, fax), read by the first
    // master row of the run.
    mutable QStringList Verwalter;
    // The payments query of mZahlungenNettoUst, which every master row asks again: prepared once
    // for the run.
    mutable std::shared_ptr<TIBQuery> Zahlungen;

    // ---- running sums of the statement account (reset per account; rounded where stored) ---------
    Currency rBKAnt;        // operating-cost share, gross
    Currency rBKAntNetto;   // net (Austria)
    Currency rHKAnt;        // heating share, gross
    Currency rHKAntNetto;   // net (Austria)
    Currency rHausgAnt;     // house-money share (HAUSGANT); 0 for residents
    Currency rUstAnt;       // VAT of the lines
    Currency rBKAnt16;      // gross part of the 16 % half-year in the operating-cost share
    Currency rHKAnt16;      // the same in the heating share
    Currency rKGesamtSumme; // sum of the line totals (Austria)
    Currency rUstBK;        // VAT of the shares by operating-cost and heating rate (Austria)
    Currency rUstHK;

    // Resets the running sums before the lines of a statement account.
    void mKontoSummenLoeschen() {
        rBKAnt = rBKAntNetto = rHKAnt = rHKAntNetto = rHausgAnt = rUstAnt = Currency();
        rBKAnt16 = rHKAnt16 = rKGesamtSumme = rUstBK = rUstHK = Currency();
    }
};

// ---- payments at reduced rates (statement/uAbrFuellen_Zahlungen.cpp) ---------------------------

// Adds the statement account's advance payments of the positions iZPos and iZPos2 (11 operating
// costs, 12 heating; the same twice for one) booked at rates other than 19 % to NEUVZ5 (net) and
// NEUVZ6 (VAT) of the master row in hand of Main_DM->NKMasterIBDataSet (which is in insert or edit
// state), each position and rate rounded on its own. Paid amounts when aLauf.Optionen.bIstVZ, else
// the debit positions.
void mZahlungenNettoUst(const AbrLauf_Typ& aLauf, int iZPos, int iZPos2);
