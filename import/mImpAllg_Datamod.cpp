/*
 * Keeps the import's own connection to the program's database and prepares that database for the
 * import. The constructor creates the shared ImpVars, ImpConnect fills it and starts the
 * transaction, and the queries for import data then run inside that transaction until
 * ImpDisconnect commits it. The structure upkeep seeds chart 13 where needed and adds tables and
 * columns. Replacing the database file goes from DBKopieren through checks, a trial opening and a
 * backup to a rename, after which the connection, structure and VAT rates are renewed.
 */
#include "import/mImpAllg_Datamod.h"

#include "Lib/Constants.h"
#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mSchemaUpkeep.h"
#include "core/uIBAN.h"
#include "platform/db/IBServices.h"
#include "platform/ini/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

// The constructor sets only ImpVars, so whoever creates the module assigns this pointer. The
// destructor clears both.
TImpAllg_DM* ImpAllg_DM = nullptr;
TImpVars* ImpVars = nullptr;

// Database and transaction are tied to each other first, then the three statement objects are
// bound to both, so that their work falls under one commit or rollback. An earlier context is
// deleted before the new one is created, which makes pointers into the old ImpVars invalid.
TImpAllg_DM::TImpAllg_DM() {
    ImpIBDatabase.objectName = QStringLiteral("ImpIBDatabase");
    ImpIBTransaction.objectName = QStringLiteral("ImpIBTransaction");
    ImpIBTransaction.SetDefaultDatabase(&ImpIBDatabase);
    ImpIBDatabase.DefaultTransaction = &ImpIBTransaction;
    for (TIBQuery* q : {static_cast<TIBQuery*>(&impTempIBSQL), static_cast<TIBQuery*>(&impBUschluIBDataSet),
                        static_cast<TIBQuery*>(&impEUschluIBDataSet)}) {
        q->SetDatabase(&ImpIBDatabase);
        q->SetTransaction(&ImpIBTransaction);
    }
    impBUschluIBDataSet.SetUpdateTable(QStringLiteral("BUSCHLU"), QStringLiteral("LFDNR"));
    impEUschluIBDataSet.SetUpdateTable(QStringLiteral("EUSCHLU"), QStringLiteral("LFDNR"));
    delete ImpVars;
    ImpVars = new TImpVars();
}

// Work still open at this point is rolled back, so results that should stay must be committed
// beforehand, for instance through ImpDisconnect.
TImpAllg_DM::~TImpAllg_DM() {
    try {
        if (ImpIBDatabase.Connected()) {
            if (ImpIBTransaction.InTransaction()) ImpIBTransaction.Rollback();
            ImpIBDatabase.Close();
        }
    } catch (...) {
        // A destructor has no one to tell; the members' destructors roll back and close once more.
    }
    delete ImpVars;
    ImpVars = nullptr;
    // The global is cleared only when it points to this object, so destroying another instance
    // leaves it alone.
    if (ImpAllg_DM == this) ImpAllg_DM = nullptr;
}

// The context is filled before the connection opens, because impLadeMwstSaetze writes into ImpVars
// and needs a running transaction. After a failure the context keeps the new values although there
// is no connection. An exception from any step, including the reading of the VAT rates, ends in
// false with the reason in ieVerbindungsFehler.
bool TImpAllg_DM::ImpConnect(int pApp, int pAnzObj, int pAktObj, int pAktVerw, int pAnzEinh, int pAktEinh,
                             const QString& dbName, const QString& pUserDir, const QString& pIniPfad,
                             const QString& pDsPfad, const QString& pEXEPfad, const QString& pDatenPfad,
                             const QString& pBackupPfad, const QString& pIniDatei) {
    try {
        ImpPfade::UserDir = pUserDir;
        ImpPfade::IniPfad = pIniPfad;
        ImpPfade::DsPfad = pDsPfad;
        ImpPfade::EXEPfad = pEXEPfad;
        ImpPfade::BackupPfad = pBackupPfad;
        ImpVars->ieImpApp = pApp;
        ImpVars->ieAnzObj = pAnzObj;
        ImpVars->ieAktObj = pAktObj;
        ImpVars->ieAktVerw = pAktVerw;
        ImpVars->ieAnzEinh = pAnzEinh;
        ImpVars->ieAktEinh = pAktEinh;
        ImpVars->ieDatenPfad = pDatenPfad;
        // No separator is inserted, so pIniPfad must already end with one.
        ImpVars->ieIniDatei = pIniPfad + pIniDatei;
        ImpIBDatabase.DatabaseName = dbName;
        ieFBUsrNm = TConstants::FirebirdUsername();
        // Application 2 logs in with a different password constant from all other values of pApp;
        // the user name is the same for both.
        ieFBUsrKy = pApp == 2 ? TConstants::FirebirdPassword() : TConstants::FirebirdPasswordBK();
        // like every connection of the program: the server converts to and from UTF-8
        ImpIBDatabase.Params =
            QStringList{QStringLiteral("user_name=") + ieFBUsrNm, QStringLiteral("password=") + ieFBUsrKy,
                        QStringLiteral("lc_ctype=UTF8")};
        ImpIBDatabase.Open();
        ImpIBTransaction.StartTransaction();
        impLadeMwstSaetze();
        // The old error text is cleared only after every step has succeeded, so it does not
        // outlive a good connection.
        ieVerbindungsFehler.clear();
        return true;
    } catch (const std::exception& e) {
        ieVerbindungsFehler = ImpFehlerText(e);
        try {
            ImpIBDatabase.Close();
        } catch (...) {
            // The open's fault above is what the caller is told.
            mServiceLogAusnahme(QStringLiteral("Import, Schließen der Verbindung nach dem Fehler"));
        }
        return false;
    }
}

// CommitRetaining saves the work but keeps the transaction active, so a real Commit follows before
// the connection closes. The two counts are handed back only after that; when an exception occurs
// the caller's variables keep their values. The application number and the current house, manager
// and unit are not written.
bool TImpAllg_DM::ImpDisconnect(int pApp, int& pAnzObj, int& pAktObj, int& pAktVerw, int& pAnzEinh,
                                int& pAktEinh) {
    try {
        if (ImpIBTransaction.InTransaction()) ImpIBTransaction.CommitRetaining();
        if (ImpIBDatabase.Connected()) {
            if (ImpIBTransaction.InTransaction()) ImpIBTransaction.Commit();
            ImpIBDatabase.Close();
        }
        pAnzObj = ImpVars->ieAnzObj;
        pAnzEinh = ImpVars->ieAnzEinh;
        return true;
    } catch (...) {
        return false;
    }
}

// Firebird generators stand outside transaction control: a number drawn here stays used even when
// the import rolls back, so gaps in the numbering are normal.
int TImpAllg_DM::impGetGenValue(const QString& sGenName, int i) {
    return int(ImpIBDatabase.GenId(sGenName, i));
}

// The shared routine gets this connection's datasets and a function that draws one number per
// call, so its rows and its numbering both come from the import's database.
void TImpAllg_DM::impUschluEinfuegen(int iONR, bool bStamm) {
    UschluEinfuegenIn(
        impBUschluIBDataSet, impEUschluIBDataSet, ImpVars->ieUSchlList,
        [this](const QString& gen) { return impGetGenValue(gen, 1); }, iONR, bStamm);
}

// The work is done on impTempIBSQL, so a caller must not be in the middle of using that statement
// itself. The same holds for impSetBewKontoBez.
void TImpAllg_DM::impSetDatenNeuerMieter(int pAktObj, int pAktKNR, int pENR, const QString& pFText) {
    SetDatenNeuerMieterIn(
        impTempIBSQL, [this](const QString& gen) { return impGetGenValue(gen, 1); }, pAktObj, pAktKNR, pENR,
        pFText);
}

void TImpAllg_DM::impSetBewKontoBez(int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName) {
    SetBewKontoBezIn(impTempIBSQL, pAktObj, pAktKNR, pEBez, pBName);
}

bool TImpAllg_DM::IsFirstImport() {
    TIBQuery q(&ImpIBDatabase, &ImpIBTransaction);
    q.SetSQL(QStringLiteral("SELECT COUNT(ONR) FROM IOBJEKTE"));
    q.Open();
    return q.Eof();
}

int TImpAllg_DM::impGetAktObjBankKNR(int pONR, int pBANKNR) {
    TIBQuery q(&ImpIBDatabase, &ImpIBTransaction);
    q.SetSQL(QStringLiteral("select knr from objbanken where ONR = :IONR and BANKNR = :iBANKNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(pONR);
    q.ParamByName(QStringLiteral("iBANKNR")).SetAsInteger(pBANKNR);
    q.Open();
    // When several rows match, the first one delivered counts, as the query has no order. Zero
    // stands for no row, so it cannot be told from a stored account number 0.
    const int knr = q.Eof() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return knr;
}

// The result goes into ImpVars rather than to the caller, and ImpDisconnect later hands it back. A
// count delivers one row even for an empty table, so the field is read without testing Eof.
void TImpAllg_DM::GetAnzObj() {
    TIBQuery q(&ImpIBDatabase, &ImpIBTransaction);
    if (ImpVars->ieAlleObjekteZeigen == 0) {
        q.SetSQL(QStringLiteral("select count(*) from objekte where ONR <> 0 and VERWNR = :V"));
        q.ParamByName(QStringLiteral("V")).SetAsInteger(ImpVars->ieAktVerw);
    } else {
        q.SetSQL(QStringLiteral("select count(*) from objekte where ONR <> 0"));
    }
    q.Open();
    ImpVars->ieAnzObj = q.Fields(0).AsInteger();
    q.Close();
}

void TImpAllg_DM::impLadeMwstSaetze() {
    TIBQuery q(&ImpIBDatabase, &ImpIBTransaction);
    q.SetSQL(QStringLiteral("select * from status where nr=1"));
    q.Open();
    // Zeroing comes first so that a missing settings row leaves no rates from an earlier database.
    // The index equals the number in the column name, MWSTSATZ1 to MWSTSATZ8, and element 0 stays
    // 0.
    ImpVars->ieMwst_Saetze.fill(0);
    if (!q.Eof())
        for (int i = 1; i <= 8; ++i)
            ImpVars->ieMwst_Saetze[i] = q.FieldByName(QStringLiteral("MWSTSATZ%1").arg(i)).AsFloat();
    q.Close();
}

int TImpAllg_DM::mCalculateIBANPruefsumme(const QString& sIBAN) {
    return mIBANPruefen(sIBAN).iPruefwert;
}

QString TImpAllg_DM::mFormatIBAN_mit_Blanks(const QString& sIBAN) {
    return mIBANGruppiert(sIBAN);
}

bool TImpAllg_DM::impFindTableInDataBase(const QString& sTable) {
    // The shared search gets a query bound to the import's connection, so it looks into the
    // import's database. impFindDataBaseField does the same for a column.
    TIBQuery q(&ImpIBDatabase, &ImpIBTransaction);
    return mFindTableInDataBaseIn(q, sTable);
}

bool TImpAllg_DM::impFindDataBaseField(const QString& sTable, const QString& sFeld) {
    TIBQuery q(&ImpIBDatabase, &ImpIBTransaction);
    return mFindDataBaseFieldIn(q, sTable, sFeld);
}

namespace {

// The first group of changes: distribution flags, widths, account and share columns, key names.
void impAktualisiereDatenbankStrukturNK(TSchemaUpkeep& u, int iImpApp) {
    // Only NULL and 'N' are changed, so other values survive and a repeated run finds nothing
    // left. The range 40000 to 40036 covers the 37 cost accounts that impFuelleStammDatenSTAMMKTO
    // creates for chart 13.
    u.RunCommit(
        QStringLiteral("UPDATE STAMMKTO SET KVERTEILUNG = 'J' WHERE ONR = 13 AND (KVERTEILUNG IS NULL "
                       "OR KVERTEILUNG = 'N') AND KNR >= 40000 AND KNR <= 40036"));
    u.RunCommit(
        QStringLiteral("UPDATE KONTEN SET KVERTEILUNG = 'J' WHERE (KVERTEILUNG IS NULL OR KVERTEILUNG "
                       "= 'N') AND KNR >= 40000 AND KNR <= 40036"));
    u.Breiten();
    u.NeueSpalte("OBJEKTE", "ABRCBWERTE", "VARCHAR(10)",
                 "UPDATE OBJEKTE SET ABRCBWERTE = '0;1;0;1' WHERE ONR <> -1");
    // MIETERNR has to be there before the next line, which fills ABRMIETERNR from it. Its width
    // depends on the application: 8 characters for application 2, otherwise 3.
    u.NeueSpalte("BEWADR", "MIETERNR", iImpApp == 2 ? "VARCHAR(8)" : "VARCHAR(3)");
    u.NeueSpalte("BEWADR", "ABRMIETERNR", "VARCHAR(20)", "UPDATE BEWADR SET ABRMIETERNR = MIETERNR");
    u.NeueSpalte("NKMASTER", "ABRMNR", "VARCHAR(20)");
    u.NeueSpalte("ANTEILE", "LKBEZ", "VARCHAR(500)",
                 "UPDATE ANTEILE SET LKBEZ = 'Lohnkosten1;Lohnkosten2;Lohnkosten3;Lohnkosten4;Lohnkosten5' "
                 "WHERE ONR > 0");
    // The tests for a NULL unit protect units that were already set. After seeding, two of these
    // statements complete chart 13: key 31 has ART 3 and becomes 'FREI', and key 47, whose unit
    // the seeding has just cleared, gets 'VA'. The last statement renames the key in every chart
    // and house, as it tests only the name.
    for (const char* sql :
         {"UPDATE BUSCHLU SET BEZ = 'x Tage', EINHEIT = 'xT', ART = 2 WHERE NR = 30 AND EINHEIT IS NULL",
          "UPDATE BUSCHLU SET BEZ = 'FREI', EINHEIT = '' WHERE NR = 31 AND ART = 3",
          "UPDATE BUSCHLU SET BEZ = 'Verwalterabr.', EINHEIT = 'VA', ART = 1 WHERE NR = 47 AND EINHEIT IS "
          "NULL",
          "UPDATE BUSCHLU SET BEZ = 'Personentage' WHERE BEZ = 'Personenzahl'"})
        u.RunCommit(QString::fromUtf8(sql));
}

} // namespace

// The order matters: chart 13 is seeded first, so that the updates that follow also reach its new
// rows. The first exception skips all remaining steps, while anything committed by then stays.
// Without a context the application counts as 1, which means no seeding.
bool TImpAllg_DM::impAktualisiereDatenbankStruktur() {
    const int app = ImpVars ? ImpVars->ieImpApp : 1;
    TSchemaUpkeep u(ImpIBDatabase, ImpIBTransaction);
    try {
        if (!ImpIBTransaction.InTransaction()) ImpIBTransaction.StartTransaction();
        if (app == 2) {
            impFuelleStammDatenMUSTERKR(u);
            impFuelleStammDatenBUSCHLU(u);
            impFuelleStammDatenEUSCHLU(u);
            impFuelleStammDatenSTAMMKTO(u);
        }
        if (u.Gefunden(
                QStringLiteral("SELECT LFDNR FROM BUSCHLU WHERE BEZ = 'Wohnfläche' and EINHEIT = 'Einh.'")))
            u.RunCommit(QStringLiteral(
                "UPDATE BUSCHLU SET EINHEIT = 'm²' WHERE BEZ = 'Wohnfläche' and EINHEIT = 'Einh.'"));
        impAktualisiereDatenbankStrukturNK(u, app);
        u.NeueSpalte("OBJEKTE", "OFLAECHE", "NUMERIC(15, 2)");
        u.NeueSpalte("OBJEKTE", "INKLGEW", "SMALLINT DEFAULT 0");
        u.NeueSpalte("OBJEKTE", "ABRNOTIZ", "BLOB SUB_TYPE 1");
        u.NeueSpalte("BEWADR", "BBRIEFANREDE_BK", "VARCHAR(255)");
        u.NeueSpalte("BEWADR", "RECHNRSTR", "VARCHAR(20)");
        u.NeueSpalte("BEWOHNER", "BMAW", "SMALLINT");
        u.NeueSpalte("BEWOHNER", "FLIESSTEXT", "BLOB SUB_TYPE 1");
        u.NeueSpalte("BEWOHNER", "NOTIZ", "BLOB SUB_TYPE 1");
        u.ErhProzZweiNachkommastellen();
        u.NeueSpalte("VERWALTER", "MAILOUOA2AC", "BLOB SUB_TYPE 1");
        u.NeueSpalte("VERWALTER", "MAILOUOA2RE", "BLOB SUB_TYPE 1");
        u.NeueSpalte("VERWALTER", "MAILOUOA2REEX", "TIMESTAMP");
        u.NeueSpalte("BUCHUNG", "CO2BETRAG", "NUMERIC(15, 2)");
        u.NeueSpalte("BUCHUNG", "CO2ART", "SMALLINT");
        u.NeueSpalte("BUCHUNG", "BELEGLINK", "VARCHAR(210) DEFAULT NULL");
        u.StagingTabelle(QStringLiteral("IOBJEKTE"));
        // The staging table has to exist before the loop below can add columns to it.
        u.StagingTabelle(QStringLiteral("IMIETER"));
        for (int i = 1; i <= 5; ++i) {
            // The first pair of columns has no number: i = 1 gives DIREKTEKOSTENTEXT and
            // DIREKTEKOSTEN, i = 2 gives DIREKTEKOSTENTEXT2 and DIREKTEKOSTEN2, and so on up to 5.
            const QByteArray n = i == 1 ? QByteArray() : QByteArray::number(i);
            u.NeueSpalte("IMIETER", ("DIREKTEKOSTENTEXT" + n).constData(), "VARCHAR(50)");
            u.NeueSpalte("IMIETER", ("DIREKTEKOSTEN" + n).constData(), "NUMERIC(15, 2)");
        }
        if (app == 2) u.StagingTabelle(QStringLiteral("ITERMINE"));
        u.Kollation();
        return true;
    } catch (const std::exception& e) {
        u.Abbrechen();
        // Both texts go into one arg call, which replaces the markers together. A percent sign
        // with a digit inside the SQL statement is therefore not mistaken for the second marker.
        const QString text = QStringLiteral("Strukturaktualisierung des Imports abgebrochen bei „%1“: %2")
                                 .arg(u.LetzteAnweisung(), ImpProtokollText(e));
        // The service log needs the program's global Vars, which may be null here; the warning on
        // the console is written in either case.
        if (Vars) Vars->mServiceLog(text);
        qWarning("%s", qPrintable(text));
        return false;
    }
}

// ---- chart 13 of import application 2 --------------------------------------------------------------

namespace {

// One key before it becomes a table row. schluesselSeeden writes the four values to NR, BEZ,
// EINHEIT and ART and derives the meter, WEG and sum columns from Nr alone.
struct TSchluesselVorlage {
    int Nr;
    QString Bez;
    QString Einheit;
    int Art;
};

// Resident keys 1..49 and owner keys 50..99 of chart 13.
std::vector<TSchluesselVorlage> bewohnerSchluessel() {
    // Plain literals become QString as UTF-8, so this source file must stay in that encoding or
    // the umlauts and the units with superscripts are stored wrongly.
    std::vector<TSchluesselVorlage> v{{1, "--", "m²", 1},         {2, "Personentage", "PxT", 2},
                                      {3, "Wohnfläche", "m²", 1}, {4, "Wohneinheiten", "Einh.", 1},
                                      {5, "Punkte", "Einh.", 1},  {6, "Prozent", "%", 1},
                                      {7, "Verbrauch", "m³", 4},  {8, "Personen+Räume", "Einh.", 2},
                                      {9, "Heizkosten", "EUR", 3}};
    // The numbers run on without a gap: i = 1 gives key 10 "Brutto DK1" and i = 10 gives key 19,
    // then the next loop covers 20 to 29. The accounts 40027 to 40036 refer to keys 10 to 19, so
    // moving these numbers means changing them too.
    for (int i = 1; i <= 10; ++i)
        v.push_back({9 + i, QStringLiteral("Brutto DK%1").arg(i), "EUR", 3});
    for (int i = 1; i <= 10; ++i)
        v.push_back({19 + i, QStringLiteral("Netto DK%1").arg(i), "EUR", 3});
    v.push_back({30, "x Tage", "xT", 2});
    v.push_back({31, "", "", 3});
    for (int nr = 32; nr <= 46; ++nr)
        v.push_back({nr, "Frei", "", 1});
    v.push_back({47, "Verwalterabr.", "VA", 1});
    v.push_back({48, "Personentage", "PxT", 2});
    v.push_back({49, "Personentage", "PxT", 2});
    return v;
}

std::vector<TSchluesselVorlage> eigentuemerSchluessel() {
    // The keys with ART 4, numbers 55 to 60, are the same range that schluesselSeeden marks as
    // meters and that impFuelleStammDatenEUSCHLU spares when it clears ZAEHLER. All three places
    // have to change together.
    std::vector<TSchluesselVorlage> v{{50, "Wohnfläche", "m²", 1},       {51, "Personentage", "PxT", 2},
                                      {52, "Eigentumsanteil", "MEA", 1}, {53, "Ext. Heizkosten", "EUR", 3},
                                      {54, "Mülleimer", "MEI", 1},       {55, "Kaltw. Zähler", "m³", 4},
                                      {56, "Wärme Zähler", "Einh.", 4},  {57, "Warmwas. Zähler", "m³", 4},
                                      {58, "Freier Zähler", "-", 4},     {59, "Freier Zähler", "-", 4},
                                      {60, "Freier Zähler", "-", 4},     {61, "Einheiten", "Einh.", 1},
                                      {62, "Kabelfernsehen", "TV", 1},   {63, "Aufzug", "ET", 1}};
    for (int nr = 64; nr <= 97; ++nr)
        v.push_back({nr, "Frei", "", 1});
    v.push_back({98, "Personentage", "PxT", 2});
    v.push_back({99, "Personentage", "PxT", 2});
    return v;
}

// Makes a quoted SQL literal by doubling each apostrophe, so that a'b becomes 'a''b'. The copy is
// needed because replace changes the string it is called on.
QString sqlText(const QString& s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// ZSUMME 1, 2, 4, 8, 16, 32 for the six keys from `erster` on, else 0.
int zSumme(int nr, int erster) {
    // With erster 55, key 57 gives 1 shifted by 2, which is 4; key 60 gives 32 and key 61 gives 0.
    // The range test keeps the shift between 0 and 5.
    return nr >= erster && nr < erster + 6 ? 1 << (nr - erster) : 0;
}

// Inserts one row per key without committing, so the caller can add its clean-ups first. Resident
// keys have one meter, number 7, and their WEG is always 'N'; for owner keys WEG is 'J' exactly
// where ZAEHLER is.
void schluesselSeeden(TSchemaUpkeep& u, TImpAllg_DM& dm, const char* tabelle,
                      const std::vector<TSchluesselVorlage>& keys, bool eigentuemer) {
    const QString t = QString::fromLatin1(tabelle);
    for (const TSchluesselVorlage& k : keys) {
        const bool zaehler = eigentuemer ? k.Nr >= 55 && k.Nr <= 60 : k.Nr == 7;
        const bool weg = eigentuemer && zaehler;
        // The generator name is built from the table name, for example BUSCHLU_LFDNR_GEN, so a
        // further table needs a generator named the same way.
        const int lfdnr = dm.impGetGenValue(t + QStringLiteral("_LFDNR_GEN"), 1);
        // The markers are filled in several steps, so a key text must not contain a percent sign
        // followed by a digit: a later step would replace it. The unit "%" is fine, since an
        // apostrophe follows it.
        u.Run(QStringLiteral("INSERT INTO %1 (LFDNR, NR, MKRNR, BEZ, EINHEIT, WEG, ART, ZAEHLER, ZSUMME) "
                             "VALUES (%2, %3, 13, %4, %5, %6, %7, %8, %9)")
                  .arg(t)
                  .arg(lfdnr)
                  .arg(k.Nr)
                  .arg(sqlText(k.Bez), sqlText(k.Einheit),
                       sqlText(weg ? QStringLiteral("J") : QStringLiteral("N")))
                  .arg(k.Art)
                  .arg(sqlText(zaehler ? QStringLiteral("J") : QStringLiteral("N")))
                  .arg(zSumme(k.Nr, eigentuemer ? 55 : 6)));
    }
}

} // namespace

void TImpAllg_DM::impFuelleStammDatenMUSTERKR(TSchemaUpkeep& u) {
    // Each of the four seeding methods has its own presence test and its own commit. A run that
    // stopped between two of them continues with the parts still lacking.
    if (u.Gefunden(QStringLiteral("SELECT MKRNR FROM MUSTERKR WHERE MKRNR = 13"))) return;
    u.Run(QStringLiteral("INSERT INTO MUSTERKR (MKRNR, NAME) VALUES (13, 'Muster-Kontenrahmen Brennik')"));
    u.Commit();
}

// The clean-ups after the seeding touch only chart 13: over the whole table they would clear the used
// flags, units and meter flags of every house's keys.
void TImpAllg_DM::impFuelleStammDatenBUSCHLU(TSchemaUpkeep& u) {
    // A single row of chart 13 counts as the complete set, so keys that users changed or deleted
    // later are not created again.
    if (u.Gefunden(QStringLiteral("SELECT MKRNR FROM BUSCHLU WHERE MKRNR = 13"))) return;
    schluesselSeeden(u, *this, "BUSCHLU", bewohnerSchluessel(), false);
    // The insert does not name VERWENDET, so a default of the column could have filled it; this
    // sets it to NULL regardless.
    u.Run(QStringLiteral("UPDATE BUSCHLU SET VERWENDET = NULL WHERE MKRNR = 13"));
    // This includes key 47, although it was seeded with 'VA'. impAktualisiereDatenbankStrukturNK
    // looks for exactly this NULL and sets the unit again later in the same upkeep.
    u.Run(QStringLiteral("UPDATE BUSCHLU SET EINHEIT = NULL WHERE NR >= 32 AND NR <= 47 AND MKRNR = 13"));
    u.Commit();
}

void TImpAllg_DM::impFuelleStammDatenEUSCHLU(TSchemaUpkeep& u) {
    if (u.Gefunden(QStringLiteral("SELECT MKRNR FROM EUSCHLU WHERE MKRNR = 13"))) return;
    schluesselSeeden(u, *this, "EUSCHLU", eigentuemerSchluessel(), true);
    u.Run(QStringLiteral("UPDATE EUSCHLU SET VERWENDET = NULL WHERE MKRNR = 13"));
    u.Run(QStringLiteral("UPDATE EUSCHLU SET EINHEIT = NULL WHERE NR >= 64 AND NR <= 97 AND MKRNR = 13"));
    // The insert wrote 'N' for these keys. Afterwards owner keys without a meter hold NULL while
    // resident keys keep 'N', so a query for keys without a meter has to accept both.
    u.Run(QStringLiteral(
        "UPDATE EUSCHLU SET ZAEHLER = NULL WHERE NR NOT IN (55, 56, 57, 58, 59, 60) AND MKRNR = 13"));
    u.Commit();
}

void TImpAllg_DM::impFuelleStammDatenSTAMMKTO(TSchemaUpkeep& u) {
    // In STAMMKTO the column ONR carries the chart number here, not a house.
    if (u.Gefunden(QStringLiteral("SELECT ONR FROM STAMMKTO WHERE ONR = 13"))) return;
    struct Konto {
        int Knr;
        QString Bez;
        int Schluessel;
    };
    // The third value is the number of the resident key stored in KUSCHLNR1: Gartenarbeiten uses
    // key 3, Wohnfläche, and Müllbeseitigung key 2, Personentage. The freely definable accounts
    // get -1 instead of a key number.
    std::vector<Konto> konten{{40000, "Gartenarbeiten", 3},      {40001, "Straßenreinigung", 3},
                              {40002, "Hausreinigung", 4},       {40003, "Hausmeister-Vergütung", 4},
                              {40004, "Müllbeseitigung", 2},     {40005, "Kabel-TV", 4},
                              {40006, "Aufzugskosten", 6},       {40007, "Winterdienst", 4},
                              {40008, "Kleinreparaturen", 4},    {40009, "Verwalterkosten", 3},
                              {40010, "Schornsteinfeger", 4},    {40011, "Bankgebühren", 5},
                              {40012, "Heiznebenkosten", 4},     {40013, "Rauchwarnmelder", 5},
                              {40014, "Nutzerwechselgebühr", 4}, {40015, "Allgemeinstrom", 3},
                              {40016, "Gebäudeversicherung", 3}, {40017, "Haftpflichtversicherung", 3},
                              {40018, "Aufzugskosten", 4},       {40019, "Winterdienst", 4},
                              {40020, "Wasser/Abwasser", 8}};
    for (int knr = 40021; knr <= 40025; ++knr)
        konten.push_back({knr, "Frei definierbar", -1});
    konten.push_back({40026, "Heizkosten", 9});
    // Each of these accounts gets its own key: i = 0 gives account 40027 "Sonstige Kosten1" with
    // key 10, and i = 9 gives 40036 "Sonstige Kosten10" with key 19.
    for (int i = 0; i < 10; ++i)
        konten.push_back({40027 + i, QStringLiteral("Sonstige Kosten%1").arg(i + 1), 10 + i});
    for (const Konto& k : konten)
        u.Run(
            QStringLiteral("INSERT INTO STAMMKTO (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, "
                           "KUSCHLPROZ1, KBEW, KNRSTR, BFREI1, IFREI1, IHEIZK, MAWAGNIS, IHEIZEXT, "
                           "SOLL_IN_NK) VALUES (13, %1, %2, 'J', %3, %4, -1, 10000, 'J', '%1', 'N', 0, 0, "
                           "'N', -1, -1)")
                .arg(k.Knr)
                .arg(sqlText(k.Bez))
                .arg(k.Knr >= 40021 && k.Knr <= 40025 ? 3 : 1)
                .arg(k.Schluessel));
    // The two interest accounts are written separately because they set columns that the loop
    // leaves out, such as KKLASSE, STSATZ and EA.
    u.Run(QStringLiteral(
        "INSERT INTO STAMMKTO (ONR, KNR, KBEZ, KUST, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, "
        "KMAHNSTUFE, KBEW, KNRSTR, KKLASSE, STSATZ, EA, IFREI1, FESTBPROZ, BHEIZ, IHEIZK, MAWAGNIS, "
        "IHEIZEXT, "
        "BEW, SOLL_IN_NK, OSI_STFREI) VALUES (13, 38000, 'Zinsertrag Rücklagen', 0, 'N', 1, 49, -1, 10000, "
        "0, "
        "'N', '38000', 19, 0, 2, 0, 0, 'N', 0, 'N', 0, 1, -1, 'N')"));
    u.Run(QStringLiteral(
        "INSERT INTO STAMMKTO (ONR, KNR, KBEZ, KUST, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, "
        "KMAHNSTUFE, KBEW, KNRSTR, KKLASSE, STSATZ, EA, FESTBPROZ, BHEIZ, IHEIZK, MAWAGNIS, IHEIZEXT, BEW, "
        "SOLL_IN_NK, OSI_STFREI) VALUES (13, 68900, 'Zinserträge', 0, 'J', 3, -1, -1, 10000, 0, 'J', "
        "'68900', "
        "19, 0, 2, 0, 'N', 0, 'N', 0, 1, -1, 'N')"));
    // The commit waits for the last account, because the test at the top would take a partly
    // stored set for a complete one and never add the rest.
    u.Commit();
}

namespace {

// A server connection "host/port:path" (a workstation) rather than a local file.
bool serverVerbindung(const QString& dbName) {
    // For "host/3050:/data/x.fdb" the colon is at position 9 and the part before it contains a
    // slash, so this is a server. "/data/x.fdb" has no colon, and "C:/data/x.fdb" has no slash
    // before it, so both count as local.
    const int colon = dbName.indexOf(':');
    return colon > 0 && !dbName.startsWith('/') && dbName.left(colon).contains('/');
}

} // namespace

QString TImpAllg_DM::impSicherung(QString& sFehler) {
    // The folder is DsPfad, else BackupPfad, else the folder of the database itself. The file name
    // is appended directly, so the two configured paths must end with a slash; only the last
    // fallback adds its own.
    QString ordner = ImpPfade::DsPfad.isEmpty() ? ImpPfade::BackupPfad : ImpPfade::DsPfad;
    if (ordner.isEmpty()) ordner = QFileInfo(ImpIBDatabase.DatabaseName).absolutePath() + '/';
    QDir().mkpath(ordner);
    // The time goes down to milliseconds, so that two backups shortly after each other get
    // different names.
    const QString datei =
        ordner +
        QStringLiteral("TARVION_%1.FBK").arg(QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss_zzz"));
    try {
        // The import's connection stays open meanwhile. A Firebird backup reads in a transaction
        // of its own and holds only committed data, so changes still open in ImpIBTransaction are
        // not in the file.
        TIBBackupService b;
        b.Params << QStringLiteral("user_name=") + ieFBUsrNm << QStringLiteral("password=") + ieFBUsrKy;
        b.DatabaseName = ImpIBDatabase.DatabaseName;
        b.BackupFile << datei;
        b.Attach();
        b.Run({});
        b.Detach();
        return datei;
    } catch (const std::exception& e) {
        sFehler = QStringLiteral("Die Sicherung der Datenbank nach „%1“ ist fehlgeschlagen: %2")
                      .arg(datei, ImpFehlerText(e));
        // The empty path is the sign of failure that impDatenbankErsetzen tests for.
        return {};
    }
}

// The checks, the copy, the trial opening and the backup all happen while the old file is in place
// and connected, so a refusal up to there needs no reconnecting. Only then is the connection
// closed for the rename.
bool TImpAllg_DM::impDatenbankErsetzen(const QString& sQuelle, QString& sFehler) {
    const QString ziel = ImpIBDatabase.DatabaseName;
    if (serverVerbindung(ziel)) {
        sFehler = QStringLiteral("Die Datenbank kann nur an dem Rechner ersetzt werden, auf dem sie liegt; "
                                 "dieser Arbeitsplatz ist über das Netzwerk mit ihr verbunden.");
        return false;
    }
    if (!QFileInfo(sQuelle).isFile()) {
        sFehler = QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(sQuelle);
        return false;
    }
    // the monitoring tables are a snapshot per transaction: a transaction of its own
    int andere = 0;
    {
        TIBTransaction mon(&ImpIBDatabase);
        TIBQuery q(&ImpIBDatabase);
        q.SetTransaction(&mon);
        mon.StartTransaction();
        // Only this connection and the engine's own are left out of the count. Other connections
        // of the same program count as well, so they have to be closed before calling.
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
        q.Open();
        andere = q.Fields(0).AsInteger();
        q.Close();
        mon.Commit();
    }
    if (andere > 0) {
        sFehler =
            QStringLiteral("Die Datenbank wird noch von %1 weiteren Verbindung(en) benutzt. Bitte beenden "
                           "Sie Tarvion an den anderen Arbeitsplätzen und versuchen Sie es erneut.")
                .arg(andere);
        return false;
    }
    // a copy beside the database, opened once to prove the engine can read it
    const QString neu = ziel + QStringLiteral(".neu");
    // QFile::copy does not overwrite an existing file, so a copy left by an interrupted run would
    // make every later attempt fail.
    QFile::remove(neu);
    if (!QFile::copy(sQuelle, neu)) {
        sFehler = QStringLiteral("Die Datei „%1“ konnte nicht kopiert werden.").arg(sQuelle);
        return false;
    }
    // The copy takes over the permissions of its source. From a read-only file it would be
    // read-only too, and the database could not be written after the exchange.
    QFile::setPermissions(neu, QFile::permissions(neu) | QFileDevice::WriteOwner);
    try {
        // These objects live inside the try block, so after an exception they are destroyed before
        // the handler deletes the file they had opened.
        TIBDatabase probe;
        TIBTransaction tr(&probe);
        probe.DefaultTransaction = &tr;
        probe.DatabaseName = neu;
        probe.Params = ImpIBDatabase.Params;
        probe.Open();
        TIBQuery q(&probe);
        // Reading OBJEKTE also rejects files that are valid Firebird databases but lack this
        // program's tables.
        q.SetSQL(QStringLiteral("select count(*) from OBJEKTE"));
        q.Open();
        q.Close();
        if (tr.InTransaction()) tr.Commit();
        probe.Close();
    } catch (const std::exception& e) {
        QFile::remove(neu);
        sFehler = QStringLiteral("Die Datei „%1“ ist keine Tarvion-Datenbank, die geöffnet werden kann: %2")
                      .arg(sQuelle, ImpFehlerText(e));
        return false;
    }
    // Without a backup nothing is replaced. impSicherung has already put the reason into sFehler,
    // so only the copy needs removing.
    if (impSicherung(sFehler).isEmpty()) {
        QFile::remove(neu);
        return false;
    }
    if (ImpIBTransaction.InTransaction()) ImpIBTransaction.Commit();
    ImpIBDatabase.Close();
    // On POSIX systems std::rename replaces an existing target in one step, whereas QFile::rename
    // refuses when the target exists. The copy lies in the same folder, so no move between file
    // systems is involved.
    const bool umbenannt =
        std::rename(QFile::encodeName(neu).constData(), QFile::encodeName(ziel).constData()) == 0;
    if (!umbenannt) {
        QFile::remove(neu);
        sFehler = QStringLiteral("Die Datenbank „%1“ konnte nicht ersetzt werden.").arg(ziel);
    }
    // with the new file or, when the rename failed, the old one
    ImpIBDatabase.Open();
    // Closing ended the old transaction, and the import's queries need a running one. It is
    // therefore started on the failure path too, so that the caller can go on with the old
    // database.
    ImpIBTransaction.StartTransaction();
    if (!umbenannt) return false;
    // The new file may have an older structure and other VAT rates. The structure is updated
    // first, then the rates held in ImpVars are read again.
    impAktualisiereDatenbankStruktur();
    impLadeMwstSaetze();
    return true;
}

bool TImpAllg_DM::DBKopieren(const QString& sPfad1, const QString& sPfad2, int /*Richtung*/) {
    if (!QFileInfo(sPfad1).isFile()) return true;
    // Absolute paths are compared, so a relative spelling of the connected file is accepted as
    // well. For any other target the attempt ends here, before a file is touched.
    if (QFileInfo(sPfad2).absoluteFilePath() != QFileInfo(ImpIBDatabase.DatabaseName).absoluteFilePath()) {
        ieErsetzenFehler = QStringLiteral("Nur die verbundene Datenbank kann ersetzt werden.");
        return false;
    }
    return impDatenbankErsetzen(sPfad1, ieErsetzenFehler);
}

// The path is built step by step in ieDemoPfad, which keeps the path tried even when the file is
// not there and the result is false.
bool TImpAllg_DM::GetDemoDB() {
    ieDemoPfad = TIniFile(ImpVars->ieIniDatei)
                     .ReadString(QStringLiteral("ImpStatus"), QStringLiteral("TarvionDemoPfad"), {});
    if (ieDemoPfad.isEmpty()) return false;
    if (!ieDemoPfad.endsWith('/')) ieDemoPfad += '/';
    const QString eigene = ImpVars->ieDatenPfad + QStringLiteral("TARVION.FDB");
    // When the configured folder is this installation itself, its own database would be the
    // source, so the subfolder ALTVERS is used. For a folder /x the result is
    // /x/Daten/TARVION.FDB, or /x/Daten/ALTVERS/TARVION.FDB when the former is the program's own
    // file.
    if (QFileInfo(ieDemoPfad + QStringLiteral("Daten/TARVION.FDB")).absoluteFilePath() ==
        QFileInfo(eigene).absoluteFilePath())
        ieDemoPfad += QStringLiteral("Daten/ALTVERS/");
    else
        ieDemoPfad += QStringLiteral("Daten/");
    ieDemoPfad += QStringLiteral("TARVION.FDB");
    return QFileInfo(ieDemoPfad).isFile();
}
