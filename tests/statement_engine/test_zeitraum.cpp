// Period clipping, key numbers, rounding up and the share of a house total.

#include "statement/mAbrEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QDate d(const char* s) {
    return s ? QDate::fromString(QString::fromLatin1(s), QStringLiteral("dd.MM.yyyy")) : QDate();
}

struct ZeitraumFall {
    const char* name;
    const char *von, *bis; // own period (nullptr = empty)
    bool ergebnis;
    const char *erwVon, *erwBis; // own period afterwards
    int tage;
};

class ImZeitraumTest : public ::testing::TestWithParam<ZeitraumFall> {};

TEST_P(ImZeitraumTest, BeschneidetAufDenAbrechnungszeitraum) {
    const ZeitraumFall& f = GetParam();
    TAbrEngine e;
    QDate von = d(f.von), bis = d(f.bis);
    int tage = -1;
    EXPECT_EQ(e.mImZeitraum(d("01.01.2023"), d("31.12.2023"), von, bis, tage), f.ergebnis);
    EXPECT_EQ(von, d(f.erwVon));
    EXPECT_EQ(bis, d(f.erwBis));
    EXPECT_EQ(tage, f.tage);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ImZeitraumTest,
    ::testing::Values(
        // From 15.03.: 17 + 30 + 31 + 30 + 31 + 31 + 30 + 31 + 30 + 31 + 31 = 292 days.
        ZeitraumFall{"AbMitteMaerz", "15.03.2023", "31.12.2023", true, "15.03.2023", "31.12.2023", 292},
        ZeitraumFall{"GanzesJahr", "01.01.2023", "31.12.2023", true, "01.01.2023", "31.12.2023", 365},
        ZeitraumFall{"UeberDasJahrHinaus", "01.06.2020", "30.06.2025", true, "01.01.2023", "31.12.2023", 365},
        // Open end: to the statement end, 184 days from 01.07.
        ZeitraumFall{"OffenesEnde", "01.07.2023", nullptr, true, "01.07.2023", "31.12.2023", 184},
        ZeitraumFall{"NulldatumAlsEnde", "01.07.2023", "30.12.1899", true, "01.07.2023", "31.12.2023", 184},
        // Edges count: both ends are days of the period.
        ZeitraumFall{"EndetAmErstenTag", "01.06.2022", "01.01.2023", true, "01.01.2023", "01.01.2023", 1},
        ZeitraumFall{"BeginntAmLetztenTag", "31.12.2023", "31.03.2024", true, "31.12.2023", "31.12.2023", 1},
        ZeitraumFall{"EinTagInDerMitte", "30.06.2023", "30.06.2023", true, "30.06.2023", "30.06.2023", 1},
        // Tenant change on 31.03.: old tenant 90 days, new tenant from 01.04. 275 days.
        ZeitraumFall{"AlterMieterBis3103", "01.01.2018", "31.03.2023", true, "01.01.2023", "31.03.2023", 90},
        ZeitraumFall{"NeuerMieterAb0104", "01.04.2023", nullptr, true, "01.04.2023", "31.12.2023", 275},
        // No overlap: the dates stay, an open end becomes 01.01.3000 nevertheless.
        ZeitraumFall{"Vorjahr", "01.01.2022", "31.12.2022", false, "01.01.2022", "31.12.2022", 0},
        ZeitraumFall{"EndetAmVortag", "01.01.2022", "31.12.2022", false, "01.01.2022", "31.12.2022", 0},
        ZeitraumFall{"Folgejahr", "01.01.2024", "31.12.2024", false, "01.01.2024", "31.12.2024", 0},
        ZeitraumFall{"FolgejahrOffen", "01.01.2024", nullptr, false, "01.01.2024", "01.01.3000", 0},
        // An empty start lies before every period.
        ZeitraumFall{"OhneBeginn", nullptr, "31.05.2023", true, "01.01.2023", "31.05.2023", 151}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImZeitraum, LeapYearCountsItsDay) {
    TAbrEngine e;
    QDate von(2024, 1, 1), bis;
    int tage = 0;
    EXPECT_TRUE(e.mImZeitraum(QDate(2024, 1, 1), QDate(2024, 12, 31), von, bis, tage));
    EXPECT_EQ(tage, 366);
}

TEST(SchluesselNummer, GueltigVon1Bis99) {
    TAbrEngine e;
    for (int k : {-1, 0, 100, 1000})
        EXPECT_FALSE(e.misKUSchlNrValid(k)) << k;
    for (int k : {1, 49, 50, 99})
        EXPECT_TRUE(e.misKUSchlNrValid(k)) << k;
}

TEST(RundenAuf, NaechstesVielfachesNichtUnterDemBetrag) {
    TAbrEngine e;
    // 600.00 / 365 x 365 / 12 = 50.00; 610.00 / 12 = 50.83.. -> 55 with steps of 5.
    EXPECT_DOUBLE_EQ(e.mRundenAuf(5, 600.0 / 12).ToDouble(), 50);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(5, 610.0 / 12).ToDouble(), 55);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(0, 610.0 / 12).ToDouble(), 610.0 / 12);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(10, 0.01).ToDouble(), 10);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(1, 12).ToDouble(), 12);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(10, 0).ToDouble(), 0);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(10, 30.000000001).ToDouble(), 40); // a real excess
    EXPECT_DOUBLE_EQ(e.mRundenAuf(5, -12.0).ToDouble(), -10);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(5, 10.01).ToDouble(), 15);
    // Exact fractions: 3000.00 / 365 × 365 / 12 is 250 itself at every step.
    for (int iRunden : {10, 5, 1})
        EXPECT_DOUBLE_EQ(e.mRundenAuf(iRunden, TBruch::Dezimal(3000.00) / 365 * 365 / 12).ToDouble(), 250)
            << iRunden;
    EXPECT_DOUBLE_EQ(e.mRundenAuf(10, TBruch::Dezimal(3000.01) / 365 * 365 / 12).ToDouble(), 260);
    EXPECT_DOUBLE_EQ(e.mRundenAuf(0, TBruch::Dezimal(100.00) / 3).ToDouble(), 100.0 / 3);
}

TEST(Bruch, BetragGerundetHalbVonNullWeg) {
    // 1000.00 x 1/3 = 333.333.. -> 333.33; 0.01 x 1/2 = 0.005 -> 0.01; -0.005 -> -0.01;
    // 2.675 exact (not the double below it) -> 2.68; 100.00 x 45.5 / 182 = 25.00; 0 over 0 -> 0.
    struct Fall {
        TBruch b;
        int64_t iRawErwartet;
    } faelle[] = {
        {TBruch::Betrag(Currency::FromInt(1000)) / 3, 3333300},
        {TBruch::Betrag(Currency::FromRaw(100)) / 2, 100},
        {TBruch::Betrag(Currency::FromRaw(-100)) / 2, -100},
        {TBruch::Betrag(Currency::FromRaw(26750)), 26800},
        {TBruch::Betrag(Currency::FromInt(100)) * TBruch::Dezimal(45.5) / 182, 250000},
        {TBruch::Betrag(Currency()) / 0, 0},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.b.Gerundet().Raw(), f.iRawErwartet) << f.iRawErwartet;
    EXPECT_EQ((TBruch::Betrag(Currency::FromInt(1)) / 3).Gerundet(4).Raw(), 3333);
}

TEST(Bruch, SummeExaktUndJenseitsDesBereichs) {
    // 0.01 / 3 + 0.01 / 6 = 0.005 exactly -> 0.01 (a tie, away from zero); 0.01 / 3 + 0.01 / 3 =
    // 0.00666.. -> 0.01; 1.00 / 3 - 1.00 / 3 = 0.
    const TBruch c = TBruch::Betrag(Currency::FromRaw(100));
    EXPECT_EQ((c / 3 + c / 6).Gerundet().Raw(), 100);
    EXPECT_EQ((c / 3 + c / 6).Gerundet(3).Raw(), 50);
    EXPECT_EQ((c / 3 + c / 3).Gerundet(4).Raw(), 67);
    const TBruch e = TBruch::Betrag(Currency::FromInt(1));
    EXPECT_EQ(e / 3 + TBruch::Betrag(Currency::FromInt(-1)) / 3, TBruch());
    // 1 + 1 / (999999999989 x 999999999959) and 1 + 1 / (999999999961 x 999999999937): the common
    // denominator is near 10^48, beyond the range; the sum 2.000.. goes on at 12 places -> 2.0000.
    const TBruch a = e + e / TBruch::Dezimal(999999999989.0) / TBruch::Dezimal(999999999959.0);
    const TBruch b = e + e / TBruch::Dezimal(999999999961.0) / TBruch::Dezimal(999999999937.0);
    EXPECT_EQ((a + b).Gerundet(4).Raw(), 20000);
    // 7.5 / 999999999989 x 999999999989 + 0.125: back to 7.625 exactly.
    const TBruch d = TBruch::Dezimal(7.5) / TBruch::Dezimal(999999999989.0) * TBruch::Dezimal(999999999989.0);
    EXPECT_EQ((d + TBruch::Dezimal(0.125)).Gerundet(4).Raw(), 76250);
}

// A cost's share by key values: exact, so 840.00 x 54.20 / 320 = 142.275 is a tie and goes up to
// 142.28; a total of 0 charges nothing. A product of several long decimal fractions beyond the range
// (9,999,999.99 x 0.12345678901234566 / 0.7654321098765431 x 0.9876543210987654 / 0.3456789012345678
// = 4,608,296.29965.., a numerator of 133 bits) goes on at 12 places -> 4,608,296.30.
TEST(AnteilQuote, AnteilAlsBruchExaktUndJenseitsDesBereichs) {
    TAbrEngine e;
    const TBruch c = TBruch::Betrag(Currency::FromInt(840));
    EXPECT_EQ((c * e.mAnteilBruch(54.2, 320)).Gerundet().Raw(), 1422800);
    EXPECT_EQ((c * e.mAnteilBruch(54.2, 0)).Gerundet().Raw(), 0);
    const TBruch gross = TBruch::Betrag(Currency::FromRaw(99999999900));
    const TBruch p = gross * e.mAnteilBruch(0.12345678901234566, 0.7654321098765431) *
                     e.mAnteilBruch(0.9876543210987654, 0.3456789012345678);
    EXPECT_EQ(p.Gerundet().Raw(), 46082963000);
}

TEST(AnteilQuote, EinGesamtwertVonNullBelastetNichts) {
    TAbrEngine e;
    EXPECT_DOUBLE_EQ(e.mAnteilQuote(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(e.mAnteilQuote(0, 0), 0);
    EXPECT_DOUBLE_EQ(e.mAnteilQuote(70, 0), 0);
    EXPECT_DOUBLE_EQ(e.mAnteilQuote(-5, 0), 0);
    EXPECT_TRUE(std::isfinite(e.mAnteilQuote(1, 1e-320)));
}

} // namespace
