// Schema upkeep on fresh copies of TARVION.FDB turned into the databases of older builds: the result
// must match the shipped catalogue, keep every value and survive interrupted and failed runs.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "tests/support/CoreEnv.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::CoreEnv;
using testsupport::TestDatabase;

namespace {

const QString kBox =
    QStringLiteral("Die Daten konnten aufgrund des folgenden Fehlers nicht erstellt werden:\r\r");

// Rows of a select as text, columns separated by '|', one line per row.
QStringList Rows(TIBDatabase& db, const QString& sql) {
    TIBQuery q(&db);
    q.SetSQL(sql);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList cols;
        for (int i = 0; i < q.FieldCount(); ++i)
            cols << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString().trimmed());
        out << cols.join('|');
    }
    return out;
}

// Everything of the schema the upkeep touches: columns with type, width, scale, character set,
// collation, nullability and default; primary keys with their columns; the collation MIETERLIST; the
// indexes with table, uniqueness and columns.
QMap<QString, QString> Katalog(TestDatabase& t) {
    auto c = t.connectAgain();
    QMap<QString, QString> k;
    for (const QString& r : Rows(
             *c.db, "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name), f.rdb$field_type, "
                    "f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_scale, f.rdb$field_precision, "
                    "f.rdb$character_length, f.rdb$character_set_id, "
                    "coalesce(rf.rdb$collation_id, f.rdb$collation_id, 0), "
                    "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
                    "cast(coalesce(rf.rdb$default_source, f.rdb$default_source) as varchar(100)) "
                    "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                    "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                    "where coalesce(r.rdb$system_flag, 0) = 0"))
        k.insert(r.section('|', 0, 0), r.section('|', 1));
    for (const QString& r : Rows(
             *c.db, "select trim(rc.rdb$constraint_name), trim(rc.rdb$relation_name), trim(s.rdb$field_name) "
                    "from rdb$relation_constraints rc join rdb$index_segments s on s.rdb$index_name = "
                    "rc.rdb$index_name where rc.rdb$constraint_type = 'PRIMARY KEY' order by 1, "
                    "s.rdb$field_position"))
        k[QStringLiteral("PK ") + r.section('|', 0, 0)] += r.section('|', 1) + ';';
    for (const QString& r :
         Rows(*c.db, "select rdb$base_collation_name, rdb$character_set_id, rdb$collation_attributes, "
                     "cast(rdb$specific_attributes as varchar(200)) from rdb$collations "
                     "where rdb$collation_name = 'MIETERLIST'"))
        k.insert(QStringLiteral("COLLATION MIETERLIST"), r);
    for (const QString& r :
         Rows(*c.db,
              "select trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0), "
              "trim(s.rdb$field_name) from rdb$indices i join rdb$index_segments s on s.rdb$index_name "
              "= i.rdb$index_name where coalesce(i.rdb$system_flag, 0) = 0 order by 1, "
              "s.rdb$field_position"))
        k[QStringLiteral("INDEX ") + r.section('|', 0, 0)] += r.section('|', 1) + ';';
    return k;
}

// Differences as readable lines (empty when equal).
QStringList Unterschiede(const QMap<QString, QString>& soll, const QMap<QString, QString>& ist) {
    QStringList d;
    for (auto it = soll.begin(); it != soll.end(); ++it)
        if (!ist.contains(it.key()))
            d << "fehlt: " + it.key();
        else if (ist[it.key()] != it.value())
            d << it.key() + ": " + ist[it.key()] + " statt " + it.value();
    for (auto it = ist.begin(); it != ist.end(); ++it)
        if (!soll.contains(it.key())) d << "zu viel: " + it.key();
    return d;
}

// Format versions of all tables: every ALTER TABLE raises the table's version.
QStringList Formate(TestDatabase& t) {
    auto c = t.connectAgain();
    return Rows(*c.db, "select trim(rdb$relation_name), rdb$format from rdb$relations where "
                       "coalesce(rdb$system_flag, 0) = 0 order by 1");
}

// The two residents whose increase percentage the tests follow.
const char* const kErhProzWerte =
    "select cast(IM_ERHPROZ as varchar(30)) from BEWOHNER where ONR = 997 and KNR in "
    "(100100, 100200) order by KNR";
const char* const kErhProzAnzahl = "select count(IM_ERHPROZ) from BEWOHNER";

// Statements that give IM_ERHPROZ one decimal and the values 2.5 and 3.0.
const QStringList kErhProzEineStelle = {
    "ALTER TABLE BEWOHNER DROP IM_ERHPROZ",
    "ALTER TABLE BEWOHNER ADD IM_ERHPROZ NUMERIC(18,1)",
    "UPDATE BEWOHNER SET IM_ERHPROZ = 2.5 WHERE ONR = 997 AND KNR = 100100",
    "UPDATE BEWOHNER SET IM_ERHPROZ = 3.0 WHERE ONR = 997 AND KNR = 100200",
};

struct TBreite {
    const char* Tabelle;
    const char* Spalte;
    int iAlt;
};
const TBreite kSchmal[] = {
    {"BANKEN", "BEZEICHNUNG", 40},
    {"VERWALTER", "VERWNAME", 35},
    {"NKMASTER", "VERW_NAME", 50},
    {"NKGUTNA", "KNRSTR", 15},
};

// Turns a shipped copy into a database of an older build: the later columns and tables are missing,
// four text columns are narrower, IM_ERHPROZ has one decimal, the statement lines have their older
// index.
void MacheAlt(TestDatabase& t) {
    // The share-row procedure of older builds did not know LKBEZ.
    t.exec("ALTER PROCEDURE ANTEILE_ANLEGEN (IONR INTEGER, IKNR INTEGER, IID INTEGER) AS BEGIN END");
    for (const char* s : {"OBJEKTE.OFLAECHE", "OBJEKTE.INKLGEW", "OBJEKTE.ABRCBWERTE", "BEWADR.MIETERNR",
                          "BEWADR.BBRIEFANREDE_BK", "BEWADR.RECHNRSTR", "BEWADR.ABRMIETERNR", "BEWOHNER.BMAW",
                          "BEWOHNER.FLIESSTEXT", "BEWOHNER.NOTIZ", "NKMASTER.ABRMNR", "ANTEILE.LKBEZ",
                          "ONLBBLZ.PLZ", "ONLBBLZ.ORT", "OBJEKTE.IN_ANLAGE"}) {
        const QString ts = QString::fromLatin1(s);
        t.exec("ALTER TABLE " + ts.section('.', 0, 0) + " DROP " + ts.section('.', 1));
    }
    for (const TBreite& b : kSchmal) {
        t.exec(QStringLiteral("ALTER TABLE %1 DROP %2").arg(b.Tabelle, b.Spalte));
        t.exec(QStringLiteral("ALTER TABLE %1 ADD %2 VARCHAR(%3)").arg(b.Tabelle, b.Spalte).arg(b.iAlt));
    }
    for (const QString& s : kErhProzEineStelle)
        t.exec(s);
    t.exec("DROP INDEX UX_UMLAGEAUSNAHME");
    {
        // Doubled exceptions, written by a connection that has ended before the upkeep runs.
        auto c = t.connectAgain();
        for (const char* s : {"INSERT INTO UMLAGEAUSNAHME (ONR, BEKNR, KNR) VALUES (997, 100100, 40000)",
                              "INSERT INTO UMLAGEAUSNAHME (ONR, BEKNR, KNR) VALUES (997, 100100, 40000)",
                              "INSERT INTO UMLAGEAUSNAHME (ONR, BEKNR, KNR) VALUES (997, 100200, 40000)"}) {
            TIBQuery q(c.db.get(), c.tr.get());
            q.SetSQL(QString::fromLatin1(s));
            q.ExecSQL();
        }
        c.tr->Commit();
        c.db->Close();
    }
    // The statement lines indexed by house and account only.
    for (const char* s :
         {"DROP INDEX IX_NKDETAIL_FOLGE", "CREATE INDEX IX_NKDETAIL_ONR_KNR ON NKDETAIL (ONR, KNR)",
          "DROP INDEX IX_NKDETAIL_WIPL_FOLGE",
          "CREATE INDEX IX_NKDETAIL_WIPL_ONR_KNR ON NKDETAIL_WIPL (ONR, KNR)"})
        t.exec(QString::fromLatin1(s));
    for (const char* s : {"DROP INDEX IX_ONLBBLZ_BIC", "DROP TABLE IOBJEKTE", "DROP TABLE IMIETER",
                          "DROP TABLE ITERMINE", "DROP COLLATION MIETERLIST"})
        t.exec(QString::fromLatin1(s));
}

class Upkeep : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>(false);
        geliefert = Katalog(env->data());
        IniPfad = userDir.path() + '/'; // the service log of this test
    }
    void TearDown() override {
        env.reset();
        IniPfad.clear();
    }
    QTemporaryDir userDir;

    // Connects the core and runs the upkeep once; the boxes it shows are recorded.
    void Lauf() {
        if (!Main_DM->IBDatabase1.Connected()) env->Connect();
        Main_DM->mAktualisiereDatenbankStruktur();
    }
    // A statement sent as it stands (a procedure body with ":name"); the connection is opened
    // again after it, as it holds the objects it changed.
    void Roh(const QString& sql) {
        TIBQuery q(&env->data().db());
        q.ParamCheck = false;
        q.SetSQL(sql);
        q.ExecSQL();
        env->data().tr().Commit();
        q.Close();
        env->data().db().Close();
        env->data().db().Open();
    }
    QStringList Werte(const char* sql) {
        auto c = env->data().connectAgain();
        return Rows(*c.db, QString::fromLatin1(sql));
    }
    bool Spalte(const char* tabelle, const char* spalte) {
        return !Werte(QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name = '%1' and "
                                     "rdb$field_name = '%2'")
                          .arg(tabelle, spalte)
                          .toLatin1())
                    .isEmpty();
    }

    std::unique_ptr<CoreEnv> env;
    QMap<QString, QString> geliefert;
    TMsgDlgRecorder boxen;
};

TEST_F(Upkeep, OlderDatabaseEndsInTheShippedStateWithEveryValueKept) {
    MacheAlt(env->data());
    const QString langerName = QString(40, 'B');
    env->data().exec("UPDATE BANKEN SET BEZEICHNUNG = '" + langerName + "'");
    ASSERT_FALSE(Unterschiede(geliefert, Katalog(env->data())).isEmpty());

    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    const QStringList d = Unterschiede(geliefert, Katalog(env->data()));
    EXPECT_TRUE(d.isEmpty()) << d.join('\n').toStdString();
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
    EXPECT_EQ(Werte(kErhProzAnzahl), QStringList({"2"}));
    EXPECT_FALSE(Spalte("BEWOHNER", "IM_ERHPROZ1"));
    EXPECT_EQ(Werte("select trim(s.rdb$field_name) from rdb$index_segments s where s.rdb$index_name = "
                    "'IX_ONLBBLZ_BIC'"),
              QStringList{"BIC"});
    // Doubled exceptions of older builds are merged before the key comes.
    EXPECT_EQ(Werte("select count(*) from UMLAGEAUSNAHME where ONR = 997 group by BEKNR order by BEKNR"),
              QStringList({"1", "1"}));
    // Widened columns keep their content and take the full new width.
    EXPECT_EQ(Werte("select distinct BEZEICHNUNG from BANKEN where BEZEICHNUNG is not null"),
              QStringList{langerName});
    env->data().exec("UPDATE BANKEN SET BEZEICHNUNG = '" + QString(50, 'C') + "'");
    // The new collation sorts digit runs by value.
    EXPECT_EQ(
        Werte("select list(trim(x), ',') from (select x from (select '10' as x from rdb$database union all "
              "select '9' from rdb$database) order by cast(x as varchar(3) character set utf8) collate "
              "MIETERLIST)"),
        QStringList{"9,10"});

    // A second run finds nothing to change in the schema.
    const QStringList formate = Formate(env->data());
    Lauf();
    EXPECT_EQ(boxen.count(), 0);
    EXPECT_EQ(Formate(env->data()), formate);
    EXPECT_TRUE(Unterschiede(geliefert, Katalog(env->data())).isEmpty());
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
}

// A directory without the main-entry mark: the German codes are read again from the installed
// Bundesbank file, which marks them; every other row is its bank's main entry.
TEST_F(Upkeep, BankDirectoryOfAnOlderBuildGetsItsMainEntries) {
    env->data().exec("ALTER TABLE ONLBBLZ DROP MERKMAL");
    // Of the German codes only one is left: the file brings back all of them, each with its main entry.
    env->data().exec("DELETE FROM ONLBBLZ WHERE LAND = '1' AND BLZ <> '26770095'");
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Werte("select ort || ' ' || bic from onlbblz where blz = '26770095' and merkmal = 1"),
              QStringList{"Nordhorn DEUTDE3B267"});
    EXPECT_EQ(Werte("select count(*) from onlbblz where merkmal is null"), QStringList{"0"});
    EXPECT_EQ(Werte("select count(*) from onlbblz where merkmal = 1 and land = '1'"),
              Werte("select count(distinct blz) from onlbblz where land = '1'"));
    EXPECT_EQ(Werte("select count(*) from onlbblz where merkmal = 1 and land <> '1'"),
              Werte("select count(*) from onlbblz where land <> '1'"));
    EXPECT_GT(Werte("select count(*) from onlbblz where land = '1'").value(0).toInt(), 10000);
}

TEST_F(Upkeep, ShippedDatabaseIsLeftAsItIs) {
    const QStringList formate = Formate(env->data());
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Formate(env->data()), formate);
}

TEST_F(Upkeep, TextColumnsAreWidenedOnlyBelowTheirWidth) {
    struct Fall {
        int iVorher, iNachher;
    } faelle[] = {{40, 50}, {49, 50}, {50, 50}, {60, 60}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.iVorher);
        env->Disconnect();
        env->data().exec("ALTER TABLE BANKEN DROP BEZEICHNUNG");
        env->data().exec(QStringLiteral("ALTER TABLE BANKEN ADD BEZEICHNUNG VARCHAR(%1)").arg(f.iVorher));
        Lauf();
        EXPECT_EQ(Werte("select rdb$character_length from rdb$relation_fields rf join rdb$fields f on "
                        "f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = 'BANKEN' and "
                        "rf.rdb$field_name = 'BEZEICHNUNG'"),
                  QStringList{QString::number(f.iNachher)});
    }
    EXPECT_EQ(boxen.count(), 0);
}

TEST_F(Upkeep, StagingTableWithoutItsLaterColumnsGetsThem) {
    const char* spalten[] = {"DIREKTEKOSTENTEXT",
                             "DIREKTEKOSTEN",
                             "DIREKTEKOSTENTEXT2",
                             "DIREKTEKOSTEN2",
                             "DIREKTEKOSTENTEXT3",
                             "DIREKTEKOSTEN3",
                             "DIREKTEKOSTENTEXT4",
                             "DIREKTEKOSTEN4",
                             "DIREKTEKOSTENTEXT5",
                             "DIREKTEKOSTEN5",
                             "BANKLEITZAHL",
                             "BIC",
                             "KONTONUMMER",
                             "IBAN",
                             "NAMEBANK",
                             "KONTOINHABER",
                             "TELEFON",
                             "FAX",
                             "MOBIL",
                             "EMAIL",
                             "MIETESOLL",
                             "GARAGENMIETESOLL",
                             "VZBKSOLL",
                             "VZHKSOLL"};
    for (const char* s : spalten)
        env->data().exec(QStringLiteral("ALTER TABLE IMIETER DROP %1").arg(s));
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    const QStringList d = Unterschiede(geliefert, Katalog(env->data()));
    EXPECT_TRUE(d.isEmpty()) << d.join('\n').toStdString();
}

// Earlier builds deleted an account's bookings with the account.
TEST_F(Upkeep, AccountDeleteOfAnOlderBuildGetsTheRuleThatKeepsBookings) {
    env->data().exec("CREATE OR ALTER TRIGGER KONTEN_AD FOR KONTEN ACTIVE AFTER DELETE POSITION 0 AS BEGIN "
                     "DELETE FROM BEWOHNER WHERE ONR = OLD.ONR AND KNR = OLD.KNR; "
                     "DELETE FROM BUCHUNG WHERE ONRSOLL = OLD.ONR AND KSOLL = OLD.KNR; "
                     "DELETE FROM BUCHUNG WHERE ONRHABEN = OLD.ONR AND KHABEN = OLD.KNR; END");
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    const char* buchungen = "select count(*) from BUCHUNG where (ONRSOLL = 997 and KSOLL = 100300) or "
                            "(ONRHABEN = 997 and KHABEN = "
                            "100300)";
    ASSERT_EQ(Werte(buchungen), QStringList{"12"});
    env->data().exec("DELETE FROM KONTEN WHERE ONR = 997 AND KNR = 100300");
    EXPECT_EQ(Werte(buchungen), QStringList{"12"});
    // The shipped rule takes every row keyed by house and account along, not only the tenancy.
    EXPECT_EQ(Werte("select count(*) from BEWOHNER where ONR = 997 and KNR = 100300"), QStringList{"0"});
    EXPECT_EQ(Werte("select count(*) from ANTEILE where ONR = 997 and KNR = 100300"), QStringList{"0"});
}

// An older build without the table of undistributed costs: the upkeep creates it with its key, and
// the house delete of the shipped rule takes its rows along.
TEST_F(Upkeep, OlderDatabaseGetsTheTableOfUndistributedCosts) {
    const QString quelle =
        Werte("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = 'OBJEKTE_AD'").value(0);
    ASSERT_TRUE(quelle.contains("NKNICHTVERTEILT")) << quelle.toStdString();
    env->data().exec("CREATE OR ALTER TRIGGER OBJEKTE_AD FOR OBJEKTE ACTIVE AFTER DELETE POSITION 0 " +
                     QString(quelle).remove(QRegularExpression("\\s*DELETE FROM NKNICHTVERTEILT[^;]*;")));
    env->data().exec("DROP TABLE NKNICHTVERTEILT");
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    const QStringList d = Unterschiede(geliefert, Katalog(env->data()));
    EXPECT_TRUE(d.isEmpty()) << d.join('\n').toStdString();
    // A connection of its own, opened after the upkeep, sees its rule.
    env->data().db().Close();
    env->data().db().Open();
    env->data().exec("INSERT INTO NKNICHTVERTEILT (ONR, KNR, NR, BETRAG) VALUES (997, 40000, 1, 840.00)");
    EXPECT_ANY_THROW(
        env->data().exec("INSERT INTO NKNICHTVERTEILT (ONR, KNR, NR, BETRAG) VALUES (997, 40000, 1, 1.00)"));
    env->data().exec("DELETE FROM OBJEKTE WHERE ONR = 997");
    EXPECT_EQ(Werte("select count(*) from NKNICHTVERTEILT"), QStringList{"0"});
}

// A trigger that differs from the shipped one only in blanks and line ends stays as it is.
TEST_F(Upkeep, TriggerInTheShippedFormIsNotReplaced) {
    const QString quelle =
        Werte("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = 'KONTEN_AD'").value(0);
    ASSERT_TRUE(quelle.startsWith("AS")) << quelle.toStdString();
    QString gestreckt = quelle;
    gestreckt.replace('\n', QStringLiteral("\n\n  "));
    env->data().exec("CREATE OR ALTER TRIGGER KONTEN_AD FOR KONTEN ACTIVE AFTER DELETE POSITION 0 " +
                     gestreckt);
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(
        Werte("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = 'KONTEN_AD'").value(0),
        gestreckt.trimmed());
}

// A procedure of an older build gets the shipped body; one in the shipped form stays as it is.
TEST_F(Upkeep, ProcedureOfAnOlderBuildGetsTheShippedBody) {
    const char* quelle =
        "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'ABR_VZ_BE'";
    const char* zeilen =
        "select count(*) from ABR_VZ_BE(997, '1900-01-01', '2100-12-31', 100000, 199999, 'N', 'J')";
    const QString geliefert = Werte(quelle).value(0);
    ASSERT_TRUE(geliefert.startsWith("DECLARE")) << geliefert.toStdString();
    const QString kopf = QStringLiteral(
        "CREATE OR ALTER PROCEDURE ABR_VZ_BE (IONR INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP, "
        "VONKTO INTEGER, BISKTO INTEGER, BWOHNEINHEIT VARCHAR(1), BWDATUM VARCHAR(1)) "
        "RETURNS (KNR INTEGER, ENR INTEGER, VZPOS INTEGER, GN SMALLINT, SUM_VZ NUMERIC(18,2), "
        "SUM_VZ_NETTO NUMERIC(18,4), SUM_VZ_SOLL NUMERIC(18,2), SUM_VZ_NETTO_SOLL NUMERIC(18,4)) AS ");
    Roh(kopf + "BEGIN IF (IONR IS NULL) THEN SUSPEND; END");
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Werte(quelle).value(0).simplified(), geliefert.simplified());
    EXPECT_NE(Werte(zeilen), QStringList{"0"});

    QString gestreckt = geliefert;
    gestreckt.replace('\n', QStringLiteral("\n\n  "));
    env->Disconnect();
    Roh(kopf + gestreckt);
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Werte(quelle).value(0), gestreckt.trimmed());
}

TEST_F(Upkeep, FollowUpStatementsFillTheNewColumns) {
    env->data().exec("UPDATE BEWADR SET MIETERNR = '7'");
    // The template house -1 keeps an empty ABRCBWERTE.
    env->data().exec("INSERT INTO OBJEKTE (ONR, OBEZ) VALUES (-1, 'Vorlage')");
    for (const char* s :
         {"ALTER TABLE BEWADR DROP ABRMIETERNR", "ALTER TABLE OBJEKTE DROP ABRCBWERTE",
          "ALTER PROCEDURE ANTEILE_ANLEGEN (IONR INTEGER, IKNR INTEGER, IID INTEGER) AS BEGIN END",
          "ALTER TABLE ANTEILE DROP LKBEZ"})
        env->data().exec(QString::fromLatin1(s));
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Werte("select distinct coalesce(ABRMIETERNR, '-') from BEWADR"), QStringList{"7"});
    EXPECT_EQ(
        Werte(
            "select distinct ONR, coalesce(ABRCBWERTE, '-') from OBJEKTE where ONR in (-1, 997) order by 1"),
        QStringList({"-1|-", "997|0;1;0;1"}));
    EXPECT_EQ(Werte("select distinct LKBEZ from ANTEILE where ONR = 997"),
              QStringList{"Direkte Lohnkosten1;Direkte Lohnkosten2;Direkte Lohnkosten3;Direkte Lohnkosten4;"
                          "Direkte Lohnkosten5"});
}

TEST_F(Upkeep, DataFixesOfTheAllocationKeys) {
    auto& t = env->data();
    t.exec("UPDATE BUSCHLU SET BEZ = 'Wohnfläche', EINHEIT = 'Einh.' WHERE ONR = 997 AND NR = 1");
    t.exec("UPDATE BUSCHLU SET BEZ = 'Personenzahl' WHERE ONR = 997 AND NR = 2");
    t.exec("UPDATE STAMMKTO SET KVERTEILUNG = 'N' WHERE ONR = 13 AND KNR = 40005");
    t.exec("UPDATE KONTEN SET KVERTEILUNG = NULL WHERE KNR = 40005");
    t.exec("UPDATE ANTEILE SET S47 = 0 WHERE ONR = 997");
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Werte("select BEZ, EINHEIT from BUSCHLU where ONR = 997 and NR = 1"),
              QStringList{"Wohnfläche|m²"});
    EXPECT_EQ(Werte("select count(*) from BUSCHLU where BEZ = 'Personenzahl' or (BEZ = 'Wohnfläche' and "
                    "EINHEIT = 'Einh.')"),
              QStringList{"0"});
    EXPECT_EQ(Werte("select BEZ from BUSCHLU where ONR = 997 and NR = 2"), QStringList{"Personentage"});
    EXPECT_EQ(Werte("select distinct KVERTEILUNG from STAMMKTO where ONR = 13 and KNR = 40005"),
              QStringList{"J"});
    EXPECT_EQ(Werte("select distinct KVERTEILUNG from KONTEN where KNR = 40005"), QStringList{"J"});
    // Key 47 of every resident and unit account of a real house is 1 again; owner accounts keep theirs.
    EXPECT_EQ(
        Werte("select distinct cast(S47 as integer) from ANTEILE where ONR = 997 and KNR between 100000 and "
              "199999"),
        QStringList{"1"});
}

// A start on a mended database writes no key row: two PCs starting at once would otherwise each
// update the same rows and the second get a lock conflict.
TEST_F(Upkeep, KeyFixesWriteNothingOnceTheKeysAreMended) {
    auto& t = env->data();
    t.exec("UPDATE BUSCHLU SET BEZ = 'alt', ART = 3 WHERE ONR = 997 AND NR = 31");
    Lauf();
    EXPECT_EQ(Werte("select BEZ, EINHEIT from BUSCHLU where ONR = 997 and NR = 31"), QStringList{"FREI|"});
    const char* const versionen = "select ONR, NR, RDB$RECORD_VERSION from BUSCHLU order by ONR, NR";
    const QStringList vorher = Werte(versionen);
    ASSERT_FALSE(vorher.isEmpty());
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Werte(versionen), vorher);
}

// Fixes that would undo a later change of the user run once, and touch only the rows they mend.
TEST_F(Upkeep, OneTimeDataFixesRunOnceAndTouchOnlyTheRowsTheyMend) {
    auto& t = env->data();
    t.exec("UPDATE ANTEILE SET S47 = 0 WHERE ONR = 997 AND KNR = 100100");
    const char* const versionen =
        "select KNR, RDB$RECORD_VERSION from ANTEILE where ONR = 997 and KNR between "
        "100200 and 199999 order by KNR";
    const QStringList vorher = Werte(versionen);
    ASSERT_FALSE(vorher.isEmpty());
    Lauf();
    const char* const s47 = "select cast(S47 as integer) from ANTEILE where ONR = 997 and KNR = 100100";
    EXPECT_EQ(Werte(s47), QStringList{"1"});
    EXPECT_EQ(Werte(versionen), vorher);

    // Later the user names a key "Personenzahl" and gives a unit share 0 in key 47: starts keep both.
    t.exec("UPDATE BUSCHLU SET BEZ = 'Personenzahl' WHERE ONR = 997 AND NR = 2");
    t.exec("UPDATE ANTEILE SET S47 = 0 WHERE ONR = 997 AND KNR = 100100");
    for (int start = 0; start < 2; ++start) {
        Lauf();
        EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
        EXPECT_EQ(Werte("select BEZ from BUSCHLU where ONR = 997 and NR = 2"), QStringList{"Personenzahl"});
        EXPECT_EQ(Werte(s47), QStringList{"0"});
    }
}

// States an interrupted conversion of IM_ERHPROZ can leave behind, each after one of its statements.
struct TUnterbrochen {
    const char* Name;
    QStringList Sql;
};

void PrintTo(const TUnterbrochen& u, std::ostream* os) {
    *os << u.Name;
}

class UpkeepUnterbrochen : public Upkeep, public ::testing::WithParamInterface<TUnterbrochen> {};

TEST_P(UpkeepUnterbrochen, ConversionIsCompletedWithoutLosingValues) {
    for (const QString& s : GetParam().Sql)
        env->data().exec(s);
    ASSERT_TRUE(Spalte("BEWOHNER", "IM_ERHPROZ1"));
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_FALSE(Spalte("BEWOHNER", "IM_ERHPROZ1"));
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
    EXPECT_EQ(Werte(kErhProzAnzahl), QStringList({"2"}));
    const QStringList d = Unterschiede(geliefert, Katalog(env->data()));
    EXPECT_TRUE(d.isEmpty()) << d.join('\n').toStdString();
}

const QStringList kTempVoll = {"ALTER TABLE BEWOHNER ADD IM_ERHPROZ1 NUMERIC(18,2)",
                               "UPDATE BEWOHNER SET IM_ERHPROZ1 = 2.5 WHERE ONR = 997 AND KNR = 100100",
                               "UPDATE BEWOHNER SET IM_ERHPROZ1 = 3.0 WHERE ONR = 997 AND KNR = 100200"};

INSTANTIATE_TEST_SUITE_P(
    Zustaende, UpkeepUnterbrochen,
    ::testing::Values(
        // The temporary column was added, nothing copied yet.
        TUnterbrochen{"TempLeer",
                      kErhProzEineStelle + QStringList{"ALTER TABLE BEWOHNER ADD IM_ERHPROZ1 NUMERIC(18,2)"}},
        // Copied into the temporary column; the real column is still the old one.
        TUnterbrochen{"TempKopiert",
                      kErhProzEineStelle + QStringList{"ALTER TABLE BEWOHNER ADD IM_ERHPROZ1 NUMERIC(18,2)",
                                                       "UPDATE BEWOHNER SET IM_ERHPROZ1 = IM_ERHPROZ"}},
        // The real column was dropped: the values live only in the temporary column.
        TUnterbrochen{"EchteFehlt", kTempVoll + QStringList{"ALTER TABLE BEWOHNER DROP IM_ERHPROZ"}},
        // The real column was added again, still empty.
        TUnterbrochen{"EchteLeer",
                      kTempVoll + QStringList{"ALTER TABLE BEWOHNER DROP IM_ERHPROZ",
                                              "ALTER TABLE BEWOHNER ADD IM_ERHPROZ NUMERIC(18,2)"}},
        // Everything copied back, only the temporary column is left.
        TUnterbrochen{"ZurueckKopiert",
                      kTempVoll + QStringList{"UPDATE BEWOHNER SET IM_ERHPROZ = IM_ERHPROZ1"}}),
    [](const ::testing::TestParamInfo<TUnterbrochen>& i) { return std::string(i.param.Name); });

TEST_F(Upkeep, FailingStepIsNamedOnceAndTheOtherStepsGoOn) {
    auto& t = env->data();
    MacheAlt(t);
    // A rule that refuses every change of OBJEKTE makes the follow-up of ABRCBWERTE fail.
    t.exec("CREATE EXCEPTION UPKEEP_GESPERRT 'OBJEKTE ist gesperrt'");
    t.exec(
        "CREATE TRIGGER OBJEKTE_GESPERRT FOR OBJEKTE BEFORE UPDATE AS BEGIN EXCEPTION UPKEEP_GESPERRT; END");
    Lauf();
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_TRUE(boxen.last().Text.startsWith(
        "Die Daten konnten aufgrund des folgenden Fehlers nicht erstellt werden:\r\r- Spalte "
        "OBJEKTE.ABRCBWERTE anlegen: "))
        << boxen.last().Text.toStdString();
    EXPECT_TRUE(boxen.last().Text.contains("OBJEKTE ist gesperrt")) << boxen.last().Text.toStdString();
    EXPECT_EQ(boxen.last().Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(boxen.last().Captions(), QStringList{DefaultCaptionOf(TMsgDlgBtn::mbOK)});
    // The step went to the service log.
    QFile log(IniPfad + "service_datei.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("Strukturaktualisierung: Schritt \"Spalte OBJEKTE.ABRCBWERTE anlegen\" nicht "
                              "ausgeführt: "));
    log.close();
    // The column of the failed follow-up stays; every other step ran.
    EXPECT_TRUE(Spalte("OBJEKTE", "OFLAECHE"));
    EXPECT_TRUE(Spalte("OBJEKTE", "ABRCBWERTE"));
    EXPECT_TRUE(Spalte("BEWADR", "MIETERNR"));
    EXPECT_TRUE(Spalte("IOBJEKTE", "ONR"));
    EXPECT_FALSE(Spalte("BEWOHNER", "IM_ERHPROZ1"));
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
    // The database is sound: no copy is left behind.
    EXPECT_FALSE(QFileInfo::exists(Main_DM->mStrukturKopie()));

    // The same failure at the next start is only logged.
    boxen.clear();
    env->Disconnect();
    env->data().exec("ALTER TABLE OBJEKTE DROP ABRCBWERTE");
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    // The connection goes on working.
    {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select count(*) from OBJEKTE"));
        EXPECT_NO_THROW(q.Open());
        q.Close();
    }

    // Without the rule the next start completes the schema; the values of IM_ERHPROZ are still there.
    env->Disconnect();
    t.exec("DROP TRIGGER OBJEKTE_GESPERRT");
    t.exec("DROP EXCEPTION UPKEEP_GESPERRT");
    boxen.clear();
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    const QStringList d = Unterschiede(geliefert, Katalog(t));
    EXPECT_TRUE(d.isEmpty()) << d.join('\n').toStdString();
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
}

TEST_F(Upkeep, FailureDuringTheConversionKeepsTheValues) {
    auto& t = env->data();
    for (const QString& s : kErhProzEineStelle)
        t.exec(s);
    t.exec("CREATE EXCEPTION UPKEEP_GESPERRT 'BEWOHNER ist gesperrt'");
    t.exec("CREATE TRIGGER BEWOHNER_GESPERRT FOR BEWOHNER BEFORE UPDATE AS BEGIN EXCEPTION UPKEEP_GESPERRT; "
           "END");
    Lauf();
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_TRUE(boxen.last().Text.contains("BEWOHNER ist gesperrt")) << boxen.last().Text.toStdString();
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.5", "3.0"}));

    env->Disconnect();
    t.exec("DROP TRIGGER BEWOHNER_GESPERRT");
    t.exec("DROP EXCEPTION UPKEEP_GESPERRT");
    boxen.clear();
    Lauf();
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    EXPECT_FALSE(Spalte("BEWOHNER", "IM_ERHPROZ1"));
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
}

// Another connection holds the rows of OBJEKTE that steps change: the upkeep waits for it, and once the
// other connection is through (released when the upkeep says it waits), every step runs.
TEST_F(Upkeep, StepHeldByAnotherConnectionWaitsAndThenRuns) {
    auto& t = env->data();
    MacheAlt(t);
    auto anderer = t.connectAgain();
    {
        TIBQuery q(anderer.db.get(), anderer.tr.get());
        q.SetSQL("update OBJEKTE set OBEZ = OBEZ");
        q.ExecSQL();
    }
    bool freigegeben = false;
    QTimer warten;
    QObject::connect(&warten, &QTimer::timeout, [&] {
        QFile log(IniPfad + "service_datei.log");
        if (!log.open(QIODevice::ReadOnly) ||
            !QString::fromUtf8(log.readAll()).contains("wartet auf eine andere Verbindung"))
            return;
        warten.stop();
        anderer.tr->Commit();
        anderer.db->Close();
        freigegeben = true;
    });
    warten.start(10);
    Lauf();
    warten.stop();
    EXPECT_TRUE(freigegeben);
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    const QStringList d = Unterschiede(geliefert, Katalog(t));
    EXPECT_TRUE(d.isEmpty()) << d.join('\n').toStdString();
    EXPECT_EQ(Werte(kErhProzWerte), QStringList({"2.50", "3.00"}));
    EXPECT_FALSE(QFileInfo::exists(Main_DM->mStrukturKopie()));
}

// The upkeep of an older database killed at many points: every database left behind passes the
// engine's full validation or is restored from the copy, and the next start completes the structure.
TEST_F(Upkeep, KilledAtAnyPointTheNextStartCompletesASoundDatabase) {
    // The older database as a file of its own.
    MacheAlt(env->data());
    env->data().db().Close();
    QTemporaryDir root;
    const QString vorlage = root.path() + "/alt.fdb";
    ASSERT_TRUE(QFile::copy(env->data().path(), vorlage));
    auto ordner = [&](int i) {
        const QString d = root.path() + QStringLiteral("/lauf%1").arg(i);
        QDir().mkpath(d + "/user");
        QFile::copy(vorlage, d + "/TARVION.FDB");
        QFile::copy(testsupport::BuiltDatabase("BERICHTE.FDB"), d + "/BERICHTE.FDB");
        return d;
    };
    auto probe = [&](const QString& d, QProcess& p) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TARVION_UPKEEPPROBE, {d, d + "/user", TARVION_DEPLOYMENT});
        return p.waitForStarted(testsupport::kWarteGrenzeMs);
    };
    auto validation = [](const QString& file) {
        QProcess g;
        g.setProcessChannelMode(QProcess::MergedChannels);
        g.start("gfix", {"-v", "-full", "-user", "SYSDBA", file});
        g.waitForFinished(testsupport::kWarteGrenzeMs);
        // Errors only: pages left over by a killed process (orphans) are warnings of a sound database.
        QStringList fehler;
        for (const QString& l : QString::fromUtf8(g.readAll()).split('\n'))
            if (l.contains("error", Qt::CaseInsensitive) && !l.contains("Summary of validation errors"))
                fehler << l.trimmed();
        if (g.exitStatus() != QProcess::NormalExit) fehler << "gfix did not finish";
        return fehler.join('\n');
    };

    // A whole run, to know how long the upkeep takes.
    QElapsedTimer t;
    const QString d0 = ordner(0);
    QProcess ganz;
    ASSERT_TRUE(probe(d0, ganz));
    t.start();
    ASSERT_TRUE(ganz.waitForReadyRead(testsupport::kWarteGrenzeMs));
    ASSERT_TRUE(ganz.waitForFinished(testsupport::kWarteGrenzeMs));
    const qint64 dauer = t.elapsed();
    ASSERT_EQ(ganz.exitCode(), 0) << ganz.readAll().toStdString();

    // Kills spread over the whole run; on a loaded machine the measured run can be much slower than
    // the killed ones, so further kills come ever earlier until one has hit the update itself.
    constexpr int kAbbrueche = 8;
    constexpr int kWeitere = 8;
    int mitKopie = 0;
    for (int i = 1; i <= kAbbrueche + kWeitere; ++i) {
        if (i > kAbbrueche && mitKopie > 0) break;
        SCOPED_TRACE(i);
        const QString d = ordner(i);
        QProcess p;
        ASSERT_TRUE(probe(d, p));
        // From the connect on.
        p.waitForReadyRead(testsupport::kWarteGrenzeMs);
        const qint64 warten =
            i <= kAbbrueche ? dauer * i / (kAbbrueche + 1) : dauer / ((kAbbrueche + 1) << (i - kAbbrueche));
        QThread::msleep(static_cast<unsigned long>(warten));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(testsupport::kWarteGrenzeMs);
        if (QFileInfo::exists(d + "/TARVION_vor_Aktualisierung.FDB")) ++mitKopie;
        const QString v = validation(d + "/TARVION.FDB");
        const bool kopie = QFileInfo::exists(d + "/TARVION_vor_Aktualisierung.FDB");
        // A damaged file must have its copy.
        EXPECT_TRUE(v.isEmpty() || kopie) << v.toStdString();

        // The next start: done, with a sound and complete database and no copy left.
        QProcess weiter;
        ASSERT_TRUE(probe(d, weiter));
        ASSERT_TRUE(weiter.waitForFinished(testsupport::kWarteGrenzeMs));
        EXPECT_EQ(weiter.exitCode(), 0) << weiter.readAll().toStdString();
        const QString nachher = validation(d + "/TARVION.FDB");
        EXPECT_TRUE(nachher.isEmpty()) << nachher.toStdString();
        EXPECT_FALSE(QFileInfo::exists(d + "/TARVION_vor_Aktualisierung.FDB"));
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = d + "/TARVION.FDB";
        db.Params << "user_name=SYSDBA"
                  << "password="
                  << "lc_ctype=UTF8";
        db.Open();
        EXPECT_TRUE(db.ColumnExists("ANTEILE", "LKBEZ"));
        EXPECT_TRUE(db.TableExists("ITERMINE"));
        EXPECT_FALSE(db.ColumnExists("BEWOHNER", "IM_ERHPROZ1"));
        db.Close();
    }
    // The kills did hit the update itself.
    EXPECT_GT(mitKopie, 0);
}

} // namespace
