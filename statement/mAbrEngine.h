#pragma once
// The statement engine's steps before the fill run: period clipping, key-number check, graduated
// advance payments, the house totals and per-account shares of the allocation keys, and the advance
// payments per account. They work on the components of the main data module (`Main_DM`) and the
// key list of the global state (`Vars`); the statement dialog's values come in as TAbrAuswDaten.

#include "statement/uAbrAuswDaten.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>

class TDataSet;

// Amount and valid-from date per advance-payment position 1..48 (index 0 unused).
using rZ_Typ = std::array<double, 49>;
using rZDatum_Typ = std::array<QDate, 49>;

class TAbrEngine {
public:
    TAbrEngine() = default;
    TAbrEngine(const TAbrEngine&) = delete;
    TAbrEngine& operator=(const TAbrEngine&) = delete;

    // Clips the own period dtIhrAbrVon..dtIhrAbrBis to dtAbrVon..dtAbrBis in place. An empty own end
    // (null or 30.12.1899) becomes 01.01.3000 and stays so even when the periods do not overlap.
    // True when they overlap; iIhrAbrTage then holds the clipped days, both ends counted (else 0).
    bool mImZeitraum(const QDate& dtAbrVon, const QDate& dtAbrBis, QDate& dtIhrAbrVon, QDate& dtIhrAbrBis,
                     int& iIhrAbrTage) const;
    // True for the key numbers 1 to 99.
    bool misKUSchlNrValid(int iKUSchlNr) const;
    // iRunden 0: r unchanged; else the smallest multiple of iRunden not below r.
    double mRundenAuf(int iRunden, double r) const;
};

// The global instance, created after Main_DM.
extern TAbrEngine* AbrEngine;
