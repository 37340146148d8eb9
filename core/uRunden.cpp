#include "core/uRunden.h"

#include <cmath>
#include <cstdint>

namespace {

// Largest magnitude whose integer part fits a 64-bit integer; beyond it every value is integral.
constexpr long double kTruncLimit = 9223372036854775807.0L;

long double intPower10(int n) {
    long double p = 1.0L;
    for (int i = 0; i < std::abs(n); ++i)
        p *= 10.0L;
    return n < 0 ? 1.0L / p : p;
}

} // namespace

long double RoundUp(long double X) {
    if (!(std::fabs(X) < kTruncLimit)) return X;                      // integral already (or NaN/Inf)
    const std::int64_t t = static_cast<std::int64_t>(X);              // toward zero
    const long double frac = X - static_cast<long double>(t);         // keeps the sign of X
    const std::int64_t half = static_cast<std::int64_t>(2.0L * frac); // -1, 0 or 1
    return static_cast<long double>(t + half);
}

long double RoundX(long double Value, int nk) {
    const long double p = intPower10(nk);
    return RoundUp(Value * p) / p;
}

double MyRound(double r) {
    return static_cast<double>(RoundX(static_cast<long double>(r), 2));
}

double MyCHRound(double rBetrag) {
    const bool neg = rBetrag < 0;
    double c = static_cast<double>(RoundX(std::fabs(static_cast<long double>(rBetrag)), 2));
    const double e = c * 10.0;
    const long double te = static_cast<long double>(static_cast<std::int64_t>(e));
    const long double frac = static_cast<long double>(e) - te;
    if (frac != 0.0L && frac != 0.5L) {
        if (frac < 0.5L)
            c = static_cast<double>((te + 0.5L) / 10.0L);
        else
            c = static_cast<double>((te + 1.0L) / 10.0L);
    }
    if (c == 0.0) return 0.0; // no negative zero
    return neg ? -c : c;
}

QString mGetKontoStr(int iKNR) {
    if (iKNR < 100000) {
        const QString digits = QString::number(std::abs(static_cast<long long>(iKNR)));
        return (iKNR < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(5, QLatin1Char('0'));
    }
    QString s = QString::number(iKNR);
    s[0] = iKNR < 200000 ? QLatin1Char('B') : iKNR < 300000 ? QLatin1Char('E') : QLatin1Char('S');
    s.insert(1, QLatin1Char('.'));
    s.insert(5, QLatin1Char('.'));
    return s;
}

QString mPunktRaus(const QString& s) {
    QString t = s;
    if (t.startsWith(QLatin1Char('B')))
        t[0] = QLatin1Char('1');
    else if (t.startsWith(QLatin1Char('E')))
        t[0] = QLatin1Char('2');
    else if (t.startsWith(QLatin1Char('S')))
        t[0] = QLatin1Char('3');
    QString digits;
    for (QChar ch : t)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digits.append(ch);
    return digits;
}

bool CheckWechsel(int pKNR) {
    return QString::number(pKNR).endsWith(QLatin1String("00"));
}

void mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr) {
    if (iKtoSoll < 100000) {
        iENr = -1;
        return;
    }
    const int rest = iKtoSoll < 200000 ? iKtoSoll - 100000 : iKtoSoll - 200000;
    bAlt = rest % 100 != 0;
    iENr = rest / 100;
}

int mGetPos(int iKNR) {
    if (iKNR < 60000) return 1;
    if (iKNR <= 60099) return (iKNR - 60000) / 10 + 1;
    return (iKNR - 60100) / 10 + 1;
}
