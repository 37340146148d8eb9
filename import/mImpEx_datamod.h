#pragma once
// The import engine: finding and reading the earlier version's database, loading it into the staging
// tables IOBJEKTE/IMIETER, matching tenants to units, the hint list, and the house and tenant writers.
// Works on the connection of ImpAllg_DM.

#include "platform/db/IBQuery.h"
#include "platform/jetdb/JetDb.h"
#include "platform/memdata/MemData.h"

#include <QDate>
#include <QStringList>
#include <functional>

class QProgressBar;

class TImpEx_DM {
public:
    TImpEx_DM();
    ~TImpEx_DM();
    TImpEx_DM(const TImpEx_DM&) = delete;
    TImpEx_DM& operator=(const TImpEx_DM&) = delete;

    TJetDatabase ADOConnection1;
    TIBSQL ImpTempIBSQL;
    TIBQuery IBQuery1, IBQuery2, IBQuery3, IBQuery4;
    std::unique_ptr<TIBQuery> ImpGlobIBQuery;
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
    // Every earlier database found (INI section "Imp": folders of earlier installations, and the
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

    // Progress shown during long loops besides pb (tests and the command-line tool).
    std::function<void(int pos, int max)> OnProgress;

private:
    void progress(QProgressBar* pb, int pos, int max);
    void load(QProgressBar* pb);
};

extern TImpEx_DM* ImpEx_DM;

// Text as the WIN1252 columns can hold it: characters outside that code page are transliterated
// ("Ā" → "A"), what has no transliteration becomes "?".
QString ImpWin1252Text(const QString& s);
// Delphi's Trim: characters up to the blank removed at both ends.
QString ImpTrim(const QString& s);
// A source amount in units of 10^-scale, rounded half away from zero on its decimal value (floating
// values by their 15 significant digits); false when it does not fit.
bool ImpScaledUnits(const TValue& v, int scale, int64_t& units);
