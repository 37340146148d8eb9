// Owner B's statement of 2023 (house 700 of WegFixture, statement type 3) written by the owner line
// routines, printed through the shipped template 110 as the statement dialog previews it, exported
// to PDF and read back with pdftotext.

#include "HgEnv.h"

#include "core/mMain_Datamod.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/MsgDlg.h"
#include "statement/uAbrZeilen_Eigentuemer.h"
#include "tests/support/Warten.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <tuple>

namespace hgtest {
namespace {

class TSeiten : public TReportPreviewInterface {
public:
    void Show(TReportDesignerDialog& dlg) override { seiten = dlg.Pages(); }
    void ShowModal(TReportDesignerDialog& dlg) override { seiten = dlg.Pages(); }
    std::shared_ptr<TReportPages> seiten;
};

class HgExport : public HgTest {
protected:
    void TearDown() override {
        AbrBerichtLauf = nullptr;
        SetReportPreviewInterface(nullptr);
        SetMsgDlgResponder({});
        if (Main_DM) Main_DM->AbrReportDesignerDialog = nullptr;
        HgTest::TearDown();
    }
    // The shipped templates into the reports database, the preview of template nr as the statement
    // dialog shows it, exported to PDF: its text.
    QString vorschau(int nr) {
        SetMsgDlgResponder([](const TMsgDlgRequest& req) { return DefaultResultOf(req); });
        const QString sAlt = DatenPfad;
        DatenPfad = QStringLiteral(TARVION_DATA_DIR "/");
        Main_DM->mNeueService();
        DatenPfad = sAlt;
        auto erfasser = std::make_shared<TSeiten>();
        SetReportPreviewInterface(erfasser);
        mAbrBerichtAnpassungAnmelden();
        TReportDesignerDialog dlg;
        Main_DM->AbrReportDesignerDialog = &dlg;
        AbrBerichtLauf = &daten;
        iVorschauReportNr = nr;
        Main_DM->mVorschau(false);
        Main_DM->AbrReportDesignerDialog = nullptr;
        EXPECT_TRUE(erfasser->seiten);
        if (!erfasser->seiten) return {};
        const QString s = pdfText(*erfasser->seiten, nr);
        const QString kopie = qEnvironmentVariable("HG_PDF_DIR"); // to look at
        if (!kopie.isEmpty())
            QFile::copy(dir.filePath(QStringLiteral("%1.pdf").arg(nr)),
                        kopie + QStringLiteral("/export-%1.pdf").arg(nr));
        return s;
    }
    // The text of the exported PDF, runs of blanks made one.
    QString pdfText(const TReportPages& pages, int nr) {
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(nr));
        WriteReportPdf(pages, pdf);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
        QString s = QString::fromUtf8(p.readAllStandardOutput());
        s.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        return s;
    }
    QTemporaryDir dir;
};

// Section 1: unconsumed fuel 1200.00 on key 51 (600 of 1000, 184 of 365 days): 362.96; the reserve
// lines of the house's year: withdrawal -1000.00, B's share -302.47; additions owed 2000.00, B's
// 600.00. Sum 1200 - 1000 + 2000 = 2200.00, B's 362.96 - 302.47 + 600.00 = 660.49; B paid 300.00
// of house money, so the arrears are 660.49 - 300.00 = 360.49.
// Section 2: the block of position 1 (B's opening 1871.64 from the predecessor A, closing paid
// 1939.50, owed 2239.50; the house 2500.00 to 3432.50 paid, 3732.50 owed). Section 3: B's open
// reserve 600 - 300 = 300.00. Section 4: owed 600.00, paid 300.00 on 20.07.2023.
TEST_F(HgExport, OwnersStatementOfTheFixture) {
    jahr(2023);
    zeilenLauf();
    exec("insert into BANKEN (NR, ART, BEZEICHNUNG, IBAN, KSTAND) values (9701, 0, 'Rücklagenkonto WEG "
         "Lindenhof', 'DE02120300000000202051', 3432.50)");
    exec("insert into OBJBANKEN (BANKNR, KNR, ONR) values (9701, 1800, 700)");
    lauf.Optionen.cbBGHHeiz = true;
    lauf.Optionen.NumberEditHEIZKOSTEN_WEG_DIFF = Currency::FromInt(1200);
    lauf.Optionen.USchlCBoxItemIndex = 1;
    FuelLines(mitKontext(lauf));
    // The master row as the master-row writer leaves it before the reserves.
    Main_DM->IBDatabase1.ExecuteImmediate(
        "update NKMASTER set ENR = 1, ABRVON = '2023-01-01', ABRBIS = '2023-12-31', IHRABRVON = "
        "'2023-07-01', "
        "IHRABRBIS = '2023-12-31', IHRABRTAGE = 184, ABRTAGE = 365, NAME = 'Bernd Berg', ADR = 'Herrn' || "
        "ascii_char(13) || ascii_char(10) || 'Bernd Berg' || ascii_char(13) || ascii_char(10) || "
        "'Lindenweg 3' || ascii_char(13) || ascii_char(10) || '12345 Musterstadt', ZWEITESEITE = 'Herrn "
        "Bernd "
        "Berg', BRIEF_ANREDE = 'Sehr geehrter Herr Berg,', KNRSTR = 'E.001.00', HAUSGANT = 362.96, HAUSGVZ = "
        "300, HAUSGERG = -62.96, GESERG = -62.96, HGNEUVZ = 250, HGALT = 200, MWSTAUS = 0, ALT = 'N', "
        "WSYMBOL "
        "= '€', ORT_DATUM = 'Musterstadt, 15.03.2024', HAUS_WOHNUNG = 'WEG Lindenhof, Lindenweg 3, Wohnung "
        "1', "
        "EINL_ZEILE1 = 'anbei erhalten Sie die Hausgeldabrechnung für das Jahr 2023.' where ONR = 700 and "
        "KNR = "
        "200100",
        &Main_DM->IBTransaction1);
    Main_DM->NKMasterIBDataSet.Close();
    Main_DM->NKMasterIBDataSet.Open();
    lauf.Optionen.CheckBoxPosWEG_RL = true;
    lauf.Optionen.CheckBoxPosWEGOffeneRL = true;
    lauf.Optionen.CheckBoxPosVZEIG = true;
    lauf.Optionen.cbBanken = true;
    lauf.Optionen.ENachzMemo =
        QStringList{QStringLiteral("Bitte überweisen Sie den Betrag bis zum 30.04.2024.")};
    lauf.Optionen.EGuthMemo = QStringList{QStringLiteral("Wir erstatten Ihnen den Betrag.")};
    OwnerReserves(mitKontext(lauf), 200100, QDate(2023, 7, 1), QDate());
    OwnerPayments(mitKontext(lauf), 200100);
    BankHeading(mitKontext(lauf), 200100);
    Main_DM->IBTransaction1.CommitRetaining();
    konto.reset();
    oeffnen();

    daten.cbBanken = true;
    daten.iHausGeldPeriode = 1;
    const QString s = vorschau(110);

    for (const char* t :
         {"Hausgeldabrechnung", "Herrn Bernd Berg", "1. Hausgeldabrechnung",
          "2. Entwicklung der Erhaltungsrücklagen", "3. Ausweis der offenen Erhaltungsrücklagen-Rückstände",
          "4. Ihre Hausgeldvorschüsse", "5. Entwicklung der Geldkonten"})
        EXPECT_TRUE(s.contains(QString::fromUtf8(t))) << t << "\n" << s.toStdString();
    // Section 1 with its groups, the sum and the result.
    for (const char* t :
         {"Nicht verbrauchte Brennstoffe 1.200,00", "362,96\n", "Summe Kosten 1.200,00 362,96",
          "Entnahmen -1.000,00 -302,47", "Zuführung lt. Wirtschaftsplan 2.000,00 600,00",
          "Summe Rücklagen 1.000,00 297,53", "Summe Hausgeldabrechnung 2.200,00 660,49",
          "Ihr Anteil an Kosten und Rücklagen: 660,49 €", "abzüglich Ihrer Hausgeldvorauszahlungen: 300,00 €",
          "Nachzahlung 360,49 €", "Ihr neuer monatlicher Hausgeldvorschuss (gerundet): 250,00 €",
          // Section 2: house paid, owed; owner owed, paid.
          "Instandhaltungsrücklage\n", "Anfangsstand 2.500,00 2.500,00 1.871,64 1.871,64",
          "Beitragsverpflichtung lt. Wirtschaftsplan 1.700,00 2.000,00 600,00 300,00",
          "Entnahme -1.000,00 -1.000,00 -302,47 -302,47", "Zinsen 55,00 55,00 16,64 16,64",
          "Endstand 3.432,50 3.732,50 2.239,50 1.939,50",
          // Section 3 and 4: reserves, house money, total.
          "B 300,00", "Gefordert lt. Wirtschaftsplan 600,00 0,00 600,00",
          "20.07.2023 Zahlung 300,00 0,00 300,00",
          // Section 5 and the end of the letter.
          "Rücklagenkonto WEG Lindenhof DE02120300000000202051 3.432,50",
          "Bitte überweisen Sie den Betrag bis zum 30.04.2024."})
        EXPECT_TRUE(s.contains(QString::fromUtf8(t))) << t << "\n" << s.toStdString();
    // No subtotals in the other sections, the bank heading line is no line of the statement.
    EXPECT_FALSE(s.contains(QStringLiteral("Entwicklung Geldkonten")));
    EXPECT_EQ(s.count(QStringLiteral("Summe Kosten")), 1);
}

// B's business plan of 2024 (type 4): the planned caretaker 1500.00 on key 51, B's 900.00 (600 of
// 1000); the reserve addition 2400.00 on the key of the withdrawal account (51): 2400 x 600 / 1000 =
// 1440.00. Total 3900.00, B's 2340.00: 195.00 a month.
TEST_F(HgExport, BusinessPlanOfTheFixture) {
    Vars->iAbrTyp = 4;
    exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, KWBRUTTO) values (700, 60110, 'Zuführung Rücklage', "
         "30, 2400)");
    exec("update KONTEN set KUSCHLNR1 = 51 where ONR = 700 and KNR = 84100");
    TIBDatabase& db = Main_DM->IBDatabase1;
    db.ExecuteImmediate(
        "insert into NKMASTER_WIPL (ONR, KNR, ENR, ABRVON, ABRBIS, NAME, ADR, BRIEF_ANREDE, KNRSTR, "
        "HAUSGGES, "
        "HGNEUVZ, HGALT, ALT, WSYMBOL) values (700, 200100, 1, '2024-01-01', '2024-12-31', 'Bernd Berg', "
        "'Herrn Bernd Berg', 'Sehr geehrter Herr Berg,', 'E.001.00', 3900, 195, 180, 'N', '€')",
        &Main_DM->IBTransaction1);
    db.ExecuteImmediate(
        "insert into NKDETAIL_WIPL (NR, ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, KNAME, KGESAMT, "
        "SNAME, SGESAMT, SANTEIL, SEINH, KANTEIL) values (99001, 700, 200100, 1, 1, 1, '40000', "
        "'Hausmeister', 1500, 'Miteigentum', 1000, 600, 'MEA', 900)",
        &Main_DM->IBTransaction1);
    oeffnen(true);
    kontoB();
    WiplAdditions(mitKontext(lauf));
    Main_DM->IBTransaction1.CommitRetaining();
    konto.reset();
    oeffnen(true);

    daten.iHausGeldPeriode = 1;
    daten.sOTyp = QStringLiteral("WEG");
    const QString s = vorschau(120);
    for (const char* t :
         {"Wirtschaftsplan\n", "Herrn Bernd Berg", "Hausmeister 1.500,00 Miteigentum", "900,00\n",
          "Zuführung Rücklage 2.400,00 Miteigentum", "1.440,00\n", "Summe Kosten 1.500,00 900,00",
          "Summe Rücklagen 2.400,00 1.440,00", "Summe Wirtschaftsplan 3.900,00 2.340,00",
          "Gesamtausgaben WEG - sonstige Einnahmen + Zuführungen Erhaltungsrücklagen: 3.900,00 €",
          "Neuer Hausgeldvorschuss monatlich 195,00 €", "Bisheriger Hausgeldvorschuss monatlich 180,00 €"})
        EXPECT_TRUE(s.contains(QString::fromUtf8(t))) << t << "\n" << s.toStdString();
}

// The whole run of type 3 on the house of WegFixture.h with the cost accounts of laufHaus, 2023,
// printed through template 110; the statements of B (account E.001.00) and C (E.002.00).
//   Section 1, B (184 days, 600 of 1000): Hausmeister 1725.00 x 0.6 x 184 / 365 = 521.75, Kleinteile
//   2.28 x 0.6 x 184 / 365 = 0.69; costs 1727.28, B's 522.44. Withdrawal -1000.00, B's
//   -600 x 184 / 365 = -302.47; additions owed 2000.00, B's 600.00; reserves 1000.00, B's 297.53.
//   Total 2727.28, B's 819.97; paid 300.00 (the addition of 20.07.): arrears 519.97.
//   C (all year, 400 of 1000): 690.00 + 0.91 = 690.91; -400.00 + 800.00 = 400.00; 1090.91; paid
//   4 x 200.00 = 800.00: arrears 290.91.
//   New house money per quarter: (costs + additions owed) / own days x 365 / 12 x 3, rounded up to
//   whole euros: B 1122.44 x 1095 / (184 x 12) = 556.64… = 557.00; C 1490.91 / 4 = 372.73 = 373.00.
// Section 2 (house paid, house owed, owner owed, owner paid): the house opens with 2500.00 and
// closes with 3432.50 paid, 3732.50 owed; B opens with A's closing 1871.64 and closes with 1939.50
// paid, 2239.50 owed; C opens with 200 + 800 = 1000.00 and closes with 1493.00.
// Section 3: only B owes reserves, 600 - 300 = 300.00; C's statement has no section 3, so its
// advance payments are section 3 and the bank accounts section 4. Section 4: B owed 600.00, paid
// 300.00, open 300.00; C owed 800.00, paid 800.00 in four payments. Section 5: the reserve bank
// account with its balance 3432.50.
TEST_F(HgExport, OwnersStatementsOfTheWholeRun) {
    ASSERT_NO_FATAL_FAILURE(laufHaus());
    for (auto [nr, knr, anrede, briefan, name] :
         {std::tuple{9100, B, "Herrn", "Sehr geehrter Herr", "Bernd Berg"},
          std::tuple{9200, C, "Frau", "Sehr geehrte Frau", "Clara Christ"}}) {
        exec(QString("insert into EIGADR (EIGNR, EFIRMA, EANREDE, EBRIEFAN, EVNAME, ESTR, EPLZORT) values "
                     "(%1, 'N', '%2', '%3', '%4', 'Lindenweg 3', '12345 Musterstadt')")
                 .arg(nr)
                 .arg(anrede, briefan, name));
        exec(QString("update EIGENTUEMER set EIGNR = %1 where ONR = 700 and KNR = %2").arg(nr).arg(knr));
    }
    exec("update WOHNUNG set EBEZ = 'Wohnung ' || ENR where ONR = 700");
    exec("insert into BANKEN (NR, ART, BEZEICHNUNG, IBAN, KSTAND) values (9701, 0, 'Rücklagenkonto WEG "
         "Lindenhof', 'DE02120300000000202051', 3432.50)");
    exec("insert into OBJBANKEN (BANKNR, KNR, ONR) values (9701, 1800, 700)");
    ASSERT_NO_FATAL_FAILURE(ganzerLauf(
        3, 2023, [](AbrOptionen_Typ& o) { o.sHausBericht = QStringLiteral("WEG Lindenhof, Lindenweg 3"); }));
    oeffnen();
    daten.cbBanken = true;
    daten.iHausGeldPeriode = 3;
    const QString s = vorschau(110);

    // One statement per owner account, in the order of the accounts: B, A, C, each ending with the
    // greeting.
    const QStringList briefe = s.split(QStringLiteral("Mit freundlichen Grüßen"));
    ASSERT_EQ(briefe.size(), 4) << s.toStdString();
    const QString &b = briefe[0], &c = briefe[2];
    EXPECT_TRUE(b.contains(QStringLiteral("E.001.00")));
    EXPECT_TRUE(briefe[1].contains(QStringLiteral("E.001.01")));
    EXPECT_TRUE(c.contains(QStringLiteral("E.002.00")));
    auto pruefen = [](const QString& text, const char* wer, std::initializer_list<const char*> erwartet) {
        for (const char* t : erwartet)
            EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << wer << ": " << t << "\n"
                                                             << text.toStdString();
    };
    pruefen(b, "B",
            {"Herrn ",
             "\nBernd Berg ",
             "Lindenweg 3\n12345 Musterstadt",
             "Sehr geehrter Herr Bernd Berg,",
             "für WEG Lindenhof, Lindenweg 3, Wohnung 1",
             "Ihr Eigentumszeitraum: 01.07.2023 bis 31.12.2023 (184 von 365 Tagen)",
             "1. Hausgeldabrechnung",
             "Hausmeister 1.725,00 Miteigentum 1.000,00 MEA 600,00 184 521,75",
             "Kleinteile 2,28 Miteigentum 1.000,00 MEA 600,00 184 0,69",
             "Summe Kosten 1.727,28 522,44",
             "Entnahmen -1.000,00 -302,47",
             "Zuführung lt. Wirtschaftsplan 2.000,00 600,00",
             "Summe Rücklagen 1.000,00 297,53",
             "Summe Hausgeldabrechnung 2.727,28 819,97",
             "Ihr Anteil an Kosten und Rücklagen: 819,97 €",
             "abzüglich Ihrer Hausgeldvorauszahlungen: 300,00 €",
             "Nachzahlung 519,97 €",
             "Ihr neuer vierteljährlicher Hausgeldvorschuss (gerundet): 557,00 €",
             "2. Entwicklung der Erhaltungsrücklagen",
             "Anfangsstand 2.500,00 2.500,00 1.871,64 1.871,64",
             "Endstand 3.432,50 3.732,50 2.239,50 1.939,50",
             "3. Ausweis der offenen Erhaltungsrücklagen-Rückstände",
             "B 300,00",
             "4. Ihre Hausgeldvorschüsse",
             "Gefordert lt. Wirtschaftsplan 600,00 0,00 600,00",
             // Paid: reserves 300.00 of house money and reserves 300.00, so no other house money.
             "Bezahlt 300,00 € 0,00 € 300,00 €",
             "20.07.2023 Zahlung 300,00 0,00 300,00",
             "Summe Bezahlt 300,00 0,00 300,00",
             "5. Entwicklung der Geldkonten",
             "Rücklagenkonto WEG Lindenhof DE02120300000000202051 3.432,50",
             "Bitte überweisen Sie den Betrag."});
    pruefen(c, "C",
            {"Frau ",
             "\nClara Christ ",
             "Lindenweg 3\n12345 Musterstadt",
             "Sehr geehrte Frau Clara Christ,",
             "für WEG Lindenhof, Lindenweg 3, Wohnung 2",
             "Ihr Eigentumszeitraum: 01.01.2023 bis 31.12.2023 (365 von 365 Tagen)",
             "1. Hausgeldabrechnung",
             "Hausmeister 1.725,00 Miteigentum 1.000,00 MEA 400,00 365 690,00",
             "Kleinteile 2,28 Miteigentum 1.000,00 MEA 400,00 365 0,91",
             "Summe Kosten 1.727,28 690,91",
             "Entnahmen -1.000,00 -400,00",
             "Zuführung lt. Wirtschaftsplan 2.000,00 800,00",
             "Summe Rücklagen 1.000,00 400,00",
             "Summe Hausgeldabrechnung 2.727,28 1.090,91",
             "Ihr Anteil an Kosten und Rücklagen: 1.090,91 €",
             "abzüglich Ihrer Hausgeldvorauszahlungen: 800,00 €",
             "Nachzahlung 290,91 €",
             "Ihr neuer vierteljährlicher Hausgeldvorschuss (gerundet): 373,00 €",
             "2. Entwicklung der Erhaltungsrücklagen",
             "Anfangsstand 2.500,00 2.500,00 1.000,00 1.000,00",
             "Endstand 3.432,50 3.732,50 1.493,00 1.493,00",
             "3. Ihre Hausgeldvorschüsse",
             "Gefordert lt. Wirtschaftsplan 800,00 0,00 800,00",
             "Bezahlt 800,00 € 0,00 € 800,00 €",
             "15.10.2023 Zahlung 200,00 0,00 200,00",
             "Summe Bezahlt 800,00 0,00 800,00",
             "4. Entwicklung der Geldkonten",
             "Rücklagenkonto WEG Lindenhof DE02120300000000202051 3.432,50"});
    EXPECT_FALSE(c.contains(QStringLiteral("Ausweis der offenen")));
    // The house has no manager: the letterhead prints nothing, no separator, no caption.
    EXPECT_FALSE(s.contains(QStringLiteral("·")));
    EXPECT_FALSE(s.contains(QStringLiteral("Telefon")));
    // The cost lines of every statement carry the statement's number: no group title follows it.
    for (const QString* t : {&b, &c}) {
        EXPECT_FALSE(t->contains(QStringLiteral("umlagefähige Kosten"), Qt::CaseInsensitive));
        EXPECT_FALSE(t->contains(QStringLiteral("Guthaben")));
    }
}

// The whole business-plan run (type 4) of 2023 with the planned amounts 1800.00 for 40010 and
// 2400.00 for the reserve addition (key 51 of the withdrawal account), through template 120; C's
// plan (all year, 400 of 1000). The lines take the costs of the period: 690.00 and 0.91, costs
// 1727.28; the addition 2400 x 400 / 1000 = 960.00; total 4127.28, C's 1650.91. The house money
// is the sum of the planned amounts, 1800 + 2400 = 4200.00. New house money per quarter:
// 1650.91 / 365 x 365 / 12 x 3 = 412.72… = 413.00, rounded up.
TEST_F(HgExport, BusinessPlanOfTheWholeRun) {
    ASSERT_NO_FATAL_FAILURE(laufHaus());
    exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, KWBRUTTO) values (700, 60110, 'Zuführung Rücklage', "
         "30, 2400)");
    exec("update KONTEN set KWBRUTTO = 1800 where ONR = 700 and KNR = 40010");
    exec("update KONTEN set KUSCHLNR1 = 51 where ONR = 700 and KNR = 84100");
    ASSERT_NO_FATAL_FAILURE(ganzerLauf(4, 2023));
    oeffnen(true);
    daten.iHausGeldPeriode = 3;
    daten.sOTyp = QStringLiteral("WEG");
    const QString s = vorschau(120);
    const QStringList plaene = s.split(QStringLiteral("Mit freundlichen Grüßen"));
    ASSERT_EQ(plaene.size(), 4) << s.toStdString();
    const QString& c = plaene[2];
    EXPECT_TRUE(c.contains(QStringLiteral("E.002.00")));
    for (const char* t :
         {"Wirtschaftsplan\n", "Hausmeister 1.725,00 Miteigentum 1.000,00 MEA 400,00 365 690,00",
          "Kleinteile 2,28 Miteigentum 1.000,00 MEA 400,00 365 0,91", "Summe Kosten 1.727,28 690,91",
          "Zuführung Rücklage 2.400,00 Miteigentum 1.000,00 MEA 400,00 960,00",
          "Summe Rücklagen 2.400,00 960,00", "Summe Wirtschaftsplan 4.127,28 1.650,91",
          "Gesamtausgaben WEG - sonstige Einnahmen + Zuführungen Erhaltungsrücklagen: 4.200,00 €",
          "Neuer Hausgeldvorschuss vierteljährlich 413,00 €"})
        EXPECT_TRUE(c.contains(QString::fromUtf8(t))) << t << "\n" << c.toStdString();
    // A plan has no statement sections; no letterhead of the house without a manager.
    EXPECT_FALSE(s.contains(QStringLiteral("Entwicklung der Erhaltungsrücklagen\n")));
    EXPECT_FALSE(s.contains(QStringLiteral("·")));
    EXPECT_FALSE(s.contains(QStringLiteral("Telefon")));
}

} // namespace
} // namespace hgtest
