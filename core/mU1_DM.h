#pragma once
// Data module of photos, contracts, resolutions, single-account statements and the household-services
// queries, and of the bank-code lookups and IBAN routines of the whole program.

#include "platform/db/IBQuery.h"

#include <QString>

class TU1_DM {
public:
    TU1_DM();
    ~TU1_DM() = default;
    TU1_DM(const TU1_DM&) = delete;
    TU1_DM& operator=(const TU1_DM&) = delete;

    // Datasets over Main_DM->IBDatabase1 / IBTransaction1.
    TIBQuery ListenIBQuery;                 // statement set by the list form
    TIBQuery HDBuchBewIBQuery;              // statement set by its users
    TIBQuery HDBuchEigIBQuery;              // statement set by its users
    TIBQuery EinzKausIBQuery;               // statement set by its users
    TIBDataSet FotosIBDataSet;              // :ONR
    TIBDataSet SEVIBDataSet;                // :ONR
    TIBDataSet BeschlussIBDataSet;          // :ONR
    TIBDataSet BeschlussDokumenteIBDataSet; // :ONR
    TIBDataSet BeschlussVermerkIBDataSet;   // :ONR

    // Bank name of a bank code from ONLBBLZ (only its digits count); several rows and bZeigeAuswahl:
    // the user chooses. Sets sBIC when a bank was found; a code without digits leaves it unchanged.
    QString mGetBankName(const QString& aBLZ, QString& sBIC, bool bZeigeAuswahl);
    // Fills name and BIC (bAusBLZ) or bank code and name (from the BIC) of a record from the
    // directory, asking before a name is replaced; always true.
    bool mGetFillBankName(TField& aBLZ, TField& aBank, TField& aBIC, bool bAusBLZ);
    // Builds the grouped IBAN of a German or Austrian account into aIBAN; false (nothing written) when
    // it cannot be built.
    bool mGetFillIBAN(TField& aBLZ, TField& aBIC, TField& aKto, TField& aIBAN);
    // The same on texts; aBLZ loses its blanks, aIBAN receives the grouped IBAN.
    bool mGetFillIBANString(QString& aBLZ, QString& aBic, QString& aKto, QString& aIBAN);

    // ISO 13616 check value of an IBAN (mIBANPruefen); 1 means valid.
    static int mCalculateIBANPruefsumme(const QString& sIBAN);
    // Without blanks, upper case, in groups of four.
    static QString mFormatIBAN_mit_Blanks(const QString& sIBAN);
    // Empty when the IBAN is valid, else the German message naming the cause (mIBANPruefen).
    static QString mIBANFehler(const QString& sIBAN);

private:
    void setupComponents();
    // LAND of the first directory row with this BIC or, failing that, this bank code; 0 when none.
    int mLand(const QString& sBIC, const QString& sBLZ);
    // IBAN of bank code and account of country iLandBank; empty when the lengths do not fit.
    static QString mIBANBilden(int iLandBank, QString sBLZ, const QString& sKto, bool bBLZErsetzen);
};

extern TU1_DM* U1_DM;
