// Number routines on the sample house 997 and small fixtures: lookups, free numbers, bank accounts,
// new tenancies and the copy of a house's addresses.

#include "VarsEnv.h"

#include "core/mDM_2.h"
#include "core/uLeereBank.h"

using varstest::VarsTest;

namespace {

using Numbers = VarsTest;

TEST_F(Numbers, RoundingAndAccountTextsForwardToTheSharedRoutines) {
    EXPECT_DOUBLE_EQ(Vars->MyRound(2.675), 2.68); // half away from zero on the decimal value
    EXPECT_DOUBLE_EQ(Vars->MyRound(-0.125), -0.13);
    EXPECT_EQ(static_cast<double>(Vars->RoundX(1234.5678L, 0)), 1235.0);
    EXPECT_DOUBLE_EQ(Vars->MyCHRound(12.31), 12.35);
    EXPECT_EQ(Vars->mGetKontoStr(100099), QStringLiteral("B.000.99"));
    EXPECT_EQ(Vars->mPunktRaus("E.012.03"), QStringLiteral("201203"));
    bool alt = false;
    int enr = 0;
    Vars->mGetWhgNr(100305, alt, enr);
    EXPECT_TRUE(alt);
    EXPECT_EQ(enr, 3);
    EXPECT_EQ(Vars->mGetPos(60110), 2);
    EXPECT_TRUE(Vars->CheckWechsel(100300));
}

TEST_F(Numbers, LookupsOfPersonsAccountsAndUnits) {
    const int wagner = bewnrOf(100200);
    const int hoffmann = bewnrOf(100301);
    EXPECT_EQ(Vars->mGetAktKNR(997, wagner), 100200);
    EXPECT_EQ(Vars->mGetAktEinh(997, wagner), 2);
    EXPECT_EQ(Vars->mGetAktKNR(997, hoffmann), 100301);
    EXPECT_EQ(Vars->mGetAktKNR(998, wagner), 0);
    EXPECT_EQ(Vars->mGetAktEinh(997, -7), 0);
    // Unit 3: the current resident 100300 and the former one 100301.
    EXPECT_EQ(Vars->mGetMaxKNR(997, 3), 100301);
    EXPECT_EQ(Vars->mGetMaxKNR(997, 1), 100100);
    EXPECT_EQ(Vars->mGetMaxKNR(997, 9), 0);
    EXPECT_TRUE(Vars->CheckKNR(997, 100301));
    EXPECT_FALSE(Vars->CheckKNR(997, 100302));
    EXPECT_EQ(Vars->mGetKontoBez(997, 40000, true), QStringLiteral("Gartenarbeiten"));
    EXPECT_EQ(Vars->mGetKontoBez(997, 40099, false), QString());
    EXPECT_EQ(Vars->mGetAktObjBankKNR(997, scalar("select LEVBANKNR from OBJEKTE where ONR=997").toInt()),
              1200);
}

TEST_F(Numbers, FirstFreeHouseNumber) {
    auto houses = [&](const QList<int>& onrs) {
        exec("delete from OBJEKTE where ONR <> 997");
        for (int onr : onrs)
            exec(QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST) values (%1, 'H', 0)").arg(onr));
    };
    struct Case {
        QList<int> onrs;
        int expected;
    } cases[] = {{{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{-1, 1, 2, 4}, 3}, {{}, 1}, {{2, 3}, 1}};
    for (const Case& c : cases) {
        houses(c.onrs);
        EXPECT_EQ(Vars->mGetObjNumEx(true), c.expected);
    }
    // 997 is the last house: 1 to 996 free or not, the search never passes 996.
    exec("delete from OBJEKTE where ONR <> 997");
    EXPECT_EQ(Vars->mGetObjNumEx(true), 1);
    // A house above the range (an older database's 1000) takes no number of the range.
    houses({1, 2, 1000});
    EXPECT_EQ(Vars->mGetObjNumEx(true), 3);
    // All of 1 to 996 taken: no number, never one of a house that exists.
    exec("delete from OBJEKTE where ONR <> 997");
    exec("insert into OBJEKTE (ONR, OBEZ, BSONST) with recursive n (i) as (select 1 from rdb$database "
         "union all select i + 1 from n where i < 996) select i, 'H', 0 from n");
    EXPECT_EQ(Vars->mGetObjNumEx(true), 0);
}

TEST_F(Numbers, FirstFreeUnitNumberOfTheCurrentHouse) {
    EXPECT_EQ(Vars->mGetObjNumEx(false), 6);
    exec("delete from WOHNUNG where ONR=997 and ENR=2");
    // Unit 2's accounts still carry bookings; without them the gap is free.
    EXPECT_EQ(Vars->mGetObjNumEx(false), 6);
    exec("delete from BUCHUNG where KSOLL between 100200 and 100299 or KHABEN between 100200 and 100299");
    EXPECT_EQ(Vars->mGetObjNumEx(false), 2);
    Vars->iAktObj = 5;
    EXPECT_EQ(Vars->mGetObjNumEx(false), 1);
}

// Deleting an account keeps its bookings: a number that still carries bookings of the house, on either
// side, is never handed out again.
TEST_F(Numbers, NumbersWithBookingsOfADeletedAccountAreNotReused) {
    struct Case {
        const char* seite; // the side of the booking that names the deleted account
    } cases[] = {{"soll"}, {"haben"}};
    int bnr = 990000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seite);
        auto book = [&](int onr, int knr) {
            const bool soll = QByteArray(c.seite) == "soll";
            exec(QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG) values "
                                "(%1, %2, %3, %2, %4, 10)")
                     .arg(++bnr)
                     .arg(onr)
                     .arg(soll ? knr : 1200)
                     .arg(soll ? 1200 : knr));
        };
        // Tenant change: the latest former tenant of unit 3 (100301) is deleted, his bookings stay.
        exec("delete from BUCHUNG where KSOLL between 100000 and 299999 or KHABEN between 100000 and 299999");
        book(997, 100301);
        exec("delete from KONTEN where ONR=997 and KNR=100301");
        exec("delete from BEWOHNER where ONR=997 and KNR=100301");
        EXPECT_EQ(Vars->mGetMaxKNR(997, 3), 100301);
        // A booking of another house under the same number does not count.
        book(998, 100302);
        EXPECT_EQ(Vars->mGetMaxKNR(997, 3), 100301);

        // New unit: unit 5, the highest, is deleted while its residents' bookings stay.
        exec("delete from BEWOHNER where ONR=997 and ENR=5");
        exec("delete from KONTEN where ONR=997 and KNR between 100500 and 100599");
        exec("delete from WOHNUNG where ONR=997 and ENR=5");
        EXPECT_EQ(Vars->mGetObjNumEx(false), 5);
        book(997, 100500);
        EXPECT_EQ(Vars->mGetObjNumEx(false), 6);
        // An owner account of unit 6 with bookings takes 6 as well.
        book(997, 200600);
        EXPECT_EQ(Vars->mGetObjNumEx(false), 7);
        // Another house's bookings leave its own numbering alone.
        Vars->iAktObj = 5;
        EXPECT_EQ(Vars->mGetObjNumEx(false), 1);
        Vars->iAktObj = 997;
    }
}

TEST_F(Numbers, NextBankAccountOfAHouse) {
    const int bank = scalar("select LEVBANKNR from OBJEKTE where ONR=997").toInt();
    EXPECT_EQ(Vars->mGetNewObjBankKNR(997, 0), 1201);
    exec(QStringLiteral("insert into OBJBANKEN (ONR, KNR, BANKNR) values (997, 1201, %1)").arg(bank));
    EXPECT_EQ(Vars->mGetNewObjBankKNR(997, 0), 1202);
    EXPECT_EQ(Vars->mGetNewObjBankKNR(5, 0), 1200);
    exec(QStringLiteral("insert into OBJBANKEN (ONR, KNR, BANKNR) with recursive r (k) as (select 1202 from "
                        "rdb$database union all select k + 1 from r where k < 1399) select 997, k, %1 from r")
             .arg(bank));
    TMsgDlgRecorder rec;
    EXPECT_EQ(Vars->mGetNewObjBankKNR(997, 0), 0);
    EXPECT_EQ(rec.texts(), QStringList({"Alle Kontonummern sind bereits für anderen Banken vergeben."}));
}

TEST_F(Numbers, EmptyBankForANewHouse) {
    // The house dialog appends the new house and has its empty bank created before the house is posted.
    TIBDataSet& obj = Main_DM->ObjekteIBDataset;
    obj.ParamByName("IONR").SetAsInteger(5);
    obj.Open();
    obj.Append();
    obj.FieldByName("ONR").SetAsInteger(5);
    obj.FieldByName("OBEZ").SetAsString("Neubau");
    obj.FieldByName("BSONST").SetAsInteger(0);
    for (int i = 1; i <= 99; ++i) // required columns, as the house dialog fills them
        if (TField* f = obj.FindField(QStringLiteral("GA%1").arg(i))) f->SetAsInteger(0);
    ASSERT_TRUE(Vars->mLeereBankNeu(1, 5));
    const int nr = Vars->iAktBank;
    EXPECT_GT(nr, 0);
    // Pending with the new house until the house dialog's save commits.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BANKEN where NR=%1").arg(nr)).toInt(), 0);
    Main_DM->mSpeichern();
    EXPECT_EQ(
        scalar(QStringLiteral("select DATEVKNR || '|' || BLZ || '|' || KONTO || '|' || ART || '|' || KSTAND "
                              "from BANKEN where NR=%1")
                   .arg(nr))
            .toString(),
        QStringLiteral("1600|0|0|1|0.00"));
    EXPECT_EQ(
        scalar(QStringLiteral("select KNRSTR || '|' || KKLASSE || '|' || EA || '|' || BANKNR || '|' || BEW "
                              "from KONTEN where ONR=5 and KNR=1200"))
            .toString(),
        QStringLiteral("01200|20|4|%1|1").arg(nr));
    EXPECT_EQ(scalar("select KNR from OBJBANKEN where ONR=5").toInt(), 1200);
    EXPECT_EQ(scalar("select LEVBANKNR from OBJEKTE where ONR=5").toInt(), nr);
    EXPECT_EQ(scalar("select LEVBANKNR2 from OBJEKTE where ONR=5").toInt(), nr);
    // A second empty bank would need account 1200 again: the error gives False without a message,
    // the cause for the caller, and leaves the house's bank as it was.
    TMsgDlgRecorder rec;
    QString sGrund;
    const int banken = scalar("select count(*) from BANKEN").toInt();
    EXPECT_FALSE(mLeereBankNeu(0, 5, sGrund));
    EXPECT_EQ(rec.count(), 0);
    EXPECT_EQ(sGrund, QStringLiteral("Einen Eintrag mit diesem Schlüssel gibt es schon; er wurde nicht noch "
                                     "einmal gespeichert."));
    EXPECT_EQ(Vars->iAktBank, nr);
    Main_DM->mSpeichern();
    EXPECT_EQ(scalar("select LEVBANKNR from OBJEKTE where ONR=5").toInt(), nr);
    EXPECT_EQ(scalar("select count(*) from BANKEN").toInt(), banken);
}

// The empty bank is a step of the house dialog's save: its failure takes back its own rows only and
// leaves the house row and the accounts the dialog has pending.
TEST_F(Numbers, AFailedEmptyBankLeavesTheNewHousesPendingRows) {
    exec("create exception E_TEST 'Bank gesperrt'");
    exec("create trigger T_SPERRE for OBJBANKEN before insert as begin exception E_TEST; end");
    env->Disconnect();
    env->Connect();
    TIBDataSet& obj = Main_DM->ObjekteIBDataset;
    obj.ParamByName("IONR").SetAsInteger(5);
    obj.Open();
    obj.Append();
    obj.FieldByName("ONR").SetAsInteger(5);
    obj.FieldByName("OBEZ").SetAsString("Neubau");
    obj.FieldByName("BSONST").SetAsInteger(0);
    for (int i = 1; i <= 99; ++i)
        if (TField* f = obj.FindField(QStringLiteral("GA%1").arg(i))) f->SetAsInteger(0);
    obj.Post();
    Main_DM->TempIBSQL.Close();
    Main_DM->TempIBSQL.SetSQL("insert into KONTEN (ONR, KNR, KBEZ) values (5, 40000, 'Grundsteuer')");
    Main_DM->TempIBSQL.ExecQuery();
    const int banken = scalar("select count(*) from BANKEN").toInt();
    const int alteBank = Vars->iAktBank;
    QString sGrund;
    EXPECT_FALSE(mLeereBankNeu(0, 5, sGrund));
    EXPECT_EQ(sGrund, QStringLiteral("Die Datenbank lehnt die Änderung ab: Bank gesperrt"));
    EXPECT_EQ(Vars->iAktBank, alteBank);
    Main_DM->mSpeichern();
    EXPECT_EQ(scalar("select OBEZ from OBJEKTE where ONR=5").toString(), QStringLiteral("Neubau"));
    EXPECT_EQ(scalar("select KBEZ from KONTEN where ONR=5 and KNR=40000").toString(),
              QStringLiteral("Grundsteuer"));
    EXPECT_EQ(scalar("select count(*) from KONTEN where ONR=5 and KNR=1200").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from BANKEN").toInt(), banken);
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("E_TEST")));
}

TEST_F(Numbers, AnEmptyBankWithoutItsBookingAccountLeavesNoRowBehind) {
    // House 997 has its booking account 1200 already: the bank's account cannot be added.
    const int banken = scalar("select count(*) from BANKEN").toInt();
    TMsgDlgRecorder rec;
    EXPECT_FALSE(Vars->mLeereBankNeu(0, 997));
    // What was left pending would be kept by the next single edit.
    Main_DM->mSpeichern();
    EXPECT_EQ(scalar("select count(*) from BANKEN").toInt(), banken);
}

TEST_F(Numbers, NewTenancyRowsAndAccountName) {
    Vars->mSetDatenNeuerMieter(997, 100302, 3, "Mietvertrag ab 01.02.2026");
    Vars->mSetBewKontoBez(997, 100302, "1. OG links", "Krause");
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(
        scalar("select KKLASSE || '|' || KBEZ || '|' || KKSTNR || '|' || KBEW || '|' || EA from KONTEN where "
               "ONR=997 and KNR=100302")
            .toString(),
        QStringLiteral("60|Krause 1. OG links|1|J|1"));
    EXPECT_EQ(scalar("select ENR || '|' || FLIESSTEXT from BEWOHNER where ONR=997 and KNR=100302").toString(),
              QStringLiteral("3|Mietvertrag ab 01.02.2026"));
    EXPECT_GT(scalar("select ID from BEWOHNER where ONR=997 and KNR=100302").toInt(),
              scalar("select ID from BEWOHNER where ONR=997 and KNR=100301").toInt());
    Vars->mSetBewKontoBez(997, 100302, "1. OG links", "");
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(scalar("select KBEZ from KONTEN where ONR=997 and KNR=100302").toString(),
              QStringLiteral(" 1. OG links"));
}

TEST_F(Numbers, CostGroupsFollowTheKey) {
    exec("update KONTEN set KUSCHLNR1=-1, KKSTNR=1 where ONR=997 and KNR=40022");
    exec("update KONTEN set KKSTNR=3 where ONR=997 and KNR=40000");
    exec("update KONTEN set KUSCHLNR1=-1, KKSTNR=1 where ONR=997 and KNR=40030");
    Vars->SetKontenKKSTNR(997);
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(scalar("select KKSTNR from KONTEN where ONR=997 and KNR=40022").toInt(), 3);
    EXPECT_EQ(scalar("select KKSTNR from KONTEN where ONR=997 and KNR=40000").toInt(), 1);
    EXPECT_EQ(scalar("select KKSTNR from KONTEN where ONR=997 and KNR=40030").toInt(),
              1); // outside 40000-40025
}

TEST_F(Numbers, CopiedHouseGetsCopiesOfItsAddresses) {
    // A copy of house 997 as house 5 whose tenancies still name the old persons.
    const int becker = bewnrOf(100100);
    const int wagner = bewnrOf(100200);
    exec("insert into OBJEKTE (ONR, OBEZ, BSONST) values (5, 'Kopie', 0)");
    exec(QStringLiteral("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (5, 100100, 1, -1, %1)")
             .arg(becker));
    exec(QStringLiteral("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (5, 100200, 2, -2, %1)")
             .arg(wagner));
    const int before = scalar("select count(*) from BEWADR").toInt();
    const QString select = Main_DM->BewAdrIBDataSet.SelectSQL();
    Vars->mDuplicateBewAdrTable(5, 997);
    EXPECT_EQ(Main_DM->BewAdrIBDataSet.SelectSQL(), select);
    // Six persons live or lived in house 997.
    EXPECT_EQ(scalar("select count(*) from BEWADR").toInt(), before + 6);
    const int newBecker = scalar("select BEWNR from BEWOHNER where ONR=5 and KNR=100100").toInt();
    EXPECT_NE(newBecker, becker);
    EXPECT_EQ(scalar(QStringLiteral("select BVNAME || '|' || BSTR from BEWADR where BEWNR=%1").arg(newBecker))
                  .toString(),
              QStringLiteral("Thomas und Anna Becker|Lindenallee 12"));
    EXPECT_EQ(bewnrOf(100100), becker);
    EXPECT_NE(scalar("select BEWNR from BEWOHNER where ONR=5 and KNR=100200").toInt(), wagner);
}

} // namespace
