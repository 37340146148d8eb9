// Texts of a resident's statement (persons x days, meter readings, wage costs) and the house's letter
// texts and options.

#include "PrepEnv.h"

#include <gtest/gtest.h>

namespace {

QStringList zeilen(const QString& s) {
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('\r'));
}

} // namespace

TEST(Texte, PersonsTimesDaysOfEachResident) {
    PrepEnv e;
    // Columns: period, persons in 7, days in 10, persons x days in 9 characters. The products are the
    // person-days of key 2: 730 + 90 + (182 + 552) + 365 = 1919.
    const struct {
        int knr;
        QStringList text1;
    } faelle[] = {
        // Open tenancy: up to the end of its statement period.
        {AbrFixture::KNR_A, {"01.01.2023 - 31.12.2023      2       365      730"}},
        // Row of 2018: counted from the statement start up to the move-out on 31.03.
        {AbrFixture::KNR_B, {"01.01.2023 - 31.03.2023      1        90       90"}},
        // Two persons from 01.04., three from 01.07.: 91 and 184 days.
        {AbrFixture::KNR_C,
         {"01.04.2023 - 30.06.2023      2        91      182",
          "01.07.2023 - 31.12.2023      3       184      552"}},
        {AbrFixture::KNR_D, {"01.01.2023 - 31.12.2023      1       365      365"}},
    };
    // One set of queries for all accounts, as a report runs them for its statements in turn.
    TAbrTexte texte;
    for (const auto& f : faelle) {
        QString s1 = QStringLiteral("alt"), s2 = QStringLiteral("alt");
        texte.PersonenTage(s1, s2, 500, AbrFixture::AbrVon(), f.knr);
        EXPECT_EQ(zeilen(s1), f.text1) << f.knr;
        EXPECT_EQ(s2, QString()) << f.knr;
    }
    // No person rows: both texts empty.
    QString s1 = QStringLiteral("alt"), s2 = QStringLiteral("alt");
    texte.PersonenTage(s1, s2, 500, AbrFixture::AbrVon(), 100999);
    EXPECT_TRUE(s1.isEmpty() && s2.isEmpty());
}

TEST(Texte, PersonPeriodsOneToThreeAndFourToSix) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("delete from PERSONEN where ONR = 500 and KNR = 100100"));
        for (auto [ab, anz] :
             {std::pair{"2022-01-01", 1}, std::pair{"2023-01-01", 2}, std::pair{"2023-03-01", 3},
              std::pair{"2023-05-01", 2}, std::pair{"2023-07-01", 1}, std::pair{"2023-09-01", 2},
              std::pair{"2023-11-01", 3}, std::pair{"2023-12-01", 4}})
            db.exec(QStringLiteral("insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values "
                                   "(gen_id(PERSONEN_LFNR_GEN, 1), 500, 100100, '%1', %2, 1)")
                        .arg(QLatin1String(ab))
                        .arg(anz));
    });
    QString s1, s2;
    TAbrTexte().PersonenTage(s1, s2, 500, AbrFixture::AbrVon(), AbrFixture::KNR_A);
    // The period of 2022 ended before the statement period and is left out; the seventh period of
    // 2023 (from 01.12.) is not shown.
    EXPECT_EQ(zeilen(s1), (QStringList{"01.01.2023 - 28.02.2023      2        59      118",
                                       "01.03.2023 - 30.04.2023      3        61      183",
                                       "01.05.2023 - 30.06.2023      2        61      122"}));
    EXPECT_EQ(zeilen(s2), (QStringList{"01.07.2023 - 31.08.2023      1        62       62",
                                       "01.09.2023 - 31.10.2023      2        61      122",
                                       "01.11.2023 - 30.11.2023      3        30       90"}));
}

TEST(Texte, MeterReadingsOfTheUnit) {
    PrepEnv e([](TestDatabase& db) {
        // Flat 1 gets a hot-water meter fitted on 01.06.2023 (first reading 0) and a gas meter without
        // readings.
        for (auto [name, einbau, anf, ende] : {std::tuple{"Warmwasser", "2023-06-01", "0", "12.5"},
                                               std::tuple{"Gaszähler", "2023-06-01", "0", "0"}}) {
            db.exec(QStringLiteral(
                        "insert into ZAEHLERSTAMM (ID, ONR, ENR, ZAEHLNAM, ZAEHLEINH, SORTIERUNG, ZUMRECH, "
                        "USCHLU1, EINBAUDATUM) values (gen_id(ZAEHLERSTAMM_ID_GEN, 1), 500, 1, '%1', "
                        "'m³', 2, 1, 7, '%2')")
                        .arg(QString::fromUtf8(name), QLatin1String(einbau)));
            db.exec(QStringLiteral(
                        "insert into ZAEHLERSTAND (ONR, KNR, ID_ZAEHLER, ABLESEART, ZANF, ZENDE) values "
                        "(500, 100100, (select ID from ZAEHLERSTAMM where ONR = 500 and ZAEHLNAM = '%1'), "
                        "0, %2, %3)")
                        .arg(QString::fromUtf8(name), QLatin1String(anf), QLatin1String(ende)));
        }
        // Flat 3: eleven more meters with readings of D.
        for (int i = 1; i <= 11; ++i) {
            db.exec(QStringLiteral(
                        "insert into ZAEHLERSTAMM (ID, ONR, ENR, ZAEHLNAM, ZAEHLEINH, SORTIERUNG, ZUMRECH, "
                        "USCHLU1) values (gen_id(ZAEHLERSTAMM_ID_GEN, 1), 500, 3, 'Z%1', 'kWh', 3, 1, 7)")
                        .arg(i, 2, 10, QLatin1Char('0')));
            db.exec(QStringLiteral(
                        "insert into ZAEHLERSTAND (ONR, KNR, ID_ZAEHLER, ABLESEART, ZANF, ZENDE) values "
                        "(500, 100300, (select ID from ZAEHLERSTAMM where ONR = 500 and ZAEHLNAM = 'Z%1'), "
                        "0, %2, %3)")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(i + 1));
        }
    });
    QString s1, s2;
    // One set of queries for the three accounts in turn.
    TAbrTexte texte;
    texte.Zaehlerstaende(s1, s2, 500, AbrFixture::KNR_A, 1);
    // Name and old reading fill 31 characters, new reading 11, consumption 12; three decimals.
    EXPECT_EQ(zeilen(s1), (QStringList{"Kaltwasser              100,000    140,000      40,000",
                                       "Warmwasser                0,000     12,500      12,500"}));
    EXPECT_TRUE(s2.isEmpty());

    // Readings of another unit's account give nothing.
    texte.Zaehlerstaende(s1, s2, 500, AbrFixture::KNR_C, 1);
    EXPECT_TRUE(s1.isEmpty() && s2.isEmpty());

    // D: the cold-water meter and Z01..Z04, then Z05..Z09; Z10 and Z11 are not shown.
    texte.Zaehlerstaende(s1, s2, 500, AbrFixture::KNR_D, 3);
    const QStringList l1 = zeilen(s1), l2 = zeilen(s2);
    ASSERT_EQ(l1.size(), 5);
    ASSERT_EQ(l2.size(), 5);
    EXPECT_EQ(l1[0], QStringLiteral("Kaltwasser              300,000    310,000      10,000"));
    EXPECT_EQ(l1[4], QStringLiteral("Z04                       4,000      5,000       1,000"));
    EXPECT_TRUE(l2[0].startsWith(QStringLiteral("Z05 ")));
    EXPECT_TRUE(l2[4].startsWith(QStringLiteral("Z09 ")));
}

TEST(Texte, WageCostList) {
    PrepEnv e;
    const struct {
        const char *s, *bez;
        QStringList namen, werte;
    } faelle[] = {
        // S33 = 0: the third name is skipped, the others keep their positions.
        {"120.5, 80, 0, 0, 0", "Hausmeister;Gärtner;Reinigung", {"Hausmeister", "Gärtner"}, {"120,5", "80"}},
        // Two names, three amounts: the third amount has no name.
        {"10, 20, 30, 0, 0", "Aufzug;Winterdienst", {"Aufzug", "Winterdienst"}, {"10", "20"}},
        {"0, 0, 0, 0, 55.25", "A;B;C;D;E", {"E"}, {"55,25"}},
        {"10, 0, 0, 0, 0", "", {}, {}},
    };
    // One set of queries for every case: each reads the row as the case left it.
    TAbrTexte texte;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.bez);
        const QStringList s = QString::fromLatin1(f.s).split(QStringLiteral(", "));
        e.exec(QStringLiteral(
                   "update ANTEILE set S31 = %1, S32 = %2, S33 = %3, S34 = %4, S35 = %5, LKBEZ = '%6' "
                   "where ONR = 500 and KNR = 100100")
                   .arg(s[0], s[1], s[2], s[3], s[4], QString::fromUtf8(f.bez)));
        QStringList namen, werte;
        texte.Lohnkosten(namen, werte, 500, AbrFixture::KNR_A);
        EXPECT_EQ(namen, f.namen);
        EXPECT_EQ(werte, f.werte);
    }
}

TEST(Texte, LetterTextsAndOptionsOfTheHouse) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("update OBJEKTE set ABRCBWERTE = '1;0' where ONR = 500"));
    });
    sOptBriefkopf = sOptNullwerte = sOptZaehler = sOptFestbetraege = QStringLiteral("x");
    QStringList einl, guth, nachz;
    mLadeAbrTexte(Vars->iAktObj, einl, guth, nachz);
    // "1;0" sets the first two options and leaves the last two.
    EXPECT_EQ((QStringList{sOptBriefkopf, sOptNullwerte, sOptZaehler, sOptFestbetraege}),
              (QStringList{"1", "0", "x", "x"}));

    sOptNullwerte.clear();
    sOptZaehler = QStringLiteral("0");
    sOptFestbetraege = QStringLiteral("1");
    mSpeichereAbrTexte(Vars->iAktObj, QStringLiteral("Sehr geehrte Mieter,\r\nanbei die Abrechnung."),
                       QStringLiteral("Guthaben"), QString());
    // An empty option leaves an empty item between two semicolons.
    EXPECT_EQ(e.scalar(QStringLiteral("select ABRCBWERTE from OBJEKTE where ONR = 500")).toString(),
              QStringLiteral("1;;0;1"));
    mLadeAbrTexte(Vars->iAktObj, einl, guth, nachz);
    EXPECT_EQ(einl, (QStringList{"Sehr geehrte Mieter,", "anbei die Abrechnung."}));
    EXPECT_EQ(guth, QStringList{QStringLiteral("Guthaben")});
    EXPECT_TRUE(nachz.isEmpty());
}

// What a memo stores: its text as stored while it shows that text unchanged, else its lines joined by
// the stored text's own line break (CR LF for a text without one), its final break kept.
TEST(Texte, LetterTextToStoreKeepsTheStoredLineBreaks) {
    const struct {
        const char *gespeichert, *memo, *ergebnis;
    } faelle[] = {
        {"A\r\nB", "A\nB", "A\r\nB"},
        {"A\r\nB\r\n", "A\nB", "A\r\nB\r\n"},
        {"A\nB", "A\nB", "A\nB"},
        {"A\r\nB", "A\nC", "A\r\nC"},
        {"A\nB", "A\nB\nC", "A\nB\nC"},
        {"A\rB", "X\nB", "X\rB"},
        {"A\r\nB\r\n", "X\nB", "X\r\nB\r\n"},
        {"A", "A\nB", "A\r\nB"},
        {"A\r\nB", "", ""},
        {"", "", ""},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(mAbrTextZumSpeichern(QString::fromLatin1(f.gespeichert), QString::fromLatin1(f.memo)),
                  QString::fromLatin1(f.ergebnis))
            << QString::fromLatin1(f.gespeichert).replace("\r", "<CR>").replace("\n", "<LF>").toStdString()
            << " / " << QString::fromLatin1(f.memo).replace("\n", "<LF>").toStdString();
}
