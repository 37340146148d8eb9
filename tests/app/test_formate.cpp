// The process's number and date formats.

#include "platform/sys/ProcessFormats.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

// The system's locale writes a decimal point; the process still uses German formats, while the C
// library keeps the point for texts that go to files and the database.
TEST(ProcessFormats, GermanWhateverTheSystemLocale) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setlocale(LC_NUMERIC, "");
    tsys::SetProcessFormatSettings();
    const QLocale l;
    EXPECT_EQ(l.decimalPoint(), ",");
    EXPECT_EQ(l.toString(1234.5, 'f', 2), "1.234,50");
    bool ok = false;
    EXPECT_DOUBLE_EQ(l.toDouble("12,5", &ok), 12.5);
    EXPECT_TRUE(ok);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
    const tsys::TFormatSettings& fs = tsys::FormatSettings();
    EXPECT_EQ(fs.DecimalSeparator, ',');
    EXPECT_EQ(fs.CurrencyString, "0.,00");
    EXPECT_EQ(QDate(2026, 3, 4).toString(fs.ShortDateFormat), "04.03.2026");
    EXPECT_EQ(QDate(2026, 3, 4).toString(fs.LongDateFormat), "04.03.2026");
    const QDateTime t(QDate(2026, 3, 4), QTime(7, 5, 9, 30));
    EXPECT_EQ(t.toString(fs.ShortTimeFormat), "07:05");
    EXPECT_EQ(t.toString(fs.LongTimeFormat), "07:05:09.030");
}
