// The statement dialog's booking step on the example house 500 (a tenant change in flat 2, monthly
// bookings and a rent entered by hand): the bookings it leaves, row by row, on a first and a second
// showing of the dialog, and after changes between two showings: the same rows as when every booking
// of the step is deleted and written anew, the accounts that did not change left untouched.

#include "PrepEnv.h"
#include "tests/support/Buchungsbild.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

QStringList bild() {
    return testsupport::Buchungsbild(Main_DM->IBDatabase1, Main_DM->IBTransaction1, AbrFixture::ONR);
}

QStringList inhalt() {
    return testsupport::Buchungsinhalt(Main_DM->IBDatabase1, Main_DM->IBTransaction1, AbrFixture::ONR);
}

void mitBuchungen(TestDatabase& db) {
    db.exec(QStringLiteral("update KONTEN set KUST = 300 where ONR = 500 and KNR = 40000"));
    // Invoices of the period on a cost account with an allocation, which goes with them.
    db.exec(QStringLiteral("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR) select BNR, KSOLL, BETRAG, BNR "
                           "from BUCHUNG where ONRSOLL = 500 and KSOLL = 40004"));
}

int generator(PrepEnv& e) {
    return e.scalar(QStringLiteral("select gen_id(BUCHUNG_BNR_GEN, 0) from RDB$DATABASE")).toInt();
}

// The numbers of the bookings of the step's accounts, per account.
QStringList nummern(PrepEnv& e) {
    return e.rows(QStringLiteral(
        "select b.KSOLL, list(b.BNR) from (select KSOLL, BNR from BUCHUNG where ONRSOLL = 500 and (KSOLL between "
        "40000 and 40036 or KSOLL between 100000 and 199999) order by KSOLL, BNR) b group by b.KSOLL"));
}

} // namespace

TEST(Buchungsschritt, LeavesTheRowsOfTheStoredRowSetOnEveryShowing) {
    PrepEnv e(mitBuchungen);
    ASSERT_TRUE(e.buchungsschritt());
    const QStringList erstes = bild();
    EXPECT_TRUE(testsupport::GleichesBuchungsbild(erstes, QStringLiteral("haus500")))
        << "Zeilen in haus500.ist.txt";
    // A second showing finds every booking as it would write it: it writes none.
    const int iGenerator = generator(e);
    ASSERT_TRUE(e.buchungsschritt());
    EXPECT_EQ(bild(), erstes);
    EXPECT_EQ(generator(e), iGenerator);
    EXPECT_EQ(e.msgs.count(), 0) << e.msgs.texts().join(QLatin1Char('\n')).toStdString();
}

// Between two showings the house changes. The second showing leaves the rows that deleting every
// booking of the step and writing them anew leaves, and rewrites only the accounts named.
TEST(Buchungsschritt, AChangeBetweenTwoShowingsRewritesTheChangedAccountsOnly) {
    const QList<int> alle{AbrFixture::KNR_A, AbrFixture::KNR_B, AbrFixture::KNR_C, AbrFixture::KNR_D};
    const struct Fall {
        const char* name;
        QStringList aenderung;  // on the fixture's connection, between the two showings
        QList<int> konten;      // residents listed at the second showing
        QList<int> umgebucht;   // accounts whose bookings are written anew
        QList<int> erste;       // residents listed at the first showing
    } faelle[] = {
        {"geänderte Vorauszahlung",
         {QStringLiteral("update BEWOHNER set Z4 = 150 where ONR = 500 and KNR = 100201")},
         alle,
         {AbrFixture::KNR_B},
         alle},
        {"nur noch Heizkosten",
         {QStringLiteral("update BEWOHNER set Z3 = 0 where ONR = 500 and KNR = 100200")},
         alle,
         {AbrFixture::KNR_C},
         alle},
        {"keine Vorauszahlungen mehr",
         {QStringLiteral("update BEWOHNER set Z3 = 0, Z4 = 0 where ONR = 500 and KNR = 100300")},
         alle,
         {AbrFixture::KNR_D},
         alle},
        {"Mieterwechsel: der neue Bewohner kommt in die Liste",
         {},
         alle,
         {AbrFixture::KNR_C},
         {AbrFixture::KNR_A, AbrFixture::KNR_B, AbrFixture::KNR_D}},
        {"gelöschter Bewohner (ohne Vorauszahlungen, noch in der Liste)",
         {QStringLiteral("delete from BEWOHNER where ONR = 500 and KNR = 100201")},
         alle,
         {AbrFixture::KNR_B},
         alle},
        {"Bewohner nicht mehr in der Liste",
         {},
         {AbrFixture::KNR_A, AbrFixture::KNR_C, AbrFixture::KNR_D},
         {},
         alle},
        {"geänderte Kosten und Lohnanteil",
         {QStringLiteral("update KONTEN set KWBRUTTOALT = 1250, KUST = 400 where ONR = 500 and KNR = 40000")},
         alle,
         {40000},
         alle},
        {"eine Buchung von Hand dazu",
         {QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                         "WDATUM, TEXT, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 100100, 500, "
                         "60020, 10, 0, '2023-06-01', '2023-06-01', 'Nachtrag', 'N', 0)")},
         alle,
         {AbrFixture::KNR_A},
         alle},
        {"eine Zuordnung von Hand auf einen Teil",
         {QStringLiteral("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR, ARTOP, MWSTOP) select 1, 60030, 5, BNR, "
                         "12, 0 from BUCHUNG where ONRSOLL = 500 and KSOLL = 100300 and KHABEN = 60030 and "
                         "TEXT = 'Zahlung'")},
         alle,
         {AbrFixture::KNR_D},
         alle},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto zweiteAnzeige = [&f](bool bAllesNeu) {
            PrepEnv e(mitBuchungen);
            int iLEV = 0, iLEV2 = 0, iInklGew = 0;
            QDate dtVon, dtBis;
            EXPECT_TRUE(mHoleObjektBankZeitraum(mAbrKontextAusVars(), iLEV, iLEV2, iInklGew, dtVon, dtBis));
            EXPECT_TRUE(mAbrBuchungenErstellen(mBuchungsKontextAusVars(), iInklGew, f.erste, iLEV, dtVon, dtBis));
            for (const QString& sql : f.aenderung)
                e.exec(sql);
            const QStringList vorher = nummern(e);
            if (bAllesNeu) {
                // As every booking of the step had been deleted before: all of it is written anew.
                mJahresendbuchungenLoeschen(mBuchungsKontextAusVars(), dtVon, dtBis);
                for (const int iKNR : f.konten)
                    EXPECT_TRUE(mKontoBuchungenLoeschen(mBuchungsKontextAusVars(), iKNR, dtVon, dtBis));
            }
            EXPECT_TRUE(mAbrBuchungenErstellen(mBuchungsKontextAusVars(), iInklGew, f.konten, iLEV, dtVon, dtBis));
            EXPECT_EQ(e.msgs.count(), 0) << e.msgs.texts().join(QLatin1Char('\n')).toStdString();
            return std::pair{inhalt(), std::pair{vorher, nummern(e)}};
        };
        const auto [neu, zahlen] = zweiteAnzeige(false);
        EXPECT_EQ(neu, zweiteAnzeige(true).first);
        // Every account but the named ones keeps its bookings, number for number.
        QStringList vorher = zahlen.first, nachher = zahlen.second;
        for (const int iKNR : f.umgebucht) {
            const QString s = QString::number(iKNR) + QLatin1Char('|');
            vorher.erase(std::remove_if(vorher.begin(), vorher.end(), [&](const QString& z) { return z.startsWith(s); }),
                         vorher.end());
            nachher.erase(
                std::remove_if(nachher.begin(), nachher.end(), [&](const QString& z) { return z.startsWith(s); }),
                nachher.end());
        }
        EXPECT_EQ(nachher, vorher);
        if (!f.umgebucht.isEmpty()) EXPECT_NE(zahlen.first, zahlen.second) << "nichts neu geschrieben";
    }
}
