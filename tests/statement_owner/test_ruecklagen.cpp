// Reserves of an owners' association on the house of WegFixture.h (house 700, 2023), worked out by
// hand there and below.

#include "statement/uAbrZeilen_Eigentuemer.h"
#include "tests/statement_owner/WegFixture.h"

namespace {

class RuecklagenTest : public WegFixture {};

TEST_F(RuecklagenTest, HouseFiguresOfThePosition) {
    jahr(2023);
    const TRuecklagen_Abrechnung& h = AbrEngine->recRLPositionen[1];
    EXPECT_NEAR(h.r840er_AB_ohne_RL.ToDouble(), 500.00, 1e-6); // credits of the reserve account count for it
    EXPECT_NEAR(h.rAB_IST.ToDouble(), 2500.00, 1e-6);
    EXPECT_NEAR(h.rAB_Soll.ToDouble(), 2500.00, 1e-6);
    EXPECT_NEAR(h.rZuf_Soll.ToDouble(), 2000.00, 1e-6);
    EXPECT_NEAR(h.rZuf_Ist.ToDouble(), 1700.00, 1e-6);
    EXPECT_NEAR(h.rEntn.ToDouble(), -1000.00, 1e-6);
    EXPECT_NEAR(h.rSonderZuf.ToDouble(), 250.00, 1e-6);
    EXPECT_NEAR(h.rSonderEntn.ToDouble(), -60.00,
                1e-6); // the 40.00 booked back reduce the special withdrawal
    EXPECT_NEAR(h.rZinsenZastSoliPos[1].ToDouble(), 55.00, 1e-6); // kinds 1 and 0 both in column 1
    EXPECT_NEAR(h.rZinsenZastSoliPos[2].ToDouble(), -12.50, 1e-6);
    EXPECT_NEAR(h.rSumZinsenZastSoli.ToDouble(), 42.50, 1e-6);
    EXPECT_NEAR(h.rRAP_Ist.ToDouble(), 0, 1e-6);
    EXPECT_NEAR(h.rEndstand_Ist.ToDouble(), 3432.50, 1e-6);
    EXPECT_NEAR(h.rEndStand_Soll.ToDouble(), 3732.50, 1e-6);
    EXPECT_NEAR(AbrEngine->rGesamtEntRL.ToDouble(), -1000.00, 1e-6);
    EXPECT_NEAR(AbrEngine->recRLSumme.rEndstand_Ist.ToDouble(), 3432.50, 1e-6);

    // Stored in the position and its bank account; the bank account's columns add up to its closing.
    Main_DM->IBTransaction1.CommitRetaining();
    auto text = [&](const char* spalte, const char* tabelle) {
        return scalar(QString("select cast(%1 as varchar(20)) from %2 where NR = 1").arg(spalte, tabelle))
            .toString();
    };
    EXPECT_EQ(text("ENDSTAND", "RUECKPOS"), "3432.50");
    EXPECT_EQ(text("ENDSTAND_SOLL", "RUECKPOS"), "3732.50");
    EXPECT_EQ(text("SONDERENTN", "RUECKPOS"), "-60.00");
    EXPECT_EQ(text("POS1", "RUECKBKT"), "55.00");
    EXPECT_EQ(text("POS2", "RUECKBKT"), "-12.50");
    EXPECT_EQ(text("ENDSTAND", "RUECKBKT"), "42.50");
}

// Shares of 600 / 1000 (unit 1) and 400 / 1000 (unit 2), time-weighted with own days / 365:
//   A (181 days): withdrawal -600 x 181 / 365 = -297.53, special addition 150 x 181 / 365 = 74.38,
//     special withdrawal -36 x 181 / 365 = -17.85, interest 33 x 181 / 365 = 16.36, tax
//     -7.5 x 181 / 365 = -3.72; opening 300.00 (share of 500.00) + 1200.00 = 1500.00; additions
//     600.00 owed and paid; closing 1500 + 600 + 16.36 - 3.72 - 297.53 - 17.85 + 74.38 = 1871.64.
//   B (184 days): -302.47, 75.62, -18.15, 16.64, -3.78; opening from predecessor A: 300 + 1800
//     (A's payments up to the end of 2023) + A's time-weighted parts (-297.53 + 74.38 - 17.85 +
//     16.36 - 3.72 = -228.36) = 1871.64; additions owed 600.00, paid 300.00; closing paid
//     1871.64 + 300 + 16.64 - 3.78 - 302.47 - 18.15 + 75.62 = 1939.50, owed 2239.50.
//   C (365 days): opening 200 + 800 = 1000.00; additions 800.00; -400, 100, -24, 22, -5; closing
//     1000 + 800 + 17 - 400 - 24 + 100 = 1493.00.
TEST_F(RuecklagenTest, OwnersShareWithOwnerChange) {
    jahr(2023);
    const TRuecklagen_Abrechnung a = eigentuemer(200101, QDate(2020, 1, 1), QDate(2023, 6, 30));
    const TRuecklagen_Abrechnung b = eigentuemer(200100, QDate(2023, 7, 1), QDate());
    const TRuecklagen_Abrechnung c = eigentuemer(200200, QDate(2015, 1, 1), QDate());

    EXPECT_NEAR(a.rAB_IST.ToDouble(), 1500.00, 1e-6);
    EXPECT_NEAR(a.rZuf_Soll.ToDouble(), 600.00, 1e-6);
    EXPECT_NEAR(a.rEntn.ToDouble(), -297.53, 1e-6);
    EXPECT_NEAR(a.rSonderZuf.ToDouble(), 74.38, 1e-6);
    EXPECT_NEAR(a.rSonderEntn.ToDouble(), -17.85, 1e-6);
    EXPECT_NEAR(a.rSumZinsenZastSoli.ToDouble(), 12.64, 1e-6);
    EXPECT_NEAR(a.rEndstand_Ist.ToDouble(), 1871.64, 1e-6);
    EXPECT_NEAR(a.rEndStand_Soll.ToDouble(), 1871.64, 1e-6);

    EXPECT_NEAR(b.rAB_IST.ToDouble(), 1871.64, 1e-6); // the predecessor's closing
    EXPECT_NEAR(b.rAB_Soll.ToDouble(), 1871.64, 1e-6);
    EXPECT_NEAR(b.rZuf_Soll.ToDouble(), 600.00, 1e-6);
    EXPECT_NEAR(b.rZuf_Ist.ToDouble(), 300.00, 1e-6);
    EXPECT_NEAR(b.rEntn.ToDouble(), -302.47, 1e-6);
    EXPECT_NEAR(b.rEndstand_Ist.ToDouble(), 1939.50, 1e-6);
    EXPECT_NEAR(b.rEndStand_Soll.ToDouble(), 2239.50, 1e-6);

    EXPECT_NEAR(c.rAB_IST.ToDouble(), 1000.00, 1e-6);
    EXPECT_NEAR(c.rSumZinsenZastSoli.ToDouble(), 17.00, 1e-6);
    EXPECT_NEAR(c.rEndstand_Ist.ToDouble(), 1493.00, 1e-6);

    // The current owners together hold the house's reserve.
    const TRuecklagen_Abrechnung& h = AbrEngine->recRLPositionen[1];
    EXPECT_NEAR((b.rEndstand_Ist + c.rEndstand_Ist).ToDouble(), h.rEndstand_Ist.ToDouble(), 1e-6);
    EXPECT_NEAR((b.rEndStand_Soll + c.rEndStand_Soll).ToDouble(), h.rEndStand_Soll.ToDouble(), 1e-6);
}

// 2024 without bookings: the reserve account stands at 500 + 250 + 40 + 42.50 - 1000 - 100 =
// -267.50 from the reserve's side; payments before 2024 3700.00 paid, 4000.00 owed. B (from
// 01.01.2024 on its own account): -160.50 + 300 paid (600 owed) + A's 1800.00 = 1939.50 (2239.50);
// C: -107.00 + 1600 = 1493.00.
TEST_F(RuecklagenTest, ClosingOfOneYearOpensTheNext) {
    jahr(2023);
    const TRuecklagen_Abrechnung h23 = AbrEngine->recRLPositionen[1];
    const TRuecklagen_Abrechnung b23 = eigentuemer(200100, QDate(2023, 7, 1), QDate());
    const TRuecklagen_Abrechnung c23 = eigentuemer(200200, QDate(2015, 1, 1), QDate());
    jahr(2024);
    const TRuecklagen_Abrechnung& h24 = AbrEngine->recRLPositionen[1];
    EXPECT_NEAR(h24.r840er_AB_ohne_RL.ToDouble(), -267.50, 1e-6);
    EXPECT_NEAR(h24.rAB_IST.ToDouble(), h23.rEndstand_Ist.ToDouble(), 1e-6);
    EXPECT_NEAR(h24.rAB_Soll.ToDouble(), h23.rEndStand_Soll.ToDouble(), 1e-6);
    EXPECT_NEAR(h24.rEndstand_Ist.ToDouble(), 3432.50, 1e-6);
    const TRuecklagen_Abrechnung b24 = eigentuemer(200100, QDate(2023, 7, 1), QDate());
    const TRuecklagen_Abrechnung c24 = eigentuemer(200200, QDate(2015, 1, 1), QDate());
    EXPECT_NEAR(b24.rAB_IST.ToDouble(), b23.rEndstand_Ist.ToDouble(), 1e-6);
    EXPECT_NEAR(b24.rAB_Soll.ToDouble(), b23.rEndStand_Soll.ToDouble(), 1e-6);
    EXPECT_NEAR(b24.rAB_IST.ToDouble(), 1939.50, 1e-6);
    EXPECT_NEAR(c24.rAB_IST.ToDouble(), c23.rEndstand_Ist.ToDouble(), 1e-6);
    EXPECT_NEAR(c24.rAB_IST.ToDouble(), 1493.00, 1e-6);
}

TEST_F(RuecklagenTest, PositionNumbersAndZeroShares) {
    EXPECT_EQ(mRuecklagenPosition(60100), 0);
    EXPECT_EQ(mRuecklagenPosition(60110), 1);
    EXPECT_EQ(mRuecklagenPosition(60590), 49);
    EXPECT_EQ(mRuecklagenPosition(60600), 0);
    jahr(2023);
    // Without a key total nothing is shared out (no division by 0); own payments still count.
    const TRuecklagen_Abrechnung c = mBerechneRuecklagenFuerEigentuemer(
        kONR, 200200, 1, von, bis, QDate(2015, 1, 1), QDate(), 400, 0, Main_DM->AbrVZIBQuery,
        Main_DM->AbrVZ_ABIBQuery, AbrEngine->recRLPositionen[1]);
    EXPECT_NEAR(c.rAB_IST.ToDouble(), 800.00, 1e-6);
    EXPECT_NEAR(c.rEntn.ToDouble(), 0, 1e-9);
    EXPECT_NEAR(c.rEndstand_Ist.ToDouble(), 1600.00, 1e-6);
}

// B's statement lines of the reserve (figures of OwnersShareWithOwnerChange): the block of position
// 1 with its opening, additions, special addition and withdrawal, withdrawal, interest, tax and
// closing (lines of four zeros left out), the open reserve 600 - 300 = 300.00, the cost-section
// lines, and the master row: housing-money share 0 - 302.47 + 600 = 297.53, result -297.53.
TEST_F(RuecklagenTest, OwnerLinesAndMasterRow) {
    jahr(2023);
    TIBDatabase& d = Main_DM->IBDatabase1;
    zeilenLauf();
    lauf.Optionen.CheckBoxPosWEG_RL = true;
    lauf.Optionen.CheckBoxPosWEGOffeneRL = true;
    lauf.Optionen.ENachzMemo = QStringList{"Bitte überweisen Sie den Betrag."};
    lauf.Optionen.EGuthMemo = QStringList{"Wir erstatten den Betrag."};
    OwnerReserves(mitKontext(lauf), 200100, QDate(2023, 7, 1), QDate());

    struct Zeile {
        int haupt, abrnr;
        QString werte;
    };
    QMap<QString, Zeile> z;
    TIBQuery q(&d, &Main_DM->IBTransaction1);
    q.SetSQL(
        "select HAUPT_NR, ABRNR, KNAME, KANTEIL, SANTEIL, KGESAMT, SGESAMT from NKDETAIL where ONR = 700 and "
        "KNR = 200100");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        QStringList w;
        for (const char* f : {"KANTEIL", "SANTEIL", "KGESAMT", "SGESAMT"})
            w << (q.FieldByName(f).IsNull() ? QString("-") : q.FieldByName(f).AsCurrency().ToString(2));
        z[q.FieldByName("KNAME").AsString()] = {q.FieldByName("HAUPT_NR").AsInteger(),
                                                q.FieldByName("ABRNR").AsInteger(), w.join('|')};
    }
    auto pruefe = [&](const char* text, int haupt, int abrnr, const char* werte) {
        ASSERT_TRUE(z.contains(text)) << text;
        EXPECT_EQ(z[text].haupt, haupt) << text;
        EXPECT_EQ(z[text].abrnr, abrnr) << text;
        EXPECT_EQ(z[text].werte, werte) << text;
    };
    pruefe("Anfangsstand", 2, 1, "1871,64|1871,64|2500,00|2500,00");
    pruefe("Beitragsverpflichtung lt. Wirtschaftsplan", 2, 3, "300,00|600,00|1700,00|2000,00");
    pruefe("Sonderzuführung", 2, 3, "75,62|75,62|250,00|250,00");
    pruefe("Sonderentnahme", 2, 3, "-18,15|-18,15|-60,00|-60,00");
    pruefe("Entnahme", 2, 4, "-302,47|-302,47|-1000,00|-1000,00");
    pruefe("Zinsen", 2, 5, "16,64|16,64|55,00|55,00");
    pruefe("Kapitalertragsteuer", 2, 14, "-3,78|-3,78|-12,50|-12,50"); // the last line before the closing
    pruefe("Endstand", 2, 15, "1939,50|2239,50|3432,50|3732,50");
    pruefe("B", 3, 10, "300,00|0,00|0,00|0,00"); // open reserve, named by the account
    pruefe("Entnahmen", 1, 4, "-302,47|0,00|-1000,00|0,00");
    pruefe("Zuführung lt. Wirtschaftsplan", 1, 4, "600,00|0,00|2000,00|0,00");
    EXPECT_FALSE(z.contains("Rechnungsabgrenzung"));
    EXPECT_FALSE(z.contains("Nachschüsse aus Vorjahren"));
    EXPECT_EQ(z.size(), 11);

    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    ASSERT_TRUE(m.Locate("ONR;KNR", {kONR, 200100}));
    EXPECT_EQ(m.FieldByName("HAUSGANT").AsCurrency().ToString(2), "297,53");
    EXPECT_EQ(m.FieldByName("HAUSGERG").AsCurrency().ToString(2), "-297,53");
    EXPECT_EQ(m.FieldByName("GESERG").AsCurrency().ToString(2), "-297,53");
    EXPECT_EQ(m.FieldByName("ABSCHL_ZEILE1").AsString(), "Bitte überweisen Sie den Betrag.");
}

// Unconsumed fuel of 1200.00 on key 51: 1200 x 600 / 1000 x 184 / 365 = 362.958... = 362.96; last
// year's 100.00: 30.25 (30.2465...). Without a chosen key no line falls on a tenants' key.
// Business-plan addition 2400.00 of position 1 on the key of its withdrawal account (51):
// 2400 x 600 / 1000 = 1440.00.
TEST_F(RuecklagenTest, FuelAndBusinessPlanLines) {
    jahr(2023);
    zeilenLauf();
    lauf.Optionen.cbBGHHeiz = true;
    lauf.Optionen.NumberEditHEIZKOSTEN_WEG_DIFF = Currency::FromInt(1200);
    lauf.Optionen.NumberEditHEIZKOSTEN_WEG_DIFF_ALT = Currency::FromInt(100);
    FuelLines(mitKontext(lauf)); // no key chosen
    EXPECT_TRUE(zeilenWerte().isEmpty());
    lauf.Optionen.USchlCBoxItemIndex = 1;
    FuelLines(mitKontext(lauf));
    exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, KWBRUTTO) values (700, 60110, 'Zuführung Rücklage', "
         "30, 2400)");
    exec("update KONTEN set KUSCHLNR1 = 51 where ONR = 700 and KNR = 84100");
    Main_DM->IBTransaction1.CommitRetaining();
    WiplAdditions(mitKontext(lauf));
    const QMap<QString, QString> z = zeilenWerte();
    EXPECT_EQ(z.value("Nicht verbrauchte Brennstoffe"), "362,96|600,00|1200,00|1000,00");
    EXPECT_EQ(z.value("Abger. nicht verbr. Brennst. VJ"), "30,25|600,00|100,00|1000,00");
    EXPECT_EQ(z.value("Zuführung Rücklage"), "1440,00|600,00|2400,00|1000,00");
    EXPECT_EQ(z.size(), 3);
    EXPECT_NEAR(lauf.rHausgAnt.ToDouble(), 362.96 + 30.25 + 1440.00, 1e-6);
}

// B's advance payments: owed 600.00 of reserves and no further housing money; paid 300.00 on
// 20.07.2023; still owed 300.00.
TEST_F(RuecklagenTest, OwnerPaymentList) {
    jahr(2023);
    zeilenLauf();
    OwnerPayments(mitKontext(lauf), 200100);
    const QMap<QString, QString> z = zeilenWerte();
    EXPECT_EQ(z.value("Gefordert lt. Wirtschaftsplan"), "600,00|0,00|600,00|0,00");
    EXPECT_EQ(z.value("20.07.2023 Zahlung"), "300,00|0,00|300,00|0,00");
    EXPECT_EQ(z.value("Summe Bezahlt"), "300,00|0,00|300,00|0,00");
    EXPECT_EQ(z.value("Summe \"Gefordert lt. Wirtschaftsplan\" abzüglich \"Summe Bezahlt\""),
              "300,00|0,00|300,00|0,00");
    EXPECT_EQ(z.size(), 4);
    EXPECT_EQ(scalar("select count(*) from NKDETAIL where ONR = 700").toInt(), 0); // not committed yet
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(
        scalar("select list(KANRS, ',') from (select KANRS from NKDETAIL where ONR = 700 and HAUPT_NR = 4 "
               "order by KANRS)")
            .toString(),
        "000001,000002,000003,000004");
}

} // namespace
