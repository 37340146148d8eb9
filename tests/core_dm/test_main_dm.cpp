// The main data module on a fresh copy of TARVION.FDB: generators, country prefix, catalogue probes,
// the advance-payment memory table, calculated fields, the postcode loader and the library binding.

#include "Lib/Controller/DAO/Connection/InterBase.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/db/TTransaktion.h"
#include "tests/support/CoreEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::CoreEnv;

namespace {

// Each test builds its own CoreEnv and drops it again, so rows, generator values and open datasets
// of one test do not reach the next. Process-wide globals are not part of that: a test that
// changes one has to see to its reset.
class MainDm : public ::testing::Test {
protected:
    void SetUp() override { env = std::make_unique<CoreEnv>(); }
    void TearDown() override {
        // mCheckLand reads this global home country, and the prefix test leaves it at its last
        // case, "CH". The reset sits here because TearDown also runs after a failed assertion.
        sLandKz = QStringLiteral("D");
        env.reset();
    }
    std::unique_ptr<CoreEnv> env;
};

TEST_F(MainDm, GeneratorValuesAreConsecutiveAlsoAcrossARollback) {
    const int a = Main_DM->mGetGenValue(QStringLiteral("BUSCHLU_LFDNR_GEN"), 1);
    // Firebird generators stand outside transaction control, so the rollback gives nothing back:
    // if a is 500, the next call still returns 501.
    Main_DM->IBTransaction1.Rollback();
    const int b = Main_DM->mGetGenValue(QStringLiteral("BUSCHLU_LFDNR_GEN"), 1);
    EXPECT_EQ(b, a + 1);
    // The start data drew its keys from the generator: the next value lies above them.
    EXPECT_GT(a, env->data().scalar("select max(LFDNR) from BUSCHLU").toInt());
    // The return value is the generator after the step, not before it: with b = 501 a step of 10
    // returns 511. A caller that reserves a block therefore gets the block's last number.
    EXPECT_EQ(Main_DM->mGetGenValue(QStringLiteral("BUSCHLU_LFDNR_GEN"), 10), b + 10);
}

TEST_F(MainDm, GeneratorErrorsReachTheCaller) {
    // This name is well formed and merely unknown, so the error expected is the database's own,
    // EIBError. The next call fails on the shape of the name instead and is checked for
    // EDatabaseError.
    EXPECT_THROW(Main_DM->mGetGenValue(QStringLiteral("KEIN_GEN"), 1), EIBError);
    // Nothing but a name gets into the statement.
    EXPECT_THROW(Main_DM->mGetGenValue(QStringLiteral("DOMIRA_GEN,1) FROM RDB$DATABASE --"), 1),
                 EDatabaseError);
}

// Walks four rows through the shared transaction: 701 is saved, 702 discarded, 703 and 704 fall
// with the unit around them. The stored list must therefore read "701" from the first save to the
// end.
TEST_F(MainDm, ASingleEditIsKeptOrDroppedOutsideAUnitAndRefusedInsideOne) {
    // Inserts without committing: the row stays pending in IBTransaction1 until mSpeichern,
    // mVerwerfen or the end of a unit decides on it. The common name 'Einzel' is what the query
    // below finds the rows by.
    auto einfuegen = [](int nr) {
        TIBSQL s(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        s.SetSQL(QStringLiteral("insert into VERWALTER (NR, BGRUPPE_NR, VERWNAME) values (%1, 0, 'Einzel')")
                     .arg(nr));
        s.ExecQuery();
    };
    // As another connection sees them: committed only.
    auto gespeichert = [&] {
        // list() folds the numbers into one string, so a single comparison shows both missing and
        // surplus rows. The inner query sorts them first; a second stored row would give
        // "701,702".
        return env->data()
            .scalar(
                "select list(NR, ',') from (select NR from VERWALTER where VERWNAME = 'Einzel' order by NR)")
            .toString();
    };
    einfuegen(701);
    Main_DM->mSpeichern();
    EXPECT_EQ(gespeichert(), "701");
    einfuegen(702);
    Main_DM->mVerwerfen();
    {
        // Nothing in this block commits the unit, so leaving the block ends it without saving, and
        // both rows inserted inside are dropped.
        TTransaktion einheit(Main_DM->IBTransaction1);
        einfuegen(703);
        // The exception names the place of the refused call, and that call stands two lines below
        // this one. Keep that distance when editing here, or the expected position no longer
        // matches.
        const int iZeile = __LINE__ + 2;
        try {
            Main_DM->mSpeichern();
            ADD_FAILURE() << "not refused";
        } catch (const ETransaktionOffen& e) {
            EXPECT_EQ(e.Aufrufer(), QStringLiteral("core_dm/test_main_dm.cpp:%1").arg(iZeile));
        }
        // Discarding is refused like saving, since either would end the transaction under the unit
        // that owns it.
        EXPECT_THROW(Main_DM->mVerwerfen(), ETransaktionOffen);
        // A refusal must leave the unit usable: this insert still has to work, and its row has to
        // vanish together with 703.
        einfuegen(704);
    }
    EXPECT_EQ(gespeichert(), "701");
    // Once the unit is gone the call is allowed again. It must not bring 703 or 704 back, which
    // would happen if they were still pending.
    Main_DM->mSpeichern();
    EXPECT_EQ(gespeichert(), "701");
}

TEST_F(MainDm, CheckLandPrefixesForeignCountriesOnly) {
    // A prefix appears when the country is not empty and differs from the home country. The
    // comparison respects case: home "D" with "d" gives "d-10115 Berlin", while "D" with "D"
    // leaves the text alone.
    struct Case {
        const char* home;
        const char* land;
        const char* expected;
    } cases[] = {
        {"D", "D", "10115 Berlin"},   {"D", "A", "A-10115 Berlin"}, {"D", "", "10115 Berlin"},
        {"D", "d", "d-10115 Berlin"}, {"A", "D", "D-10115 Berlin"}, {"CH", "CH", "10115 Berlin"},
    };
    for (const Case& c : cases) {
        sLandKz = QString::fromLatin1(c.home);
        EXPECT_EQ(Main_DM->mCheckLand(QStringLiteral("10115 Berlin"), QString::fromLatin1(c.land)),
                  QString::fromLatin1(c.expected))
            << c.home << " / " << c.land;
    }
}

TEST_F(MainDm, CatalogueProbes) {
    EXPECT_TRUE(Main_DM->mFindTableInDataBase(QStringLiteral("BEWADR")));
    EXPECT_FALSE(Main_DM->mFindTableInDataBase(QStringLiteral("bewadr"))); // bound as it stands
    // This table exists in every Firebird database, yet the probe must not report it: system
    // tables do not count as found.
    EXPECT_FALSE(Main_DM->mFindTableInDataBase(QStringLiteral("RDB$RELATIONS")));
    EXPECT_FALSE(Main_DM->mFindTableInDataBase(QStringLiteral("GIBTESNICHT")));

    EXPECT_TRUE(Main_DM->mFindCollationInDataBase(QStringLiteral("MIETERLIST")));
    EXPECT_FALSE(Main_DM->mFindCollationInDataBase(QStringLiteral("GIBTESNICHT")));

    // Unlike the table probe above, the field probe accepts lower case for the table as well as
    // the field.
    EXPECT_TRUE(Main_DM->mFindDataBaseField(QStringLiteral("bewadr"), QStringLiteral("bname")));
    EXPECT_FALSE(Main_DM->mFindDataBaseField(QStringLiteral("BEWADR"), QStringLiteral("GIBTESNICHT")));
    // An unknown table gives false, not an exception, even for a field name that exists elsewhere.
    EXPECT_FALSE(Main_DM->mFindDataBaseField(QStringLiteral("GIBTESNICHT"), QStringLiteral("BNAME")));
}

TEST_F(MainDm, AdvancePaymentTableHas209FieldsInOrder) {
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    EXPECT_FALSE(vz.Active());
    vz.Open();
    // The 13 fixed fields come first, then 49 groups of four: 13 + 49 * 4 = 209. The order matters
    // because the whole list is compared at once.
    QStringList expected{
        "KNR",    "BK",           "BK_NETTO", "HK",      "HK_NETTO",      "Hausgeld", "Hausgeld_Netto",
        "SonUml", "SonUml_Netto", "HG_IST",   "HG_SOLL", "OFFENE_SONUML", "ENR"};
    // The suffix changes fastest: RL1, RL1_Netto, RL1_SOLL, RL1_NZ, then RL2 and so on up to
    // RL49_NZ.
    for (int n = 1; n <= 49; ++n)
        for (const char* s : {"", "_Netto", "_SOLL", "_NZ"})
            expected << QStringLiteral("RL%1%2").arg(n).arg(QLatin1String(s));
    // Checks the expectation itself, so a slip in the list above is not mistaken for a fault in
    // the table.
    ASSERT_EQ(expected.size(), 209);
    EXPECT_EQ(vz.FieldNames(), expected);
    EXPECT_EQ(vz.FieldByName("KNR").DataType(), TFieldType::Integer);
    EXPECT_EQ(vz.FieldByName("ENR").DataType(), TFieldType::Integer);
    EXPECT_EQ(vz.FieldByName("HG_SOLL").DataType(), TFieldType::Numeric);
    EXPECT_EQ(vz.FieldByName("RL49_NZ").DataType(), TFieldType::Numeric);
    // Amounts stay exact: 0.1 + 0.2 posted and read back.
    vz.Append();
    // In binary floating point this sum is 0.30000000000000004, so a field that went through a
    // double could miss the exact 0,3. The texts use the German decimal comma.
    vz.FieldByName("BK").SetAsCurrency(Currency::FromString("0,1") + Currency::FromString("0,2"));
    vz.Post();
    EXPECT_EQ(vz.FieldByName("BK").AsCurrency(), Currency::FromString("0,3"));
}

// Cost accounts of house 60 on keys of type 3/4 (7), and on the key numbers 0 and 100 that lie
// outside the key list; 40004 uses a key of type 1 and is not selected.
TEST_F(MainDm, FixedAmountAccountsCalculatedFieldsAndWriteBack) {
    auto& d = env->data();
    // Key 7 has type 4, keys 0 and 100 type 3, key 3 type 1. With one account on each, the type
    // alone decides that three of the four accounts are selected.
    d.exec("insert into BUSCHLU (LFDNR, ONR, NR, ART, BEZ) values (900001, 60, 7, 4, 'Verbrauch')");
    d.exec("insert into BUSCHLU (LFDNR, ONR, NR, ART, BEZ) values (900002, 60, 0, 3, 'Null')");
    d.exec("insert into BUSCHLU (LFDNR, ONR, NR, ART, BEZ) values (900003, 60, 100, 3, 'Hundert')");
    d.exec("insert into BUSCHLU (LFDNR, ONR, NR, ART, BEZ) values (900004, 60, 3, 1, 'Fläche')");
    for (auto [knr, key] : {std::pair{40001, 7}, {40002, 0}, {40003, 100}, {40004, 3}})
        d.exec(QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KBEW, KUSCHLNR1) values (60, %1, 'Konto "
                              "%1', 'J', %2)")
                   .arg(knr)
                   .arg(key));
    // The calculated fields take unit, name and total from this list in memory, indexed by the
    // account's key number, not from the BUSCHLU row. It has to be filled before the dataset is
    // opened.
    Vars->USchlList[7].SEinh = QStringLiteral("m³");
    Vars->USchlList[7].SBez = QStringLiteral("Verbrauch");
    Vars->USchlList[7].rGesamt = 123.5;
    // A marker: if key number 0 were looked up after all, SEINH of account 40002 would show this
    // text instead of null.
    Vars->USchlList[0].SEinh = QStringLiteral("falsch"); // never read

    TIBDataSet& ds = Main_DM->IBDataSetFestBKonten;
    ds.ParamByName("ONR").SetAsInteger(60);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("KNR").AsInteger(), 40001);
    EXPECT_EQ(ds.FieldByName("SEINH").AsString(), QStringLiteral("m³"));
    EXPECT_EQ(ds.FieldByName("SNAME").AsString(), QStringLiteral("Verbrauch"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("SGESAMT").AsFloat(), 123.5);
    for (int knr : {40002, 40003}) {
        ASSERT_TRUE(ds.Locate("KNR", knr));
        EXPECT_TRUE(ds.FieldByName("SEINH").IsNull()) << knr;
        EXPECT_TRUE(ds.FieldByName("SNAME").IsNull()) << knr;
        EXPECT_TRUE(ds.FieldByName("SGESAMT").IsNull()) << knr;
    }

    // Only FESTBPROZ, KSTANDABRECHNEN, MAW and OPBETRAG go back to the table.
    ASSERT_TRUE(ds.Locate("KNR", 40001));
    // One post changes a field that is written back and one that is not. The change to KBEZ is
    // dropped without an error, so the post succeeds.
    ds.Edit();
    ds.FieldByName("OPBETRAG").SetAsCurrency(Currency::FromString("12,34"));
    ds.FieldByName("KBEZ").SetAsString(QStringLiteral("geändert"));
    ds.Post();
    // The checks below read through another connection, which sees the new amount only after a
    // commit.
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(d.scalar("select OPBETRAG from KONTEN where ONR = 60 and KNR = 40001").toString(), "12.34");
    EXPECT_EQ(d.scalar("select KBEZ from KONTEN where ONR = 60 and KNR = 40001").toString(), "Konto 40001");
}

TEST_F(MainDm, FormerResidentsNameIsSurnameAndFirstName) {
    auto& d = env->data();
    // Unit 1 of house 997: its base account 100100 and a former resident 100101.
    d.exec("insert into BEWADR (BEWNR, BNAME, BVNAME) values (900001, 'Alt', 'Anna')");
    d.exec("insert into BEWOHNER (ONR, KNR, ENR, BEWNR, ID) values (997, 100101, 1, 900001, 900001)");
    TIBQuery& q = Main_DM->AltPIBQuery;
    q.ParamByName("IONR").SetAsInteger(997);
    q.Open();
    ASSERT_TRUE(q.Locate("KNR", 100101));
    // Surname and first name are joined by one blank.
    EXPECT_EQ(q.FieldByName("Name").AsString(), QStringLiteral("Alt Anna"));
    EXPECT_FALSE(q.Locate("KNR", 100100)); // base accounts are no former residents
}

TEST_F(MainDm, PostcodeTable) {
    QTemporaryDir dir;
    const QString file = dir.filePath("PLZ.TAB");
    // Each call replaces the whole file. The ASSERT leaves just this lambda, not the test.
    auto write = [&](const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    TdxMemData& t = Main_DM->dxMemDataPLZOrt;

    write("NR\tPLZ\tORT\r\n");
    Main_DM->InitPlzTableFrom(file);
    // A file with nothing but its heading line is valid and gives an open, empty table.
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);

    // Rows come sorted by postcode; the file is in the Windows code page.
    write("NR\tPLZ\tORT\r\n2\t80331\tM\xfcnchen\r\n1\t10115\tBerlin\r\n");
    Main_DM->InitPlzTableFrom(file);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    // Berlin stands second in the file but comes first here, since 10115 sorts before 80331.
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("PLZORT").AsString(), QStringLiteral("10115 Berlin"));
    t.Next();
    EXPECT_EQ(t.FieldByName("ORT").AsString(), QStringLiteral("München"));

    // A first field that is no number stops the load; rows read before stay.
    write("NR\tPLZ\tORT\n1\t10115\tBerlin\nx\t20095\tHamburg\n3\t50667\tKöln\n");
    // The "x" in the second row raises the error. Berlin was read before it and stays, Köln after
    // it is never reached, and the two rows of the previous load are gone: one row remains.
    EXPECT_THROW(Main_DM->InitPlzTableFrom(file), EDatabaseError);
    EXPECT_EQ(t.RecordCount(), 1);

    // No file beside the program: an empty table.
    EXEPfad = dir.path() + QStringLiteral("/leer/");
    // This variant finds the file through EXEPfad, here a folder that was never created. The row
    // left by the failed load must disappear too.
    Main_DM->InitPlzTable();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    // EXEPfad is global and would otherwise go on pointing into the temporary folder after its
    // removal.
    EXEPfad.clear();
}

// Edits through the editable datasets reach exactly the row of the dataset's key.
TEST_F(MainDm, EditableDatasetsWriteTheirRowByKey) {
    struct Case {
        TIBDataSet* ds;
        std::vector<std::pair<const char*, int>> params;
        const char* table;
        const char* column;
    } cases[] = {
        {&Main_DM->WohnungIBDataSet, {{"IONR", 997}, {"IENR", 2}}, "WOHNUNG", "EBEZ"},
        {&Main_DM->BewohnerIBDataSet, {{"IONR", 997}, {"IKNR", 100200}}, "BEWOHNER", "BNAME"},
        {&Main_DM->AnteileIBDataSet, {{"IONR", 997}, {"IKNR", 100200}}, "ANTEILE", "LKBEZ"},
        {&Main_DM->StatusTableIBDataSet, {}, "STATUS", "GELDSYMBOL"},
    };
    for (const Case& c : cases) {
        // The parameters form the row's key and must be set before Open; the STATUS dataset has
        // none and still has to yield exactly one row.
        for (const auto& [name, value] : c.params)
            c.ds->ParamByName(name).SetAsInteger(value);
        c.ds->Open();
        ASSERT_EQ(c.ds->RecordCount(), 1) << c.table;
        c.ds->Edit();
        c.ds->FieldByName(c.column).SetAsString(QStringLiteral("X"));
        c.ds->Post();
        c.ds->Close();
    }
    // One commit covers all four edits, so the other connection can count them below.
    Main_DM->IBTransaction1.CommitRetaining();
    // Counts over the whole table, not just the key: an update with too wide a condition would
    // mark several rows and give more than 1.
    for (const Case& c : cases)
        EXPECT_EQ(env->data()
                      .scalar(QStringLiteral("select count(*) from %1 where %2 = 'X'").arg(c.table, c.column))
                      .toInt(),
                  1)
            << c.table;
    EXPECT_EQ(env->data().scalar("select ENR from WOHNUNG where EBEZ = 'X'").toInt(), 2);
}

TEST(MainDmConnect, GlobConnectionIsBoundAfterEveryConnect) {
    // With false the environment starts unconnected, so the state before the first connect can be
    // seen.
    CoreEnv env(false);
    EXPECT_EQ(Main_DM->ObjekteIBDataset.Database(), &Main_DM->IBDatabase1);
    ASSERT_TRUE(GlobConnection);
    auto* conn = dynamic_cast<TDMInterBaseConnection*>(GlobConnection.get());
    ASSERT_NE(conn, nullptr);
    // Before the first connect the library still points at some other database object, which makes
    // the binding checked below the work of the connect.
    EXPECT_NE(conn->GetConnection(), &Main_DM->IBDatabase1);

    // The second round shows that a disconnect does not spoil the next connect: database,
    // transaction and default transaction must be bound again.
    for (int round = 0; round < 2; ++round) {
        env.Connect();
        EXPECT_EQ(conn->GetConnection(), &Main_DM->IBDatabase1) << round;
        EXPECT_EQ(conn->GetTransaction(), &Main_DM->IBTransaction1) << round;
        EXPECT_EQ(Main_DM->IBDatabase1.DefaultTransaction, &Main_DM->IBTransaction1) << round;
        EXPECT_TRUE(GlobConnection->IsActive()) << round;
        EXPECT_TRUE(GlobDataSet->GetDateTime().isValid()) << round;
        env.Disconnect();
        EXPECT_FALSE(GlobConnection->IsActive()) << round;
    }
}

} // namespace
