#pragma once
// Row writers of the statement loop for the statement account in hand: the line of the house's own
// heating (NKDETAIL), the master row (NKMASTER) with its adjustment rows (NKANPASS) and the special
// levy, and the credit/arrears row (NKGUTNA). They read the run context, the current row of the
// resident query (aLauf.Bewohner) and the account's row of Main_DM->dxMemDataVZ; the result datasets
// of Main_DM and DM_2 are open for the current house (Vars->iAktObj). Database errors propagate.
//
// A division by a total of 0 (key total, days, degree days) charges nothing: no amount written by
// these routines is infinite or not a number.

#include "statement/uAbrLauf.h"

#include <QString>

class TDataSet;

// The line "Heizkosten siehe Heizk.-Abr." with the account's heating share aLauf.rHeizK, when the
// house produces its own heating (Optionen.bHeizSelbst) and heating is settled (not Optionen.bNurBK).
// Adds the share to the running sums; the zero-line options may drop the line itself.
void mHeizkostenZeileSchreiben(AbrLauf_Typ& aLauf);

// Appends and posts the NKMASTER row of the statement account: periods, house totals, shares,
// rent-loss risk, VAT, advance payments, results, new monthly advance payments (with their NKANPASS
// rows), address block, sender, letter lines and current rent. Commits retaining after the address
// block. Needs the run's owners query aLauf.Eigentuemer (owners of a unit, parameters IONR and IENR)
// and the open Main_DM->VorauszIBDataSet.
void mNKMasterZeileSchreiben(AbrLauf_Typ& aLauf);

// Writes, replaces or removes the NKGUTNA row of account iKNR from its master row through
// DM_2->NKNachzIBDataSet: costs, advance payments (gross with VAT shown), result; a result of 0
// keeps no row. Nothing happens without a master row.
void mNKGutNaZeileSchreiben(const AbrLauf_Typ& aLauf, int iKNR);

// Writes or replaces the NKANPASS row (current house, iKNR, iArt: 1 operating costs, 2 heating) with
// the proposed monthly advance payment rBetrag; only for a unit's current resident (account ending
// in 00). NAME comes from the master row in hand, the flat from the resident query.
// sRuecklBez (empty for kinds 1 and 2) goes to RUECKLBEZ.
void mNKAnpassZeileSchreiben(const AbrLauf_Typ& aLauf, int iArt, int iKNR, Currency rBetrag,
                             const QString& sRuecklBez = QString());

// Special levy of an owner statement (statement types 2 and 3) into SONUML_GESAMT, SONUML_ANTEIL and
// SONUML_UST of the master row in hand; other types and a levy of 0 leave the row as it is.
void mSonderumlageSchreiben(AbrLauf_Typ& aLauf);

// ---- owners' statements (statement/uAbrZeilen_EigMaster.cpp) --------------------------------------

// The NKMASTER row of an owner account (owner pass, statement types 2 to 5; types 4 and 5 write
// NKMASTER_WIPL through the same dataset): periods, house totals, the house-money share and its
// results, graduated and new house money, special levy, the owner's reserve payments owed and paid,
// the house's totals, address block, sender and the owners' letter texts, and the house-money
// adjustment rows (mNKAnpassHausgeldSchreiben). mNKMasterZeileSchreiben calls it when
// !aLauf.bBewohner. Commits nothing.
void mNKMasterEigZeileSchreiben(AbrLauf_Typ& aLauf);

// The house-money adjustment of owner account iKNR (ending in 00; its master row in hand) with the
// new house money rHGNeuVZ: removes its kind 3, writes kind 18 "Anteil Kosten und Lasten" (the new house
// money without the reserve parts) and per reserve position with an account its part (kind = account − 59900,
// "Anteil " + the position's name). Business plans write none.
void mNKAnpassHausgeldSchreiben(const AbrLauf_Typ& aLauf, int iKNR, Currency rHGNeuVZ);

// One owner adjustment row with a reserve text, for the statement account of the master row in hand.
void mNKAnpassRLZeileSchreiben(const AbrLauf_Typ& aLauf, int iArt, const QString& sRuecklBez, Currency rBetrag);

// RL1..RL49 of the credit row g (in edit or insert state) of owner account iKNR: paid minus owed per
// reserve position (dxMemDataVZ) when payments made are settled, else 0.
void mNKGutNaEigRLSchreiben(const AbrLauf_Typ& aLauf, TDataSet& g, int iKNR);

// Degree days (per mille of a year) of the months m1 to m2, across the year end when m2 < m1.
double mGradtage(int m1, int m2);

// A bank line of the statement: the parts that have a value, each after its label ("IBAN ", "BIC "),
// joined by ", ".
QString mBankZeile(std::initializer_list<std::pair<QString, QString>> teile);
