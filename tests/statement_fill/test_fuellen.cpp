// Preparation and fill run on the example house 500, against figures worked out by hand.
//
// The house (tests/support/AbrFixture.h), period 2023 = 365 days, all four accounts chosen:
//   A 100100 365 days, B 100201 (former resident of flat 2) 90 days, C 100200 275 days, D 100300 365.
//   40000 Gartenarbeiten 1200.00 by key 3 "Wohnfläche" (type 1: share × own days / 365), total
//         50 + 70 + 80 = 200 (base accounts); B carries flat 2's 70.
//   40004 Müllbeseitigung 1919.00 by key 2 "Personentage" (type 2), total 1919 PxT:
//         A 730, B 90, C 734, D 365 — one euro per person-day.
//   40020 Wasser/Abwasser 500.00 by key 7 "Verbrauch" (meters, type 4), total 100 m³:
//         A 40, B 10, C 30, D 20 — five euros per m³.
//   Own heating (HEIZEXTERN 'N', 800.00): the heating line takes the HEIZK shares A 300, B 50, C 200, D 250.
//   Paid advances (BKVZ / HKVZ): A 1200 / 600, B 240 / 80, C 810 / 540, D 1428 / 714.
//
// Cost lines, no VAT shown:
//   Garten A 1200 × 50/200                = 300.00
//          B 1200 × 70/200 × 90/365       = 103.5616 → 103.56
//          C 1200 × 70/200 × 275/365      = 316.4384 → 316.44
//          D 1200 × 80/200                = 480.00            (sum 1200.00)
//   Müll   A 730.00  B 90.00  C 734.00  D 365.00               (sum 1919.00)
//   Wasser A 200.00  B 50.00  C 150.00  D 100.00               (sum 500.00)
//   BKANT  A 1230.00, B 243.56, C 1200.44, D 945.00            (sum 3619.00)

#include "FillEnv.h"

#include "core/mDM_2.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace filltest {

namespace {

// Dora Dierks GmbH does not show VAT …
void ohneUst(TestDatabase& db) {
    db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500 and KNR = 100300"));
}
// … or shows 19 % (rate number 1 of the settings row).
void mitUst(TestDatabase& db) {
    db.exec(QStringLiteral(
        "update BEWOHNER set BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 500 and KNR = 100300"));
}
// A fourth flat of 60 m² without a tenant: key 3 totals 260, and 60/260 of the garden stays uncharged.
void leerstand(TestDatabase& db) {
    ohneUst(db);
    db.exec(QStringLiteral(
        "insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (500, 4, 100400, 200400, "
        "'Wohnung', 'Souterrain')"));
    db.exec(QStringLiteral("update ANTEILE set S3 = 60 where ONR = 500 and KNR = 100400"));
}
// The garden split 30 % by living area, 70 % by person-days.
void zweiSchluessel(TestDatabase& db) {
    ohneUst(db);
    db.exec(QStringLiteral(
        "update KONTEN set KUSCHLPROZ1 = 3000, KUSCHLNR2 = 2, KUSCHLPROZ2 = 7000 where ONR = 500 "
        "and KNR = 40000"));
}

struct Zeile {
    int knr;
    const char* kanrs;
    const char* namensEnde; // end of KNAME for the slots of a two-key account, else empty
    double kanteil;
};
struct Stamm {
    int knr;
    double bkant, hkant, bkvz, hkvz, bkerg, hkerg, geserg;
};
struct Fall {
    const char* name;
    void (*vorher)(TestDatabase&);
    std::vector<Zeile> zeilen;
    std::vector<Stamm> stamm;
    bool bVollVerteilt; // no vacant unit: every cost account is charged in full
};

void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.name;
}

const std::vector<Zeile> kGrundZeilen = {
    {A, "40000", "", 300.00}, {B, "40000", "", 103.56}, {C, "40000", "", 316.44}, {D, "40000", "", 480.00},
    {A, "40004", "", 730.00}, {B, "40004", "", 90.00},  {C, "40004", "", 734.00}, {D, "40004", "", 365.00},
    {A, "40020", "", 200.00}, {B, "40020", "", 50.00},  {C, "40020", "", 150.00}, {D, "40020", "", 100.00},
};

// Results: BKERG = BKVZ − BKANT, HKERG = HKVZ − HKANT, GESERG = BKERG + HKERG.
const std::vector<Stamm> kGrundStamm = {
    {A, 1230.00, 300, 1200, 600, -30.00, 300, 270.00},
    {B, 243.56, 50, 240, 80, -3.56, 30, 26.44},
    {C, 1200.44, 200, 810, 540, -390.44, 340, -50.44},
    {D, 945.00, 250, 1428, 714, 483.00, 464, 947.00},
};

const Fall kFaelle[] = {
    {"OhneUst", ohneUst, kGrundZeilen, kGrundStamm, true},
    // D shows 19 %: the net share times 1.19 — Garten 480.00 × 1.19 = 571.20, Müll 365.00 × 1.19 =
    // 434.35, Wasser 100.00 × 1.19 = 119.00; BKANT 1124.55, BKERG 1428 − 1124.55 = 303.45. The heating
    // line keeps the gross 250.00 of the heating statement.
    {"MitUst",
     mitUst,
     {{A, "40000", "", 300.00},
      {D, "40000", "", 571.20},
      {D, "40004", "", 434.35},
      {D, "40020", "", 119.00},
      {C, "40004", "", 734.00}},
     {kGrundStamm[0], kGrundStamm[1], kGrundStamm[2], {D, 1124.55, 250, 1428, 714, 303.45, 464, 767.45}},
     false},
    // Key 3 totals 260: A 1200 × 50/260 = 230.769 → 230.77; B 1200 × 70/260 × 90/365 = 79.662 → 79.66;
    // C 1200 × 70/260 × 275/365 = 243.414 → 243.41; D 1200 × 80/260 = 369.231 → 369.23 (923.07 of 1200).
    {"Leerstand",
     leerstand,
     {{A, "40000", "", 230.77},
      {B, "40000", "", 79.66},
      {C, "40000", "", 243.41},
      {D, "40000", "", 369.23},
      {A, "40004", "", 730.00},
      {D, "40020", "", 100.00}},
     {{A, 1160.77, 300, 1200, 600, 39.23, 300, 339.23},
      {B, 219.66, 50, 240, 80, 20.34, 30, 50.34},
      {C, 1127.41, 200, 810, 540, -317.41, 340, 22.59},
      {D, 834.23, 250, 1428, 714, 593.77, 464, 1057.77}},
     false},
    // 30 % of 1200 = 360 by living area: A 90.00; B 360 × 0.35 × 90/365 = 31.068 → 31.07;
    // C 126 × 275/365 = 94.932 → 94.93; D 144.00 (sum 360.00).
    // 70 % = 840 by person-days: A 840 × 730/1919 = 319.541 → 319.54; B 840 × 90/1919 = 39.396 → 39.40;
    // C 840 × 734/1919 = 321.292 → 321.29; D 840 × 365/1919 = 159.771 → 159.77 (sum 840.00).
    // BKANT: A 90 + 319.54 + 730 + 200 = 1339.54; B 31.07 + 39.40 + 90 + 50 = 210.47;
    //        C 94.93 + 321.29 + 734 + 150 = 1300.22; D 144 + 159.77 + 365 + 100 = 768.77.
    {"ZweiSchluessel",
     zweiSchluessel,
     {{A, "40000", "(1) 30,00%", 90.00},
      {B, "40000", "(1) 30,00%", 31.07},
      {C, "40000", "(1) 30,00%", 94.93},
      {D, "40000", "(1) 30,00%", 144.00},
      {A, "40000", "(2) 70,00%", 319.54},
      {B, "40000", "(2) 70,00%", 39.40},
      {C, "40000", "(2) 70,00%", 321.29},
      {D, "40000", "(2) 70,00%", 159.77},
      {B, "40004", "", 90.00}},
     {{A, 1339.54, 300, 1200, 600, -139.54, 300, 160.46},
      {B, 210.47, 50, 240, 80, 29.53, 30, 59.53},
      {C, 1300.22, 200, 810, 540, -490.22, 340, -150.22},
      {D, 768.77, 250, 1428, 714, 659.23, 464, 1123.23}},
     true},
};

} // namespace

class BeispielhausFuellenTest : public FillTest, public ::testing::WithParamInterface<Fall> {};

TEST_P(BeispielhausFuellenTest, KostenzeilenUndStammzeilen) {
    const Fall& f = GetParam();
    aufbauen(f.vorher);
    abrechnen(optionen());

    for (const Zeile& z : f.zeilen) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(z.knr).arg(z.kanrs, z.namensEnde).toStdString());
        EXPECT_NEAR(kanteil(z.knr, QString::fromLatin1(z.kanrs), QString::fromUtf8(z.namensEnde)), z.kanteil,
                    0.001);
    }
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKMASTER where ONR = 500")), 4);
    for (const Stamm& s : f.stamm) {
        SCOPED_TRACE(s.knr);
        EXPECT_NEAR(master(s.knr, "BKANT"), s.bkant, 0.001);
        EXPECT_NEAR(master(s.knr, "HKANT"), s.hkant, 0.001);
        EXPECT_NEAR(master(s.knr, "BKVZ"), s.bkvz, 0.001);
        EXPECT_NEAR(master(s.knr, "HKVZ"), s.hkvz, 0.001);
        EXPECT_NEAR(master(s.knr, "BKERG"), s.bkerg, 0.001);
        EXPECT_NEAR(master(s.knr, "HKERG"), s.hkerg, 0.001);
        EXPECT_NEAR(master(s.knr, "GESERG"), s.geserg, 0.001);
        // House totals: 1200 + 1919 + 500 operating costs; no heating cost account, the own 800.00.
        EXPECT_NEAR(master(s.knr, "BKGES"), 3619.00, 0.001);
        EXPECT_NEAR(master(s.knr, "HKGES"), 800.00, 0.001);
    }

    // Every account's lines add up to its allocable amount (gross), within a cent per line.
    if (f.bVollVerteilt) {
        for (const char* kanrs : {"40000", "40004", "40020"}) {
            SCOPED_TRACE(kanrs);
            const QString k = QString::fromLatin1(kanrs);
            const double rUml =
                zahl(QStringLiteral("select OPBETRAG from KONTEN where ONR = 500 and KNR = %1").arg(k));
            const double rSumme = zahl(
                QStringLiteral("select sum(KANTEIL) from NKDETAIL where ONR = 500 and KANRS = '%1'").arg(k));
            const int n = anzahl(
                QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KANRS = '%1'").arg(k));
            EXPECT_GE(n, 4);
            EXPECT_NEAR(rSumme, rUml, 0.01 * n);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Beispielhaus, BeispielhausFuellenTest, ::testing::ValuesIn(kFaelle),
                         [](const auto& info) { return std::string(info.param.name); });

// With a vacant unit the accounts' lines carry only the tenants' part: 923.07 of the 1200.00 garden
// (the vacant 60/260 = 276.92 stays with the landlord), the other accounts in full.
TEST_F(FillTest, LeerstandBleibtUnverteilt) {
    aufbauen(leerstand);
    abrechnen(optionen());
    EXPECT_NEAR(zahl(QStringLiteral("select sum(KANTEIL) from NKDETAIL where ONR = 500 and KANRS = '40000'")),
                923.07, 0.001);
    EXPECT_NEAR(zahl(QStringLiteral("select sum(KANTEIL) from NKDETAIL where ONR = 500 and KANRS = '40004'")),
                1919, 0.001);
    // The vacant flat gets no statement.
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKMASTER where ONR = 500 and KNR = 100400")), 0);
}

// The VAT-showing resident: net share in NETTO6, gross in KANTEIL; the master row shows 19 % and
// the VAT of the shares: S = 1124.55 + 250 = 1374.55, S − S / 1.19 = 219.466 → 219.47.
TEST_F(FillTest, UmsatzsteuerDesGewerbemieters) {
    aufbauen(mitUst);
    abrechnen(optionen());
    EXPECT_NEAR(zahl(QStringLiteral(
                    "select NETTO6 from NKDETAIL where ONR = 500 and KNR = 100300 and KANRS = '40000'")),
                480.00, 0.001);
    EXPECT_NEAR(
        zahl(QStringLiteral("select KBRUTTOANTEIL from NKDETAIL where ONR = 500 and KNR = 100300 and KANRS = "
                            "'40000'")),
        480.00, 0.001);
    EXPECT_NEAR(master(D, "MWSTAUS"), 19, 0.001);
    EXPECT_NEAR(master(D, "NKANTUST"), 219.47, 0.001);
    // Residents who do not show VAT: no rate, no VAT, no NETTO6.
    EXPECT_NEAR(master(A, "MWSTAUS"), 0, 0.001);
    EXPECT_NEAR(master(A, "NKANTUST"), 0, 0.001);
    EXPECT_FALSE(
        scalar(QStringLiteral("select NETTO6 from NKDETAIL where ONR = 500 and KNR = 100100 and KANRS = "
                              "'40000'"))
            .isValid());
}

// ---- credit/arrears list ------------------------------------------------------------------------

// KOSTEN = BKANT + HKANT, VZ = BKVZ + HKVZ (the payments are gross like the shares, also for a
// resident showing VAT), GESERG = VZ − KOSTEN: the master row's result.
TEST_F(FillTest, GuthabenUndNachzahlungen) {
    aufbauen(mitUst);
    abrechnen(optionen());
    const struct {
        int knr;
        double kosten, vz, geserg;
    } rows[] = {
        {A, 1530.00, 1800.00, 270.00}, // 1230 + 300; 1200 + 600
        {B, 293.56, 320.00, 26.44},    // 243.56 + 50; 240 + 80
        {C, 1400.44, 1350.00, -50.44}, // 1200.44 + 200; 810 + 540
        {D, 1374.55, 2142.00, 767.45}, // 1124.55 + 250; 1428 + 714; 2142 − 1374.55
    };
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKGUTNA where ONR = 500")), 4);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.knr);
        auto col = [&](const char* c) {
            return zahl(QStringLiteral("select %1 from NKGUTNA where ONR = 500 and KNR = %2")
                            .arg(QString::fromLatin1(c))
                            .arg(r.knr));
        };
        EXPECT_NEAR(col("KOSTEN"), r.kosten, 0.001);
        EXPECT_NEAR(col("VZ"), r.vz, 0.001);
        EXPECT_NEAR(col("GESERG"), r.geserg, 0.001);
        EXPECT_EQ(static_cast<int>(col("STATUS")), -1); // paid advances
    }
    // The run leaves the arrears list on its usual selection.
    EXPECT_TRUE(DM_2->NKNachzIBDataSet.SelectSQL().contains(QStringLiteral("GesErg<=0")));
}

// A resident whose costs equal the advances gets no credit/arrears row.
TEST_F(FillTest, AusgeglichenesKontoOhneGuthabenzeile) {
    // A's advances 1230.00 / 300.00 equal the shares: 12 × 102.50 and 12 × 25.00.
    aufbauen([](TestDatabase& db) {
        ohneUst(db);
        db.exec(
            QStringLiteral("update BUCHUNG set BETRAG = 102.50 where ONRHABEN = 500 and KHABEN = 100100 and "
                           "ARTOP = 11"));
        db.exec(
            QStringLiteral("update BUCHUNG set BETRAG = 25.00 where ONRHABEN = 500 and KHABEN = 100100 and "
                           "ARTOP = 12"));
    });
    abrechnen(optionen());
    EXPECT_NEAR(master(A, "GESERG"), 0, 0.001);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKGUTNA where ONR = 500 and KNR = 100100")), 0);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKGUTNA where ONR = 500")), 3);
}

// ---- new advance payments ---------------------------------------------------------------------------

// Monthly share = share / own days × 365 / 12, rounded up to the step:
//   BK: A 1230 / 365 × 365/12 = 102.50; C 1200.44 / 275 × 365/12 = 132.776; D 945 / 365 × 365/12 = 78.75;
//       B (former) 243.56 / 90 × 365/12 = 82.314.
//   HK: A 300/12 = 25.00; D 250/12 = 20.833; B (former, plain) 50 / 90 × 365/12 = 16.898;
//       C moved in on 01.04.: degree days April–December 80 + 40 + 13.33 + 13.33 + 13.34 + 30 + 80 +
//       120 + 160 = 550, 200 / 550 × 1000 / 12 = 30.303.
struct Rundung {
    int iRunden;
    double bkA, bkB, bkC, bkD, hkA, hkB, hkC, hkD;
};

void PrintTo(const Rundung& r, std::ostream* os) {
    *os << "Stufe " << r.iRunden;
}

class NeueVorauszahlungTest : public FillTest, public ::testing::WithParamInterface<Rundung> {};

TEST_P(NeueVorauszahlungTest, GerundetAufDieStufe) {
    const Rundung& r = GetParam();
    aufbauen(ohneUst);
    abrechnen(optionen(r.iRunden));
    const struct {
        int knr;
        double bk, hk;
        bool bAnpassung; // current residents only (account ending in 00)
    } rows[] = {
        {A, r.bkA, r.hkA, true}, {B, r.bkB, r.hkB, false}, {C, r.bkC, r.hkC, true}, {D, r.bkD, r.hkD, true}};
    for (const auto& x : rows) {
        SCOPED_TRACE(x.knr);
        EXPECT_NEAR(master(x.knr, "BKNEUVZ"), x.bk, 0.001);
        EXPECT_NEAR(master(x.knr, "HKNEUVZ"), x.hk, 0.001);
        auto anpass = [&](int art) {
            return scalar(
                QStringLiteral("select BETRAG from NKANPASS where ONR = 500 and KNR = %1 and ART = %2")
                    .arg(x.knr)
                    .arg(art));
        };
        if (x.bAnpassung) {
            EXPECT_NEAR(anpass(1).toDouble(), x.bk, 0.001);
            EXPECT_NEAR(anpass(2).toDouble(), x.hk, 0.001);
        } else {
            EXPECT_FALSE(anpass(1).isValid());
            EXPECT_FALSE(anpass(2).isValid());
        }
    }
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKANPASS where ONR = 500")), 6);
}

INSTANTIATE_TEST_SUITE_P(Stufen, NeueVorauszahlungTest,
                         ::testing::Values(Rundung{10, 110, 90, 140, 80, 30, 20, 40, 30},
                                           Rundung{5, 105, 85, 135, 80, 25, 20, 35, 25},
                                           Rundung{1, 103, 83, 133, 79, 25, 17, 31, 21},
                                           // unrounded, stored with two decimals
                                           Rundung{0, 102.50, 82.31, 132.78, 78.75, 25.00, 16.90, 30.30,
                                                   20.83}),
                         [](const auto& info) { return "Stufe" + std::to_string(info.param.iRunden); });

// ---- numbering, rent-loss risk, repeated run -----------------------------------------------------------

// Statements are numbered in account order, skipping 4: 100100 → 1, 100200 → 2, 100201 → 3, 100300 → 5.
TEST_F(FillTest, AbrechnungsnummernUeberspringenVier) {
    aufbauen(ohneUst);
    abrechnen(optionen());
    const struct { int knr, abrnr; } rows[] = {{A, 1}, {C, 2}, {B, 3}, {D, 5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.knr);
        // Cost lines and the heating line of a statement carry its number.
        EXPECT_EQ(
            anzahl(QStringLiteral("select min(ABRNR) from NKDETAIL where ONR = 500 and KNR = %1").arg(r.knr)),
            r.abrnr);
        EXPECT_EQ(
            anzahl(QStringLiteral("select max(ABRNR) from NKDETAIL where ONR = 500 and KNR = %1").arg(r.knr)),
            r.abrnr);
    }
    EXPECT_EQ(anzahl(QStringLiteral("select count(distinct ABRNR) from NKDETAIL where ONR = 500")), 4);
}

// The rent-loss risk needs the settings row's VERWWWW = 'J' and the account's MAWAGNIS = 'J'; it is
// then taken on the operating-cost share only: A 1230.00 × 2 % = 24.60, BKERG 1200 − 1254.60.
TEST_F(FillTest, MietausfallwagnisNurMitSchalter) {
    for (const char* schalter : {"J", "N"}) {
        SCOPED_TRACE(schalter);
        aufbauen([schalter](TestDatabase& db) {
            ohneUst(db);
            db.exec(QStringLiteral("update STATUS set VERWWWW = '%1' where NR = 1")
                        .arg(QString::fromLatin1(schalter)));
            db.exec(QStringLiteral("update KONTEN set MAWAGNIS = 'J' where ONR = 500 and KNR = 100100"));
        });
        abrechnen(optionen());
        const bool bAn = QString::fromLatin1(schalter) == QStringLiteral("J");
        EXPECT_NEAR(master(A, "MAWAGNIS"), bAn ? 24.60 : 0, 0.001);
        EXPECT_NEAR(master(A, "BKERG"), bAn ? -54.60 : -30.00, 0.001);
        EXPECT_NEAR(master(A, "HKERG"), 300.00, 0.001);
        EXPECT_NEAR(master(C, "MAWAGNIS"), 0, 0.001); // C's account has no rent-loss mark
        TearDown();
    }
}

// A second confirmation replaces the results: the same rows once.
TEST_F(FillTest, ZweiterLaufErsetztDieErgebnisse) {
    aufbauen(ohneUst);
    abrechnen(optionen());
    const int nDetail = anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500"));
    // 3 cost lines and a heating line for each of the 4 accounts.
    EXPECT_EQ(nDetail, 16);
    exec(QStringLiteral("update KONTEN set KABRECHNEN = 1 where ONR = 500 and KABRECHNEN = 2"));
    abrechnen(optionen());
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500")), nDetail);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKMASTER where ONR = 500")), 4);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKANPASS where ONR = 500")), 6);
    EXPECT_NEAR(kanteil(B, QStringLiteral("40000")), 103.56, 0.001);
}

} // namespace filltest
