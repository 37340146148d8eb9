// Cost lines on figures that are not round: half-cent ties, a cost of 100.00 on a 1:2 key with and
// without VAT, net fixed amounts, the points key with VAT, the manager's special key as a fixed
// amount and the 16 % half year of 2020.

#include "FillEnv.h"

namespace filltest {

namespace {

// Dora Dierks GmbH does not show VAT.
void ohneUst(TestDatabase& db) {
    db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500 and KNR = 100300"));
}

// Key 6 `sName` of type 3 with the values A 1, D 2 (B and C 0) and cost account 40006
// "Aufzugskosten" on it with one invoice of 100.00 (no VAT booked); `iFestbNetto` is its FESTB_NETTO.
void festbetrag(TestDatabase& db, const QString& sName, int iFestbNetto, double rKwBrutto) {
    db.exec(
        QStringLiteral("insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
                       "(gen_id(BUSCHLU_LFDNR_GEN, 1), 6, 500, '%1', 'Ant.', 3, 'N', 'N', 0)")
            .arg(sName));
    db.exec(QStringLiteral("update ANTEILE set S6 = 1 where ONR = 500 and KNR = 100100"));
    db.exec(QStringLiteral("update ANTEILE set S6 = 2 where ONR = 500 and KNR = 100300"));
    db.exec(QStringLiteral(
                "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, "
                "KBEW, KNRSTR, KKLASSE, EA, KBRUTTOWJ, RFREI1, KUST, KWBRUTTO, KWBRUTTOALT, FESTB_NETTO, "
                "KSTANDABRECHNEN) values (500, 40006, 'Aufzugskosten', 'J', 1, 6, -1, 10000, 'J', '40006', "
                "1, 1, 0, 0, 0, %1, %1, %2, 1)")
                .arg(QString::number(rKwBrutto, 'f', 2))
                .arg(iFestbNetto));
    db.exec(QStringLiteral(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, "
        "ARTSOLL, ARTHABEN, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40006, 500, 1200, "
        "100.00, 0, '2023-05-31', '2023-05-31', 'Aufzugswartung 2023', 1, 20, 'N', 0)"));
}

} // namespace

class RandfallTest : public FillTest {
protected:
    double spalte(const char* col, int knr, const char* kanrs) {
        return zahl(QStringLiteral("select %1 from NKDETAIL where ONR = 500 and KNR = %2 and KANRS = '%3'")
                        .arg(QString::fromLatin1(col))
                        .arg(knr)
                        .arg(QString::fromLatin1(kanrs)));
    }
};

// Garden costs of 10.70 by living area, and a credit of the same size: every share is rounded half
// away from zero on its decimal value, also where the binary product lies below the tie.
//   A 10.70 × 50/200 = 2.675 (binary 2.67499…) -> 2.68
//   B 10.70 × 70/200 × 90/365 = 0.92342 -> 0.92;  C 10.70 × 70/200 × 275/365 = 2.82158 -> 2.82
//   D 10.70 × 80/200 = 4.28;  A's BKANT 730.00 + 200.00 ± 2.68 = 932.68 or 927.32
class HalberCentTest : public RandfallTest, public ::testing::WithParamInterface<int> {};

TEST_P(HalberCentTest, RundetVonNullWeg) {
    const int v = GetParam();
    aufbauen([v](TestDatabase& db) {
        ohneUst(db);
        db.exec(QStringLiteral("update BUCHUNG set BETRAG = %1 where ONRSOLL = 500 and KSOLL = 40000")
                    .arg(QString::number(v * 10.70, 'f', 2)));
    });
    abrechnen(optionen());
    const struct {
        int knr;
        double kanteil;
    } faelle[] = {{A, 2.68}, {B, 0.92}, {C, 2.82}, {D, 4.28}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.knr);
        EXPECT_NEAR(spalte("KANTEIL", f.knr, "40000"), v * f.kanteil, 0.0001);
        EXPECT_NEAR(spalte("KBRUTTOANTEIL", f.knr, "40000"), v * f.kanteil, 0.0001);
    }
    EXPECT_NEAR(master(A, "BKANT"), 930.00 + v * 2.68, 0.0001);
}

INSTANTIATE_TEST_SUITE_P(Vorzeichen, HalberCentTest, ::testing::Values(1, -1), [](const auto& info) {
    return std::string(info.param > 0 ? "Kosten" : "Gutschrift");
});

// 100.00 on the fixed-amount key 6 with A 1 : D 2; D shows 19 %.
//   A (no VAT): 100.00 × 1/3 = 33.333 -> 33.33 of the line total 100.00.
//   D, gross fixed amount: line total MyRound(100.00 / 1.19) = 84.03, net share 84.03 × 2/3 = 56.02,
//     with VAT 56.02 × 1.19 = 66.6638 -> 66.66; key values 3 / 1.19 = 2.521 -> 2.52, 2 / 1.19 = 1.68.
//   D, net fixed amount (FESTB_NETTO = the key): net share 100.00 / 3 × 2 = 66.667 -> 66.67,
//     with VAT 66.67 × 1.19 = 79.3373 -> 79.34.
struct FestbetragFall {
    const char* name;
    int iFestbNetto;
    double netto6D, kanteilD;
};

void PrintTo(const FestbetragFall& f, std::ostream* os) {
    *os << f.name;
}

class FestbetragUstTest : public RandfallTest, public ::testing::WithParamInterface<FestbetragFall> {};

TEST_P(FestbetragUstTest, EinsZuZwei) {
    const FestbetragFall& f = GetParam();
    aufbauen([&f](TestDatabase& db) {
        db.exec(QStringLiteral(
            "update BEWOHNER set BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 500 and KNR = 100300"));
        festbetrag(db, QStringLiteral("Aufzug"), f.iFestbNetto, 0);
    });
    abrechnen(optionen());
    EXPECT_DOUBLE_EQ(Vars->USchlList[6].rGesamt, 3);
    EXPECT_NEAR(spalte("KGESAMT", A, "40006"), 100.00, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", A, "40006"), 33.33, 0.0001);
    EXPECT_NEAR(spalte("SANTEIL", A, "40006"), 1, 0.0001);
    EXPECT_NEAR(spalte("KGESAMT", D, "40006"), 84.03, 0.0001);
    EXPECT_NEAR(spalte("SGESAMT", D, "40006"), 2.52, 0.0001);
    EXPECT_NEAR(spalte("SANTEIL", D, "40006"), 1.68, 0.0001);
    EXPECT_NEAR(spalte("NETTO6", D, "40006"), f.netto6D, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", D, "40006"), f.kanteilD, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", C, "40006"), 0, 0.0001);
    // D's operating costs with VAT (test_fuellen's "MitUst"): 1124.55 + the lift.
    EXPECT_NEAR(master(D, "BKANT"), 1124.55 + f.kanteilD, 0.0001);
}

INSTANTIATE_TEST_SUITE_P(Festbetrag, FestbetragUstTest,
                         ::testing::Values(FestbetragFall{"Brutto", 0, 56.02, 66.66},
                                           FestbetragFall{"Netto", 6, 66.67, 79.34}),
                         [](const auto& info) { return std::string(info.param.name); });

// The manager's special key "Verwalterabr. 2" as a fixed amount: every account is charged the
// account's whole KWBRUTTOALT 33.35 (not its part by the key), shown as key total and share too;
// A's BKANT 1230.00 + 33.35 = 1263.35, D's 945.00 + 33.35 = 978.35.
TEST_F(RandfallTest, VerwalterSonderschluesselAlsFestbetrag) {
    aufbauen([](TestDatabase& db) {
        ohneUst(db);
        festbetrag(db, QStringLiteral("Verwalterabr. 2"), 0, 33.35);
    });
    abrechnen(optionen());
    for (int knr : {A, B, C, D}) {
        SCOPED_TRACE(knr);
        for (const char* col : {"KANTEIL", "KBRUTTOANTEIL", "KGESAMT", "KBRUTTOGESAMT", "SGESAMT", "SANTEIL"})
            EXPECT_NEAR(spalte(col, knr, "40006"), 33.35, 0.0001) << col;
    }
    EXPECT_NEAR(master(A, "BKANT"), 1263.35, 0.0001);
    EXPECT_NEAR(master(D, "BKANT"), 978.35, 0.0001);
}

} // namespace filltest

namespace filltest {

// Statement period 2020 for Anton Albers alone, who shows 19 %; the lift costs 60.00 (31.03.2020) and
// 40.00 (30.09.2020) as net fixed amounts on key 6. Dora Dierks moves in only in 2023, so A's 1 is the
// whole key in 2020 and A carries the lift: net 100.00, of it 40.00 in the 16 % half year:
//   KANTEIL = MyRound(60.00 × 1.19) + MyRound(40.00 × 1.16) = 71.40 + 46.40 = 117.80.
//   The garden (type 1, 150.15 on 30.09.2020) has no 16 % part in a calendar-year period:
//   150.15 × 50/200 = 37.5375 -> 37.54 net, × 1.19 = 44.6726 -> 44.67 (at 1.16 it would be 43.55).
//   The water account is taken off the run. The own heating 300.00 (gross) ends in the half year and
//   counts whole to the 16 % part. Master row: BKANT 44.67 + 117.80 = 162.47; 16 % share 46.40 + 300.00
//   = 346.40, net 346.40 / 1.16 = 298.6207 -> 298.62, tax 346.40 − 298.62 = 47.78; NKANTUST: the rest
//   162.47 + 300.00 − 346.40 = 116.07 at 19 % gives 116.07 − 97.5378 = 18.5322, plus 47.7793 = 66.31.
TEST_F(RandfallTest, SechzehnProzentHalbjahr2020) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral(
            "update BEWOHNER set BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 500 and KNR = 100100"));
        db.exec(QStringLiteral("update KONTEN set KABRECHNEN = 0 where ONR = 500 and KNR <> 100100 and "
                               "KABRECHNEN = 1"));
        db.exec(QStringLiteral("update KONTEN set IHRABRVON = '2020-01-01', IHRABRBIS = '2020-12-31' where "
                               "ONR = 500 and KNR = 100100"));
        db.exec(QStringLiteral("update OBJEKTE set BKVON = '2020-01-01', BKBIS = '2020-12-31', HKVON = "
                               "'2020-01-01', HKBIS = '2020-12-31' where ONR = 500"));
        db.exec(QStringLiteral("update KONTEN set KUSCHLPROZ1 = 0 where ONR = 500 and KNR = 40020"));
        festbetrag(db, QStringLiteral("Aufzug"), 6, 0);
        db.exec(QStringLiteral("update BUCHUNG set BETRAG = 60.00, DATUM = '2020-03-31', WDATUM = "
                               "'2020-03-31' where ONRSOLL = 500 and KSOLL = 40006"));
        db.exec(QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, "
            "ARTSOLL, ARTHABEN, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40006, 500, 1200, "
            "40.00, 0, '2020-09-30', '2020-09-30', 'Aufzugswartung 2/2020', 1, 20, 'N', 0)"));
        db.exec(QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, "
            "ARTSOLL, ARTHABEN, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40000, 500, 1200, "
            "150.15, 0, '2020-09-30', '2020-09-30', 'Gartenpflege 2020', 1, 20, 'N', 0)"));
    });
    AbrOptionen_Typ o = optionen();
    o.dtAbrVon = QDate(2020, 1, 1);
    o.dtAbrBis = QDate(2020, 12, 31);
    abrechnen(o);
    EXPECT_NEAR(zahl(QStringLiteral("select NBK_16KOSTEN from KONTEN where ONR = 500 and KNR = 40006")),
                40.00, 0.0001);
    EXPECT_DOUBLE_EQ(Vars->USchlList[6].rGesamt, 1);
    EXPECT_NEAR(spalte("NETTO6", A, "40006"), 100.00, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", A, "40006"), 117.80, 0.0001);
    EXPECT_NEAR(spalte("NETTO6", A, "40000"), 37.54, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", A, "40000"), 44.67, 0.0001);
    EXPECT_NEAR(master(A, "BKANT"), 162.47, 0.0001);
    EXPECT_NEAR(master(A, "HKANT"), 300.00, 0.0001);
    EXPECT_NEAR(master(A, "NEUVZ7"), 298.62, 0.0001);
    EXPECT_NEAR(master(A, "NEUVZ8"), 47.78, 0.0001);
    EXPECT_NEAR(master(A, "NKANTUST"), 66.31, 0.0001);
}

} // namespace filltest

namespace filltest {

// The points key "Punkte" (type 2) with VAT shown for D: the waste costs go by time-weighted points
// (A 10 × 365 = 3650, D 20 × 365 = 7300 of 14837.5), the line shows the raw points afterwards.
//   D net 1919.00 × 7300 / 14837.5 = 944.1415 -> 944.14, gross 944.14 × 1.19 = 1123.5266 -> 1123.53
//   A 1919.00 × 3650 / 14837.5 = 472.0708 -> 472.07;  raw points D 20, A 10, total 47.5
TEST_F(RandfallTest, PunkteMitUst) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral(
            "update BEWOHNER set BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 500 and KNR = 100300"));
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) "
            "values (gen_id(BUSCHLU_LFDNR_GEN, 1), 5, 500, 'Punkte', 'Pkt.', 2, 'N', 'N', 0)"));
        for (auto [knr, s] : {std::pair{A, 10.0}, std::pair{B, 5.0}, std::pair{C, 12.5}, std::pair{D, 20.0}})
            db.exec(
                QStringLiteral("update ANTEILE set S5 = %1 where ONR = 500 and KNR = %2").arg(s).arg(knr));
        db.exec(QStringLiteral("update KONTEN set KUSCHLNR1 = 5 where ONR = 500 and KNR = 40004"));
    });
    abrechnen(optionen());
    EXPECT_NEAR(spalte("KGESAMT", D, "40004"), 1919.00, 0.0001);
    EXPECT_NEAR(spalte("NETTO6", D, "40004"), 944.14, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", D, "40004"), 1123.53, 0.0001);
    EXPECT_NEAR(spalte("KANTEIL", A, "40004"), 472.07, 0.0001);
    EXPECT_NEAR(spalte("SANTEIL", D, "40004"), 20, 0.0001);
    EXPECT_NEAR(spalte("SANTEIL", A, "40004"), 10, 0.0001);
    EXPECT_NEAR(spalte("SGESAMT", D, "40004"), 47.5, 0.0001);
}

} // namespace filltest
