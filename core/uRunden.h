#pragma once

#include <QString>

// Rounding of amounts and the text forms of account numbers.
// Amounts round half away from zero on their decimal value, the rule the data layer applies when a
// double is stored into a NUMERIC column. The routines below take doubles and forward to the one
// rounding of amounts, Gerundet and GerundetCH (platform/db/Value.h); code that holds amounts calls
// those directly.

// X rounded to an integer, half away from zero (Trunc(x) + Trunc(2 * Frac(x)) in extended precision).
long double RoundUp(long double X);

// Value rounded to nk decimal places: 1.005 gives 1.01 at 2 places.
long double RoundX(long double Value, int nk);

// r rounded to 2 places: 2.675 gives 2.68, 0.285 gives 0.29, -0.125 gives -0.13.
double MyRound(double r);

// The magnitude rounded to cents and then up to the next multiple of 0.05; the sign is kept.
double MyCHRound(double rBetrag);

// Display form of an account number: "01200" below 100000, "B.000.99" for 100099 and on
// ("B" below 200000, "E" below 300000, "S" above).
QString mGetKontoStr(int iKNR);

// Digits of a display form ("B.000.99" gives "100099").
QString mPunktRaus(const QString& s);

// True when the account number ends in "00" (a unit's current-resident account).
bool CheckWechsel(int pKNR);

// Unit of a resident or owner account; iENr -1 below 100000 (bAlt then unchanged).
// bAlt: a former resident's or an owner's account (the last two digits are not 00).
void mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr);

// Position of an advance-payment account.
int mGetPos(int iKNR);
