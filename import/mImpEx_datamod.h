#pragma once
// The import engine: finding and reading the earlier version's database, loading it into the staging
// tables IOBJEKTE/IMIETER, matching tenants to units, the hint list, and the house and tenant writers.
// Works on the connection of ImpAllg_DM.

#include "platform/db/IBQuery.h"
#include "platform/jetdb/JetDb.h"
#include "platform/memdata/MemData.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QProgressBar;
class QPlainTextEdit;
struct TAbrKontext;

class TImpEx_DM {
public:
    TImpEx_DM();
    ~TImpEx_DM();
    TImpEx_DM(const TImpEx_DM&) = delete;
    TImpEx_DM& operator=(const TImpEx_DM&) = delete;

    TJetDatabase ADOConnection1;
    TIBSQL ImpTempIBSQL;
    TIBQuery IBQuery1, IBQuery2, IBQuery3, IBQuery4;
    TdxMemData dxMemDataForImport, dxMemDataHinweise;

    QString ieTarvionAltPfad, ieVelmaroPfad;
    int ieONR = 0;
    QString ieOBEZ;
    int ieBankNr = 0, ieVerwNr = 0, ieBewNr = 0;
    int GreenCnt = 0, RedCnt = 0, ObjProcessed = 0, WhgProcessed = 0;
    // Tenant rows of the last load whose Objektnummer matched no object ("Mieternummer … / Objektnummer …").
    QStringList ieOhneObjekt;
    // Reason of the last failed load.
    QString ieLadeFehler;

    // ---- finding and reading the earlier database -------------------------------------------------
    // Every earlier database found (INI section "ImpStatus": folders of earlier installations, and the
    // registry of a Wine prefix) into cbDataPfad; ieTarvionAltPfad := the first. True when one was found.
    bool GetTarvionAltDBvReg(QStringList& cbDataPfad);
    // Opens the earlier database read-only; on failure shows the reason and returns false.
    bool OpenConnection(const QString& sPath);
    bool CloseConnection();
    // Empties the staging tables and commits retaining; false on an error (nothing shown).
    bool DelDataImportTables();
    // The load. False (with a message naming the reason) when the staging tables could not be filled;
    // they keep their content then. pb (optional) shows the progress.
    bool TarvionDatenLoad(const QString& sPath, QStringList* mm, QProgressBar* pb);
    bool DataImportTablesNotEmpty();

    // ---- matching and validation (mImpEx_Abgleich.cpp) --------------------------------------------
    TIBDataSet IBDataSetIObjekte, IBDataSetIMieter;
    TIBDataSet IBDataSetITermine; // staged appointments (import application 2)
    // Gives every staged tenant row of the selected objects its unit, status and kind; iArt 1 accepts
    // proposed tenant changes at once, 2 leaves them to the user. False on a failure.
    bool ProcessData(int iArt);
    void AppendWhg(int iENR, int iStatus);
    void UpdateStatusWhg(int pENR, int pIStat, int pMieterArt, int pMNR);
    void UpdateStatusAllWhg();
    void SetAllUnChecked(int pImp);
    // Selected objects still to be imported that have a tenant row with a proposal still open.
    int CheckAlleWhgBearbeitet();
    // Tenant sequence (TMNR) and tenancy of the rows still to be imported.
    bool SetTempMNR();
    // The hint list of the objects of the continuation's select into dxMemDataHinweise.
    void CheckImportDaten();
    void TempMemDataImportDel();
    // Opens the staging datasets on the rows not yet imported (the conditions are the assistant's
    // period, built from dates it parsed); true when an object is left. The run reads the rows of the
    // last call.
    bool TarvionDatenImportContinue(const QString& pZeitraumObj, const QString& pZeitraumMieter);
    QString ieZeitraumObj, ieZeitraumMieter;
    void IDataSetsClose();

    // ---- house and tenant writers (mImpEx_Schreiben.cpp) -------------------------------------------
    // House named sName (exactly one), else 1001 and an empty name.
    void GetObjektNrByName(int& iONR, QString& sOBEZ, const QString& sName);
    // Writes a new house from the current row of IBDataSetIObjekte; raises on a failure.
    void AppendObjekt();
    int GetNeueObjektNr();
    int GetBankNrByIBAN(const QString& sIBAN);
    int AppendBank(int iArt);
    int GetVerwNrByName(const QString& sName);
    int AppendVerwalter();
    void LoadUschlList(int iNr, bool bMuster);
    static int GetUschlNrByName(const QString& sName);
    void UpdateKostenKonten();
    void AppendObjektBankKonto();
    // Writes the tenant of staged row r into house ieONR; raises on a failure.
    void AppendMieter(TDataSet& r);
    void AppendPersonen(int iONR, int iKNR, int iAnz, const QDate& dtAb);
    void UpdateObjImportiert(int pONR);
    void UpdateMieterImportiert(int pMNR);
    void UpdateTerminImportiert(int pTNR);
    // Import application 2: the staged appointments of the continuation into TERMINE and TERMINE_CRM;
    // a row whose inserts fail leaves nothing behind and stays not imported. The number written.
    int VelmaroDatenImportNew(QProgressBar* pb, int pPersID);
    // The run without the hint dialog: writes every selected object not yet imported with its tenant
    // rows in one transaction. Failed objects and units are named in the lists; with any failure
    // nothing is kept, and a failure outside that handling takes the run back before it is passed on.
    // The bookings of application 2 follow once the houses are committed; a house whose bookings fail
    // stays written and is named in ObjList. True when everything was written.
    bool TarvionDatenImportNew(QProgressBar* pb, QStringList& ObjList, QStringList& WhgList);

    // The import run: the hint list first (OnHinweise decides whether to go on; without it the run goes
    // on), then TarvionDatenImportNew. Without failures "Importiert: Objekte n, Einheiten m"; with
    // failures nothing is kept and OnFehlerListe shows the two lists. True when nothing failed.
    bool ImportRun(QProgressBar* pb);
    std::function<bool()> OnHinweise;
    std::function<void(const QStringList& ObjList, const QStringList& WhgList)> OnFehlerListe;
    // Takeover of another installation's database file ImpAllg_DM->ieDemoPfad after a question; false
    // (with a message) when answered No or refused, the current database unchanged.
    // Needs only ImpAllg_DM.
    static bool DemoImport(QProgressBar* pb, QPlainTextEdit* pMemo);
    // Forgets the prepared statements (after the database file was replaced).
    void StatementsVergessen() { m_statements.clear(); }

    // ---- bookings of import application 2 (mImpEx_Buchungen.cpp) ------------------------------------
    QList<int> iKNRList; // resident accounts to settle of the current house
    // Accounts to settle, year-end bookings and advance payments with their payments of house iONR.
    // The house's rows must be committed; the bookings are written by the statement preparation's
    // routines on the main connection (opened on the import's database file when it is closed).
    void ImportBuchungen(int iONR, int iArt, int iVerwNr, int iBankKNR, int iBankNr, const QDate& dtVon,
                         const QDate& dtBis);
    void SetAbrechnungsKonten(const QDate& dtVon, const QDate& dtBis);
    void AppendJahresendbuchungen(const TAbrKontext& K, int iArt, const QDate& dtVon, const QDate& dtBis);
    void AppendVorauszahlungen(const TAbrKontext& K, int iBankNr, const QDate& dtVon, const QDate& dtBis);

    // Progress shown during long loops besides pb (tests and the command-line tool).
    std::function<void(int pos, int max)> OnProgress;

private:
    TValue staged(const char* col);
    void exec(const QString& sql, const std::vector<std::pair<QString, TValue>>& params);
    void insert(const QString& table, const std::vector<std::pair<QString, TValue>>& values);
    void commit(std::source_location wo = std::source_location::current());
    void progress(QProgressBar* pb, int pos, int max);
    void load(QProgressBar* pb);
    // A house of application 2 to book after the run's commit.
    struct THausBuchungen {
        QString sObjNr;
        int iONR, iVerwNr, iBankNr;
        QDate dtVon, dtBis;
    };
    // False when a house or a row failed; the caller takes the run back.
    bool importNew(QProgressBar* pb, QStringList& ObjList, QStringList& WhgList,
                   std::vector<THausBuchungen>& buchungen);
    std::map<QString, std::unique_ptr<TIBQuery>> m_statements;
};

extern TImpEx_DM* ImpEx_DM;

// Text as the WIN1252 columns can hold it: characters outside that code page are transliterated
// ("Ā" → "A"), what has no transliteration becomes "?".
QString ImpWin1252Text(const QString& s);
// Removes blanks and control characters (code 32 and below) at both ends.
QString ImpTrim(const QString& s);
// A tenant number as the address row holds it and the later rows of the tenant look it up: trimmed,
// cut to the three characters of BEWADR.MIETERNR ("007" stays "007", "1234" becomes "123"); import
// application 2 keeps up to eight.
QString ImpMieternummer(const QString& s);
// A source amount in units of 10^-scale, rounded half away from zero on its decimal value (floating
// values by their 15 significant digits); false when it does not fit.
bool ImpScaledUnits(const TValue& v, int scale, int64_t& units);
