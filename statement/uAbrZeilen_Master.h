#pragma once
// Pieces of the master row that the tenant and the owner writer share (statement/uAbrZeilen.cpp).

#include "statement/uAbrLauf.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TDataSet;

namespace abrzeilen {

// The date of the date field "Abr. erstellt am:" (dd.mm.yyyy); invalid when it is no date.
QDate heuteDatum(const AbrOptionen_Typ& o);

// The head of the master row r (in insert state) of the statement account on the current row of q:
// keys, former account, own period, contact, periods and days, house text. bAlt and iENr return
// what the account number says (former account, unit). An account query without EMAIL_JA (the
// owners') carries no consent mark: its e-mail address is taken as it stands.
void masterKopf(const AbrLauf_Typ& aLauf, TDataSet& q, TDataSet& r, bool& bAlt, int& iENr);

// House totals and the house-money share of the run into r.
void hausSummen(const AbrLauf_Typ& aLauf, TDataSet& r);

// The rate shown (MWSTAUS, percent), net total, currency symbol.
void mwstUndWaehrung(const AbrLauf_Typ& aLauf, TDataSet& r);

// The house's manager as sender.
void verwalterAlsAbsender(const AbrLauf_Typ& aLauf, TDataSet& r);

// Introduction lines from einl, closing lines from abschluss (three each, 120 characters).
void briefZeilen(TDataSet& r, const QStringList& einl, const QStringList& abschluss);

// Main_DM->dxMemDataVZ on the row of iKNR; false when the run has none.
bool vzZeile(int iKNR);

// a / b; 0 when b is 0 or the quotient is not a finite number.
double teile(double a, double b);

} // namespace abrzeilen
