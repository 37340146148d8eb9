/*
 * Checks date routines that work on text, on Datum_Typ and on Julian day numbers, with tables of
 * literal expected values and with loops that convert there and back. The text form runs through
 * NormalizeDateStr, SplitDateStr and SwapDayMonth on one string, so each step gets what the step
 * before left. In the calendar expected here 15.10.1582 follows 04.10.1582, and the years 4000 and
 * 8000 have no 29.02. The tests share no state and can run in any order.
 */
#include "core/DateProc.h"

#include <gtest/gtest.h>

namespace {

// The casts narrow to the field types. A year has to fit 16 bits with sign, which holds for the
// values from -1 to 12001 passed here.
Datum_Typ dt(int y, int m, int d) {
    Datum_Typ r;
    r.Year = static_cast<std::int16_t>(y);
    r.Month = static_cast<std::uint8_t>(m);
    r.Day = static_cast<std::uint8_t>(d);
    return r;
}

// Pads day and month to two digits and leaves the year as it is, so dt(4000, 2, 28) gives
// "28.02.4000". One comparison then covers the three fields and prints a readable date on failure.
QString text(const Datum_Typ& d) {
    return QStringLiteral("%1.%2.%3")
        .arg(d.Day, 2, 10, QLatin1Char('0'))
        .arg(d.Month, 2, 10, QLatin1Char('0'))
        .arg(d.Year);
}

TEST(DateProc, CenturyOf2DigitYear) {
    // 39 is the last value that counts as 20xx and 40 the first of 19xx. Text that is no number,
    // or empty, gives 2000.
    const struct {
        const char* yy;
        int century;
    } cases[] = {{"39", 2000}, {"40", 1900}, {"00", 2000}, {"99", 1900}, {"xy", 2000}, {"", 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(CenturyOf2DigitYear(c.yy), c.century) << c.yy;
}

TEST(DateProc, NormalizeSplitSwap) {
    const struct {
        const char* in;
        const char* normalised;
        int y, m, d;
        const char* swapped;
    } cases[] = {
        {"31.12.2024", "12/31/2024", 2024, 12, 31, "31.12.2024"},
        {"1.3.2023", "03/01/2023", 2023, 3, 1, "01.03.2023"},
        {"15.6.24", "06/15/24", 2024, 6, 15, "15.06.24"},
        {"5.1.85", "01/05/85", 1985, 1, 5, "05.01.85"},
        {"1.1.39", "01/01/39", 2039, 1, 1, "01.01.39"},
    };
    for (const auto& c : cases) {
        QString s = c.in;
        // Works in place: day.month.year becomes month/day/year with two digits for day and month.
        // The year keeps its length, so "15.6.24" becomes "06/15/24".
        NormalizeDateStr(s);
        EXPECT_EQ(s, c.normalised) << c.in;
        Datum_Typ d;
        // Reads the normalised text, month first, and widens a two-digit year by the same boundary
        // as above: 85 gives 1985, 39 gives 2039.
        SplitDateStr(s, d);
        EXPECT_EQ(d.Year, c.y) << c.in;
        EXPECT_EQ(d.Month, c.m) << c.in;
        EXPECT_EQ(d.Day, c.d) << c.in;
        // Goes back to points with the day in front but keeps the padding and the short year:
        // "01/05/85" gives "05.01.85", not the "5.1.85" of the input.
        SwapDayMonth(s);
        EXPECT_EQ(s, c.swapped) << c.in;
    }
}

TEST(DateProc, TextWithoutPointsDoesNotCrash) {
    QString s = "2024";
    NormalizeDateStr(s);
    // Without points the whole text counts as the year, and day and month are filled with "00".
    EXPECT_EQ(s, "00/00/2024");
    QString empty;
    SwapDayMonth(empty);
    EXPECT_EQ(empty, "//");
    EXPECT_EQ(DateStrAddDays("", 0), "");
}

TEST(DateProc, BlanksToZeros) {
    // Each blank becomes one zero and the length stays the same, so the two blanks before 24 turn
    // the year into 0024.
    QString s = " 1. 2.  24";
    BlanksToZeros(s);
    EXPECT_EQ(s, "01.02.0024");
}

TEST(DateProc, JulianDayNumbers) {
    // The ten dates left out in October 1582 take no numbers: 04.10. is 2299160 and 15.10. is
    // 2299161. The same holds at the end of February 4000, where 3182088 is followed by 3182089 on
    // 01.03.
    const struct {
        int y, m, d;
        int jd;
    } cases[] = {
        {2000, 1, 1, 2451545},   {1970, 1, 1, 2440588},   {1582, 10, 4, 2299160},
        {1582, 10, 15, 2299161}, {1858, 11, 17, 2400001}, {1, 1, 1, 1721424}, // Julian 01.01.0001
        {-1, 12, 31, 1721423},                                                // the day before (no year 0)
        {2024, 2, 29, 2460370},  {4000, 2, 28, 3182088},  {4000, 3, 1, 3182089},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateToJulianDay(dt(c.y, c.m, c.d)), c.jd) << c.d << "." << c.m << "." << c.y;
        Datum_Typ back;
        JulianDayToDate(c.jd, back);
        EXPECT_EQ(text(back), text(dt(c.y, c.m, c.d))) << c.jd;
    }
}

TEST(DateProc, Year4000IsNoLeapYear) {
    // Given as input, 29.02.4000 counts as the day after 28.02. and so shares its number with
    // 01.03. The number before that leads back to 28.02.
    EXPECT_EQ(DateToJulianDay(dt(4000, 2, 29)), DateToJulianDay(dt(4000, 3, 1)));
    Datum_Typ d;
    JulianDayToDate(DateToJulianDay(dt(4000, 3, 1)) - 1, d);
    EXPECT_EQ(text(d), "28.02.4000");
    // From one New Year's day to the next the difference is the length of the earlier year.
    EXPECT_EQ(DateStrDiff("01.01.4001", "01.01.4000"), 365);
    EXPECT_EQ(DateStrDiff("01.01.8001", "01.01.8000"), 365);
    EXPECT_EQ(DateStrDiff("01.01.2001", "01.01.2000"), 366); // 2000 is one (divisible by 400)
    EXPECT_EQ(DateStrDiff("01.01.1901", "01.01.1900"), 365);
    EXPECT_EQ(DateStrDiff("01.01.1501", "01.01.1500"), 366); // Julian calendar
}

// Day counts of dates: the calendar's within 1600..3999, the text routine's (Julian calendar) outside.
TEST(DateProc, DateDiffDays) {
    // The end comes first and the start second, so an end before the start gives a negative count.
    // One of the two days is not counted: 01.01. to 31.12.2023 is 364, not 365.
    const struct {
        QDate bis, von;
        int tage;
    } faelle[] = {
        {QDate(2024, 3, 1), QDate(2024, 2, 28), 2},   // 29.02.2024
        {QDate(2023, 12, 31), QDate(2023, 1, 1), 364},
        {QDate(2023, 1, 1), QDate(2023, 12, 31), -364},
        {QDate(2000, 1, 1), QDate(1999, 12, 31), 1},
        {QDate(1900, 3, 1), QDate(1900, 2, 28), 1},   // 1900 has no 29.02.
        {QDate(1600, 3, 1), QDate(1600, 2, 28), 2},   // 1600 has
        {QDate(2023, 7, 1), QDate(2023, 7, 1), 0},
        {QDate(1501, 1, 1), QDate(1500, 1, 1), 366},  // Julian 1500 is a leap year
        {QDate(4001, 1, 1), QDate(4000, 1, 1), 365},  // 4000 is none
    };
    for (const auto& f : faelle)
        EXPECT_EQ(DateDiffDays(f.bis, f.von), f.tage) << f.bis.toString().toStdString();
}

// Every day from 1583 to 3999 agrees with the proleptic Gregorian calendar of QDate,
// and the conversion back gives the same date.
TEST(DateProc, RoundTripAgainstGregorianCalendar) {
    // Before 15.10.1582 the dates are Julian and differ from QDate. From March 4000 on the numbers
    // would be one apart, because QDate has a 29.02.4000.
    for (QDate q(1583, 1, 1); q.year() < 4000; q = q.addDays(1)) {
        const Datum_Typ d = dt(q.year(), q.month(), q.day());
        const int jd = DateToJulianDay(d);
        // ASSERT ends the test at the first wrong day; EXPECT would repeat one wrong rule for
        // hundreds of thousands of days.
        ASSERT_EQ(jd, q.toJulianDay()) << q.toString().toStdString();
        Datum_Typ back;
        JulianDayToDate(jd, back);
        ASSERT_EQ(QDate(back.Year, back.Month, back.Day), q) << jd;
    }
}

TEST(DateProc, RoundTripAroundThe4000YearCycles) {
    // Takes three full years around each value, for 4000 from 01.01.3999 to 31.12.4001. The loop
    // runs over numbers, not dates: getting each number back means that no two of them share a
    // date.
    for (int y : {1000, 4000, 8000, 12000}) {
        const int first = DateToJulianDay(dt(y - 1, 1, 1));
        const int last = DateToJulianDay(dt(y + 1, 12, 31));
        for (int jd = first; jd <= last; ++jd) {
            Datum_Typ d;
            JulianDayToDate(jd, d);
            ASSERT_EQ(DateToJulianDay(d), jd) << text(d).toStdString();
        }
    }
}

TEST(DateProc, DateStrDiff) {
    const struct {
        const char* d1;
        const char* d2;
        int diff;
    } cases[] = {
        {"31.12.2024", "01.01.2024", 365}, // + 1 gives the 366 days of the leap year
        {"1.3.2023", "28.2.2023", 1},       {"01.03.2024", "28.02.2024", 2},
        {"01.01.2024", "31.12.2024", -365}, {"01.01.00", "31.12.99", 1}, // 2000 and 1999
        {"15.10.1582", "04.10.1582", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateStrDiff(c.d1, c.d2), c.diff) << c.d1 << " - " << c.d2;
}

TEST(DateProc, DateStrAddDays) {
    // The result keeps the year length of the input: "31.12.99" plus 1 is "01.01.00", while
    // "01.01.0999" keeps its four digits. Zero days return the text unchanged, even unpadded as
    // "15.6.24"; otherwise day and month are padded.
    const struct {
        const char* date;
        int days;
        const char* result;
    } cases[] = {
        {"28.02.2000", 1, "29.02.2000"}, {"31.12.2024", 1, "01.01.2025"},  {"01.03.2024", -1, "29.02.2024"},
        {"15.6.24", 0, "15.6.24"},       {"15.06.24", 20, "05.07.24"},     {"1.1.2024", 365, "31.12.2024"},
        {"04.10.1582", 1, "15.10.1582"}, {"28.02.4000", 1, "01.03.4000"},  {"31.12.99", 1, "01.01.00"},
        {"01.01.00", -1, "31.12.99"},    {"01.01.0999", 31, "01.02.0999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateStrAddDays(c.date, c.days), c.result) << c.date << " + " << c.days;
}

TEST(DateProc, MonthsInclusive) {
    // Both end months count and the day of the month has no influence: 30.11.2023 to 01.02.2024
    // touches four months, and 15.03. to 01.03. is still 1. Backwards, May to March is -2 + 1 =
    // -1.
    EXPECT_EQ(MonthsInclusive(QDate(2024, 1, 1), QDate(2024, 12, 31)), 12);
    EXPECT_EQ(MonthsInclusive(QDate(2024, 3, 15), QDate(2024, 3, 1)), 1);
    EXPECT_EQ(MonthsInclusive(QDate(2023, 11, 30), QDate(2024, 2, 1)), 4);
    EXPECT_EQ(MonthsInclusive(QDate(2024, 5, 1), QDate(2024, 3, 1)), -1);
}

} // namespace
