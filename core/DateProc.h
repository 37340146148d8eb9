#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

// Dates as German texts ("dd.mm.yyyy", also "d.m.yy") and Julian day numbers.
// Calendar: Julian up to 04.10.1582, Gregorian from 15.10.1582, and a year divisible
// by 4000 is no leap year. Texts that are no numbers count as 0; nothing reports errors.

struct Datum_Typ {
    std::int16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
};

// 1900 for "40".."99", 2000 for "00".."39" (and for a text that is no number).
int CenturyOf2DigitYear(const QString& sYY);

// "d.m.yyyy" -> "mm/dd/yyyy" (day and month padded to two digits; a two-digit year stays two digits).
void NormalizeDateStr(QString& sDate);

// Year, month and day of a normalised text "mm/dd/yyyy" or "mm/dd/yy".
void SplitDateStr(const QString& sDate, Datum_Typ& rDate);

int DateToJulianDay(const Datum_Typ& rDate);
void JulianDayToDate(int iJD, Datum_Typ& rDate);

// "mm/dd/yyyy" -> "dd.mm.yyyy", "mm/dd/yy" -> "dd.mm.yy".
void SwapDayMonth(QString& sDate);

void BlanksToZeros(QString& s);

// Days from sDate2 to sDate1 (add 1 to count both ends).
int DateStrDiff(const QString& sDate1, const QString& sDate2);

// Days from dtVon to dtBis as DateStrDiff counts them on the "dd.mm.yyyy" texts (add 1 to count both
// ends); from 1600 to 3999 the calendar's count, without the texts.
int DateDiffDays(const QDate& dtBis, const QDate& dtVon);

// sDate plus iDays days, as "dd.mm.yyyy" or, for a two-digit year, "dd.mm.yy".
QString DateStrAddDays(const QString& sDate, int iDays);

// Calendar months from dtVon to dtBis, both counted; days are ignored.
int MonthsInclusive(const QDate& dtVon, const QDate& dtBis);
