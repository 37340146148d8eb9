#pragma once
// Helpers shared by the source files of the statement preparation.

#include "platform/db/IBQuery.h"
#include "statement/uAbrKontext.h"

#include <QDate>
#include <QString>

namespace abr_intern {

// Sets a date parameter; a null date gives NULL.
void setDate(TIBQuery& q, const QString& name, const QDate& d);
// A date read from a field; NULL gives a null date.
QDate dateOf(TField& f);
// True when the period has two dates and does not end before it begins.
bool periodeGueltig(const QDate& dtVon, const QDate& dtBis);
// Tells the user that nothing is booked for an empty or reversed period.
void meldeUngueltigePeriode(const TAbrMeldungen& m);
// x, or 0 when x is infinite or not a number.
double endlich(double x);
// A query on the main connection and transaction.
void aufHauptverbindung(TIBQuery& q, const char* name);

// Hourglass pointer while the object lives (only with a GUI application).
class TSanduhr {
public:
    TSanduhr();
    ~TSanduhr();
    TSanduhr(const TSanduhr&) = delete;
    TSanduhr& operator=(const TSanduhr&) = delete;

private:
    bool m_aktiv = false;
};

} // namespace abr_intern
