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

} // namespace
