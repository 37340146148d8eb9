#pragma once
// The statement engine's steps before the fill run: period clipping, key-number check, graduated
// advance payments, the house totals and per-account shares of the allocation keys, and the advance
// payments per account. They read the run's context (TAbrKontext: house, statement type, keys) and
// work on queries of their own on the main connection and the named datasets of `Main_DM`; the
// statement dialog's values come in as TAbrAuswDaten.

#include "core/mGlobvars.h"
#include "platform/db/Value.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrKontext.h"

#include <QDate>
#include <QString>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include <array>
#include <functional>

class TIBQuery;

// Amount and valid-from date per advance-payment position 1..48 (index 0 unused).
using rZ_Typ = std::array<Currency, 49>;
using rZDatum_Typ = std::array<QDate, 49>;

class TAbrEngine {
public:
    TAbrEngine() = default;
    TAbrEngine(const TAbrEngine&) = delete;
    TAbrEngine& operator=(const TAbrEngine&) = delete;

    // ---- period, key number, rounding, shares ---------------------------------------------------
    // Clips the own period dtIhrAbrVon..dtIhrAbrBis to dtAbrVon..dtAbrBis in place. An empty own end
    // (null or 30.12.1899) becomes 01.01.3000 and stays so even when the periods do not overlap.
    // True when they overlap; iIhrAbrTage then holds the clipped days, both ends counted (else 0).
    bool mImZeitraum(const QDate& dtAbrVon, const QDate& dtAbrBis, QDate& dtIhrAbrVon, QDate& dtIhrAbrBis,
                     int& iIhrAbrTage) const;
    // True for the key numbers 1 to 99.
    bool misKUSchlNrValid(int iKUSchlNr) const;
    // iRunden 0: r unchanged; else the smallest multiple of iRunden not below r, exactly: 30.00
    // stays 30 at step 10, 30.000000001 gives 40, and 3000.00 / 365 × 365 / 12 gives 250. The caller
    // rounds the result where it stores it (TBruch::Gerundet).
    TBruch mRundenAuf(int iRunden, const TBruch& r) const;
    // r taken by its decimal value.
    TBruch mRundenAuf(int iRunden, double r) const;
    // The account's fraction rAnteil / rGesamt of a house total; 0 when the total is 0 (nobody in
    // the house carries the key), so that no share is charged and nothing becomes infinite.
    double mAnteilQuote(double rAnteil, double rGesamt) const;
    // The same as an exact fraction of the key values' decimal texts (0 when the total is 0).
    TBruch mAnteilBruch(double rAnteil, double rGesamt) const;

    // ---- graduated advance payments ---------------------------------------------------------------
    // Per position 1..48 whose advance-payment kind is in use (tenant kinds below account 200000,
    // owner kinds from there), the amount of STAFFELVZ with the latest date on or before dtSollDatum
    // (among equal dates the largest), times rTeiler and rounded to cents, and its date; returns the
    // sum. House and advance-payment kinds of the context K. Uses Main_DM.VZBetraegeIBQuery.
    Currency mHoleStaffelundVZ(const TAbrKontext& K, int iKNR, rZ_Typ& rZ, rZDatum_Typ& rZDatum,
                               const QDate& dtSollDatum, double rTeiler);
    // The graduated amounts of every account of house iONR read at once: mHoleStaffelundVZ answers
    // from them for that house until mStaffelVergessen (a statement pass asks once per account).
    void mStaffelVorladen(int iONR);
    void mStaffelVergessen();

    // ---- allocation keys --------------------------------------------------------------------------
    // House totals of all used keys of house K.iONR for the period into K.USchlList[k].rGesamt (0 for
    // the others). dtWiplBis counts for the business-plan statement types 4 and 5 only.
    void mBerechne_Abrechnung_GesamtAnteile(const TAbrKontext& K, const QDate& dtAbrVon,
                                            const QDate& dtAbrBis, const QDate& dtWiplBis);
    // The shares of every account marked 2 or 3 of house K.iONR: copies the fixed shares of each
    // unit's base account to the unit's further accounts (ANTEILE, restricted to tenant accounts for
    // iStatusAusgabeKonten 7, owner accounts for 8) and writes one ABRANTEILE row per account under
    // liAbrID. Commits retaining after each phase. Always true.
    bool mBerechne_Abrechnung_TeilAnteile(const TAbrKontext& K, const QDate& dtAbrVon, const QDate& dtAbrBis,
                                          const QDate& dtWiplBis, int liAbrID, int iStatusAusgabeKonten,
                                          bool bNurAktuelleEig);

    // ---- advance payments ---------------------------------------------------------------------------
    // Fills the open Main_DM.dxMemDataVZ with one row per marked account of house K.iONR and its
    // advance payments of the period from ABR_VZ_BE: paid amounts (bIstVZ) or amounts owed; by
    // booking date (bBDatum) or value date; per unit (bWohneinheitAbrechnen). Sums the special levy
    // into aAbrAusw.rGesSonuml/rGesSonuml_Netto and reads its HGBVZCheckBox.
    void mABR_Fill_VZ_MemData_Check_RL(const TAbrKontext& K, TAbrAuswDaten& aAbrAusw, const QDate& dtAbrVon,
                                       const QDate& dtAbrBis, bool bIstVZ, bool bBDatum,
                                       bool bWohneinheitAbrechnen);

    // Totals of the last advance-payment run (owners' housing money and reserves).
    Currency rEigHGIstGesamt;
    Currency rEigHGSollGesamt;
    Currency rEigRLIstGesamt;
    Currency rEigRLSollGesamt;
    Currency rGesamtEntRL;
    // House figures of the reserve positions of the last owner run and their sum.
    TRuecklagen_Abrechnung_Alle_Positionen recRLPositionen{};
    TRuecklagen_Abrechnung recRLSumme;

    // ---- progress -----------------------------------------------------------------------------------
    TAbrFortschritt Fortschritt;
    void mFortschrittBeginn(const QString& sUeberschrift, int iMax);
    void mFortschrittSchritt(const QString& sUeberschrift);

private:
    struct StaffelWert {
        int iPos;
        QDate dtDatum;
        Currency rBetrag;
    };
    int m_iStaffelONR = -1;                                      // house of m_staffel; -1 none read
    std::unordered_map<int, std::vector<StaffelWert>> m_staffel; // per account, ordered as the query
    // Person rows (date, count) per person type and account during the share step.
    std::map<int, std::unordered_map<int, std::vector<std::pair<QDate, double>>>> m_personen;

    // Person-days of one account for key k within its own period (the statement end closes the last row).
    double mPersonenTage(int k, int iONR, int iKNR, const QDate& dtIhrAbrVon, const QDate& dtIhrAbrBis,
                         const QDate& dtAbrBis, const QDate& dtWiplBis, bool bWipl);
};

// The global instance, created after Main_DM.
extern TAbrEngine* AbrEngine;
