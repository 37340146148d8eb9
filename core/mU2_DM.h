#pragma once
// Data module of the main window's house list, the unit list, meters, meter readings and
// management fees.

#include "platform/db/IBQuery.h"

class TU2_DM {
public:
    TU2_DM();
    ~TU2_DM() = default;
    TU2_DM(const TU2_DM&) = delete;
    TU2_DM& operator=(const TU2_DM&) = delete;

    // House list of the main window (ONR <> 0) with the direct-debit bank's BEZEICHNUNG, INHABER, IBAN
    // and its account KNR: managers :IVERWVON..:IVERWBIS (0..100000), archive states :SARCHIV1,
    // :SARCHIV2 ('J', 'N'); these values are set at creation.
    TIBQuery ObjekteIBQuery;
    // Units of house :IONR with the current resident (BEWNR, BNAME, BVNAME) and owner (EIGNR, ENAME,
    // EVNAME).
    TIBQuery EinhIBQuery;
    TIBDataSet IBDataSetZaehlerStamm; // :onr, :enr
    TIBDataSet IBDataSetZaehlerstand; // :onr, :knr; ZNAME and ZVERBRAUCH calculated
    TIBDataSet VerwVergIBDataSet;     // :ONR

    // ZVERBRAUCH := ZENDE - ZANF (exact at four decimals); ZNAME from the unit's meters.
    void IBDataSetZaehlerstandCalcFields(TDataSet& DataSet);

private:
    void setupComponents();
};

extern TU2_DM* U2_DM;
