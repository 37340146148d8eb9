// Advance payments per account beyond the example house's tenant run, and graduated amounts.

#include "EngineEnv.h"

namespace enginetest {

class VorauszahlungTest : public EngineTest {
protected:
    // Runs the step on the marked accounts and keeps the memory table open.
    void fuellen(bool bIstVZ) {
        TdxMemData& md = Main_DM->dxMemDataVZ;
        md.Close();
        md.Open();
        AbrEngine->mABR_Fill_VZ_MemData_Check_RL(mAbrKontextAusVars(), dlg, AbrFixture::AbrVon(),
                                                 AbrFixture::AbrBis(), bIstVZ, false, false);
    }
    Currency feld(int knr, const char* name) {
        TdxMemData& md = Main_DM->dxMemDataVZ;
        EXPECT_TRUE(md.Locate(QStringLiteral("KNR"), knr)) << knr;
        return md.FieldByName(QString::fromLatin1(name)).AsCurrency();
    }
    static Currency c(double r) { return Currency::FromDouble(r); }
    void buchung(int ksoll, int khaben, double r, int gn, int opnr = 0, int knrop = 0, int artop = 0) {
        exec(QStringLiteral(
                 "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, "
                 "TEXT, GN, OPNR, KNROP, ARTOP) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, %1, 500, %2, %3, 0, "
                 "'2023-05-01', '2023-05-01', 'Test', %4, %5, %6, %7)")
                 .arg(ksoll)
                 .arg(khaben)
                 .arg(r, 0, 'f', 2)
                 .arg(gn)
                 .arg(opnr ? QString::number(opnr) : QStringLiteral("null"),
                      knrop ? QString::number(knrop) : QStringLiteral("null"),
                      artop ? QString::number(artop) : QStringLiteral("null")));
    }
    // Owner kinds of the house: housing money 61000 (15), special levy 61010 (17), reserve position 1
    // as 61020 (110) and 61030 (115), and 61040 (590, no position of its own).
    void eigentuemerArten() {
        const int arten[][2] = {{61000, 15}, {61010, 17}, {61020, 110}, {61030, 115}, {61040, 590}};
        for (const auto& a : arten)
            exec(QStringLiteral(
                     "insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, MONAT, PRIOR, SOLL, MWSTSATZ, MWSTSATZ_G, "
                     "MWSTSATZ_P) values (500, 'Art %1', %2, %1, 0, 1, 1, 0, 0, 0)")
                     .arg(a[0])
                     .arg(a[1]));
        // Owner of flat 1 in the run.
        exec(QStringLiteral(
            "update KONTEN set KABRECHNEN = 1, IHRABRVON = '2023-01-01', IHRABRBIS = '2023-12-31' "
            "where ONR = 500 and KNR = 200100"));
        // Housing money owed 200.00, paid 150.00; special levy owed 300.00, paid 100.00; reserve 1 owed and
        // paid 60.00 (kind 110), paid 40.00 without a debit position and a settlement of 10.00 (kind 115);
        // 70.00 of kind 590.
        buchung(200100, 61000, 200.00, 0);
        buchung(1200, 200100, 150.00, 0, 0, 61000, 15);
        buchung(200100, 61010, 300.00, 0);
        buchung(1200, 200100, 100.00, 0, 0, 61010, 17);
        buchung(200100, 61020, 60.00, 0);
        buchung(1200, 200100, 60.00, 0, 0, 61020, 110);
        buchung(1200, 200100, 40.00, 0, 0, 61030, 115);
        buchung(1200, 200100, 10.00, 1, 0, 61030, 115);
        buchung(1200, 200100, 70.00, 0, 0, 61040, 590);
    }
    TAbrAuswDaten dlg;
};

TEST_F(VorauszahlungTest, NurMarkierteKontenErhaltenEineZeile) {
    // C outside the run (no mark): no row, its payments are skipped.
    AbrFixture::Mark(env->data(), 1);
    exec(QStringLiteral("update KONTEN set KABRECHNEN = null where ONR = 500 and KNR = 100200"));
    fuellen(true);
    TdxMemData& md = Main_DM->dxMemDataVZ;
    EXPECT_EQ(md.RecordCount(), 3);
    EXPECT_FALSE(md.Locate(QStringLiteral("KNR"), AbrFixture::KNR_C));
    EXPECT_EQ(feld(AbrFixture::KNR_A, "BK"), c(1200.00));
}

TEST_F(VorauszahlungTest, AusgleichVorjahrZaehltAbStatementTyp2) {
    // D's 25.00 for last year's arrears (GN 1, kind 11): left out in a tenant statement, counted for the
    // statement types above 1 (1428.00 + 25.00 = 1453.00 gross, 1200.00 + 25.00 net).
    AbrFixture::Mark(env->data(), 1);
    fuellen(true);
    EXPECT_EQ(feld(AbrFixture::KNR_D, "BK"), c(1428.00));
    Vars->iAbrTyp = 4;
    fuellen(true);
    EXPECT_EQ(feld(AbrFixture::KNR_D, "BK"), c(1453.00));
    EXPECT_EQ(feld(AbrFixture::KNR_D, "BK_NETTO"), c(1225.00));
    // Amounts owed ignore the payments and with them the settlement.
    fuellen(false);
    EXPECT_EQ(feld(AbrFixture::KNR_D, "BK"), c(1428.00));
    // Statement types below 1 add nothing paid.
    Vars->iAbrTyp = 0;
    fuellen(true);
    EXPECT_EQ(feld(AbrFixture::KNR_D, "BK"), Currency());
}

TEST_F(VorauszahlungTest, HausgeldSonderumlageUndRuecklagenDerEigentuemer) {
    eigentuemerArten();
    iObjektArt = TObjektArt::Eigentuemergemeinschaft; // owner accounts 200000..299999
    Vars->iAbrTyp = 4;
    fuellen(true);
    const int k = 200100;
    EXPECT_EQ(feld(k, "ENR").Raw(), Currency::FromInt(1).Raw());
    EXPECT_EQ(feld(k, "Hausgeld"), c(150.00));
    EXPECT_EQ(feld(k, "Hausgeld_Netto"), c(150.00));
    EXPECT_EQ(feld(k, "SonUml"), c(100.00));
    EXPECT_EQ(feld(k, "OFFENE_SONUML"), Currency()); // only set with amounts owed
    // Reserve position 1 from kinds 110 and 115: paid 60.00 + 40.00, owed 60.00, settlement 10.00.
    EXPECT_EQ(feld(k, "RL1"), c(100.00));
    EXPECT_EQ(feld(k, "RL1_Netto"), c(100.00));
    EXPECT_EQ(feld(k, "RL1_SOLL"), c(60.00));
    EXPECT_EQ(feld(k, "RL1_NZ"), c(10.00));
    EXPECT_EQ(feld(k, "RL2"), Currency());
    EXPECT_EQ(feld(k, "RL49"), Currency()); // kind 590 is ignored
    // Housing money and reserves summed: paid 150.00 + 100.00, owed 200.00 + 60.00.
    EXPECT_EQ(feld(k, "HG_IST"), c(250.00));
    EXPECT_EQ(feld(k, "HG_SOLL"), c(260.00));
    EXPECT_DOUBLE_EQ(AbrEngine->rEigHGIstGesamt.ToDouble(), 150.00);
    EXPECT_DOUBLE_EQ(AbrEngine->rEigHGSollGesamt.ToDouble(), 200.00);
    EXPECT_DOUBLE_EQ(AbrEngine->rEigRLIstGesamt.ToDouble(), 100.00);
    EXPECT_DOUBLE_EQ(AbrEngine->rEigRLSollGesamt.ToDouble(), 60.00);
    EXPECT_DOUBLE_EQ(dlg.rGesSonuml.ToDouble(), 100.00);
    EXPECT_DOUBLE_EQ(dlg.rGesSonuml_Netto.ToDouble(), 100.00);

    // Amounts owed: the special levy owed 300.00 with 300.00 - 100.00 still open.
    fuellen(false);
    EXPECT_EQ(feld(k, "Hausgeld"), c(200.00));
    EXPECT_EQ(feld(k, "SonUml"), c(300.00));
    EXPECT_EQ(feld(k, "OFFENE_SONUML"), c(200.00));
    EXPECT_EQ(feld(k, "RL1"), c(100.00)); // reserves do not follow the choice
    EXPECT_DOUBLE_EQ(dlg.rGesSonuml.ToDouble(), 300.00);
}

TEST_F(VorauszahlungTest, BewohnerVorauszahlungenImHausgeldNurMitHaken) {
    // Both sides in the run (house kind 2): with the visible, ticked box the residents' operating and
    // heating payments join the housing-money total: 150.00 + A's 1200.00 + 600.00.
    eigentuemerArten();
    AbrFixture::Mark(env->data(), 1);
    iObjektArt = TObjektArt::Sondereigentum;
    Vars->iAbrTyp = 4;
    dlg.HGBVZCheckBoxVisible = true;
    dlg.HGBVZCheckBox = true;
    exec(QStringLiteral(
        "update KONTEN set KABRECHNEN = null where ONR = 500 and KNR in (100201, 100200, 100300)"));
    fuellen(true);
    EXPECT_DOUBLE_EQ(AbrEngine->rEigHGIstGesamt.ToDouble(), 1950.00);
    dlg.HGBVZCheckBoxVisible = false;
    fuellen(true);
    EXPECT_DOUBLE_EQ(AbrEngine->rEigHGIstGesamt.ToDouble(), 150.00);
}

// ---- graduated advance payments ---------------------------------------------------------------------

TEST_F(EngineTest, StaffelDesStichtags) {
    // Position 1 (rent, in use): 100.00 from 01.01.2023, 120.00 from 01.07.2023, 130.00 from 01.01.2024.
    // Position 3: 80.00 and 90.00 both from 01.03.2023 (the larger wins). Position 5 is no kind of
    // the house (4 kinds): its 50.00 does not count.
    exec(QStringLiteral(
        "insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1, DATUM2, BETRAG2, DATUM3, BETRAG3) "
        "values (500, 100100, 1, '2023-07-01', 120.00, '2023-01-01', 100.00, '2024-01-01', 130.00)"));
    exec(QStringLiteral(
        "insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM4, BETRAG4, DATUM9, BETRAG9, DATUM10) values "
        "(500, 100100, 3, '2023-03-01', 90.00, '2023-03-01', 80.00, '2023-02-01')"));
    exec(QStringLiteral("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (500, 100100, 5, "
                        "'2023-01-01', 50.00)"));
    rZ_Typ rZ;
    rZDatum_Typ rZDatum;
    rZ.fill(Currency::FromInt(7));
    TAbrKontext K = mAbrKontextAusVars();
    K.iONR = 500;
    // 31.12.2023: 120.00 + 90.00 = 210.00.
    EXPECT_DOUBLE_EQ(AbrEngine->mHoleStaffelundVZ(K, 100100, rZ, rZDatum, QDate(2023, 12, 31), 1).ToDouble(), 210.00);
    EXPECT_DOUBLE_EQ(rZ[1].ToDouble(), 120.00);
    EXPECT_EQ(rZDatum[1], QDate(2023, 7, 1));
    EXPECT_DOUBLE_EQ(rZ[3].ToDouble(), 90.00);
    EXPECT_EQ(rZDatum[3], QDate(2023, 3, 1));
    EXPECT_DOUBLE_EQ(rZ[5].ToDouble(), 0);
    EXPECT_FALSE(rZDatum[5].isValid());
    EXPECT_DOUBLE_EQ(rZ[2].ToDouble(), 0);
    // 15.02.2023: only 100.00; with the divisor 0.5 halved to 50.00.
    EXPECT_DOUBLE_EQ(AbrEngine->mHoleStaffelundVZ(K, 100100, rZ, rZDatum, QDate(2023, 2, 15), 0.5).ToDouble(), 50.00);
    EXPECT_DOUBLE_EQ(rZ[3].ToDouble(), 0);
    // An amount that starts on the reference date is the current one: on 01.07.2023 120.00 + 90.00,
    // the day before 100.00 + 90.00.
    const struct {
        QDate stichtag;
        double summe, pos1;
    } tage[] = {{QDate(2023, 7, 1), 210.00, 120.00}, {QDate(2023, 6, 30), 190.00, 100.00}};
    for (const auto& t : tage) {
        SCOPED_TRACE(t.stichtag.toString().toStdString());
        EXPECT_DOUBLE_EQ(AbrEngine->mHoleStaffelundVZ(K, 100100, rZ, rZDatum, t.stichtag, 1).ToDouble(),
                         t.summe);
        EXPECT_DOUBLE_EQ(rZ[1].ToDouble(), t.pos1);
    }
    // Before the first date: nothing.
    EXPECT_DOUBLE_EQ(AbrEngine->mHoleStaffelundVZ(K, 100100, rZ, rZDatum, QDate(2022, 12, 31), 1).ToDouble(), 0);
    // Another account has no amounts.
    EXPECT_DOUBLE_EQ(AbrEngine->mHoleStaffelundVZ(K, 100200, rZ, rZDatum, QDate(2023, 12, 31), 1).ToDouble(), 0);
}

} // namespace enginetest
