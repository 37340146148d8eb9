/*
 * Turns German date texts into Julian day numbers and back, so that days can be added and
 * subtracted as plain integers. A text goes through NormalizeDateStr into a month-first form with
 * fixed positions, SplitDateStr reads it into a Datum_Typ, and DateToJulianDay makes the number;
 * JulianDayToDate goes the other way. The order matters, because SplitDateStr reads by position
 * and needs the normalised form. No function keeps state between calls.
 */
#include "core/DateProc.h"

#include <cstdint>

namespace {

int toNum(const QString& s) {
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

// Rounds toward minus infinity where C++ division cuts toward zero: floorDiv(-1, 4) is -1, not 0.
// b must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

QString pad(const QString& s, int width) {
    return s.rightJustified(width, QLatin1Char('0'));
}

// Text up to the first point and the rest behind it; without a point the head is empty.
void cutAtPoint(const QString& s, QString& head, QString& rest) {
    // Without a point p is -1, so mid(0) gives the whole text as the rest.
    const qsizetype p = s.indexOf(QLatin1Char('.'));
    head = p < 0 ? QString() : s.left(p);
    rest = s.mid(p + 1);
}

const int kFirstGregorianDay = 2299161; // 15.10.1582

} // namespace

int CenturyOf2DigitYear(const QString& sYY) {
    return toNum(sYY) > 39 ? 1900 : 2000;
}

// "1.2.24" becomes "02/01/24". Parts longer than the width stay as they are, so a four-digit year
// passes unchanged.
void NormalizeDateStr(QString& sDate) {
    QString day, month, rest, year;
    cutAtPoint(sDate, day, rest);
    cutAtPoint(rest, month, year);
    sDate = pad(month, 2) + QLatin1Char('/') + pad(day, 2) + QLatin1Char('/') + pad(year, 2);
}

void SplitDateStr(const QString& sDate, Datum_Typ& rDate) {
    rDate.Month = static_cast<std::uint8_t>(toNum(sDate.mid(0, 2)));
    rDate.Day = static_cast<std::uint8_t>(toNum(sDate.mid(3, 2)));
    // Eight characters mean a two-digit year: "02/01/85" gives 1985. Every other length is read as
    // a full year from position 6.
    if (sDate.size() == 8) {
        const QString yy = sDate.mid(6, 2);
        rDate.Year = static_cast<std::int16_t>(toNum(yy) + CenturyOf2DigitYear(yy));
    } else {
        rDate.Year = static_cast<std::int16_t>(toNum(sDate.mid(6, 4)));
    }
}

int DateToJulianDay(const Datum_Typ& rDate) {
    std::int64_t y = rDate.Year;
    std::int64_t m = rDate.Month;
    const std::int64_t d = rDate.Day;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the year's end.
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    // There is no year 0, so negative years shift by one: -1 + 4717 equals 0 + 4716.
    const std::int64_t epoch = y < 0 ? 4717 : 4716;
    const std::int64_t j = floorDiv(1461 * (y + epoch), 4) + floorDiv(153 * (m + 1), 5) + d - 1524;
    // C++ integer division truncates toward zero, as intended here.
    const std::int64_t g = j + 2 - y / 100 + y / 400 - y / 4000;
    // j is the Julian calendar's number, g the Gregorian one. 1.1.2000 gives j = 2451558 and g =
    // 2451558 + 2 - 19 + 4 = 2451545.
    return static_cast<int>(g >= kFirstGregorianDay ? g : j);
}

void JulianDayToDate(int iJD, Datum_Typ& rDate) {
    std::int64_t a = iJD;
    // Adds back the leap days the Gregorian calendar drops, so that the steps below need only the
    // Julian rule: 2451545 becomes 2451545 + 12 + 3 - 2 = 2451558.
    if (iJD >= kFirstGregorianDay) {
        const std::int64_t n = std::int64_t(iJD) - 1721120;
        const std::int64_t k = n / 1460969; // 4000-year cycles
        const std::int64_t r = n % 1460969;
        const std::int64_t c = r / 146097; // 400-year cycles
        const std::int64_t r2 = r % 146097;
        // The last day of a 400-year cycle would give 146096 / 36524 = 4, a fifth century, so it
        // is held at 3.
        const std::int64_t x = r2 == 146096 ? 3 : r2 / 36524; // centuries
        a = iJD + 31 * k + 3 * c + x - 2;
    }
    const std::int64_t b = a + 1524;
    const std::int64_t cc = floorDiv(20 * b - 2442, 7305);
    const std::int64_t e = b - floorDiv(1461 * cc, 4);
    const std::int64_t f = floorDiv(e * 10000, 306001);
    const std::int64_t day = e - floorDiv(f * 306001, 10000);
    const std::int64_t month = f >= 14 ? f - 13 : f - 1;
    std::int64_t year = month > 2 ? cc - 4716 : cc - 4715;
    if (year < 1) --year; // there is no year 0
    rDate.Year = static_cast<std::int16_t>(year);
    rDate.Month = static_cast<std::uint8_t>(month);
    rDate.Day = static_cast<std::uint8_t>(day);
}

void SwapDayMonth(QString& sDate) {
    QString s = sDate.mid(3, 2) + QLatin1Char('/') + sDate.mid(0, 2) + QLatin1Char('/') + sDate.mid(6, 4);
    if (s.size() >= 3) s[2] = QLatin1Char('.');
    if (s.size() >= 6) s[5] = QLatin1Char('.');
    sDate = s;
}

void BlanksToZeros(QString& s) {
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
}

int DateStrDiff(const QString& sDate1, const QString& sDate2) {
    QString s1 = sDate1, s2 = sDate2;
    NormalizeDateStr(s1);
    NormalizeDateStr(s2);
    Datum_Typ d1, d2;
    SplitDateStr(s1, d1);
    SplitDateStr(s2, d2);
    return DateToJulianDay(d1) - DateToJulianDay(d2);
}

int DateDiffDays(const QDate& dtBis, const QDate& dtVon) {
    // Within these years the Julian day numbers above are the Gregorian calendar's.
    const auto gregorianisch = [](const QDate& d) { return d.isValid() && d.year() >= 1600 && d.year() <= 3999; };
    // QDate has a leap day in the year 4000 and DateToJulianDay has none, so dates outside the
    // range take the way through the texts.
    if (gregorianisch(dtBis) && gregorianisch(dtVon)) return static_cast<int>(dtVon.daysTo(dtBis));
    const QString f = QStringLiteral("dd.MM.yyyy");
    return DateStrDiff(dtBis.toString(f), dtVon.toString(f));
}

QString DateStrAddDays(const QString& sDate, int iDays) {
    // Adding nothing returns the text as given, unpadded: "1.2.24" stays "1.2.24".
    if (iDays == 0) return sDate;
    QString s = sDate;
    NormalizeDateStr(s);
    const bool fourDigits = s.size() == 10;
    Datum_Typ d;
    d.Month = static_cast<std::uint8_t>(toNum(s.mid(0, 2)));
    d.Day = static_cast<std::uint8_t>(toNum(s.mid(3, 2)));
    if (fourDigits) {
        d.Year = static_cast<std::int16_t>(toNum(s.mid(6, 4)));
    } else {
        const QString yy = s.mid(6, 2);
        d.Year = static_cast<std::int16_t>(toNum(yy) + CenturyOf2DigitYear(yy));
    }
    JulianDayToDate(DateToJulianDay(d) + iDays, d);

    QString year;
    if (fourDigits) {
        year = QString::number(d.Year).rightJustified(4, QLatin1Char(' '));
    } else {
        // Two digits also when the result leaves the century of the input (31.12.99 + 1 = 01.01.00).
        year = QString::number(((d.Year % 100) + 100) % 100).rightJustified(2, QLatin1Char(' '));
    }
    QString result = QString::number(d.Day).rightJustified(2, QLatin1Char(' ')) + QLatin1Char('.') +
                     QString::number(d.Month).rightJustified(2, QLatin1Char(' ')) + QLatin1Char('.') + year;
    // The parts were padded with blanks; " 1. 1.00" becomes "01.01.00".
    BlanksToZeros(result);
    return result;
}

int MonthsInclusive(const QDate& dtVon, const QDate& dtBis) {
    // November 2023 to February 2024 gives 12 + 2 - 11 + 1 = 4.
    return (dtBis.year() - dtVon.year()) * 12 + dtBis.month() - dtVon.month() + 1;
}
