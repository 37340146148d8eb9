/*
 * Carries decimal amounts, fractions and typed database values in integer form and converts them
 * to and from doubles, German texts and dates. Doubles and decimal texts become integers counting
 * units of 10^-scale, and rescale moves such units between scales; Currency keeps them at scale 4,
 * while TBruch keeps a reduced numerator and denominator and is rounded to a Currency only at the
 * end. TValue holds one payload in storage whose live member follows from its type, so a change of
 * type has to go through setType before the payload is written. The SetAs methods convert into the
 * type a value already has, and only an untyped value takes the type that the setter proposes.
 * Dates and times are kept as UTC-tagged wall-clock values, and as numbers they count days from
 * kNullDatum.
 */
#include "platform/db/Value.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

int64_t pow10i(int n) {
    static constexpr int64_t kPow10[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};
    // 10^18 is the largest power of ten that fits in int64_t, so callers have to keep n at 18 or
    // below; a negative n skips both the table and the loop and gives 1.
    if (n >= 0 && n <= 18) return kPow10[n];
    int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Rescales units between decimal scales, rounding half away from zero when scale shrinks.
int64_t rescale(int64_t units, int from, int to) {
    if (from == to) return units;
    if (to > from) {
        const int64_t f = pow10i(to - from);
        // The limit is tested by division, before the multiplication, because a signed overflow
        // could not be detected afterwards. 12345 units from scale 2 to scale 4 give f = 100 and
        // 1234500 units.
        if (units != 0 && (std::llabs(units) > std::numeric_limits<int64_t>::max() / f))
            throw EDatabaseError(QStringLiteral("Der Wert ist zu groß für das Feld."));
        return units * f;
    }
    // Division truncates toward zero and the remainder keeps the sign of units, hence the test on
    // the magnitude and the correction by sign. From scale 4 to 2, -12350 gives q = -123 and r =
    // -50; 100 >= 100, so the result is -124, while -12345 stays at -123.
    const int64_t f = pow10i(from - to);
    int64_t q = units / f;
    int64_t r = units % f;
    if (std::llabs(r) * 2 >= f) q += units < 0 ? -1 : 1;
    return q;
}

bool parseDecimal(QString s, int scale, int64_t& out);

} // namespace

// Splits v into a sign, an integer and a power of ten, so that v reads as Digits * 10^Exponent.
// 2.675 is written as "2.675e+00": Digits collects 2675, three of its digits stand after the
// point, and Exponent becomes 0 - 3 = -3.
TShortestDecimal ShortestDecimal(double v) {
    TShortestDecimal d;
    // Zero, infinities and NaN return the struct with its defaults, so a caller that must tell
    // them apart has to test v itself. The digit loop below also builds on those defaults.
    if (!std::isfinite(v) || v == 0) return d;
    char buf[64];
    // Scientific form without a precision: the fewest digits that read back as v ("2.6749999999999998e+00").
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    const char* const end = res.ptr;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    int fraction = 0;
    bool point = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        d.Digits = d.Digits * 10 + static_cast<uint64_t>(*p - '0');
        if (point) ++fraction;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so the '+' of "e+00" has to be stepped
    // over, or the exponent would stay 0.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    d.Exponent = exponent - fraction;
    return d;
}

// Rounds the decimal that v is written as, half away from zero, and not its binary value. 2.675 is
// stored slightly below 2.675, yet at scale 2 it gives 268: Digits 2675 and shift -1 lead to 267
// with remainder 5, and 5 * 2 >= 10 rounds up.
int64_t ScaledDecimal(double v, int scale) {
    if (!std::isfinite(v))
        throw EDatabaseError(QStringLiteral("Ungültiger Zahlenwert (unendlich oder keine Zahl)."));
    // The scale is tested first so that pow10i is only asked for powers in its table. The bound
    // 9.2e18 lies just under the int64_t maximum, which keeps the final cast in range.
    if (scale < 0 || scale > 18 || std::fabs(v) >= 9.2e18 / static_cast<double>(pow10i(scale)))
        throw EDatabaseError(QStringLiteral("Der Wert %1 ist zu groß für das Feld.").arg(v));
    // A value with at most `scale` decimals: the integer x nearest v * 10^scale is its decimal when
    // x / 10^scale reads back as v (both exact, the quotient rounded once); below 2^50 units no other
    // decimal of that scale reads back as v.
    if (scale <= 15) {
        // For 12.34 at scale 2, x is 1234 and 1234 / 100 gives back 12.34, so the text form is not
        // needed. 2.675 fails this test, as no integer over 100 reads back as it.
        const double p = static_cast<double>(pow10i(scale));
        const double x = std::nearbyint(v * p);
        if (std::fabs(x) < 0x1p50 && x / p == v) return static_cast<int64_t>(x);
    }
    const TShortestDecimal d = ShortestDecimal(v);
    // 128 bits are needed because the divisor f reaches 10^19 for shift = -19, which is more than
    // int64_t holds.
    __int128 units = d.Digits;
    const int shift = d.Exponent + scale;
    if (shift >= 0) {
        for (int i = 0; i < shift; ++i)
            units *= 10;
    } else if (shift < -19) {
        units = 0; // below half a unit: at most 17 digits
    } else {
        __int128 f = 1;
        for (int i = 0; i < -shift; ++i)
            f *= 10;
        const __int128 r = units % f;
        units /= f;
        if (r * 2 >= f) ++units;
    }
    return static_cast<int64_t>(d.Negative ? -units : units);
}

// Returns v unchanged where it cannot be rounded: not finite, places outside 0 to 15, or too
// large. The bound 9.0e18 is tighter than the one in ScaledDecimal, so that call does not throw
// from here. As the result passes through an integer, a small negative value rounds to 0.0 and not
// to -0.0.
double RoundDecimal(double v, int places) {
    if (!std::isfinite(v) || places < 0 || places > 15 ||
        std::fabs(v) >= 9.0e18 / static_cast<double>(pow10i(places)))
        return v;
    const int64_t u = ScaledDecimal(v, places);
    return u == 0 ? 0.0 : static_cast<double>(u) / static_cast<double>(pow10i(places));
}

namespace {

int64_t doubleToScaled(double v, int scale) {
    return ScaledDecimal(v, scale);
}

// Parses a decimal text exactly into units of 10^-scale, rounding half away from zero.
// Accepts German ("1.234,56") and C ("1234.56") forms; blanks (also as thousands separators) and a
// euro sign before or after the number, as an amount is shown, are no part of the value.
bool parseDecimal(QString s, int scale, int64_t& out) {
    s.removeIf([](QChar c) { return c.isSpace(); });
    const QChar euro(0x20AC);
    if (s.startsWith(euro)) s.remove(0, 1);
    if (s.isEmpty()) return false;
    bool neg = false;
    if (s.startsWith('-') || s.startsWith('+')) {
        neg = s.startsWith('-');
        s = s.mid(1);
    }
    // Tested a second time after the sign, so that a euro sign is accepted on either side of it,
    // as in "€-5" and "-€5".
    if (s.startsWith(euro)) s.remove(0, 1);
    if (s.endsWith(euro)) s.chop(1);
    // Decides which mark is the decimal sign. If both occur, the later one is: ',' in "1.234,56"
    // and '.' in "1,234.56". If only one kind occurs, it is decimal when it stands once and a
    // thousands separator when it is repeated, so "1.234" reads as 1.234 but "1.234.567" as
    // 1234567.
    const int lastComma = s.lastIndexOf(',');
    const int lastDot = s.lastIndexOf('.');
    QChar dec;
    if (lastComma >= 0 && lastDot >= 0)
        dec = lastComma > lastDot ? QChar(',') : QChar('.');
    else if (lastComma >= 0)
        dec = s.count(',') == 1 ? QChar(',') : QChar();
    else if (lastDot >= 0)
        dec = s.count('.') == 1 ? QChar('.') : QChar();
    QString intPart, fracPart;
    bool seenDec = false;
    for (QChar c : s) {
        if (c.isDigit())
            (seenDec ? fracPart : intPart) += c;
        else if (!dec.isNull() && c == dec && !seenDec)
            seenDec = true;
        else if ((c == '.' || c == ',') && !seenDec)
            continue; // thousands separator
        else
            return false;
    }
    if (intPart.isEmpty() && fracPart.isEmpty()) return false;
    // With units at or below this limit, units * 10 + 9 still fits, and there is room for the
    // final rounding step. A number that is too long is reported as false and does not wrap
    // around.
    const int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 1;
    int64_t units = 0;
    for (QChar c : intPart) {
        if (units > limit) return false;
        units = units * 10 + c.digitValue();
    }
    // Appends exactly `scale` decimals and fills missing ones with zeros: "1234,5" at scale 4 goes
    // from 1234 over 12345 to 12345000.
    for (int i = 0; i < scale; ++i) {
        if (units > limit) return false;
        units = units * 10 + (i < fracPart.size() ? fracPart[i].digitValue() : 0);
    }
    // The first dropped digit alone decides, since units is still a magnitude here. At scale 4,
    // "0,12345" gives 1234 and then 1235; the sign follows afterwards, so "-0,12345" gives -1235.
    if (fracPart.size() > scale && fracPart[scale].digitValue() >= 5) ++units;
    out = neg ? -units : units;
    return true;
}

// Stored dates and times are wall-clock values without a zone: no zone lookups on every value and
// no daylight-saving gaps in day arithmetic.
QDateTime naiv(const QDate& d, const QTime& t) {
    return QDateTime(d, t, Qt::UTC);
}

// Relabels the date and time fields as UTC and does not convert the moment: 08:00 local stays
// 08:00. A value already in UTC passes through as it is.
QDateTime naiv(const QDateTime& v) {
    return v.timeSpec() == Qt::UTC ? v : naiv(v.date(), v.time());
}

// The same wall-clock value as the local date and time callers work with.
QDateTime lokal(const QDateTime& v) {
    return v.isValid() ? QDateTime(v.date(), v.time()) : QDateTime();
}

// The origin of day numbers: as a number, a date is its distance from this midnight. The getters,
// the setters and the time-only values must all use the same origin, or numbers would not convert
// back to the same date.
const QDateTime& zeroDateTime() {
    static const QDateTime z = naiv(kNullDatum, QTime(0, 0));
    return z;
}

} // namespace

// ---------------------------------------------------------------- Currency

Currency Currency::FromDouble(double v) {
    return FromRaw(doubleToScaled(v, 4));
}

Currency Currency::FromScaled(int64_t units, int scale) {
    return FromRaw(rescale(units, scale, 4));
}

// Empty or unreadable text throws instead of counting as zero; AsCurrency therefore tests for
// blank text before it calls this.
Currency Currency::FromString(const QString& s) {
    int64_t u = 0;
    if (!parseDecimal(s, 4, u)) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Betrag.").arg(s));
    return FromRaw(u);
}

int64_t Currency::ToScaled(int scale) const {
    return rescale(m_raw, 4, scale);
}

// Writes a decimal comma, no thousands separators and exactly `decimals` places. The sign is set
// from the rounded units because the whole part can be 0: -0.05 gives u = -5, the parts "0" and
// "05", and "-0,05". An amount that rounds to zero gets no minus sign.
QString Currency::ToString(int decimals) const {
    const int64_t u = ToScaled(decimals);
    const int64_t f = pow10i(decimals);
    QString s = QString::number(std::llabs(u) / f);
    if (decimals > 0) s += ',' + QString::number(std::llabs(u) % f).rightJustified(decimals, '0');
    return u < 0 ? '-' + s : s;
}

Currency Currency::Rounded(int decimals) const {
    return Gerundet(TBruch(*this), decimals);
}

// ---------------------------------------------------------------- TBruch

namespace {

// For a = 0 the gcd is b, which is how the constructor turns 0/5 into 0/1.
uint64_t ggT64(uint64_t a, uint64_t b) {
    if (a == 1 || b == 1) return 1; // a whole number or a unit fraction
    return std::gcd(a, b);
}

// Euclid's algorithm on magnitudes; it moves to 64-bit words as soon as both operands fit. The
// result is not negative, and it is 0 only if both operands are 0, so callers divide only after
// testing g > 1.
__int128 ggT(__int128 a, __int128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        if (a <= static_cast<__int128>(UINT64_MAX) && b <= static_cast<__int128>(UINT64_MAX))
            return ggT64(static_cast<uint64_t>(a), static_cast<uint64_t>(b)); // the usual case, fast
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Numerators and denominators of statement figures fit in 64 bits (the sign bit's lowest value
// excepted, whose magnitude does not): their arithmetic then runs on 64-bit words, with the same
// results as in 128 bits.
constexpr __int128 kMax64 = INT64_MAX;
bool in64(__int128 v) {
    return v >= -kMax64 && v <= kMax64;
}

// Callers test in64 first, so the cast to 64 bits drops nothing.
uint64_t betrag64(__int128 v) {
    return static_cast<uint64_t>(v < 0 ? -v : v);
}

// 128 bits hold powers up to 10^38, and n has to stay within that; a negative n gives 1.
__int128 pow10q(int n) {
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

} // namespace

// Keeps the invariant the operators build on: the sign sits in the numerator and the fraction is
// fully reduced. 6/-4 first becomes -6/4 and then, with g = 2, -3/2. n must not be zero; operator/
// tests its divisor before it builds the reciprocal here.
TBruch::TBruch(__int128 z, __int128 n) : m_z(z), m_n(n) {
    if (m_n < 0) {
        m_z = -m_z;
        m_n = -m_n;
    }
    if (m_n > 0 && in64(m_z) && in64(m_n)) {
        const auto z64 = static_cast<int64_t>(m_z), n64 = static_cast<int64_t>(m_n);
        const auto g = static_cast<int64_t>(ggT64(betrag64(m_z), static_cast<uint64_t>(n64)));
        if (g > 1) {
            m_z = z64 / g;
            m_n = n64 / g;
        }
        return;
    }
    const __int128 g = ggT(m_z, m_n);
    if (g > 1) {
        m_z /= g;
        m_n /= g;
    }
}

// Takes a double as the decimal it is written as, not as its binary fraction: 0.1 fails at s = 0
// and gives 1/10 at s = 1. Sums of such fractions therefore stay exact. Infinities and NaN give a
// default-constructed fraction.
TBruch TBruch::Dezimal(double v) {
    if (!std::isfinite(v)) return {};
    if (std::fabs(v) >= 1e18) return TBruch(static_cast<__int128>(v), 1); // whole at that size
    // A value of few decimals (an amount, a rate, a key value) without its text: the fewest decimals s
    // for which the integer x nearest v * 10^s gives back v as x / 10^s. Below 2^50 units no other
    // decimal of s places reads back as v and none of fewer places does, so x / 10^s is the value of
    // the shortest text.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    for (int s = 0; s < 16; ++s) {
        const double x = std::nearbyint(v * kPow10[s]);
        // x grows with s, so once it reaches 2^50 no later s can pass, and the search ends.
        if (!(std::fabs(x) < 0x1p50)) break;
        if (x / kPow10[s] == v) return TBruch(static_cast<__int128>(x), static_cast<__int128>(pow10i(s)));
    }
    // Reached by values that need many digits. The double 1.0 / 3 has the digits 3333333333333333
    // and the exponent -16, so it becomes 3333333333333333 / 10^16 and not 1/3.
    const TShortestDecimal d = ShortestDecimal(v);
    __int128 z = static_cast<__int128>(d.Digits);
    int stellen = -d.Exponent; // decimals
    if (stellen > 30) {        // digits far below a cent are dropped
        // The cap at 20 keeps the power within 128 bits and changes no result: the digits number
        // at most 17, so dividing by 10^20 already leaves 0.
        z /= pow10q(std::min(stellen - 30, 20));
        stellen = 30;
    }
    if (stellen < 0) {
        z *= pow10q(-stellen);
        stellen = 0;
    }
    return TBruch(d.Negative ? -z : z, pow10q(stellen));
}

// Adds over the least common denominator to keep the products small. For 1/6 + 1/4, g is 2, b is 3
// and d is 2; the numerator is 1 * 2 + 1 * 3 = 5 and the denominator 3 * 4 = 12.
TBruch operator+(const TBruch& a, const TBruch& o) {
    if (a.m_n > 0 && o.m_n > 0 && in64(a.m_z) && in64(a.m_n) && in64(o.m_z) && in64(o.m_n)) {
        // Products of 64-bit words do not overflow 128 bits, nor does their sum.
        const auto g =
            static_cast<int64_t>(ggT64(static_cast<uint64_t>(a.m_n), static_cast<uint64_t>(o.m_n)));
        const auto b = static_cast<int64_t>(a.m_n) / g, d = static_cast<int64_t>(o.m_n) / g;
        return TBruch(a.m_z * d + o.m_z * b, b * o.m_n);
    }
    const __int128 g = ggT(a.m_n, o.m_n);
    const __int128 b = a.m_n / g, d = o.m_n / g;
    __int128 x, y, z, n;
    // If a step leaves the 128-bit range, both operands are rounded to 12 decimal places and added
    // again. From there on the sum is no longer exact.
    if (!__builtin_mul_overflow(a.m_z, d, &x) && !__builtin_mul_overflow(o.m_z, b, &y) &&
        !__builtin_add_overflow(x, y, &z) && !__builtin_mul_overflow(b, o.m_n, &n))
        return TBruch(z, n);
    constexpr __int128 f = 1000000000000; // 10^12
    auto gekuerzt = [](const TBruch& t) {
        // Only the remainder goes through floating point, so the whole part keeps its digits.
        // Quotient and remainder share the sign of the numerator, which makes the sum right for
        // negative values too: -3/2 gives -1 whole and -0.5 as the rest.
        const __int128 ganz = t.m_z / t.m_n, rest = t.m_z % t.m_n;
        const auto teil = static_cast<__int128>(
            std::llround(static_cast<long double>(rest) / static_cast<long double>(t.m_n) * 1e12L));
        return TBruch(ganz * f + teil, f);
    };
    return gekuerzt(a) + gekuerzt(o);
}

TBruch operator*(const TBruch& l, const TBruch& o) {
    // Cross-reduce first; the amounts of a statement stay far below the range.
    if (o.m_z == 1 && o.m_n == 1) return l; // both reduced: the product is l itself
    if (l.m_z == 1 && l.m_n == 1) return o;
    if (l.m_n > 0 && o.m_n > 0 && in64(l.m_z) && in64(l.m_n) && in64(o.m_z) && in64(o.m_n)) {
        const auto lz = static_cast<int64_t>(l.m_z), ln = static_cast<int64_t>(l.m_n);
        const auto oz = static_cast<int64_t>(o.m_z), on = static_cast<int64_t>(o.m_n);
        // Each numerator is reduced against the other denominator before multiplying. For 4/9 *
        // 3/8, g1 = 4 leaves a = 1 and d = 2, g2 = 3 leaves c = 1 and b = 3, and the product is
        // 1/6. A zero numerator turns the opposite denominator into 1.
        const auto g1 = static_cast<int64_t>(ggT64(betrag64(lz), static_cast<uint64_t>(on)));
        const auto g2 = static_cast<int64_t>(ggT64(betrag64(oz), static_cast<uint64_t>(ln)));
        const int64_t a = g1 > 1 ? lz / g1 : lz, d = g1 > 1 ? on / g1 : on;
        const int64_t c = g2 > 1 ? oz / g2 : oz, b = g2 > 1 ? ln / g2 : ln;
        return TBruch(static_cast<__int128>(a) * c, static_cast<__int128>(b) * d);
    }
    const __int128 g1 = ggT(l.m_z, o.m_n), g2 = ggT(o.m_z, l.m_n);
    const __int128 a = g1 > 1 ? l.m_z / g1 : l.m_z, d = g1 > 1 ? o.m_n / g1 : o.m_n;
    const __int128 c = g2 > 1 ? o.m_z / g2 : o.m_z, b = g2 > 1 ? l.m_n / g2 : l.m_n;
    __int128 z, n;
    if (!__builtin_mul_overflow(a, c, &z) && !__builtin_mul_overflow(b, d, &n)) return TBruch(z, n);
    // Beyond the range (fractions of long decimal texts): the product at 12 decimal places.
    constexpr long double f = 1e12L;
    const long double p = static_cast<long double>(l.m_z) / static_cast<long double>(l.m_n) *
                          (static_cast<long double>(o.m_z) / static_cast<long double>(o.m_n));
    return TBruch(static_cast<__int128>(std::roundl(p * f)), static_cast<__int128>(1000000000000));
}

// Multiplies by the reciprocal; the constructor moves a negative sign back to the numerator.
// Division by zero does not throw but gives a default-constructed fraction, so a caller that has
// to notice it must test the divisor.
TBruch operator/(const TBruch& l, const TBruch& o) {
    if (o.m_z == 0) return {};
    return l * TBruch(o.m_n, o.m_z);
}

double TBruch::ToDouble() const {
    constexpr __int128 k53 = static_cast<__int128>(1) << 53;
    if (m_z > -k53 && m_z < k53 && m_n < k53) // both exact: one rounding
        return static_cast<double>(m_z) / static_cast<double>(m_n);
    // The whole part comes from exact integer division, so just the remainder, which is smaller
    // than m_n, passes through the floating-point quotient.
    const __int128 ganz = m_z / m_n, rest = m_z % m_n;
    return static_cast<double>(ganz) +
           static_cast<double>(static_cast<long double>(rest) / static_cast<long double>(m_n));
}

// Rounds up to the next whole number. Truncation already moves negative values up, so only
// positive ones with a remainder need the extra 1: 7/2 gives 3 and then 4, -7/2 gives -3.
__int128 TBruch::Aufgerundet() const {
    const __int128 q = m_z / m_n; // toward zero
    return m_z > 0 && q * m_n != m_z ? q + 1 : q;
}

// Rounds by computing (2 * |z| * 10^places + n) / (2 * n) in integers. 1/8 at two places gives
// (200 + 8) / 16 = 13, that is 0.13, and -1/8 gives -0.13. The sign is left out of the division
// and put back at the end, which makes halves round away from zero.
Currency TBruch::Gerundet(int iStellen) const {
    if (iStellen >= 0 && iStellen <= 4 && m_n > 0 && in64(m_z) && m_n <= kMax64 / 2) {
        uint64_t z = 0;
        const auto n = static_cast<uint64_t>(m_n);
        // If the scaled numerator does not fit in 64 bits, control falls through to the 128-bit
        // form of the same formula. If it fits, dividing by at least 2 brings q into the range of
        // int64_t.
        if (!__builtin_mul_overflow(betrag64(m_z), static_cast<uint64_t>(pow10i(iStellen)) * 2, &z) &&
            !__builtin_add_overflow(z, n, &z)) {
            const auto q = static_cast<int64_t>(z / (2 * n)); // half away from zero
            return Currency::FromScaled(m_z < 0 ? -q : q, iStellen);
        }
    }
    const __int128 f = pow10q(iStellen);
    const __int128 z = (m_z < 0 ? -m_z : m_z) * f * 2 + m_n, q = z / (2 * m_n); // half away from zero
    return Currency::FromScaled(static_cast<int64_t>(m_z < 0 ? -q : q), iStellen);
}

// Rounds through a decimal fraction and a Currency. Beyond 0 to 4 places, or from 9.0e14 on, where
// four decimals would approach the int64_t limit, RoundDecimal takes over; it also passes
// infinities and NaN through.
double GerundetZahl(double v, int iStellen) {
    if (!std::isfinite(v) || iStellen < 0 || iStellen > 4 || std::fabs(v) >= 9.0e14)
        return RoundDecimal(v, iStellen);
    return TBruch::Dezimal(v).Gerundet(iStellen).ToDouble();
}

Currency GerundetCH(const TBruch& x) {
    // Rounding to whole cents comes first, so 1.004 stays 1.00 and is not raised to 1.05.
    const int64_t cents = Gerundet(x, 2).ToScaled(2);
    // Works on the magnitude, so negative amounts move away from zero: 101 cents give 105 / 5 * 5
    // = 105, 105 cents give 109 / 5 * 5 = 105 and stay, and -101 becomes -105.
    const int64_t c = (std::llabs(cents) + 4) / 5 * 5; // up to the next 0.05
    return Currency::FromScaled(cents < 0 ? -c : c, 2);
}

// ---------------------------------------------------------------- helpers

QString GermanFloatToStr(double v) {
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN")
                             : (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is shown as "0,3".
    // Such a text need not read back as exactly the same double.
    QString s = QString::number(v, 'g', 15);
    if (s.contains('e')) {
        // Large or tiny values keep the exponent form.
        s.replace('e', 'E');
    }
    s.replace('.', ',');
    return s;
}

// A comma marks the German form, in which dots are thousands separators: "1.234,5" is 1234.5.
// Without a comma the dot is the decimal sign, so "1.234" is 1.234. Blank text throws, which is
// why the callers in TValue test for it first.
double GermanStrToFloat(const QString& text) {
    QString s = text.trimmed();
    bool ok = false;
    if (s.contains(',')) {
        QString t = s;
        t.remove('.');
        t.replace(',', '.');
        double d = t.toDouble(&ok);
        if (ok) return d;
    }
    double d = s.toDouble(&ok);
    if (!ok) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text));
    return d;
}

QDateTime GermanStrToDateTime(const QString& text) {
    const QString s = text.trimmed();
    static const char* formats[] = {
        "dd.MM.yyyy hh:mm:ss.zzz", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy",      "d.M.yyyy",
        "yyyy-MM-dd hh:mm:ss",     "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd",       "d.M.yyyy h:mm:ss"};
    // The first format that fits wins. If none fits, the result is an invalid QDateTime and no
    // exception, so callers have to test isValid() themselves.
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
        QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    return {};
}

static_assert(sizeof(TValue) <= 32, "a value of a buffered row stays small");

// ---------------------------------------------------------------- TValue getters

int64_t TValue::AsLargeInt() const {
    // Null reads as 0 here, so a caller that must tell null from zero has to ask for null
    // separately. Numeric and float values round half away from zero, 2.5 to 3, and dates give
    // their day number.
    if (m_null) return 0;
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::Boolean:
        return m_d.i;
    case TFieldType::Numeric:
        return rescale(m_d.i, m_scale, 0);
    case TFieldType::Float:
        return static_cast<int64_t>(std::llround(m_d.f));
    case TFieldType::String:
    case TFieldType::Memo: {
        bool ok = false;
        // The whole text must be an integer: "12,5" throws, and so does blank text, which AsFloat
        // and AsCurrency read as zero.
        int64_t v = m_d.s.trimmed().toLongLong(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(m_d.s));
        return v;
    }
    case TFieldType::Date:
    case TFieldType::DateTime:
        return zeroDateTime().date().daysTo(m_d.dt.date());
    default:
        throw EDatabaseError(QStringLiteral("Der Wert kann nicht als Zahl gelesen werden."));
    }
}

// Narrows the result of AsLargeInt, so the value has to lie in the range of int.
int TValue::AsInteger() const {
    return static_cast<int>(AsLargeInt());
}

QString TValue::AsString() const {
    if (m_null) return {};
    switch (m_type) {
    case TFieldType::Integer:
        return QString::number(m_d.i);
    case TFieldType::Boolean:
        return m_d.i ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Numeric: {
        // From the scaled integer, in the short form of a float's text: "1234,5", "-0,05", "12".
        const uint64_t mag = m_d.i < 0 ? 0 - static_cast<uint64_t>(m_d.i) : static_cast<uint64_t>(m_d.i);
        const uint64_t f = static_cast<uint64_t>(pow10i(m_scale));
        QString s = QString::number(mag / f);
        // The padding keeps leading zeros and the loop drops trailing ones. -500 units at scale 4
        // give "0" and "0500", which is cut to "05", and the text "-0,05"; if no decimals remain,
        // the comma is left out too.
        QString frac = m_scale > 0 ? QString::number(mag % f).rightJustified(m_scale, '0') : QString();
        while (frac.endsWith('0'))
            frac.chop(1);
        if (!frac.isEmpty()) s += ',' + frac;
        return m_d.i < 0 ? '-' + s : s;
    }
    case TFieldType::Float:
        return GermanFloatToStr(m_d.f);
    case TFieldType::String:
    case TFieldType::Memo:
        return m_d.s;
    case TFieldType::Blob:
        return QString::fromUtf8(m_d.b);
    case TFieldType::Date:
        return m_d.dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    case TFieldType::Time:
        return m_d.dt.time().toString(QStringLiteral("hh:mm:ss"));
    case TFieldType::DateTime:
        // Midnight is shown as the bare date, so the text does not tell a stored 00:00:00 from a
        // value without a time.
        if (m_d.dt.time() == QTime(0, 0)) return m_d.dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return m_d.dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    default:
        return {};
    }
}

double TValue::AsFloat() const {
    if (m_null) return 0.0;
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::Boolean:
        return static_cast<double>(m_d.i);
    case TFieldType::Numeric:
        return static_cast<double>(static_cast<long double>(m_d.i) / pow10i(m_scale));
    case TFieldType::Float:
        return m_d.f;
    case TFieldType::String:
    case TFieldType::Memo:
        return m_d.s.trimmed().isEmpty() ? 0.0 : GermanStrToFloat(m_d.s);
    case TFieldType::Date:
    case TFieldType::DateTime:
    case TFieldType::Time:
        // Days from the origin with the time as a fraction, 86400000 being the milliseconds of a
        // day: 06:00 on the origin day is 0.25, and noon on the following day is 1.5.
        return zeroDateTime().msecsTo(m_d.dt) / 86400000.0;
    default:
        throw EDatabaseError(QStringLiteral("Der Wert kann nicht als Zahl gelesen werden."));
    }
}

// Numeric and text values reach Currency through integer units and so avoid binary rounding. Types
// without a case of their own go through AsFloat, which throws for those it cannot read as a
// number.
Currency TValue::AsCurrency() const {
    if (m_null) return {};
    switch (m_type) {
    case TFieldType::Integer:
        return Currency::FromInt(m_d.i);
    case TFieldType::Numeric:
        return Currency::FromScaled(m_d.i, m_scale);
    case TFieldType::String:
    case TFieldType::Memo:
        return m_d.s.trimmed().isEmpty() ? Currency() : Currency::FromString(m_d.s);
    default:
        return Currency::FromDouble(AsFloat());
    }
}

QDateTime TValue::wallClock() const {
    if (m_null) return {};
    switch (m_type) {
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return m_d.dt;
    case TFieldType::String:
    case TFieldType::Memo: {
        QDateTime dt = GermanStrToDateTime(m_d.s);
        if (!dt.isValid()) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(m_d.s));
        // The parser returns local time, so the fields are relabelled to match the form in which
        // dates are stored.
        return naiv(dt);
    }
    case TFieldType::Integer:
    case TFieldType::Numeric:
    case TFieldType::Float: {
        const double d = AsFloat();
        // The inverse of AsFloat for dates: 1.5 adds 129600000 ms and gives noon on the day after
        // the origin. Rounding to whole milliseconds removes the small errors of the day fraction.
        return zeroDateTime().addMSecs(static_cast<qint64>(std::llround(d * 86400000.0)));
    }
    default:
        throw EDatabaseError(QStringLiteral("Der Wert kann nicht als Datum gelesen werden."));
    }
}

QDateTime TValue::AsDateTime() const {
    return lokal(wallClock());
}

QDate TValue::AsDate() const {
    return wallClock().date();
}

// Reads the stored wall clock without the step through local time, so hours that the local zone
// skips at a clock change come out unaltered.
QTime TValue::AsTime() const {
    return wallClock().time();
}

QByteArray TValue::AsBytes() const {
    if (m_null) return {};
    if (m_type == TFieldType::Blob) return m_d.b;
    // Values of other types give the UTF-8 bytes of their text, so the integer 12 gives the two
    // characters "12".
    return AsString().toUtf8();
}

bool TValue::AsBoolean() const {
    if (m_null) return false;
    switch (m_type) {
    case TFieldType::String:
    case TFieldType::Memo: {
        const QString s = m_d.s.trimmed().toUpper();
        // Case and outer blanks do not matter, but only these four texts are true; "JA", for
        // instance, is false.
        return s == "J" || s == "TRUE" || s == "1" || s == "Y";
    }
    default:
        // The value is rounded before the test, so a float of 0.4 is false. Types that AsLargeInt
        // cannot read throw.
        return AsLargeInt() != 0;
    }
}

QVariant TValue::AsVariant() const {
    // An invalid QVariant stands for null, and SetAsVariant turns it back into null.
    if (m_null) return {};
    switch (m_type) {
    case TFieldType::Integer:
        return QVariant::fromValue<qlonglong>(m_d.i);
    case TFieldType::Boolean:
        return m_d.i != 0;
    case TFieldType::Numeric:
    case TFieldType::Float:
        return AsFloat();
    case TFieldType::String:
    case TFieldType::Memo:
        return m_d.s;
    case TFieldType::Blob:
        return m_d.b;
    case TFieldType::Date:
        return m_d.dt.date();
    case TFieldType::Time:
        return m_d.dt.time();
    case TFieldType::DateTime:
        return lokal(m_d.dt);
    default:
        return {};
    }
}

// ---------------------------------------------------------------- TValue setters

void TValue::construct() {
    // Starts the lifetime of the member that the current type selects. m_type must already be set
    // and no other member may be alive. The text, byte and date members need placement new, since
    // the storage does not yet hold an object that could be assigned to.
    switch (kind()) {
    case Kind::Word:
        m_d.i = 0;
        break;
    case Kind::Float:
        m_d.f = 0;
        break;
    case Kind::Text:
        new (&m_d.s) QString();
        break;
    case Kind::Bytes:
        new (&m_d.b) QByteArray();
        break;
    case Kind::Time:
        new (&m_d.dt) QDateTime();
        break;
    }
}

// Picks the member to end from the current type, so it has to run before m_type changes. Integers
// and doubles need no destructor.
void TValue::destroy() noexcept {
    switch (kind()) {
    case Kind::Text:
        m_d.s.~QString();
        break;
    case Kind::Bytes:
        m_d.b.~QByteArray();
        break;
    case Kind::Time:
        m_d.dt.~QDateTime();
        break;
    default:
        break;
    }
}

void TValue::setType(TFieldType t, int scale) {
    // The order matters: the old member is destroyed under the old type, then the type changes,
    // then the new member is constructed. Within one kind the payload stays untouched, so a new
    // scale does not convert the units, and the caller has to write the value afterwards.
    if (kindOf(t) != kind()) {
        destroy();
        m_type = t;
        construct();
    }
    m_type = t;
    m_scale = static_cast<int16_t>(scale);
}

// The payload is still raw storage here, so the text, byte and date members are constructed in
// place; assigning would run on objects that do not exist yet. A null value has a live payload as
// well and is copied the same way.
TValue::TValue(const TValue& o) : m_type(o.m_type), m_scale(o.m_scale), m_null(o.m_null) {
    switch (kind()) {
    case Kind::Word:
        m_d.i = o.m_d.i;
        break;
    case Kind::Float:
        m_d.f = o.m_d.f;
        break;
    case Kind::Text:
        new (&m_d.s) QString(o.m_d.s);
        break;
    case Kind::Bytes:
        new (&m_d.b) QByteArray(o.m_d.b);
        break;
    case Kind::Time:
        new (&m_d.dt) QDateTime(o.m_d.dt);
        break;
    }
}

// The source keeps its type and null flag over a moved-from payload, which its destructor can
// still end properly. It should get a new value before it is read again.
TValue::TValue(TValue&& o) noexcept : m_type(o.m_type), m_scale(o.m_scale), m_null(o.m_null) {
    switch (kind()) {
    case Kind::Word:
        m_d.i = o.m_d.i;
        break;
    case Kind::Float:
        m_d.f = o.m_d.f;
        break;
    case Kind::Text:
        new (&m_d.s) QString(std::move(o.m_d.s));
        break;
    case Kind::Bytes:
        new (&m_d.b) QByteArray(std::move(o.m_d.b));
        break;
    case Kind::Time:
        new (&m_d.dt) QDateTime(std::move(o.m_d.dt));
        break;
    }
}

// Takes over the type and scale of the source, unlike the SetAs methods, which convert into the
// type of the target.
TValue& TValue::operator=(const TValue& o) {
    if (this == &o) return *this;
    // Must come before the payload is assigned: it makes sure that a member of the right kind is
    // alive to receive it.
    setType(o.m_type, o.m_scale);
    m_null = o.m_null;
    switch (kind()) {
    case Kind::Word:
        m_d.i = o.m_d.i;
        break;
    case Kind::Float:
        m_d.f = o.m_d.f;
        break;
    case Kind::Text:
        m_d.s = o.m_d.s;
        break;
    case Kind::Bytes:
        m_d.b = o.m_d.b;
        break;
    case Kind::Time:
        m_d.dt = o.m_d.dt;
        break;
    }
    return *this;
}

TValue& TValue::operator=(TValue&& o) noexcept {
    if (this == &o) return *this;
    setType(o.m_type, o.m_scale);
    m_null = o.m_null;
    switch (kind()) {
    case Kind::Word:
        m_d.i = o.m_d.i;
        break;
    case Kind::Float:
        m_d.f = o.m_d.f;
        break;
    case Kind::Text:
        m_d.s = std::move(o.m_d.s);
        break;
    case Kind::Bytes:
        m_d.b = std::move(o.m_d.b);
        break;
    case Kind::Time:
        m_d.dt = std::move(o.m_d.dt);
        break;
    }
    return *this;
}

// Gives a reference into the value without a copy, or a shared empty string if the value holds no
// text. It does not look at the null flag, and a value that became null can still hold its former
// text, so callers test for null first. The reference ends with the value or with a change of its
// kind.
const QString& TValue::RawString() const {
    static const QString empty;
    return kind() == Kind::Text ? m_d.s : empty;
}

const QByteArray& TValue::RawBytes() const {
    static const QByteArray empty;
    return kind() == Kind::Bytes ? m_d.b : empty;
}

const QDateTime& TValue::RawDateTime() const {
    static const QDateTime empty;
    return kind() == Kind::Time ? m_d.dt : empty;
}

// Lets the setters name a type for an untyped value only. Each setter calls this first and then
// switches on m_type, so a field with a type keeps it and the input is converted.
void TValue::typeFrom(TFieldType t, int scale) {
    if (m_type == TFieldType::Unknown) setType(t, scale);
}

// Replaces type and scale whatever they were and stores the units without rounding: 12345 at scale
// 2 is 123.45.
void TValue::SetRawNumeric(int64_t units, int scale) {
    setType(TFieldType::Numeric, scale);
    m_d.i = units;
    m_null = false;
}

void TValue::SetAsInteger(int64_t v) {
    typeFrom(TFieldType::Integer);
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::Boolean:
        m_d.i = v;
        break;
    case TFieldType::Numeric:
        // 5 becomes 500 units at scale 2; a value too large for the scale throws before the
        // payload is written.
        m_d.i = rescale(v, 0, m_scale);
        break;
    case TFieldType::Float:
        m_d.f = static_cast<double>(v);
        break;
    case TFieldType::String:
    case TFieldType::Memo:
        m_d.s = QString::number(v);
        break;
    case TFieldType::Date:
    case TFieldType::DateTime:
        m_d.dt = zeroDateTime().addDays(v);
        break;
    default:
        throw EDatabaseError(QStringLiteral("Eine Zahl kann diesem Feld nicht zugewiesen werden."));
    }
    // Cleared last, so a conversion that throws leaves the null flag as it was.
    m_null = false;
}

void TValue::SetAsFloat(double v) {
    typeFrom(TFieldType::Float);
    switch (m_type) {
    case TFieldType::Integer:
        m_d.i = static_cast<int64_t>(std::llround(v));
        break;
    case TFieldType::Boolean:
        m_d.i = v != 0;
        break;
    case TFieldType::Numeric:
        m_d.i = doubleToScaled(v, m_scale);
        break;
    case TFieldType::Float:
        m_d.f = v;
        break;
    case TFieldType::String:
    case TFieldType::Memo:
        m_d.s = GermanFloatToStr(v);
        break;
    case TFieldType::Date:
    case TFieldType::DateTime:
    case TFieldType::Time:
        // The same day count that AsFloat returns: 0.25 in a time field is 06:00 on the origin
        // day.
        m_d.dt = zeroDateTime().addMSecs(static_cast<qint64>(std::llround(v * 86400000.0)));
        break;
    default:
        throw EDatabaseError(QStringLiteral("Eine Zahl kann diesem Feld nicht zugewiesen werden."));
    }
    m_null = false;
}

void TValue::SetAsCurrency(Currency v) {
    // Scale 4 is the scale of Currency itself, so an untyped value takes the amount without
    // rounding.
    typeFrom(TFieldType::Numeric, 4);
    switch (m_type) {
    case TFieldType::Numeric:
        // Rounds to the decimals of the field: 12.345 is 123450 raw units and becomes 1235 at
        // scale 2.
        m_d.i = v.ToScaled(m_scale);
        m_null = false;
        break;
    case TFieldType::Integer:
        m_d.i = v.ToScaled(0);
        m_null = false;
        break;
    case TFieldType::String:
    case TFieldType::Memo:
        m_d.s = v.ToString(4);
        m_null = false;
        break;
    default:
        // SetAsFloat sets the null flag itself, which is why the cases above clear it one by one
        // and nothing follows the switch.
        SetAsFloat(v.ToDouble());
    }
}

void TValue::SetAsString(const QString& v) {
    typeFrom(TFieldType::String);
    switch (m_type) {
    case TFieldType::String:
    case TFieldType::Memo:
        m_d.s = v;
        break;
    case TFieldType::Blob:
        m_d.b = v.toUtf8();
        break;
    case TFieldType::Integer: {
        // Blank text makes number and date fields null, while text fields keep it as a value and
        // Boolean fields read it as false.
        if (v.trimmed().isEmpty()) {
            m_null = true;
            return;
        }
        bool ok = false;
        m_d.i = v.trimmed().toLongLong(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(v));
        break;
    }
    case TFieldType::Boolean:
        m_d.i = (v.trimmed().toUpper() == "TRUE" || v.trimmed().toUpper() == "J" || v.trimmed() == "1");
        break;
    case TFieldType::Numeric: {
        if (v.trimmed().isEmpty()) {
            m_null = true;
            return;
        }
        int64_t u = 0;
        // Reads the digits straight into units of the field's scale, with no double in between:
        // "12,345" at scale 2 gives 1234 and, with the 5 that follows, 1235.
        if (!parseDecimal(v, m_scale, u))
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Zahlenwert.").arg(v));
        m_d.i = u;
        break;
    }
    case TFieldType::Float:
        if (v.trimmed().isEmpty()) {
            m_null = true;
            return;
        }
        m_d.f = GermanStrToFloat(v);
        break;
    case TFieldType::Date:
    case TFieldType::DateTime:
    case TFieldType::Time: {
        if (v.trimmed().isEmpty()) {
            m_null = true;
            return;
        }
        QDateTime dt = GermanStrToDateTime(v);
        // GermanStrToDateTime knows no format for a time alone, so a time field tries these next.
        // The time is placed on the origin day, which makes its number the plain fraction of a
        // day.
        if (!dt.isValid() && m_type == TFieldType::Time) {
            QTime t = QTime::fromString(v.trimmed(), QStringLiteral("hh:mm:ss"));
            if (!t.isValid()) t = QTime::fromString(v.trimmed(), QStringLiteral("hh:mm"));
            if (t.isValid()) dt = naiv(zeroDateTime().date(), t);
        }
        if (!dt.isValid()) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(v));
        // A date field drops the time of day, so that equal dates compare as equal.
        m_d.dt = m_type == TFieldType::Date ? naiv(dt.date(), QTime(0, 0)) : naiv(dt);
        break;
    }
    default:
        throw EDatabaseError(QStringLiteral("Ein Text kann diesem Feld nicht zugewiesen werden."));
    }
    m_null = false;
}

void TValue::SetAsDateTime(const QDateTime& v) {
    typeFrom(TFieldType::DateTime);
    if (!v.isValid()) {
        m_null = true;
        return;
    }
    switch (m_type) {
    case TFieldType::Date:
        m_d.dt = naiv(v.date(), QTime(0, 0));
        break;
    case TFieldType::Time:
    case TFieldType::DateTime:
        m_d.dt = naiv(v);
        break;
    case TFieldType::String:
    case TFieldType::Memo:
        m_d.s = v.time() == QTime(0, 0) ? v.toString(QStringLiteral("dd.MM.yyyy"))
                                        : v.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        break;
    default:
        // Number fields get the day count. SetAsFloat clears the null flag, hence the return
        // before the last line.
        SetAsFloat(zeroDateTime().msecsTo(naiv(v)) / 86400000.0);
        return;
    }
    m_null = false;
}

void TValue::SetAsDate(const QDate& v) {
    // Has to come first: SetAsDateTime would give an untyped value the type DateTime.
    typeFrom(TFieldType::Date);
    SetAsDateTime(v.isValid() ? naiv(v, QTime(0, 0)) : QDateTime());
}

void TValue::SetAsBytes(const QByteArray& v) {
    typeFrom(TFieldType::Blob);
    if (m_type == TFieldType::Blob) {
        m_d.b = v;
        m_null = false;
    } else {
        // The bytes are read as UTF-8 text and pass through the conversions of SetAsString, so
        // "12" in an integer field becomes 12.
        SetAsString(QString::fromUtf8(v));
    }
}

void TValue::SetAsBoolean(bool v) {
    typeFrom(TFieldType::Boolean);
    // A String field stores "J" or "N", both of which AsBoolean reads back correctly. A Memo takes
    // the other branch and gets "1" or "0".
    if (m_type == TFieldType::String)
        SetAsString(v ? QStringLiteral("J") : QStringLiteral("N"));
    else
        SetAsInteger(v ? 1 : 0);
}

void TValue::SetAsVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        Clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        SetAsInteger(v.toLongLong());
        break;
    case QMetaType::Bool:
        SetAsBoolean(v.toBool());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        SetAsFloat(v.toDouble());
        break;
    case QMetaType::QDate:
        SetAsDate(v.toDate());
        break;
    case QMetaType::QDateTime:
        SetAsDateTime(v.toDateTime());
        break;
    case QMetaType::QTime:
        // The time is placed on the origin day, as in SetAsString. An untyped value becomes a
        // DateTime by this, not a Time.
        SetAsDateTime(naiv(zeroDateTime().date(), v.toTime()));
        break;
    case QMetaType::QByteArray:
        SetAsBytes(v.toByteArray());
        break;
    default:
        SetAsString(v.toString());
    }
}

// Only the sign of the result counts, since the text comparison at the end may return other values
// than -1, 0 and 1. Nulls come before values and equal each other. `ci` affects just that text
// comparison.
int TValue::Compare(const TValue& a, const TValue& b, bool ci) {
    if (a.m_null || b.m_null) return (a.m_null ? 0 : 1) - (b.m_null ? 0 : 1);
    auto isNum = [](TFieldType t) {
        return t == TFieldType::Integer || t == TFieldType::Numeric || t == TFieldType::Float ||
               t == TFieldType::Boolean;
    };
    auto isDate = [](TFieldType t) {
        return t == TFieldType::Date || t == TFieldType::DateTime || t == TFieldType::Time;
    };
    if (isNum(a.m_type) && isNum(b.m_type)) {
        if (a.m_type != TFieldType::Float && b.m_type != TFieldType::Float) {
            // Both sides are brought to the larger scale, so nothing is rounded: 15 at scale 1 and
            // 150 at scale 2 compare as 150 and 150 and are equal.
            const int s = std::max(a.m_type == TFieldType::Numeric ? a.m_scale : 0,
                                   b.m_type == TFieldType::Numeric ? b.m_scale : 0);
            const int64_t x = rescale(a.m_d.i, a.m_type == TFieldType::Numeric ? a.m_scale : 0, s);
            const int64_t y = rescale(b.m_d.i, b.m_type == TFieldType::Numeric ? b.m_scale : 0, s);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.AsFloat(), y = b.AsFloat();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDate(a.m_type) && isDate(b.m_type)) return a.m_d.dt < b.m_d.dt ? -1 : (a.m_d.dt > b.m_d.dt ? 1 : 0);
    if (isNum(a.m_type) && !isNum(b.m_type)) {
        // The other side is converted to the type and scale of the number, so 12.50 equals the
        // text "12,5". Blank text leaves c null, and the nested call then ranks the number after
        // it.
        TValue c(a.m_type, a.m_scale);
        try {
            c.SetAsString(b.AsString());
        } catch (const EDatabaseError&) {
            // Text that the number's type cannot read ranks before the number, just like blank
            // text, instead of ending a sort with an exception.
            return 1;
        }
        return Compare(a, c, ci);
    }
    // Swapping the operands and negating the result keeps both directions consistent, so the order
    // does not depend on which side holds the number.
    if (isNum(b.m_type) && !isNum(a.m_type)) return -Compare(b, a, ci);
    if (isDate(a.m_type) || isDate(b.m_type)) {
        // Here one side is a date and the other is not. Text that is no date makes AsDateTime
        // throw, and that exception reaches the caller.
        const QDateTime x = a.AsDateTime(), y = b.AsDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.AsString(), b.AsString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
}
