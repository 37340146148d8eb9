// Key totals and per-account shares on variations of the example house.

#include "EngineEnv.h"

#include <cmath>

namespace enginetest {

using SchluesselTest = EngineTest;

class SchluesselFixture : public EngineTest {
protected:
    void kostenkonto(int knr, int k) {
        exec(QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, "
                            "KBEW, KKLASSE, "
                            "EA) values (500, %1, 'Konto %1', 1, %2, -1, 10000, 'J', 1, 1)")
                 .arg(knr)
                 .arg(k));
    }
    void schluessel(int k, int art, const char* bez = "Schlüssel") {
        exec(QStringLiteral("insert into %1 (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
                            "(gen_id(%2, 1), %3, 500, '%4', 'E', %5, 'N', 'N', 0)")
                 .arg(k <= 49 ? QStringLiteral("BUSCHLU") : QStringLiteral("EUSCHLU"),
                      k <= 49 ? QStringLiteral("BUSCHLU_LFDNR_GEN") : QStringLiteral("EUSCHLU_LFDNR_GEN"))
                 .arg(k)
                 .arg(QString::fromUtf8(bez))
                 .arg(art));
    }
    void anteil(int knr, int k, double r) {
        exec(QStringLiteral("update ANTEILE set S%1 = %2 where ONR = 500 and KNR = %3")
                 .arg(k)
                 .arg(r, 0, 'f', 4)
                 .arg(knr));
    }
};

// ---- persons ------------------------------------------------------------------------------------------

TEST_F(SchluesselFixture, PersonenWechselnImJahr) {
    // A: 2 persons from 01.01., 3 from 01.07.2023: 181 x 2 + 184 x 3 = 362 + 552 = 914.
    exec(QStringLiteral(
        "insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values (gen_id(PERSONEN_LFNR_GEN, 1), "
        "500, 100100, '2023-07-01', 3, 1)"));
    // C: a change after the period end adds nothing (its interval starts after the statement end).
    exec(QStringLiteral(
        "insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values (gen_id(PERSONEN_LFNR_GEN, 1), "
        "500, 100200, '2024-02-01', 5, 1)"));
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(2), 914 + 90 + 734 + 365); // 2103
    teil();
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_A, QStringLiteral("S2")).toDouble(), 914);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_C, QStringLiteral("S2")).toDouble(), 734);
}

TEST_F(SchluesselFixture, PersonentageNachPersonentyp) {
    // Key 48 counts person type 2: A has 1 such person from 01.01., B 2 (to 31.03.: 90 days).
    schluessel(48, 2, "Personentage");
    kostenkonto(40001, 48);
    exec(QStringLiteral(
        "insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values (gen_id(PERSONEN_LFNR_GEN, 1), "
        "500, 100100, '2023-01-01', 1, 2)"));
    exec(QStringLiteral(
        "insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values (gen_id(PERSONEN_LFNR_GEN, 1), "
        "500, 100201, '2023-01-01', 2, 2)"));
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(48), 365 + 180); // 1 x 365 + 2 x 90
    EXPECT_DOUBLE_EQ(rGesamt(2), 1919);       // type 1 persons unchanged
    teil();
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_A, QStringLiteral("S48")).toDouble(), 365);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_B, QStringLiteral("S48")).toDouble(), 180);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_C, QStringLiteral("S48")).toDouble(), 0);
}

// ---- meters installed or removed inside the period ------------------------------------------------------

struct ZaehlerFall {
    const char* name;
    int enr;                     // flat whose meter changes
    const char *einbau, *ausbau; // nullptr = empty
    double gesamt;               // house total of key 7
    int knr;                     // account whose share is checked
    double anteil;
};

class ZaehlerTest : public SchluesselFixture, public ::testing::WithParamInterface<ZaehlerFall> {};

TEST_P(ZaehlerTest, ZaehlerZaehltNurWennErImZeitraumEingebautWar) {
    const ZaehlerFall& f = GetParam();
    auto dat = [](const char* s) {
        return s ? QStringLiteral("'%1'").arg(QString::fromLatin1(s)) : QStringLiteral("null");
    };
    exec(QStringLiteral(
             "update ZAEHLERSTAMM set EINBAUDATUM = %1, AUSSBAUDATUM = %2 where ONR = 500 and ENR = %3")
             .arg(dat(f.einbau), dat(f.ausbau))
             .arg(f.enr));
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(7), f.gesamt);
    teil();
    EXPECT_DOUBLE_EQ(share(f.knr, QStringLiteral("S7")).toDouble(), f.anteil);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ZaehlerTest,
    ::testing::Values(
        // Flat 1 (A, 40 m³; house 100 with it, 60 without).
        ZaehlerFall{"EingebautAmErstenTag", 1, "2023-01-01", nullptr, 100, 100100, 40},
        ZaehlerFall{"EingebautAmLetztenTag", 1, "2023-12-31", nullptr, 100, 100100, 40},
        ZaehlerFall{"EingebautNachDemZeitraum", 1, "2024-01-01", nullptr, 60, 100100, 0},
        ZaehlerFall{"AusgebautAmErstenTag", 1, "2020-01-01", "2023-01-01", 60, 100100, 0},
        ZaehlerFall{"AusgebautAmZweitenTag", 1, "2020-01-01", "2023-01-02", 100, 100100, 40},
        ZaehlerFall{"AusgebautImVorjahr", 1, "2020-01-01", "2022-12-31", 60, 100100, 0},
        ZaehlerFall{"OhneDaten", 1, nullptr, nullptr, 100, 100100, 40},
        // Flat 2 gets its meter on 01.04.: the house counts both readings (10 + 30), the former
        // tenant (own period to 31.03.) none of them, the new tenant his 30.
        ZaehlerFall{"EingebautZumMieterwechselAlterMieter", 2, "2023-04-01", nullptr, 100, 100201, 0},
        ZaehlerFall{"EingebautZumMieterwechselNeuerMieter", 2, "2023-04-01", nullptr, 100, 100200, 30},
        // Flat 2's meter removed on 01.04.: the new tenant's period starts that day, his readings drop out.
        ZaehlerFall{"AusgebautZumMieterwechselNeuerMieter", 2, "2020-01-01", "2023-04-01", 100, 100200, 0},
        ZaehlerFall{"AusgebautZumMieterwechselAlterMieter", 2, "2020-01-01", "2023-04-01", 100, 100201, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchluesselFixture, ZaehlerstaendeAusgewaehlterKontenZaehlenNichtImGesamtwert) {
    // Mark 2 (selected) on all accounts: the meter total counts marks 1 and 3 only.
    gesamt(2);
    EXPECT_DOUBLE_EQ(rGesamt(7), 0);
    EXPECT_DOUBLE_EQ(rGesamt(3), 200);
    EXPECT_DOUBLE_EQ(rGesamt(2), 1919);
}

// ---- a key total of 0 ------------------------------------------------------------------------------------

TEST_F(SchluesselFixture, GesamtwertNullBelastetKeinenAnteil) {
    // Key 5 "Punkte" (type 1) is used, but no flat carries points: total 0, every share 0, and the
    // fraction of the total that a line would charge is 0 (not infinite, not NaN).
    schluessel(5, 1, "Punkte");
    kostenkonto(40001, 5);
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(5), 0);
    teil();
    for (int knr : {AbrFixture::KNR_A, AbrFixture::KNR_B, AbrFixture::KNR_C, AbrFixture::KNR_D}) {
        const double s = share(knr, QStringLiteral("S5")).toDouble();
        EXPECT_DOUBLE_EQ(s, 0) << knr;
        const double quote = AbrEngine->mAnteilQuote(s, rGesamt(5));
        EXPECT_TRUE(std::isfinite(quote));
        EXPECT_DOUBLE_EQ(quote, 0);
    }
    // Even a share against a total of 0 charges nothing.
    EXPECT_DOUBLE_EQ(AbrEngine->mAnteilQuote(3, 0), 0);
}

// ---- rounding of totals and shares ------------------------------------------------------------------------

class RundungTest : public SchluesselFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RundungTest, GesamtwerteNachKommastellen) {
    const int nk = GetParam();
    Vars->iAbrNachkommastellen = nk;
    // Type 1: 50.1234 + 70 + 80 = 200.1234 -> rounded to nk places always.
    anteil(AbrFixture::KNR_A, 3, 50.1234);
    // Type 3 (value per account): 0.1234 + 0.1111 = 0.2345 -> rounded to 2 places only when nk = 2.
    schluessel(10, 3, "Festbetrag");
    kostenkonto(40001, 10);
    anteil(AbrFixture::KNR_A, 10, 0.1234);
    anteil(AbrFixture::KNR_C, 10, 0.1111);
    // Type 4: flat 3's factor 0.3333: (310 - 300) x 0.3333 = 3.333; house 40 + 10 + 30 + 3.333 = 83.333.
    exec(QStringLiteral("update ZAEHLERSTAMM set ZUMRECH = 0.3333 where ONR = 500 and ENR = 3"));
    gesamt();
    if (nk == 2) {
        EXPECT_DOUBLE_EQ(rGesamt(3), 200.12);
        EXPECT_DOUBLE_EQ(rGesamt(10), 0.23);
        EXPECT_DOUBLE_EQ(rGesamt(7), 83.33);
    } else {
        EXPECT_DOUBLE_EQ(rGesamt(3), 200.123);
        EXPECT_NEAR(rGesamt(10), 0.2345, 1e-12);
        EXPECT_NEAR(rGesamt(7), 83.333, 1e-9);
    }
    teil();
    // Shares are stored rounded to nk places: 3.333 -> 3.33 / 3.333; 50.1234 -> 50.12 / 50.123.
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_D, QStringLiteral("S7")).toDouble(), nk == 2 ? 3.33 : 3.333);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_A, QStringLiteral("S3")).toDouble(), nk == 2 ? 50.12 : 50.123);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_A, QStringLiteral("S10")).toDouble(), nk == 2 ? 0.12 : 0.123);
}

INSTANTIATE_TEST_SUITE_P(Nachkommastellen, RundungTest, ::testing::Values(2, 3));

// ---- time-weighted keys other than persons
// ------------------------------------------------------------------

TEST_F(SchluesselFixture, ZeitgewichteterWertJeKonto) {
    // Key 30 "x Tage" (type 2): A 1.5, B 1, C 2, D 0.
    schluessel(30, 2, "x Tage");
    kostenkonto(40001, 30);
    anteil(AbrFixture::KNR_A, 30, 1.5);
    anteil(AbrFixture::KNR_B, 30, 1);
    anteil(AbrFixture::KNR_C, 30, 2);
    gesamt();
    // Tenancies clipped to 2023: A 365 x 1.5 + B 90 x 1 + C 275 x 2 + D 365 x 0 = 547.5 + 90 + 550 = 1187.5.
    EXPECT_DOUBLE_EQ(rGesamt(30), 1187.5);
    teil();
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_A, QStringLiteral("S30")).toDouble(), 547.5);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_B, QStringLiteral("S30")).toDouble(), 90);
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_C, QStringLiteral("S30")).toDouble(), 550);
}

struct MietzeitFall {
    const char* name;
    const char *beginn, *ende; // B's tenancy (nullptr = open)
    double beitrag;            // B's part of the total (value 1 per day)
};

class MietzeitTest : public SchluesselFixture, public ::testing::WithParamInterface<MietzeitFall> {};

TEST_P(MietzeitTest, MietzeitAnDenRaendernDesZeitraums) {
    const MietzeitFall& f = GetParam();
    schluessel(30, 2, "x Tage");
    kostenkonto(40001, 30);
    anteil(AbrFixture::KNR_B, 30, 1);
    auto dat = [](const char* s) {
        return s ? QStringLiteral("'%1'").arg(QString::fromLatin1(s)) : QStringLiteral("null");
    };
    exec(QStringLiteral("update BEWOHNER set VBEGINN = %1, VENDE = %2 where ONR = 500 and KNR = 100201")
             .arg(dat(f.beginn), dat(f.ende)));
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(30), f.beitrag);
}

INSTANTIATE_TEST_SUITE_P(Faelle, MietzeitTest,
                         ::testing::Values(MietzeitFall{"EndetAmErstenTag", "2018-01-01", "2023-01-01", 1},
                                           MietzeitFall{"EndetAmVortag", "2018-01-01", "2022-12-31", 0},
                                           MietzeitFall{"BeginntAmLetztenTag", "2023-12-31", nullptr, 1},
                                           MietzeitFall{"BeginntNachDemZeitraum", "2024-01-01", nullptr, 0},
                                           MietzeitFall{"OffenesEnde", "2023-10-01", nullptr, 92},
                                           MietzeitFall{"GanzesJahr", "2023-01-01", "2023-12-31", 365}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchluesselFixture, EigentuemerschluesselAufMieterkontoBleibtUngewichtet) {
    // Owners' key 60 (type 2) on the tenant account A: the share is the plain value 2.5, while the house
    // total weights every marked tenancy: 365 x 2.5 = 912.5.
    schluessel(60, 2, "Tage Eigent.");
    kostenkonto(40001, 60);
    anteil(AbrFixture::KNR_A, 60, 2.5);
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(60), 912.5);
    teil();
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_A, QStringLiteral("S60")).toDouble(), 2.5);
}

TEST_F(SchluesselFixture, UnbenutzterSchluesselHatGesamtwertNull) {
    // Key 4 has a row and S4 = 1 everywhere; once a cost account uses it, it counts the three flats.
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(4), 0);
    kostenkonto(40001, 4);
    gesamt();
    EXPECT_DOUBLE_EQ(rGesamt(4), 3);
}

TEST_F(SchluesselFixture, NurMarkierteKontenErhaltenAnteile) {
    // C not selected (mark 1): no ABRANTEILE row, and flat 2's area still reaches the former tenant B.
    AbrFixture::Mark(env->data(), 2);
    exec(QStringLiteral("update KONTEN set KABRECHNEN = 1 where ONR = 500 and KNR = 100200"));
    AbrFixture::SetContext();
    AbrEngine->mBerechne_Abrechnung_TeilAnteile(mAbrKontextAusVars(), AbrFixture::AbrVon(),
                                                AbrFixture::AbrBis(), AbrFixture::AbrBis(), 7, 7, false);
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ABRANTEILE where ID = 7")).toInt(), 3);
    EXPECT_FALSE(share(AbrFixture::KNR_C, QStringLiteral("KNR")).isValid());
    EXPECT_DOUBLE_EQ(share(AbrFixture::KNR_B, QStringLiteral("S3")).toDouble(), 70);
}

} // namespace enginetest
