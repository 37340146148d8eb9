#pragma once
// Reserves of owners' associations: the house figures of every reserve position, the bank accounts
// of a position with its interest and tax amounts, and one owner's share of a position.

#include "core/mGlobvars.h"

#include <QDate>

class TIBQuery;
class TIBDataSet;

// Reserve position of an advance-payment account (60100 + 10 × n): n in 1..49, else 0.
int mRuecklagenPosition(int iKontoVZ);

// House figures of every position of the open rueckPos rows (RUECKPOS of house iONR, ordered by
// KONTO_VZ). vz holds the period's payments of the owner accounts (ABR_VZ_BE, open; its BWDATUM
// parameter 'J' means value dates), vzAB the payments before the period summed per KNR, VZPOS and
// GN (open). With bSpeichern the figures are written back to each RUECKPOS row. The reserve's own
// account counts from the reserve's side: additions are credits, so its opening balance is credits
// minus debits.
TRuecklagen_Abrechnung_Alle_Positionen
mAktualisiereRuecklagenPositionGesamtSummen(int iONR, const QDate& dtVon, const QDate& dtBis, bool bSpeichern,
                                            TIBQuery& vz, TIBQuery& vzAB, TIBDataSet& rueckPos);

// Bank accounts of the position on which rueckPos stands (RUECKBKT rows: payment kinds, opening
// balance, additions, withdrawals, closing balance, posted) and its interest and tax amounts into
// recRLGesamt[iRueckPosNr]; with bW (value dates) also the accrual corrections.
void pAktPos500erKonten(int iONR, bool bW, const QDate& dtVon, const QDate& dtBis, TIBDataSet& rueckPos,
                        TRuecklagen_Abrechnung_Alle_Positionen& recRLGesamt, int iRueckPosNr);

// One owner account's share of reserve position iRueckPosNr: its key share rAnteil of the key total
// rGesAnteil, its own period (clipped to the statement period), the house figures recGesamt of the
// position. Former owners of the unit whose ownership ended before this owner's own period carry
// their reserve into this owner's opening balance.
TRuecklagen_Abrechnung mBerechneRuecklagenFuerEigentuemer(int iONR, int iKNR, int iRueckPosNr,
                                                          const QDate& dtVon, const QDate& dtBis,
                                                          const QDate& dtIhrAbrVon, const QDate& dtIhrAbrBis,
                                                          double rAnteil, double rGesAnteil, TIBQuery& vz,
                                                          TIBQuery& vzAB,
                                                          const TRuecklagen_Abrechnung& recGesamt);

// The reserve step of the owner statements (types 2 and 3) of house iONR after the advance payments: payments
// before the period into Main_DM->AbrVZ_ABIBQuery, the house figures of all positions (stored in
// RUECKPOS) into AbrEngine->recRLPositionen, their sum into recRLSumme and the withdrawals into
// rGesamtEntRL. Main_DM->AbrVZIBQuery must hold the period's payments.
void mRuecklagenPruefen(int iONR, const QDate& dtAbrVon, const QDate& dtAbrBis);
