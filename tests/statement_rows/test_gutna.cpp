// The credit and arrears row of a statement account.

#include "ZeilenEnv.h"

#include "statement/uAbrZeilen.h"

namespace zeilentest {

class GutNaTest : public ZeilenTest {
protected:
    QVariant gutna(const char* col, int knr = AbrFixture::KNR_A) {
        return wert(QStringLiteral("select %1 from NKGUTNA where ONR = 500 and KNR = %2")
                        .arg(QString::fromLatin1(col))
                        .arg(knr));
    }
    int zeilen() { return wert(QStringLiteral("select count(*) from NKGUTNA where ONR = 500")).toInt(); }
    // Master row and credit/arrears row of the account as the loop writes them.
    void schreiben(double bkant, double hkant, double bkvz, double hkvz) {
        vorauszahlung(ganzFeld("KNR"), bkvz, bkvz, hkvz, hkvz);
        lauf.rBKAnt = Currency::FromDouble(bkant);
        lauf.rHKAnt = Currency::FromDouble(hkant);
        mNKMasterZeileSchreiben(mitKontext(lauf));
        mNKGutNaZeileSchreiben(mitKontext(lauf), ganzFeld("KNR"));
    }
    int ganzFeld(const char* name) { return bew.FieldByName(QString::fromLatin1(name)).AsInteger(); }
};

// A credit: costs, payments, result and the account's texts.
TEST_F(GutNaTest, Guthaben) {
    bewohner({{QStringLiteral("KBEZ"), QStringLiteral("Anton Albers Erdgeschoss links hinten")}});
    lauf.Optionen.bIstVZ = true;
    schreiben(610, 301, 1200, 600);
    // Costs 610.00 + 301.00 = 911.00, payments 1200.00 + 600.00 = 1800.00, credit 889.00.
    EXPECT_DOUBLE_EQ(gutna("KOSTEN").toDouble(), 911);
    EXPECT_DOUBLE_EQ(gutna("VZ").toDouble(), 1800);
    EXPECT_DOUBLE_EQ(gutna("GESERG").toDouble(), 889);
    EXPECT_EQ(gutna("KNRSTR").toString(), QStringLiteral("501")); // statement number, not the account text
    EXPECT_EQ(gutna("KBEZ").toString(), QStringLiteral("Anton Albers Erdgeschoss "));
    EXPECT_EQ(gutna("ABRVON").toDate(), QDate(2023, 1, 1));
    EXPECT_EQ(gutna("ABRBIS").toDate(), QDate(2023, 12, 31));
    EXPECT_EQ(gutna("SOLLG").toString(), QStringLiteral("N"));
    EXPECT_EQ(gutna("STATUS").toInt(), -1);
    EXPECT_FALSE(gutna("RL1").isValid());
    EXPECT_FALSE(gutna("RL2").isValid());
}

// Amounts owed instead of payments made: STATUS 0; arrears are kept like credits.
TEST_F(GutNaTest, NachzahlungSollVZ) {
    bewohner();
    lauf.Optionen.bIstVZ = false;
    schreiben(1300, 300, 1200, 300);
    EXPECT_DOUBLE_EQ(gutna("GESERG").toDouble(), -100);
    EXPECT_EQ(gutna("STATUS").toInt(), 0);
}

// Costs equal to the payments: no row; a row left from an earlier run is removed.
TEST_F(GutNaTest, AusgeglichenOhneZeile) {
    exec(QStringLiteral("insert into NKGUTNA (ONR, KNR, GESERG, KOSTEN, VZ) values (500, 100100, 5, 1, 6)"));
    oeffnen();
    bewohner();
    schreiben(1000, 500, 1000, 500);
    EXPECT_EQ(zeilen(), 0);

    // A new account with a balanced result is not appended either.
    bewohner({{QStringLiteral("KNR"), AbrFixture::KNR_C}, {QStringLiteral("ENR"), 2}});
    schreiben(810, 540, 810, 540);
    EXPECT_EQ(zeilen(), 0);
}

// A resident who shows VAT: the payments are gross amounts like the costs, so the row shows the same
// result as the master row, and the closing text follows it.
TEST_F(GutNaTest, MitUmsatzsteuer) {
    bewohner();
    lauf.bMwstAusw = true;
    lauf.rMwstSatz = 0.19;
    lauf.Optionen.BGuthMemo = {QStringLiteral("Guthaben")};
    lauf.Optionen.BNachzMemo = {QStringLiteral("Nachzahlung")};
    // Payments 600.00 + 400.00 = 1000.00 gross; costs 1150.00 gross: arrears 150.00.
    schreiben(750, 400, 600, 400);
    EXPECT_DOUBLE_EQ(gutna("VZ").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(gutna("KOSTEN").toDouble(), 1150);
    EXPECT_DOUBLE_EQ(gutna("GESERG").toDouble(), -150);
    EXPECT_DOUBLE_EQ(betrag("GESERG"), -150);
    EXPECT_EQ(master("ABSCHL_ZEILE1").toString(), QStringLiteral("Nachzahlung"));
}

// Germany 2020: the result split into the payments at reduced rates and the rest.
TEST_F(GutNaTest, Halbjahr2020Aufteilung) {
    lauf.Optionen.dtAbrVon = QDate(2020, 1, 1);
    lauf.Optionen.dtAbrBis = QDate(2020, 12, 31);
    lauf.iAbrTage = lauf.iIhrAbrTage = 366;
    bewohner({{QStringLiteral("IHRABRVON"), QDate(2020, 1, 1)},
              {QStringLiteral("IHRABRBIS"), QDate(2020, 12, 31)}});
    lauf.bMwstAusw = true;
    lauf.rMwstSatz = 0.19;
    lauf.rBKAnt16 = Currency::FromDouble(348);
    lauf.rHKAnt16 = Currency::FromDouble(116);
    schreiben(1000, 500, 1000, 400);
    // NEUVZ7 = 464.00 / 1.16 = 400.00, NEUVZ8 = 64.00, no payments at other rates (NEUVZ5/6 0):
    // RL1 = 0 − 400.00 − 64.00 = −464.00; RL2 = 1400.00 − 0 − (1500.00 − 464.00) = 364.00;
    // RL1 + RL2 = −100.00 = the result.
    EXPECT_DOUBLE_EQ(gutna("RL1").toDouble(), -464);
    EXPECT_DOUBLE_EQ(gutna("RL2").toDouble(), 364);
    EXPECT_DOUBLE_EQ(gutna("GESERG").toDouble(), -100);
}

// Austria: RL1 and RL2 hold the operating-cost and the heating result.
TEST_F(GutNaTest, OesterreichErgebnisse) {
    iLand = TLand::Oesterreich;
    sLandKz = QStringLiteral("A");
    Vars->rMwstSatzAustria_BK_Privat = 0.1;
    Vars->rMwstSatzAustria_HK_Privat = 0.2;
    bewohner();
    schreiben(1000, 500, 1100, 450);
    EXPECT_DOUBLE_EQ(gutna("RL1").toDouble(), 100);
    EXPECT_DOUBLE_EQ(gutna("RL2").toDouble(), -50);
    EXPECT_DOUBLE_EQ(gutna("GESERG").toDouble(), 50);
}

// Without a master row of the account nothing is written.
TEST_F(GutNaTest, OhneStammzeile) {
    bewohner();
    mNKGutNaZeileSchreiben(mitKontext(lauf), AbrFixture::KNR_A);
    EXPECT_EQ(zeilen(), 0);
}

} // namespace zeilentest
