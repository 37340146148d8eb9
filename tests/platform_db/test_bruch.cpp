// Amounts times exact shares and rates, rounded once at the end: half away from zero on the exact
// value, and the Swiss variant up to the next 0.05.

#include "platform/db/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

Currency betrag(const char* s) {
    return Currency::FromString(QString::fromLatin1(s));
}

// The product of an amount and a fraction in cents. `doppelt` is the factor as a double: where the
// product formed in doubles lies just below the half cent, its decimal value rounds down (tief).
TEST(Bruch, BetragMalBruchEinmalGerundet) {
    const struct {
        const char* betrag;
        TBruch faktor;
        const char* erwartet;
        double doppelt = 0; // 0: the double product rounds right
    } faelle[] = {
        // 0.30 x 3/4 = 0.225 exactly; 0.3 x 0.75 in doubles is 0.22499999999999998.
        {"0,30", TBruch(3) / 4, "0,23", 0.75},
        {"-0,30", TBruch(3) / 4, "-0,23", 0.75},
        // 7.42 x 3/4 = 5.565; doubles 5.5649999999999995.
        {"7,42", TBruch(3) / 4, "5,57", 0.75},
        // Gross from net: 2.50 x 1.19 = 2.975 (doubles 2.9749999999999996), 1.90 x 1.05 = 1.995.
        {"2,50", 1 + TBruch::Dezimal(0.19), "2,98", 1.19},
        {"1,90", 1 + TBruch::Dezimal(0.05), "2,00", 1.05},
        // Net from gross: 119.00 / 1.19 = 100.00; 1.00 / 1.19 = 0.8403...
        {"119,00", 1 / (1 + TBruch::Dezimal(0.19)), "100,00"},
        {"1,00", 1 / (1 + TBruch::Dezimal(0.19)), "0,84"},
        // A key share 12.5 of 40 of 0.68 = 0.2125; 54.2 of 320 of 840.00 = 142.275.
        {"0,68", TBruch::Dezimal(12.5) / TBruch::Dezimal(40), "0,21"},
        {"840,00", TBruch::Dezimal(54.2) / TBruch::Dezimal(320), "142,28"},
        // Rounded once: a third of 10.00 times 3 is 10.00 (9.99 when the third were rounded first).
        {"10,00", TBruch(1) / 3 * 3, "10,00"},
        {"100,00", TBruch(1) / 3, "33,33"},
        {"0,01", TBruch(1) / 2, "0,01"},
        {"-0,01", TBruch(1) / 2, "-0,01"},
        // 73 of 365 days of 2000.00 x 1/10 = 40.00; 0 days and a total of 0 give 0.
        {"2000,00", TBruch(73) / 365 / 10, "40,00"},
        {"2000,00", TBruch(0) / 365, "0,00"},
        {"2000,00", TBruch(5) / 0, "0,00"},
    };
    for (const auto& f : faelle) {
        const Currency c = betrag(f.betrag);
        EXPECT_EQ(Gerundet(c * f.faktor).ToString(2), QString::fromLatin1(f.erwartet)) << f.betrag;
        EXPECT_EQ(Gerundet(f.faktor * c), Gerundet(c * f.faktor)) << f.betrag;
        if (f.doppelt != 0) // the double product falls short of the half cent
            EXPECT_NE(RoundDecimal(c.ToDouble() * f.doppelt, 2), betrag(f.erwartet).ToDouble()) << f.betrag;
    }
}

TEST(Bruch, GerundetAufVierStellenUndBetraege) {
    EXPECT_EQ(Gerundet(betrag("1,00") * TBruch(1) / 3, 4).ToString(4), QStringLiteral("0,3333"));
    EXPECT_EQ(Gerundet(betrag("2,00") * TBruch(1) / 3, 4).ToString(4), QStringLiteral("0,6667"));
    EXPECT_EQ(Gerundet(betrag("0,0001") * TBruch(1) / 2, 4).ToString(4), QStringLiteral("0,0001"));
    // An amount itself: 100.005 rounds to 100.01, -0.125 to -0.13; Rounded is the same rule.
    EXPECT_EQ(Gerundet(betrag("100,005")).ToString(2), QStringLiteral("100,01"));
    EXPECT_EQ(Gerundet(betrag("-0,125")).ToString(2), QStringLiteral("-0,13"));
    EXPECT_EQ(betrag("-0,125").Rounded(2), Gerundet(betrag("-0,125")));
    EXPECT_EQ(betrag("2,675").Rounded(1), Gerundet(betrag("2,675"), 1));
}

// Switzerland: cents by the same rule, then the magnitude up to the next 0.05.
TEST(Bruch, GerundetCHAufFuenfRappen) {
    const struct {
        const char* betrag;
        TBruch faktor;
        const char* erwartet;
        double doppelt = 0;
    } faelle[] = {
        {"12,31", 1, "12,35"},
        {"12,37", 1, "12,40"},
        {"12,35", 1, "12,35"},
        {"0,04", 1, "0,05"},
        {"99,99", 1, "100,00"},
        {"-12,31", 1, "-12,35"},
        {"0,001", 1, "0,00"},
        {"0,00", 1, "0,00"},
        // 0.74 x 3/4 = 0.555 -> 0.56 -> 0.60; in doubles 0.5549999999999999 -> 0.55 stays.
        {"0,74", TBruch(3) / 4, "0,60", 0.75},
        // 13.34 x 3/4 = 10.005 -> 10.01 -> 10.05; in doubles 10.004999999999999 -> 10.00.
        {"13,34", TBruch(3) / 4, "10,05", 0.75},
        {"-13,34", TBruch(3) / 4, "-10,05", 0.75},
        // 10.00 x 1.077 = 10.77 -> 10.80; 100.00 / 3 = 33.33 -> 33.35.
        {"10,00", 1 + TBruch::Dezimal(0.077), "10,80"},
        {"100,00", TBruch(1) / 3, "33,35"},
    };
    for (const auto& f : faelle) {
        const Currency c = betrag(f.betrag);
        EXPECT_EQ(GerundetCH(c * f.faktor).ToString(2), QString::fromLatin1(f.erwartet)) << f.betrag;
        if (f.doppelt != 0) {
            const double d = RoundDecimal(c.ToDouble() * f.doppelt, 2);
            EXPECT_NE(GerundetCH(TBruch::Dezimal(d)), betrag(f.erwartet)) << f.betrag;
        }
    }
}

// A double enters by its decimal value, never unseen (TBruch(double) does not exist).
TEST(Bruch, DezimalNimmtDenDezimalwert) {
    EXPECT_EQ(TBruch::Dezimal(2.675), TBruch(2675) / 1000);
    EXPECT_EQ(TBruch::Dezimal(0.1 + 0.2), TBruch::Dezimal(0.30000000000000004));
    EXPECT_NE(TBruch::Dezimal(0.1 + 0.2), TBruch(3) / 10);
    EXPECT_EQ(TBruch::Dezimal(-1.19), TBruch(-119) / 100);
    EXPECT_EQ(TBruch::Dezimal(std::nan("")), TBruch());
    EXPECT_EQ(TBruch(betrag("1,19")), TBruch::Dezimal(1.19));
    EXPECT_EQ(betrag("5,00") - TBruch(1) / 4, TBruch(19) / 4);
    EXPECT_FALSE((std::is_constructible_v<TBruch, double>));
}

} // namespace
