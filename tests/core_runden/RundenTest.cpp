/*
 * Checks rounding of money amounts and the account-number helpers against literal inputs and
 * expected results. The tests share no state and can run in any order. Floating-point results are
 * compared exactly, without a tolerance, so a function must return the very value the expected
 * literal denotes.
 */
#include "core/uRunden.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Half away from zero on the decimal value, whatever double the literal is stored as (2.675 is
// 2.67499999999999982..., 1.005 is 1.00499999999999989..., 0.285 is 0.28499999999999997...).
// A computed value rounds by its own decimal text: 0.1 + 0.2 is 0.30000000000000004.
TEST(Runden, MyRound) {
    // 0.125 is an exact tie in binary, 1.005 is not: 1.005 * 100 gives 100.49999999999999 in
    // double, so plain scaling and rounding would end at 1.00.
    const struct {
        double in, out;
    } cases[] = {
        {0.125, 0.13},
        {-0.125, -0.13},
        {1.005, 1.01},
        {2.675, 2.68},
        {2.345, 2.35},
        {0.285, 0.29},
        {-2.675, -2.68},
        {-1.005, -1.01},
        {1234.5678, 1234.57},
        {0.004999, 0.0},
        {-0.005, -0.01},
        {10.0, 10.0},
        {0.0, 0.0},
        {99.995, 100.0},
        {0.1 + 0.2, 0.3},
        {1.0049, 1.0},
        {1234567890.125, 1234567890.13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MyRound(c.in), c.out) << c.in;
}

TEST(Runden, MyRoundOfNegativeSmallAmountIsPlainZero) {
    // -0.0 == 0.0 holds, so EXPECT_EQ could not tell a negative zero; the sign bit can.
    EXPECT_FALSE(std::signbit(MyRound(-0.001)));
}

TEST(Runden, RoundUpAndRoundX) {
    // Despite the name this is no ceiling: 2.4999 falls to 2, and from the half on the magnitude
    // grows, so -2.5 gives -3.
    EXPECT_EQ(RoundUp(2.5L), 3.0L);
    EXPECT_EQ(RoundUp(-2.5L), -3.0L);
    EXPECT_EQ(RoundUp(2.4999L), 2.0L);
    EXPECT_EQ(RoundUp(-2.4999L), -2.0L);
    EXPECT_EQ(RoundUp(0.0L), 0.0L);
    EXPECT_EQ(RoundUp(1e30L), 1e30L); // beyond 64-bit integers: already integral

    EXPECT_EQ(RoundX(1234.5678L, 0), 1235.0L);
    EXPECT_EQ(RoundX(-0.5L, 0), -1.0L);
    // 1234.57 has no exact binary form, so its long double and double values can differ; narrowing
    // the result first makes the exact comparison meaningful.
    EXPECT_EQ(static_cast<double>(RoundX(1234.5678L, 2)), 1234.57);
    EXPECT_EQ(static_cast<double>(RoundX(1234.5678L, 3)), 1234.568);
    EXPECT_EQ(static_cast<double>(RoundX(2.675L, 2)), 2.68);
    EXPECT_EQ(static_cast<double>(RoundX(1.0005L, 3)), 1.001);
    EXPECT_EQ(static_cast<double>(RoundX(0.285L, 2)), 0.29);
}

// Cents first, then the magnitude up to the next 0.05:
// 12.31 -> e = 123.1, frac 0.1 < 0.5 -> (123 + 0.5) / 10 = 12.35
// 12.37 -> e = 123.7, frac 0.7 > 0.5 -> (123 + 1) / 10 = 12.40
// 12.35 -> e = 123.5, frac 0.5 -> stays
// 99.99 -> e = 999.9 -> (999 + 1) / 10 = 100.00
// 0.001 -> cents 0.00 -> 0
// 1.005 -> cents 1.01 (decimal rounding) -> 1.05
TEST(Runden, MyCHRound) {
    const struct {
        double in, out;
    } cases[] = {
        {12.31, 12.35}, {12.37, 12.40}, {12.35, 12.35},   {0.04, 0.05},    {99.99, 100.00}, {-12.31, -12.35},
        {0.001, 0.0},   {12.30, 12.30}, {12.306, 12.35},  {12.344, 12.35}, {-0.01, -0.05},  {1.005, 1.05},
        {7.0, 7.0},     {2.675, 2.70},  {12.3449, 12.35}, {-2.675, -2.70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MyCHRound(c.in), c.out) << c.in;
    EXPECT_FALSE(std::signbit(MyCHRound(-0.001)));
}

TEST(Runden, KontoStr) {
    // From 100000 on, the first digit becomes a letter (1 B, 2 E, 3 S) and the other five split 3
    // + 2: 201203 -> E, 012, 03. Smaller numbers are padded to five digits.
    const struct {
        int knr;
        const char* text;
    } cases[] = {
        {1200, "01200"},      {0, "00000"},         {40000, "40000"},
        {99999, "99999"},     {100099, "B.000.99"}, {100000, "B.000.00"},
        {201203, "E.012.03"}, {299999, "E.999.99"}, {300100, "S.001.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mGetKontoStr(c.knr), c.text) << c.knr;
        EXPECT_EQ(mPunktRaus(c.text).toInt(), c.knr) << c.text;
    }
    EXPECT_EQ(mPunktRaus("E.012.03"), "201203");
    EXPECT_EQ(mPunktRaus(" B.000.99x"), "00099"); // only a leading letter is a prefix
}

TEST(Runden, CheckWechsel) {
    EXPECT_TRUE(CheckWechsel(100300));
    EXPECT_FALSE(CheckWechsel(100301));
    EXPECT_TRUE(CheckWechsel(1200));
    EXPECT_FALSE(CheckWechsel(0));
}

TEST(Runden, WhgNr) {
    // For 101201 the middle digits 012 give enr 12, and the ending 01, not being 00, sets alt.
    const struct {
        int konto;
        int enr;
        bool alt;
    } cases[] = {
        {100305, 3, true}, {200300, 3, false}, {100300, 3, false}, {101201, 12, true}, {100099, 0, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves alt untouched fails.
        bool alt = !c.alt;
        int enr = 0;
        mGetWhgNr(c.konto, alt, enr);
        EXPECT_EQ(enr, c.enr) << c.konto;
        EXPECT_EQ(alt, c.alt) << c.konto;
    }
    // Both start values are needed: with one alone, a call that overwrites alt with that same
    // value would pass.
    for (bool before : {false, true}) {
        bool alt = before;
        int enr = 0;
        mGetWhgNr(45000, alt, enr);
        EXPECT_EQ(enr, -1);
        EXPECT_EQ(alt, before); // unchanged
    }
}

TEST(Runden, Pos) {
    // From 60000 on the position is the tens digit plus 1: 60199 -> 9 + 1 = 10. 59999 lies below
    // and gives 1.
    const struct {
        int knr, pos;
    } cases[] = {{59999, 1}, {60000, 1}, {60010, 2}, {60099, 10}, {60100, 1}, {60110, 2}, {60199, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(mGetPos(c.knr), c.pos) << c.knr;
}

} // namespace
