// Keys in the fill run: a key that nobody in the house carries, and the raw values of the point key.

#include "FillEnv.h"

#include <cmath>

namespace filltest {

namespace {

// Cost account 40006 "Aufzugskosten" with 300.00 on key 6 of type 1 named `sName`, which no account
// carries (S6 is empty everywhere): its house total is 0.
void schluesselOhneAnteile(TestDatabase& db, const QString& sName) {
    db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500 and KNR = 100300"));
    db.exec(
        QStringLiteral("insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
                       "(gen_id(BUSCHLU_LFDNR_GEN, 1), 6, 500, '%1', 'Ant.', 1, 'N', 'N', 0)")
            .arg(sName));
    db.exec(QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, "
                           "KUSCHLPROZ1, KBEW, KNRSTR, "
                           "KKLASSE, EA, KBRUTTOWJ, RFREI1, KUST, KWBRUTTO, KWBRUTTOALT) values (500, 40006, "
                           "'Aufzugskosten', 'J', 1, 6, "
                           "-1, 10000, 'J', '40006', 1, 1, 300, 0, 0, 300, 300)"));
    db.exec(QStringLiteral(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, "
        "ARTSOLL, "
        "ARTHABEN, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40006, 500, 1200, 300.00, 0, "
        "'2023-05-31', '2023-05-31', 'Aufzugswartung 2023', 1, 20, 'N', 0)"));
}

} // namespace

// A key whose house total is 0 charges nothing, also the manager's special key "Verwalterabr. 2":
// the lines show the account's 300.00 as total and 0 as share, every account keeps its other shares
// (A 1230.00, B 243.56, C 1200.44, D 945.00) and no amount is infinite or undefined.
class SchluesselOhneGesamtTest : public FillTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SchluesselOhneGesamtTest, BerechnetNichts) {
    const QString sName = QString::fromUtf8(GetParam());
    aufbauen([&sName](TestDatabase& db) { schluesselOhneAnteile(db, sName); });
    abrechnen(optionen());
    EXPECT_DOUBLE_EQ(Vars->USchlList[6].rGesamt, 0);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KANRS = '40006'")), 4);
    const struct {
        int knr;
        double bkant;
    } rows[] = {{A, 1230.00}, {B, 243.56}, {C, 1200.44}, {D, 945.00}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.knr);
        EXPECT_NEAR(kanteil(r.knr, QStringLiteral("40006")), 0, 0.001);
        EXPECT_NEAR(
            zahl(QStringLiteral("select KBRUTTOANTEIL from NKDETAIL where ONR = 500 and KNR = %1 and KANRS = "
                                "'40006'")
                     .arg(r.knr)),
            0, 0.001);
        EXPECT_NEAR(
            zahl(QStringLiteral("select KGESAMT from NKDETAIL where ONR = 500 and KNR = %1 and KANRS = "
                                "'40006'")
                     .arg(r.knr)),
            300.00, 0.001);
        EXPECT_NEAR(master(r.knr, "BKANT"), r.bkant, 0.001);
    }
    // Every amount written is a finite number of ordinary size.
    for (const char* col : {"KANTEIL", "KBRUTTOANTEIL", "KGESAMT", "KBRUTTOGESAMT", "SANTEIL", "SGESAMT"})
        EXPECT_LT(zahl(QStringLiteral("select max(abs(coalesce(%1, 0))) from NKDETAIL where ONR = 500")
                           .arg(QString::fromLatin1(col))),
                  1e6)
            << col;
    for (const char* col : {"BKANT", "BKERG", "GESERG", "BKNEUVZ"})
        EXPECT_LT(zahl(QStringLiteral("select max(abs(%1)) from NKMASTER where ONR = 500")
                           .arg(QString::fromLatin1(col))),
                  1e6)
            << col;
}

// 40006 with 60 % on the key without shares and 40 % on key 4 (units): 60 % of 300.00 = 180.00 reach
// nobody. The run names that part before it goes on; not going on stores nothing of the run, going on
// keeps the part for the results list. A later run without such a part empties the list.
TEST_F(FillTest, PartOnAKeyWithoutSharesIsNamedBeforeTheRunGoesOn) {
    aufbauen([](TestDatabase& db) {
        schluesselOhneAnteile(db, QStringLiteral("Aufzug"));
        db.exec(QStringLiteral("update KONTEN set KUSCHLPROZ1 = 6000, KUSCHLNR2 = 4, KUSCHLPROZ2 = 4000 "
                               "where ONR = 500 and KNR = "
                               "40006"));
    });
    QStringList fragen;
    bool bWeiter = false;
    const auto lauf = [&](QString& sFehler) {
        TAbrAuswDaten dlg;
        dlg.dtAbrVon = AbrFixture::AbrVon();
        dlg.dtAbrBis = AbrFixture::AbrBis();
        dlg.NichtVerteiltWeiter = [&](const QString& s) {
            fragen << s;
            return bWeiter;
        };
        return mAbrechnungErstellen(optionen(), dlg, sFehler);
    };
    QString sFehler;
    EXPECT_FALSE(lauf(sFehler));
    EXPECT_TRUE(sFehler.isEmpty()) << sFehler.toStdString();
    ASSERT_EQ(fragen.size(), 1);
    EXPECT_TRUE(fragen[0].contains(QString::fromUtf8("\r\n40006 Aufzugskosten (Aufzug): 180,00 €\r\n")))
        << fragen[0].toStdString();
    EXPECT_TRUE(fragen[0].contains(QString::fromUtf8("Nicht verteilt: 180,00 €"))) << fragen[0].toStdString();
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKMASTER where ONR = 500")), 0);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKNICHTVERTEILT where ONR = 500")), 0);

    bWeiter = true;
    ASSERT_TRUE(lauf(sFehler)) << sFehler.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select list(KNR || ':' || NR || ':' || BETRAG) from NKNICHTVERTEILT "
                                    "where ONR = 500"))
                  .toString(),
              QStringLiteral("40006:1:180.00"));

    exec(QStringLiteral("update KONTEN set KUSCHLPROZ1 = 0 where ONR = 500 and KNR = 40006"));
    fragen.clear();
    ASSERT_TRUE(lauf(sFehler)) << sFehler.toStdString();
    EXPECT_TRUE(fragen.isEmpty());
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKNICHTVERTEILT where ONR = 500")), 0);
}

INSTANTIATE_TEST_SUITE_P(Schluessel, SchluesselOhneGesamtTest, ::testing::Values("Aufzug", "Verwalterabr. 2"),
                         [](const auto& info) {
                             return std::string(info.param[0] == 'A' ? "Normal" : "Verwalter");
                         });

// The used type-2 key named exactly "Punkte" shows the raw points: account share S5 of ANTEILE and the
// listed accounts' sum A 10 + B 5 + C 12.5 + D 20 = 47.5. Any other spelling keeps the time-weighted
// values: A 10 × 365 = 3650 of 10 × 365 + 5 × 90 + 12.5 × 275 + 20 × 365 = 14837.5.
struct PunkteFall {
    const char* name;
    double santeilA, santeilC, sgesamt;
};

void PrintTo(const PunkteFall& p, std::ostream* os) {
    *os << p.name;
}

class PunkteTest : public FillTest, public ::testing::WithParamInterface<PunkteFall> {};

TEST_P(PunkteTest, RohwerteNurFuerPunkte) {
    const PunkteFall& p = GetParam();
    aufbauen([&p](TestDatabase& db) {
        db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500 and KNR = 100300"));
        db.exec(QStringLiteral(
                    "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
                    "(gen_id(BUSCHLU_LFDNR_GEN, 1), 5, 500, '%1', 'Pkt.', 2, 'N', 'N', 0)")
                    .arg(QString::fromLatin1(p.name)));
        for (auto [knr, s] : {std::pair{A, 10.0}, std::pair{B, 5.0}, std::pair{C, 12.5}, std::pair{D, 20.0}})
            db.exec(
                QStringLiteral("update ANTEILE set S5 = %1 where ONR = 500 and KNR = %2").arg(s).arg(knr));
        db.exec(QStringLiteral("update KONTEN set KUSCHLNR1 = 5 where ONR = 500 and KNR = 40004"));
    });
    abrechnen(optionen());
    auto spalte = [&](const char* col, int knr) {
        return zahl(QStringLiteral("select %1 from NKDETAIL where ONR = 500 and KNR = %2 and KANRS = '40004'")
                        .arg(QString::fromLatin1(col))
                        .arg(knr));
    };
    EXPECT_NEAR(spalte("SANTEIL", A), p.santeilA, 0.001);
    EXPECT_NEAR(spalte("SANTEIL", C), p.santeilC, 0.001);
    for (int knr : {A, B, C, D})
        EXPECT_NEAR(spalte("SGESAMT", knr), p.sgesamt, 0.001) << knr;
    // A dataset open for the report is read again and shows the new values.
    TIBDataSet& det = Main_DM->NKDetailIBDataSet;
    EXPECT_FALSE(det.Active());
    exec(QStringLiteral("update NKDETAIL set SANTEIL = 0 where ONR = 500 and SNAME = 'Punkte'"));
    det.ParamByName(QStringLiteral("IONR")).SetAsInteger(500);
    det.Open();
    mNKDetailPunkteRohWerteSchreiben(mAbrKontextAusVars());
    ASSERT_TRUE(det.Active());
    ASSERT_TRUE(det.Locate(QStringLiteral("KNR;KANRS"), {A, QStringLiteral("40004")}));
    EXPECT_NEAR(det.FieldByName(QStringLiteral("SANTEIL")).AsFloat(), p.santeilA, 0.001);
    EXPECT_GT(det.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Punkte, PunkteTest,
                         ::testing::Values(PunkteFall{"Punkte", 10, 12.5, 47.5},
                                           // C: 12.5 × 275 = 3437.5
                                           PunkteFall{"punkte", 3650, 3437.5, 14837.5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace filltest

namespace filltest {

// The zero-line options on the lines of the key without house total (share 0, total 300.00):
// "Nullwerte unterdrücken" drops them; the other option alone keeps them, their total is not 0.
TEST_F(FillTest, NullzeilenOptionen) {
    const struct {
        bool bNull, bGesk;
        int nZeilen;
    } faelle[] = {{true, false, 0}, {true, true, 0}, {false, true, 4}, {false, false, 4}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.bNull << f.bGesk);
        aufbauen([](TestDatabase& db) { schluesselOhneAnteile(db, QStringLiteral("Aufzug")); });
        AbrOptionen_Typ o = optionen();
        o.bNullWerteUnterdr = f.bNull;
        o.bNullWertGeskUnterdr = f.bGesk;
        abrechnen(o);
        EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KANRS = '40006'")),
                  f.nZeilen);
        // The other lines stay: 3 cost lines and the heating line per account.
        EXPECT_EQ(
            anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KANRS <> '40006'")), 16);
        TearDown();
    }
}

// An allocation exception shows A's garden line without charging it: KANTEIL 0, the gross share
// 300.00 in KANTEIL_NICHTUML, BKANT 1230.00 − 300.00 = 930.00; "Nullwerte unterdrücken" keeps the line.
TEST_F(FillTest, UmlageausnahmeZeigtOhneZuBerechnen) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500 and KNR = 100300"));
        db.exec(QStringLiteral("insert into UMLAGEAUSNAHME (ONR, BEKNR, KNR) values (500, 100100, 40000)"));
    });
    AbrOptionen_Typ o = optionen();
    o.bNullWerteUnterdr = true;
    abrechnen(o);
    auto spalte = [&](const char* col, int knr) {
        return zahl(QStringLiteral("select %1 from NKDETAIL where ONR = 500 and KNR = %2 and KANRS = '40000'")
                        .arg(QString::fromLatin1(col))
                        .arg(knr));
    };
    EXPECT_NEAR(spalte("KANTEIL", A), 0, 0.001);
    EXPECT_NEAR(spalte("KBRUTTOANTEIL", A), 0, 0.001);
    EXPECT_NEAR(spalte("KANTEIL_NICHTUML", A), 300.00, 0.001);
    EXPECT_NEAR(master(A, "BKANT"), 930.00, 0.001);
    // The others are charged as usual.
    EXPECT_NEAR(spalte("KANTEIL", C), 316.44, 0.001);
    EXPECT_NEAR(spalte("KANTEIL_NICHTUML", C), 0, 0.001);
}

} // namespace filltest

namespace filltest {

// Switzerland: shares to cents, then up to the next 0.05. Garden costs 1200.00 by 70 of 200 m²:
// C 420.00 × 275/365 = 316.438… -> 316.44 -> 316.45; B 420.00 × 90/365 = 103.561… -> 103.56 -> 103.60;
// A 300.00 stays. C's operating costs: 316.45 + 734.00 (person-days) + 150.00 (water 30 of 100) = 1200.45.
TEST_F(FillTest, SchweizRundetAufFuenfRappen) {
    aufbauen([](TestDatabase& db) { db.exec(QStringLiteral("update STATUS set LAND = 3")); });
    ASSERT_EQ(iLand, TLand::Schweiz);
    abrechnen(optionen());
    iLand = TLand::Deutschland;
    const struct {
        int knr;
        double kanteil;
    } faelle[] = {{C, 316.45}, {B, 103.60}, {A, 300.00}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.knr);
        EXPECT_NEAR(kanteil(f.knr, QStringLiteral("40000")), f.kanteil, 0.001);
        EXPECT_NEAR(zahl(QStringLiteral("select KBRUTTOANTEIL from NKDETAIL where ONR = 500 and KNR = %1 and "
                                        "KANRS = '40000'")
                             .arg(f.knr)),
                    f.kanteil, 0.001);
    }
    EXPECT_NEAR(master(C, "BKANT"), 1200.45, 0.001);
}

// Austria with VAT on the shares: A (private tenant, 10 % on operating costs, 20 % on heating) is
// excluded from the garden costs. Net 300.00, gross 330.00 leave the sums apart: BKANT is the gross
// of the other lines, 730.00 × 1.1 = 803.00 and 200.00 × 1.1 = 220.00, together 1023.00 (the old net
// deduction left 30.00 of VAT charged: 1053.00). Heating 300.00 gross, 250.00 net. NKANTUST =
// (1023.00 + 300.00) − (930.00 + 250.00) = 143.00. HAUSGES_NETTO: the line totals 1200.00 + 1919.00 +
// 500.00 and the own heating net 800.00 / 1.2 = 666.666…, together 4285.666… → 4285.67.
TEST_F(FillTest, OesterreichAusnahmeBruttoUndNetto) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("update STATUS set LAND = 2"));
        db.exec(QStringLiteral("insert into UMLAGEAUSNAHME (ONR, BEKNR, KNR) values (500, 100100, 40000)"));
    });
    ASSERT_EQ(iLand, TLand::Oesterreich);
    AbrOptionen_Typ o = optionen();
    o.bWEGUST = true;
    abrechnen(o);
    iLand = TLand::Deutschland;
    auto spalte = [&](const char* col) {
        return zahl(
            QStringLiteral("select %1 from NKDETAIL where ONR = 500 and KNR = 100100 and KANRS = '40000'")
                .arg(QString::fromLatin1(col)));
    };
    EXPECT_NEAR(spalte("KANTEIL"), 0, 0.001);
    EXPECT_NEAR(spalte("KANTEIL_NICHTUML"), 330.00, 0.001);
    EXPECT_NEAR(spalte("MWST1"), 10, 0.001);
    EXPECT_NEAR(master(A, "BKANT"), 1023.00, 0.001);
    EXPECT_NEAR(master(A, "HKANT"), 300.00, 0.001);
    EXPECT_NEAR(master(A, "NKANTUST"), 143.00, 0.001);
    EXPECT_NEAR(master(A, "HAUSGES_NETTO"), 4285.67, 0.001);
}

// Austria: the net total of a statement is the sum of its own line totals. The garden bill carries
// 20 % (net 1200.00 / 1.2 = 1000.00), the water bill 10 % but the water account is free of VAT, so
// its line takes the gross 500.00 (not the net 500.00 / 1.1 = 454.55); waste 1919.00 without VAT;
// own heating 800.00 / 1.2 = 666.666…. Every account: 1000.00 + 1919.00 + 500.00 + 666.666… =
// 4085.666… → 4085.67 (the German net total would be 1000.00 + 1919.00 + 454.55 + 800.00 = 4173.55).
// Only operating costs: 1000.00 + 1919.00 + 500.00 = 3419.00.
TEST_F(FillTest, OesterreichNettoSummeAusDenZeilen) {
    const struct {
        const char* name;
        int iBKHK;
        double netto;
    } faelle[] = {{"alle Kosten", 3, 4085.67}, {"nur Betriebskosten", 1, 3419.00}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        aufbauen([](TestDatabase& db) {
            db.exec(QStringLiteral("update STATUS set LAND = 2"));
            db.exec(QStringLiteral("update BUCHUNG set MWST = 20 where ONRSOLL = 500 and KSOLL = 40000"));
            db.exec(QStringLiteral("update BUCHUNG set MWST = 10 where ONRSOLL = 500 and KSOLL = 40020"));
            db.exec(QStringLiteral("update KONTEN set OSI_STFREI = 'J' where ONR = 500 and KNR = 40020"));
        });
        ASSERT_EQ(iLand, TLand::Oesterreich);
        AbrOptionen_Typ o = optionen();
        o.bWEGUST = true;
        o.iBKHK = f.iBKHK;
        o.bNurBK = f.iBKHK == 1;
        abrechnen(o);
        iLand = TLand::Deutschland;
        for (int knr : {A, C, D}) {
            SCOPED_TRACE(knr);
            EXPECT_NEAR(master(knr, "HAUSGES_NETTO"), f.netto, 0.001);
        }
        EXPECT_NEAR(zahl(QStringLiteral("select KGESAMT from NKDETAIL where ONR = 500 and KNR = 100100 and "
                                        "KANRS = '40020'")),
                    500.00, 0.001);
        TearDown();
    }
}

} // namespace filltest
