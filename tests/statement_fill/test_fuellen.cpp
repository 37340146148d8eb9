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
#include "platform/ini/IniFile.h"
#include "statement/uAbrFuellen.h"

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
    double bkneu, hkneu; // new monthly advances, rounded up to 10
};
struct Fall {
    const char* name;
    void (*vorher)(TestDatabase&);
    std::vector<Zeile> zeilen; // every cost line; the heating line's share is HKANT
    std::vector<Stamm> stamm;
    bool bVollVerteilt; // no vacant unit: every cost account is charged in full
};

void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.name;
}

// The lines of one cost account (slot) for A, B, C and D.
std::vector<Zeile> konto(const char* kanrs, const char* ende, double a, double b, double c, double d) {
    return {{A, kanrs, ende, a}, {B, kanrs, ende, b}, {C, kanrs, ende, c}, {D, kanrs, ende, d}};
}
std::vector<Zeile> zusammen(std::initializer_list<std::vector<Zeile>> teile) {
    std::vector<Zeile> z;
    for (const auto& t : teile)
        z.insert(z.end(), t.begin(), t.end());
    return z;
}

const std::vector<Zeile> kGarten = konto("40000", "", 300.00, 103.56, 316.44, 480.00);
const std::vector<Zeile> kMuell = konto("40004", "", 730.00, 90.00, 734.00, 365.00);
const std::vector<Zeile> kWasser = konto("40020", "", 200.00, 50.00, 150.00, 100.00);

// Results: BKERG = BKVZ − BKANT, HKERG = HKVZ − HKANT, GESERG = BKERG + HKERG.
// New advances (share / own days × 365 / 12, up to 10): BK A 102.50 → 110, B 82.31 → 90,
// C 132.78 → 140, D 78.75 → 80; HK A 25 → 30, B 16.90 → 20, C by degree days 30.30 → 40, D 20.83 → 30.
const Stamm kStammA = {A, 1230.00, 300, 1200, 600, -30.00, 300, 270.00, 110, 30};
const Stamm kStammB = {B, 243.56, 50, 240, 80, -3.56, 30, 26.44, 90, 20};
const Stamm kStammC = {C, 1200.44, 200, 810, 540, -390.44, 340, -50.44, 140, 40};

const Fall kFaelle[] = {
    {"OhneUst",
     ohneUst,
     zusammen({kGarten, kMuell, kWasser}),
     {kStammA, kStammB, kStammC, {D, 945.00, 250, 1428, 714, 483.00, 464, 947.00, 80, 30}},
     true},
    // D shows 19 %: the net share times 1.19 — Garten 480.00 × 1.19 = 571.20, Müll 365.00 × 1.19 =
    // 434.35, Wasser 100.00 × 1.19 = 119.00; BKANT 1124.55, BKERG 1428 − 1124.55 = 303.45,
    // new BK 1124.55 / 12 = 93.71 → 100. The heating line keeps the gross 250.00 of the heating statement.
    {"MitUst",
     mitUst,
     zusammen({konto("40000", "", 300.00, 103.56, 316.44, 571.20),
               konto("40004", "", 730.00, 90.00, 734.00, 434.35),
               konto("40020", "", 200.00, 50.00, 150.00, 119.00)}),
     {kStammA, kStammB, kStammC, {D, 1124.55, 250, 1428, 714, 303.45, 464, 767.45, 100, 30}},
     false},
    // Key 3 totals 260: A 1200 × 50/260 = 230.769 → 230.77; B 1200 × 70/260 × 90/365 = 79.662 → 79.66;
    // C 1200 × 70/260 × 275/365 = 243.414 → 243.41; D 1200 × 80/260 = 369.231 → 369.23 (923.07 of 1200).
    // New BK: A 1160.77 / 12 = 96.73 → 100; B 219.66 / 90 × 365/12 = 74.24 → 80;
    //         C 1127.41 / 275 × 365/12 = 124.70 → 130; D 834.23 / 12 = 69.52 → 70.
    {"Leerstand",
     leerstand,
     zusammen({konto("40000", "", 230.77, 79.66, 243.41, 369.23), kMuell, kWasser}),
     {{A, 1160.77, 300, 1200, 600, 39.23, 300, 339.23, 100, 30},
      {B, 219.66, 50, 240, 80, 20.34, 30, 50.34, 80, 20},
      {C, 1127.41, 200, 810, 540, -317.41, 340, 22.59, 130, 40},
      {D, 834.23, 250, 1428, 714, 593.77, 464, 1057.77, 70, 30}},
     false},
    // 30 % of 1200 = 360 by living area: A 90.00; B 360 × 0.35 × 90/365 = 31.068 → 31.07;
    // C 126 × 275/365 = 94.932 → 94.93; D 144.00 (sum 360.00).
    // 70 % = 840 by person-days: A 840 × 730/1919 = 319.541 → 319.54; B 840 × 90/1919 = 39.396 → 39.40;
    // C 840 × 734/1919 = 321.292 → 321.29; D 840 × 365/1919 = 159.771 → 159.77 (sum 840.00).
    // BKANT: A 90 + 319.54 + 730 + 200 = 1339.54; B 31.07 + 39.40 + 90 + 50 = 210.47;
    //        C 94.93 + 321.29 + 734 + 150 = 1300.22; D 144 + 159.77 + 365 + 100 = 768.77.
    // New BK: A 111.63 → 120; B 210.47 / 90 × 365/12 = 71.13 → 80; C 143.81 → 150; D 64.06 → 70.
    {"ZweiSchluessel",
     zweiSchluessel,
     zusammen({konto("40000", "(1) 30,00%", 90.00, 31.07, 94.93, 144.00),
               konto("40000", "(2) 70,00%", 319.54, 39.40, 321.29, 159.77), kMuell, kWasser}),
     {{A, 1339.54, 300, 1200, 600, -139.54, 300, 160.46, 120, 30},
      {B, 210.47, 50, 240, 80, 29.53, 30, 59.53, 80, 20},
      {C, 1300.22, 200, 810, 540, -490.22, 340, -150.22, 150, 40},
      {D, 768.77, 250, 1428, 714, 659.23, 464, 1123.23, 70, 30}},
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
        // The heating line carries the account's heating share, the only heating cost.
        EXPECT_NEAR(
            zahl(QStringLiteral("select KANTEIL from NKDETAIL where ONR = 500 and KNR = %1 and KNAME = "
                                "'Heizkosten siehe Heizk.-Abr.'")
                     .arg(s.knr)),
            s.hkant, 0.001);
        EXPECT_NEAR(master(s.knr, "BKNEUVZ"), s.bkneu, 0.001);
        EXPECT_NEAR(master(s.knr, "HKNEUVZ"), s.hkneu, 0.001);
        // Adjustment rows for the current residents (account ending in 00) only.
        auto anpass = [&](int art) {
            return scalar(
                QStringLiteral("select BETRAG from NKANPASS where ONR = 500 and KNR = %1 and ART = %2")
                    .arg(s.knr)
                    .arg(art));
        };
        if (s.knr % 100 == 0) {
            EXPECT_NEAR(anpass(1).toDouble(), s.bkneu, 0.001);
            EXPECT_NEAR(anpass(2).toDouble(), s.hkneu, 0.001);
        } else {
            EXPECT_FALSE(anpass(1).isValid());
        }
        // Credit/arrears row: costs BKANT + HKANT, payments BKVZ + HKVZ (gross like the shares),
        // result as in the master row.
        auto gutna = [&](const char* col) {
            return zahl(QStringLiteral("select %1 from NKGUTNA where ONR = 500 and KNR = %2")
                            .arg(QString::fromLatin1(col))
                            .arg(s.knr));
        };
        EXPECT_NEAR(gutna("KOSTEN"), s.bkant + s.hkant, 0.001);
        EXPECT_NEAR(gutna("VZ"), s.bkvz + s.hkvz, 0.001);
        EXPECT_NEAR(gutna("GESERG"), s.geserg, 0.001);
    }
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500")),
              static_cast<int>(f.zeilen.size()) + 4);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKGUTNA where ONR = 500")), 4);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKANPASS where ONR = 500")), 6);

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

// Paid or owed advances: B paid 2 of 3 heating advances of 40.00, so owed its HKVZ is 120.00 instead of
// 80.00: VZ 240 + 120 = 360.00, GESERG 360.00 − (243.56 + 50) = 66.44 (paid: 320.00 and 26.44).
// STATUS −1 marks a run on paid advances, 0 one on owed ones.
TEST_F(FillTest, GuthabenzeileNachIstOderSoll) {
    for (const bool bIstVZ : {true, false}) {
        SCOPED_TRACE(bIstVZ);
        aufbauen(ohneUst);
        AbrOptionen_Typ o = optionen();
        o.bIstVZ = bIstVZ;
        abrechnen(o);
        auto col = [&](const char* c) {
            return zahl(QStringLiteral("select %1 from NKGUTNA where ONR = 500 and KNR = 100201")
                            .arg(QString::fromLatin1(c)));
        };
        EXPECT_NEAR(col("VZ"), bIstVZ ? 320.00 : 360.00, 0.001);
        EXPECT_NEAR(col("GESERG"), bIstVZ ? 26.44 : 66.44, 0.001);
        EXPECT_NEAR(master(B, "HKVZ"), bIstVZ ? 80.00 : 120.00, 0.001);
        EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKGUTNA where ONR = 500 and STATUS = %1")
                             .arg(bIstVZ ? -1 : 0)),
                  4);
        // The run leaves the arrears list on its usual selection.
        EXPECT_TRUE(DM_2->NKNachzIBDataSet.SelectSQL().contains(QStringLiteral("GesErg<=0")));
        TearDown();
    }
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

// The run values of the INI file: the rent-loss rate (default 2 %) and the house's own heating VAT
// rate (default 19 %, 16 % in the second half of 2020, per house number). A rate of 2.5 % gives A
// 1230.00 × 2.5 % = 30.75.
TEST_F(FillTest, LaufwerteAusDerIniDatei) {
    aufbauen([](TestDatabase& db) {
        ohneUst(db);
        db.exec(QStringLiteral("update STATUS set VERWWWW = 'J' where NR = 1"));
        db.exec(QStringLiteral("update KONTEN set MAWAGNIS = 'J' where ONR = 500 and KNR = 100100"));
    });
    struct Fall {
        const char *maw, *inthk; // INI texts, empty: no key
        QDate heute;
        double rMAW, rIntHK;
    } faelle[] = {
        {"", "", QDate(2026, 3, 1), 2.0, 19.0},      {"", "", QDate(2020, 9, 1), 2.0, 16.0},
        {"", "", QDate(2021, 1, 1), 2.0, 19.0},      {"2,5", "7,00", QDate(2026, 3, 1), 2.5, 7.0},
        {"", "sieben", QDate(2026, 3, 1), 2.0, 0.0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.maw + std::string("/") + f.inthk);
        TIniFile ini(TarvionIniDatei());
        ini.EraseSection(QStringLiteral("MAWagnis"));
        ini.EraseSection(QStringLiteral("INTHK"));
        if (*f.maw)
            ini.WriteString(QStringLiteral("MAWagnis"), QStringLiteral("MAW"), QString::fromLatin1(f.maw));
        if (*f.inthk)
            ini.WriteString(QStringLiteral("INTHK"), QStringLiteral("500"), QString::fromLatin1(f.inthk));
        double rMAW = -1, rIntHK = -1;
        mLaufIniWerte(500, f.heute, rMAW, rIntHK);
        EXPECT_DOUBLE_EQ(rMAW, f.rMAW);
        EXPECT_DOUBLE_EQ(rIntHK, f.rIntHK);
    }
    // Another house's key is not this house's.
    TIniFile(TarvionIniDatei()).EraseSection(QStringLiteral("INTHK"));
    TIniFile(TarvionIniDatei())
        .WriteString(QStringLiteral("INTHK"), QStringLiteral("501"), QStringLiteral("5,00"));
    double rMAW = 0, rIntHK = 0;
    mLaufIniWerte(500, QDate(2026, 3, 1), rMAW, rIntHK);
    EXPECT_DOUBLE_EQ(rIntHK, 19.0);

    TIniFile(TarvionIniDatei())
        .WriteString(QStringLiteral("MAWagnis"), QStringLiteral("MAW"), QStringLiteral("2,5"));
    abrechnen(optionen());
    EXPECT_NEAR(master(A, "MAWAGNIS"), 30.75, 0.001);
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
