#pragma once
// Main data module: the one connection and transaction of the program's database, the reports
// connection, one dataset per main table, shared scratch commands, memory tables, the
// backup and restore services and the key generator access.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBServices.h"
#include "platform/memdata/MemData.h"

#include <QHash>
#include <QString>
#include <functional>

class TReportDesignerDialog;

// The statement lines of house :IONR in the order of the statement; the number orders the parts of one
// cost line. The index IX_NKDETAIL_FOLGE has this order, so the engine reads the lines along it.
inline constexpr const char* kNKDetailSelect =
    "select * from NKDETAIL where ONR=:IONR order by ONR,KNR,HAUPT_NR,EAR,ABRNR,KANRS,NR";

class TMain_DM {
private:
    void mStrukturSichern();
    bool mKopieZurueckspielen(const QString& sKopie);
    QString mServiceLogText() const;

public:
    // Runs DataModuleCreate; the global state `Vars` must exist.
    TMain_DM();
    ~TMain_DM();
    TMain_DM(const TMain_DM&) = delete;
    TMain_DM& operator=(const TMain_DM&) = delete;

    // Connections, transactions and services.
    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    TIBDatabase IBDatabaseBerichte;
    TIBTransaction IBTransactionBerichte;
    TIBBackupService IBBackupService1;
    TIBRestoreService IBRestoreService1;

    // Datasets over IBDatabase1 / IBTransaction1.
    TIBDataSet ObjekteIBDataset;     // :IONR, house with its direct-debit bank
    TIBDataSet ObjekteTmpIBDataset;  // :IONR, all columns of OBJEKTE
    TIBDataSet VerwalterIBDataSet;   // all managers by VERWNAME
    TIBDataSet VorauszIBDataSet;     // :IONR, advance-payment kinds of residents
    TIBDataSet EVorauszIBDataSet;    // :IONR, advance-payment kinds of owners
    TIBDataSet RueckPosIBDataSet;    // :INR
    TIBDataSet RueckKontIBDataSet;   // :PONR, :PRUECK
    TIBDataSet BewohnerIBDataSet;    // :IONR, :IKNR
    TIBDataSet EigentuemerIBDataSet; // :IONR, :IKNR
    TIBDataSet WohnungIBDataSet;     // :IONR, :IENR
    TIBDataSet AnteileIBDataSet;     // :IONR, :IKNR
    TIBDataSet AntBackIBDataSet;
    TIBDataSet PersonenIBDataSet;
    TIBDataSet StaffelVZIBDataSet;
    TIBDataSet EigUStSaetzeIBDataSet;
    TIBDataSet BewAdrIBDataSet;      // :iBewNR
    TIBDataSet StatusTableIBDataSet; // STATUS row 1
    TIBQuery HausBankIBQuery;        // :IONR, :INR
    TIBQuery AltPIBQuery;            // :IONR, former residents; calculated field Name
    TIBDataSet NKMasterIBDataSet;    // :IONR
    TIBDataSet NKDetailIBDataSet;    // :IONR
    TIBDataSet NKAnpassIBDataSet;    // :IONR
    TIBDataSet IBDataSetFestBKonten; // :ONR; calculated fields SGESAMT, SEINH, SNAME

    // Queries of the statement engine; it sets their statements.
    TIBQuery IBQueryGetABRNREig;
    TIBQuery VZBetraegeIBQuery;
    TIBQuery ZufRLWiplIBQuery;
    TIBQuery TempRLPOSIBQuery;
    TIBQuery AbrVZIBQuery;
    TIBQuery ABRVZ2IBQuery;
    TIBQuery AbrVZ_ABIBQuery;
    TIBQuery VZIBQuery;
    TIBQuery IBQueryISGewerblich;

    // Datasets over IBDatabaseBerichte / IBTransactionBerichte: templates of type :STYP.
    TIBDataSet ReportIBDataSet;
    TIBDataSet Report2IBDataSet;

    // Scratch commands; every user sets the statement before use. A routine that reads rows opens
    // its own query on IBDatabase1 / IBTransaction1.
    TIBSQL TempIBSQL;
    TIBSQL Temp2IBSQL;
    TIBSQL Temp4IBSQL;
    TIBSQL GenIBSQL;

    // Memory tables.
    TdxMemData dxMemDataPLZOrt;    // NR, PLZ, ORT, PLZORT; sorted by PLZ
    TdxMemData dxMemDataAusnahmen; // ONR, KNR, BKNR
    TdxMemData NKAnpassdxMemData;  // ONR, KNR, NAME, WOHNUNG, ART, BETRAG, STATUS, SOLLGEST
    TdxMemData dxMemDataVZ;        // advance payments per account of one run (209 fields)

    // VAT rates 1 to 6 in percent (index 1..6) that a statement run takes from USTSAETZE; the
    // balance split by rate (TDM_2::mGetKostenSaldo_UST) matches against them.
    double rUstSatz[7] = {0, 0, 0, 0, 0, 0, 0};

    void DataModuleCreate();
    // Hands IBDatabase1 and IBTransaction1 to GlobConnection; bound as IBDatabase1.AfterConnect.
    void IBDatabase1AfterConnect();
    // Counts the connects of IBDatabase1: a change tells that every data set was closed in between.
    int iVerbindungen = 0;

    // Next value of generator `sGenName` increased by `i`; no commit.
    int mGetGenValue(const QString& sGenName, int i);
    // A single edit on IBTransaction1 is kept (commit retaining: the open datasets stay usable), or what
    // is pending is taken back (rollback retaining). Work of several rows runs in a TTransaktion unit
    // instead: while one is open both refuse with ETransaktionOffen naming the caller.
    void mSpeichern(std::source_location wo = std::source_location::current());
    void mVerwerfen(std::source_location wo = std::source_location::current());
    // sLand + "-" + sPLZOrt when sLand is a foreign country letter, else sPLZOrt.
    QString mCheckLand(const QString& sPLZOrt, const QString& sLand);
    // Catalogue probes, each on its own query. The first two take upper-case names as they stand.
    bool mFindTableInDataBase(const QString& sTable);
    bool mFindCollationInDataBase(const QString& sCollation);
    bool mFindDataBaseField(const QString& sTable, const QString& sFeld);
    // Schema upkeep at start (core/mMain_Datamod_Upkeep.cpp); false when the database is damaged and
    // the start must end.
    bool mAktualisiereDatenbankStruktur();
    // The copy the upkeep makes of a local database before it changes the structure (empty for a
    // database reached through a server).
    QString mStrukturKopie() const;

    // ---- report templates (QRREPORT of the reports database), core/mMain_Datamod_Berichte.cpp ----
    // Imports the template files DatenPfad + "SKRIPTE/*.qr2" listed beside QRREPORT.INI: new numbers
    // are added with name and type from the index, stored templates older by day than their file take
    // the file's text and day. A template that cannot be read or stored is named in the message and in
    // the service log and skipped (its own change rolled back); the others go on.
    void mNeueService();
    // Clean-up and attachments, core/mMain_Datamod_Service.cpp.
    void mDBBereinigen();
    // Part of the clean-up's unit: no commit of its own.
    void mLeerePKZeilenLoeschen();
    // The attachments of the database other than the server's own, one line each ("%-18s" address,
    // tab, program, carriage return); shown in an information box when bShowMsg.
    QString ListeNutzer(bool bShowMsg);
    // The other users attached besides this connection, one text per attachment (address, program,
    // user); empty when none. Database errors reach the caller.
    QStringList mAndereNutzer();
    // The preview loop of the statement dialog on template iVorschauReportNr with the dialog's
    // AbrReportDesignerDialog (pHD, the certificate, changes nothing).
    void mVorschau(bool pHD);
    // The statement dialog's template handle; the statement dialog sets it.
    TReportDesignerDialog* AbrReportDesignerDialog = nullptr;
    // The preview loop on the current row of ReportIBDataSet (states of Vars->iReportPreviewResult);
    // returns the number of the template shown last. `bListen`: the list path's designer flag; `iStart`:
    // the first state (2 opens the designer first).
    int mBerichtSchleife(TReportDesignerDialog& dlg, bool bListen, int iStart = 1);
    // Adaptation of the templates of one type (QRREPORT.TYP): before every preview or print of such a
    // template the preview loop hands it the dialog to set its events (after load, before print,
    // before a template query opens); afterwards the dialog's own events are restored. Registering a
    // type again replaces its adaptation; an empty function removes it.
    using TBerichtAnpassung = std::function<void(TReportDesignerDialog&)>;
    static void mBerichtAnpassungAnmelden(const QString& sTyp, TBerichtAnpassung fn);
    // A dataset of the data module by its component name (case-insensitive); null when none.
    TDataSet* FindDataSet(const QString& name) const;
    // Loads "PLZ.TAB" beside the executable into dxMemDataPLZOrt.
    void InitPlzTable();
    // Same, from a given file (InitPlzTable uses the program folder).
    void InitPlzTableFrom(const QString& sFileName);

    void AltPIBQueryCalcFields(TDataSet& DataSet);
    void IBDataSetFestBKontenCalcFields(TDataSet& DataSet);

    // Puts a dataset of a data module on IBDatabase1 / IBTransaction1 under its component name.
    void pBind(TIBQuery& q, const char* name);
    // Makes a memory table of a data module known to the report templates by its component name.
    void pNamen(TDataSet& ds) { m_byName.insert(ds.objectName.toUpper(), &ds); }
    // Makes a dataset editable over `table`, keyed by `keys` (separated by ';'): insert, modify and
    // delete are generated from its columns, a posted row is read back by its key.
    static void pKeyed(TIBQuery& q, const QString& table, const QString& keys);

private:
    QHash<QString, TDataSet*> m_byName;
    void setupComponents();
    void buildVZFields();
};

// Catalogue probes on any query: table, collation (names as they stand), column (names in upper case),
// declared character length of a column (0 when missing).
bool mFindTableInDataBaseIn(TIBQuery& q, const QString& sTable);
bool mFindCollationInDataBaseIn(TIBQuery& q, const QString& sCollation);
bool mFindDataBaseFieldIn(TIBQuery& q, const QString& sTable, const QString& sFeld);
int mDbFieldLengthIn(TIBQuery& q, const QString& sTable, const QString& sFeld);

// The global instance, created third by the program block.
extern TMain_DM* Main_DM;
