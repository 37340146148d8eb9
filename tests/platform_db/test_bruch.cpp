// Amounts times exact shares and rates, rounded once at the end: half away from zero on the exact
// value, and the Swiss variant up to the next 0.05.

#include "platform/db/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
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

// The fraction of a double's shortest decimal text, digit by digit: the general way Dezimal takes
// when a value is no short decimal.
TBruch ausDemText(double v) {
    const TShortestDecimal d = ShortestDecimal(v);
    TBruch r = TBruch(static_cast<int>(d.Digits / 1000000000)) * 1000000000 +
               TBruch(static_cast<int>(d.Digits % 1000000000));
    for (int i = 0; i < d.Exponent; ++i)
        r = r * 10;
    for (int i = 0; i > d.Exponent; --i)
        r = r / 10;
    return d.Negative ? r * -1 : r;
}

// Short decimals become fractions without their text; every value gives the fraction of its text,
// near the bound of 2^50 units and with the most places too.
TEST(Bruch, DezimalWieDerText) {
    const double werte[] = {0,
                            -0.0,
                            1,
                            -1,
                            0.1,
                            0.19,
                            1.19,
                            2.675,
                            std::nextafter(2.675, 0.0),
                            0.1 + 0.2,
                            -1234.5678,
                            65.43,
                            1.0 / 3,
                            2.0 / 3,
                            1e-5,
                            123456.789,
                            0.000123456789012345,
                            11258999068426.23, // 2^50 cents and a little
                            11258999068426.24,
                            1125899906842.6243, // 2^50 units of 10^-4 and a little
                            1125899906842623.0,
                            1125899906842624.0,
                            9.999999999999999e14,
                            999999999999999.9,
                            1e15,
                            1e17,
                            -9.2e17,
                            123456789012345.67,
                            0.30000000000000004,
                            std::nextafter(0.29, 1.0),
                            std::nextafter(1e-12, 1.0), // 28 places
                            1e-15};
    for (double v : werte)
        EXPECT_EQ(TBruch::Dezimal(v), ausDemText(v)) << v;
    // Amounts, key values and rates of up to six places, and doubles of every size between.
    std::mt19937_64 zufall(58);
    for (int i = 0; i < 20000; ++i) {
        const int stellen = static_cast<int>(zufall() % 7);
        const auto einheiten = static_cast<int64_t>(zufall() % 100000000000ULL) - 50000000000LL;
        const double kurz = static_cast<double>(einheiten) / std::pow(10.0, stellen);
        const double lang =
            std::ldexp(static_cast<double>(zufall() >> 11), static_cast<int>(zufall() % 80) - 90);
        EXPECT_EQ(TBruch::Dezimal(kurz), ausDemText(kurz)) << kurz;
        EXPECT_EQ(TBruch::Dezimal(lang), ausDemText(lang)) << lang;
    }
}

// Fractions of 64-bit numerators and denominators (to the limit of the range, negative, zero) and
// products and sums beyond 64 bits, whose arithmetic runs on 128 bits: rounded half away from zero
// as the exact quotient gives it, and exact again when the operand is taken back out.
TEST(Bruch, RechnenAnDenGrenzenVon64Bit) {
    constexpr int64_t kMax = INT64_MAX;
    const struct {
        int64_t z, n;
    } brueche[] = {
        {kMax, kMax - 1},
        {-(kMax - 2), kMax},
        {kMax, 3},
        {INT64_MIN, -kMax},
        {INT64_MIN + 1, 7},
        {999999999999999989, 1000000000000000003},
        {-1, kMax},
        {4611686018427387905, 4611686018427387903}, // 2^62 + 1, 2^62 - 1
        {0, 5},
        {-5, 2},
        {123456789, 1000},
        {3, 2305843009213693952}, // 3 / 2^61
    };
    // Half away from zero on the exact quotient z/n, to iStellen places, when it fits the range.
    auto gerundet = [](__int128 z, __int128 n, int iStellen, int64_t& erwartet) {
        if (n < 0) z = -z, n = -n;
        __int128 f = 1;
        for (int i = 0; i < iStellen; ++i)
            f *= 10;
        __int128 a = z < 0 ? -z : z, t;
        if (__builtin_mul_overflow(a, f * 2, &t) || __builtin_add_overflow(t, n, &t)) return false;
        const __int128 q = t / (2 * n);
        if (q * 10000 / f > kMax) return false;
        erwartet = static_cast<int64_t>(z < 0 ? -q : q) * static_cast<int64_t>(10000 / f);
        return true;
    };
    auto bruch = [](int64_t z, int64_t n) {
        return TBruch(Currency::FromRaw(z)) / TBruch(Currency::FromRaw(n));
    };
    int64_t erwartet = 0;
    for (const auto& a : brueche) {
        const TBruch x = bruch(a.z, a.n);
        for (int k = 0; k <= 4; ++k) {
            if (gerundet(a.z, a.n, k, erwartet)) {
                EXPECT_EQ(Gerundet(x, k).Raw(), erwartet) << a.z << "/" << a.n;
            }
        }
        EXPECT_EQ(x * 1, x);
        EXPECT_EQ(x + 0, x);
        for (const auto& b : brueche) {
            const TBruch y = bruch(b.z, b.n);
            const __int128 z = static_cast<__int128>(a.z) * b.z, n = static_cast<__int128>(a.n) * b.n;
            if (gerundet(z, n, 4, erwartet)) {
                EXPECT_EQ(Gerundet(x * y, 4).Raw(), erwartet) << a.z << "/" << a.n;
            }
            EXPECT_EQ(x * y, y * x);
            if (y != TBruch()) {
                EXPECT_EQ(x * y / y, x) << a.z << "/" << a.n << " " << b.z << "/" << b.n;
            }
            __int128 s1, s2, s;
            if (!__builtin_mul_overflow(static_cast<__int128>(a.z), b.n, &s1) &&
                !__builtin_mul_overflow(static_cast<__int128>(b.z), a.n, &s2) &&
                !__builtin_add_overflow(s1, s2, &s)) {
                if (gerundet(s, n, 4, erwartet)) {
                    EXPECT_EQ(Gerundet(x + y, 4).Raw(), erwartet) << a.z << "/" << a.n;
                }
            }
            EXPECT_EQ(x + y, y + x);
        }
    }
}

} // namespace
