#pragma once
// Values of report expressions: exact decimals, texts, dates, booleans; display masks.

#include "platform/db/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <stdexcept>
#include <variant>

// A report fault with the German message that is shown to the user. Detail: the database engine's own
// text behind it (for the service log, never shown), empty for the report's own faults.
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString& msg, const QString& detail = QString())
        : std::runtime_error(msg.toStdString()), m_msg(msg), m_detail(detail) {}
    const QString& Message() const { return m_msg; }
    const QString& Detail() const { return m_detail; }

private:
    QString m_msg;
    QString m_detail;
};

// "Die Datei … kann nicht geschrieben werden: " and why, in German, found from the file and its folder;
// the system's own text is the fault's detail.
EReportError DateiNichtGeschrieben(const QString& fileName, const QString& systemText);

// Exact decimal number: mantissa × 10^-scale. Results of division keep `DivScale` decimals, products
// `MaxScale`; a value from a double and sums keep up to `FromDoubleScale`.
class TDecimal {
public:
    static constexpr int MaxScale = 12;
    static constexpr int DivScale = 12;
    // Places a value from a double keeps (the digits of its decimal value, rounded beyond).
    static constexpr int FromDoubleScale = 18;
    TDecimal() = default;
    TDecimal(__int128 mantissa, int scale) : m_m(mantissa), m_s(scale) { normalize(); }
    static TDecimal FromInt(int64_t v) { return TDecimal(v, 0); }
    // The decimal value of `v` (ShortestDecimal, platform/db/Value.h); 0 when it is not finite.
    static TDecimal FromDouble(double v);
    // "1234.56", "-0,5", "1e3" is not accepted; false when the text is no number.
    static bool Parse(const QString& text, TDecimal& out);
    static TDecimal FromCurrency(Currency c) { return TDecimal(c.Raw(), 4); }

    __int128 Mantissa() const { return m_m; }
    int Scale() const { return m_s; }
    bool IsZero() const { return m_m == 0; }
    bool IsNegative() const { return m_m < 0; }
    double ToDouble() const;
    int64_t ToInt64() const; // truncates towards zero
    // Rounded half away from zero to `decimals` places.
    TDecimal Round(int decimals) const;
    TDecimal Abs() const { return m_m < 0 ? -*this : *this; }
    // Digits with '.' as decimal point, no trailing zeros ("-12.5", "3").
    QString ToPlainString() const;
    // German form without grouping: "-12,5", "3".
    QString ToGermanString() const;

    TDecimal operator+(const TDecimal& o) const;
    TDecimal operator-(const TDecimal& o) const;
    TDecimal operator*(const TDecimal& o) const;
    TDecimal operator-() const {
        TDecimal r = *this;
        r.m_m = -r.m_m;
        return r;
    }
    // False when the divisor is zero.
    bool Divide(const TDecimal& divisor, TDecimal& out) const;
    static int Compare(const TDecimal& a, const TDecimal& b);

private:
    // Drops trailing zeros; more than `cap` places are rounded away.
    void normalize(int cap = MaxScale);
    __int128 m_m = 0;
    int m_s = 0;
};

class TReportValue {
public:
    enum class Type { Null, Bool, Number, Text, DateTime, Bytes };
    TReportValue() = default;
    static TReportValue Number(const TDecimal& d) {
        TReportValue v;
        v.m_type = Type::Number;
        v.m_num = d;
        return v;
    }
    static TReportValue Text(const QString& s) {
        TReportValue v;
        v.m_type = Type::Text;
        v.m_data.emplace<QString>(s);
        return v;
    }
    static TReportValue Text(QString&& s) {
        TReportValue v;
        v.m_type = Type::Text;
        v.m_data.emplace<QString>(std::move(s));
        return v;
    }
    static TReportValue Bool(bool b) {
        TReportValue v;
        v.m_type = Type::Bool;
        v.m_flag = b;
        return v;
    }
    static TReportValue Date(const QDateTime& dt, bool withTime) {
        TReportValue v;
        v.m_type = Type::DateTime;
        v.m_data.emplace<QDateTime>(dt);
        v.m_flag = withTime;
        return v;
    }
    static TReportValue Bytes(const QByteArray& b) {
        TReportValue v;
        v.m_type = Type::Bytes;
        v.m_data.emplace<QByteArray>(b);
        return v;
    }
    // A field or parameter value of the data layer.
    static TReportValue FromDb(const TValue& v);

    Type type() const { return m_type; }
    bool IsNull() const { return m_type == Type::Null; }
    const TDecimal& num() const { return m_num; }
    const QString& text() const;
    const QDateTime& dateTime() const;
    bool hasTime() const { return m_type == Type::DateTime && m_flag; }
    const QByteArray& bytes() const;
    bool boolean() const { return m_type == Type::Bool && m_flag; }

    // Truth of a condition: true, a non-zero number, a non-empty text.
    bool IsTrue() const;
    // Number of the value (texts parsed, Null and others 0); false when it is no number.
    bool ToNumber(TDecimal& out) const;
    // Display text without a mask.
    QString ToDisplayString() const&;
    // The same; a text gives its characters away.
    QString ToDisplayString() &&;

private:
    Type m_type = Type::Null;
    bool m_flag = false; // Bool: the value; DateTime: with time
    TDecimal m_num;
    // Text, DateTime or Bytes: only the content of the value's type is held.
    std::variant<std::monostate, QString, QDateTime, QByteArray> m_data;
};

// Number masks with German separators: "#,##0.00 €", "0.00", "#0%", sections "pos;neg;zero".
// Rounds half away from zero on the exact value.
QString FormatNumberMask(const QString& mask, const TDecimal& value);
// Date and time masks: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss zzz, '/' and ':' as the
// German separators, quoted literals.
QString FormatDateMask(const QString& mask, const QDateTime& dt);
// A value through a mask (numbers and dates; other values as they display).
QString FormatValue(const QString& mask, const TReportValue& v);
