/*
 * Free functions without shared state that round amounts and turn account numbers into text, units
 * or positions; amounts go on to GerundetZahl and GerundetCH, the rest to TUtils or plain integer
 * arithmetic.
 */
#include "core/uRunden.h"

#include "Lib/Windows/Utils.h"
#include "platform/db/Value.h"

#include <cmath>
#include <cstdint>

// The rounding is Gerundet (platform/db/Value.h); the account routines shared with the common
// library live there, once.

long double RoundUp(long double X) {
    return Lib::Windows::TUtils::RoundUp(X);
}

long double RoundX(long double Value, int nk) {
    if (nk < 0 || nk > 15) return Lib::Windows::TUtils::RoundX(Value, nk); // tens, hundreds, ...
    return GerundetZahl(static_cast<double>(Value), nk);
}

double MyRound(double r) {
    return GerundetZahl(r, 2);
}

double MyCHRound(double rBetrag) {
    // NaN, the infinities and magnitudes from 1e15 up come back unchanged, before a decimal is
    // built from them.
    if (!std::isfinite(rBetrag) || std::fabs(rBetrag) >= 1e15) return rBetrag;
    return GerundetCH(TBruch::Dezimal(rBetrag)).ToDouble();
}

QString mGetKontoStr(int iKNR) {
    if (iKNR < 100000) {
        const QString digits = QString::number(std::abs(static_cast<long long>(iKNR)));
        return (iKNR < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(5, QLatin1Char('0'));
    }
    // 100099 becomes "B00099", then "B.00099", then "B.000.99"; index 5 lies before the last two
    // digits because the number has six.
    QString s = QString::number(iKNR);
    s[0] = iKNR < 200000 ? QLatin1Char('B') : iKNR < 300000 ? QLatin1Char('E') : QLatin1Char('S');
    s.insert(1, QLatin1Char('.'));
    s.insert(5, QLatin1Char('.'));
    return s;
}

QString mPunktRaus(const QString& s) {
    return Lib::Windows::TUtils::mPunktRaus(s);
}

bool CheckWechsel(int pKNR) {
    return QString::number(pKNR).endsWith(QLatin1String("00"));
}

void mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr) {
    Lib::Windows::TUtils::mGetWhgNr(iKtoSoll, bAlt, iENr);
}

int mGetPos(int iKNR) {
    if (iKNR < 60000) return 1;
    // The count starts again at 60100: 60020 and 60120 both give 3.
    if (iKNR <= 60099) return (iKNR - 60000) / 10 + 1;
    return (iKNR - 60100) / 10 + 1;
}
