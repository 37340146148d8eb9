// The statement run as one transaction: a refused or failed run leaves every earlier result of the
// house as it was; accounts without own dates are settled over the statement period.

#include "FillEnv.h"

namespace filltest {

namespace {

// Every row of the house's result tables, as text, in a fixed order.
QStringList ergebnisse() {
    QStringList zeilen;
    for (const char* sql : {"select * from NKMASTER where ONR = 500 order by KNR",
                            "select * from NKDETAIL where ONR = 500 order by NR",
                            "select * from NKGUTNA where ONR = 500 order by KNR",
                            "select * from NKANPASS where ONR = 500 order by KNR, ART",
                            "select * from ABRANTEILE where ONR = 500 order by KNR"}) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QString::fromLatin1(sql));
        q.Open();
        zeilen << testsupport::Rows(q);
    }
    return zeilen;
}

} // namespace

// A tenancy whose end lies before its start would be charged with negative days and shrink the key
// totals: the run is refused before anything is deleted, naming the resident and the unit, and the
// preparation's hints list it.
TEST_F(FillTest, VerkehrterMietzeitraumWirdAbgelehnt) {
    aufbauen();
    abrechnen(optionen());
    const QStringList vorher = ergebnisse();
    ASSERT_GT(vorher.size(), 20);
    exec(QStringLiteral("update BEWOHNER set VBEGINN = '2023-05-01' where ONR = 500 and KNR = 100201"));
    exec(
        QStringLiteral("update KONTEN set KABRECHNEN = 1, IHRABRVON = '2023-05-01' where ONR = 500 and KNR = "
                       "100201"));
    Main_DM->IBTransaction1.CommitRetaining(); // the program's transaction sees the change

    const QStringList hinweise = mAbrechnungHinweise(500);
    ASSERT_EQ(hinweise.size(), 1);
    EXPECT_EQ(hinweise[0],
              QStringLiteral("Das Mietverhältnis von Berta Brandes (Obergeschoss, Konto B.002.01) "
                             "endet am 31.03.2023 vor seinem Beginn am 01.05.2023."));
    QString sFehler;
    EXPECT_FALSE(lauf(optionen(), sFehler));
    EXPECT_TRUE(sFehler.contains(QStringLiteral("Berta Brandes"))) << sFehler.toStdString();
    EXPECT_TRUE(sFehler.startsWith(QStringLiteral("Die Abrechnung wird nicht erstellt")));
    EXPECT_EQ(ergebnisse(), vorher);
}

// A run that fails after its deletes (here on the master row of the last account) is rolled back
// whole: every earlier result row of the house is found as it was, also from another connection.
TEST_F(FillTest, FehlgeschlagenerLaufLaesstFruehereErgebnisse) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("create exception E_TEST_ABBRUCH 'Abbruch im Test'"));
        db.exec(
            QStringLiteral("create trigger T_TEST_ABBRUCH for NKMASTER before insert as begin "
                           "if (new.KNR = 100300 and rdb$get_context('USER_SESSION', 'ABBRUCH') = '1') then "
                           "exception E_TEST_ABBRUCH; end"));
    });
    abrechnen(optionen());
    const QStringList vorher = ergebnisse();
    const int iDetail = anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500"));
    ASSERT_GT(iDetail, 10);

    // Different figures for the second run: the garden costs rise, so every earlier row would change.
    exec(QStringLiteral("update BUCHUNG set BETRAG = BETRAG + 100 where ONRSOLL = 500 and KSOLL = 40000"));
    TIBQuery ctx(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    ctx.SetSQL(QStringLiteral("select rdb$set_context('USER_SESSION', 'ABBRUCH', '1') from rdb$database"));
    ctx.Open();
    ctx.Close();
    Main_DM->IBTransaction1.CommitRetaining();

    QString sFehler;
    EXPECT_FALSE(lauf(optionen(), sFehler));
    EXPECT_TRUE(sFehler.contains(QStringLiteral("Abbruch im Test"))) << sFehler.toStdString();
    EXPECT_EQ(ergebnisse(), vorher);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500")), iDetail);
    // 1200.00 by 50 of 200 m² for Anton Albers, as before.
    EXPECT_NEAR(kanteil(A, QStringLiteral("40000")), 300.00, 0.001);
}

// An account of the run without own dates is settled over the statement period: the same figures as
// with the dates 01.01.–31.12.2023 (365 days, 2 persons × 365 days in the person-day total 1919).
TEST_F(FillTest, OhneEigeneDatenGiltDerAbrechnungszeitraum) {
    aufbauen();
    abrechnen(optionen());
    const QStringList mitDaten = ergebnisse();
    exec(QStringLiteral("update KONTEN set IHRABRVON = null, IHRABRBIS = null where ONR = 500 and KNR in "
                        "(100100, 100300)"));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen(optionen());
    EXPECT_EQ(master(A, "IHRABRTAGE"), 365);
    EXPECT_EQ(master(D, "IHRABRTAGE"), 365);
    EXPECT_NEAR(zahl(QStringLiteral("select SGESAMT from NKDETAIL where ONR = 500 and KNR = 100100 and "
                                    "KANRS = '40004'")),
                1919, 0.001);
    // Apart from the generated line numbers, every result is the same.
    auto ohneNr = [](QStringList z) {
        for (QString& s : z)
            if (s.count(QLatin1Char('|')) > 0) s = s.section(QLatin1Char('|'), 1);
        z.sort();
        return z;
    };
    EXPECT_EQ(ohneNr(ergebnisse()), ohneNr(mitDaten));
}

// The empty date as a tenancy end or an own end is no end: a tenancy "ending" on it before its start
// gives no hint (the day after it does), and the run sets the own end to the statement end.
TEST_F(FillTest, NulldatumIstKeinEnde) {
    aufbauen();
    const QString sNull = kNullDatum.toString(Qt::ISODate);
    const auto hinweiseMitEnde = [&](const QDate& dtEnde) {
        exec(QStringLiteral("update BEWOHNER set VENDE = '%1' where ONR = 500 and KNR = 100201")
                 .arg(dtEnde.toString(Qt::ISODate)));
        Main_DM->IBTransaction1.CommitRetaining();
        return mAbrechnungHinweise(500).size();
    };
    EXPECT_EQ(hinweiseMitEnde(kNullDatum), 0);
    EXPECT_EQ(hinweiseMitEnde(kNullDatum.addDays(1)), 1);
    exec(QStringLiteral("update BEWOHNER set VENDE = '2023-03-31' where ONR = 500 and KNR = 100201"));

    exec(QStringLiteral("update KONTEN set IHRABRBIS = '%1' where ONR = 500 and KNR in (100100, 100300)")
             .arg(sNull));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen(optionen());
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from KONTEN where ONR = 500 and KNR in (100100, 100300) "
                                    "and IHRABRBIS = '2023-12-31'")),
              2);
    EXPECT_EQ(master(A, "IHRABRTAGE"), 365);
    EXPECT_EQ(master(D, "IHRABRTAGE"), 365);
}

} // namespace filltest
