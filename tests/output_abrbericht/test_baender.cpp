// The band handlers on two statements written by hand into house 997 (three pages): Anton Alt
// (100100, a commercial tenant with 19 % VAT, 45 cost lines over two pages, three wage-cost entries)
// and Berta Bunt (100200, a former resident without persons rows, four lines on one page). Also the
// load-time rules on small templates of their own.

#include "BerichtEnv.h"

namespace berichttest {
namespace {

// 45 lines of 31.73 (1,427.85) and one of 0.15: 1,428.00 gross, of which 1,428.00 − 1,428.00 / 1.19 =
// 228.00 VAT; the advance payments 1,428.00 were paid at 19 %: net 1,200.00, VAT 228.00.
void zweiBewohner(TestDatabase& db) {
    for (const char* t : {"NKMASTER", "NKDETAIL"})
        db.exec(QStringLiteral("delete from %1 where ONR = 997").arg(QString::fromLatin1(t)));
    db.exec(
        "delete from BUCHZAHL where BNR in (select BNR from BUCHUNG where ONRSOLL = 997 or ONRHABEN = 997)");
    db.exec("delete from BUCHUNG where ONRSOLL = 997 or ONRHABEN = 997");
    db.exec("delete from PERSONEN where ONR = 997 and KNR = 100200");
    const char* kMaster = "insert into NKMASTER (ONR, KNR, ENR, ABRVON, ABRBIS, IHRABRVON, IHRABRBIS, "
                          "IHRABRTAGE, ABRTAGE, NAME, "
                          "ADR, ZWEITESEITE, BRIEF_ANREDE, KNRSTR, BKGES, HKGES, BKANT, HKANT, NKANTUST, "
                          "MWSTAUS, BKVZ, BKVZUST, "
                          "HKVZ, HKVZUST, GESERG, BKNEUVZ, HKNEUVZ, MIETE, MIETTEXT, ALT, WSYMBOL, "
                          "ORT_DATUM, VERW_NAME) values ";
    db.exec(QString::fromLatin1(kMaster) +
            "(997, 100100, 1, '2025-01-01', '2025-12-31', '2025-01-01', '2025-12-31', 365, 365, 'Anton Alt', "
            "'Herrn' || ascii_char(13) || ascii_char(10) || 'Anton Alt', 'Herrn Anton Alt', 'Sehr geehrter "
            "Herr Alt,', 'B.001.00', 5000, 0, 1428, 0, 228, 19, 1428, 228, 0, 0, 0, 120, 0, 0, '', 'N', '€', "
            "'15.03.2026', 'Claudia Brandt')");
    db.exec(
        QString::fromLatin1(kMaster) +
        "(997, 100200, 2, '2025-01-01', '2025-12-31', '2025-01-01', '2025-06-30', 181, 365, 'Berta Bunt', "
        "'Frau' || ascii_char(13) || ascii_char(10) || 'Berta Bunt', 'Frau Berta Bunt', 'Sehr geehrte Frau "
        "Bunt,', 'B.002.00', 5000, 0, 650.50, 0, 0, 0, 600, 0, 0, 0, -50.50, 0, 0, 0, '', 'J', '€', "
        "'15.03.2026', 'Claudia Brandt')");
    const char* kDetail =
        "insert into NKDETAIL (NR, ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, KNAME, KGESAMT, SNAME, "
        "SGESAMT, SANTEIL, SEINH, SART, KANTEIL) values ";
    for (int i = 1; i <= 46; ++i)
        db.exec(
            QString::fromLatin1(kDetail) +
            QStringLiteral("(%1, 997, 100100, 1, 1, 1, '%2', 'Position %1', 100, 'Wohnfläche', 320, 68.5, "
                           "'m²', 1, %3)")
                .arg(i)
                .arg(40000 + i)
                .arg(i == 46 ? QStringLiteral("0.15") : QStringLiteral("31.73")));
    db.exec(
        QString::fromLatin1(kDetail) +
        "(101, 997, 100200, 1, 1, 2, '40000', 'Gartenarbeiten', 840, 'Wohnfläche', 320, 54.2, 'm²', 1, 200)");
    db.exec(QString::fromLatin1(kDetail) + "(102, 997, 100200, 1, 1, 2, '40002', 'Hausreinigung', 1380, "
                                           "'Wohneinheiten', 5, 1, 'Einh.', 1, 250)");
    db.exec(QString::fromLatin1(kDetail) +
            "(103, 997, 100200, 1, 1, 2, '40004', 'Müllbeseitigung', 1126.8, 'Festbetrag', 0, 0, 'EUR', 3, "
            "200.50)");
    db.exec(QString::fromLatin1(kDetail) + "(104, 997, 100200, 2, 1, 2, '40099', 'Nicht umlagefähig', 50, "
                                           "'Wohnfläche', 320, 54.2, 'm²', 1, 10)");
    db.exec(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, ARTOP, MWSTOP, WDATUM, DATUM) "
        "values (900001, 997, 1200, 997, 100100, 1428, 11, 19, '2025-12-31', '2025-12-31')");
    db.exec("update ANTEILE set LKBEZ = 'Hausmeister;Gartenpflege;Winterdienst', S31 = 120.50, S32 = 80, "
            "S33 = 40.25, S34 = 0, S35 = 0 where ONR = 997 and KNR = 100100");
    db.exec("update ANTEILE set LKBEZ = null where ONR = 997 and KNR = 100200");
}

class Baender : public BerichtTest {
protected:
    void SetUp() override {
        BerichtTest::SetUp();
        verbinden(zweiBewohner);
        ASSERT_FALSE(HasFatalFailure());
        vorlagenImportieren();
        oeffnen();
        daten.dtAbrVon = QDate(2025, 1, 1);
        daten.dtAbrBis = QDate(2025, 12, 31);
        daten.sOTyp = QStringLiteral("Haus");
        daten.CheckBox1 = true;
        daten.sLEVBank = QStringLiteral("IBAN DE70370501981015963478, BIC COLSDE33XXX, Sparkasse KölnBonn");
        daten.bBewBank = true;
    }
    QStringList seiten() {
        const auto p = vorschau(QStringLiteral("TBewAbrPr"));
        return p ? exportText(*p) : QStringList();
    }
};

TEST_F(Baender, ZweiBewohnerDreiSeiten) {
    const QStringList s = seiten();
    ASSERT_EQ(s.size(), 3) << s.join("\n----\n").toStdString();
    // Page headers: none on a statement's first page, the page number on its second.
    EXPECT_FALSE(s[0].contains("- Seite"));
    EXPECT_TRUE(s[1].contains("Herrn Anton Alt - Seite 2 -"));
    EXPECT_FALSE(s[2].contains("- Seite"));
    EXPECT_TRUE(s[0].contains("Anton Alt") && s[2].contains("Berta Bunt"));

    // Head: the persons of 100100 (3 persons the whole year), none for 100200.
    EXPECT_TRUE(s[0].contains("Personen im Abrechnungszeitraum"));
    EXPECT_TRUE(s[0].contains("01.01.2025 - 31.12.2025      3       365     1095"));
    EXPECT_FALSE(s[2].contains("Personen im Abrechnungszeitraum"));
    EXPECT_FALSE(s[2].contains("Zeitraum Personen"));

    // Lines without fixed-amount columns: the key columns of a fixed-amount line stay empty.
    EXPECT_TRUE(s[2].contains("Müllbeseitigung 1.126,80 Festbetrag 200,50"));
    EXPECT_TRUE(s[2].contains("Gartenarbeiten 840,00 Wohnfläche 320,00 m² 54,20 181 200,00"));

    // The sum of costs after the costs of section 1 only.
    EXPECT_TRUE(s[1].contains("Summe Kosten 4.600,00 1.428,00"));
    EXPECT_EQ(s[2].count("Summe Kosten"), 1);
    EXPECT_TRUE(s[2].contains("Summe Kosten 3.346,80 650,50\r\nNicht umlagefähig 50,00"));

    // Totals and advance payments with VAT (100100) and without (100200).
    EXPECT_TRUE(s[1].contains("Ihre Netto-Kosten: 1.200,00 €"));
    EXPECT_TRUE(s[1].contains("zzgl. 19 % USt.: 228,00 €"));
    EXPECT_TRUE(
        s[1].contains("Ihre Betriebskosten-Vorausz. (Netto 1.200,00 €, 19% Ust. = 228,00 €): 1.428,00 €"));
    EXPECT_TRUE(s[1].contains("Ihre Heizkosten-Vorausz. (Netto 0,00 €): 0,00 €"));
    EXPECT_TRUE(s[2].contains("Ihre Kosten: 650,50 €"));
    EXPECT_TRUE(s[2].contains("Ihre Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum: 600,00 €"));
    EXPECT_TRUE(s[2].contains("Nachzahlung 50,50 €"));

    // New advance payments for the current resident only, the heating line without an amount left out.
    EXPECT_TRUE(
        s[1].contains("Ihre neuen monatlichen Vorauszahlungen:\r\nBetriebskosten-Vorauszahlung 120,00 €"));
    EXPECT_FALSE(s[1].contains("Heizkosten-Vorauszahlung 0,00"));
    EXPECT_FALSE(s[2].contains("Ihre neuen monatlichen Vorauszahlungen"));

    // Bank of both statements.
    EXPECT_TRUE(
        s[1].contains("Bankverbindung: IBAN DE70370501981015963478, BIC COLSDE33XXX, Sparkasse KölnBonn"));
    EXPECT_TRUE(s[2].contains("Bankverbindung: IBAN DE70370501981015963478"));

    // Three wage-cost entries: rows 1 to 3, the sum 120.50 + 80.00 + 40.25 = 240.75 in row 4.
    EXPECT_TRUE(
        s[1].contains("Lohnkosten\r\nBezeichnung Betrag\r\nHausmeister 120,50 €\r\nGartenpflege 80,00 €\r\n"
                      "Winterdienst 40,25 €\r\nSumme: 240,75 €"));
    EXPECT_FALSE(s[2].contains("Lohnkosten"));
}

// Each preview reloads the template and starts the counters again; five wage-cost entries carry
// their sum in the sum row, in the currency of the data.
TEST_F(Baender, ZweiteVorschauUndFuenfLohnkosten) {
    ASSERT_EQ(seiten().size(), 3);
    programm("update ANTEILE set LKBEZ = 'A;B;C;D;E', S31 = 100, S32 = 80, S33 = 60, S34 = 40, S35 = 20 "
             "where ONR = 997 and KNR = 100100");
    Vars->sGeldSymbol = QStringLiteral("CHF");
    const QStringList s = seiten();
    ASSERT_EQ(s.size(), 3);
    EXPECT_FALSE(s[0].contains("- Seite"));
    EXPECT_TRUE(s[1].contains("- Seite 2 -"));
    EXPECT_FALSE(s[2].contains("- Seite"));
    // 100 + 80 + 60 + 40 + 20 = 300.
    EXPECT_TRUE(s[1].contains("A 100,00 CHF\r\nB 80,00 CHF\r\nC 60,00 CHF\r\nD 40,00 CHF\r\nE 20,00 CHF\r\n"
                              "Summe: 300,00 CHF"));
    const qsizetype i = s[1].indexOf("Lohnkosten");
    ASSERT_GE(i, 0);
    EXPECT_FALSE(s[1].mid(i).contains(QStringLiteral("€")));
}

// With meter readings, the consumption labels and the meter block print; the letterhead goes with
// "Ohne Briefkopf"; the fixed-amount columns show with "Festbeträge ausweisen".
TEST_F(Baender, ZaehlerBriefkopfFestbetraege) {
    daten.ZaehlerCBox = true;
    daten.BriefkopfCBox = true;
    daten.FestbetraegeCBox = true;
    const QString s = seiten().join('\f');
    EXPECT_TRUE(s.contains(mZaehlerZeile("Kaltwasser", 412, 530, 118)));
    EXPECT_FALSE(s.contains("Hausverwaltung Brandt"));
    EXPECT_TRUE(s.contains("Müllbeseitigung 1.126,80 Festbetrag 0,00 EUR 0,00 181 200,50"));
}

// The lines print in the order of the statement, whatever order they were written in: by section and
// cost account; the two parts of one cost line (its second key) by their numbers, also when the part
// with the higher number was written first.
TEST_F(Baender, ZeilenInDerFolgeDerAbrechnung) {
    programm("delete from NKDETAIL where ONR = 997 and KNR = 100200");
    const struct {
        int iNr, iHauptNr;
        const char* sKonto;
        const char* sName;
    } kZeilen[] = {{305, 2, "40099", "Nicht umlagefähig"},
                   {304, 1, "40004", "Müllbeseitigung"},
                   {302, 1, "40002", "Hausreinigung (2) 40,00%"},
                   {301, 1, "40002", "Hausreinigung (1) 60,00%"},
                   {300, 1, "40000", "Gartenarbeiten"}};
    for (const auto& z : kZeilen)
        programm(QStringLiteral("insert into NKDETAIL (NR, ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, KNAME, "
                                "KGESAMT, SNAME, SGESAMT, SANTEIL, SEINH, SART, KANTEIL) values (%1, 997, "
                                "100200, %2, 1, 2, '%3', '%4', 100, 'Wohnfläche', 320, 54.2, 'm²', 1, 10)")
                     .arg(z.iNr)
                     .arg(z.iHauptNr)
                     .arg(QString::fromLatin1(z.sKonto), QString::fromUtf8(z.sName)));
    oeffnen();
    const QStringList s = seiten();
    ASSERT_EQ(s.size(), 3);
    qsizetype iVorher = -1;
    for (const char* sName : {"Gartenarbeiten", "Hausreinigung (1) 60,00%", "Hausreinigung (2) 40,00%",
                              "Müllbeseitigung", "Nicht umlagefähig"}) {
        const QString n = QString::fromUtf8(sName);
        EXPECT_EQ(s[2].count(n + QLatin1Char(' ')), 1) << sName;
        const qsizetype i = s[2].indexOf(n + QLatin1Char(' '));
        EXPECT_GT(i, iVorher) << sName << "\n" << s[2].toStdString();
        iVorher = i;
    }
}

// Templates of their own: one without any of the names keeps all but its empty title; the income
// expression of an instalment period that is not set stays empty.
TEST_F(Baender, EigeneVorlagen) {
    const auto speichern = [&](int nr, const QString& text) {
        auto c = env->reports().connectAgain();
        TIBQuery q(c.db.get());
        q.SetSQL("insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (:NR, 'TBewAbrPr', 'Eigene', "
                 ":REPORT, '2020-01-01')");
        q.ParamByName("NR").SetAsInteger(nr);
        q.ParamByName("REPORT").SetAsMemo(text);
        q.ExecSQL();
        c.tr->Commit();
    };
    const QString kopf =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"Eigene\">\n"
                       "  <dataset name=\"NKMasterIBDataSet\"/>\n");
    // Numbers below the shipped template: the statement preview takes the first one of the type.
    speichern(
        1,
        kopf +
            "  <band kind=\"detail\" name=\"Zeile\" height=\"6\" dataset=\"NKMasterIBDataSet\">\n"
            "    <label name=\"Gruss\" left=\"0\" top=\"0\" width=\"50\" height=\"5\" caption=\"Hallo\"/>\n"
            "    <sysdata name=\"Titel\" left=\"60\" top=\"0\" width=\"80\" height=\"5\" data=\"title\"/>\n"
            "  </band>\n</report>\n");
    sAusdruckTitel = QStringLiteral("Nebenkostenabrechnung 01.01.2025 bis 31.12.2025");
    auto p = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, sAusdruckTitel);
    EXPECT_EQ(exportText(*p).join('\f').count("Hallo Nebenkostenabrechnung 01.01.2025 bis 31.12.2025"), 2);

    programm("update NKMASTER set HGNEUVZ = 300 where ONR = 997");
    oeffnen();
    speichern(0, kopf +
                     "  <band kind=\"detail\" name=\"Zeile\" height=\"6\" dataset=\"NKMasterIBDataSet\">\n"
                     "    <label left=\"0\" top=\"0\" width=\"30\" height=\"5\" caption=\"Einnahme:\"/>\n"
                     "    <expression name=\"expEinnahme\" left=\"30\" top=\"0\" width=\"40\" height=\"5\" "
                     "expression=\"1\" mask=\"#,##0.00\"/>\n"
                     "  </band>\n</report>\n");
    daten.iHausGeldPeriode = 0;
    p = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(p);
    EXPECT_EQ(exportText(*p).join('\f').count("Einnahme:\r\n"), 2) << p->Text().toStdString();
    // 300 per quarter over the twelve months of 2025: 300 / 3 × 12 = 1,200.
    daten.iHausGeldPeriode = 3;
    p = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(p);
    EXPECT_EQ(exportText(*p).join('\f').count("Einnahme: 1.200,00"), 2);
}

TEST(Erlaeuterungen, SchluesselInReihenfolge) {
    testsupport::CoreEnv env;
    for (auto& k : Vars->USchlList)
        k.bVerwendet = false;
    for (int k : {7, 2, 3, 5, 9})
        Vars->USchlList[k].bVerwendet = true;
    const QStringList l = mErlaeuterungenText().split('\r');
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].startsWith("Personenanteile       = "));
    EXPECT_TRUE(l[1].startsWith("Wohnfläche            = "));
    EXPECT_TRUE(l[2].startsWith("Verbrauch             = "));
}

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// The VAT part of the paid advance payments adds every kind of booking: a payment booked on its own
// and one split into parts that have the same VAT must both count (119.00 at 19 % holds 19.00 each).
TEST_F(Baender, UstTextZaehltJedeBuchung) {
    programm(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, ARTOP, MWSTOP, WDATUM, DATUM) "
        "values (900101, 997, 1200, 997, 100200, 119, 11, 19, '2025-03-03', '2025-03-03')");
    programm(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, ARTOP, MWSTOP, WDATUM, DATUM) "
        "values (900102, 997, 1200, 997, 100200, 119, 0, 0, '2025-04-03', '2025-04-03')");
    programm("insert into BUCHZAHL (BNR, KNR, ARTOP, BETRAG, MWSTOP) values (900102, 100200, 11, 119, 19)");
    EXPECT_EQ(mVorauszahlungUstText(997, 100200, 11, QDate(2025, 1, 1), QDate(2025, 12, 31), true),
              QStringLiteral(", 19% Ust. = 38,00 €"));
    // Outside the period and of the heating position: nothing.
    EXPECT_EQ(mVorauszahlungUstText(997, 100200, 11, QDate(2026, 1, 1), QDate(2026, 12, 31), true),
              QString());
    EXPECT_EQ(mVorauszahlungUstText(997, 100200, 12, QDate(2025, 1, 1), QDate(2025, 12, 31), true),
              QString());
    // The amounts owed: the debit positions with their rates, ascending (238.00 at 19 % and 107.00 at 7 %).
    programm(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, ARTOP, MWST, OPNR, OPBETRAG, "
        "WDATUM, DATUM) values (900103, 997, 100200, 997, 60020, 238, 11, 19, 900103, 0, '2025-01-01', "
        "'2025-01-01')");
    programm(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, ARTOP, MWST, OPNR, OPBETRAG, "
        "WDATUM, DATUM) values (900104, 997, 100200, 997, 60020, 107, 11, 7, 900104, 0, '2025-01-01', "
        "'2025-01-01')");
    EXPECT_EQ(mVorauszahlungUstText(997, 100200, 11, QDate(2025, 1, 1), QDate(2025, 12, 31), false),
              QStringLiteral(", 7% Ust. = 7,00 €, 19% Ust. = 38,00 €"));
}

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// Without the dialog's run record the options of the house loaded last apply.
TEST_F(Baender, OhneLaufdatenDieOptionenDesHauses) {
    sOptBriefkopf = QStringLiteral("1");
    sOptNullwerte = QStringLiteral("1");
    const auto p = [&] {
        Main_DM->AbrReportDesignerDialog = &dlg;
        AbrBerichtLauf = nullptr;
        TIBQuery q(&Main_DM->IBDatabaseBerichte, &Main_DM->IBTransactionBerichte);
        q.SetSQL(QStringLiteral("select NR from QRREPORT where TYP = 'TBewAbrPr' order by NR"));
        q.Open();
        iVorschauReportNr = q.FieldByName(QStringLiteral("NR")).AsInteger();
        q.Close();
        Main_DM->mVorschau(false);
        return erfasser->seiten.back();
    }();
    sOptBriefkopf.clear();
    sOptNullwerte.clear();
    const QString s = exportText(*p).join('\f');
    EXPECT_FALSE(s.contains("Hausverwaltung Brandt"));
    EXPECT_FALSE(s.contains("Gesamtkosten"));
    EXPECT_TRUE(s.contains("Ihre Kosten: 650,50 €"));
}

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// The preview loop adapts the templates of the two types only, chains the dialog's own load event and
// gives the dialog its events back afterwards.
TEST_F(Baender, NurDieEigenenTypenUndDieEreignisseDesDialogs) {
    auto c = env->reports().connectAgain();
    TIBQuery q(c.db.get());
    q.SetSQL("insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (950, :TYP, 'Andere', :REPORT, "
             "'2020-01-01')");
    q.ParamByName("TYP").SetAsString("TAndere");
    q.ParamByName("REPORT").SetAsMemo("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"Andere\">\n"
                                      "  <band kind=\"title\" name=\"Kopf\" height=\"6\">\n"
                                      "    <label name=\"BKHKTEXT\" left=\"0\" top=\"0\" width=\"80\" "
                                      "height=\"5\" caption=\"Eigener Titel\"/>\n"
                                      "  </band>\n</report>\n");
    q.ExecSQL();
    c.tr->Commit();
    int iGeladen = 0;
    dlg.AfterReportLoaded = [&](TReport&) { ++iGeladen; };

    auto p = vorschau(QStringLiteral("TAndere"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Text().contains("Eigener Titel"));
    EXPECT_EQ(iGeladen, 1);

    p = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Text().contains("Betriebs-/Nebenkostenabrechnung"));
    EXPECT_EQ(iGeladen, 2);
    EXPECT_FALSE(dlg.BeforePrint);
    EXPECT_FALSE(dlg.BeforeOpenDataset);
    TReport r;
    dlg.AfterReportLoaded(r);
    EXPECT_EQ(iGeladen, 3);
}

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// With the unit's owner as sender the letterhead query selects the owner whose address the master row
// names; the rows here name the manager, so no owner matches and the letterhead stays empty.
TEST_F(Baender, EigentuemerAlsAbsender) {
    daten.EigBewCheckBox = true;
    const QString mit = seiten().join('\f');
    EXPECT_FALSE(mit.contains("Hausverwaltung Brandt"));
    EXPECT_TRUE(mit.contains("Mit freundlichen Grüßen"));
    daten.EigBewCheckBox = false;
    EXPECT_TRUE(seiten().join('\f').contains("Hausverwaltung Brandt"));
}

// The letterhead query of a template of its own: the manager's fax and web address print; the mail
// password is no column of it, for the manager and for the owner as sender, so a template that asks
// for it does not print.
TEST_F(Baender, VerwalterOhneZugangsdaten) {
    exec("update VERWALTER set VERWFAX = '0221 2345679', VERWWWW = 'www.brandt.example', MAILPASSWORT = "
         "'geheim-4711' where NR = (select VERWNR from OBJEKTE where ONR = 997)");
    const auto speichern = [&](const QString& sFeld) {
        auto c = env->reports().connectAgain();
        TIBQuery q(c.db.get());
        q.SetSQL("update or insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (1, 'TBewAbrPr', "
                 "'Eigene', :REPORT, '2020-01-01') matching (NR)");
        q.ParamByName("REPORT").SetAsMemo(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"Eigene\">\n"
            "  <parameter name=\"IONR\" type=\"integer\"/>\n"
            "  <dataset name=\"NKMasterIBDataSet\"/>\n"
            "  <dataset name=\"Verwalter\">\n    <sql>select verwalter.* from objekte,verwalter where "
            "objekte.onr=:onr and verwalter.nr=objekte.verwnr</sql>\n    <param "
            "name=\"onr\">Param.IONR</param>\n"
            "  </dataset>\n"
            "  <band kind=\"detail\" name=\"Zeile\" height=\"6\" dataset=\"NKMasterIBDataSet\">\n"
            "    <expression name=\"Kopf\" left=\"0\" top=\"0\" width=\"150\" height=\"5\" expression=\"" +
            sFeld + "\"/>\n  </band>\n</report>\n");
        q.ExecSQL();
        c.tr->Commit();
    };
    speichern(QStringLiteral("'Fax ' + Verwalter.VERWFAX + ', ' + Verwalter.VERWWWW"));
    const auto p = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(p);
    EXPECT_EQ(exportText(*p).join('\f').count("Fax 0221 2345679, www.brandt.example"), 2);

    speichern(QStringLiteral("'Kennwort ' + Verwalter.MAILPASSWORT"));
    for (const bool bEigentuemer : {false, true}) {
        SCOPED_TRACE(bEigentuemer);
        daten.EigBewCheckBox = bEigentuemer;
        std::shared_ptr<TReportPages> seiten;
        QString sFehler;
        try {
            seiten = vorschau(QStringLiteral("TBewAbrPr"));
        } catch (const EReportError& e) {
            sFehler = e.Message();
        }
        EXPECT_TRUE(sFehler.contains(QStringLiteral("Verwalter.MAILPASSWORT"))) << sFehler.toStdString();
        EXPECT_FALSE(seiten && seiten->Text().contains(QStringLiteral("geheim-4711")));
    }
}

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// The load-time rules on a template that carries every name they look up, applied directly.
const char* const kAlleNamen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"Namen\">\n"
    "  <dataset name=\"NKMasterIBDataSet\"/>\n  <dataset name=\"NKDetailIBDataSet\"/>\n"
    "  <band kind=\"title\" name=\"Kopf\" height=\"40\">\n"
    "    <label name=\"Seitenstart_Serienbrief\" caption=\"x\"/><label name=\"MIETEIG\" caption=\"x\"/>\n"
    "    <label name=\"HGVZLabel\" caption=\"x\"/><label name=\"lblHGAlt\" caption=\"x\"/>\n"
    "    <field name=\"dbHGAlt\" dataset=\"NKMasterIBDataSet\" field=\"HGALT\"/>\n"
    "    <label name=\"WIPL_TITEL\" caption=\"x\"/><label name=\"BKHKTEXT\" caption=\"x\"/>\n"
    "    <label name=\"lblGeskosten\"/><label name=\"GESKLABEL\"/><label name=\"GESKFELD\"/>\n"
    "    <label name=\"GesKExpr2\"/><label name=\"GK1\"/><label name=\"GK2\"/><label name=\"BK1\"/>\n"
    "    <label name=\"BK2\"/><label name=\"HK1\"/><label name=\"HK2\"/>\n"
    "    <label name=\"HKVZLabelAltVer\" enabled=\"false\"/><label name=\"HKVZLabel\" enabled=\"false\"/>\n"
    "    <label name=\"HKVZLabel2\" enabled=\"false\"/><label name=\"BKVZLabelAltVer\" enabled=\"false\"/>\n"
    "    <label name=\"BKVZLabel\" enabled=\"false\"/><label name=\"BKVZLabel2\" enabled=\"false\"/>\n"
    "    <field name=\"dbVerbrauch\" dataset=\"NKDetailIBDataSet\" field=\"SGESAMT\"/>\n"
    "    <field name=\"dbSAnteil\" dataset=\"NKDetailIBDataSet\" field=\"SANTEIL\"/>\n"
    "  </band>\n"
    "  <band kind=\"detail\" name=\"NKBAND2\" height=\"5\" dataset=\"NKMasterIBDataSet\"/>\n"
    "  <band kind=\"detail\" name=\"HGBAND2\" height=\"5\" dataset=\"NKMasterIBDataSet\"/>\n"
    "  <band kind=\"detail\" name=\"HGBAND6\" height=\"5\" dataset=\"NKMasterIBDataSet\">\n"
    "    <label name=\"HGVZLabel2\"/><label name=\"lblHGAlt2\"/>\n"
    "  </band>\n</report>\n";

struct Regel {
    const char* name;
    std::function<void(TAbrAuswDaten&)> optionen;
    int iTyp;
    std::vector<std::pair<const char*, const char*>> texte; // element, caption
    std::vector<const char*> an, aus;                       // printed / not printed
};

const Regel kRegeln[] = {
    {"Mieter",
     {},
     1,
     {{"MIETEIG", "Anteil Eigentümer"},
      {"BKHKTEXT", "Betriebs-/Nebenkostenabrechnung"},
      {"WIPL_TITEL", "x"},
      {"GESKLABEL", "Gesamtkosten Haus:"},
      {"Seitenstart_Serienbrief", "x"},
      {"HGVZLabel", "Ihr neuer  Hausgeldvorschuss (gerundet):"}},
     {"lblGeskosten", "GESKLABEL", "GESKFELD", "GesKExpr2", "GK1", "GK2", "BK1", "BK2", "HK1", "HK2",
      "HKVZLabelAltVer", "HKVZLabel", "HKVZLabel2", "BKVZLabelAltVer", "BKVZLabel", "BKVZLabel2"},
     {"dbHGAlt", "lblHGAlt"}},
    {"Nullwerte",
     [](TAbrAuswDaten& d) { d.NullCheckBox = true; },
     1,
     {},
     {"HKVZLabel", "BKVZLabel2"},
     {"lblGeskosten", "GESKLABEL", "GESKFELD", "GesKExpr2", "GK1", "GK2", "BK1", "BK2", "HK1", "HK2"}},
    {"NurBK",
     [](TAbrAuswDaten& d) {
         d.BKHKRButton = false;
         d.BKRButton = true;
     },
     1,
     {{"BKHKTEXT", "Betriebskostenabrechnung"}},
     {"BK1", "BK2", "BKVZLabel", "BKVZLabel2", "BKVZLabelAltVer"},
     {"HK1", "HK2", "HKVZLabelAltVer", "HKVZLabel", "HKVZLabel2"}},
    {"NurHK",
     [](TAbrAuswDaten& d) {
         d.BKHKRButton = false;
         d.HKRButton = true;
     },
     1,
     {{"BKHKTEXT", "Heizkostenabrechnung"}},
     {"HK1", "HKVZLabel"},
     {"BK1", "BK2", "BKVZLabelAltVer", "BKVZLabel", "BKVZLabel2"}},
    {"VierteljaehrlichUngerundet",
     [](TAbrAuswDaten& d) {
         d.iHausGeldPeriode = 3;
         d.RadioButton4 = true;
         d.bHDBewohner = true;
     },
     1,
     {{"HGVZLabel", "Ihr neuer vierteljährlicher Hausgeldvorschuss:"},
      {"lblHGAlt", "Ihr alter vierteljährlicher Hausgeldvorschuss (gerundet):"},
      {"MIETEIG", "Anteil Bewohner"}},
     {},
     {}},
    {"ZweimonatlichEPost",
     [](TAbrAuswDaten& d) {
         d.iHausGeldPeriode = 2;
         d.EPostCheckBox = true;
         d.bSerienbriefKennung = true;
     },
     2,
     {{"HGVZLabel", "Ihr neuer zweimonatlicher Hausgeldvorschuss (gerundet):"},
      {"Seitenstart_Serienbrief", "<Seitenstart Serienbrief>"}},
     {},
     {}},
    {"WirtschaftsplanMonatlich",
     [](TAbrAuswDaten& d) {
         d.iHausGeldPeriode = 1;
         d.sOTyp = QStringLiteral("WEG");
     },
     4,
     {{"WIPL_TITEL", "Wirtschaftsplan"},
      {"GESKLABEL", "Gesamtausgaben WEG - sonstige Einnahmen + Zuführungen Erhaltungsrücklagen: "},
      {"HGVZLabel2", "Neuer Hausgeldvorschuss monatlich"},
      {"lblHGAlt2", "Bisheriger Hausgeldvorschuss monatlich"}},
     {},
     {}},
};

void PrintTo(const Regel& r, std::ostream* os) {
    *os << r.name;
}

class LadeRegeln : public BerichtTest, public ::testing::WithParamInterface<Regel> {};

TEST_P(LadeRegeln, NachDemLaden) {
    const Regel& g = GetParam();
    verbinden();
    ASSERT_FALSE(HasFatalFailure());
    TAbrAuswDaten d;
    d.sOTyp = QStringLiteral("Haus");
    if (g.optionen) g.optionen(d);
    Vars->iAbrTyp = g.iTyp;
    auto r = TReport::FromXml(QString::fromUtf8(kAlleNamen), QStringLiteral("Namen"));
    const auto a = std::make_shared<TAbrBerichtAnpassung>(d);
    a->AfterReportLoaded(*r);
    Vars->iAbrTyp = 1;
    for (const auto& [e, c] : g.texte) {
        ASSERT_TRUE(r->FindElement(e)) << e;
        EXPECT_EQ(r->FindElement(e)->caption, QString::fromUtf8(c)) << e;
    }
    for (const char* e : g.an)
        EXPECT_TRUE(r->FindElement(e)->Printed()) << e;
    for (const char* e : g.aus)
        EXPECT_FALSE(r->FindElement(e)->Printed()) << e;
    EXPECT_TRUE(r->FindBand("NKBAND2")->printIfEmpty);
    EXPECT_TRUE(r->FindBand("HGBAND2")->printIfEmpty);
    EXPECT_TRUE(r->FindBand("NKBAND2")->BeforePrint);
}

INSTANTIATE_TEST_SUITE_P(Vorlage, LadeRegeln, ::testing::ValuesIn(kRegeln),
                         [](const ::testing::TestParamInfo<Regel>& i) { return std::string(i.param.name); });

// The masks of the key columns follow the decimals of the settings; the old house money shows when
// the house keeps it.
TEST_F(BerichtTest, MaskenUndAltesHausgeld) {
    verbinden([](TestDatabase& db) { db.exec("update OBJEKTE set WIDATENALT = 'J' where ONR = 997"); });
    ASSERT_FALSE(HasFatalFailure());
    for (auto [n, m] : {std::pair{2, "#,##0.00"}, std::pair{3, "#,##0.000"}, std::pair{4, "#,##0.0000"}}) {
        Vars->iAbrNachkommastellen = n;
        auto r = TReport::FromXml(QString::fromUtf8(kAlleNamen), QStringLiteral("Namen"));
        std::make_shared<TAbrBerichtAnpassung>(TAbrAuswDaten{})->AfterReportLoaded(*r);
        EXPECT_EQ(r->FindElement("dbVerbrauch")->mask, QString::fromLatin1(m));
        EXPECT_EQ(r->FindElement("dbSAnteil")->mask, QString::fromLatin1(m));
        EXPECT_TRUE(r->FindElement("dbHGAlt")->Printed());
        EXPECT_TRUE(r->FindElement("lblHGAlt")->Printed());
    }
}

} // namespace
} // namespace berichttest
