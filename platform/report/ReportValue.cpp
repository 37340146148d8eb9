#include "platform/report/ReportValue.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {

__int128 pow10(int n) {
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Divides rounding half away from zero.
__int128 divRound(__int128 a, __int128 b) {
    const bool neg = (a < 0) != (b < 0);
    const __int128 ua = a < 0 ? -a : a;
    const __int128 ub = b < 0 ? -b : b;
    __int128 q = ua / ub;
    if ((ua % ub) * 2 >= ub) ++q;
    return neg ? -q : q;
}

QString digits(__int128 v) {
    if (v == 0) return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

} // namespace

void TDecimal::normalize(int cap) {
    while (m_s > 0 && m_m % 10 == 0) {
        m_m /= 10;
        --m_s;
    }
    if (m_s > cap) {
        m_m = divRound(m_m, pow10(m_s - cap));
        m_s = cap;
        normalize(cap);
    }
    if (m_s < 0) {
        m_m *= pow10(-m_s);
        m_s = 0;
    }
}

TDecimal TDecimal::FromDouble(double v) {
    const TShortestDecimal d = ShortestDecimal(v);
    TDecimal out;
    // Beyond the range of the mantissa, or below half a unit of the last place kept.
    if (d.Exponent > 20 || -d.Exponent > FromDoubleScale + 17) return out;
    __int128 m = d.Digits;
    int scale = -d.Exponent;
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

bool TDecimal::Parse(const QString& text, TDecimal& out) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Scientific form as QString::number writes it for very small or large values.
    int exp = 0;
    const int e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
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
    if (!any) return false;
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

int64_t TDecimal::ToInt64() const {
    return static_cast<int64_t>(m_m / pow10(m_s));
}

TDecimal TDecimal::Round(int decimals) const {
    if (m_s <= decimals) return *this;
    return TDecimal(divRound(m_m, pow10(m_s - decimals)), decimals);
}

QString TDecimal::ToPlainString() const {
    const bool neg = m_m < 0;
    const __int128 a = neg ? -m_m : m_m;
    QString s = digits(a);
    if (m_s > 0) {
        while (s.size() <= m_s)
            s.prepend('0');
        s.insert(s.size() - m_s, '.');
    }
    return neg ? '-' + s : s;
}

QString TDecimal::ToGermanString() const {
    QString s = ToPlainString();
    s.replace('.', ',');
    return s;
}

TDecimal TDecimal::operator+(const TDecimal& o) const {
    TDecimal r;
    r.m_s = std::max(m_s, o.m_s);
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
    return TDecimal(a.m_m * b.m_m, a.m_s + b.m_s);
}

bool TDecimal::Divide(const TDecimal& divisor, TDecimal& out) const {
    if (divisor.m_m == 0) return false;
    // (a / 10^sa) / (b / 10^sb) = a × 10^(sb + k - sa) / b / 10^k, k = DivScale. The digits of the
    // quotient come one by one, so that a × 10^shift need not fit the mantissa.
    const int shift = divisor.m_s + DivScale - m_s;
    const bool neg = (m_m < 0) != (divisor.m_m < 0);
    const __int128 num = m_m < 0 ? -m_m : m_m;
    __int128 den = divisor.m_m < 0 ? -divisor.m_m : divisor.m_m;
    if (shift < 0) den *= pow10(-shift);
    __int128 q = num / den, r = num % den;
    for (int i = 0; i < shift; ++i) {
        r *= 10;
        q = q * 10 + r / den;
        r %= den;
    }
    if (r * 2 >= den) ++q;
    out = TDecimal(neg ? -q : q, DivScale);
    return true;
}

int TDecimal::Compare(const TDecimal& a, const TDecimal& b) {
    const TDecimal d = a - b;
    return d.m_m < 0 ? -1 : (d.m_m > 0 ? 1 : 0);
}

// ---- values ----------------------------------------------------------------------------------------

TReportValue TReportValue::FromDb(const TValue& v) {
    if (v.IsNull()) return {};
    switch (v.Type()) {
    case TFieldType::Integer:
        return Number(TDecimal::FromInt(v.RawInt()));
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
    default:
        return Text(v.AsString());
    }
}

bool TReportValue::IsTrue() const {
    switch (m_type) {
    case Type::Bool:
        return m_bool;
    case Type::Number:
        return !m_num.IsZero();
    case Type::Text:
        return !m_text.isEmpty();
    case Type::DateTime:
        return m_dt.isValid();
    case Type::Bytes:
        return !m_bytes.isEmpty();
    default:
        return false;
    }
}

bool TReportValue::ToNumber(TDecimal& out) const {
    switch (m_type) {
    case Type::Null:
        out = TDecimal();
        return true;
    case Type::Number:
        out = m_num;
        return true;
    case Type::Bool:
        out = TDecimal::FromInt(m_bool ? 1 : 0);
        return true;
    case Type::Text: {
        if (m_text.trimmed().isEmpty()) {
            out = TDecimal();
            return true;
        }
        QString t = m_text.trimmed();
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

QString TReportValue::ToDisplayString() const {
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Bool:
        return m_bool ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case Type::Number:
        return m_num.ToGermanString();
    case Type::Text:
        return m_text;
    case Type::DateTime:
        return m_hasTime && m_dt.time() != QTime(0, 0) ? m_dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                                       : m_dt.toString(QStringLiteral("dd.MM.yyyy"));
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

struct NumberSection {
    QString prefix, suffix;
    int minInt = 0; // '0' before the point
    int reqDec = 0; // '0' after the point
    int maxDec = 0; // '0' and '#' after the point
    bool grouping = false;
    bool hasDigits = false;
};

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

QString formatSection(const NumberSection& sec, const TDecimal& absValue) {
    if (!sec.hasDigits) return sec.prefix + sec.suffix;
    const TDecimal r = absValue.Round(sec.maxDec);
    const QString plain = r.ToPlainString();
    QStringView v(plain);
    if (v.startsWith(QLatin1Char('-'))) v = v.mid(1);
    const qsizetype dot = v.indexOf(QLatin1Char('.'));
    QStringView ip = dot < 0 ? v : v.left(dot);
    const QStringView dp = dot < 0 ? QStringView() : v.mid(dot + 1);
    if (ip == u"0" && sec.minInt == 0) ip = QStringView();
    const qsizetype intLen = std::max<qsizetype>(ip.size(), sec.minInt);
    const qsizetype decLen = std::max<qsizetype>(dp.size(), sec.reqDec);
    QString out;
    out.reserve(sec.prefix.size() + intLen + intLen / 3 + decLen + 2 + sec.suffix.size());
    out += sec.prefix;
    const qsizetype zeros = intLen - ip.size();
    for (qsizetype i = 0; i < intLen; ++i) {
        if (sec.grouping && i > 0 && (intLen - i) % 3 == 0) out += QLatin1Char('.');
        out += i < zeros ? QChar(u'0') : ip[i - zeros];
    }
    if (decLen > 0) {
        out += QLatin1Char(',');
        out += dp;
        for (qsizetype i = dp.size(); i < decLen; ++i)
            out += QLatin1Char('0');
    }
    if (intLen == 0 && decLen == 0) out += QLatin1Char('0');
    out += sec.suffix;
    return out;
}

} // namespace

namespace {
// A mask's sections, parsed: positive, negative and zero (the latter two when given and not empty).
struct ParsedMask {
    NumberSection first, neg, zero;
    bool hasNeg = false, hasZero = false;
};

const ParsedMask& parsedMask(const QString& mask) {
    // Reports use a few masks many times over.
    thread_local QHash<QString, ParsedMask> cache;
    const auto it = cache.constFind(mask);
    if (it != cache.constEnd()) return *it;
    if (cache.size() >= 256) cache.clear();
    const QStringList sections = splitSections(mask);
    ParsedMask m;
    m.first = parseSection(sections[0]);
    m.hasNeg = sections.size() > 1 && !sections[1].isEmpty();
    if (m.hasNeg) m.neg = parseSection(sections[1]);
    m.hasZero = sections.size() > 2 && !sections[2].isEmpty();
    if (m.hasZero) m.zero = parseSection(sections[2]);
    return *cache.insert(mask, m);
}
} // namespace

QString FormatNumberMask(const QString& mask, const TDecimal& value) {
    const ParsedMask& m = parsedMask(mask);
    const NumberSection& first = m.first;
    const TDecimal rounded = value.Round(first.maxDec);
    if (rounded.IsZero() && m.hasZero) return formatSection(m.zero, TDecimal());
    if (value.IsNegative() && m.hasNeg) {
        const NumberSection& neg = m.neg;
        if (value.Abs().Round(neg.maxDec).IsZero()) return formatSection(first, TDecimal());
        return formatSection(neg, value.Abs());
    }
    const QString s = formatSection(first, value.Abs());
    return rounded.IsNegative() ? '-' + s : s;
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
            out += c == '/' ? QChar('.') : c;
            ++i;
        }
    }
    return out;
}

QString FormatValue(const QString& mask, const TReportValue& v) {
    if (mask.isEmpty() || v.IsNull()) return v.ToDisplayString();
    if (v.type() == TReportValue::Type::Number) return FormatNumberMask(mask, v.num());
    if (v.type() == TReportValue::Type::DateTime) return FormatDateMask(mask, v.dateTime());
    return v.ToDisplayString();
}
