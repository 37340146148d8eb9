#pragma once
// The fill run of a statement: from the prepared key shares (ABRANTEILE), the advance payments of
// the run (Main_DM->dxMemDataVZ) and the bookings to one statement per resident account in the
// result tables NKDETAIL, NKMASTER, NKGUTNA and NKANPASS. The steps before it (advance payments, key
// totals, the fixed-amount gate, the key shares) are TAbrEngine's and the preparation's; the master
// row, the heating line and the credit/arrears row are written by statement/uAbrZeilen.h.
//
// Everything runs on Main_DM's connection and transaction and reads the run context (house,
// statement type, key list, VAT rates) handed down from the entry point; every step owns its queries.

#include "statement/uAbrLauf.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

// Writes all statements of the house K.iONR for the statement type K.AbrTyp: reads the run
// values (rent-loss risk rate and switch, internal heating VAT rate, Austrian rates — reported through
// K.SaetzeOesterreichGelesen —, days of the
// period), runs the passes of the statement type (1: residents; 2: owners, then residents; 3:
// owners, and with house kind 2 residents per owner account; 4: owners; 5: owners, then residents
// per owner account; the business plans 4 and 5 into NKMASTER_WIPL/NKDETAIL_WIPL) and restores the
// arrears selection of DM_2->NKNachzIBDataSet afterwards. Other types run no pass. Database errors
// propagate; the closing steps are then skipped.
// With fruehere, the resident pass writes its lines over the house's earlier ones (see
// TFruehereZeilen); the caller deletes the rest afterwards.
void mFuelle_Abrechnung(const TAbrKontext& K, const AbrOptionen_Typ& Optionen,
                        TFruehereZeilen* fruehere = nullptr);

// The earlier NKDETAIL lines of a house, replaced in place by a run instead of deleted and inserted
// anew (fewer pages to write). A posted line of an account takes the account's lowest earlier number
// not yet taken and is written over that row (not at all when the row holds the line's values
// already); when none is left it keeps the new number drawn for
// it. The numbers of an account follow the order of its lines, so the taken ones keep that order and
// the new ones, drawn later, sort after them.
class TFruehereZeilen {
public:
    // Looks whether house iONR has earlier lines; their rows are read later, a range of accounts at a
    // time, as the run's lines ask for them.
    explicit TFruehereZeilen(int iONR);
    // True when no earlier line of the house has a number above the generator's: the numbers it hands
    // out from now on lie above every earlier one (else a new number could be one of the earlier
    // lines' and write over it).
    bool NeueNummernDarueber() const;
    // The house has earlier lines.
    bool Vorhanden() const { return m_bVorhanden; }
    // The columns read of the earlier rows (a select list of table sTabelle) and the places of NR and
    // KNR in it; without them only the numbers are read.
    void Spalten(const QString& sTabelle, const QString& sSpalten, int iNrSpalte, int iKnrSpalte);
    // The number for a posted line of account iKNR; none when the account has none left.
    std::optional<int> Nimm(int iKNR);
    // The earlier row of number iNR in the columns given, while its range of accounts is the one last
    // read with its rows; else null.
    const std::vector<TValue>* Zeile(int iNR) const;
    // Whether a line compared with its earlier row was equal to it: where few are, the next ranges
    // are read without their rows (their lines are written without a comparison).
    void Verglichen(bool bGleich);
    // Deletes the earlier lines no posted line took (accounts with fewer lines, accounts not in the
    // run).
    void RestLoeschen();

private:
    struct Konto {
        std::vector<int> nr; // ascending
        size_t genommen = 0;
    };
    // Reads the earlier rows of the accounts above m_iGelesenBis up to iBis; bSpanneAnpassen: the
    // number of rows read sets the next range.
    void lesen(int64_t iBis, bool bNurNummern, bool bSpanneAnpassen);
    // The numbers alone of the accounts above m_iGelesenBis up to iBis.
    void nummernLesen(int64_t iBis);
    int m_iONR;
    bool m_bVorhanden = false;
    int64_t m_iGelesenBis;    // the accounts up to here are read (-INT_MAX: none)
    int64_t m_iSpanne = 6400; // accounts' number range read at a time
    QString m_sTabelle = QStringLiteral("NKDETAIL");
    QString m_sSpalten = QStringLiteral("NR, KNR");
    int m_iNrSpalte = 0, m_iKnrSpalte = 1;
    std::unordered_map<int, Konto> m_konten;
    std::unordered_map<int, std::vector<TValue>> m_zeilen; // number -> columns, of the last range read
    size_t m_nVerglichen = 0, m_nGleich = 0; // lines compared in the last range read with its rows
    int m_iOhneZeilen = 0;                   // ranges still to be read without their rows
    bool m_bZuletztNurNummern = false;       // the last range was read without its rows
};
// The run values of the INI file for house iONR on the day dtHeute: the rent-loss risk rate
// ("MAWagnis"/"MAW", default 2) and the VAT rate of the house's own heating costs ("INTHK"/house
// number, default 19, 16 in the second half of 2020; a text that is no number gives 0).
void mLaufIniWerte(int iONR, const QDate& dtHeute, double& rMAW, double& rIntHKUstSatz);

// One pass over the accounts marked KABRECHNEN = 2: cost-account amounts and house totals first,
// then per account its cost lines, heating line, master row and credit/arrears row; commits
// retaining at the end. Reports an account at a time through K.Fortschritt. Always true.
// bBewohner false: the owner pass (owner accounts, cost accounts KBEW = 'N', owners' keys 50..99,
// the owner lines of statement/uAbrZeilen_Eigentuemer.h). bBewohner true for the statement types 3
// and 5: the owner accounts in the order of unit and ownership, on the resident keys with the
// shares of their units' residents, added to the owner's house money (no master row of its own).
bool mKontenAbrechnen(AbrLauf_Typ& aLauf, bool bBewohner);

// Shares of one account: keys 1..99 (index 0 unused) and the heating share.
struct TKontoAnteile {
    std::array<double, 100> s{};
    Currency rHeizK;
};
// The ABRANTEILE rows of the current house by account: the columns S<iSchlVon>..S<iSchlBis> and
// HEIZK (WIPLHEIZK for business plans).
std::unordered_map<int, TKontoAnteile> mKontoAnteileLesen(const TAbrKontext& K, bool bWipl, int iSchlVon,
                                                          int iSchlBis);
// True when every key of the cost account k with a positive percentage is valid and of type 1 or 2
// (an account without a first percentage is judged by its second key).
bool mNurAnteilSchluessel(const TAbrKontext& K, TDataSet& k);

// ---- owner passes (statement/uAbrFuellen_Eigentuemer.cpp) ----------------------------------------

// First half of the owner pass: the USTSAETZE row and the run's six rates, the cost accounts KKSTNR
// 1, KBEW 'N' (types 4 and 5 in their own order) with the balance split by rate (KONTOSALDO_UST) in
// KONTEN and the VAT grid aLauf.UstRaster, the house totals and the house money (rHausgGes), the
// special-levy reserve accounts. Leaves the cost-account list open in konten (the pass's query);
// commits nothing.
void mKostenkontenBetraegeEigentuemer(AbrLauf_Typ& aLauf, TIBQuery& konten);
// The own period of an owner row (owner query): IHRABRVON..IHRABRBIS, else its ownership
// EZBEGINN..EZENDE, clipped to dtVon..dtBis; false when they do not overlap.
bool mEigenerZeitraum(TDataSet& q, const QDate& dtVon, const QDate& dtBis, QDate& dtIhrVon, QDate& dtIhrBis);
// The lines of one owner account in the order of the owner pass.
void mEigentuemerZeilen(AbrLauf_Typ& aLauf, int iKNR, const QDate& dtEigVon, const QDate& dtEigBis);
// Per marked owner account: the resident shares (keys 1..49, heating) of its unit's resident
// accounts whose own period overlaps the owner's; fixed shares (key type 1) belong to the unit and
// count once, the other shares add up.
std::unordered_map<int, TKontoAnteile> mBewohnerAnteileJeEigentuemer(const TAbrKontext& K, const QDate& dtVon,
                                                                     const QDate& dtBis, bool bWipl);
// Adds rAnteil to the house money of owner account iKNR's master row (HAUSGANT, and out of
// HAUSGERG and GESERG) and sets the new house money HGNEUVZ from the whole house money.
void mHausgeldNeuSchreiben(const AbrLauf_Typ& aLauf, int iKNR, Currency rAnteil);
// New house money per instalment: rAnteil / days of the period (365 for 366) × 365 / 12 × months
// per instalment, rounded up to Optionen.iRunden; 0 without days.
Currency mNeuesHausgeld(const AbrLauf_Typ& aLauf, Currency rAnteil);
// Owners' association statement of house kind 2: the residents' advance payments of the period
// (ABRECHNUNG_VZ, amounts owed) added to AbrEngine->rEigHGSollGesamt.
void mBewohnerVZZumHausgeld(const TAbrKontext& K, const AbrOptionen_Typ& Optionen);

// The resident pass's list of cost accounts of house iONR (KBEW 'J', the cost groups of opt.iBKHK), open.
void mKostenkontenOeffnen(TIBQuery& konten, int iONR, const AbrOptionen_Typ& opt);
// The gross period amount the resident pass distributes of the cost account at the current row of
// konten (what it stores in OPBETRAG): for an account of share keys alone its balance of the period,
// else the amount the account holds.
Currency mKostenkontoBrutto(const TAbrKontext& K, const AbrOptionen_Typ& opt, TDataSet& konten);

// First half of the resident pass: stores each cost account's period amounts (OPBETRAG, MAW,
// KGESAMTMITNUML, KGESAMTMITNUMLNETTO, NBK_16KOSTEN) in KONTEN, leaves the cost-account list open
// in konten (the pass's query) and sums the house totals.
void mKostenkontenBetraege(AbrLauf_Typ& aLauf, TIBQuery& konten);
// Remembers KBEW of the last cost account of the freshly opened list and stands on its first row.
void mLetztesKBEWMerken(AbrLauf_Typ& aLauf, TDataSet& konten);

// One key slot of a cost account: the key, the slot (1 or 2) and its percentage.
struct TKontoSchluessel {
    int iSchl = 0, iNr = 0;
    double rProz = 0;
};
// The key slots of the cost account k that a pass over residents (bBewohner) or owners writes cost
// lines for: a positive percentage and a valid key number; returns how many, in slot order.
int mKostenkontoSchluessel(const TAbrKontext& K, TDataSet& k, bool bBewohner,
                           std::array<TKontoSchluessel, 2>& aSchl);
// The key iSchlNr (0 and -1 count as key 1) has a house total of 0: a cost line on it charges nothing.
bool mSchluesselOhneSumme(const TAbrKontext& K, int iSchlNr);

// The cost lines of the cost account in hand (aLauf.Kostenkonto) for the statement account in hand
// (aLauf.Bewohner): one line per key slot with a positive percentage and a valid key number.
void mKostenkontoUmlegen(AbrLauf_Typ& aLauf);

// Appends one NKDETAIL line for key iSchlNr (0 and -1 count as key 1) in slot iNr (1 or 2) with
// rProz percent of the cost account's amounts, adds the share to the running sums of aLauf (unless
// an allocation exception takes it out again) and posts it unless the zero-line options drop it.
// A key whose house total is 0 charges nothing.
void mKostenzeileSchreiben(AbrLauf_Typ& aLauf, int iSchlNr, int iNr, double rProz);

// Replaces share and total of the lines of the used type-2 key named "Punkte" by the accounts' raw
// points (ANTEILE) and the raw total of the listed accounts; commits retaining and reopens
// Main_DM->NKDetailIBDataSet when it is open. Nothing happens without such a key.
void mNKDetailPunkteRohWerteSchreiben(const TAbrKontext& K);
