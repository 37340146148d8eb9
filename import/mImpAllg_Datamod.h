#pragma once
// The import's target data module: its own connection and transaction to the program's database, the
// datasets and statements of the writers, generator access and the routines that the load, the
// matching and the writers share.

#include "import/uImpVars.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"

#include <memory>

class TSchemaUpkeep;

class TImpAllg_DM {
public:
    // Creates the import context (global ImpVars).
    TImpAllg_DM();
    // Frees the context and clears its global.
    ~TImpAllg_DM();
    TImpAllg_DM(const TImpAllg_DM&) = delete;
    TImpAllg_DM& operator=(const TImpAllg_DM&) = delete;

    TIBDatabase ImpIBDatabase;
    TIBTransaction ImpIBTransaction;
    TIBSQL impTempIBSQL;
    TIBDataSet impBUschluIBDataSet, impEUschluIBDataSet;

    QString ieFBUsrNm, ieFBUsrKy; // credentials of the connection, in memory only
    QString ieVerbindungsFehler;  // why the last ImpConnect failed

    // Takes over the context and folders of the core and connects to dbName; false (no message) when
    // the connection cannot be made.
    bool ImpConnect(int pApp, int pAnzObj, int pAktObj, int pAktVerw, int pAnzEinh, int pAktEinh,
                    const QString& dbName, const QString& pUserDir, const QString& pIniPfad,
                    const QString& pDsPfad, const QString& pEXEPfad, const QString& pDatenPfad,
                    const QString& pBackupPfad, const QString& pIniDatei);
    // Commits retaining, closes and hands back the house and unit counts; false on an error.
    bool ImpDisconnect(int pApp, int& pAnzObj, int& pAktObj, int& pAktVerw, int& pAnzEinh, int& pAktEinh);

    // GEN_ID(sGenName, i).
    int impGetGenValue(const QString& sGenName, int i);
    // The 99 allocation keys of house (or, with bStamm, chart) iONR from ImpVars->ieUSchlList; no commit.
    void impUschluEinfuegen(int iONR, bool bStamm);
    // Account and empty resident row of a further tenant of unit pENR; no commit.
    void impSetDatenNeuerMieter(int pAktObj, int pAktKNR, int pENR, const QString& pFText);
    // Account name pBName + " " + pEBez of a resident account; no commit.
    void impSetBewKontoBez(int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName);
    // Always false: a count query returns one row.
    bool IsFirstImport();
    // Booking account of bank pBANKNR in house pONR (0 when none).
    int impGetAktObjBankKNR(int pONR, int pBANKNR);
    // ieAnzObj := number of houses (ONR <> 0), only the current manager's when ieAlleObjekteZeigen = 0.
    void GetAnzObj();
    // The VAT rates of the settings row into ImpVars->ieMwst_Saetze (fractions).
    void impLadeMwstSaetze();

    // The import's schema upkeep on its connection (staging tables, later columns, the collation);
    // a failing statement ends it and is written to the service log. False then.
    bool impAktualisiereDatenbankStruktur();
    // Chart 13 (import application 2): the chart row, its 49 resident and 50 owner keys and its 39
    // accounts, each part only when the database has none of it.
    void impFuelleStammDatenMUSTERKR(TSchemaUpkeep& u);
    void impFuelleStammDatenBUSCHLU(TSchemaUpkeep& u);
    void impFuelleStammDatenEUSCHLU(TSchemaUpkeep& u);
    void impFuelleStammDatenSTAMMKTO(TSchemaUpkeep& u);
    bool impFindTableInDataBase(const QString& sTable);
    bool impFindDataBaseField(const QString& sTable, const QString& sFeld);

    // Puts the database file sQuelle in place of the connected database: refused on a workstation (a
    // server connection) and while other users are attached; the file must open as a database; the
    // current file is backed up into the backup folder through the services API, then replaced by a
    // rename; reconnects and runs the upkeep. False with the reason in sFehler, the database untouched.
    bool impDatenbankErsetzen(const QString& sQuelle, QString& sFehler);
    // Replaces the connected database sPfad2 by the file sPfad1 (impDatenbankErsetzen); a missing
    // sPfad1 copies nothing and gives true. Richtung is kept for the callers and changes nothing.
    bool DBKopieren(const QString& sPfad1, const QString& sPfad2, int Richtung);
    // Backup of the connected database into the backup folder; its path, empty with sFehler set.
    QString impSicherung(QString& sFehler);
    // Another installation's database file into ieDemoPfad (INI section "ImpStatus", key "TarvionDemoPfad":
    // that installation's folder); true when the file exists.
    bool GetDemoDB();
    // Reason of the last failed impDatenbankErsetzen.
    QString ieErsetzenFehler;
    QString ieDemoPfad;

    // The program's IBAN check value (mIBANPruefen); 1 means valid, 0 for a text that is no IBAN.
    static int mCalculateIBANPruefsumme(const QString& sIBAN);
    // The IBAN in upper case in groups of four characters separated by blanks (at most 34 characters).
    static QString mFormatIBAN_mit_Blanks(const QString& sIBAN);
};

extern TImpAllg_DM* ImpAllg_DM;
extern TImpVars* ImpVars;
