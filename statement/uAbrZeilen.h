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

// The line "Heizkosten siehe Heizk.-Abr." with the account's heating share aLauf.rHeizK, when the
// house produces its own heating (Optionen.bHeizSelbst) and heating is settled (not Optionen.bNurBK).
// Adds the share to the running sums; the zero-line options may drop the line itself.
void mHeizkostenZeileSchreiben(AbrLauf_Typ& aLauf);

// Appends and posts the NKMASTER row of the statement account: periods, house totals, shares,
// rent-loss risk, VAT, advance payments, results, new monthly advance payments (with their NKANPASS
// rows), address block, sender, letter lines and current rent. Commits retaining after the address
// block. Needs the run's Main_DM->Temp7IBQuery (owners of a unit, parameters IONR and IENR) and the
// open Main_DM->VorauszIBDataSet.
void mNKMasterZeileSchreiben(AbrLauf_Typ& aLauf);

// Writes, replaces or removes the NKGUTNA row of account iKNR from its master row through
// DM_2->NKNachzIBDataSet: costs, advance payments (gross with VAT shown), result; a result of 0
// keeps no row. Nothing happens without a master row.
void mNKGutNaZeileSchreiben(const AbrLauf_Typ& aLauf, int iKNR);

// Writes or replaces the NKANPASS row (current house, iKNR, iArt: 1 operating costs, 2 heating) with
// the proposed monthly advance payment rBetrag; only for a unit's current resident (account ending
// in 00). NAME comes from the master row in hand, the flat from the resident query.
void mNKAnpassZeileSchreiben(const AbrLauf_Typ& aLauf, int iArt, int iKNR, double rBetrag);

// Special levy of an owner statement (statement types 2 and 3) into SONUML_GESAMT, SONUML_ANTEIL and
// SONUML_UST of the master row in hand; other types and a levy of 0 leave the row as it is.
void mSonderumlageSchreiben(AbrLauf_Typ& aLauf);

// Degree days (per mille of a year) of the months m1 to m2, across the year end when m2 < m1.
double mGradtage(int m1, int m2);
