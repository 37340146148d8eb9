#pragma once
// The fill run of a statement: from the prepared key shares (ABRANTEILE), the advance payments of
// the run (Main_DM->dxMemDataVZ) and the bookings to one statement per resident account in the
// result tables NKDETAIL, NKMASTER, NKGUTNA and NKANPASS. The steps before it (advance payments, key
// totals, the fixed-amount gate, the key shares) are TAbrEngine's and the preparation's; the master
// row, the heating line and the credit/arrears row are written by statement/uAbrZeilen.h.
//
// Everything runs on Main_DM's connection and transaction and the context of Vars (current house
// iAktObj, statement type iAbrTyp, key list, VAT rates).

#include "statement/uAbrLauf.h"

// Writes all statements of the current house for the statement type Vars->iAbrTyp: reads the run
// values (rent-loss risk rate and switch, internal heating VAT rate, Austrian rates, days of the
// period), runs the resident pass for type 1 and restores the arrears selection of
// DM_2->NKNachzIBDataSet afterwards. Other types run no pass. Database errors propagate; the
// closing steps are then skipped.
void mFuelle_Abrechnung(const AbrOptionen_Typ& Optionen);

// One pass over the accounts marked KABRECHNEN = 2: cost-account amounts and house totals first,
// then per account its cost lines, heating line, master row and credit/arrears row; commits
// retaining at the end. Shows the progress window when a QApplication runs. Always true.
bool mKontenAbrechnen(AbrLauf_Typ& aLauf, bool bBewohner);

// First half of the resident pass: stores each cost account's period amounts (OPBETRAG, MAW,
// KGESAMTMITNUML, KGESAMTMITNUMLNETTO, NBK_16KOSTEN) in KONTEN, commits retaining, leaves the
// cost-account list open in Main_DM->TempIBQuery (aLauf.Kostenkonto) and sums the house totals.
void mKostenkontenBetraege(AbrLauf_Typ& aLauf);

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
void mNKDetailPunkteRohWerteSchreiben(int iONR);
