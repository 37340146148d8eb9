// The settings row, the allocation-key list, the advance-payment kinds and the rate lookup.

#include "VarsEnv.h"

using varstest::VarsTest;

namespace {

using StatusRow = VarsTest;
using KeyList = VarsTest;
using Rates = VarsTest;
using AdvanceKinds = VarsTest;

// Runs against the STATUS row as shipped. StatusLoad fills both the globals iLand and sLandKz and
// the members of Vars, so the two groups are checked together.
TEST_F(StatusRow, LoadsCountryCurrencyBookkeepingAndRates) {
    Vars->StatusLoad();
    EXPECT_EQ(iLand, TLand::Deutschland);
    EXPECT_EQ(sLandKz, QStringLiteral("D"));
    EXPECT_EQ(Vars->sGeldSymbol, QStringLiteral("€"));
    EXPECT_EQ(Vars->iIstBuchhaltung, 0);
    // Element 0 is only a filler that lets the array index equal the slot number. Slots 1 to 4
    // hold rates as fractions (0.19 for 19 %), slots 5 to 8 are empty and read as 0.
    const double expected[] = {0, 0.19, 0.07, 0.16, 0.05, 0, 0, 0, 0};
    for (int i = 1; i <= 8; ++i)
        EXPECT_DOUBLE_EQ(Vars->Mwst_Saetze[i], expected[i]) << i;
    // Has to stop the test on failure, because the next line dereferences the list.
    ASSERT_TRUE(Vars->OArtListe);
    EXPECT_EQ(*Vars->OArtListe, QStringList({"Gebäude", "Haus", "Mehrfamilienhaus"}));
    // The values are copied out during the load; the dataset must not stay open afterwards.
    EXPECT_FALSE(Main_DM->StatusTableIBDataSet.Active());
}

TEST_F(StatusRow, CountryOutsideOneToThreeIsGermany) {
    struct Case {
        const char* land;
        int iLand;
        const char* kz;
    } cases[] = {{"0", 1, "D"}, {"1", 1, "D"},  {"2", 2, "A"},   {"3", 3, "CH"},
                 {"4", 1, "D"}, {"-1", 1, "D"}, {"NULL", 1, "D"}};
    // Each pass overwrites the same row and loads again, so a case also shows that nothing of the
    // previous country lingers: "4" follows Switzerland's "3" and must go back to "D".
    for (const Case& c : cases) {
        // The value goes into the statement without quotes, which is what turns the text "NULL"
        // into a real SQL null.
        exec(QStringLiteral("update STATUS set LAND=%1 where NR=1").arg(QString::fromLatin1(c.land)));
        Vars->StatusLoad();
        EXPECT_EQ(iLand, LandAusCode(c.iLand)) << c.land;
        EXPECT_EQ(sLandKz, QString::fromLatin1(c.kz)) << c.land;
    }
}

TEST_F(StatusRow, NullBookkeepingGivesMinusOne) {
    // GELDSYMBOL and the first rate change in the same statement, to show that the null affects
    // the bookkeeping value alone and the other columns are still read.
    exec(QStringLiteral(
        "update STATUS set ISTBUCHHALTUNG=NULL, GELDSYMBOL='CHF', MWSTSATZ1=0.081 where NR=1"));
    Vars->StatusLoad();
    EXPECT_EQ(Vars->iIstBuchhaltung, -1);
    EXPECT_EQ(Vars->sGeldSymbol, QStringLiteral("CHF"));
    EXPECT_DOUBLE_EQ(Vars->Mwst_Saetze[1], 0.081);
}

TEST_F(StatusRow, SaveAtTheEndFreesTheListsOnlyThen) {
    Vars->StatusLoad();
    ASSERT_TRUE(Vars->BewNrListe);
    // The call with false comes first: it must leave both lists alive for further work, and only
    // the call with true may release them.
    EXPECT_TRUE(Vars->StatusSave(false));
    EXPECT_TRUE(Vars->OArtListe);
    EXPECT_TRUE(Vars->BewNrListe);
    EXPECT_TRUE(Vars->StatusSave(true));
    EXPECT_FALSE(Vars->OArtListe);
    EXPECT_FALSE(Vars->BewNrListe);
}

TEST_F(KeyList, ReadsTheHouseKeysByTheirNumbersAlsoAcrossAGap) {
    // Keys 5 ("Punkte") and 52 ("Eigentumsanteil") are missing: the keys after them keep their numbers.
    exec(QStringLiteral("delete from BUSCHLU where ONR=997 and NR=5"));
    exec(QStringLiteral("delete from EUSCHLU where ONR=997 and NR=52"));
    // Set before the update on the very key that was deleted above, so the last two checks can
    // tell "left alone" from "reset together with the name".
    Vars->USchlList[5].bVerwendet = true;
    Vars->USchlList[5].rGesamt = 12.5;
    Vars->UpdateUSchlList(997, false);
    const auto& k = Vars->USchlList;
    EXPECT_EQ(k[3].SNr, 3);
    EXPECT_EQ(k[3].SBez, QStringLiteral("Wohnfläche"));
    // A missing key shows as number 0 with an empty name; its slot stays in place instead of being
    // closed up.
    EXPECT_EQ(k[5].SNr, 0);
    EXPECT_TRUE(k[5].SBez.isEmpty());
    EXPECT_EQ(k[6].SNr, 6);
    EXPECT_EQ(k[6].SBez, QStringLiteral("Prozent"));
    EXPECT_EQ(k[6].SEinh, QStringLiteral("%"));
    EXPECT_EQ(k[7].SArt, TSchlArt::Zaehler);
    EXPECT_TRUE(k[7].bZaehler);
    EXPECT_FALSE(k[6].bZaehler);
    EXPECT_EQ(k[8].iZSumme, 4);
    EXPECT_EQ(k[49].SNr, 49);
    EXPECT_EQ(k[51].SBez, QStringLiteral("Personentage"));
    EXPECT_EQ(k[52].SNr, 0);
    EXPECT_EQ(k[53].SNr, 53);
    EXPECT_EQ(k[53].SBez, QStringLiteral("Ext. Heizkosten"));
    EXPECT_TRUE(k[55].SWEG);
    EXPECT_EQ(k[99].SNr, 99);
    // The engine's figures and the used marks are not touched.
    EXPECT_TRUE(k[5].bVerwendet);
    EXPECT_DOUBLE_EQ(k[5].rGesamt, 12.5);
}

TEST_F(KeyList, SampleChartIsReadByItsChartNumber) {
    // There is no house 13, only the chart 13.
    Vars->UpdateUSchlList(13, true);
    EXPECT_EQ(Vars->USchlList[3].SBez, QStringLiteral("Wohnfläche"));
    EXPECT_TRUE(Vars->USchlList[7].bZaehler);
    EXPECT_EQ(Vars->USchlList[52].SEinh, QStringLiteral("MEA"));
    // The same number read as a house finds no keys. Since the chart's names were loaded just
    // before, this also proves that entries of an earlier call are cleared.
    Vars->UpdateUSchlList(13, false);
    EXPECT_EQ(Vars->USchlList[3].SNr, 0);
    EXPECT_TRUE(Vars->USchlList[3].SBez.isEmpty());
}

TEST_F(Rates, SevenAndNineteenPercentAreFound) {
    Vars->StatusLoad();
    // 0.07 * 100 is 7.000000000000001 in binary floating point; the lookup still finds it.
    EXPECT_EQ(Vars->mGetMwStIndex(19), 1);
    EXPECT_EQ(Vars->mGetMwStIndex(7), 2);
    EXPECT_EQ(Vars->mGetMwStIndex(16), 3);
    EXPECT_EQ(Vars->mGetMwStIndex(5), 4);
    // Several slots hold 0; the first of them, slot 5, is the answer.
    EXPECT_EQ(Vars->mGetMwStIndex(0), 5);
    // Index 0 means that no slot has the rate. 19.5 must not be rounded to the 19 of slot 1
    // either.
    EXPECT_EQ(Vars->mGetMwStIndex(12), 0);
    EXPECT_EQ(Vars->mGetMwStIndex(19.5), 0);
    Vars->Mwst_Saetze[6] = 0.077; // 7.7 %
    EXPECT_EQ(Vars->mGetMwStIndex(7.7), 6);
}

TEST_F(AdvanceKinds, FillsResidentSlotsInOrderUpToFortyEight) {
    // A stale account number that mVZArten has to wipe, although the house has nothing to put in
    // this owner slot.
    Vars->EigVZArten.KNR[3] = 4711;
    Vars->mVZArten(997);
    // A reference, so the checks after the second mVZArten call below see the refilled slots.
    const auto& b = Vars->BewVZArten;
    EXPECT_TRUE(b.bSoll[1]);
    EXPECT_EQ(b.KNR[1], 60000);
    EXPECT_EQ(b.BEZ[1], QStringLiteral("Miete"));
    EXPECT_EQ(b.KKLASSE[3], 11);
    EXPECT_EQ(b.KNR[4], 60030);
    EXPECT_FALSE(b.bSoll[5]);
    EXPECT_EQ(b.KNR[5], 0);
    // An unused slot has account 0 but still carries its own index as priority.
    EXPECT_EQ(b.iPrior[5], 5);
    EXPECT_EQ(Vars->EigVZArten.KNR[3], 0);

    // 50 kinds below class 15: slots 1 to 48 only.
    exec(QStringLiteral("insert into VORAUSZ (BEZ, KKLASSE, KNR, ONR, PRIOR, SOLL) with recursive r (i) as "
                        "(select 0 from rdb$database union all select i + 1 from r where i < 45) "
                        "select 'Art', 10, 61000 + i, 997, i, 1 from r"));
    Vars->mVZArten(997);
    EXPECT_TRUE(b.bSoll[48]);
    // The recursion yields i = 0 to 45, 46 kinds on top of the four already there. Slots 5 to 48
    // take 44 of them, i = 0 to 43, so the last slot ends at 61043 and the kinds with i = 44 and
    // 45 are left out.
    EXPECT_EQ(b.KNR[48], 61000 + 43);
    EXPECT_FALSE(b.bSoll[49]);
    EXPECT_EQ(b.KNR[49], 0);
}

} // namespace
