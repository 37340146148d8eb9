// The statement master row and its adjustment rows.

#include "ZeilenEnv.h"

#include "statement/uAbrZeilen.h"

#include <cmath>

namespace zeilentest {

// Fixture for the tests of mNKMasterZeileSchreiben. A test puts the tenant's row in place with
// bewohner(), the payments with vorauszahlung() and the computed shares and options into lauf,
// then has the master row written from mitKontext(lauf). master() and betrag() give the columns of
// that row, while anpassung() and anpassungen() ask NKANPASS by SQL. Each test must fill lauf
// before the write, and a test that writes more than one scenario calls leeren() in between unless
// it is about what survives a second run.
class MasterTest : public ZeilenTest {
protected:
    // Removes the rows of the house written so far and opens the datasets again.
    void leeren() {
        // Table names cannot be bound as SQL parameters, so they are put into the text. Only these
        // three result tables are emptied: rows a test added elsewhere, such as in STAFFELVZ,
        // stay, and so do the values in lauf. NurEineKostenart relies on both, while a loop over
        // cases has to set again every field that differs between its cases.
        for (const char* t : {"NKMASTER", "NKANPASS", "NKGUTNA"}) {
            TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
            q.SetSQL(QStringLiteral("delete from %1 where ONR = 500").arg(QString::fromLatin1(t)));
            q.ExecSQL();
        }
        // The deletes go to the tables directly and not through the datasets, so the datasets are
        // opened again afterwards. Callers follow up with bewohner() and vorauszahlung() before
        // they write the next row.
        oeffnen();
    }
    // ART 1 is the operating costs row, ART 2 the heating row. The QVariant is returned
    // unconverted so that a test can tell a missing row (not valid) from an amount of 0.
    QVariant anpassung(int knr, int art) {
        return wert(QStringLiteral("select BETRAG from NKANPASS where ONR = 500 and KNR = %1 and ART = %2")
                        .arg(knr)
                        .arg(art));
    }
    // Counts over all accounts of the house, so a row written for a wrong account shows up here
    // too. A current tenant with both kinds settled accounts for 2.
    int anpassungen() {
        return wert(QStringLiteral("select count(*) from NKANPASS where ONR = 500")).toInt();
    }
};

// New monthly advance payments rounded up to 10, 5, 1 or not at all; the adjustment rows carry them.
TEST_F(MasterTest, NeueVorauszahlungenNachRundung) {
    // Whole year: 610.00 / 365 × 365 / 12 = 50.8333…, heating 301.00 / 12 = 25.0833…
    const struct {
        // Steps above 0 round up, 0 rounds to the cent in the usual way: 50.8333… gives 60, 55 and
        // 51, but 50.83 and not 50.84.
        int iRunden;
        double bk, hk;
    } faelle[] = {{10, 60, 30}, {5, 55, 30}, {1, 51, 26}, {0, 50.83, 25.08}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.iRunden);
        leeren();
        bewohner();
        // The order is operating costs gross and net, then heating gross and net. Equal pairs mean
        // payments without VAT.
        vorauszahlung(AbrFixture::KNR_A, 1200, 1200, 600, 600);
        lauf.Optionen.iRunden = f.iRunden;
        lauf.rBKAnt = Currency::FromDouble(610);
        lauf.rHKAnt = Currency::FromDouble(301);
        mNKMasterZeileSchreiben(mitKontext(lauf));
        EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), f.bk);
        EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), f.hk);
        EXPECT_DOUBLE_EQ(anpassung(AbrFixture::KNR_A, 1).toDouble(), f.bk);
        EXPECT_DOUBLE_EQ(anpassung(AbrFixture::KNR_A, 2).toDouble(), f.hk);
        // 1200.00 − 610.00 = 590.00 and 600.00 − 301.00 = 299.00 (credits), together 889.00.
        EXPECT_DOUBLE_EQ(betrag("BKERG"), 590);
        EXPECT_DOUBLE_EQ(betrag("HKERG"), 299);
        EXPECT_DOUBLE_EQ(betrag("GESERG"), 889);
    }
    // Each pass starts from leeren(), so these are the two rows of the last pass, one for each
    // kind.
    EXPECT_EQ(anpassungen(), 2);
    EXPECT_EQ(master("NAME").toString(), QStringLiteral("Anton Albers"));
    // Five columns are checked in one comparison. In SQL a null operand makes the whole
    // concatenation null, so a single unfilled column is enough to fail it.
    EXPECT_EQ(wert(QStringLiteral("select NAME || '|' || WOHNUNG || '|' || STATUS || '|' || ABRVON || '|' || "
                                  "ABRBIS from NKANPASS where ONR = 500 and KNR = 100100 and ART = 1"))
                  .toString(),
              QStringLiteral("Anton Albers|Wohnung 1 Erdgeschoss|N|2023-01-01|2023-12-31"));
}

// An exact multiple of the step stays itself: 3000.00 / 365 × 365 / 12 = 250.00 at every step (in
// binary arithmetic the quotient lies a hair above 250 and went up to 260, 255, 251). The heating
// share 1234.56 / 12 = 102.88 exactly: 110, 105, 103, 102.88.
TEST_F(MasterTest, NeueVorauszahlungenExakt) {
    const struct {
        int iRunden;
        double bk, hk;
    } faelle[] = {{10, 250, 110}, {5, 250, 105}, {1, 250, 103}, {0, 250, 102.88}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.iRunden);
        leeren();
        bewohner();
        vorauszahlung(AbrFixture::KNR_A, 3000, 3000, 1200, 1200);
        lauf.Optionen.iRunden = f.iRunden;
        lauf.rBKAnt = Currency::FromDouble(3000);
        lauf.rHKAnt = Currency::FromDouble(1234.56);
        mNKMasterZeileSchreiben(mitKontext(lauf));
        EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), f.bk);
        EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), f.hk);
        EXPECT_DOUBLE_EQ(anpassung(AbrFixture::KNR_A, 1).toDouble(), f.bk);
    }
}

// The printed figures add up to the cent. Shares 1000.25 and 300.10 + 0.20 (the sum of two cent
// amounts, 300.30000000000001 as a double); rent-loss risk 1000.25 × 2 % = 20.005 -> 20.01.
// BKERG = 1200.00 − 20.01 − 1000.25 = 179.74 (the unrounded risk gave 179.745 -> 179.75);
// HKERG = 400.00 − 300.30 = 99.70; GESERG = 279.44, also in the credit list:
// VZ 1600.00 − KOSTEN (1000.25 + 300.30 + 20.01 = 1320.56) = 279.44.
TEST_F(MasterTest, GedruckteZahlenGehenAuf) {
    leeren();
    // The mark on the account is only half of the condition; lauf.bMAWagnis below is the other
    // half. Without both the risk would be 0 and BKERG would be 199.75.
    bewohner({{QStringLiteral("MAWAGNIS"), QStringLiteral("J")}});
    vorauszahlung(AbrFixture::KNR_A, 1200, 1200, 400, 400);
    lauf.bMAWagnis = true;
    lauf.rMAW = 2.0;
    lauf.rBKAnt = Currency::FromDouble(1000.25);
    lauf.rHKAnt = Currency::FromDouble(300.10 + 0.20);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // The credit list reaches its total by another route, payments less the sum of costs, from the
    // same lauf. It agrees with the master row only if both work with amounts already rounded to
    // the cent.
    mNKGutNaZeileSchreiben(mitKontext(lauf), AbrFixture::KNR_A);
    EXPECT_DOUBLE_EQ(betrag("MAWAGNIS"), 20.01);
    EXPECT_DOUBLE_EQ(betrag("BKANT"), 1000.25);
    EXPECT_DOUBLE_EQ(betrag("HKANT"), 300.30);
    EXPECT_DOUBLE_EQ(betrag("BKERG"), 179.74);
    EXPECT_DOUBLE_EQ(betrag("HKERG"), 99.70);
    EXPECT_DOUBLE_EQ(betrag("GESERG"), 279.44);
    EXPECT_DOUBLE_EQ(
        wert(QStringLiteral("select GESERG from NKGUTNA where ONR = 500 and KNR = 100100")).toDouble(),
        279.44);
    // The database compares the stored columns with plain equality, without the small tolerance of
    // EXPECT_DOUBLE_EQ. The count of 1 also shows that the account has exactly one master row.
    EXPECT_EQ(wert(QStringLiteral("select count(*) from NKMASTER where ONR = 500 and KNR = 100100 and "
                                  "BKERG = BKVZ - MAWAGNIS - BKANT and HKERG = HKVZ - HKANT and "
                                  "GESERG = BKERG + HKERG"))
                  .toInt(),
              1);
}

// The row of a whole-year tenant without VAT: periods, totals, payments, sender, letter and rent.
TEST_F(MasterTest, StammzeileEinesMieters) {
    // Graduated amounts valid on the statement date 15.03.2024: rent 500.00 (position 1, "Miete"),
    // garage 50.00 (2), operating costs 100.00 (3), heating 50.00 (4); a later rent of 2025 does not count.
    exec(QStringLiteral("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1, DATUM2, BETRAG2) values "
                        "(500, 100100, 1, '2023-01-01', 500, '2025-01-01', 520)"));
    // These positions have a single step, valid from 2023 on. Position 1 has two, and the
    // statement date 15.03.2024 lies between them, so 500.00 applies and not 520.00.
    for (const auto& [pos, r] : {std::pair{2, 50}, std::pair{3, 100}, std::pair{4, 50}})
        exec(
            QStringLiteral("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (500, 100100, %1, "
                           "'2023-01-01', %2)")
                .arg(pos)
                .arg(r));
    AbrFixture::SetContext();
    bewohner({{QStringLiteral("EMAIL"), QStringLiteral("anton@example.org")},
              {QStringLiteral("EMAIL_JA"), QStringLiteral("N")},
              {QStringLiteral("FAX"), QStringLiteral("0221 99")},
              {QStringLiteral("Z3"), 100.0},
              {QStringLiteral("Z4"), 50.0}});
    vorauszahlung(AbrFixture::KNR_A, 1200, 1200, 600, 600);
    // The shares are chosen so that the two kinds go opposite ways: arrears of 100.00 on operating
    // costs, a credit of 300.00 on heating. This shows which sign decides the closing text.
    lauf.rBKAnt = Currency::FromDouble(1300);
    lauf.rHKAnt = Currency::FromDouble(300);
    lauf.rBKGes = Currency::FromInt(3619);
    lauf.rHKGes = Currency::FromInt(800);
    lauf.rNettoGes = Currency::FromInt(4419);
    lauf.rGesMitUml = Currency::FromInt(4419);
    lauf.rGesMitUmlNetto = Currency::FromInt(4419);
    lauf.Optionen.sLEVBank = QStringLiteral("IBAN DE02100100100012345678, BIC MARKDEF1100, Beispielbank");
    lauf.Optionen.RechNrCheckBox = true;
    lauf.Optionen.RechNrCheckBoxVisible = true;
    // The counter holds the last number used. Writing the row raises it from 41 to 42 and joins
    // the new number to the prefix, giving R-42, so the counter must be set before the write.
    Vars->sRechNr = QStringLiteral("R-");
    Vars->iRechNr = 41;
    lauf.Optionen.BEinlMemo = {QStringLiteral("Einleitung 1"), QStringLiteral("Einleitung 2")};
    lauf.Optionen.BGuthMemo = {QStringLiteral("Guthaben 1")};
    lauf.Optionen.BNachzMemo = {QStringLiteral("Nachzahlung 1")};

    mNKMasterZeileSchreiben(mitKontext(lauf));

    EXPECT_EQ(master("ALT").toString(), QStringLiteral("N"));
    EXPECT_EQ(master("ENR").toInt(), 1);
    EXPECT_EQ(master("ABRMNR").toString(), QStringLiteral("501"));
    EXPECT_EQ(master("ORT_DATUM").toString(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(master("ERSTELLTAM").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(master("ABRTAGE").toInt(), 365);
    EXPECT_EQ(master("IHRABRTAGE").toInt(), 365);
    EXPECT_EQ(master("IHRABRBIS").toDate(), QDate(2023, 12, 31));
    EXPECT_FALSE(master("EMAIL").isValid()); // not wanted by e-mail
    EXPECT_EQ(master("FAX").toString(), QStringLiteral("0221 99"));
    // The advance payments in force before the statement, 100.00 for operating costs plus 50.00
    // for heating.
    EXPECT_DOUBLE_EQ(betrag("HGALT"), 150);
    // The text is compared exactly, including the two blanks before the floor.
    EXPECT_EQ(master("HAUS_WOHNUNG").toString(),
              QStringLiteral("für Gartenweg 5, 12345 Beispielstadt,  Erdgeschoss"));
    EXPECT_DOUBLE_EQ(betrag("BKGES"), 3619);
    EXPECT_DOUBLE_EQ(betrag("HKGES"), 800);
    EXPECT_DOUBLE_EQ(betrag("HAUSGES_NETTO"), 4419);
    EXPECT_DOUBLE_EQ(betrag("BKANT"), 1300);
    EXPECT_DOUBLE_EQ(betrag("HKANT"), 300);
    EXPECT_DOUBLE_EQ(betrag("MAWAGNIS"), 0);
    EXPECT_DOUBLE_EQ(betrag("NKANTUST"), 0);
    EXPECT_DOUBLE_EQ(betrag("MWSTAUS"), 0);
    EXPECT_DOUBLE_EQ(betrag("BKVZ"), 1200);
    EXPECT_DOUBLE_EQ(betrag("BKVZUST"), 0);
    // 1200.00 − 1300.00 = −100.00 (arrears) and 600.00 − 300.00 = 300.00; together 200.00, a credit.
    EXPECT_DOUBLE_EQ(betrag("BKERG"), -100);
    EXPECT_DOUBLE_EQ(betrag("HKERG"), 300);
    EXPECT_DOUBLE_EQ(betrag("GESERG"), 200);
    // 1300.00 / 12 = 108.33 → 110; 300.00 / 12 = 25.00 → 30.
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), 110);
    // iRunden is not set in this test, so the fixture's initial step applies. It must be 10 for
    // these figures: a step of 5 would leave 25.00 as it is. Other tests that leave the step alone
    // depend on it as well.
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), 30);
    EXPECT_EQ(master("WSYMBOL").toString(), QStringLiteral("€"));
    EXPECT_EQ(master("EINL_ZEILE1").toString(), QStringLiteral("Einleitung 1"));
    EXPECT_EQ(master("EINL_ZEILE2").toString(), QStringLiteral("Einleitung 2"));
    // A null column and an empty text both pass here, because QString() equals an empty string.
    // Checks that need a null column use isValid() instead.
    EXPECT_EQ(master("EINL_ZEILE3").toString(), QString());
    // The closing text follows the sign of GESERG, here +200.00, and not the arrears in BKERG;
    // hence the line from BGuthMemo and not the one from BNachzMemo.
    EXPECT_EQ(master("ABSCHL_ZEILE1").toString(), QStringLiteral("Guthaben 1"));
    // Sender: the house's manager, the direct-debit bank text, the next invoice number.
    EXPECT_EQ(master("VERW_NAME").toString(), QStringLiteral("Vera Vogt"));
    EXPECT_EQ(master("VERW_ZUSATZ").toString(), QStringLiteral("Hausverwaltung Vogt"));
    EXPECT_EQ(master("VERW_STRASSE").toString(), QStringLiteral("Marktplatz 1"));
    EXPECT_EQ(master("VERW_PLZ_ORT").toString(), QStringLiteral("12345 Beispielstadt"));
    EXPECT_EQ(master("VERW_TEL").toString(), QStringLiteral("01234 5678"));
    EXPECT_EQ(master("VERW_BANK").toString(), lauf.Optionen.sLEVBank);
    EXPECT_EQ(master("RECHNR").toString(), QStringLiteral("R-42"));
    EXPECT_EQ(Vars->iRechNr, 42);
    // Rent 500.00 + garage 50.00; both parts listed.
    EXPECT_DOUBLE_EQ(betrag("MIETE"), 550);
    EXPECT_EQ(master("MIETTEXT").toString(), QStringLiteral("Miete (500,00 €) Garagenmiete (50,00 €):"));
    EXPECT_EQ(master("KNRSTR").toString(), QStringLiteral("B.001.00"));
    EXPECT_EQ(master("KBEZ").toString(), QStringLiteral("Anton Albers Erdgeschoss"));
    EXPECT_EQ(master("ADR_2").toString(), QStringLiteral("Anton Albers"));
}

// Only one kind settled: the other keeps the current advance payment and has no result.
TEST_F(MasterTest, NurEineKostenart) {
    exec(QStringLiteral("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (500, 100100, 1, "
                        "'2023-01-01', 500)"));
    exec(QStringLiteral("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (500, 100100, 3, "
                        "'2023-01-01', 100)"));
    exec(QStringLiteral("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (500, 100100, 4, "
                        "'2023-01-01', 50)"));
    AbrFixture::SetContext();
    // Both shares are set although only one kind is settled at a time, so the zeros and nulls
    // below come from iBKHK and not from absent input. The second half uses the same two values
    // again.
    lauf.rBKAnt = Currency::FromDouble(1300);
    lauf.rHKAnt = Currency::FromDouble(300);

    // 1 settles operating costs only, 2 heating only.
    lauf.Optionen.iBKHK = 1;
    bewohner();
    vorauszahlung(AbrFixture::KNR_A, 1200, 1200, 600, 600);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), 110);
    // The heating share would give 300.00 / 12 = 25.00, rounded up to 30. The 50 is the amount
    // from position 4 in STAFFELVZ, so nothing was recalculated for this kind.
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), 50);
    EXPECT_DOUBLE_EQ(betrag("HKVZ"), 0);
    // The payments of 600.00 are left out (HKVZ is 0) and the result is null, not 0. GESERG is
    // therefore the operating costs result alone: 1200.00 − 1300.00 = −100.00.
    EXPECT_FALSE(master("HKERG").isValid());
    EXPECT_DOUBLE_EQ(betrag("GESERG"), -100);
    // A kind that is not settled gets no adjustment row, even though the master row shows its
    // unchanged advance payment.
    EXPECT_FALSE(anpassung(AbrFixture::KNR_A, 2).isValid());
    // A single rent part is named without its amount.
    EXPECT_EQ(master("MIETTEXT").toString(), QStringLiteral("Miete:"));

    leeren();
    lauf.Optionen.iBKHK = 2;
    bewohner();
    vorauszahlung(AbrFixture::KNR_A, 1200, 1200, 600, 600);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // The mirror case: 1300.00 / 12 would round up to 110, so 100 is the current amount from
    // position 3.
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), 100);
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), 30);
    EXPECT_DOUBLE_EQ(betrag("BKVZ"), 0);
    EXPECT_FALSE(master("BKERG").isValid());
    EXPECT_DOUBLE_EQ(betrag("GESERG"), 300);
    EXPECT_FALSE(anpassung(AbrFixture::KNR_A, 1).isValid());
}

// Rent-loss risk: STATUS.VERWWWW = 'J' turns it on for accounts marked for it, on operating costs only.
TEST_F(MasterTest, Mietausfallwagnis) {
    // bMAWagnis is the switch for the run, konto the mark on the account; the risk is charged only
    // when both are on. The heating result is 100.00 in all three cases because the risk never
    // reduces it.
    const struct {
        bool bMAWagnis;
        const char* konto;
        double maw, bkerg, hkerg;
    } faelle[] = {
        // 1000.00 × 2 / 100 = 20.00; 1500.00 − (20.00 + 1000.00) = 480.00; 600.00 − 500.00 = 100.00.
        {true, "J", 20, 480, 100},
        {false, "J", 0, 500, 100},
        {true, "N", 0, 500, 100},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.konto);
        leeren();
        bewohner({{QStringLiteral("MAWAGNIS"), QString::fromLatin1(f.konto)}});
        vorauszahlung(AbrFixture::KNR_A, 1500, 1500, 600, 600);
        lauf.bMAWagnis = f.bMAWagnis;
        // This is a percentage (2.0 means 2 %), unlike lauf.rMwstSatz, which is a fraction (0.19
        // means 19 %).
        lauf.rMAW = 2.0;
        lauf.rBKAnt = Currency::FromDouble(1000);
        lauf.rHKAnt = Currency::FromDouble(500);
        mNKMasterZeileSchreiben(mitKontext(lauf));
        EXPECT_DOUBLE_EQ(betrag("MAWAGNIS"), f.maw);
        EXPECT_DOUBLE_EQ(betrag("BKERG"), f.bkerg);
        EXPECT_DOUBLE_EQ(betrag("HKERG"), f.hkerg);
    }
}

// VAT in the shares and in the payments, by country, with and without VAT shown.
TEST_F(MasterTest, UmsatzsteuerImAnteil) {
    // The Austrian rates come from Vars. The rate for operating costs differs between private and
    // commercial tenants, so a mix-up of the two would show: 1100.00 holds 100.00 of tax at 10 %,
    // but 183.33 at 20 %.
    Vars->rMwstSatzAustria_BK = 0.2;
    Vars->rMwstSatzAustria_BK_Privat = 0.1;
    Vars->rMwstSatzAustria_HK = 0.2;
    Vars->rMwstSatzAustria_HK_Privat = 0.2;
    const struct {
        const char* name;
        int land;
        bool ausw;
        // The net shares matter only for Austria, where the tax is gross less net: 1200.00 +
        // 600.00 − 1000.00 − 500.00 = 300.00. For Germany and Switzerland they are 0 and the tax
        // is taken out of the gross shares by the rate.
        double satz, bkant, hkant, bkantNetto, hkantNetto;
        // Payments work the other way round. German and Swiss cases give gross and net, and the
        // tax is the difference, which is why 228.00 and 114.00 also appear when no VAT is shown.
        // Austrian cases pass a net of 0, since there the tax is taken out of the gross amount by
        // the rate.
        double bk, bkNetto, hk, hkNetto;
        // MWSTAUS is in percent although satz is a fraction: 0.077 becomes 7.7.
        double nkantust, mwstaus, bkvzust, hkvzust;
    } faelle[] = {
        // Germany, 19 %: (1190.00 + 595.00) − 1785.00 / 1.19 = 285.00; payments 1428.00 − 1200.00 and
        // 714.00 − 600.00.
        {"D 19 %", 1, true, 0.19, 1190, 595, 0, 0, 1428, 1200, 714, 600, 285, 19, 228, 114},
        {"D ohne", 1, false, 0, 1190, 595, 0, 0, 1428, 1200, 714, 600, 0, 0, 228, 114},
        // Switzerland, 7.7 %: 1077.00 − 1077.00 / 1.077 = 77.00.
        {"CH 7,7 %", 3, true, 0.077, 1000, 77, 0, 0, 1077, 1000, 0, 0, 77, 7.7, 77, 0},
        // Austria with VAT charged: shares 1200.00 + 600.00 gross, 1000.00 + 500.00 net → 300.00;
        // payments 1200.00 − 1200.00 / 1.2 = 200.00 and 600.00 − 600.00 / 1.2 = 100.00.
        {"A gewerblich", 2, true, 0.2, 1200, 600, 1000, 500, 1200, 0, 600, 0, 300, 20, 200, 100},
        // A private tenant: 10 % on operating costs: 1100.00 − 1100.00 / 1.1 = 100.00.
        {"A privat", 2, false, 0, 1100, 600, 1000, 500, 1100, 0, 600, 0, 200, 10, 100, 100},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        leeren();
        // The country is held twice, as iLand and as the letter code. Both are set in every pass
        // so that they agree and nothing is left over from the previous case.
        iLand = LandAusCode(f.land);
        sLandKz = f.land == 2   ? QStringLiteral("A")
                  : f.land == 3 ? QStringLiteral("CH")
                                : QStringLiteral("D");
        bewohner();
        vorauszahlung(AbrFixture::KNR_A, f.bk, f.bkNetto, f.hk, f.hkNetto);
        lauf.Optionen.bWEGUST = f.land == 2;
        lauf.bMwstAusw = f.ausw;
        lauf.rMwstSatz = f.satz;
        lauf.rBKAnt = Currency::FromDouble(f.bkant);
        lauf.rHKAnt = Currency::FromDouble(f.hkant);
        lauf.rBKAntNetto = Currency::FromDouble(f.bkantNetto);
        lauf.rHKAntNetto = Currency::FromDouble(f.hkantNetto);
        mNKMasterZeileSchreiben(mitKontext(lauf));
        // The tolerance absorbs binary remainders, as in a rate times 100, and is still far too
        // small to hide a difference of one cent.
        EXPECT_NEAR(betrag("NKANTUST"), f.nkantust, 1e-9);
        EXPECT_NEAR(betrag("MWSTAUS"), f.mwstaus, 1e-9);
        EXPECT_NEAR(betrag("BKVZUST"), f.bkvzust, 1e-9);
        EXPECT_NEAR(betrag("HKVZUST"), f.hkvzust, 1e-9);
    }
}

// Germany 2020: the half-year at 16 % is kept apart in the tax and in NEUVZ4, NEUVZ7, NEUVZ8.
TEST_F(MasterTest, Halbjahr2020) {
    lauf.Optionen.dtAbrVon = QDate(2020, 1, 1);
    lauf.Optionen.dtAbrBis = QDate(2020, 12, 31);
    // The day counts are inputs here and are not derived from the dates, so a leap year has to be
    // given as 366 in both.
    lauf.iAbrTage = lauf.iIhrAbrTage = 366;
    bewohner({{QStringLiteral("IHRABRVON"), QDate(2020, 1, 1)},
              {QStringLiteral("IHRABRBIS"), QDate(2020, 12, 31)}});
    // The net amounts are the gross ones at 19 %: 1000.00 / 1.19 = 840.34 and 400.00 / 1.19 =
    // 336.13.
    vorauszahlung(AbrFixture::KNR_A, 1000, 840.34, 400, 336.13);
    lauf.bMwstAusw = true;
    lauf.rMwstSatz = 0.19;
    lauf.rBKAnt = Currency::FromDouble(1000);
    lauf.rHKAnt = Currency::FromDouble(500);
    // The 16 % parts are contained in the shares above and do not come on top. The remainder at 19
    // % is therefore 1500.00 − 464.00.
    lauf.rBKAnt16 = Currency::FromDouble(348);
    lauf.rHKAnt16 = Currency::FromDouble(116);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // A = 348.00 + 116.00 = 464.00, X = 1500.00 − 464.00 = 1036.00:
    // 1036.00 − 1036.00 / 1.19 + (464.00 − 464.00 / 1.16) = 165.41 + 64.00 = 229.41.
    EXPECT_DOUBLE_EQ(betrag("NKANTUST"), 229.41);
    EXPECT_DOUBLE_EQ(betrag("NEUVZ8"), 64);
    // The half-year's gross amount split in two: 464.00 / 1.16 = 400.00 net here, and the
    // remaining 64.00 as tax in NEUVZ8.
    EXPECT_DOUBLE_EQ(betrag("NEUVZ7"), 400);
    EXPECT_DOUBLE_EQ(betrag("NEUVZ4"), 184); // 01.07.–31.12.2020
    EXPECT_DOUBLE_EQ(betrag("NEUVZ5"), 0);   // no payments at other rates in 2020
}

// The tax in the shares is one sum rounded once, not the half-year's tax rounded first.
TEST_F(MasterTest, HalbjahresteuerEinmalGerundet) {
    lauf.Optionen.dtAbrVon = QDate(2020, 1, 1);
    lauf.Optionen.dtAbrBis = QDate(2020, 12, 31);
    lauf.iAbrTage = lauf.iIhrAbrTage = 366;
    bewohner({{QStringLiteral("IHRABRVON"), QDate(2020, 1, 1)},
              {QStringLiteral("IHRABRBIS"), QDate(2020, 12, 31)}});
    vorauszahlung(AbrFixture::KNR_A, 0, 0, 0, 0);
    lauf.bMwstAusw = true;
    lauf.rMwstSatz = 0.19;
    // The 1.05 at 16 % is part of this amount. No heating share is set, and the expected tax holds
    // only while that share is 0.
    lauf.rBKAnt = Currency::FromDouble(1001.05);
    lauf.rBKAnt16 = Currency::FromDouble(1.05);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // A = 1.05, X = 1000.00: 1000.00 − 1000.00 / 1.19 = 159.663866…, 1.05 − 1.05 / 1.16 = 0.144827…;
    // together 159.808693… → 159.81 (with the half-year's tax first rounded to 0.14: 159.80).
    EXPECT_DOUBLE_EQ(betrag("NKANTUST"), 159.81);
    // The half-year's own columns are still rounded to the cent, with the tax as the remainder, so
    // that 0.91 + 0.14 gives 1.05 again. Only NKANTUST uses the unrounded parts.
    EXPECT_DOUBLE_EQ(betrag("NEUVZ8"), 0.14); // 1.05 − 0.91
    EXPECT_DOUBLE_EQ(betrag("NEUVZ7"), 0.91); // 1.05 / 1.16 = 0.905…
}

// A period ending 31.12.2006 with VAT shown raises the new advance payments by 1.025862.
TEST_F(MasterTest, Zeitraum2006) {
    lauf.Optionen.dtAbrVon = QDate(2006, 1, 1);
    lauf.Optionen.dtAbrBis = QDate(2006, 12, 31);
    bewohner({{QStringLiteral("IHRABRVON"), QDate(2006, 1, 1)},
              {QStringLiteral("IHRABRBIS"), QDate(2006, 12, 31)}});
    vorauszahlung(AbrFixture::KNR_A, 0, 0, 0, 0);
    lauf.bMwstAusw = true;
    lauf.rMwstSatz = 0.16;
    lauf.rBKAnt = Currency::FromDouble(1200);
    lauf.rHKAnt = Currency::FromDouble(600);
    // A step of 1 keeps the factor visible. Without the factor the results would be exactly 100
    // and 50, and a step of 10 would accept anything above 100.00 up to 110.00.
    lauf.Optionen.iRunden = 1;
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // 1200.00 / 12 × 1.025862 = 102.59 → 103; 600.00 / 12 × 1.025862 = 51.29 → 52.
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), 103);
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), 52);
}

// A current resident who moved in on 1 October: the new heating advance by degree days; a former
// resident gets the plain formula and no adjustment rows.
TEST_F(MasterTest, Gradtage) {
    bewohner({{QStringLiteral("IHRABRVON"), QDate(2023, 10, 1)}});
    vorauszahlung(AbrFixture::KNR_A, 0, 0, 0, 0);
    // October to December: 31 + 30 + 31 = 92 days. Only the start of the resident's period was
    // changed, so it still ends with the year and the tenant counts as current.
    lauf.iIhrAbrTage = 92;
    lauf.rBKAnt = Currency::FromDouble(230);
    lauf.rHKAnt = Currency::FromDouble(400);
    // The plain formula would give 400.00 / 92 × 365 / 12 = 132.25, rounded up to 140, so the 100
    // expected for heating can only come from the degree days.
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // G = 80 + 120 + 160 = 360; 400.00 / 360 × 1000 / 12 = 92.59 → 100.
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), 100);
    // 230.00 / 92 × 365 / 12 = 76.04 → 80.
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), 80);
    EXPECT_DOUBLE_EQ(anpassung(AbrFixture::KNR_A, 2).toDouble(), 100);
    const QString info = master("HKNEUVZ_INFO").toString();
    // The monthly figures must add up to the 1000 named in the text; August has 13,34 so that the
    // three summer months make 40,00. Start, period line and end are checked separately, and the
    // text between them is not compared.
    EXPECT_TRUE(
        info.startsWith(QStringLiteral("Erläuterung zur Berechnung der neuen Heizkostenvorauszahlung auf "
                                       "Grundlage der Gradtage:\r\n\r\nFür ein Jahr gelten 1000 Gradtage "
                                       "(Jan.=170,00; Feb.=150,00; Mrz.=130,00; Apr.=80,00; Mai=40,00; "
                                       "Jun.=13,33; Jul.=13,33; Aug.=13,34; Sep.=30,00; Okt.=80,00; "
                                       "Nov.=120,00; Dez.=160,00)\r\n\r\n")))
        << info.toStdString();
    EXPECT_TRUE(
        info.contains(QStringLiteral("Ihre Gradtage vom 10.2023 bis 12.2023 ergeben 360,00 Gradtage.")));
    // The text prints the advance payment after rounding, 100,00, although the formula itself
    // gives 92,59; the words in brackets account for the gap.
    EXPECT_TRUE(info.endsWith(QStringLiteral(
        "\r\n(((400,00 / 360,00) * 1000) / 12) = 100,00 (gegebenenfalls gerundet auf runde Beträge)")));

    // Across the year end: 01.11.2022–28.02.2023 gives 120 + 160 + 170 + 150 = 600.
    EXPECT_DOUBLE_EQ(mGradtage(11, 2), 600);
    // The arguments are the first and last month, and both count in full. A first month later than
    // the last runs across the year end, as in the line above; January to December gives the whole
    // table.
    EXPECT_DOUBLE_EQ(mGradtage(1, 12), 1000);

    leeren();
    // This period ends on 31.03.2023, before the statement period does, which makes the tenant a
    // former one (ALT is J). By degree days heating would be 90.00 / 450 × 1000 / 12 = 16.67,
    // rounded up to 20, so 40 proves the plain formula.
    bewohner({{QStringLiteral("KNR"), AbrFixture::KNR_B},
              {QStringLiteral("ENR"), 2},
              {QStringLiteral("IHRABRBIS"), QDate(2023, 3, 31)}});
    vorauszahlung(AbrFixture::KNR_B, 0, 0, 0, 0);
    lauf.iIhrAbrTage = 90;
    lauf.rBKAnt = Currency::FromDouble(90);
    lauf.rHKAnt = Currency::FromDouble(90);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // 90.00 / 90 × 365 / 12 = 30.42 → 40.
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ", AbrFixture::KNR_B), 40);
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ", AbrFixture::KNR_B), 40);
    EXPECT_EQ(master("HKNEUVZ_INFO", AbrFixture::KNR_B).toString(), QString());
    EXPECT_EQ(master("ALT", AbrFixture::KNR_B).toString(), QStringLiteral("J"));
    // leeren() removed the first tenant's adjustment rows, so 0 speaks for this tenant alone.
    EXPECT_EQ(anpassungen(), 0);
}

// Without days the new advance payments are 0 instead of infinite, and the row is written.
TEST_F(MasterTest, KeineTageKeineDivision) {
    bewohner();
    vorauszahlung(AbrFixture::KNR_A, 100, 100, 50, 50);
    lauf.iAbrTage = lauf.iIhrAbrTage = 0;
    lauf.rBKAnt = Currency::FromDouble(120);
    lauf.rHKAnt = Currency::FromDouble(60);
    ASSERT_NO_THROW(mNKMasterZeileSchreiben(mitKontext(lauf)));
    EXPECT_DOUBLE_EQ(betrag("BKNEUVZ"), 0);
    EXPECT_DOUBLE_EQ(betrag("HKNEUVZ"), 0);
    // The result does not depend on days: (100.00 − 120.00) + (50.00 − 60.00) = −30.00.
    EXPECT_DOUBLE_EQ(betrag("GESERG"), -30);
}

// A second run of the house keeps one adjustment row per account and kind, with the later amount.
TEST_F(MasterTest, ZweiterLaufErsetztAnpassung) {
    bewohner();
    vorauszahlung(AbrFixture::KNR_A, 0, 0, 0, 0);
    lauf.rBKAnt = Currency::FromDouble(1200);
    lauf.rHKAnt = Currency::FromDouble(600);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    EXPECT_DOUBLE_EQ(anpassung(AbrFixture::KNR_A, 1).toDouble(), 100);

    // The next run deletes the master rows only (the adjustment rows stay until the dialog deletes them).
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // leeren() would not do here, because it also deletes NKANPASS, and the rows left there are
    // what the second write has to meet.
    q.SetSQL(QStringLiteral("delete from NKMASTER where ONR = 500"));
    q.ExecSQL();
    // Only the master dataset is opened again, so that it no longer holds the deleted row. Tenant
    // and payments remain as they were for the second write.
    Main_DM->NKMasterIBDataSet.Close();
    Main_DM->NKMasterIBDataSet.Open();
    lauf.rBKAnt = Currency::FromDouble(2400);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    EXPECT_DOUBLE_EQ(anpassung(AbrFixture::KNR_A, 1).toDouble(), 200);
    // Heating was written twice with the same amount and operating costs with a new one; two rows
    // and not four show that both were replaced.
    EXPECT_EQ(anpassungen(), 2);
}

// The unit's owner as sender: the only owner recorded is taken even outside the resident's period.
TEST_F(MasterTest, EigentuemerAlsAbsender) {
    exec(QStringLiteral(
        "insert into EIGADR (EIGNR, EANREDE, ETITEL, EVNAME, ENAME, EVNAME2, ENAME2, ESTR, EPLZORT, "
        "ETEL1, EFAX) values (gen_id(BEWEIG_ID_GEN, 1), 'Herr', 'Dr.', 'Otto', 'Owner', 'Olga', "
        "'Owner', 'Eigenweg 2', '50667 Köln', '0221 1', '0221 2')"));
    // Must follow the insert: max(EIGNR) picks up the address just created with the next generator
    // value. Ownership begins on 2024-01-01, after the tenant's period in 2023, which is the case
    // under test.
    exec(QStringLiteral(
        "update EIGENTUEMER set EIGNR = (select max(EIGNR) from EIGADR), EZBEGINN = '2024-01-01', "
        "RECHNR = 7, RECHNRSTR = 'ER-', USTID = 'DE123', STEUERNUMMER = '214/5', FINANZAMT = 'Köln' "
        "where ONR = 500 and KNR = 200100"));
    // lauf keeps only a pointer to this local query, so the query has to outlive the write. It is
    // neither opened nor given values for IONR and IENR here; that is left to the code that uses
    // it.
    TIBQuery eig(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    lauf.Eigentuemer = &eig;
    eig.SetSQL(QStringLiteral(
        "select e.EZBEGINN, e.EZENDE, e.RECHNR, e.RECHNRSTR, e.USTID, e.STEUERNUMMER, e.FINANZAMT, a.ETITEL, "
        "a.EVNAME, a.ENAME, a.ETITEL2, a.EVNAME2, a.ENAME2, a.ESTR, a.EPLZORT, a.ETEL1, a.EFAX, "
        "'Eigenbank' as EBANK, 'DE44' as EIBAN, 'EIGBIC' as EBIC, 'Otto Owner' as EKONTOINH "
        "from EIGENTUEMER e join EIGADR a on a.EIGNR = e.EIGNR where e.ONR = :IONR and e.ENR = :IENR"));
    bewohner();
    vorauszahlung(AbrFixture::KNR_A, 0, 0, 0, 0);
    lauf.Optionen.EigBewCheckBox = true;
    lauf.Optionen.RechNrCheckBox = true;
    lauf.Optionen.RechNrCheckBoxVisible = true;
    mNKMasterZeileSchreiben(mitKontext(lauf));
    // With two owners the first name ends in a comma and the second goes to VERW_ZUSATZ. The title
    // is printed, the salutation Herr is not.
    EXPECT_EQ(master("VERW_NAME").toString(), QStringLiteral("Dr. Otto Owner,"));
    EXPECT_EQ(master("VERW_ZUSATZ").toString(), QStringLiteral("Olga Owner"));
    EXPECT_EQ(master("VERW_STRASSE").toString(), QStringLiteral("Eigenweg 2"));
    EXPECT_EQ(master("VERW_PLZ_ORT").toString(), QStringLiteral("50667 Köln"));
    EXPECT_EQ(master("VERW_FAX").toString(), QStringLiteral("0221 2"));
    EXPECT_EQ(master("VERW_BANK").toString(), QStringLiteral("Eigenbank, IBAN DE44, BIC EIGBIC, Otto Owner"));
    EXPECT_EQ(master("UST_ID").toString(), QStringLiteral("DE123"));
    // The number continues the owner's own series, prefix ER- and last number 7, and not the
    // counter in Vars.
    EXPECT_EQ(master("RECHNR").toString(), QStringLiteral("ER-8"));
}

} // namespace zeilentest
