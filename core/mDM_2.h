#pragma once
// Second data module: banks, bank places, sample charts, allocation keys, bookings, statement
// results, memory tables, the account balance routines, the house list of the house selector and
// the allocation keys of a new house.

#include "core/mGlobvars.h"
#include "platform/db/IBQuery.h"
#include "platform/memdata/MemData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TDM_2 {
public:
    TDM_2();
    ~TDM_2() = default;
    TDM_2(const TDM_2&) = delete;
    TDM_2& operator=(const TDM_2&) = delete;

    // Datasets over Main_DM->IBDatabase1 / IBTransaction1.
    TIBDataSet BankOrteIBDataSet; // :iART
    TIBDataSet MusterIBDataSet;   // :ILAND
    TIBDataSet BUschluIBDataSet;  // :iONR, keys 2 to 8
    TIBDataSet EUschluIBDataSet;
    TIBDataSet AuftrIBDataSet;
    TIBDataSet BankIBDataSet;
    TIBDataSet NKAnpassIBDataSet;
    TIBDataSet KontenIBDataSet;    // template houses 0 and 1
    TIBDataSet KontenHdIBDataSet;  // template houses 0 and 1
    TIBDataSet KontenAusIBDataSet; // statement set by its users
    TIBDataSet BuchIBDataSet;      // :IBNR
    TIBQuery OPSplitIBQuery;       // :SPLITNR
    TIBQuery WDatumIBQuery;        // :bnr
    TIBDataSet NKNachzIBDataSet;   // :IONR, GesErg <= 0
    TIBDataSet NKGuthIBDataSet;    // :IONR, GesErg > 0
    TIBDataSet HDBuchIBDataSet;    // opened empty for appending
    TIBQuery IBQueryBewAusnahmen;  // :ionr, :iknr; calculated field BEZ
    TIBDataSet PTIBDataSet1;       // :INR
    TIBQuery GetKostenSaldoIBQuery;
    TIBQuery KostenSaldoNurUmlSollIBQuery;  // mGetKostenSaldoNurUml, debit side
    TIBQuery KostenSaldoNurUmlHabenIBQuery; // credit side
    TIBQuery KontoSaldo_AltIBQuery;
    TIBSQL OPBetragUpdateSQL;
    TIBSQL OPLastBankUpdateSQL;
    TIBSQL SplitBuchInsertSQL;     // split head of a debit position
    TIBSQL SplitOPBetragUpdateSQL; // lowers the open amount of a split head
    TIBSQL ZahlbuInsertIBSQL;

    // Memory tables.
    TdxMemData dxMemDataDirKosten;
    TdxMemData dxMemDataLohnKosten;
    TdxMemData dxMemDataAnschreiben;
    TdxMemData dxMemDataVerteilung;
    TdxMemData PTIBDataSet;

    // Archive filter of the house picker: 0 none, 1 not archived, other values archived only.
    int iObjekteZeigenStatus = 0;

    // Appends a record carrying the values of all fields of the current record; the caller changes
    // the keys and posts.
    void mDuplicateCurrentRecord(TDataSet& aDataSet);
    // Fills the house selector's entries (and, when given, their house numbers); returns the index of
    // iONR and corrects iONR when it is not listed (first house, or 0 for an empty list).
    int mGetHausList(QStringList& aCBox, int& iONR, int iGKonto, QList<int>* pONRs = nullptr);
    // Index of the entry of house iONR (its number before " - "); 0 when none is.
    int mGetCBoxIndex(const QStringList& aCBox, int iONR);

    double mGetKostenSaldo(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                           double& rSaldoNetto);
    double mGetKontoAnfSaldoRueckl(int iONR, int iKNR, const QDate& dtDatum, bool bWDatum);
    double mGetKontoSaldo_Alt(int iONR, int iKNR, const QDate& dtBis, bool bSoll, bool bWDatum);
    double mGetKostenSaldoNurUml(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                 double& rSaldoNetto);
    // The same balances exact: the balance at two places, its net amount at four (the columns' places).
    Currency mGetKostenSaldo(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                             Currency& rSaldoNetto);
    Currency mGetKostenSaldoNurUml(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                   Currency& rSaldoNetto);
    double mGetKostenSaldo_UST(int iOnr, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                               double& rSaldoNetto, double& rMwst1, double& rMwst2, double& rMwst3,
                               double& rMwst4, double& rMwst5, double& rMwst6, double& rNetto1,
                               double& rNetto2, double& rNetto3, double& rNetto4, double& rNetto5,
                               double& rNetto6);
    // The same exact: the balance at two places, the net amounts at four; rates and net amounts by
    // slot 1..6 (index 0 unused).
    Currency mGetKostenSaldo_UST(int iOnr, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                 Currency& rSaldoNetto, std::array<double, 7>& rMwst,
                                 std::array<Currency, 7>& rNetto);
    // Writes the key list of the global state as keys of house iONR (or of chart iONR with bStamm);
    // no commit.
    void mUschluEinfuegen(int iONR, bool bStamm);

    // BEZ := name of the account KNR in the house of :ionr.
    void IBQueryBewAusnahmenCalcFields(TDataSet& DataSet);

private:
    void setupComponents();
};

extern TDM_2* DM_2;

// Appends the 49 resident keys (BUSCHLU) and 50 owner keys (EUSCHLU) of `list` to house iONR (or, with
// bStamm, chart iONR in MKRNR) through the two datasets, LFDNR from `genValue`; no commit.
void UschluEinfuegenIn(TIBDataSet& bUschlu, TIBDataSet& eUschlu, const UschlList_Typ& list,
                       const std::function<int(const QString&)>& genValue, int iONR, bool bStamm);
