#pragma once
// Typed field and parameter values shared by the Firebird datasets and the memory tables.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <stdexcept>

// Day 0 of the day numbers of date-time values (30.12.1899); a date column holding it is an empty date.
inline const QDate kNullDatum(1899, 12, 30);

// Raised for conversions and dataset misuse that are not database errors.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& Message() const { return m_msg; }

private:
    QString m_msg;
};

// Fixed-point amount with four decimals, exact for NUMERIC(18,2) and NUMERIC(18,4).
class Currency {
public:
    static constexpr int64_t Scale = 10000;
    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    // Rounds half away from zero to four decimals.
    static Currency FromDouble(double v);
    // Exact from a scaled integer (value = units / 10^scale); rounds half away from zero below 1/10000.
    static Currency FromScaled(int64_t units, int scale);
    static Currency FromInt(int64_t v) { return FromRaw(v * Scale); }
    // Accepts "1234,56", "1.234,56", "1234.56", "-0,5"; throws EDatabaseError on other text.
    static Currency FromString(const QString& s);

    constexpr int64_t Raw() const { return m_raw; }
    double ToDouble() const { return static_cast<double>(m_raw) / Scale; }
    // Value scaled to `scale` decimals, rounded half away from zero.
    int64_t ToScaled(int scale) const;
    // The value rounded half away from zero to `decimals` places (at most 4), by Gerundet.
    Currency Rounded(int decimals) const;
    // German form with the given decimals: "1234,50".
    QString ToString(int decimals = 2) const;

    Currency operator+(Currency o) const { return FromRaw(m_raw + o.m_raw); }
    Currency operator-(Currency o) const { return FromRaw(m_raw - o.m_raw); }
    Currency operator-() const { return FromRaw(-m_raw); }
    Currency& operator+=(Currency o) {
        m_raw += o.m_raw;
        return *this;
    }
    Currency& operator-=(Currency o) {
        m_raw -= o.m_raw;
        return *this;
    }
    auto operator<=>(const Currency&) const = default;

private:
    int64_t m_raw = 0;
};

// An exact fraction: an amount, a rate or a share. A double is taken by its decimal value
// (ShortestDecimal), so a cent amount divided by days and multiplied by days again is the amount
// itself, and 1 + 0.19 is 119/100. Amounts take part exactly (TBruch(Currency)); a double never
// becomes a fraction unseen (Dezimal).
class TBruch {
public:
    TBruch() = default;
    TBruch(int v) : m_z(v) {}                                // NOLINT: whole numbers read as fractions
    TBruch(Currency c) : TBruch(c.Raw(), Currency::Scale) {} // NOLINT: amounts read as fractions
    TBruch(double) = delete;
    static TBruch Dezimal(double v);
    static TBruch Betrag(Currency c) { return TBruch(c); }
    // A sum or product beyond the range of the fraction goes on at 12 decimal places (far below a
    // cent). Division by 0 gives 0 (a total nobody carries, no days).
    friend TBruch operator+(const TBruch& a, const TBruch& b);
    friend TBruch operator-(const TBruch& a, const TBruch& b) { return a + b * -1; }
    friend TBruch operator*(const TBruch& a, const TBruch& b);
    friend TBruch operator/(const TBruch& a, const TBruch& b);
    TBruch& operator+=(const TBruch& o) { return *this = *this + o; }
    double ToDouble() const;
    // The smallest whole number not below the fraction.
    __int128 Aufgerundet() const;
    // The rounding of Gerundet(*this, iStellen) below.
    Currency Gerundet(int iStellen = 2) const;
    bool operator==(const TBruch&) const = default; // both reduced

private:
    TBruch(__int128 z, __int128 n);
    __int128 m_z = 0, m_n = 1;
};

// The one rounding of amounts that are stored or printed: the exact value half away from zero to
// iStellen places (at most 4): 2.675 gives 2.68, -0.125 gives -0.13, 10.00 x 1/8 gives 1.25.
// Amounts are formed exactly (Currency x TBruch) and rounded here once.
inline Currency Gerundet(const TBruch& x, int iStellen = 2) {
    return x.Gerundet(iStellen);
}
// The Swiss rounding, the same rule to cents and then the magnitude up to the next 0.05, the sign
// kept: 12.31 gives 12.35, 12.35 stays, 0.001 gives 0, -12.31 gives -12.35.
Currency GerundetCH(const TBruch& x);
// A number that is not an amount (a key value, a rate) by the same rule, as a double: to at most 4
// places through Gerundet; more places, values beyond amounts and values that are not finite as
// RoundDecimal gives them.
double GerundetZahl(double v, int iStellen);

enum class TFieldType { Unknown, Integer, Float, Numeric, String, Date, Time, DateTime, Memo, Blob, Boolean };

// One value with its type. Numeric values are scaled integers (`Int` units of 10^-Scale).
class TValue {
public:
    TValue() = default;
    explicit TValue(TFieldType t, int scale = 0) : m_type(t), m_scale(static_cast<int16_t>(scale)) {
        construct();
    }
    TValue(const TValue& o);
    TValue(TValue&& o) noexcept;
    TValue& operator=(const TValue& o);
    TValue& operator=(TValue&& o) noexcept;
    ~TValue() { destroy(); }

    TFieldType Type() const { return m_type; }
    int Scale() const { return m_scale; }
    bool IsNull() const { return m_null; }
    void Clear() { m_null = true; }
    // Empty again, as TValue(Type(), Scale()) makes it.
    void Leeren() {
        if (kind() == Kind::Word)
            m_d.i = 0;
        else if (kind() == Kind::Float)
            m_d.f = 0;
        else {
            destroy();
            construct();
        }
        m_null = true;
    }

    int AsInteger() const;
    int64_t AsLargeInt() const;
    QString AsString() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QByteArray AsBytes() const;
    bool AsBoolean() const;
    QVariant AsVariant() const;

    // Setters convert into this value's type; an untyped value takes the type of the argument.
    void SetAsInteger(int64_t v);
    void SetAsString(const QString& v);
    void SetAsFloat(double v);
    void SetAsCurrency(Currency v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsDate(const QDate& v);
    void SetAsBytes(const QByteArray& v);
    void SetAsBoolean(bool v);
    void SetAsVariant(const QVariant& v);

    // Raw access for the database layer.
    int64_t RawInt() const { return kind() == Kind::Word ? m_d.i : 0; }
    double RawFloat() const { return kind() == Kind::Float ? m_d.f : 0; }
    const QString& RawString() const;
    const QByteArray& RawBytes() const;
    const QDateTime& RawDateTime() const;
    void SetRawNumeric(int64_t units, int scale);
    // A column's value as read, into a value made with the column's type: the units of an integer,
    // numeric or boolean column, the text of a text column.
    void SetRawUnits(int64_t units) {
        if (kind() != Kind::Word) return SetAsInteger(units);
        m_d.i = units;
        m_null = false;
    }
    void SetRawText(const QString& s) {
        if (kind() != Kind::Text) return SetAsString(s);
        m_d.s = s;
        m_null = false;
    }

    // Compares two values for sorting and locating: NULL first, numbers by value, texts by text.
    static int Compare(const TValue& a, const TValue& b, bool caseInsensitive = false);
    bool operator==(const TValue& o) const { return Compare(*this, o) == 0; }

private:
    void typeFrom(TFieldType t, int scale = 0);
    QDateTime wallClock() const;
    // The member of m_d a type keeps its value in: one per value, so that a row of many values stays
    // small (32 bytes a value).
    enum class Kind : uint8_t { Word, Float, Text, Bytes, Time };
    static Kind kindOf(TFieldType t) {
        switch (t) {
        case TFieldType::Float:
            return Kind::Float;
        case TFieldType::String:
        case TFieldType::Memo:
            return Kind::Text;
        case TFieldType::Blob:
            return Kind::Bytes;
        case TFieldType::Date:
        case TFieldType::Time:
        case TFieldType::DateTime:
            return Kind::Time;
        default:
            return Kind::Word;
        }
    }
    Kind kind() const { return kindOf(m_type); }
    void construct();
    void destroy() noexcept;
    void setType(TFieldType t, int scale);
    TFieldType m_type = TFieldType::Unknown;
    int16_t m_scale = 0;
    bool m_null = true;
    union Data {
        int64_t i = 0;  // Integer, Numeric (scaled), Boolean
        double f;       // Float
        QString s;      // String, Memo
        QByteArray b;   // Blob
        QDateTime dt;   // Date, Time, DateTime
        Data() {}
        ~Data() {}
    } m_d;
};

// The decimal value of a double, the one conversion of doubles to decimals in the program: the shortest
// decimal text that reads back as the double, as Digits x 10^Exponent (2.675 -> 2675 x 10^-3; the
// double just below it -> 26749999999999998 x 10^-16). Zero and values that are not finite give 0.
struct TShortestDecimal {
    bool Negative = false;
    uint64_t Digits = 0; // at most 17 digits
    int Exponent = 0;
};
TShortestDecimal ShortestDecimal(double v);

// Decimal rounding of doubles, one rule for every amount: the decimal value (ShortestDecimal) is rounded
// half away from zero (1.005 -> 1.01, 2.675 -> 2.68, 0.285 -> 0.29).
// ScaledDecimal gives units of 10^-scale and throws EDatabaseError on a value that is not finite or
// too large; RoundDecimal gives the rounded double and returns other values unchanged.
int64_t ScaledDecimal(double v, int scale);
double RoundDecimal(double v, int places);

// German number text of 15 significant digits, decimal comma; exponent form ("1,5E20") for large or
// tiny values.
QString GermanFloatToStr(double v);
// Parses German or C-locale number text; throws EDatabaseError when it is not a number.
double GermanStrToFloat(const QString& s);
// "dd.MM.yyyy", "dd.MM.yyyy hh:mm:ss" (also ISO) to date-time; invalid QDateTime when not a date.
QDateTime GermanStrToDateTime(const QString& s);
