#include "statement/mAbrEngine.h"

#include "core/DateProc.h"

#include <cmath>

TAbrEngine* AbrEngine = nullptr;

namespace {

const QDate kOffenesEnde(3000, 1, 1);
const QDate kNullDatum(1899, 12, 30);

bool istLeer(const QDate& d) {
    return !d.isValid() || d == kNullDatum;
}

// Days from dtVon to dtBis, both counted, through the date routines on the German texts.
int tageInklusive(const QDate& dtVon, const QDate& dtBis) {
    return DateStrDiff(dtBis.toString(QStringLiteral("dd.MM.yyyy")),
                       dtVon.toString(QStringLiteral("dd.MM.yyyy"))) +
           1;
}

} // namespace

bool TAbrEngine::mImZeitraum(const QDate& dtAbrVon, const QDate& dtAbrBis, QDate& dtIhrAbrVon,
                             QDate& dtIhrAbrBis, int& iIhrAbrTage) const {
    iIhrAbrTage = 0;
    if (istLeer(dtIhrAbrBis)) dtIhrAbrBis = kOffenesEnde;
    // An empty own start lies before every statement period.
    const QDate dtVon = istLeer(dtIhrAbrVon) ? kNullDatum : dtIhrAbrVon;
    if (dtAbrVon > dtIhrAbrBis || dtVon > dtAbrBis) return false;
    dtIhrAbrVon = dtAbrVon > dtVon ? dtAbrVon : dtVon;
    if (dtAbrBis < dtIhrAbrBis) dtIhrAbrBis = dtAbrBis;
    iIhrAbrTage = tageInklusive(dtIhrAbrVon, dtIhrAbrBis);
    return true;
}

bool TAbrEngine::misKUSchlNrValid(int iKUSchlNr) const {
    return iKUSchlNr >= 1 && iKUSchlNr <= 99;
}

double TAbrEngine::mRundenAuf(int iRunden, double r) const {
    if (iRunden == 0) return r;
    const double q = r / iRunden;
    const double t = std::trunc(q);
    return q - t > 0 ? iRunden * (t + 1) : iRunden * t;
}
