// Household-services tables of the §35a certificate: two recipients of the example house.

#include "PrepEnv.h"

#include <gtest/gtest.h>

namespace {

// Labour parts: garden 1000.00 of 1200.00 (key 3 area, type 1), refuse 500.00 of 1919.00 (key 2
// person-days at 70 %), heating maintenance 80.00 of 160.00 (a heating account, key 3). B is excluded
// from the refuse account. The statement rows of the last run: A 365 of 365 days, B 90 of 365 days.
void kleinesHaus(TestDatabase& db) {
    db.exec(QStringLiteral("update KONTEN set KUST = 1000 where ONR = 500 and KNR = 40000"));
    db.exec(
        QStringLiteral("update KONTEN set KUST = 500, KUSCHLPROZ1 = 7000 where ONR = 500 and KNR = 40004"));
    db.exec(QStringLiteral(
        "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KBEW, KKSTNR, KKLASSE, EA, KUSCHLNR1, "
        "KUSCHLNR2, KUSCHLPROZ1, BHEIZ, KWBRUTTOALT, KWBRUTTO, KUST) values (500, 40012, 'Wartung "
        "Heizung', 'J', 'J', 1, 1, 1, 3, -1, 10000, 'J', 160, 0, 80)"));
    db.exec(QStringLiteral("insert into UMLAGEAUSNAHME (ONR, BEKNR, KNR) values (500, 100201, 40004)"));
    for (auto [knr, tage, name] :
         {std::tuple{100100, 365, "Anton Albers"}, std::tuple{100201, 90, "Berta Brandes"}})
        db.exec(QStringLiteral(
                    "insert into NKMASTER (ONR, KNR, ABRVON, ABRBIS, ABRTAGE, IHRABRTAGE, NAME) values (500, "
                    "%1, '2023-01-01', '2023-12-31', 365, %2, '%3')")
                    .arg(knr)
                    .arg(tage)
                    .arg(QLatin1String(name)));
    for (auto [knr, s2, s3, heizk] : {std::tuple{100100, 730, 50, 300}, std::tuple{100201, 90, 70, 50}})
        db.exec(QStringLiteral(
                    "insert into ABRANTEILE (ID, ONR, KNR, ENR, S2, S3, HEIZK) values (1, 500, %1, %2, %3, "
                    "%4, %5)")
                    .arg(knr)
                    .arg((knr - 100000) / 100)
                    .arg(s2)
                    .arg(s3)
                    .arg(heizk));
}

const QString kHDDetail =
    QStringLiteral("select KNR, TEXT, BETRAG, BETRAGHD_GES, BETRAG_GES, BETRAG_MATERIAL, "
                   "coalesce(USCHL_BEZ, ''), KBEW, ART from HDDETAIL where ONR = 500 order by "
                   "KNR, TEXT");

} // namespace

TEST(Haushaltsnahe, SharesOfTwoRecipients) {
    PrepEnv e(kleinesHaus);
    ASSERT_TRUE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, AbrFixture::AbrVon(),
                                             AbrFixture::AbrBis()));

    const struct {
        const char* name;
        double rSelbstHeizk, rGesamtS3;
        bool bDirektAnB;
        QStringList erwartet;
    } faelle[] = {
        // Garden: A 1000 x 50 / 200 = 250.00; B 1000 x 70 / 200 x 90 / 365 = 86.30 (type 1: days).
        // Refuse (type 2, 70 %): A 500 x 730 / 1919 x 0.7 = 133.14; B excluded.
        // Heating by the heating amounts against 800.00: A 80 x 300 / 800 = 30.00, B 80 x 50 / 800 = 5.00.
        {"heating by heating amounts",
         800,
         200,
         false,
         {"100100|Gartenarbeiten|250|1000|1200|200|Wohnfläche|J|4",
          "100100|Müllbeseitigung|133,14|500|1919|1419|Personentage|J|4",
          "100100|Wartung Heizung|30|80|160|80|Wohnfläche|J|4",
          "100201|Gartenarbeiten|86,3|1000|1200|200|Wohnfläche|J|4",
          "100201|Wartung Heizung|5|80|160|80|Wohnfläche|J|4"}},
        // Without the house's heating total the heating account goes by its key: A 80 x 50 / 200 = 20.00,
        // B 80 x 70 / 200 x 90 / 365 = 6.90.
        {"no heating total: by key",
         0,
         200,
         false,
         {"100100|Gartenarbeiten|250|1000|1200|200|Wohnfläche|J|4",
          "100100|Müllbeseitigung|133,14|500|1919|1419|Personentage|J|4",
          "100100|Wartung Heizung|20|80|160|80|Wohnfläche|J|4",
          "100201|Gartenarbeiten|86,3|1000|1200|200|Wohnfläche|J|4",
          "100201|Wartung Heizung|6,9|80|160|80|Wohnfläche|J|4"}},
        // Booked directly on B (and no heating total): 80.00 to B alone, without key name.
        {"direct booking",
         0,
         200,
         true,
         {"100100|Gartenarbeiten|250|1000|1200|200|Wohnfläche|J|4",
          "100100|Müllbeseitigung|133,14|500|1919|1419|Personentage|J|4",
          "100201|Gartenarbeiten|86,3|1000|1200|200|Wohnfläche|J|4",
          "100201|Wartung Heizung|80|80|160|80||J|4"}},
        // A key total of 0 shares nothing (and divides by nothing).
        {"key total 0", 0, 0, false, {"100100|Müllbeseitigung|133,14|500|1919|1419|Personentage|J|4"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        e.exec(QStringLiteral("update HDBUCH set BEKNRDIREKT = %1 where TEXT = 'Wartung Heizung'")
                   .arg(f.bDirektAnB ? QStringLiteral("100201") : QStringLiteral("null")));
        Vars->USchlList[3].rGesamt = f.rGesamtS3;
        Vars->USchlList[2].rGesamt = 1919;
        ASSERT_TRUE(mHDBescheinigungVorbereiten(mAbrKontextAusVars(), AbrFixture::AbrVon(),
                                                AbrFixture::AbrBis(), Currency::FromDouble(f.rSelbstHeizk)));
        EXPECT_EQ(e.rows(kHDDetail), f.erwartet);
    }
    EXPECT_EQ(e.msgs.count(), 0);
}

TEST(Haushaltsnahe, ABookingWithoutAllocationMarkStopsWithTheMessage) {
    PrepEnv e(kleinesHaus);
    ASSERT_TRUE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, AbrFixture::AbrVon(),
                                             AbrFixture::AbrBis()));
    e.exec(QStringLiteral("update KONTEN set KVERTEILUNG = null where ONR = 500 and KNR = 40004"));
    Vars->USchlList[3].rGesamt = 200;
    Vars->USchlList[2].rGesamt = 1919;

    EXPECT_FALSE(mHDBescheinigungVorbereiten(mAbrKontextAusVars(), AbrFixture::AbrVon(), AbrFixture::AbrBis(),
                                             Currency::FromInt(800)));
    ASSERT_EQ(e.msgs.count(), 1);
    EXPECT_EQ(e.msgs.last().Type, TMsgDlgType::mtInformation);
    const QString text = e.msgs.last().Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Leider ist bei der Verarbeitung für die Bescheinigung")));
    // It names the booking and its account, and only what this program has.
    EXPECT_TRUE(text.contains(QStringLiteral("auf das Konto 40004 \"Müllbeseitigung\" gebucht")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bitte beenden Sie Tarvion und starten Sie es erneut")));
    for (const char* fremd : {"VERWALTUNG", "Objekte & Wohnungen", "Weitere Funktionen",
                              "Kontostände aktualisieren", "Buchungsjournal drucken"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(fremd))) << fremd;
    EXPECT_TRUE(e.rows(kHDDetail).isEmpty());
}
