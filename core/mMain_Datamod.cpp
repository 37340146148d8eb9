/*
 * Builds the program's central data access in code: one connection for the data and one for the
 * report templates, each with its own transaction, plus the queries on them and some in-memory
 * tables. The constructor only wires these objects; it runs no query. Once the data connection is
 * up, its handler passes connection and transaction on to GlobConnection. The queries on the data
 * connection share IBTransaction1, so mSpeichern and mVerwerfen act on the pending changes of all
 * of them together. Further functions look up tables, columns and collations in the system tables
 * and load the postcode list from a text file.
 */
#include "core/mMain_Datamod.h"

#include "Lib/Controller/DAO/Connection/InterBase.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

// Null until it is assigned; the constructor does not enter the new object here.
TMain_DM* Main_DM = nullptr;

namespace {

// The fixed amount columns of dxMemDataVZ; buildVZFields adds them in this order between KNR and
// ENR.
const char* const kVZCurrencyHead[] = {"BK",       "BK_NETTO",       "HK",           "HK_NETTO",
                                       "Hausgeld", "Hausgeld_Netto", "SonUml",       "SonUml_Netto",
                                       "HG_IST",   "HG_SOLL",        "OFFENE_SONUML"};

} // namespace

// Puts a query on the data connection and its transaction and enters it under its name in upper
// case, so a lookup in m_byName has to use upper case too. The map holds a plain pointer: the
// query must live as long as the map is used.
void TMain_DM::pBind(TIBQuery& q, const char* name) {
    q.objectName = QString::fromLatin1(name);
    m_byName.insert(q.objectName.toUpper(), &q);
    q.SetDatabase(&IBDatabase1);
    q.SetTransaction(&IBTransaction1);
}

// Names the table and key for writing back and builds the select that reads one row again. The
// keys "ONR;KNR" give "where ONR = :ONR and KNR = :KNR". The key has to be unique, or the refresh
// would fetch several rows.
void TMain_DM::pKeyed(TIBQuery& q, const QString& table, const QString& keys) {
    q.SetUpdateTable(table, keys);
    QStringList where;
    for (const QString& k : keys.split(';'))
        where << QStringLiteral("%1 = :%1").arg(k);
    q.RefreshSQL =
        QStringLiteral("select * from %1 where %2").arg(table, where.join(QStringLiteral(" and ")));
}

// DataModuleCreate writes to Vars, so Vars has to exist before a data module is created.
TMain_DM::TMain_DM() {
    setupComponents();
    DataModuleCreate();
}

TMain_DM::~TMain_DM() = default;

// Gives the components their names, connections and SQL. Nothing is opened here, so it needs no
// database; parameters such as :IONR are set by whoever opens the query.
void TMain_DM::setupComponents() {
    IBDatabase1.objectName = QStringLiteral("IBDatabase1");
    IBTransaction1.objectName = QStringLiteral("IBTransaction1");
    IBDatabaseBerichte.objectName = QStringLiteral("IBDatabaseBerichte");
    IBTransactionBerichte.objectName = QStringLiteral("IBTransactionBerichte");
    IBBackupService1.objectName = QStringLiteral("IBBackupService1");
    IBRestoreService1.objectName = QStringLiteral("IBRestoreService1");

    // The database is WIN1252; the connection asks for UTF8 so that the server converts. User name
    // and password are set by the connection routine.
    const QStringList params{QStringLiteral("user_name="), QStringLiteral("password="),
                             QStringLiteral("lc_ctype=UTF8")};
    // Reads see what other transactions have committed, and a row another one is changing is read
    // in its last committed state. With nowait a lock conflict is reported at once instead of
    // blocking the program.
    const QStringList trParams{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("nowait")};
    // Both connections get the same settings, and each pair is linked in both directions: the
    // transaction knows its database and the database its default transaction.
    for (auto [db, tr] :
         {std::pair{&IBDatabase1, &IBTransaction1}, std::pair{&IBDatabaseBerichte, &IBTransactionBerichte}}) {
        db->LoginPrompt = false;
        db->Params = params;
        tr->Params = trParams;
        tr->SetDefaultDatabase(db);
        db->DefaultTransaction = tr;
    }
    // Only the data connection has this handler; opening the reports connection leaves
    // GlobConnection as it is. The lambda keeps this, so the module must not change its address.
    IBDatabase1.AfterConnect = [this](TIBDatabase&) { IBDatabase1AfterConnect(); };
    IBRestoreService1.CreateNewDB = true;

    pBind(ObjekteIBDataset, "ObjekteIBDataset");
    // Inner joins: a house comes back only if its LEVBankNr exists in banken and is assigned to
    // the same house in objbanken.
    ObjekteIBDataset.SetSelectSQL(QStringLiteral(
        "select objekte.*, banken.inhaber, banken.bezeichnung, banken.iban, objbanken.knr from objekte, "
        "banken, objbanken where objekte.ONR=:IONR and banken.nr = objekte.LEVBankNr and (objbanken.onr "
        "= objekte.onr and objbanken.banknr = objekte.LEVBankNr)"));
    ObjekteIBDataset.SetUpdateTable(QStringLiteral("OBJEKTE"), QStringLiteral("ONR"));
    // Left joins, unlike the select above: a house whose bank entry no longer matches after a
    // change still returns its row, with null in the bank columns. This is why pKeyed, which would
    // set a refresh without the bank columns, is not used.
    ObjekteIBDataset.RefreshSQL = QStringLiteral(
        "select objekte.*, banken.inhaber, banken.bezeichnung, banken.iban, objbanken.knr from objekte "
        "left join banken on banken.nr = objekte.LEVBankNr left join objbanken on objbanken.onr = "
        "objekte.onr and objbanken.banknr = objekte.LEVBankNr where objekte.ONR = :ONR");

    // The same table without the joins, so it also finds houses that have no matching bank.
    pBind(ObjekteTmpIBDataset, "ObjekteTmpIBDataset");
    ObjekteTmpIBDataset.SetSelectSQL(QStringLiteral("select * from objekte where ONR=:IONR"));
    pKeyed(ObjekteTmpIBDataset, QStringLiteral("OBJEKTE"), QStringLiteral("ONR"));

    pBind(VerwalterIBDataSet, "VerwalterIBDataSet");
    VerwalterIBDataSet.SetSelectSQL(QStringLiteral("select * from verwalter order by verwname"));
    pKeyed(VerwalterIBDataSet, QStringLiteral("VERWALTER"), QStringLiteral("NR"));

    // This query and the next share the table VORAUSZ, split at KKLASSE 15: 14 belongs here, 15 to
    // EVorauszIBDataSet. A row with a null KKLASSE appears in neither.
    pBind(VorauszIBDataSet, "VorauszIBDataSet");
    VorauszIBDataSet.SetSelectSQL(
        QStringLiteral("select * from VORAUSZ where ONR=:IONR and KKLASSE<15 order by NR"));
    pKeyed(VorauszIBDataSet, QStringLiteral("VORAUSZ"), QStringLiteral("NR"));
    pBind(EVorauszIBDataSet, "EVorauszIBDataSet");
    EVorauszIBDataSet.SetSelectSQL(
        QStringLiteral("select * from VORAUSZ where ONR=:IONR and KKLASSE>=15 order by KNR"));
    pKeyed(EVorauszIBDataSet, QStringLiteral("VORAUSZ"), QStringLiteral("NR"));

    pBind(RueckPosIBDataSet, "RueckPosIBDataSet");
    RueckPosIBDataSet.SetSelectSQL(QStringLiteral("select * from RUECKPOS where NR=:INR"));
    pKeyed(RueckPosIBDataSet, QStringLiteral("RUECKPOS"), QStringLiteral("NR"));
    pBind(RueckKontIBDataSet, "RueckKontIBDataSet");
    RueckKontIBDataSet.SetSelectSQL(
        QStringLiteral("select * from RUECKBKT\nwhere ONR=:PONR and RUECKPOS=:PRUECK"));
    pKeyed(RueckKontIBDataSet, QStringLiteral("RUECKBKT"), QStringLiteral("NR"));

    pBind(BewohnerIBDataSet, "BewohnerIBDataSet");
    BewohnerIBDataSet.SetSelectSQL(QStringLiteral("select * from bewohner where ONR=:IONR and KNR=:IKNR"));
    // Account numbers repeat from house to house, so the key needs ONR as well as KNR.
    pKeyed(BewohnerIBDataSet, QStringLiteral("BEWOHNER"), QStringLiteral("ONR;KNR"));
    pBind(EigentuemerIBDataSet, "EigentuemerIBDataSet");
    EigentuemerIBDataSet.SetSelectSQL(
        QStringLiteral("select * from eigentuemer where ONR=:IONR and KNR=:IKNR"));
    pKeyed(EigentuemerIBDataSet, QStringLiteral("EIGENTUEMER"), QStringLiteral("ONR;KNR"));
    pBind(WohnungIBDataSet, "WohnungIBDataSet");
    WohnungIBDataSet.SetSelectSQL(QStringLiteral("select * from WOHNUNG where ONR=:IONR and ENR=:IENR"));
    pKeyed(WohnungIBDataSet, QStringLiteral("WOHNUNG"), QStringLiteral("ONR;ENR"));
    pBind(AnteileIBDataSet, "AnteileIBDataSet");
    AnteileIBDataSet.SetSelectSQL(QStringLiteral("select * from ANTEILE where ONR=:IONR and KNR=:IKNR"));
    pKeyed(AnteileIBDataSet, QStringLiteral("ANTEILE"), QStringLiteral("ONR;KNR"));

    // The selects from here to USTSAETZE have no where clause and no order: opened as they stand,
    // they read the whole table in whatever order the server delivers.
    pBind(AntBackIBDataSet, "AntBackIBDataSet");
    AntBackIBDataSet.SetSelectSQL(QStringLiteral("select * from ANTBACK"));
    pKeyed(AntBackIBDataSet, QStringLiteral("ANTBACK"), QStringLiteral("BACKUP_ID;ONR;KNR"));
    pBind(PersonenIBDataSet, "PersonenIBDataSet");
    PersonenIBDataSet.SetSelectSQL(QStringLiteral("select * from PERSONEN"));
    pKeyed(PersonenIBDataSet, QStringLiteral("PERSONEN"), QStringLiteral("LFNR"));
    pBind(StaffelVZIBDataSet, "StaffelVZIBDataSet");
    StaffelVZIBDataSet.SetSelectSQL(QStringLiteral("select * from STAFFELVZ"));
    pKeyed(StaffelVZIBDataSet, QStringLiteral("STAFFELVZ"), QStringLiteral("ONR;KNR;ZPOS"));
    pBind(EigUStSaetzeIBDataSet, "EigUStSaetzeIBDataSet");
    EigUStSaetzeIBDataSet.SetSelectSQL(QStringLiteral("select * from USTSAETZE"));
    pKeyed(EigUStSaetzeIBDataSet, QStringLiteral("USTSAETZE"), QStringLiteral("NR"));

    pBind(BewAdrIBDataSet, "BewAdrIBDataSet");
    BewAdrIBDataSet.SetSelectSQL(QStringLiteral("select * from BEWADR where BewNR =:iBewNR"));
    pKeyed(BewAdrIBDataSet, QStringLiteral("BEWADR"), QStringLiteral("BEWNR"));

    // Works on the single row with number 1.
    pBind(StatusTableIBDataSet, "StatusTableIBDataSet");
    StatusTableIBDataSet.SetSelectSQL(QStringLiteral("select * from status where nr=1"));
    pKeyed(StatusTableIBDataSet, QStringLiteral("STATUS"), QStringLiteral("NR"));

    // Returns a row only if the bank :INR is assigned to the house :IONR. No table is named for
    // writing back, so the query is for reading.
    pBind(HausBankIBQuery, "HausBankIBQuery");
    HausBankIBQuery.SetSQL(QStringLiteral(
        "select banknr, onr, knr, banken.kurzbez, banken.bezeichnung, banken.blz, banken.konto, "
        "banken.inhaber, banken.art, BIC, IBAN  from objbanken, banken\n"
        "where ONR = :IONR and objbanken.banknr=banken.nr and banken.nr = :INR order by banken.art"));

    // The where clause keeps the rows whose account number lies above 100000 + ENR * 100. For ENR
    // 12 that is 101200: account 101200 gives 0 and drops out, 101201 gives 1 and stays. The left
    // joins keep a row even when its address or flat is missing.
    pBind(AltPIBQuery, "AltPIBQuery");
    AltPIBQuery.SetSQL(QStringLiteral(
        "select a.BNAME as HName, a.BVNAME as Vorname, b.VBEGINN as Beginn, b.VENDE as Ende, b.ENR, "
        "b.KNR, b.ONR, w.EBEZ, b.BEWSTATUS, b.BEWNR as ID\n"
        "from BEWOHNER b left join BEWADR a on a.BEWNR = b.BEWNR\n"
        "left join WOHNUNG w on w.ONR = b.ONR and w.ENR = b.ENR\n"
        "where b.ONR = :IONR and b.KNR - 100000 - b.ENR * 100 > 0\n"
        "order by b.KNR"));
    // Not a column of the select: the handler below puts it together for each row from HName and
    // Vorname, so both have to stay in the select.
    AltPIBQuery.AddCalcField(QStringLiteral("Name"), TFieldType::String, 161);
    AltPIBQuery.OnCalcFields = [this](TDataSet& ds) { AltPIBQueryCalcFields(ds); };

    pBind(NKMasterIBDataSet, "NKMasterIBDataSet");
    NKMasterIBDataSet.SetSelectSQL(QStringLiteral("select * from NKMASTER\nwhere ONR=:IONR"));
    pKeyed(NKMasterIBDataSet, QStringLiteral("NKMASTER"), QStringLiteral("ONR;KNR"));
    pBind(NKDetailIBDataSet, "NKDetailIBDataSet");
    NKDetailIBDataSet.SetSelectSQL(QString::fromLatin1(kNKDetailSelect));
    pKeyed(NKDetailIBDataSet, QStringLiteral("NKDETAIL"), QStringLiteral("NR"));
    // ART belongs to the key because one account can have a row for each ART.
    pBind(NKAnpassIBDataSet, "NKAnpassIBDataSet");
    NKAnpassIBDataSet.SetSelectSQL(QStringLiteral("select * from NKANPASS\nwhere ONR=:IONR\norder by KNR"));
    pKeyed(NKAnpassIBDataSet, QStringLiteral("NKANPASS"), QStringLiteral("ONR;KNR;ART"));

    // Cost accounts allocated by a value or meter key (type 3 or 4) of the house; only the four
    // columns the fixed-amount preparation sets are written back.
    pBind(IBDataSetFestBKonten, "IBDataSetFestBKonten");
    // exists instead of a join: an account whose key stands in both BUSCHLU and EUSCHLU still
    // comes back once, and KNR stays unique within the house.
    IBDataSetFestBKonten.SetSelectSQL(QStringLiteral(
        "select k.ONR, k.KNR, k.KUSCHLNR1, k.KUSCHLPROZ1, k.KUSCHLNR2, k.KUSCHLPROZ2, k.KKLASSE, "
        "k.FESTBPROZ, k.MAW, k.OPBETRAG, k.KBEZ, k.KSTANDABRECHNEN\n"
        "from KONTEN k\n"
        "where k.ONR = :ONR and k.KBEW = 'J' and k.KNR < 100000\n"
        "and (exists (select 1 from BUSCHLU s where s.ONR = k.ONR and s.NR = k.KUSCHLNR1 and s.ART in "
        "(3, 4))\n"
        "or exists (select 1 from EUSCHLU s where s.ONR = k.ONR and s.NR = k.KUSCHLNR1 and s.ART in (3, "
        "4)))\n"
        "order by k.KNR"));
    // The OLD_ parameters carry the key as it was read, so the right row is met. A further column
    // that is to be saved has to be added here, or its change never reaches the table.
    IBDataSetFestBKonten.ModifySQL = QStringLiteral(
        "update KONTEN set FESTBPROZ = :FESTBPROZ, KSTANDABRECHNEN = :KSTANDABRECHNEN, MAW = :MAW, "
        "OPBETRAG = :OPBETRAG where ONR = :OLD_ONR and KNR = :OLD_KNR");
    // These three come from the list of keys in Vars, not from the database; the handler fills
    // them for each row.
    IBDataSetFestBKonten.AddCalcField(QStringLiteral("SGESAMT"), TFieldType::Float);
    IBDataSetFestBKonten.AddCalcField(QStringLiteral("SEINH"), TFieldType::String, 30);
    IBDataSetFestBKonten.AddCalcField(QStringLiteral("SNAME"), TFieldType::String, 30);
    IBDataSetFestBKonten.OnCalcFields = [this](TDataSet& ds) { IBDataSetFestBKontenCalcFields(ds); };

    // These get only name, connection and transaction. Three of them receive their SQL right
    // below; the others need a text before they can be opened.
    for (auto [q, name] :
         {std::pair{&IBQueryGetABRNREig, "IBQueryGetABRNREig"},
          std::pair{&VZBetraegeIBQuery, "VZBetraegeIBQuery"},
          std::pair{&ZufRLWiplIBQuery, "ZufRLWiplIBQuery"}, std::pair{&TempRLPOSIBQuery, "TempRLPOSIBQuery"},
          std::pair{&AbrVZIBQuery, "AbrVZIBQuery"}, std::pair{&ABRVZ2IBQuery, "ABRVZ2IBQuery"},
          std::pair{&AbrVZ_ABIBQuery, "AbrVZ_ABIBQuery"}, std::pair{&VZIBQuery, "VZIBQuery"},
          std::pair{&IBQueryISGewerblich, "IBQueryISGewerblich"}})
        pBind(*q, name);
    // ABR_VZ_BE is a stored procedure read like a table. Its arguments count by position, so the
    // order of the seven parameters must match its declaration.
    AbrVZIBQuery.SetSQL(QStringLiteral(
        "select * from ABR_VZ_BE (:IONR,:DTVON,:DTBIS,:VONKTO,:BISKTO, :BWOHNEINHEIT,:BWDATUM)"));
    TempRLPOSIBQuery.SetSQL(QStringLiteral(
        "select rueckpos.*, konten.KKSTNR from rueckpos, konten where rueckpos.onr=KONTEN.onr and "
        "rueckpos.kentn=KONTEN.knr and rueckpos.onr=:ONR order by KONTO_VZ"));
    // KONTEN is joined twice: k, found through KONTO_VZ, gives amount and name, while ke, found
    // through KENTN, gives the allocation key. A reserve that lacks either account does not
    // appear.
    ZufRLWiplIBQuery.SetSQL(QStringLiteral(
        "select r.nr, r.konto_vz as knr, ke.kuschlnr1 as uschl, k.kwbrutto, k.kbez from konten k, "
        "rueckpos r, konten ke\n"
        "where r.onr=:ONR and k.onr=r.onr and k.knr=r.konto_vz and r.onr=ke.onr and ke.knr=r.kentn\n"
        "order by nr"));

    // Report templates on the reports connection.
    for (auto [q, name] :
         {std::pair{&ReportIBDataSet, "ReportIBDataSet"}, std::pair{&Report2IBDataSet, "Report2IBDataSet"}}) {
        // pBind would put these on the data connection, so its steps are repeated with the reports
        // connection. pKeyed can be shared because it sets only the table, the key and the refresh
        // text.
        q->objectName = QString::fromLatin1(name);
        m_byName.insert(q->objectName.toUpper(), q);
        q->SetDatabase(&IBDatabaseBerichte);
        q->SetTransaction(&IBTransactionBerichte);
        q->SetSelectSQL(QStringLiteral("select * from QRREPORT where TYP=:STYP order by NR"));
        pKeyed(*q, QStringLiteral("QRREPORT"), QStringLiteral("NR"));
    }

    for (auto [q, name] : {std::pair<TIBQuery*, const char*>{&TempIBSQL, "TempIBSQL"},
                           {&Temp2IBSQL, "Temp2IBSQL"},
                           {&Temp4IBSQL, "Temp4IBSQL"},
                           {&GenIBSQL, "GenIBSQL"}})
        pBind(*q, name);
    // RDB$DATABASE has exactly one row, so each run draws exactly one number. mGetGenValue does
    // not run this text; it uses the query only to get at its database.
    GenIBSQL.SetSQL(QStringLiteral("SELECT GEN_ID(DOMIRA,1) FROM RDB$DATABASE"));

    dxMemDataPLZOrt.objectName = QStringLiteral("dxMemDataPLZOrt");
    dxMemDataPLZOrt.AddField(QStringLiteral("NR"), TFieldType::Integer);
    dxMemDataPLZOrt.AddField(QStringLiteral("PLZ"), TFieldType::String, 5);
    dxMemDataPLZOrt.AddField(QStringLiteral("ORT"), TFieldType::String, 50);
    // Wide enough for postcode, blank and town: 5 + 1 + 50 = 56 characters.
    dxMemDataPLZOrt.AddField(QStringLiteral("PLZORT"), TFieldType::String, 60);

    dxMemDataAusnahmen.objectName = QStringLiteral("dxMemDataAusnahmen");
    for (const char* f : {"ONR", "KNR", "BKNR"})
        dxMemDataAusnahmen.AddField(QString::fromLatin1(f), TFieldType::Integer);

    NKAnpassdxMemData.objectName = QStringLiteral("NKAnpassdxMemData");
    NKAnpassdxMemData.AddField(QStringLiteral("ONR"), TFieldType::Integer);
    NKAnpassdxMemData.AddField(QStringLiteral("KNR"), TFieldType::Integer);
    NKAnpassdxMemData.AddField(QStringLiteral("NAME"), TFieldType::String, 60);
    NKAnpassdxMemData.AddField(QStringLiteral("WOHNUNG"), TFieldType::String, 60);
    NKAnpassdxMemData.AddField(QStringLiteral("ART"), TFieldType::Integer);
    NKAnpassdxMemData.AddField(QStringLiteral("BETRAG"), TFieldType::Numeric, 0, 4);
    NKAnpassdxMemData.AddField(QStringLiteral("STATUS"), TFieldType::String, 6);
    NKAnpassdxMemData.AddField(QStringLiteral("SOLLGEST"), TFieldType::String, 60);

    // Gets its fields later, in buildVZFields, which the constructor reaches through
    // DataModuleCreate.
    dxMemDataVZ.objectName = QStringLiteral("dxMemDataVZ");
}

// Sets up 209 fields: KNR, the 11 fixed amounts, ENR and four for each of the 49 RL numbers. The
// table is left closed, so it has to be opened before use.
void TMain_DM::buildVZFields() {
    // Currency fields are fixed point with four decimals.
    auto money = [this](const QString& name) { dxMemDataVZ.AddField(name, TFieldType::Numeric, 0, 4); };
    // Closing and clearing first lets the method run again without adding fields a second time.
    dxMemDataVZ.Close();
    dxMemDataVZ.ClearFields();
    dxMemDataVZ.AddField(QStringLiteral("KNR"), TFieldType::Integer);
    for (const char* f : kVZCurrencyHead)
        money(QString::fromLatin1(f));
    dxMemDataVZ.AddField(QStringLiteral("ENR"), TFieldType::Integer);
    // Number 7, for instance, gives RL7, RL7_Netto, RL7_SOLL and RL7_NZ. Code that builds these
    // names from a number has to stay within 1 to 49.
    for (int n = 1; n <= 49; ++n) {
        const QString rl = QStringLiteral("RL%1").arg(n);
        money(rl);
        money(rl + QStringLiteral("_Netto"));
        money(rl + QStringLiteral("_SOLL"));
        money(rl + QStringLiteral("_NZ"));
    }
}

// Starts the three values in Vars at zero and gives dxMemDataVZ its fields. It writes through Vars
// unchecked, so Vars must not be null.
void TMain_DM::DataModuleCreate() {
    Vars->iIhrAbrTage16Proz = 0;
    Vars->iAbrTage16Proz = 0;
    Vars->rNBK16 = 0;
    buildVZFields();
}

// Runs after each successful connect, the first and every later one. The count goes up even when
// there is no GlobConnection to inform.
void TMain_DM::IBDatabase1AfterConnect() {
    ++iVerbindungen;
    if (!GlobConnection) return;
    GlobConnection->SetConnection(&IBDatabase1);
    // Only the InterBase kind of connection takes a transaction, hence the cast. With
    // IBTransaction1, work done through GlobConnection sees the uncommitted changes of the queries
    // here and is saved or dropped with them.
    if (auto* c = dynamic_cast<TDMInterBaseConnection*>(GlobConnection.get()))
        c->SetTransaction(&IBTransaction1);
}

// Draws from the named generator in steps of i. Generators stand outside transactions: a number
// drawn is not given back by mVerwerfen, so gaps in the numbering are normal.
int TMain_DM::mGetGenValue(const QString& sGenName, int i) {
    // The database checks the name and keeps one prepared statement per generator.
    TIBDatabase* db = GenIBSQL.Database();
    if (!db) throw EDatabaseError(QStringLiteral("Der Abfrage ist keine Datenbank zugewiesen."));
    // The value is narrowed to int, so the generator has to stay within the range of int.
    return static_cast<int>(db->GenId(sGenName, i));
}

// Makes the pending changes of all queries on IBTransaction1 permanent, not just those of one
// table. Retaining keeps the transaction going, so open queries stay usable. wo hands on the place
// of the call.
void TMain_DM::mSpeichern(std::source_location wo) {
    IBTransaction1.CommitRetaining(wo);
}

// Takes back everything since the last commit or rollback on IBTransaction1. Changes to the report
// templates run in their own transaction and are not touched by this or by mSpeichern.
void TMain_DM::mVerwerfen(std::source_location wo) {
    IBTransaction1.RollbackRetaining(wo);
}

// Puts the country code in front only for a foreign country: if sLandKz is "D", then "A" and "1010
// Wien" give "A-1010 Wien", while "D" or an empty code leaves the text as it is. The comparison is
// case-sensitive.
QString TMain_DM::mCheckLand(const QString& sPLZOrt, const QString& sLand) {
    if (!sLand.isEmpty() && sLand != sLandKz) return sLand + '-' + sPLZOrt;
    return sPLZOrt;
}

namespace {
// Tells whether a select returns at least one row. names and values belong together by position
// and must have the same length. The query loses its former SQL and is left closed, so only a
// query that is free at the moment may be passed.
bool probe(TIBQuery& q, const QString& sql, const QStringList& names, const QStringList& values) {
    q.Close();
    q.SetSQL(sql);
    for (int i = 0; i < names.size(); ++i)
        q.ParamByName(names[i]).SetAsString(values[i]);
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}
} // namespace

// The name is compared as given, so it has to be in the stored spelling, which is upper case for
// names created without quotes. Views stand in RDB$RELATIONS too and are found as well.
bool mFindTableInDataBaseIn(TIBQuery& q, const QString& sTable) {
    return probe(q,
                 QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where RDB$RELATION_NAME not "
                                "like 'RDB$%'and RDB$RELATION_NAME=:TBLNAME"),
                 {QStringLiteral("TBLNAME")}, {sTable});
}

// As with tables, the name is not brought to upper case here; the caller has to pass the stored
// spelling.
bool mFindCollationInDataBaseIn(TIBQuery& q, const QString& sCollation) {
    return probe(q,
                 QStringLiteral("select RDB$COLLATION_NAME from RDB$COLLATIONS where RDB$COLLATION_NAME "
                                "not like 'RDB$%'and RDB$COLLATION_NAME=:COLLNAME"),
                 {QStringLiteral("COLLNAME")}, {sCollation});
}

// Unlike the two searches above, this one brings both names to upper case, so any spelling will
// do; names created in quotes with small letters are not found.
bool mFindDataBaseFieldIn(TIBQuery& q, const QString& sTable, const QString& sFeld) {
    return probe(q,
                 QStringLiteral("select f.rdb$field_name from rdb$relation_fields f left join rdb$fields "
                                "fs on fs.rdb$field_name = f.rdb$field_source where f.rdb$relation_name = "
                                ":TBLNAME and f.rdb$field_name = :FLDNAME"),
                 {QStringLiteral("TBLNAME"), QStringLiteral("FLDNAME")}, {sTable.toUpper(), sFeld.toUpper()});
}

// Gives the length in characters, not bytes. 0 stands for a missing column as well as for one
// without a character length, such as a number. Both names have to be in the stored spelling.
int mDbFieldLengthIn(TIBQuery& q, const QString& sTable, const QString& sFeld) {
    q.Close();
    q.SetSQL(QStringLiteral("SELECT F.rdb$character_length AS flength FROM rdb$relation_fields RF INNER JOIN "
                            "rdb$fields F ON F.rdb$field_name=RF.rdb$field_source WHERE "
                            "RF.rdb$relation_name=:stable AND RF.rdb$field_name=:sfield"));
    q.ParamByName(QStringLiteral("stable")).SetAsString(sTable);
    q.ParamByName(QStringLiteral("sfield")).SetAsString(sFeld);
    q.Open();
    // Eof comes first because without a row there is no field value to read.
    const int len = q.Eof() || q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return len >= 0 ? len : 0;
}

// A query of its own, so the shared temporary queries keep their SQL and position. The two methods
// below do the same.
bool TMain_DM::mFindTableInDataBase(const QString& sTable) {
    TIBQuery q(&IBDatabase1, &IBTransaction1);
    return mFindTableInDataBaseIn(q, sTable);
}

bool TMain_DM::mFindCollationInDataBase(const QString& sCollation) {
    TIBQuery q(&IBDatabase1, &IBTransaction1);
    return mFindCollationInDataBaseIn(q, sCollation);
}

bool TMain_DM::mFindDataBaseField(const QString& sTable, const QString& sFeld) {
    TIBQuery q(&IBDatabase1, &IBTransaction1);
    return mFindDataBaseFieldIn(q, sTable, sFeld);
}

// The file name is appended directly, so EXEPfad has to end with a separator.
void TMain_DM::InitPlzTable() {
    InitPlzTableFrom(EXEPfad + QStringLiteral("PLZ.TAB"));
}

// Fills the postcode table from a tab-separated file with number, postcode and town. A missing or
// unreadable file is no error and brings no rows; a line without a valid number throws, and the
// rows before it stay in the table.
void TMain_DM::InitPlzTableFrom(const QString& sFileName) {
    // Done before the file is looked at, so that the table is open even when the file is missing.
    dxMemDataPLZOrt.Close();
    dxMemDataPLZOrt.Open();
    QFile f(sFileName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
    const QByteArray raw = f.readAll();
    // UTF-8 when the file is valid UTF-8, else the Windows code page of the shipped file.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(raw);
    if (utf8.hasError()) {
        // Whether Qt knows this code page by name depends on its build. Latin-1 as the last resort
        // differs only in the bytes 80 to 9F, so umlauts come out right either way.
        QStringDecoder cp1252("windows-1252");
        text = cp1252.isValid() ? QString(cp1252.decode(raw)) : QString::fromLatin1(raw);
    }
    // "\r\n" has to stand first: otherwise each Windows line end would count as two, and the empty
    // line between them would fail the number test below.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A line end after the last row leaves one empty entry, which is removed here. Any other empty
    // line throws in the loop.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    dxMemDataPLZOrt.DisableControls();
    // The destructor also runs when a bad line throws, so the controls never stay disabled.
    // Sorting there happens once, after the last row, instead of on each insert.
    struct Enable {
        TdxMemData& t;
        ~Enable() {
            t.EnableControls();
            t.SortBy(QStringLiteral("PLZ"));
        }
    } enable{dxMemDataPLZOrt};
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split('\t');
        // value() gives an empty string for a missing column, so a short line yields an empty
        // postcode or town; only the number is required.
        const QString sNr = parts.value(0);
        bool ok = false;
        const int nr = sNr.trimmed().toInt(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(sNr));
        // Cut to the widths the fields were created with, 5 here and 50 for the town.
        const QString plz = parts.value(1).left(5);
        const QString ort = parts.value(2).left(50);
        dxMemDataPLZOrt.Append();
        dxMemDataPLZOrt.FieldByName(QStringLiteral("NR")).SetAsInteger(nr);
        dxMemDataPLZOrt.FieldByName(QStringLiteral("PLZ")).SetAsString(plz);
        dxMemDataPLZOrt.FieldByName(QStringLiteral("ORT")).SetAsString(ort);
        dxMemDataPLZOrt.FieldByName(QStringLiteral("PLZORT")).SetAsString((plz + ' ' + ort).left(60));
        dxMemDataPLZOrt.Post();
    }
}

// The blank is added in any case, so an empty Vorname leaves a blank at the end of the name.
void TMain_DM::AltPIBQueryCalcFields(TDataSet& DataSet) {
    DataSet.FieldByName(QStringLiteral("Name"))
        .SetAsString(DataSet.FieldByName(QStringLiteral("HName")).AsString() + ' ' +
                     DataSet.FieldByName(QStringLiteral("Vorname")).AsString());
}

// Fills the total, unit and name of the allocation key of each cost account from Vars->USchlList.
// The house number is not compared, so the list must hold the keys of the house the query was
// opened for.
void TMain_DM::IBDataSetFestBKontenCalcFields(TDataSet& DataSet) {
    TField& gesamt = DataSet.FieldByName(QStringLiteral("SGESAMT"));
    TField& einh = DataSet.FieldByName(QStringLiteral("SEINH"));
    TField& name = DataSet.FieldByName(QStringLiteral("SNAME"));
    // Cleared before the range test, so that a row without a usable key shows empty fields rather
    // than old values.
    gesamt.Clear();
    einh.Clear();
    name.Clear();
    const int k = DataSet.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger();
    // Keeps the index within 1 to 99; an account with key 0 ends here with its three fields empty.
    if (k < 1 || k > 99) return;
    const UschlRec_Typ& key = Vars->USchlList[k];
    einh.SetAsString(key.SEinh);
    name.SetAsString(key.SBez);
    gesamt.SetAsFloat(key.rGesamt);
}
