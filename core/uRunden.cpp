#include "core/uRunden.h"

#include "platform/db/Value.h"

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
    if (nk >= 0 && nk <= 15) return RoundDecimal(static_cast<double>(Value), nk);
    const long double p = intPower10(nk);
    return RoundUp(Value * p) / p;
}

double MyRound(double r) {
    return RoundDecimal(r, 2);
}

double MyCHRound(double rBetrag) {
    if (!std::isfinite(rBetrag) || std::fabs(rBetrag) >= 1e15) return rBetrag;
    const std::int64_t cents = ScaledDecimal(std::fabs(rBetrag), 2);
    const std::int64_t c = (cents + 4) / 5 * 5; // up to the next 0.05
    if (c == 0) return 0.0;                     // no negative zero
    return (rBetrag < 0 ? -1 : 1) * static_cast<double>(c) / 100.0;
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
