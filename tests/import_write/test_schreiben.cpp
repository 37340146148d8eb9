// The house and tenant writers over the two houses of the mkjet4 example, failures of a house, and a
// statement run on a written house.

#include "Lib/Constants.h"
#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrFuellen.h"
#include "statement/uAbrechnung.h"
#include "tests/support/CoreEnv.h"
#include "tests/support/ImportEnv.h"
#include "tests/support/Warten.h"
#include "tools/mkjet4_beispiel.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jet4;

// Calls the house and tenant writer directly and reads the result from the same database copy. The
// core modules in env and the import modules in allg and ex share that copy; a statement test
// first lets go of the import with trennen() and then connects the core.
class Schreiben : public ::testing::Test {
protected:
    // IniPfad is global and is set before the core modules are built. The core connects later
    // through env->Connect(), in the tests that run a statement.
    void SetUp() override {
        IniPfad = dir.path() + '/';
        env = std::make_unique<testsupport::CoreEnv>(false);
    }
    // The import goes first, since it is connected to the database copy that env owns. The engine
    // pointer is reset after the delete, so the method can also be called in the middle of a test,
    // as the case loop below does.
    void TearDown() override {
        trennen();
        delete AbrEngine;
        AbrEngine = nullptr;
        env.reset();
        IniPfad.clear();
    }
    // The import modules on the core's database copy, the example loaded and matched.
    void laden(const std::function<void(std::vector<JetTable>&)>& aendern = {}) {
        // The new modules are also entered in the global pointers. ImpConnect has to succeed
        // before TImpEx_DM is built.
        allg = std::make_unique<TImpAllg_DM>();
        ImpAllg_DM = allg.get();
        const QString d = dir.path() + '/';
        // The import works on the core's own database file, which is why q and n can check what it
        // has written.
        ASSERT_TRUE(allg->ImpConnect(1, 0, 0, 0, 0, 0, env->data().path(), d, d, d, d, d, d, "TARVION.INI"));
        ex = std::make_unique<TImpEx_DM>();
        ImpEx_DM = ex.get();
        std::vector<JetTable> t = BeispielTabellen();
        // Lets a test change the tables before the file is written. Calling an empty std::function
        // would throw, hence the check.
        if (aendern) aendern(t);
        WriteJet4(dir.path() + "/Daten10.mdb", t);
        ASSERT_TRUE(ex->TarvionDatenLoad(dir.path() + "/Daten10.mdb", nullptr, nullptr));
        ASSERT_TRUE(ex->ProcessData(1));
        ImpVars->ieAlleObjekteZeigen = 1;
        allg->GetAnzObj();
    }
    // Goes past ImportRun, so neither hints nor a count message come into play. The lists are
    // emptied first, so what a failing test prints belongs to this call.
    bool schreiben() {
        objFehler.clear();
        whgFehler.clear();
        return ex->TarvionDatenImportNew(nullptr, objFehler, whgFehler);
    }
    // Takes down ex before the module that holds its connection. A second call does nothing,
    // because allg is empty by then; TearDown relies on that after a test has already called it.
    void trennen() {
        ex.reset();
        int a = 0, b = 0, c = 0, e = 0, f = 0;
        if (allg) allg->ImpDisconnect(1, a, b, c, e, f);
        allg.reset();
    }
    QVariant q(const QString& sql) { return env->data().scalar(sql); }
    // A null result becomes 0, so a query that finds no row cannot be told from a zero.
    int n(const QString& sql) { return q(sql).toInt(); }
    // The number a house was given in this run, or 0 if no house has that name; numbers of real
    // houses start at 1.
    int onr(const char* name) {
        return n(QStringLiteral("select ONR from OBJEKTE where OBEZ = '%1'").arg(QString::fromUtf8(name)));
    }

    QTemporaryDir dir;
    std::unique_ptr<testsupport::CoreEnv> env;
    std::unique_ptr<TImpAllg_DM> allg;
    std::unique_ptr<TImpEx_DM> ex;
    QStringList objFehler, whgFehler;
    TMsgDlgRecorder rec;
};

// Follows both example houses through the tables the writer fills: master data, accounts, tenants,
// shares, persons and meters. Two cells are changed beforehand to reach the VAT index and the
// shortened tenant number.
TEST_F(Schreiben, TheExampleHousesWithEveryRow) {
    laden([](std::vector<JetTable>& t) {
        // Müller shows VAT; Klein's tenant number has five digits
        const size_t name = ColumnIndex(t[2], "Nachname1"), ust = ColumnIndex(t[2], "Umsatzsteuer"),
                     nr = ColumnIndex(t[2], "Mieternummer");
        for (JetRow& r : t[2].rows) {
            if (r[name].toString() == QString::fromUtf8("Müller")) r[ust] = 19.0;
            if (r[name].toString() == "Klein") r[nr] = "12345";
        }
    });
    // The database copy brings rows of its own, so new houses, banks and managers are checked as a
    // difference.
    const int vorher = n("select count(*) from OBJEKTE");
    const int banken = n("select count(*) from BANKEN"), verw = n("select count(*) from VERWALTER");
    ASSERT_TRUE(schreiben()) << objFehler.join('\n').toStdString() << whgFehler.join('\n').toStdString();
    EXPECT_EQ(ex->ObjProcessed, 2);
    // Units processed are tenant rows, not flats: six tenancies plus Becker's second period make
    // 7, while the houses have 3 + 2 = 5 flats.
    EXPECT_EQ(ex->WhgProcessed, 7);
    EXPECT_EQ(n("select count(*) from OBJEKTE"), vorher + 2);
    const int linden = onr("Lindenstraße 12"), garten = onr("Gartenweg 3");
    // A 0 would mean that the house was not found, and the checks below would then all look at the
    // wrong number.
    ASSERT_GT(linden, 0);
    ASSERT_GT(garten, 0);
    // two banks (two IBANs), one manager for both houses
    EXPECT_EQ(n("select count(*) from BANKEN"), banken + 2);
    EXPECT_EQ(n("select count(*) from VERWALTER"), verw + 1);
    // Number of accounts a house takes over from chart 13. It is computed, so the test holds when
    // the chart grows or shrinks.
    const int charts =
        n("select count(*) from STAMMKTO where ONR = 13 and (KBEW = 'J' or KBEW is null) and KNR < 100000");
    // Lindenstraße has 3 flats but 4 tenant accounts because of the tenant change. Each tenant
    // account has 10 meters, giving 40 and 20. Gartenweg has 3 person rows for 2 tenants, one of
    // them with two periods.
    struct Haus {
        int onr, einheiten, mieterkonten, zaehler, personen;
    } haeuser[] = {{linden, 3, 4, 40, 4}, {garten, 2, 2, 20, 3}};
    for (const Haus& h : haeuser) {
        SCOPED_TRACE(h.onr);
        const QString w = QStringLiteral(" where ONR = %1").arg(h.onr);
        EXPECT_EQ(n("select count(*) from WOHNUNG" + w), h.einheiten);
        // On top of the chart accounts come one per tenant, one per flat and one more: 4 + 3 + 1 =
        // 8 for Lindenstraße and 2 + 2 + 1 = 5 for Gartenweg.
        EXPECT_EQ(n("select count(*) from KONTEN" + w), charts + h.mieterkonten + h.einheiten + 1);
        EXPECT_EQ(n("select count(*) from BUSCHLU" + w), 49);
        EXPECT_EQ(n("select count(*) from EUSCHLU" + w), 50);
        EXPECT_EQ(n("select count(*) from EIGENTUEMER" + w), h.einheiten);
        EXPECT_EQ(n("select count(*) from BEWOHNER" + w), h.mieterkonten);
        EXPECT_EQ(n("select count(*) from ZAEHLERSTAMM" + w), h.zaehler);
        // One reading per meter, so both tables have the same number of rows.
        EXPECT_EQ(n("select count(*) from ZAEHLERSTAND" + w), h.zaehler);
        EXPECT_EQ(n("select count(*) from PERSONEN" + w), h.personen);
        EXPECT_EQ(n("select count(*) from OBJBANKEN" + w + " and KNR = 1200"), 1);
    }
    // The account text is put together from the bank's name and the IBAN, which is shown in groups
    // of four.
    EXPECT_EQ(q(QStringLiteral("select KBEZ from KONTEN where ONR = %1 and KNR = 1200").arg(linden)),
              "Bank (Sparkasse Musterstadt, IBAN: DE89 3704 0044 0532 0130 00)");
    EXPECT_EQ(
        q(QStringLiteral("select BKVON || ' ' || BKBIS || ' ' || OANZEINH || ' ' || HEIZEXTERN || ' ' || "
                         "OFLAECHE from OBJEKTE where ONR = %1")
              .arg(linden)),
        "2023-01-01 2023-12-31 3 J 210.00");
    // cost accounts: text, key, last costs, household part
    EXPECT_EQ(q(QStringLiteral(
                    "select list(KNR || ':' || KBEZ || ':' || KUSCHLNR1 || ':' || KKSTNR || ':' || "
                    "KWBRUTTOALT || ':' || coalesce(KUST, '-'), ' ') from (select * from KONTEN where ONR = "
                    "%1 and KNR between 40000 and 40003 order by KNR)")
                    .arg(linden)),
              QString::fromUtf8(
                  "40000:Grundsteuer:3:1:480.00:- 40001:Wasser:7:1:1200.00:- 40002:Müllabfuhr:2:1:360.00:- "
                  "40003:Hausreinigung:4:1:600.00:450.00"));
    // the tenant change on 1.OG: the earlier tenant Schmidt on 100201, Weber on 100200
    EXPECT_EQ(q(QStringLiteral(
                    "select list(k.KNR || ' ' || k.KBEZ || ' ' || b.VBEGINN || ' ' || b.VENDE, '; ') from "
                    "(select * from KONTEN where ONR = %1 and KNR between 100000 and 199999 order by KNR) k "
                    "join BEWOHNER b on b.ONR = k.ONR and b.KNR = k.KNR")
                    .arg(linden)),
              QString::fromUtf8(
                  "100100 Müller EG 2023-01-01 2023-12-31; 100200 Weber 1.OG 2023-07-01 2023-12-31; "
                  "100201 Schmidt 1.OG 2023-01-01 2023-06-30; 100300 Yilmaz 2.OG 2023-01-01 2023-12-31"));
    // VAT index from the settings row; tenant number cut to three characters
    EXPECT_EQ(q(QStringLiteral("select BMWSTSATZ || BMWSTAUSW from BEWOHNER where ONR = %1 and KNR = 100100")
                    .arg(linden)),
              "1J");
    // Yilmaz shows no VAT, so the index is 0 and the flag N, against 1 and J for Müller.
    EXPECT_EQ(q(QStringLiteral("select BMWSTSATZ || BMWSTAUSW from BEWOHNER where ONR = %1 and KNR = 100300")
                    .arg(linden)),
              "0N");
    // Klein's 12345 is shortened to 123 in the address row, which the tenant refers to through
    // BEWNR.
    EXPECT_EQ(q(QStringLiteral(
                    "select a.MIETERNR from BEWOHNER b join BEWADR a on a.BEWNR = b.BEWNR where b.ONR = %1 "
                    "and b.KNR = 100200")
                    .arg(garten)),
              "123");
    // shares and direct costs
    EXPECT_EQ(q(QStringLiteral(
                    "select S3 || ' ' || S4 || ' ' || S31 || ' ' || S47 || ' ' || LKBEZ from ANTEILE where "
                    "ONR = %1 and KNR = 100100")
                    .arg(linden)),
              "70.0000 1.0000 45.0000 1.0000 Gartenpflege;Direkte Kosten2;Direkte Kosten3;Direkte "
              "Kosten4;Direkte Kosten5");
    // Becker's second period: only a persons row
    EXPECT_EQ(q(QStringLiteral("select list(cast(ANZ as integer) || ' ' || AB, '; ') from (select * from "
                               "PERSONEN where ONR = %1 and KNR "
                               "= 100100 order by AB)")
                    .arg(garten)),
              "2 2023-01-01; 3 2023-07-01");
    EXPECT_EQ(
        q(QStringLiteral("select s.ZAEHLNAM || ' ' || z.ZANF || ' ' || z.ZENDE from ZAEHLERSTAMM s join "
                         "ZAEHLERSTAND z on z.ID_ZAEHLER = s.ID where s.ONR = %1 and z.KNR = 100100 and "
                         "s.SORTIERUNG = 1")
              .arg(linden)),
        "W-1 100.0000 130.5000");
    // Becker's second period gives no account of its own, but its staged row must be marked all
    // the same.
    EXPECT_EQ(n("select count(*) from IOBJEKTE where IMPORTIERT = 0") +
                  n("select count(*) from IMIETER where IMPORTIERT = 0"),
              0);
    // This counter holds flats, 3 + 2, and so differs from WhgProcessed.
    EXPECT_EQ(ImpVars->ieAnzEinh, 5);
}

// How a house gets its number: an existing house of the same name keeps its own, a new one needs a
// free number below the sample house. If one cannot be given, the whole write is undone.
TEST_F(Schreiben, ExistingHousesAndFailedHouses) {
    // vorher prepares the database before the load, anzObj overrides the counter from which the
    // next number is formed, and fehler is null where the write must succeed.
    struct Fall {
        const char* name;
        const char* vorher;
        int anzObj; // -1: as counted
        const char* fehler;
    } faelle[] = {
        {"a house of the same name is reused",
         "insert into OBJEKTE (ONR, OBEZ, ART, BSONST) values (5, 'Gartenweg 3', 'Haus', 0)", -1, nullptr},
        {"a number taken twice", "insert into OBJEKTE (ONR, OBEZ, ART, BSONST) values (1, 'Alt', 'Haus', 0)",
         0, "Die Hausnummer 1 für das Objekt „Gartenweg 3“ ist bereits vergeben."},
        {"no number left below the sample house",
         "insert into OBJEKTE (ONR, OBEZ, ART, BSONST) values (996, 'Alt', 'Haus', 0)", -1,
         "Für das Objekt „Gartenweg 3“ ist keine Hausnummer von 1 bis 996 mehr frei."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case needs a fresh database, but the framework sets up once per test, so the loop
        // does it by hand. The temporary directory stays the same.
        TearDown();
        SetUp();
        env->data().exec(QString::fromUtf8(f.vorher));
        laden();
        // Comes after laden(), because GetAnzObj in there sets the counter. With 0 the next number
        // is 1, which the prepared house already has.
        if (f.anzObj >= 0) ImpVars->ieAnzObj = f.anzObj;
        // Counted after the prepared house was inserted, so that house is part of the basis.
        const int objekte = n("select count(*) from OBJEKTE"), konten = n("select count(*) from KONTEN");
        const bool ok = schreiben();
        if (!f.fehler) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(n("select count(*) from OBJEKTE where OBEZ = 'Gartenweg 3'"), 1);
            // The two flats hang on number 5, the one the house had before the import.
            EXPECT_EQ(n("select count(*) from WOHNUNG where ONR = 5"), 2);
            // Only Lindenstraße is new; Gartenweg was already counted.
            EXPECT_EQ(n("select count(*) from OBJEKTE"), objekte + 1);
            continue;
        }
        EXPECT_FALSE(ok);
        // the second house cannot take the number either
        ASSERT_EQ(objFehler.size(), 2);
        // Gartenweg is written before Lindenstraße, so it is the first entry and the one whose
        // reason is known exactly.
        EXPECT_EQ(objFehler[0], QString::fromUtf8("Gartenweg 3: ") + QString::fromUtf8(f.fehler));
        EXPECT_TRUE(objFehler[1].startsWith(QString::fromUtf8("Lindenstraße 12: ")))
            << objFehler[1].toStdString();
        // nothing kept, the staged rows still to be imported
        EXPECT_EQ(n("select count(*) from OBJEKTE"), objekte);
        EXPECT_EQ(n("select count(*) from KONTEN"), konten);
        EXPECT_EQ(n("select count(*) from IOBJEKTE where IMPORTIERT = 0"), 2);
    }
}

// A statement run of house onr over 2023 as the statement dialog's confirmation runs it; with
// bJahresende the year-end bookings the dialog writes when it is shown come first.
void abrechnen(int onr, bool bJahresende, bool bIstVZ) {
    // Vars is the shared state of the core. The contexts built further down are taken from it, so
    // house, keys and type have to be set before.
    Vars->StatusLoad();
    Vars->iAktObj = onr;
    Vars->UpdateUSchlList(onr, false);
    Vars->mVZArten(onr);
    Vars->mCheckIfVerwendet(onr);
    Vars->iAbrTyp = 1;
    // Replaces the engine of an earlier run; the last one is deleted in TearDown.
    delete AbrEngine;
    AbrEngine = new TAbrEngine();
    AbrOptionen_Typ o;
    o.dtAbrVon = QDate(2023, 1, 1);
    o.dtAbrBis = QDate(2023, 12, 31);
    o.bIstVZ = bIstVZ;
    o.HeuteMEdit = QStringLiteral("15.03.2024");
    TMain_DM& dm = *Main_DM;
    // The bookings belong before the shares, which are computed from them. They must not be asked
    // for again if the import has already written them.
    if (bJahresende)
        ASSERT_TRUE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, o.dtAbrVon, o.dtAbrBis));
    // Has to be open for the whole run: the next step fills it with the advance payments, and it
    // is closed once the statement is written.
    dm.dxMemDataVZ.Open();
    TAbrAuswDaten dlg;
    dlg.dtAbrVon = o.dtAbrVon;
    dlg.dtAbrBis = o.dtAbrBis;
    TAbrKontext K = mAbrKontextAusVars();
    AbrEngine->mABR_Fill_VZ_MemData_Check_RL(K, dlg, o.dtAbrVon, o.dtAbrBis, o.bIstVZ, false, false);
    K.iONR = onr;
    AbrEngine->mBerechne_Abrechnung_GesamtAnteile(K, o.dtAbrVon, o.dtAbrBis, QDate());
    // Taken afresh from Vars, so the following steps do not work with the context used for the
    // totals.
    K = mAbrKontextAusVars();
    ASSERT_TRUE(mFestbetraegeVorbereiten(K, 7, o.dtAbrVon, o.dtAbrBis));
    // Moves the accounts to be settled from state 1 to 2 after the totals and before the shares of
    // each tenant are computed. The condition leaves accounts in any other state alone.
    dm.IBDatabase1.ExecuteImmediate(
        QStringLiteral("update KONTEN set KABRECHNEN = 2 where ONR = %1 and KABRECHNEN = 1").arg(onr),
        &dm.IBTransaction1);
    dm.IBTransaction1.CommitRetaining();
    // The generator gives a new number with each call, so this run does not share its number with
    // an earlier one.
    AbrEngine->mBerechne_Abrechnung_TeilAnteile(K, o.dtAbrVon, o.dtAbrBis, QDate(),
                                                dm.mGetGenValue(QStringLiteral("DOMIRA_GEN"), 1), 7, false);
    mFuelle_Abrechnung(mAbrKontextAusVars(), o);
    dm.dxMemDataVZ.Close();
    // the run writes in the caller's transaction
    dm.IBTransaction1.CommitRetaining();
}

// Shows that a house written by the import can be settled by the core like any other, with amounts
// that can be checked by hand.
TEST_F(Schreiben, StatementRunOnAWrittenHouse) {
    laden();
    ASSERT_TRUE(schreiben());
    const int linden = onr("Lindenstraße 12");
    // The import lets go of the database before the core connects to it.
    trennen();
    // Marks the tenant accounts for settlement and limits each to its tenancy, so Schmidt is
    // settled to 30 June and Weber from 1 July. In the application 2 test below the writer has
    // done this itself.
    env->data().exec(
        QStringLiteral("update KONTEN k set KABRECHNEN = 1, IHRABRVON = (select VBEGINN from BEWOHNER b "
                       "where b.ONR = k.ONR and b.KNR = k.KNR), IHRABRBIS = (select VENDE from BEWOHNER b "
                       "where b.ONR = k.ONR and b.KNR = k.KNR) where ONR = %1 and KNR between 100000 and "
                       "199999")
            .arg(linden));
    env->Connect();
    // the main window lists both houses
    QStringList haeuser;
    int aktuell = linden;
    // Each house must be listed exactly once.
    DM_2->mGetHausList(haeuser, aktuell, 0);
    EXPECT_EQ(haeuser.filter(QString::fromUtf8("Lindenstraße 12")).size(), 1);
    EXPECT_EQ(haeuser.filter("Gartenweg 3").size(), 1);

    abrechnen(linden, true, false);
    // One row per tenancy, not per flat: the two tenants of 1.OG each get their own.
    EXPECT_EQ(n(QStringLiteral("select count(*) from NKMASTER where ONR = %1").arg(linden)), 4);
    // Grundsteuer 480.00 by living area of 210 m²: 70 m² the whole year 160.00, 74.5 m² 170.29
    auto anteil = [&](int knr) {
        return q(QStringLiteral(
                     "select KANTEIL from NKDETAIL where ONR = %1 and KNR = %2 and KANRS = '40000'")
                     .arg(linden)
                     .arg(knr))
            .toDouble();
    };
    // The two tenants of the whole year are checked. The third flat has the remaining 65.5 m²,
    // which is 149.71, and 160.00 + 170.29 + 149.71 gives the full 480.00.
    EXPECT_DOUBLE_EQ(anteil(100100), 160.00);
    EXPECT_DOUBLE_EQ(anteil(100300), 170.29);
}

// As application 2 the writer also brings bank data, payment steps, marked accounts and bookings.
// The statement then has to work with these bookings without any preparation by the test.
TEST_F(Schreiben, BookingsOfApplication2AreSettledByAStatementRun) {
    laden();
    // Set after the load, so the extra fields are not read from the file; the update below puts
    // them into the staged row of Müller.
    ImpVars->ieImpApp = 2;
    env->data().exec(
        "update IMIETER set IBAN = 'DE02120300000000202051', NAMEBANK = 'Volksbank', KONTOINHABER = "
        "'Hans Müller', EMAIL = 'mueller@example.org', MIETESOLL = 500, GARAGENMIETESOLL = 40, VZBKSOLL = "
        "100, VZHKSOLL = 50 where NACHNAME1 = 'Müller'");
    ASSERT_TRUE(schreiben()) << objFehler.join('\n').toStdString() << whgFehler.join('\n').toStdString();
    const int linden = onr("Lindenstraße 12");
    trennen();
    const QString h = QString::number(linden);
    // tenant data of the other product
    EXPECT_EQ(q("select a.BIBAN || '|' || a.BBANK || '|' || a.BKONTOINH || '|' || a.BEMAIL from BEWOHNER b "
                "join BEWADR "
                "a on a.BEWNR = b.BEWNR where b.ONR = " +
                h + " and b.KNR = 100100"),
              QString::fromUtf8("DE02120300000000202051|Volksbank|Hans Müller|mueller@example.org"));
    // The four amounts become steps 1 to 4 in the order rent, garage, operating costs, heating,
    // each valid from the start of the tenancy.
    EXPECT_EQ(q("select list(ZPOS || ':' || BETRAG1 || ':' || DATUM1, ' ') from (select * from STAFFELVZ "
                "where ONR = " +
                h + " and KNR = 100100 order by ZPOS)"),
              "1:500.00:2023-01-01 2:40.00:2023-01-01 3:100.00:2023-01-01 4:50.00:2023-01-01");
    // accounts to settle with their clipped periods
    EXPECT_EQ(q("select list(KNR || ':' || IHRABRVON || ':' || IHRABRBIS, ' ') from (select * from KONTEN "
                "where ONR = " +
                h + " and KABRECHNEN = 1 order by KNR)"),
              "100100:2023-01-01:2023-12-31 100200:2023-07-01:2023-12-31 100201:2023-01-01:2023-06-30 "
              "100300:2023-01-01:2023-12-31");
    // one year-end booking per cost account, the household part of 40003
    EXPECT_EQ(n("select count(*) from BUCHUNG where ONRSOLL = " + h + " and TEXT = 'Jahresendbuchung'"),
              n("select count(*) from KONTEN where ONR = " + h + " and KNR between 40000 and 40036"));
    // Account 40003 has total costs of 600.00, but 450.00 of them is the household part, and that
    // part is what the booking must carry here.
    EXPECT_EQ(q("select h.BETRAG from HDBUCH h join BUCHUNG b on b.BNR = h.BNR where b.ONRSOLL = " + h +
                " and b.KSOLL = 40003"),
              "450.00");
    // Müller's advance payments: two debit rows settled by one payment
    EXPECT_EQ(q("select list(BETRAG || '/' || OPBETRAG, ' ') from (select * from BUCHUNG where ONRSOLL = " +
                h + " and KSOLL = 100100 order by BETRAG)"),
              "600.00/0.00 1200.00/0.00");

    env->Connect();
    // No year-end bookings this time, because the import has written them. The last argument makes
    // the statement use the advance payments actually booked.
    abrechnen(linden, false, true);
    // The same year sums as in the bookings, 12 × 100 and 12 × 50.
    EXPECT_EQ(q("select BKVZ || ' ' || HKVZ from NKMASTER where ONR = " + h + " and KNR = 100100"),
              "1200.00 600.00");
    // The update touched Müller alone, so Schmidt's amounts come from the example itself.
    EXPECT_EQ(q("select BKVZ || ' ' || HKVZ from NKMASTER where ONR = " + h + " and KNR = 100201"),
              "1100.00 550.00");
}

// Runs the built programs one after the other. Each call is a process of its own, so what load,
// match and write hand on to each other has to be in the database file.
TEST(ImpCliSchreiben, LoadMatchAndWriteTheExample) {
    QTemporaryDir dir;
    const QString mdb = dir.path() + "/x.mdb", fdb = dir.path() + "/TARVION.FDB";
    ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {mdb}), 0);
    ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(), fdb));
    // QFile::copy takes over the permissions of the source, so the copy is made writable in case
    // the built database is not.
    QFile::setPermissions(fdb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Gives exit code and output together. The wait has a limit, so a program that hangs cannot
    // hold up the tests for good.
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(TARVION_BUILD_DIR "/impcli", args);
        p.waitForFinished(testsupport::kWarteGrenzeMs);
        return std::pair{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput())};
    };
    EXPECT_EQ(run({"load", mdb, fdb}).first, 0);
    const auto [rcMatch, match] = run({"match", fdb});
    EXPECT_EQ(rcMatch, 0);
    // The one tenant change is that from Schmidt to Weber.
    EXPECT_TRUE(match.contains("Zugeordnet: 2 Objekte, 7 Mieterzeilen; Mieterwechsel: 1"))
        << match.toStdString();
    EXPECT_TRUE(match.contains("Hinweise: 0"));
    const auto [rcWrite, write] = run({"write", fdb});
    EXPECT_EQ(rcWrite, 0);
    EXPECT_TRUE(write.contains("Importiert: Objekte 2, Einheiten 7")) << write.toStdString();
    // written twice: the houses exist by name, the staged rows are marked imported
    const auto [rcAgain, again] = run({"write", fdb});
    // Finding nothing to write is a success for the program too, so the exit code stays 0.
    EXPECT_EQ(rcAgain, 0);
    EXPECT_TRUE(again.contains("Importiert: Objekte 0, Einheiten 0")) << again.toStdString();
}
