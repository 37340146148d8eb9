// The example house 500 against the figures worked out by hand (see tests/support/AbrFixture.h).

#include "EngineEnv.h"

#include "core/mMain_Datamod.h"

namespace enginetest {

using BeispielhausTest = EngineTest;

TEST_F(BeispielhausTest, SchluesselGesamtwerte) {
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(3), 200);  // 50 + 70 + 80; the former resident's 100201 does not count
    EXPECT_DOUBLE_EQ(rGesamt(2), 1919); // 730 + 90 + (182 + 552) + 365
    EXPECT_DOUBLE_EQ(rGesamt(7), 100);  // 40 + 10 + 30 + (310 - 300) * 2
    EXPECT_DOUBLE_EQ(rGesamt(4), 0);    // no cost account uses it, though every flat has S4 = 1
    for (int k : {1, 5, 6, 48, 49, 50, 51, 99})
        EXPECT_DOUBLE_EQ(rGesamt(k), 0) << k;
}

TEST_F(BeispielhausTest, GesamtwerteUeberschreibenEinenFrueherenLauf) {
    for (int k = 1; k <= 99; ++k)
        Vars->USchlList[k].rGesamt = 12345;
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(3), 200);
    EXPECT_DOUBLE_EQ(rGesamt(4), 0);
    EXPECT_DOUBLE_EQ(rGesamt(60), 0);
}

TEST_F(BeispielhausTest, AnteileJeKonto) {
    teil();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ABRANTEILE where ONR = 500")).toInt(), 4);
    const struct {
        int knr, enr;
        double s3, s2, s7, heizk;
    } rows[] = {
        // S3 living area as it stands; S2 persons x own days; S7 the account's own readings.
        {AbrFixture::KNR_A, 1, 50, 730, 40, AbrFixture::HEIZK_A}, // 2 x 365; 140 - 100
        {AbrFixture::KNR_B, 2, 70, 90, 10, AbrFixture::HEIZK_B},  // flat 2's 70 copied; 1 x 90; 210 - 200
        {AbrFixture::KNR_C, 2, 70, 734, 30, AbrFixture::HEIZK_C}, // 2 x 91 + 3 x 184; 240 - 210
        {AbrFixture::KNR_D, 3, 80, 365, 20, AbrFixture::HEIZK_D}, // 1 x 365; (310 - 300) x 2
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.knr);
        EXPECT_EQ(share(r.knr, QStringLiteral("ENR")).toInt(), r.enr);
        EXPECT_DOUBLE_EQ(share(r.knr, QStringLiteral("S3")).toDouble(), r.s3);
        EXPECT_DOUBLE_EQ(share(r.knr, QStringLiteral("S2")).toDouble(), r.s2);
        EXPECT_DOUBLE_EQ(share(r.knr, QStringLiteral("S7")).toDouble(), r.s7);
        EXPECT_DOUBLE_EQ(share(r.knr, QStringLiteral("HEIZK")).toDouble(), r.heizk);
        EXPECT_DOUBLE_EQ(share(r.knr, QStringLiteral("WIPLHEIZK")).toDouble(), 0);
        // Keys not in use stay NULL (S4 is 1 in ANTEILE but no cost account uses it).
        for (const char* col : {"S1", "S4", "S5", "S48", "S50", "S99"})
            EXPECT_FALSE(share(r.knr, QString::fromLatin1(col)).isValid()) << col;
    }
    // Time-weighted and meter shares of all accounts add up to the house totals: 1919 and 100.
    gesamt(2);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select sum(S2) from ABRANTEILE where ID = 7")).toDouble(), 1919);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select sum(S7) from ABRANTEILE where ID = 7")).toDouble(), 100);
}

TEST_F(BeispielhausTest, FesteAnteileGehenAnDieFrueherenBewohnerDerEinheit) {
    teil();
    // Master data: ANTEILE of 100201 now carries flat 2's area; the base accounts keep theirs.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select S3 from ANTEILE where ONR = 500 and KNR = 100201")).toDouble(), 70);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select S3 from ANTEILE where ONR = 500 and KNR = 100200")).toDouble(), 70);
    // Only the keys of type 1 are copied: S2 (type 2) of 100201 stays as it was.
    exec(QStringLiteral("update ANTEILE set S2 = 9 where ONR = 500 and KNR = 100200"));
    exec(QStringLiteral("delete from ABRANTEILE"));
    teil();
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select S2 from ANTEILE where ONR = 500 and KNR = 100201")).toDouble(), 0);
}

// The advance payments per account and kind, paid (bIstVZ) and owed.
struct VZFall {
    bool bIstVZ;
    int knr, enr;
    double bk, bkNetto, hk, hkNetto;
};

class BeispielhausVZTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BeispielhausVZTest, VorauszahlungenJeKontoUndArt) {
    const bool bIstVZ = GetParam();
    AbrFixture::Mark(env->data(), 1);
    TdxMemData& md = Main_DM->dxMemDataVZ;
    md.Open();
    TAbrAuswDaten dlg;
    dlg.rGesSonuml = Currency::FromInt(99); // reset by the run
    AbrEngine->mABR_Fill_VZ_MemData_Check_RL(mAbrKontextAusVars(), dlg, AbrFixture::AbrVon(),
                                             AbrFixture::AbrBis(), bIstVZ, false, false);
    const VZFall faelle[] = {
        // A: 12 x 100.00 / 12 x 50.00; the January rent (kind 10) is no advance payment.
        {true, AbrFixture::KNR_A, 1, 1200.00, 1200.00, 600.00, 600.00},
        {false, AbrFixture::KNR_A, 1, 1200.00, 1200.00, 600.00, 600.00},
        // B: 3 x 80.00; heating 2 x 40.00 paid, 3 x 40.00 owed (March open).
        {true, AbrFixture::KNR_B, 2, 240.00, 240.00, 80.00, 80.00},
        {false, AbrFixture::KNR_B, 2, 240.00, 240.00, 120.00, 120.00},
        // C: 9 x 90.00 / 9 x 60.00 (April to December).
        {true, AbrFixture::KNR_C, 2, 810.00, 810.00, 540.00, 540.00},
        {false, AbrFixture::KNR_C, 2, 810.00, 810.00, 540.00, 540.00},
        // D: 12 x 119.00 = 1428.00 gross, 12 x 100.00 net; 12 x 59.50 = 714.00, net 12 x 50.00; the
        // 25.00 paid for last year's arrears (settlement) is left out.
        {true, AbrFixture::KNR_D, 3, 1428.00, 1200.00, 714.00, 600.00},
        {false, AbrFixture::KNR_D, 3, 1428.00, 1200.00, 714.00, 600.00},
    };
    EXPECT_EQ(md.RecordCount(), 4);
    for (const VZFall& f : faelle) {
        if (f.bIstVZ != bIstVZ) continue;
        SCOPED_TRACE(f.knr);
        ASSERT_TRUE(md.Locate(QStringLiteral("KNR"), f.knr));
        EXPECT_EQ(md.FieldByName(QStringLiteral("ENR")).AsInteger(), f.enr);
        EXPECT_EQ(md.FieldByName(QStringLiteral("BK")).AsCurrency(), Currency::FromDouble(f.bk));
        EXPECT_EQ(md.FieldByName(QStringLiteral("BK_NETTO")).AsCurrency(), Currency::FromDouble(f.bkNetto));
        EXPECT_EQ(md.FieldByName(QStringLiteral("HK")).AsCurrency(), Currency::FromDouble(f.hk));
        EXPECT_EQ(md.FieldByName(QStringLiteral("HK_NETTO")).AsCurrency(), Currency::FromDouble(f.hkNetto));
        for (const char* feld :
             {"Hausgeld", "SonUml", "HG_IST", "HG_SOLL", "OFFENE_SONUML", "RL1", "RL1_NZ", "RL49"})
            EXPECT_EQ(md.FieldByName(QString::fromLatin1(feld)).AsCurrency(), Currency()) << feld;
    }
    EXPECT_DOUBLE_EQ(dlg.rGesSonuml.ToDouble(), 0);
    md.Close();
}

INSTANTIATE_TEST_SUITE_P(IstUndSoll, BeispielhausVZTest, ::testing::Bool());

} // namespace enginetest
