// The line of the house's own heating costs.

#include "ZeilenEnv.h"

#include "statement/uAbrZeilen.h"

namespace zeilentest {

// Checks the NKDETAIL line that mHeizkostenZeileSchreiben writes for a resident's share of the
// heating costs, and the running totals it keeps in lauf. The fixture fills lauf with a house that
// bills its own heating; a test then sets share, tax rate and options, makes the call and reads
// the line back by SQL. Both the table and the totals outlive a call, so tests that loop over
// cases have to clear the two before each case.
class HeizungTest : public ZeilenTest {
protected:
    void SetUp() override {
        ZeilenTest::SetUp();
        bewohner();
        lauf.Optionen.bHeizSelbst = true;
        // The fractions below one cent must not reach the line: the tests expect 1785 and 1500 in
        // the stored totals.
        lauf.Optionen.rSelbstHeizk = Currency::FromDouble(1785.004);
        lauf.Optionen.rSelbstHeizkNetto = Currency::FromDouble(1500.004);
        lauf.Optionen.sInternesHeizkostenKonto = QStringLiteral("04100");
        // A percentage, stored as 19 in FESTBPROZ, whereas rMwstSatz is a fraction such as 0.19.
        lauf.rIntHKUstSatz = 19;
        lauf.sLetztesKBEW = QStringLiteral("J");
        lauf.iAbrNr = 3;
    }
    // Counts the lines of the whole house, while detail() reads account 100100 alone; a line
    // written to another account would therefore show up here.
    int zeilen() { return wert(QStringLiteral("select count(*) from NKDETAIL where ONR = 500")).toInt(); }
    QVariant detail(const char* col) {
        return wert(QStringLiteral("select %1 from NKDETAIL where ONR = 500 and KNR = 100100")
                        .arg(QString::fromLatin1(col)));
    }
};

// Germany: the heating share as gross line, its net amount by the rate of the period's end.
TEST_F(HeizungTest, DeutschlandMitUmsatzsteuer) {
    // The end of the period decides the rate. At the end of 2020 a rate of 0.19 is calculated as
    // 16 % and 0.07 as 5 %, so 595.00 gives 595.00 / 1.16 = 512.93 net. Only then does the gross
    // share also go into rHKAnt16; for 2021 that total stays 0.
    const struct {
        QDate bis;
        double satz, H, netto6, hkant16;
    } faelle[] = {
        {QDate(2020, 12, 31), 0.19, 595, 512.93, 595}, // 595.00 / 1.16
        {QDate(2021, 12, 31), 0.19, 595, 500, 0},      // 595.00 / 1.19
        {QDate(2021, 12, 31), 0.07, 107, 100, 0},      // 107.00 / 1.07
        {QDate(2020, 12, 31), 0.07, 105, 100, 105},    // 105.00 / 1.05
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.H);
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        // detail() selects by account only, so a line left from the previous case could be read
        // instead of the new one.
        q.SetSQL(QStringLiteral("delete from NKDETAIL where ONR = 500"));
        q.ExecSQL();
        lauf.Optionen.dtAbrBis = f.bis;
        lauf.bMwstAusw = true;
        lauf.rMwstSatz = f.satz;
        lauf.rHeizK = Currency::FromDouble(f.H);
        // Without this the second case, which expects 0 in rHKAnt16, could still see the 595.00 of
        // the first.
        lauf.mKontoSummenLoeschen();
        mHeizkostenZeileSchreiben(mitKontext(lauf));
        EXPECT_DOUBLE_EQ(detail("NETTO6").toDouble(), f.netto6);
        EXPECT_DOUBLE_EQ(detail("KANTEIL").toDouble(), f.H);
        EXPECT_DOUBLE_EQ(detail("KBRUTTOANTEIL").toDouble(), f.H);
        EXPECT_DOUBLE_EQ(detail("SANTEIL").toDouble(), f.H);
        EXPECT_DOUBLE_EQ(detail("KGESAMT").toDouble(), 1500); // the net total
        EXPECT_DOUBLE_EQ(lauf.rHKAnt16.ToDouble(), f.hkant16);
        EXPECT_DOUBLE_EQ(lauf.rHKAnt.ToDouble(), f.H);
    }
    // These checks read the line of the last case. They cover fields that come from the fixture or
    // are fixed texts, so the choice of case does not matter.
    EXPECT_EQ(detail("KNAME").toString(), QStringLiteral("Heizkosten siehe Heizk.-Abr."));
    EXPECT_EQ(detail("SNAME").toString(), QStringLiteral("Heizk. Abr."));
    EXPECT_EQ(detail("SEINH").toString(), QStringLiteral("€"));
    EXPECT_EQ(detail("KANRS").toString(), QStringLiteral("04100"));
    EXPECT_EQ(detail("KBBEZ").toString(), QStringLiteral("Anton Albers Erdgeschoss"));
    EXPECT_EQ(detail("KBNRS").toString(), QStringLiteral("B.001.00"));
    EXPECT_EQ(detail("KBEW").toString(), QStringLiteral("J"));
    EXPECT_DOUBLE_EQ(detail("KBRUTTOGESAMT").toDouble(), 1785);
    EXPECT_DOUBLE_EQ(detail("SGESAMT").toDouble(), 1785);
    EXPECT_DOUBLE_EQ(detail("FESTBPROZ").toDouble(), 19);
    EXPECT_EQ(detail("ABRNR").toInt(), 3);
    // Packs four one-digit codes into one number: 2311 stands for KKST 2, SART 3, EAR 1 and
    // KKLASSE 1.
    EXPECT_EQ(detail("KKST").toInt() * 1000 + detail("SART").toInt() * 100 + detail("EAR").toInt() * 10 +
                  detail("KKLASSE").toInt(),
              2311);
    EXPECT_EQ(detail("HAUPT_NR").toInt(), 1);
}

// Without VAT shown the gross total; no net column.
TEST_F(HeizungTest, OhneUmsatzsteuer) {
    lauf.rHeizK = Currency::FromDouble(300.004);
    mHeizkostenZeileSchreiben(mitKontext(lauf));
    EXPECT_DOUBLE_EQ(detail("KGESAMT").toDouble(), 1785);
    EXPECT_DOUBLE_EQ(detail("KANTEIL").toDouble(), 300);
    // The column has to be null and not 0, as no net amount was calculated.
    EXPECT_FALSE(detail("NETTO6").isValid());
    EXPECT_DOUBLE_EQ(lauf.rHKAnt.ToDouble(), 300);
}

// Austria with VAT charged: net share, gross share and the tax of the heating rate.
TEST_F(HeizungTest, OesterreichMitUmsatzsteuer) {
    iLand = TLand::Oesterreich;
    Vars->rMwstSatzAustria_HK = 0.2;
    lauf.Optionen.bWEGUST = true;
    // This amount is gross. The expected line total of 1000.00 is derived from it and not from
    // rSelbstHeizkNetto, which still holds the fixture's 1500.004.
    lauf.Optionen.rSelbstHeizk = Currency::FromInt(1200);
    lauf.rHeizK = Currency::FromInt(120);
    mHeizkostenZeileSchreiben(mitKontext(lauf));
    // 120.00 / 1.2 = 100.00 net; tax 20.00; the line total 1200.00 / 1.2 = 1000.00.
    EXPECT_DOUBLE_EQ(detail("KANTEIL").toDouble(), 100);
    EXPECT_DOUBLE_EQ(detail("KBRUTTOANTEIL").toDouble(), 120);
    EXPECT_DOUBLE_EQ(detail("SANTEIL").toDouble(), 120);
    EXPECT_DOUBLE_EQ(detail("KGESAMT").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(detail("MWST1").toDouble(), 20);
    EXPECT_DOUBLE_EQ(lauf.rUstHK.ToDouble(), 20);
    EXPECT_DOUBLE_EQ(lauf.rHKAnt.ToDouble(), 120);
    EXPECT_DOUBLE_EQ(lauf.rHKAntNetto.ToDouble(), 100);
    EXPECT_DOUBLE_EQ(lauf.rKGesamtSumme.ToDouble(), 1000);
    // The test never sets this rate itself; the call leaves the Austrian heating rate in lauf.
    EXPECT_DOUBLE_EQ(lauf.rMwstSatz, 0.2);
}

// The zero-line options and the cases without a heating line.
TEST_F(HeizungTest, NullzeilenUndKeineZeile) {
    // bNullWerteUnterdr drops the line as soon as the share is 0. bNullWertGeskUnterdr needs share
    // and total to be 0: share 0 with total 1785 still gives a line, share 0 with total 0 gives
    // none. With bNurBK set or bHeizSelbst off there is no line even for a share of 40.
    const struct {
        const char* name;
        bool nurBK, selbst, null, nullGes;
        double H, gesamt;
        int zeilen;
        double hkant;
    } faelle[] = {
        {"Anteil 0, Nullwerte", false, true, true, false, 0, 1785, 0, 0},
        {"Anteil 0, Gesamt 1785", false, true, false, true, 0, 1785, 1, 0},
        {"Anteil und Gesamt 0", false, true, false, true, 0, 0, 0, 0},
        {"Anteil 40, Nullwerte", false, true, true, false, 40, 1785, 1, 40},
        {"nur Betriebskosten", true, true, false, false, 40, 1785, 0, 0},
        {"Fremdheizung", false, false, false, false, 40, 1785, 0, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("delete from NKDETAIL where ONR = 500"));
        q.ExecSQL();
        // Cases without a line expect rHKAnt 0, so the 40 added by an earlier case has to be
        // cleared first.
        lauf.mKontoSummenLoeschen();
        // Each case sets all four flags, so none carries over from the case before.
        lauf.Optionen.bNurBK = f.nurBK;
        lauf.Optionen.bHeizSelbst = f.selbst;
        lauf.Optionen.bNullWerteUnterdr = f.null;
        lauf.Optionen.bNullWertGeskUnterdr = f.nullGes;
        lauf.Optionen.rSelbstHeizk = Currency::FromDouble(f.gesamt);
        lauf.rHeizK = Currency::FromDouble(f.H);
        mHeizkostenZeileSchreiben(mitKontext(lauf));
        EXPECT_EQ(zeilen(), f.zeilen);
        // The share counts towards the heating total only when a line is written: 40 in the fourth
        // case, 0 in the two after it.
        EXPECT_DOUBLE_EQ(lauf.rHKAnt.ToDouble(), f.hkant);
    }
}

} // namespace zeilentest
