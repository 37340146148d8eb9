// The owners' band handlers on statement rows written by hand into house 700: owner B (200100, 19 %
// VAT on the house money) with lines in all five sections, owner C (200200, a former owner without
// VAT) with lines in sections 1 and 4 only. Each rule is checked on the shipped owners' template.

#include "HgEnv.h"

namespace hgtest {
namespace {

class HgBaender : public HgTest {
protected:
    void SetUp() override {
        HgTest::SetUp();
        // B paid 1,234.56 in the period, 234.50 of it reserves.
        exec("insert into NKMASTER (ONR, KNR, ENR, MWSTAUS, HGNEUVZ, HGALT, ALT, WSYMBOL, HG_IST, "
             "WEG_ZUF_GES_IST) values (700, 200100, 1, 19, 119, 95.20, 'N', '€', 1234.56, 234.50)");
        exec("insert into NKMASTER (ONR, KNR, ENR, MWSTAUS, HGNEUVZ, HGALT, ALT, WSYMBOL) values "
             "(700, 200200, 2, 0, 80, 75, 'J', '€')");
        const char* kZeilen[] = {
            "1, 200100, 1, 1, 0, '40000', 'Hausmeister', 1200, 362.96, null",
            "2, 200100, 1, 4, 4, '99999', 'Entnahmen', -1000, -302.47, null",
            "3, 200100, 2, 1, 1, null, 'Anfangsstand', 2500, 1871.64, 'Instandhaltungsrücklage'",
            "4, 200100, 2, 1, 3, null, 'Beitragsverpflichtung lt. Wirtschaftsplan', 1700, 300, "
            "'Instandhaltungsrücklage'",
            "5, 200100, 3, 15, 1, null, 'B', 0, 300, 'Instandhaltungsrücklage'",
            "6, 200100, 4, 1, 1, '000001', 'Gefordert lt. Wirtschaftsplan', 600, 600, null",
            "7, 200100, 4, 1, 2, '000002', '20.07.2023 Zahlung', 300, 300, null",
            "8, 200100, 5, 1, 1, '000000', 'Entwicklung Geldkonten', 0, 0, null",
            "9, 200200, 1, 1, 0, '40000', 'Hausmeister', 1200, 480, null",
            "10, 200200, 4, 1, 1, '000001', 'Gefordert lt. Wirtschaftsplan', 800, 800, null",
        };
        for (const char* z : kZeilen)
            exec(QStringLiteral("insert into NKDETAIL (NR, ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, KNAME, "
                                "KGESAMT, KANTEIL, KBBEZ) values (") +
                 QString::fromUtf8(z).replace(QLatin1String(", 200"), QLatin1String(", 700, 200")) +
                 QLatin1Char(')'));
        // B's new house money 119.00 gross carries 119 − 119 / 1.19 = 19.00 VAT.
        exec("insert into NKANPASS (ONR, KNR, ART, BETRAG) values (700, 200100, 18, 119)");
        // B's old house money: the graduated amount 95.20 of position 1 carries 95.20 − 80.00 = 15.20.
        exec("insert into STAFFELVZ (KNR, ONR, ZPOS, BETRAG1, DATUM1) values (200100, 700, 1, 95.20, "
             "'2023-01-01')");
        Vars->EigVZArten.bSoll[1] = true;
        Vars->iAbrNachkommastellen = 4;
        oeffnen();
        daten.iHausGeldPeriode = 1;
        daten.dtWiplAltBis = QDate(2023, 12, 31);
        laden(vorlage(110));
    }
    // Master row of account knr, detail row nr.
    void zeile(int knr, int nr) {
        ASSERT_TRUE(Main_DM->NKMasterIBDataSet.Locate(QStringLiteral("ONR;KNR"), QVariantList{kONR, knr}));
        ASSERT_TRUE(Main_DM->NKDetailIBDataSet.Locate(QStringLiteral("NR"), nr));
    }
    bool drucken(const char* sBand) {
        TReportBand* b = report->FindBand(QString::fromLatin1(sBand));
        EXPECT_TRUE(b && b->BeforePrint) << sBand;
        if (!b || !b->BeforePrint) return false;
        bool bPrint = true;
        b->BeforePrint(*b, bPrint);
        return bPrint;
    }
    void gedruckt(const char* sBand) {
        TReportBand* b = report->FindBand(QString::fromLatin1(sBand));
        ASSERT_TRUE(b && b->AfterPrint) << sBand;
        b->AfterPrint(*b);
    }
    QString caption(const char* s) {
        TReportElement* e = report->FindElement(QString::fromLatin1(s));
        return e ? e->caption : QStringLiteral("<fehlt>");
    }
    bool an(const char* s) {
        TReportElement* e = report->FindElement(QString::fromLatin1(s));
        return e && e->enabled;
    }
};

// Section titles are numbered from 2 on, in the order the sections come; the head band of the
// master row starts again for each owner. C has no sections 2 and 3: its section 4 is number 2.
TEST_F(HgBaender, SectionTitlesAndColumns) {
    struct Fall {
        int knr, nr;
        bool bDruck;
        const char* titel;
    };
    const Fall faelle[] = {
        {200100, 1, false, ""},
        {200100, 3, true, "2. Entwicklung der Erhaltungsrücklagen"},
        {200100, 5, true, "3. Ausweis der offenen Erhaltungsrücklagen-Rückstände"},
        {200100, 6, true, "4. Ihre Hausgeldvorschüsse"},
        {200100, 8, true, "5. Entwicklung der Geldkonten"},
        {200200, 9, false, "5. Entwicklung der Geldkonten"}, // section 1 keeps the last caption
        {200200, 10, true, "2. Ihre Hausgeldvorschüsse"},
    };
    int iKonto = 0;
    for (const Fall& f : faelle) {
        zeile(f.knr, f.nr);
        if (f.knr != iKonto) {
            EXPECT_TRUE(drucken("HGBAND1"));
            iKonto = f.knr;
        }
        EXPECT_EQ(drucken("HGBAND_HAUPTNR"), f.bDruck) << f.nr;
        EXPECT_EQ(caption("ReportlabelAbrechnungsart"), QString::fromUtf8(f.titel)) << f.nr;
    }

    // Columns and heads per section: which columns print, and the heads of sections 2 and 3.
    struct Spalten {
        int nr;
        const char* bAn; // dbBezeichnung, dbEinh, dbUmlage, dbVerbrauch, dbSAnteil, dbAbrechnen, dbAnteil
        const char *gesSoll, *antIst, *bez;
    };
    const Spalten spalten[] = {
        {1, "1111111", "", "", ""},
        {3, "1011101", "Soll lt. Wirtschaftsplan (€)", "Bezahlt (€)", ""},
        {5, "1000001", "", "Rückstand", "Eigentümer"},
        {6, "1010101", "", "", ""},
        {8, "1000000", "", "", ""},
    };
    for (const Spalten& s : spalten) {
        zeile(200100, s.nr);
        drucken("HGBAND_HAUPTNR");
        QString bAn;
        for (const char* e :
             {"dbBezeichnung", "dbEinh", "dbUmlage", "dbVerbrauch", "dbSAnteil", "dbAbrechnen", "dbAnteil"})
            bAn += an(e) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(bAn, QString::fromLatin1(s.bAn)) << s.nr;
        EXPECT_EQ(caption("lblKopfGesSoll"), QString::fromUtf8(s.gesSoll)) << s.nr;
        EXPECT_EQ(caption("lblKopfAntIst"), QString::fromUtf8(s.antIst)) << s.nr;
        EXPECT_EQ(caption("lblKopfBezeichnung"), QString::fromUtf8(s.bez)) << s.nr;
        EXPECT_EQ(report->FindElement("dbSAnteil")->mask,
                  s.nr == 1 ? QStringLiteral("#,##0.0000") : QStringLiteral("#,##0.00"));
    }
    EXPECT_EQ(caption("lblKopfGesamt"), "");
    zeile(200100, 3);
    drucken("HGBAND_HAUPTNR");
    EXPECT_EQ(caption("lblKopfGesamt"), "Gesamt");
    EXPECT_EQ(caption("lblKopfAnteil"), "Ihr Anteil");
}

// Group heads of the column groups (HGBAND22) and group titles (HGBAND9) per section.
TEST_F(HgBaender, GroupHeadsAndTitles) {
    struct Fall {
        int knr, nr;
        bool b22, b9;
        const char *gr21, *gr22, *gr31, *gr33, *gr34, *gr35;
    };
    const Fall faelle[] = {
        {200100, 1, true, true, "Kosten", "Netto", "Rücklagen", "", "", ""},
        {200100, 2, true, true, "Erhaltungsrücklage (s. Entwicklung der Erhaltungsrücklagen)", "Ist (€)", "",
         "", "", ""},
        {200100, 3, true, true, "", "", "Instandhaltungsrücklage", "", "", ""},
        {200100, 4, true, false, "", "", "Instandhaltungsrücklage", "", "", ""},
        {200100, 5, false, true, "", "", "Instandhaltungsrücklage", "", "", ""},
        {200100, 6, false, true, "", "", "Gefordert", "Hausgeld", "Rücklagen", "Gesamt"},
        // Paid: house money 1,234.56 − 234.50 = 1,000.06, reserves 234.50, in all 1,234.56.
        {200100, 7, false, true, "", "", "Bezahlt", "1.000,06 €", "234,50 €", "1.234,56 €"},
        {200100, 8, false, false, "", "", "Bezahlt", "1.000,06 €", "234,50 €", "1.234,56 €"},
        {200200, 9, true, true, "Kosten", "", "Rücklagen", "", "", ""}, // no VAT: no "Netto"
    };
    for (const Fall& f : faelle) {
        zeile(f.knr, f.nr);
        EXPECT_EQ(drucken("HGBAND22"), f.b22) << f.nr;
        EXPECT_EQ(drucken("HGBAND9"), f.b9) << f.nr;
        EXPECT_EQ(caption("GR2_1"), QString::fromUtf8(f.gr21)) << f.nr;
        EXPECT_EQ(caption("GR2_2"), QString::fromUtf8(f.gr22)) << f.nr;
        EXPECT_EQ(caption("GR3_1"), QString::fromUtf8(f.gr31)) << f.nr;
        EXPECT_EQ(caption("GR3_3"), QString::fromUtf8(f.gr33)) << f.nr;
        if (f.nr >= 6 && f.nr <= 8) {
            EXPECT_EQ(caption("GR3_4"), QString::fromUtf8(f.gr34)) << f.nr;
            EXPECT_EQ(caption("GR3_5"), QString::fromUtf8(f.gr35)) << f.nr;
        }
    }
    // Reserve heads: owed amounts are not shown; a line of another owner is not printed.
    zeile(200100, 2);
    drucken("HGBAND22");
    EXPECT_EQ(caption("GR2_3"), "Soll (€)");
    EXPECT_FALSE(an("GR2_3"));
    EXPECT_FALSE(an("GR2_5"));
    zeile(200200, 1);
    EXPECT_FALSE(drucken("HGBAND22"));
    EXPECT_FALSE(drucken("HGBAND9"));
    EXPECT_FALSE(drucken("HGBAND2"));

    // Subtotals: shown after the groups of section 1, not after the advance payments.
    zeile(200100, 1);
    drucken("HGBAND9");
    EXPECT_TRUE(drucken("HGBAND23"));
    EXPECT_TRUE(an("Band23Sum") && an("ZWISCHEN_SUM_GESAMT") && an("Band23SumLabel") && an("HGBAND23LINIE"));
    zeile(200100, 6);
    drucken("HGBAND22");
    drucken("HGBAND9");
    EXPECT_TRUE(drucken("HGBAND23"));
    EXPECT_FALSE(an("Band23Sum") || an("ZWISCHEN_SUM_GESAMT") || an("Band23SumLabel"));
    EXPECT_TRUE(an("HGBAND23LINIE")); // 2 pixels
    // Owners only: no group titles of the costs and a low subtotal band.
    anpassung.reset();
    daten.bNurEig = true;
    laden(vorlage(110));
    zeile(200100, 1);
    EXPECT_FALSE(drucken("HGBAND9"));
    EXPECT_TRUE(drucken("HGBAND23"));
    EXPECT_FALSE(an("Band23Sum"));
    EXPECT_TRUE(an("HGBAND23LINIE")); // 2 pixels
}

// The lines: printed for the own account except the bank heading; reserve lines of section 1
// without key columns. The shares of the printed lines add up for the sum band.
TEST_F(HgBaender, LinesAndTheirSums) {
    daten.rHausgGes = Currency::FromInt(1000);
    daten.rSumHausgVZ = Currency::FromString(QStringLiteral("750,50"));
    laden(vorlage(110));
    zeile(200100, 1);
    drucken("HGBAND1");
    EXPECT_FALSE(drucken("HGBAND10")); // nothing printed yet
    EXPECT_TRUE(drucken("HGBAND2"));
    EXPECT_TRUE(an("dbSAnteil") && an("dbVerbrauch"));
    gedruckt("HGBAND2");
    zeile(200100, 2);
    EXPECT_TRUE(drucken("HGBAND2"));
    EXPECT_FALSE(an("dbSAnteil") || an("dbVerbrauch"));
    gedruckt("HGBAND2");
    zeile(200100, 8);
    EXPECT_FALSE(drucken("HGBAND2"));

    // 362.96 − 302.47 = 60.49; the house money 1,000.00 less its advance payments 750.50 = 249.50.
    zeile(200100, 2);
    EXPECT_TRUE(drucken("HGBAND10"));
    EXPECT_EQ(caption("SumAnteil"), "60,49 €");
    const QString sMini = QStringLiteral(
        "<report name=\"m\"><dataset name=\"NKMasterIBDataSet\"/>"
        "<band kind=\"detail\" name=\"HGBAND10\" dataset=\"NKMasterIBDataSet\"><label name=\"SumHausgVZ\"/>"
        "<label name=\"ErgHausg\"/><label name=\"SumAnteil\"/></band></report>");
    const TDecimal rSumme = anpassung->rTeilSum;
    laden(sMini);
    anpassung->rTeilSum = rSumme;
    anpassung->rNKKto = 200100;
    EXPECT_TRUE(drucken("HGBAND10"));
    EXPECT_EQ(caption("SumHausgVZ"), "750,50 €");
    EXPECT_EQ(caption("ErgHausg"), "249,50 €");
    EXPECT_EQ(caption("SumAnteil"), "60,49 €");
    // Another owner's statement: the sums are not his.
    zeile(200200, 9);
    EXPECT_FALSE(drucken("HGBAND10"));
    // Types 3 and 4 of a house of kind 1 for the owners only print no sums.
    Vars->iAbrTyp = 3;
    iObjektArt = TObjektArt::Eigentuemergemeinschaft;
    daten.bNurEig = true;
    laden(sMini);
    anpassung->rTeilSum = rSumme;
    anpassung->rNKKto = 200100;
    zeile(200100, 2);
    EXPECT_FALSE(drucken("HGBAND10"));
}

// The end of section 1: the sum band once per statement, then the new house money with the VAT
// taken out of the adjustment row and the graduated amount.
TEST_F(HgBaender, SumAndNewHouseMoney) {
    zeile(200100, 2);
    EXPECT_TRUE(drucken("HGBAND4"));
    EXPECT_FALSE(drucken("HGBAND4")); // the same line again
    EXPECT_TRUE(drucken("HGBAND5"));
    // 119.00 − 19.00 = 100.00 net; old: 95.20 − 15.20 = 80.00 net.
    EXPECT_EQ(caption("HGVZLabel"),
              "Ihr neuer gerundeter mtl. Hausgeldvorschuss (Netto: 100,00 € zzgl. Ust. 19,00 €):");
    EXPECT_EQ(caption("lblHGAlt"),
              "Ihr alter gerundeter mtl. Hausgeldvorschuss (Netto: 80,00 € zzgl. Ust. 15,20 €):");
    zeile(200100, 3);
    EXPECT_FALSE(drucken("HGBAND4"));
    EXPECT_FALSE(drucken("HGBAND5"));

    // Without VAT the labels of the load: not rounded ("nicht runden") and rounded.
    daten.RadioButton4 = true;
    laden(vorlage(110));
    zeile(200200, 9);
    EXPECT_TRUE(drucken("HGBAND4"));
    EXPECT_TRUE(drucken("HGBAND5"));
    EXPECT_EQ(caption("HGVZLabel"), "Ihr neuer monatlicher Hausgeldvorschuss:");
    EXPECT_EQ(caption("lblHGAlt"), "Ihr alter monatlicher Hausgeldvorschuss (gerundet):");

    // The heating-cost notice: for a current owner with the option, once; it ends the chain.
    daten.cbBGHHeiz = true;
    daten.memBGHHeizk_Text = QStringLiteral("Die Heizkosten sind nach Verbrauch verteilt.");
    laden(vorlage(110));
    zeile(200100, 1);
    EXPECT_TRUE(drucken("HGBAND4"));
    EXPECT_TRUE(drucken("HGBAND_BGHHEIZK"));
    EXPECT_EQ(report->FindElement("memBGHText")->lines, daten.memBGHHeizk_Text);
    EXPECT_FALSE(drucken("HGBAND5"));
    zeile(200200, 9); // a former owner
    EXPECT_TRUE(drucken("HGBAND4"));
    EXPECT_FALSE(drucken("HGBAND_BGHHEIZK"));
    EXPECT_TRUE(drucken("HGBAND5"));

    // Balance accounts only with the option (on the owners' statements).
    EXPECT_FALSE(drucken("HGBANDBANKEN"));
    daten.cbBanken = true;
    laden(vorlage(110));
    EXPECT_TRUE(drucken("HGBANDBANKEN"));
}

// The business plan's band of the new house money: as the load decided, then the chain ends unless
// a former owner gets the heating-cost notice.
TEST_F(HgBaender, BusinessPlanHouseMoney) {
    Vars->iAbrTyp = 4;
    daten.iHausGeldPeriode = 3;
    laden(vorlage(120));
    EXPECT_EQ(caption("HGVZLabel2"), "Neuer Hausgeldvorschuss vierteljährlich");
    EXPECT_EQ(caption("lblHGAlt2"), "Bisheriger Hausgeldvorschuss vierteljährlich");
    EXPECT_EQ(caption("WIPL_TITEL"), "Wirtschaftsplan");
    zeile(200100, 1);
    EXPECT_TRUE(drucken("HGBAND4"));
    EXPECT_TRUE(drucken("HGBAND6"));
    EXPECT_FALSE(drucken("HGBAND6"));
    EXPECT_FALSE(report->FindBand("HGBAND2")->AfterPrint); // type 4 of a rental house
    daten.sSpitze = QStringLiteral("J");
    laden(vorlage(120));
    zeile(200100, 1);
    drucken("HGBAND4");
    EXPECT_FALSE(drucken("HGBAND6"));
    EXPECT_FALSE(report->FindBand("HGBAND6")->enabled);
}

// BAND3 gets its handler by statement type, house kind and the option "Keine Unterteilung …";
// bound, it prints for cost lines of the own account.
TEST_F(HgBaender, Band3Conditions) {
    struct Fall {
        int typ, art;
        bool bKU, bGebunden, bDruck; // bDruck: on B's cost line
    };
    const Fall faelle[] = {
        {3, 0, false, false, true}, {3, 1, false, true, true},  {4, 1, false, true, true},
        {2, 1, false, false, true}, {2, 1, true, true, false},  {200, 1, true, false, true},
        {5, 2, true, true, false},  {3, 2, false, false, true}, {2, 2, false, true, false},
        {4, 2, false, true, false}, {1, 0, true, false, true},
    };
    for (const Fall& f : faelle) {
        Vars->iAbrTyp = f.typ;
        iObjektArt = static_cast<TObjektArt>(f.art);
        daten.CheckBoxKeineUnterteilung = f.bKU;
        laden(vorlage(110));
        const bool bGebunden = static_cast<bool>(report->FindBand("BAND3")->BeforePrint);
        EXPECT_EQ(bGebunden, f.bGebunden) << f.typ << "/" << f.art << "/" << f.bKU;
        EXPECT_EQ(hgband::BAND3Gebunden(f.typ, f.art, f.bKU), f.bGebunden);
        zeile(200100, 1);
        bool bPrint = true;
        hgband::BAND3BeforePrint(*anpassung, *report->FindBand("BAND3"), bPrint);
        EXPECT_EQ(bPrint, f.bDruck) << f.typ << "/" << f.art << "/" << f.bKU;
    }
    // Not for reserve lines, another owner's line, nor for the owners only of types 3/4 of kind 1.
    Vars->iAbrTyp = 3;
    iObjektArt = TObjektArt::Eigentuemergemeinschaft;
    daten.CheckBoxKeineUnterteilung = false;
    laden(vorlage(110));
    zeile(200100, 2);
    EXPECT_FALSE(drucken("BAND3"));
    zeile(200200, 1);
    EXPECT_FALSE(drucken("BAND3"));
    daten.bNurEig = true;
    laden(vorlage(110));
    zeile(200100, 1);
    EXPECT_FALSE(drucken("BAND3"));
    // Types 200 and above always.
    Vars->iAbrTyp = 200;
    zeile(200100, 2);
    bool bPrint = false;
    hgband::BAND3BeforePrint(*anpassung, *report->FindBand("BAND3"), bPrint);
    EXPECT_TRUE(bPrint);
}

} // namespace
} // namespace hgtest
