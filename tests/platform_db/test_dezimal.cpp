// The one conversion of doubles to decimals: the shortest text that reads back, rounded half away from
// zero, one ulp on either side of a tie.

#include "platform/db/Value.h"
#include "tests/support/DoubleFaelle.h"

#include <gtest/gtest.h>

namespace {

TEST(Dezimal, ShortestDecimalIsTheDigitsOfTheShortestText) {
    const struct {
        double v;
        bool neg;
        uint64_t digits;
        int exponent;
    } cases[] = {
        {std::nextafter(2.675, 0.0), false, 26749999999999994u, -16},
        {2.675, false, 2675, -3},
        {-0.005, true, 5, -3},
        {0.1 + 0.2, false, 30000000000000004u, -17},
        {100000000000000.5, false, 1000000000000005u, -1},
        {1e20, false, 1, 20},
        {5e-324, false, 5, -324},
        {-0.0, false, 0, 0},
        {std::nan(""), false, 0, 0},
    };
    for (const auto& c : cases) {
        const TShortestDecimal d = ShortestDecimal(c.v);
        EXPECT_EQ(d.Negative, c.neg) << c.v;
        EXPECT_EQ(d.Digits, c.digits) << c.v;
        EXPECT_EQ(d.Exponent, c.exponent) << c.v;
    }
}

TEST(Dezimal, StoredAmountsRoundTheDecimalValue) {
    for (const auto& f : testsupport::kDoubleFaelle) {
        EXPECT_EQ(ScaledDecimal(f.v, 2), f.cent) << f.v;
        EXPECT_EQ(ScaledDecimal(f.v, 4), f.zehntel) << f.v;
        EXPECT_EQ(Currency::FromDouble(f.v).Raw(), f.zehntel) << f.v;
        EXPECT_EQ(RoundDecimal(f.v, 2), static_cast<double>(f.cent) / 100) << f.v;
    }
    EXPECT_EQ(ScaledDecimal(100000000000000.5, 0), 100000000000001);
    EXPECT_THROW(ScaledDecimal(1e15, 4), EDatabaseError); // 10^19 units do not fit
    EXPECT_THROW(ScaledDecimal(std::nan(""), 2), EDatabaseError);
}

// Values that have at most the field's decimals are their own decimal; large amounts, whose units lie
// close together in doubles, too.
TEST(Dezimal, ValuesWithTheFieldsDecimalsKeepThem) {
    const struct {
        double v;
        int scale;
        int64_t units;
    } cases[] = {
        {0.29, 2, 29},
        {std::nextafter(0.29, 1.0), 2, 29}, // 0.29000000000000004
        {-0.07, 2, -7},
        {1234567.89, 2, 123456789},
        {1234567.89, 4, 12345678900},
        {0.5, 0, 1},
        {-2.5, 0, -3},
        {11258999068426.23, 2, 1125899906842623},
        {11258999068426.24, 2, 1125899906842624},
        {11258999068426.25, 2, 1125899906842625},
        {0.1 + 0.2, 15, 300000000000000},
        {123.456, 3, 123456},
        {123.456, 15, 123456000000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaledDecimal(c.v, c.scale), c.units) << c.v << " / " << c.scale;
}

// An amount typed as the program shows it: the euro sign before or after the number and blanks (also
// between the thousands) are no part of the value; anything else keeps the text from being an amount.
TEST(Dezimal, TypedAmountsMayCarryTheEuroSignAndBlanks) {
    const struct {
        const char* text;
        bool gilt;
        int64_t raw; // units of 1/10000
    } faelle[] = {
        {"312,50 €", true, 3125000},
        {"312,50€", true, 3125000},
        {"€ 312,50", true, 3125000},
        {" 312,50\u00a0€ ", true, 3125000},
        {"-312,50 €", true, -3125000},
        {"- € 312,50", true, -3125000},
        {"1 234,50 €", true, 12345000},
        {"1.234,50 €", true, 12345000},
        {"312,50 EUR", false, 0},
        {"312,5O €", false, 0},
        {"€", false, 0},
        {"312,50 € €", false, 0},
    };
    for (const auto& f : faelle) {
        const QString t = QString::fromUtf8(f.text);
        if (!f.gilt)
            EXPECT_THROW(Currency::FromString(t), EDatabaseError) << f.text;
        else
            EXPECT_EQ(Currency::FromString(t).Raw(), f.raw) << f.text;
    }
}

} // namespace
