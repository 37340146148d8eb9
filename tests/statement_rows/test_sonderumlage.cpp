// The special levy of an owner's master row.

#include "ZeilenEnv.h"

#include "statement/uAbrZeilen.h"

namespace zeilentest {

class SonderumlageTest : public ZeilenTest {
protected:
    static constexpr int KNR_E = 200100; // owner of flat 1
    void SetUp() override {
        ZeilenTest::SetUp();
        Vars->iAbrTyp = 2;
        // Owner keys: 50 fixed shares (total 1000), 51 time-weighted (total 400), 52 with total 0.
        const struct {
            int k, art;
            double gesamt, anteil;
        } keys[] = {{50, 1, 1000, 100}, {51, 2, 400, 40}, {52, 2, 0, 10}};
        for (const auto& s : keys) {
            Vars->USchlList[s.k].SArt = SchlArtAusCode(s.art);
            Vars->USchlList[s.k].rGesamt = s.gesamt;
            lauf.rKontoAnteil[s.k] = s.anteil;
        }
        lauf.iAbrTage = 365;
        lauf.iIhrAbrTage = 73;
        lauf.rMwstSatz = 0.2;
        TIBDataSet& r = Main_DM->NKMasterIBDataSet;
        r.Append();
        r.FieldByName(QStringLiteral("ONR")).SetAsInteger(AbrFixture::ONR);
        r.FieldByName(QStringLiteral("KNR")).SetAsInteger(KNR_E);
    }
    void TearDown() override {
        Main_DM->NKMasterIBDataSet.Cancel();
        ZeilenTest::TearDown();
    }
    QVariant feld(const char* name) {
        return Main_DM->NKMasterIBDataSet.FieldByName(QString::fromLatin1(name)).Value();
    }
    void teile(std::array<int, 5> schl, std::array<double, 5> betrag) {
        lauf.Optionen.iSonderUmlageSchl = schl;
        for (size_t i = 0; i < betrag.size(); ++i)
            lauf.Optionen.rIstSonUmlageBetrag[i] = Currency::FromDouble(betrag[i]);
    }
};

// Parts by key: a fixed-share key counts the owner's days; a key with a house total of 0 and an
// invalid key charge nothing.
TEST_F(SonderumlageTest, AnteilNachSchluesseln) {
    teile({50, 51, 52, 0, 100}, {2000, 500, 300, 400, 100});
    lauf.Optionen.bWEGUST = true;
    mSonderumlageSchreiben(mitKontext(lauf));
    // Key 50: MyRound(100 / 1000 × 2000.00) = 200.00, × 73 / 365 = 40.00.
    // Key 51: MyRound(40 / 400 × 500.00) = 50.00. Keys 52 (total 0), 0 and 100 (invalid): nothing.
    // Share 90.00, net 90.00 / 1.2 = 75.00, VAT 15.00; the levy is the sum of the five amounts.
    EXPECT_DOUBLE_EQ(feld("SONUML_GESAMT").toDouble(), 3300);
    EXPECT_DOUBLE_EQ(feld("SONUML_ANTEIL").toDouble(), 90);
    EXPECT_NEAR(feld("SONUML_UST").toDouble(), 15, 1e-9);
}

// Without VAT charged the tax column is 0; a period without days charges no fixed-share part.
TEST_F(SonderumlageTest, OhneUstUndOhneTage) {
    teile({50, 51, 0, 0, 0}, {2000, 500, 0, 0, 0});
    lauf.iAbrTage = 0;
    mSonderumlageSchreiben(mitKontext(lauf));
    EXPECT_DOUBLE_EQ(feld("SONUML_ANTEIL").toDouble(), 50);
    EXPECT_DOUBLE_EQ(feld("SONUML_UST").toDouble(), 0);
}

// Taken from the payments (first amount −1): the owner's paid levy and its net amount.
TEST_F(SonderumlageTest, AusDenZahlungen) {
    teile({50, 0, 0, 0, 0}, {-1, 0, 0, 0, 0});
    lauf.Optionen.rGesSonuml = Currency::FromInt(5000);
    lauf.Optionen.bWEGUST = true;
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    vz.Append();
    vz.FieldByName(QStringLiteral("KNR")).SetAsInteger(KNR_E);
    vz.FieldByName(QStringLiteral("SonUml")).SetAsFloat(120);
    vz.FieldByName(QStringLiteral("SonUml_Netto")).SetAsFloat(100);
    vz.Post();
    mSonderumlageSchreiben(mitKontext(lauf));
    EXPECT_DOUBLE_EQ(feld("SONUML_GESAMT").toDouble(), 5000);
    EXPECT_DOUBLE_EQ(feld("SONUML_ANTEIL").toDouble(), 120);
    EXPECT_DOUBLE_EQ(feld("SONUML_UST").toDouble(), 20);
}

// A levy of 0, and a tenant statement, leave the columns untouched.
TEST_F(SonderumlageTest, KeineSonderumlage) {
    teile({50, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    mSonderumlageSchreiben(mitKontext(lauf));
    EXPECT_FALSE(feld("SONUML_GESAMT").isValid());
    teile({50, 0, 0, 0, 0}, {2000, 0, 0, 0, 0});
    Vars->iAbrTyp = 1;
    mSonderumlageSchreiben(mitKontext(lauf));
    EXPECT_FALSE(feld("SONUML_GESAMT").isValid());
    EXPECT_FALSE(feld("SONUML_ANTEIL").isValid());
}

} // namespace zeilentest
