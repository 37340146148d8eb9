#pragma once
// Helpers shared by the source files of the statement preparation.

#include "platform/db/IBQuery.h"
#include "statement/uAbrKontext.h"
#include "statement/uBuchungsbestand.h"

#include <QDate>
#include <QString>

struct OPZuordnung_Typ;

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

// The bank's booking account of the house (OBJBANKEN), 0 when there is none.
int objektBankKNR(int iONR, int iBankNr);

// The columns the writers set (BNR and the references OPNR, SPLITNR aside): a part of a debit
// position (mSollstellungBuchen), a payment (mBuchungSchreiben on the sides of z), a year-end booking
// (mJahresendbuchung) and a household-services row (mHDBuchSchreiben, without BNR and NR).
TSollZeile sollstellungsteilZeile(const TAbrKontext& K, int iONR, int iKNR, int iKHaben, const QDate& dtDatum,
                                  Currency rBetrag, double rMwst, const QString& sText, int iLastBank,
                                  const QString& sLastschrift);
TSollZeile zahlungsZeile(const TAbrKontext& K, const OPZuordnung_Typ& z, const QDate& dtDatum,
                         Currency rBetrag, double rMwst, int iArtOP, int iKNROP, double rMwstOP, int iGN,
                         const QString& sNichtUmlegen, int iLBNR, const QString& sText);
TSollZeile jahresendbuchungsZeile(const TAbrKontext& K, int iInklGew, int iKNR, const QDate& dtDatum,
                                  Currency rKosten, Currency rNetto);
TSollZeile hdZeile(const QString& sText, Currency rGesamt, Currency rLohn);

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
