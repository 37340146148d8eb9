// The second data module and the meter module on a fresh copy of TARVION.FDB: house list, balances,
// key templates, meter consumption.

#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "tests/support/CoreEnv.h"

#include <gtest/gtest.h>

using testsupport::CoreEnv;

namespace {

class Dm2 : public ::testing::Test {
protected:
    void SetUp() override { env = std::make_unique<CoreEnv>(); }
    void TearDown() override { env.reset(); }
    std::unique_ptr<CoreEnv> env;
};

QDate D(int d, int m, int y) {
    return QDate(y, m, d);
}

TEST_F(Dm2, HouseListInTheSelectorsOrder) {
    auto& db = env->data();
    db.exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT) values (12, 'Zwölf', 'Gasse 12', '20095 "
            "Hamburg')");
    db.exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT) values (7, '  Haus Sieben  ', ' Weg 7 ', "
            "'10115 Berlin ')");
    QStringList box;
    int onr = 12;
    EXPECT_EQ(DM_2->mGetHausList(box, onr, -1), 1);
    EXPECT_EQ(onr, 12);
    ASSERT_EQ(box.size(), 3);
    EXPECT_EQ(box[0], QStringLiteral("007 - Haus Sieben, Weg 7 in 10115 Berlin"));
    EXPECT_EQ(box[1], QStringLiteral("012 - Zwölf, Gasse 12 in 20095 Hamburg"));
    EXPECT_TRUE(box[2].startsWith(QStringLiteral("997 - "))) << box[2].toStdString();

    EXPECT_EQ(DM_2->mGetCBoxIndex(box, 12), 1);
    EXPECT_EQ(DM_2->mGetCBoxIndex(box, 997), 2);
    EXPECT_EQ(DM_2->mGetCBoxIndex(box, 5), 0); // unknown: the first entry

    // The current house was deleted: the first house becomes the current one.
    onr = 50;
    EXPECT_EQ(DM_2->mGetHausList(box, onr, -1), 0);
    EXPECT_EQ(onr, 7);

    // No house at all.
    db.exec("delete from OBJEKTE");
    onr = 7;
    EXPECT_EQ(DM_2->mGetHausList(box, onr, -1), -1);
    EXPECT_EQ(onr, 0);
    EXPECT_TRUE(box.isEmpty());
}

// Bookings of cost account 40001 in house 50 (counter account 1200):
//   B1 debit  119.00 at 19 %, entered 10.01.2025, valued 15.01.2025        net 100.00
//   B2 debit  107.00 at  7 %, 20.03.2025 / 20.03.2025                      net 100.00
//   B3 credit  11.90 at 19 %, 05.06.2025 / 05.06.2025 (refund)             net  10.00
//   B4 debit   50.00 without rate, entered 31.12.2024, valued 02.01.2025   net  50.00
//   B5 debit   30.00 at  0 %, 01.07.2025 / 01.07.2025, not to be allocated net  30.00
//   B6 debit  238.00 at 19 %, entered 15.12.2025, valued 05.01.2026        net 200.00
//   B7 debit  110.00 at 10 %, 01.08.2025 / 01.08.2025                      net 100.00
//   B8 debit  999.00 of house 51 (another house, never counted)
class Balances : public Dm2 {
protected:
    void SetUp() override {
        Dm2::SetUp();
        struct B {
            int bnr, onr, soll, haben;
            const char *betrag, *mwst, *datum, *wdatum, *nichtUml;
        } rows[] = {
            {1, 50, 40001, 1200, "119.00", "19", "2025-01-10", "2025-01-15", "N"},
            {2, 50, 40001, 1200, "107.00", "7", "2025-03-20", "2025-03-20", "N"},
            {3, 50, 1200, 40001, "11.90", "19", "2025-06-05", "2025-06-05", "N"},
            {4, 50, 40001, 1200, "50.00", "null", "2024-12-31", "2025-01-02", "N"},
            {5, 50, 40001, 1200, "30.00", "0", "2025-07-01", "2025-07-01", "J"},
            {6, 50, 40001, 1200, "238.00", "19", "2025-12-15", "2026-01-05", "N"},
            {7, 50, 40001, 1200, "110.00", "10", "2025-08-01", "2025-08-01", "N"},
            {8, 51, 40001, 1200, "999.00", "19", "2025-05-01", "2025-05-01", "N"},
        };
        for (const B& b : rows)
            env->data().exec(
                QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, "
                               "MWST, DATUM, WDATUM, NICHTUMLEGEN) values (%1, %2, %3, %2, %4, %5, "
                               "%6, '%7', '%8', '%9')")
                    .arg(900000 + b.bnr)
                    .arg(b.onr)
                    .arg(b.soll)
                    .arg(b.haben)
                    .arg(b.betrag, b.mwst, b.datum, b.wdatum, b.nichtUml));
    }
};

TEST_F(Balances, KostenSaldoByValueDateAndByEntryDate) {
    double netto = -1;
    // By value date, 2025: debits B1 119 + B2 107 + B4 50 + B5 30 + B7 110 = 416.00, credit B3 11.90
    // -> 404.10; net 100 + 100 + 50 + 30 + 100 - 10 = 370.00.
    EXPECT_NEAR(DM_2->mGetKostenSaldo(50, 40001, D(1, 1, 2025), D(31, 12, 2025), true, netto), 404.10, 1e-9);
    EXPECT_NEAR(netto, 370.00, 1e-9);
    // By entry date, 2025: B1 119 + B2 107 + B5 30 + B6 238 + B7 110 = 604.00, minus B3 -> 592.10;
    // net 100 + 100 + 30 + 200 + 100 - 10 = 520.00.
    EXPECT_NEAR(DM_2->mGetKostenSaldo(50, 40001, D(1, 1, 2025), D(31, 12, 2025), false, netto), 592.10, 1e-9);
    EXPECT_NEAR(netto, 520.00, 1e-9);
}

TEST_F(Balances, AllocatableBalanceLeavesOutNotAllocatedBookings) {
    double netto = -1;
    // Always by value date: B1 119 + B2 107 + B4 50 + B7 110 = 386.00 (B5 is not allocated, B6 lies in
    // 2026), minus B3 11.90 -> 374.10; net 100 + 100 + 50 + 100 - 10 = 340.00 (B4 without a rate counts
    // in full).
    for (bool bWDatum : {true, false}) {
        EXPECT_NEAR(DM_2->mGetKostenSaldoNurUml(50, 40001, D(1, 1, 2025), D(31, 12, 2025), bWDatum, netto),
                    374.10, 1e-9);
        EXPECT_NEAR(netto, 340.00, 1e-9);
    }
    // An account without bookings: 0, not an empty sum.
    EXPECT_EQ(DM_2->mGetKostenSaldoNurUml(50, 40099, D(1, 1, 2025), D(31, 12, 2025), true, netto), 0.0);
    EXPECT_EQ(netto, 0.0);
}

TEST_F(Balances, OldAndOpeningBalances) {
    // Before 15.01.2025 by value date only B4 (02.01.2025): 50.00; by entry date B4 (31.12.2024) and
    // B1 (10.01.2025): 169.00.
    EXPECT_NEAR(DM_2->mGetKontoSaldo_Alt(50, 40001, D(15, 1, 2025), false, true), 50.00, 1e-9);
    EXPECT_NEAR(DM_2->mGetKontoSaldo_Alt(50, 40001, D(15, 1, 2025), false, false), 169.00, 1e-9);
    // Before 01.07.2025 by value date: debits B1 119 + B2 107 + B4 50 = 276.00; with the credits
    // (bSoll False) minus B3 11.90 -> 264.10.
    EXPECT_NEAR(DM_2->mGetKontoSaldo_Alt(50, 40001, D(1, 7, 2025), true, true), 276.00, 1e-9);
    EXPECT_NEAR(DM_2->mGetKontoSaldo_Alt(50, 40001, D(1, 7, 2025), false, true), 264.10, 1e-9);

    // Opening balance on 01.07.2025: everything up to 30.06.2025 = 264.10; on 05.06.2025 the refund of
    // that day is not yet in it: 276.00.
    EXPECT_NEAR(DM_2->mGetKontoAnfSaldoRueckl(50, 40001, D(1, 7, 2025), true), 264.10, 1e-9);
    EXPECT_NEAR(DM_2->mGetKontoAnfSaldoRueckl(50, 40001, D(5, 6, 2025), true), 276.00, 1e-9);
}

TEST_F(Balances, SplitByRateUsesTheRunsSixRates) {
    const double rates[7] = {0, 0, 5, 7, 16, 19, 0};
    std::copy(std::begin(rates), std::end(rates), Main_DM->rUstSatz);
    double netto, m[7], n[7];
    // By value date 2025 the procedure gives the rates in rising order: 0 % (B4 50 + B5 30 = net 80),
    // 7 % (B2, net 100), 10 % (B7, net 100), 19 % (B1 100 - B3 10 = net 90).
    // 0 % -> slot 1, 7 % -> slot 3, 10 % matches no rate -> slot 6, 19 % -> slot 5.
    const double saldo =
        DM_2->mGetKostenSaldo_UST(50, 40001, D(1, 1, 2025), D(31, 12, 2025), true, netto, m[1], m[2], m[3],
                                  m[4], m[5], m[6], n[1], n[2], n[3], n[4], n[5], n[6]);
    EXPECT_NEAR(saldo, 404.10, 1e-9);
    EXPECT_NEAR(netto, 370.00, 1e-9);
    const double expM[7] = {0, 0, 0, 7, 0, 19, 0};
    const double expN[7] = {0, 80, 0, 100, 0, 90, 100};
    for (int s = 1; s <= 6; ++s) {
        EXPECT_NEAR(m[s], expM[s], 1e-9) << "rate slot " << s;
        EXPECT_NEAR(n[s], expN[s], 1e-9) << "net slot " << s;
    }

    // A zero balance leaves all twelve outputs at 0.
    for (int s = 1; s <= 6; ++s)
        m[s] = n[s] = 99;
    EXPECT_EQ(DM_2->mGetKostenSaldo_UST(50, 40099, D(1, 1, 2025), D(31, 12, 2025), true, netto, m[1], m[2],
                                        m[3], m[4], m[5], m[6], n[1], n[2], n[3], n[4], n[5], n[6]),
              0.0);
    for (int s = 1; s <= 6; ++s) {
        EXPECT_EQ(m[s], 0.0);
        EXPECT_EQ(n[s], 0.0);
    }
}

TEST_F(Dm2, NewHouseKeysAreCopiesOfTheTemplateKeys) {
    auto& db = env->data();
    // The key list as the template keys (house -1) give it.
    TIBQuery t(&Main_DM->IBDatabase1);
    t.SetSQL(
        "select NR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME from BUSCHLU where ONR = -1 union all select "
        "NR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME from EUSCHLU where ONR = -1 order by 1");
    t.Open();
    ASSERT_EQ(t.RecordCount(), 99);
    for (int i = 1; !t.Eof(); t.Next(), ++i) {
        UschlRec_Typ& k = Vars->USchlList[i];
        k.SNr = t.FieldByName("NR").AsInteger();
        k.SBez = t.FieldByName("BEZ").AsString();
        k.SEinh = t.FieldByName("EINHEIT").AsString();
        k.SArt = SchlArtAusCode(t.FieldByName("ART").AsInteger());
        k.SWEG = t.FieldByName("WEG").AsString() == "J";
        k.bZaehler = t.FieldByName("ZAEHLER").AsString() == "J";
        k.iZSumme = t.FieldByName("ZSUMME").AsInteger();
    }
    const int gen = Main_DM->mGetGenValue("BUSCHLU_LFDNR_GEN", 0);

    DM_2->mUschluEinfuegen(50, false);
    DM_2->mUschluEinfuegen(14, true);

    // Texts compare by value (an empty template text may be stored as NULL or as '').
    const QString compare = QStringLiteral(
        "select count(*) from %1 n join %1 v on v.ONR = -1 and v.NR = n.NR where n.%2 = %3 and %4 and "
        "coalesce(n.BEZ, '') = coalesce(v.BEZ, '') and coalesce(n.EINHEIT, '') = coalesce(v.EINHEIT, '') "
        "and n.ART is not distinct from v.ART and n.ZSUMME is not distinct from v.ZSUMME and n.WEG = "
        "iif(v.WEG = 'J', 'J', 'N') and n.ZAEHLER = iif(v.ZAEHLER = 'J', 'J', 'N')");
    TIBQuery q(&Main_DM->IBDatabase1);
    auto count = [&](const QString& sql) {
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    };
    EXPECT_EQ(count(compare.arg("BUSCHLU", "ONR", "50", "n.MKRNR is null")), 49);
    EXPECT_EQ(count(compare.arg("EUSCHLU", "ONR", "50", "n.MKRNR is null")), 50);
    EXPECT_EQ(count(compare.arg("BUSCHLU", "MKRNR", "14", "n.ONR is null")), 49);
    EXPECT_EQ(count(compare.arg("EUSCHLU", "MKRNR", "14", "n.ONR is null")), 50);
    EXPECT_EQ(count("select count(*) from BUSCHLU where ONR = 50 and NR between 1 and 49"), 49);
    EXPECT_EQ(count("select count(*) from EUSCHLU where ONR = 50 and NR between 50 and 99"), 50);
    // The template has meter and owners' association keys: both flags were written from the list.
    EXPECT_GT(count("select count(*) from EUSCHLU where ONR = 50 and WEG = 'J' and ZAEHLER = 'J'"), 0);
    EXPECT_EQ(count("select count(*) from BUSCHLU where ONR = 50 and ZAEHLER = 'J'"), 1);
    // Keys from the generator, one per resident key row.
    EXPECT_EQ(count(QStringLiteral("select min(LFDNR) from BUSCHLU where ONR = 50")), gen + 1);
    EXPECT_EQ(count(QStringLiteral("select max(LFDNR) from BUSCHLU where ONR = 50")), gen + 49);

    // Not committed: another connection sees nothing yet.
    EXPECT_EQ(db.scalar("select count(*) from BUSCHLU where ONR = 50").toInt(), 0);
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(db.scalar("select count(*) from BUSCHLU where ONR = 50").toInt(), 49);
}

TEST_F(Dm2, DuplicateCurrentRecordCarriesAllValues) {
    TIBDataSet& ds = DM_2->BankIBDataSet;
    ds.Open();
    ASSERT_FALSE(ds.IsEmpty());
    ds.First();
    const int n = ds.RecordCount();
    const QString iban = ds.FieldByName("IBAN").AsString();
    const int art = ds.FieldByName("ART").AsInteger();
    DM_2->mDuplicateCurrentRecord(ds);
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.FieldByName("NR").SetAsInteger(Main_DM->mGetGenValue("BANKEN_NR_GEN", 1));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), n + 1);
    EXPECT_EQ(ds.FieldByName("IBAN").AsString(), iban);
    EXPECT_EQ(ds.FieldByName("ART").AsInteger(), art);
}

TEST_F(Dm2, MeterConsumptionIsExact) {
    auto& db = env->data();
    db.exec("insert into ZAEHLERSTAMM (ID, ONR, ENR, ZAEHLNAM) values (900001, 60, 1, 'Kaltwasser')");
    db.exec("insert into ZAEHLERSTAND (ONR, KNR, ID_ZAEHLER, ZANF, ZENDE) values (60, 100100, 900001, "
            "1234.5, 1300.25)");
    TIBDataSet& stamm = U2_DM->IBDataSetZaehlerStamm;
    stamm.ParamByName("onr").SetAsInteger(60);
    stamm.ParamByName("enr").SetAsInteger(1);
    stamm.Open();
    TIBDataSet& stand = U2_DM->IBDataSetZaehlerstand;
    stand.ParamByName("onr").SetAsInteger(60);
    stand.ParamByName("knr").SetAsInteger(100100);
    stand.Open();
    ASSERT_EQ(stand.RecordCount(), 1);
    // 1300.25 - 1234.5 = 65.75
    EXPECT_DOUBLE_EQ(stand.FieldByName("ZVERBRAUCH").AsFloat(), 65.75);
    EXPECT_EQ(stand.FieldByName("ZNAME").AsString(), QStringLiteral("Kaltwasser"));
    // A changed reading: 1400.1 - 1234.5 = 165.6, recomputed on post.
    stand.Edit();
    stand.FieldByName("ZENDE").SetAsCurrency(Currency::FromString("1400,1"));
    stand.Post();
    EXPECT_DOUBLE_EQ(stand.FieldByName("ZVERBRAUCH").AsFloat(), 165.6);
}

} // namespace

namespace {

// Every statement that the data modules carry prepares against the shipped schema.
TEST_F(Dm2, AllStatementsPrepare) {
    TMain_DM& m = *Main_DM;
    TIBQuery* all[] = {
        &m.ObjekteIBDataset,
        &m.ObjekteTmpIBDataset,
        &m.VerwalterIBDataSet,
        &m.VorauszIBDataSet,
        &m.EVorauszIBDataSet,
        &m.RueckPosIBDataSet,
        &m.RueckKontIBDataSet,
        &m.BewohnerIBDataSet,
        &m.EigentuemerIBDataSet,
        &m.WohnungIBDataSet,
        &m.AnteileIBDataSet,
        &m.AntBackIBDataSet,
        &m.PersonenIBDataSet,
        &m.StaffelVZIBDataSet,
        &m.EigUStSaetzeIBDataSet,
        &m.BewAdrIBDataSet,
        &m.StatusTableIBDataSet,
        &m.HausBankIBQuery,
        &m.AltPIBQuery,
        &m.NKMasterIBDataSet,
        &m.NKDetailIBDataSet,
        &m.NKAnpassIBDataSet,
        &m.IBDataSetFestBKonten,
        &m.AbrVZIBQuery,
        &m.TempRLPOSIBQuery,
        &m.ZufRLWiplIBQuery,
        &m.ReportIBDataSet,
        &m.Report2IBDataSet,
        &m.GenIBSQL,
        &DM_2->BankOrteIBDataSet,
        &DM_2->MusterIBDataSet,
        &DM_2->BUschluIBDataSet,
        &DM_2->EUschluIBDataSet,
        &DM_2->AuftrIBDataSet,
        &DM_2->BankIBDataSet,
        &DM_2->NKAnpassIBDataSet,
        &DM_2->KontenIBDataSet,
        &DM_2->KontenHdIBDataSet,
        &DM_2->BuchIBDataSet,
        &DM_2->OPSplitIBQuery,
        &DM_2->WDatumIBQuery,
        &DM_2->NKNachzIBDataSet,
        &DM_2->NKGuthIBDataSet,
        &DM_2->HDBuchIBDataSet,
        &DM_2->IBQueryBewAusnahmen,
        &DM_2->PTIBDataSet1,
        &DM_2->GetKostenSaldoIBQuery,
        &DM_2->KontoSaldo_AltIBQuery,
        &DM_2->OPBetragUpdateSQL,
        &DM_2->OPLastBankUpdateSQL,
        &DM_2->ZahlbuInsertIBSQL,
        &U2_DM->ObjekteIBQuery,
        &U2_DM->EinhIBQuery,
        &U2_DM->IBDataSetZaehlerStamm,
        &U2_DM->IBDataSetZaehlerstand,
        &U2_DM->VerwVergIBDataSet,
        &DM_3->BetreutIBDataSet,
    };
    for (TIBQuery* q : all) {
        ASSERT_FALSE(q->SQL().isEmpty()) << q->objectName.toStdString();
        EXPECT_NO_THROW(q->Prepare()) << q->objectName.toStdString();
    }
    // The house list of the main window: every house but the templates, with its bank.
    U2_DM->ObjekteIBQuery.Open();
    ASSERT_EQ(U2_DM->ObjekteIBQuery.RecordCount(), 1);
    EXPECT_EQ(U2_DM->ObjekteIBQuery.FieldByName("ONR").AsInteger(), 997);
    EXPECT_FALSE(U2_DM->ObjekteIBQuery.FieldByName("IBAN").IsNull());
}

} // namespace
