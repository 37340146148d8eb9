/*
 * Keeps decimal numbers as a 128-bit mantissa with a count of decimal places, wraps report values
 * of several types and turns them into German text. Sums are aligned to a common scale, products
 * and quotients are worked out on integers, and binary floating point comes in only when
 * converting from or to double. Database fields enter through FromDb; FormatValue then sends
 * numbers and dates through their masks and other values to the plain display form. Parsed number
 * masks are kept per thread, while a date mask is read anew on each call. The last function builds
 * the error for a file that could not be written.
 */
#include "platform/report/ReportValue.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

__int128 pow10(int n) {
    // 10^0 … 10^38 from a table; beyond, as before by multiplying (the mantissa holds 38 digits).
    static const auto table = [] {
        std::array<__int128, 39> t{};
        __int128 r = 1;
        for (int i = 0; i < 39; ++i) {
            t[i] = r;
            // 10^38 is the largest power of ten a signed 128-bit integer holds, so the
            // multiplication after the last entry has to be left out.
            if (i < 38) r *= 10;
        }
        return t;
    }();
    if (n >= 0 && n < 39) return table[n];
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

bool fitsInt64(__int128 v) {
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

// Divides rounding half away from zero.
__int128 divRound(__int128 a, __int128 b) {
    const bool neg = (a < 0) != (b < 0);
    const __int128 ua = a < 0 ? -a : a;
    const __int128 ub = b < 0 ? -b : b;
    // 64-bit division is much cheaper than 128-bit division, and most operands that fit take this
    // way with the same result.
    if (ua <= std::numeric_limits<uint64_t>::max() && ub <= std::numeric_limits<uint64_t>::max()) {
        const uint64_t x = static_cast<uint64_t>(ua), y = static_cast<uint64_t>(ub);
        uint64_t q = x / y;
        const uint64_t r = x % y;
        // The same test as 2r >= y, written so that doubling r cannot overflow. For 25 / 10 the
        // quotient is 2 and the remainder 5; 5 >= 10 - 5 holds, giving 3, and -25 / 10 gives -3
        // because the sign is put back last.
        if (r >= y - r) ++q;
        return neg ? -static_cast<__int128>(q) : static_cast<__int128>(q);
    }
    __int128 q = ua / ub;
    if ((ua % ub) * 2 >= ub) ++q;
    return neg ? -q : q;
}

// The decimal digits of v >= 0, written backwards from `end`; returns the first digit.
char16_t* digitsBackwards(unsigned __int128 v, char16_t* end) {
    char16_t* p = end;
    // Peels off digits in 128 bits only until the rest fits 64 bits, where the divisions are
    // cheaper. The caller's buffer needs room for 39 digits, the most an unsigned 128-bit value
    // has.
    while (v > std::numeric_limits<uint64_t>::max()) {
        *--p = static_cast<char16_t>(u'0' + static_cast<int>(v % 10));
        v /= 10;
    }
    uint64_t w = static_cast<uint64_t>(v);
    // Runs at least once, so that zero gives the digit "0" and not an empty text.
    do {
        *--p = static_cast<char16_t>(u'0' + static_cast<int>(w % 10));
        w /= 10;
    } while (w > 0);
    return p;
}

// The plain form of mantissa × 10^-scale ("-12.5", "0.05", "3") with `point` as decimal point.
QString plainText(__int128 m, int scale, char16_t point) {
    const bool neg = m < 0;
    // Negated as unsigned, because the magnitude of the smallest signed value does not fit the
    // signed type.
    const unsigned __int128 a = neg ? -static_cast<unsigned __int128>(m) : static_cast<unsigned __int128>(m);
    char16_t digits[48];
    char16_t* const end = digits + 48;
    const char16_t* first = digitsBackwards(a, end);
    const qsizetype n = end - first;
    if (scale <= 0) {
        QString s(n + (neg ? 1 : 0), Qt::Uninitialized);
        char16_t* w = reinterpret_cast<char16_t*>(s.data());
        if (neg) *w++ = u'-';
        std::copy(first, static_cast<const char16_t*>(end), w);
        return s;
    }
    // At least one digit before the point: leading zeros up to scale + 1 digits.
    const qsizetype total = std::max<qsizetype>(n, scale + 1);
    QString s(total + 1 + (neg ? 1 : 0), Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(s.data());
    if (neg) *w++ = u'-';
    const qsizetype zeros = total - n;
    // With mantissa 5 and scale 2 there is one digit, total is 3, zeros is 2 and intLen is 1,
    // which gives "0.05". Mantissa -125 with scale 1 gives "-12.5".
    const qsizetype intLen = total - scale;
    for (qsizetype i = 0; i < total; ++i) {
        if (i == intLen) *w++ = point;
        *w++ = i < zeros ? u'0' : first[i - zeros];
    }
    return s;
}

} // namespace

// Brings the number to its shortest form with 0 to `cap` decimal places: trailing zeros go first,
// then surplus places are rounded off, and a negative scale is multiplied out. Zero ends up with
// scale 0, since it is divisible by 10 at every step.
void TDecimal::normalize(int cap) {
    // The same stripping as the loop below, done in 64 bits when the mantissa fits; the loop below
    // then finds nothing left to do.
    if (m_s > 0 && fitsInt64(m_m)) {
        int64_t v = static_cast<int64_t>(m_m);
        while (m_s > 0 && v % 10 == 0) {
            v /= 10;
            --m_s;
        }
        m_m = v;
    }
    while (m_s > 0 && m_m % 10 == 0) {
        m_m /= 10;
        --m_s;
    }
    if (m_s > cap) {
        m_m = divRound(m_m, pow10(m_s - cap));
        m_s = cap;
        // Rounding can leave new trailing zeros: 0.9996 with a cap of 3 becomes 1000 at scale 3,
        // which the second pass reduces to 1 at scale 0. The scale now equals the cap, so it does
        // not recurse again.
        normalize(cap);
    }
    if (m_s < 0) {
        m_m *= pow10(-m_s);
        m_s = 0;
    }
}

// Starts from the shortest decimal digits of the double and not from its exact binary value, so
// that 0.1 becomes mantissa 1 at scale 1. A value outside the range tested below comes back as a
// default TDecimal, without an error.
TDecimal TDecimal::FromDouble(double v) {
    const TShortestDecimal d = ShortestDecimal(v);
    TDecimal out;
    // Beyond the range of the mantissa, or below half a unit of the last place kept.
    if (d.Exponent > 20 || -d.Exponent > FromDoubleScale + 17) return out;
    __int128 m = d.Digits;
    int scale = -d.Exponent;
    // A positive exponent means zeros after the digits: digits 15 with exponent 2 become 1500 at
    // scale 0.
    if (scale < 0) {
        m *= pow10(-scale);
        scale = 0;
    }
    // Every digit is kept (up to FromDoubleScale places), so that rounding later sees the value itself.
    out.m_m = d.Negative ? -m : m;
    out.m_s = scale;
    out.normalize(FromDoubleScale);
    return out;
}

// Reads an optional sign, digits with at most one point or comma, and an optional exponent. Either
// character counts as the decimal point, so grouping separators have to be removed beforehand, as
// ToNumber does. `out` is written only on success.
bool TDecimal::Parse(const QString& text, TDecimal& out) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Scientific form as QString::number writes it for very small or large values.
    int exp = 0;
    const int e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    // An 'e' in first place is not split off, so the digit loop rejects it; the text left of a
    // split is thus never empty.
    if (e > 0) {
        bool ok = false;
        exp = t.mid(e + 1).toInt(&ok);
        if (!ok) return false;
        t = t.left(e);
    }
    bool neg = false;
    int i = 0;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    __int128 m = 0;
    int scale = 0;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            // Checked before each further digit, which keeps the mantissa near 10^31 at most and
            // the multiplication within 128 bits. Leading zeros do not count towards this limit.
            if (m > pow10(30)) return false;
            m = m * 10 + c.digitValue();
            if (point) ++scale;
            any = true;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Rejects a lone sign or a lone point, which pass the loop without a digit.
    if (!any) return false;
    // The exponent moves the point: "1.5e3" has mantissa 15 and scale 1, the scale becomes -2, and
    // the mantissa is multiplied out to 1500. "1e-7" simply gets scale 7.
    scale -= exp;
    if (scale < 0) {
        m *= pow10(-scale);
        scale = 0;
    }
    out = TDecimal(neg ? -m : m, scale);
    return true;
}

double TDecimal::ToDouble() const {
    return static_cast<double>(m_m) / std::pow(10.0, m_s);
}

// Cuts the decimals off towards zero and does not round: 1.9 gives 1 and -1.9 gives -1.
int64_t TDecimal::ToInt64() const {
    return static_cast<int64_t>(m_m / pow10(m_s));
}

// Rounds half away from zero, so 2.345 to two places is 2.35. A number with fewer places is
// returned as it is and not padded; the masks add missing zeros themselves.
TDecimal TDecimal::Round(int decimals) const {
    if (m_s <= decimals) return *this;
    return TDecimal(divRound(m_m, pow10(m_s - decimals)), decimals);
}

QString TDecimal::ToPlainString() const {
    return plainText(m_m, m_s, u'.');
}

QString TDecimal::ToGermanString() const {
    return plainText(m_m, m_s, u',');
}

TDecimal TDecimal::operator+(const TDecimal& o) const {
    TDecimal r;
    r.m_s = std::max(m_s, o.m_s);
    // Both mantissas are raised to the larger scale before adding: 1.5 + 0.25 is 150 + 25 = 175 at
    // scale 2.
    r.m_m = m_m * pow10(r.m_s - m_s) + o.m_m * pow10(r.m_s - o.m_s);
    r.normalize(FromDoubleScale);
    return r;
}

TDecimal TDecimal::operator-(const TDecimal& o) const {
    return *this + (-o);
}

TDecimal TDecimal::operator*(const TDecimal& o) const {
    // Factors with more places than a product keeps are rounded first, so that the product fits.
    const TDecimal a = m_s > MaxScale ? Round(MaxScale) : *this;
    const TDecimal b = o.m_s > MaxScale ? o.Round(MaxScale) : o;
    // The mantissas multiply and the scales add up: 1.5 × 0.25 is 15 × 25 = 375 at scale 3.
    return TDecimal(a.m_m * b.m_m, a.m_s + b.m_s);
}

// Long division on magnitudes, with the sign put back at the end. Returns false for a zero divisor
// and leaves `out` alone. `out` is written last, so it may be the same object as either operand.
bool TDecimal::Divide(const TDecimal& divisor, TDecimal& out) const {
    if (divisor.m_m == 0) return false;
    // (a / 10^sa) / (b / 10^sb) = a × 10^(sb + k - sa) / b / 10^k, k = DivScale. The digits of the
    // quotient come one by one, so that a × 10^shift need not fit the mantissa.
    const int shift = divisor.m_s + DivScale - m_s;
    const bool neg = (m_m < 0) != (divisor.m_m < 0);
    const __int128 num = m_m < 0 ? -m_m : m_m;
    __int128 den = divisor.m_m < 0 ? -divisor.m_m : divisor.m_m;
    // The dividend has more places than the quotient needs, so the divisor is enlarged and the
    // digit loop does not run.
    if (shift < 0) den *= pow10(-shift);
    __int128 q = num / den, r = num % den;
    // Each round brings down one more decimal place. If DivScale were 4, 2 / 3 would start with q
    // = 0 and r = 2, collect 6666 with a remainder of 2, and be rounded up to 6667 because 2 × 2
    // >= 3.
    for (int i = 0; i < shift; ++i) {
        r *= 10;
        q = q * 10 + r / den;
        r %= den;
    }
    if (r * 2 >= den) ++q;
    out = TDecimal(neg ? -q : q, DivScale);
    return true;
}

// Takes the sign of the difference, which is formed at a common scale, so the number of places
// does not matter: 1.5 and 1.50 are equal.
int TDecimal::Compare(const TDecimal& a, const TDecimal& b) {
    const TDecimal d = a - b;
    return d.m_m < 0 ? -1 : (d.m_m > 0 ? 1 : 0);
}

// ---- values ----------------------------------------------------------------------------------------

const QString& TReportValue::text() const {
    static const QString empty;
    const QString* s = std::get_if<QString>(&m_data);
    return s ? *s : empty;
}

const QDateTime& TReportValue::dateTime() const {
    static const QDateTime empty;
    const QDateTime* d = std::get_if<QDateTime>(&m_data);
    return d ? *d : empty;
}

const QByteArray& TReportValue::bytes() const {
    static const QByteArray empty;
    const QByteArray* b = std::get_if<QByteArray>(&m_data);
    return b ? *b : empty;
}

TReportValue TReportValue::FromDb(const TValue& v) {
    if (v.IsNull()) return {};
    switch (v.Type()) {
    case TFieldType::Integer:
        return Number(TDecimal::FromInt(v.RawInt()));
    // The raw integer and its scale are taken over directly, so 1234 with scale 2 is 12.34 without
    // a detour through a double.
    case TFieldType::Numeric:
        return Number(TDecimal(v.RawInt(), v.Scale()));
    case TFieldType::Float:
        return Number(TDecimal::FromDouble(v.RawFloat()));
    case TFieldType::Boolean:
        return Bool(v.AsBoolean());
    case TFieldType::Date:
        return Date(v.AsDateTime(), false);
    case TFieldType::Time:
    case TFieldType::DateTime:
        return Date(v.AsDateTime(), true);
    case TFieldType::Blob:
        return Bytes(v.RawBytes());
    case TFieldType::String:
    case TFieldType::Memo:
        return Text(v.RawString());
    default:
        return Text(v.AsString());
    }
}

// Text counts as true when it is not empty, so "0" and "Nein" are true as well. A null value falls
// to the default and is false.
bool TReportValue::IsTrue() const {
    switch (m_type) {
    case Type::Bool:
        return m_flag;
    case Type::Number:
        return !m_num.IsZero();
    case Type::Text:
        return !text().isEmpty();
    case Type::DateTime:
        return dateTime().isValid();
    case Type::Bytes:
        return !bytes().isEmpty();
    default:
        return false;
    }
}

// Null and blank text count as zero, so that empty fields do not stop a calculation. Dates and
// bytes are not converted and return false, as does text that is no number.
bool TReportValue::ToNumber(TDecimal& out) const {
    switch (m_type) {
    case Type::Null:
        out = TDecimal();
        return true;
    case Type::Number:
        out = m_num;
        return true;
    case Type::Bool:
        out = TDecimal::FromInt(m_flag ? 1 : 0);
        return true;
    case Type::Text: {
        QString t = text().trimmed();
        if (t.isEmpty()) {
            out = TDecimal();
            return true;
        }
        // German text: "1.234,56" -> 1234.56
        if (t.contains(',')) {
            t.remove('.');
        }
        return TDecimal::Parse(t, out);
    }
    default:
        return false;
    }
}

namespace {

// "dd.MM.yyyy" or "dd.MM.yyyy hh:mm:ss" as QDateTime::toString writes them.
QString germanDateTime(const QDateTime& dt, bool withTime) {
    const QString format = withTime ? QStringLiteral("dd.MM.yyyy hh:mm:ss") : QStringLiteral("dd.MM.yyyy");
    if (!dt.isValid()) return dt.toString(format);
    const QDate d = dt.date();
    // The direct way below writes exactly four digits for the year into a text of fixed length;
    // other years go through Qt.
    if (d.year() < 1000 || d.year() > 9999) return dt.toString(format);
    QString out(withTime ? 19 : 10, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    const auto two = [&w](int v) {
        *w++ = static_cast<char16_t>(u'0' + v / 10);
        *w++ = static_cast<char16_t>(u'0' + v % 10);
    };
    two(d.day());
    *w++ = u'.';
    two(d.month());
    *w++ = u'.';
    // The year is written as two pairs: 2024 is 20 and 24.
    two(d.year() / 100);
    two(d.year() % 100);
    if (withTime) {
        const QTime t = dt.time();
        *w++ = u' ';
        two(t.hour());
        *w++ = u':';
        two(t.minute());
        *w++ = u':';
        two(t.second());
    }
    return out;
}

} // namespace

// On a temporary the text is moved out instead of copied, which leaves the value's own text
// unspecified. The other types go to the const overload.
QString TReportValue::ToDisplayString() && {
    if (QString* s = std::get_if<QString>(&m_data); s && m_type == Type::Text) return std::move(*s);
    return std::as_const(*this).ToDisplayString();
}

QString TReportValue::ToDisplayString() const& {
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Bool:
        return m_flag ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case Type::Number:
        return m_num.ToGermanString();
    case Type::Text:
        return text();
    case Type::DateTime: {
        const QDateTime& dt = dateTime();
        // The time is left out at midnight even when the flag is set, so a date and time without a
        // time of day reads like a plain date.
        return germanDateTime(dt, m_flag && dt.time() != QTime(0, 0));
    }
    case Type::Bytes:
        return {};
    }
    return {};
}

// ---- number masks ----------------------------------------------------------------------------------

namespace {

// Splits at ';' outside quotes.
QStringList splitSections(const QString& mask) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == ';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// One section of a number mask. "#,##0.00 €" gives minInt 1, reqDec 2, maxDec 2, grouping on and
// the suffix " €".
struct NumberSection {
    QString prefix, suffix;
    int minInt = 0; // '0' before the point
    int reqDec = 0; // '0' after the point
    int maxDec = 0; // '0' and '#' after the point
    bool grouping = false;
    bool hasDigits = false;
};

// The mask is written with ',' for grouping and '.' as the decimal point, while the output uses
// the German signs. Once other text follows the number, the state stays at 2 and further
// placeholder characters are plain suffix text.
NumberSection parseSection(const QString& s) {
    NumberSection r;
    int state = 0; // 0 prefix, 1 number, 2 suffix
    bool point = false;
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (state == 0 ? r.prefix : r.suffix) += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            if (state == 1) state = 2;
            continue;
        }
        const bool placeholder = c == '0' || c == '#' || c == ',' || c == '.';
        if (placeholder && state < 2) {
            state = 1;
            r.hasDigits = true;
            if (c == '.') {
                point = true;
            } else if (c == ',') {
                if (!point) r.grouping = true;
            } else if (point) {
                ++r.maxDec;
                // A '0' makes the places before it required too: in "0.#0" both decimals are
                // always written.
                if (c == '0') r.reqDec = r.maxDec;
            } else if (c == '0') {
                ++r.minInt;
            }
            continue;
        }
        if (state == 1) state = 2;
        (state == 0 ? r.prefix : r.suffix) += c;
    }
    return r;
}

// `minus`: a '-' before the section's text.
QString formatSection(const NumberSection& sec, const TDecimal& absValue, bool minus = false) {
    // A section without placeholders is fixed text, and the number does not appear.
    if (!sec.hasDigits) return minus ? '-' + (sec.prefix + sec.suffix) : sec.prefix + sec.suffix;
    const TDecimal r = absValue.Round(sec.maxDec);
    // The digits of the rounded magnitude; `scale` of them are decimals.
    const __int128 m = r.Mantissa() < 0 ? -r.Mantissa() : r.Mantissa();
    const int scale = r.Scale();
    char16_t digits[48];
    char16_t* const end = digits + 48;
    const char16_t* first = digitsBackwards(static_cast<unsigned __int128>(m), end);
    const qsizetype n = end - first;
    // Integer part: the digits before the decimals ("0" when there are none); a lone "0" is left
    // out when the mask asks for no integer digit.
    qsizetype ipLen = std::max<qsizetype>(0, n - scale);
    const char16_t* ip = first;
    const qsizetype dpLen = scale;
    const qsizetype dpZeros = scale > n ? scale - n : 0; // leading zeros of the decimals
    // Has to be taken before ipLen is set to 0 below, since the decimals begin after all integer
    // digits. For 0.05 the only digit is 5, so ipLen is 0 and dpZeros is 1.
    const char16_t* dp = first + ipLen;
    const bool ipZero = ipLen == 0 || (ipLen == 1 && *ip == u'0');
    if (ipZero) ipLen = 0;
    const qsizetype intLen = std::max<qsizetype>(ipLen, sec.minInt);
    const qsizetype decLen = std::max<qsizetype>(dpLen, sec.reqDec);
    // An upper bound: room for the minus, one separator per three digits, the comma and the lone
    // zero. The text is cut to the written length at the end.
    QString out(1 + sec.prefix.size() + intLen + intLen / 3 + decLen + 2 + sec.suffix.size(), Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    const char16_t* const start = w;
    const auto put = [&](const QString& t) {
        std::copy(reinterpret_cast<const char16_t*>(t.constData()),
                  reinterpret_cast<const char16_t*>(t.constData()) + t.size(), w);
        w += t.size();
    };
    if (minus) *w++ = u'-';
    put(sec.prefix);
    const qsizetype zeros = intLen - ipLen;
    for (qsizetype i = 0; i < intLen; ++i) {
        // A separator stands wherever a multiple of three digits is still to come. Zeros that fill
        // up to minInt count too, so 12 with "0,000" is "0.012".
        if (sec.grouping && i > 0 && (intLen - i) % 3 == 0) *w++ = u'.';
        *w++ = i < zeros ? u'0' : ip[i - zeros];
    }
    if (decLen > 0) {
        *w++ = u',';
        for (qsizetype i = 0; i < dpZeros; ++i)
            *w++ = u'0';
        for (qsizetype i = 0; i < dpLen - dpZeros; ++i)
            *w++ = dp[i];
        for (qsizetype i = dpLen; i < decLen; ++i)
            *w++ = u'0';
    }
    // A mask such as "#" asks for no digit, and zero would otherwise show nothing at all.
    if (intLen == 0 && decLen == 0) *w++ = u'0';
    put(sec.suffix);
    out.truncate(w - start);
    return out;
}

} // namespace

namespace {
// A mask's sections, parsed: positive, negative and zero (the latter two when given and not empty).
struct ParsedMask {
    NumberSection first, neg, zero;
    bool hasNeg = false, hasZero = false;
};

// An empty section counts as not given, so "0;;" behaves like "0". Sections after the third are
// ignored.
ParsedMask parseMask(const QString& mask) {
    const QStringList sections = splitSections(mask);
    ParsedMask m;
    m.first = parseSection(sections[0]);
    m.hasNeg = sections.size() > 1 && !sections[1].isEmpty();
    if (m.hasNeg) m.neg = parseSection(sections[1]);
    m.hasZero = sections.size() > 2 && !sections[2].isEmpty();
    if (m.hasZero) m.zero = parseSection(sections[2]);
    return m;
}

// The reference points into the ring of recent masks and not into the hash, whose entries may move
// or be cleared. It holds until the slot is reused, so use it at once and do not store it.
// Everything is per thread, so no lock is needed.
const ParsedMask& parsedMask(const QString& mask) {
    // Reports use a few masks many times over: the last few are compared first, then looked up.
    struct Recent {
        QString mask;
        ParsedMask parsed;
        bool used = false;
    };
    thread_local std::array<Recent, 4> recent;
    thread_local size_t next = 0;
    for (const Recent& r : recent)
        if (r.used && r.mask == mask) return r.parsed;
    thread_local QHash<QString, ParsedMask> cache;
    auto it = cache.constFind(mask);
    if (it == cache.constEnd()) {
        // Bounds the memory when masks keep changing; the cache simply fills again.
        if (cache.size() >= 256) cache.clear();
        it = cache.insert(mask, parseMask(mask));
    }
    Recent& r = recent[next++ % recent.size()];
    r.mask = mask;
    r.parsed = *it;
    r.used = true;
    return r.parsed;
}
} // namespace

QString FormatNumberMask(const QString& mask, const TDecimal& value) {
    const ParsedMask& m = parsedMask(mask);
    const NumberSection& first = m.first;
    const TDecimal rounded = value.Round(first.maxDec);
    // Zero is judged after rounding: 0.4 with the mask 0;-0;"-" rounds to 0 and shows the "-" of
    // the third section.
    if (rounded.IsZero() && m.hasZero) return formatSection(m.zero, TDecimal());
    if (value.IsNegative() && m.hasNeg) {
        const NumberSection& neg = m.neg;
        // A negative value that rounds to zero uses the first section, so -0.004 with
        // "0.00;(0.00)" shows "0,00" and not "(0,00)".
        if (value.Abs().Round(neg.maxDec).IsZero()) return formatSection(first, TDecimal());
        return formatSection(neg, value.Abs());
    }
    // The sign comes from the rounded value, so that no "-0,00" appears. The negative section
    // above gets no automatic minus, because its own text marks the sign.
    return formatSection(first, value.Abs(), rounded.IsNegative());
}

// ---- date masks ------------------------------------------------------------------------------------

QString FormatDateMask(const QString& mask, const QDateTime& dt) {
    static const QLocale de(QLocale::German, QLocale::Germany);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool lastWasHour = false;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < mask.size() && mask[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < mask.size()) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            const int end = mask.indexOf(c, i + 1);
            // Quoted text is copied without its quotes; when the closing quote is missing, the
            // rest of the mask is taken as text.
            out += mask.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? mask.size() : end + 1;
            continue;
        }
        if (lc == 'd') {
            const int n = run('d');
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QStringLiteral("%1").arg(d.day(), 2, 10, QChar('0'));
            else if (n == 3)
                out += de.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += de.dayName(d.dayOfWeek(), QLocale::LongFormat);
            i += n;
            lastWasHour = false;
        } else if (lc == 'm') {
            const int n = run('m');
            // One or two 'm' mean minutes when the last field was an hour, otherwise the month.
            // Separators and quoted text leave lastWasHour as it is, so the ':' in "hh:mm" does
            // not break the link; 'n' means minutes anywhere.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute())
                              : QStringLiteral("%1").arg(t.minute(), 2, 10, QChar('0'));
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QStringLiteral("%1").arg(d.month(), 2, 10, QChar('0'));
            } else if (n == 3) {
                out += de.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += de.monthName(d.month(), QLocale::LongFormat);
            }
            i += n;
            lastWasHour = false;
        } else if (lc == 'y') {
            const int n = run('y');
            out += n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QChar('0'))
                          : QString::number(d.year());
            i += n;
            lastWasHour = false;
        } else if (lc == 'h') {
            const int n = run('h');
            out += n == 1 ? QString::number(t.hour()) : QStringLiteral("%1").arg(t.hour(), 2, 10, QChar('0'));
            i += n;
            lastWasHour = true;
        } else if (lc == 'n') {
            const int n = run('n');
            out += n == 1 ? QString::number(t.minute())
                          : QStringLiteral("%1").arg(t.minute(), 2, 10, QChar('0'));
            i += n;
            lastWasHour = false;
        } else if (lc == 's') {
            const int n = run('s');
            out += n == 1 ? QString::number(t.second())
                          : QStringLiteral("%1").arg(t.second(), 2, 10, QChar('0'));
            i += n;
            lastWasHour = false;
        } else if (lc == 'z') {
            const int n = run('z');
            out += QStringLiteral("%1").arg(t.msec(), 3, 10, QChar('0'));
            i += n;
            lastWasHour = false;
        } else {
            // A '/' outside quotes becomes the German dot, so "d/m/yyyy" gives "5.3.2024". Other
            // characters are copied.
            out += c == '/' ? QChar('.') : c;
            ++i;
        }
    }
    return out;
}

// A mask acts only on numbers and dates. Text that looks like a number is shown as it is, because
// nothing is converted here.
QString FormatValue(const QString& mask, const TReportValue& v) {
    if (mask.isEmpty() || v.IsNull()) return v.ToDisplayString();
    if (v.type() == TReportValue::Type::Number) return FormatNumberMask(mask, v.num());
    if (v.type() == TReportValue::Type::DateTime) return FormatDateMask(mask, v.dateTime());
    return v.ToDisplayString();
}

EReportError DateiNichtGeschrieben(const QString& fileName, const QString& systemText) {
    const QFileInfo fi(fileName);
    const QFileInfo ordner(fi.absolutePath());
    // The order matters: a missing folder is not writable either, so its existence is tested
    // before the permission. The last text covers what the checks cannot tell apart. They look at
    // the disk as it is now, not as it was during the write.
    const QString grund =
        fi.isDir()             ? QStringLiteral("Das ist ein Ordner, keine Datei.")
        : !ordner.isDir()      ? QStringLiteral("Der Ordner ist nicht vorhanden.")
        : !ordner.isWritable() ? QStringLiteral("Es fehlt das Recht, in den Ordner zu schreiben.")
        : fi.exists() && !fi.isWritable()
            ? QStringLiteral("Es fehlt das Recht, die Datei zu ändern.")
            : QStringLiteral("Das Schreiben ist fehlgeschlagen (der Datenträger ist voll oder "
                             "nicht erreichbar).");
    // Both texts go in with one call, so a file name that itself contains "%2" is not filled in
    // again.
    return EReportError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, grund),
                        systemText);
}
