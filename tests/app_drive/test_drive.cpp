// The acceptance driver as a process: the real main window on a data folder and a user folder of the
// test's own, commands and dialogs driven step by step, message boxes answered from the command line.

#include "Lib/Constants.h"
#include "core/uZipCrypt.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/TestDb.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class DriveTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    // An earlier installation's folder as its setup left it, named in the import's INI section, and
    // the database backup the import starts from.
    void fruehereInstallationAnlegen() {
        const QString alt = root.path() + "/alt";
        ASSERT_TRUE(QDir().mkpath(alt + "/Daten") && QDir().mkpath(home + "/Tarvion") &&
                    QDir().mkpath(daten + "/Backup"));
        ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {alt + "/Daten/Daten10.mdb"}), 0);
        ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase("TARVION.FDB"), daten + "/Backup/TARVION.FDB"));
        TIniFile(home + "/Tarvion/TARVION.INI").WriteString("ImpStatus", "Tarvion10", alt);
    }

    static QStringList starting(const QStringList& lines, const QString& prefix) {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
};

TEST_F(DriveTest, SettingsDialogIsDrivenInsideItsModalLoopAndTheProgramEndsAsItsWindowCloses) {
    const QString bild = root.path() + "/einstellungen.png";
    const Lauf l = drive({"command", "Hilfe / Service/Einstellungen", "set", "ComboBox1=Windows", "shot",
                          bild, "click", "SpeichernBtn", "command", "Hilfe / Service/Info"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString();
    EXPECT_EQ(starting(l.out, "WINDOW: "), QStringList({"WINDOW: Tarvion 26", "WINDOW: Voreinstellungen"}));
    // The information box comes after the dialog has closed, answered with its default button.
    ASSERT_EQ(l.out.size(), 3) << l.out.join('\n').toStdString();
    EXPECT_TRUE(l.out[2].startsWith("MSG: Information: Tarvion Version 26.0 vom "));
    EXPECT_TRUE(l.out[2].endsWith(" Release 1.0 Internet https://www.tarvion.de/")) << l.out[2].toStdString();

    const QImage img(bild);
    ASSERT_FALSE(img.isNull());
    EXPECT_LT(img.width(), 900); // the dialog, not the main window
    EXPECT_GT(img.width(), 100);

    // Saved by the dialog's OK path; the close of the main window stored the house shown.
    TIniFile ini(home + "/Tarvion/TARVION.INI");
    EXPECT_EQ(ini.ReadString("START", "Skin", ""), "Windows");
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", 0), 997);
}

TEST_F(DriveTest, ChosenRowIsTheContextOfTheNextCommandAndAnswersAreGivenInOrder) {
    // The tenant list's fourth tenant (number 4) is the one the delete asks about; "Nein" keeps him.
    const Lauf keep =
        drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "4", "command", "Mieter/Löschen"},
              {"nein"});
    ASSERT_EQ(keep.rc, 0) << keep.err.toStdString();
    const QStringList msgs = starting(keep.out, "MSG: ");
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(
        msgs[0].startsWith("MSG: Bestätigen: Wenn Sie den Mieter Murat Yilmaz löschen, wird die komplette"))
        << msgs[0].toStdString();
    EXPECT_EQ(scalar("select count(*) from wohnung where ONR = 997").toInt(), 5);

    // The house delete asks twice; answered OK and Ja, the house is gone from the data folder's file.
    const Lauf del = drive({"command", "Objektdaten/Löschen"}, {"OK", "Ja"});
    ASSERT_EQ(del.rc, 0) << del.err.toStdString();
    const QStringList boxes = starting(del.out, "MSG: ");
    ASSERT_EQ(boxes.size(), 3) << del.out.join('\n').toStdString();
    EXPECT_TRUE(boxes[2].contains("wurde gelöscht")) << boxes[2].toStdString();
    EXPECT_EQ(scalar("select count(*) from objekte where ONR = 997").toInt(), 0);
}

TEST_F(DriveTest, CloseEndsTheDialogInFrontOrTheProgram) {
    const Lauf dlg =
        drive({"command", "Hilfe / Service/Einstellungen", "close", "command", "Hilfe / Service/Info"});
    ASSERT_EQ(dlg.rc, 0) << dlg.err.toStdString();
    ASSERT_EQ(dlg.out.size(), 3);
    EXPECT_EQ(dlg.out[1], "WINDOW: Voreinstellungen");
    EXPECT_TRUE(dlg.out[2].startsWith("MSG: Information: Tarvion"));

    const Lauf main = drive({"close", "command", "Hilfe / Service/Info"});
    EXPECT_NE(main.rc, 0);
    EXPECT_TRUE(main.err.contains("vor dem Ende der Schritte")) << main.err.toStdString();
    EXPECT_TRUE(starting(main.out, "MSG: ").isEmpty());
}

TEST_F(DriveTest, StepsRunInADialogOfTheStartSequenceAndAnAbortedStartIsReported) {
    // Without TARVION.FDB in the data folder the start says so; answered with a workstation set-up, the
    // set-up dialog opens during the start; cancelled, the start ends.
    daten = root.path() + "/leer";
    ASSERT_TRUE(QDir().mkpath(daten));
    const Lauf l = drive({"click", "CancelBtn"}, {"Arbeitsplatz einrichten"});
    EXPECT_EQ(l.rc, 3);
    ASSERT_EQ(l.out.size(), 4) << l.out.join('\n').toStdString();
    EXPECT_EQ(l.out[0], "WINDOW: Tarvion 26");
    EXPECT_TRUE(l.out[1].startsWith("MSG: ") && l.out[1].contains("wurde nicht gefunden"))
        << l.out[1].toStdString();
    EXPECT_EQ(l.out.mid(2), QStringList({"WINDOW: Netzwerkverbindung zum Tarvion Server-PC aufbauen",
                                         "MSG: Information: Start von Tarvion wird abgebrochen."}));
    EXPECT_TRUE(l.err.contains("Der Start des Programms wurde nicht abgeschlossen")) << l.err.toStdString();
}

TEST_F(DriveTest, StepsNamingWhatDoesNotExistEndWithAnErrorThatSaysSo) {
    const struct {
        QStringList schritte;
        QStringList antworten;
        const char* fehler;
    } faelle[] = {
        {{"command", "Hilfe / Service/Gibt es nicht"},
         {},
         "Den Befehl „Hilfe / Service/Gibt es nicht“ gibt es"},
        {{"command", "Hilfe / Service/Einstellungen", "set", "KeinFeld=1"},
         {},
         "Im Fenster „Voreinstellungen“ gibt es kein Feld „KeinFeld“"},
        {{"command", "Hilfe / Service/Einstellungen", "set", "ComboBox1=Rosa"},
         {},
         "In „ComboBox1“ gibt es keinen Eintrag „Rosa“"},
        {{"command", "Hilfe / Service/Einstellungen", "click", "OKBtn"},
         {},
         "Im Fenster „Voreinstellungen“ gibt es keinen Knopf „OKBtn“"},
        {{"command", "Mieter", "choose", "cxGridDBTableViewMieter", "3"},
         {},
         "In der Liste „cxGridDBTableViewMieter“ gibt es keine Zeile „3“"},
        // The tenant list is not shown while the house list is.
        {{"choose", "cxGridDBTableViewMieter", "1"}, {}, "nicht sichtbar"},
        {{"command", "Hilfe / Service/Info"},
         {"Vielleicht"},
         "Die Antwort „Vielleicht“ passt zu keinem Knopf"},
        {{"command", "Hilfe / Service/Einstellungen", "command", "Hilfe / Service/Info"},
         {},
         "solange das Fenster „Voreinstellungen“ offen ist"},
        {{"klick", "OKBtn"}, {}, "Unbekannter Schritt „klick“"},
        {{"preview", "12345"}, {}, "Den Bericht 12345 gibt es nicht"},
        {{"export", "x.pdf"}, {}, "wird kein Bericht gezeigt"},
        {{"set", "ComboBox1"}, {}, "set verlangt NAME=WERT"},
        {{"signal", "/nicht/da/x"}, {}, "Die Datei „/nicht/da/x“ lässt sich nicht anlegen"},
    };
    for (const auto& f : faelle) {
        const Lauf l = drive(f.schritte, f.antworten);
        SCOPED_TRACE(f.schritte.join(' ').toStdString());
        EXPECT_NE(l.rc, 0);
        EXPECT_TRUE(l.err.contains(QString::fromUtf8(f.fehler))) << l.err.toStdString();
    }
}

// "wait" holds the next step until its file exists, inside an open dialog whose input stays; "signal"
// writes the file another driver waits for.
TEST_F(DriveTest, WaitHoldsTheNextStepUntilItsFileExists) {
    const QString bereit = root.path() + "/bereit", los = root.path() + "/los",
                  fertig = root.path() + "/fertig";
    auto p = starten({"command", "Hilfe / Service/Einstellungen", "set", "ComboBox1=Windows", "signal",
                      bereit, "wait", los, "click", "SpeichernBtn", "signal", fertig});
    while (!QFile::exists(bereit) && p->state() != QProcess::NotRunning)
        p->waitForFinished(50);
    ASSERT_TRUE(QFile::exists(bereit)) << p->readAllStandardError().toStdString();
    // The driver waits for "los", whatever time passes; nothing after the wait has run.
    EXPECT_FALSE(QFile::exists(fertig));
    EXPECT_EQ(p->state(), QProcess::Running);
    QFile f(los);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Lauf l = abwarten(*p);
    ASSERT_EQ(l.rc, 0) << l.err.toStdString();
    EXPECT_TRUE(QFile::exists(fertig));
    EXPECT_EQ(TIniFile(home + "/Tarvion/TARVION.INI").ReadString("START", "Skin", ""), "Windows");
}

// The probe template in the preview, exported to every format by extension and printed to a PDF file:
// each file holds the pages the preview shows.
TEST_F(DriveTest, PreviewOfTheProbeIsExportedToEveryFormatAndPrintedToAPdfFile) {
    const QString dir = root.path() + "/";
    // The probe template of the tests, imported at the start.
    ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Probe/SKRIPTE", daten}), 0);
    const bool office = !QStandardPaths::findExecutable("soffice").isEmpty();
    QStringList schritte{"preview", "900",   "export", "x.pdf",  "export", "x.htm", "export", "x.xhtml.htm",
                         "export",  "x.txt", "export", "x.xlsx", "export", "x.jpg", "print",  "p.pdf"};
    if (office)
        schritte << "export"
                 << "x.rtf";
    const Lauf l = drive(schritte);
    ASSERT_EQ(l.rc, 0) << l.err.toStdString();
    EXPECT_TRUE(l.out.contains("WINDOW: Vorschau")) << l.out.join('\n').toStdString();

    auto run = [](const QString& prog, const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(prog, args);
        p.waitForFinished(testsupport::kWarteGrenzeMs);
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    auto seiten = [&](const QString& pdf) {
        QString info;
        run("pdfinfo", {pdf}, &info);
        const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    // One JPEG per page of the preview.
    int n = 0;
    while (QFile::exists(dir + QString("x-%1.jpg").arg(n + 1)))
        ++n;
    ASSERT_GE(n, 2);
    EXPECT_EQ(seiten(dir + "p.pdf"), n);
    EXPECT_EQ(seiten(dir + "x.pdf"), n);
    // The probe's pages are more than three: the PDF export shows its progress; it names the file it wrote.
    ASSERT_GT(n, 3);
    EXPECT_TRUE(l.out.contains("WINDOW: PDF-Export")) << l.out.join('\n').toStdString();
    EXPECT_TRUE(
        l.out.contains("MSG: Information: Der Bericht wurde als PDF-Datei gespeichert: " + dir + "x.pdf."))
        << l.out.join('\n').toStdString();
    EXPECT_EQ(run(TARVION_SOURCE_DIR "/tools/check-pdfa1b.sh", {dir + "x.pdf"}), 0);
    EXPECT_EQ(run("xmllint", {"--noout", dir + "x.xhtml.htm"}), 0);

    QFile txt(dir + "x.txt");
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());
    EXPECT_EQ(text.count('\f'), n - 1);
    EXPECT_TRUE(text.contains("Bewohnerkonten und Buchungen"));
    for (const char* f : {"x.htm", "x.xlsx"})
        EXPECT_GT(QFileInfo(dir + f).size(), 0) << f;
    if (office) {
        QFile rtf(dir + "x.rtf");
        ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
        const QByteArray r = rtf.readAll();
        EXPECT_TRUE(r.startsWith("{\\rtf1") && r.contains("Bewohnerkonten und Buchungen"));
        EXPECT_EQ(r.count("\\pagebb"), n - 1);
    }
    QFile htm(dir + "x.htm");
    ASSERT_TRUE(htm.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(htm.readAll()).contains("Muster-Mietshaus"));

    const Lauf falsch = drive({"preview", "900", "export", "x.doc"});
    EXPECT_EQ(falsch.rc, 2);
    EXPECT_TRUE(falsch.err.contains("Für „x.doc“ gibt es kein Exportformat")) << falsch.err.toStdString();

    // Without LibreOffice the RTF export says so and leaves no file.
    if (QStandardPaths::findExecutable("soffice").isEmpty() &&
        qEnvironmentVariableIsEmpty("TARVION_SOFFICE")) {
        const Lauf r = drive({"preview", "900", "export", "x.rtf"});
        EXPECT_EQ(r.rc, 2);
        EXPECT_FALSE(
            starting(r.out, "MSG: Fehler: Für den RTF-Export wird LibreOffice Writer benötigt").isEmpty())
            << r.out.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(dir + "x.rtf"));
    }
}

TEST_F(DriveTest, AnEarlierVersionIsImportedThroughTheAssistant) {
    ASSERT_NO_FATAL_FAILURE(fruehereInstallationAnlegen());
    const QString haus1 = QString::fromUtf8("001 - Gartenweg 3, Gartenweg 3 in 12345 Musterstadt");
    const QString haus2 = QString::fromUtf8("002 - Lindenstraße 12, Lindenstraße 12 in 12345 Musterstadt");
    const Lauf l =
        drive({"command", "Hilfe / Service/Datenimport aus älteren Versionen", "click", "IAssistBtn", "click",
               "AlleWhgOkBtn", "click", "OKBtn", "set", "HausCBox=" + haus2, "set", "HausCBox=" + haus1},
              {"Weiter", "Ja"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    const QStringList fenster = starting(l.out, "WINDOW: ");
    EXPECT_EQ(fenster, QStringList({"WINDOW: Tarvion 26", "WINDOW: Datenimport aus Tarvion Versionen",
                                    "WINDOW: Import Assistent"}));
    const QStringList meldungen = starting(l.out, "MSG: ");
    ASSERT_EQ(meldungen.size(), 3) << l.out.join('\n').toStdString();
    EXPECT_TRUE(meldungen[0].startsWith("MSG: Warnung: WICHTIGER HINWEIS!"));
    EXPECT_TRUE(meldungen[1].contains("durch die mit Tarvion gelieferte Datenbank ersetzt"));
    EXPECT_EQ(meldungen[2], "MSG: Information: Importiert: Objekte 2, Einheiten 7");
    // the database was backed up before the shipped one took its place
    EXPECT_EQ(QDir(home + "/Tarvion/Datensicherungen").entryList({"TARVION_*.FBK"}).size(), 1);
    EXPECT_EQ(scalar("select count(*) from WOHNUNG where ONR = 1").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from WOHNUNG where ONR = 2").toInt(), 3);
    EXPECT_EQ(scalar("select count(*) from IOBJEKTE where IMPORTIERT = 0").toInt(), 0);
    // the selector offered both houses; the one chosen last was stored at close
    EXPECT_EQ(TIniFile(home + "/Tarvion/TARVION.INI").ReadInteger("START", "ObjNum", 0), 1);
}

// The assistant's period filter worked by key: the start date is empty (not day 0), a typed period
// that no house's statement period lies in empties the list once the box is ticked with Space, a
// typed start that fits shows both houses again, and both are imported.
TEST_F(DriveTest, AssistantPeriodTypedAndTickedByKey) {
    ASSERT_NO_FATAL_FAILURE(fruehereInstallationAnlegen());
    // clang-format off
    const Lauf l = drive({"command", "Hilfe / Service/Datenimport aus älteren Versionen",
                          "click", "IAssistBtn",
                          "show", "VonMEdit",
                          "show", "cxGridSource",
                          "type", "VonMEdit", "02.01.2023",
                          "type", "BisMEdit", "31.12.2023",
                          "key", "cbZeitraum", "Space",
                          "show", "cxGridSource",
                          "key", "cbZeitraum", "Space",
                          "type", "VonMEdit", "01.01.2023",
                          "key", "cbZeitraum", "Space",
                          "show", "cxGridSource",
                          "click", "AlleWhgOkBtn",
                          "click", "OKBtn"},
                         {"Weiter", "Ja"});
    // clang-format on
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    const QString garten = "SHOW: cxGridSource: 01.01.2023 | 31.12.2023 | Gartenweg 3 |  |  |  |  | ";
    const QString linden =
        QString::fromUtf8("SHOW: cxGridSource: 01.01.2023 | 31.12.2023 | Lindenstraße 12 |  |  |  |  | ");
    EXPECT_EQ(starting(l.out, "SHOW: "), QStringList({"SHOW: VonMEdit: ", garten, linden, garten, linden}))
        << l.out.join('\n').toStdString();
    EXPECT_TRUE(l.out.contains("MSG: Information: Importiert: Objekte 2, Einheiten 7"))
        << l.out.join('\n').toStdString();
    EXPECT_EQ(scalar("select count(*) from OBJEKTE where ONR in (1, 2)").toInt(), 2);
}

// The stored template in the designer window: its five menus and the element panel; closing it
// shows the preview of the template.
TEST_F(DriveTest, DesignOpensTheTemplateInTheDesigner) {
    ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Probe/SKRIPTE", daten}), 0);
    const QString bild = root.path() + "/d.png";
    const Lauf l = drive({"design", "900", "shot", bild, "click", "ZoomGroesserBtn", "close", "close"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString();
    const int designer = l.out.indexOf("WINDOW: Probe: Bewohnerkonten und Buchungen   Bericht: 900");
    EXPECT_GE(designer, 0) << l.out.join('\n').toStdString();
    EXPECT_GT(l.out.indexOf("WINDOW: Vorschau"), designer);
    const QImage png(bild);
    EXPECT_GE(png.width(), 600);
    const Lauf falsch = drive({"design", "4711"});
    EXPECT_EQ(falsch.rc, 2);
    EXPECT_TRUE(falsch.err.contains("Den Bericht 4711 gibt es nicht")) << falsch.err.toStdString();
}

// The master-data dialogs through the main window: each one opened, one change stored.
TEST_F(DriveTest, MasterDataDialogsStoreAChange) {
    const QString verwNr = scalar("select verwnr from objekte where onr = 997").toString();
    const QString bankNr =
        scalar("select first 1 b.nr from banken b join objbanken o on o.banknr = b.nr where o.onr = 997")
            .toString();
    ASSERT_FALSE(bankNr.isEmpty());
    const struct {
        QStringList schritte;
        QString sql, wert;
        QStringList antworten = {};
    } faelle[] = {
        {{"command", "Objektdaten/Bearbeiten", "set", "DBEditBKBIS=30.11.2025", "click", "OKCloseBtn"},
         "select bkbis from objekte where onr = 997",
         "2025-11-30"},
        {{"command", "Objektdaten/Bearbeiten", "click", "VerwAuswahlBitBtn", "set", "VERWTEL=089 123456",
          "click", "OKBtn", "click", "OKCloseBtn"},
         "select verwtel from verwalter where nr = " + verwNr,
         "089 123456"},
        {{"command", "Objektdaten/Bearbeiten", "click", "cxButton1", "choose", "cxGridBankList", "Sparkasse",
          "click", "EditBitBtn", "set", "DBEditINHABER=Hausverwaltung Veilchen", "click", "OKBtn", "click",
          "CancelBtn", "click", "OKCloseBtn"},
         "select inhaber from banken where nr = " + bankNr,
         "Hausverwaltung Veilchen"},
        {{"command", "Mieter/Neu", "set", "DBEditBVNAME=Karl Klein", "set",
          "DBEditBBRIEFANREDE_BK=Sehr geehrter Herr Klein,", "set", "DBEditEBEZ=2. OG", "set", "DBEditS3=55",
          "click", "OKCloseBtn"},
         "select kbez from konten where onr = 997 and knr = 100600",
         "Karl Klein 2. OG"},
        {{"command", "Mieter", "choose", "cxGridDBTableViewMieter", "2", "command", "Mieter/Bearbeiten",
          "set", "DBEditBNAME=Paul Wagner", "click", "OKCloseBtn"},
         "select a.bname from bewadr a join bewohner b on b.bewnr = a.bewnr where b.onr = 997 and b.knr = "
         "100200",
         "Paul Wagner"},
        {{"command", "Objektdaten/Kopieren", "set", "DBEditOBEZ=Veilchenhof", "click", "OKCloseBtn"},
         "select obez || ' ' || (select count(*) from wohnung where onr = 1) from objekte where onr = 1",
         "Veilchenhof 6", // the sample house's five flats and the one added above
         {"Ja"}},
        // Last: the new house becomes the one shown at the next start.
        {{"command", "Objektdaten/Neu", "set", "DBEditOBEZ=Lindenhof", "set", "DBEditOSTRASSE=Lindenweg 3",
          "set", "DBEditOPLZORT=80331 München", "click", "VerwAuswahlBitBtn", "set",
          "DBEditVERWNAME=Lina Linde", "click", "OKBtn", "click", "OKCloseBtn"},
         "select obez from objekte where onr = 2",
         "Lindenhof",
         {"Ja"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schritte.join(' ').toStdString());
        const Lauf l = drive(f.schritte, f.antworten);
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        EXPECT_EQ(starting(l.out, "MSG: ").size(), f.antworten.size()) << l.out.join('\n').toStdString();
        EXPECT_EQ(scalar(f.sql).toString().trimmed(), f.wert);
    }
}

// A new bank account through the house dialog's bank list: an invalid IBAN is named with its cause when
// the field is left and refused by "Speichern" whichever way the question is answered; nothing is stored.
TEST_F(DriveTest, BankDialogRefusesAnInvalidIban) {
    const QString banken = scalar("select count(*) from banken").toString();
    const QString ungueltig = "MSG: Bestätigen: Die IBAN ist ungültig (";
    const struct {
        const char* iban;
        QString grund;
        QString antwort;   // to "Eingabe berichtigen?"
        QString speichern; // the notice of "Speichern"
    } faelle[] = {
        // No: the field is emptied, so the IBAN is missing.
        {"DE89-3704-0044-0532-0130-00", "das Zeichen \"-\" ist in einer IBAN nicht erlaubt).", "Nein",
         "Bitte geben Sie eine IBAN ein."},
        // Yes without bank code and account: the text stays for the correction, "Speichern" refuses it.
        {"0001", "sie beginnt nicht mit einem Ländercode aus zwei Buchstaben).", "Ja",
         "Die IBAN ist ungültig (sie beginnt nicht mit einem Ländercode aus zwei Buchstaben)."},
        {"AD48 0001 2030 2003 5910 01", "eine IBAN mit dem Ländercode AD hat 24 Stellen, diese hat 22).",
         "Ja", "Die IBAN ist ungültig (eine IBAN mit dem Ländercode AD hat 24 Stellen, diese hat 22)."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.iban);
        const Lauf l = drive({"command", "Objektdaten/Bearbeiten",
                              "click",   "cxButton1",
                              "click",   "NeuBitBtn",
                              "set",     "DBEditKURZBEZ=Falsch",
                              "set",     "DBEditBEZEICHNUNG=Prüfbank",
                              "set",     "DBEditINHABER=Hausverwaltung Veilchen",
                              "set",     QStringLiteral("DBEditIBAN=") + f.iban,
                              "click",   "OKBtn",
                              "click",   "CancelBtn",
                              "click",   "CancelBtn",
                              "click",   "CancelBtn"},
                             {f.antwort, "OK", "Nein"});
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        const QStringList boxen = starting(l.out, "MSG: ");
        ASSERT_GE(boxen.size(), 2) << l.out.join('\n').toStdString();
        EXPECT_EQ(boxen[0].toStdString(), (ungueltig + f.grund + " Eingabe berichtigen?").toStdString());
        EXPECT_TRUE(boxen[1].contains(f.speichern)) << boxen[1].toStdString();
        EXPECT_EQ(scalar("select count(*) from banken").toString(), banken);
        EXPECT_EQ(scalar("select count(*) from banken where kurzbez = 'Falsch'").toInt(), 0);
    }
}

TEST_F(DriveTest, AnotherInstallationsDatabaseIsTakenOver) {
    // the other installation's database, its sample house renamed
    const QString andere = root.path() + "/test";
    ASSERT_TRUE(QDir().mkpath(andere + "/Daten") && QDir().mkpath(home + "/Tarvion"));
    ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase("TARVION.FDB"), andere + "/Daten/TARVION.FDB"));
    QFile::setPermissions(andere + "/Daten/TARVION.FDB", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName = andere + "/Daten/TARVION.FDB";
        db.Params << "user_name=SYSDBA"
                  << "password="
                  << "lc_ctype=UTF8";
        db.DefaultTransaction = &tr;
        db.Open();
        db.ExecuteImmediate("update OBJEKTE set OBEZ = 'Testhaus' where ONR = 997", &tr);
        tr.Commit();
        db.Close();
    }
    {
        TIniFile ini(home + "/Tarvion/TARVION.INI");
        ini.WriteString("ImpStatus", "TarvionDemoPfad", andere);
    }
    const Lauf l = drive({"command", "Hilfe / Service/Datenimport aus Testversion", "click", "OKBtn", "click",
                          "BeendenBtn", "set", "HausCBox=997 - Testhaus, Veilchenstr. 10 in 80200 München"},
                         {"Ja"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    EXPECT_EQ(
        starting(l.out, "WINDOW: "),
        QStringList({"WINDOW: Tarvion 26", "WINDOW: Datenübernahme aus einer anderen Tarvion-Installation"}));
    const QStringList meldungen = starting(l.out, "MSG: ");
    ASSERT_EQ(meldungen.size(), 1) << l.out.join('\n').toStdString();
    EXPECT_TRUE(meldungen[0].contains("Sollen die Daten der anderen Installation"))
        << meldungen[0].toStdString();
    EXPECT_EQ(scalar("select OBEZ from OBJEKTE where ONR = 997").toString(), "Testhaus");
    EXPECT_EQ(QDir(home + "/Tarvion/Datensicherungen").entryList({"TARVION_*.FBK"}).size(), 1);
}

TEST_F(DriveTest, LettersToAllResidentsOfTheSampleHouse) {
    // Writer is not started here: the letter is checked as a file.
    qputenv("TARVION_SOFFICE", "/bin/true");
    const Lauf l = drive({"command", "Anschreiben/Brief schreiben mit LibreOffice", "click", "IncAllBtn",
                          "click", "OKBtn", "close"});
    qunsetenv("TARVION_SOFFICE");
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    const QDir tarvion(home + "/Tarvion");
    QFile csv(tarvion.filePath("serienbr.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray daten = csv.readAll();
    EXPECT_TRUE(daten.startsWith("\xEF\xBB\xBFKNR;Mieternummer;Anrede;Nachname1;Nachname2;Strasse;PLZ;"));
    EXPECT_TRUE(daten.endsWith("\r\n"));
    // The six resident accounts of house 997 (one former resident among them), one line each.
    EXPECT_EQ(daten.count("\r\n"), 7);
    EXPECT_EQ(daten.count('\n'), 7);
    const QStringList briefe = tarvion.entryList({"Serienbrief_*.odt"});
    ASSERT_EQ(briefe.size(), 1);
    QProcess p;
    p.start("odt2txt", {"--width=-1", tarvion.filePath(briefe[0])});
    p.waitForFinished(testsupport::kWarteGrenzeMs);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* name : {"Thomas und Anna Becker", "Elisabeth Wagner", "Lea Schulz", "Jonas Hoffmann",
                             "Murat Yilmaz", "Sabine und Peter Neumann", "Am Stadtgarten 5"})
        EXPECT_EQ(text.count(QString::fromUtf8(name)), 1) << name;
}

// From a database without own houses to the printed statement, as a landlord does it: a house with its
// period and three costs on its cost grid, two flats with their tenants and persons, the statement of
// both. By hand, for the whole year 2025 (365 days each):
//   Gartenarbeiten 1200.00 by living area 60 + 40 m²:  A 1200 × 60/100 = 720.00, B 480.00
//   Hausreinigung   500.00 by units 1 + 1:             A 250.00, B 250.00
//   Müllbeseitigung 730.00 by person-days 2 × 365 + 1 × 365 = 1095:
//                   A 730 × 730/1095 = 486.666… → 486.67, B 730 × 365/1095 = 243.333… → 243.33
//   A: 720.00 + 250.00 + 486.67 = 1456.67; B: 480.00 + 250.00 + 243.33 = 973.33; no advance payments,
//   so both owe their costs.
TEST_F(DriveTest, StatementOfANewHouseMatchesTheFiguresWorkedOutByHand) {
    ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Daten/SKRIPTE", daten}), 0);
    auto mieter = [](const QString& nr, const QString& name, const QString& anrede, const QString& lage,
                     const QString& flaeche, const QString& personen) {
        return QStringList{"command", "Mieter/Neu",
                           "set",     "DBEditMIETERNR=" + nr,
                           "set",     "DBEditBVNAME=" + name,
                           "set",     "DBEditBBRIEFANREDE_BK=" + anrede,
                           "set",     "DBEditEBEZ=" + lage,
                           "set",     "DBEditS3=" + flaeche,
                           "click",   "PZahlBtn",
                           "click",   "NeuBtn",
                           "set",     "DBEditANZ=" + personen,
                           "click",   "OKBtn",
                           "click",   "ZurueckBtn",
                           "click",   "OKCloseBtn"};
    };
    const QString pdf = root.path() + "/s.pdf";
    const QStringList schritte = QStringList{"command",
                                             "Objektdaten/Neu",
                                             "set",
                                             "DBEditOBEZ=Lindenhof",
                                             "set",
                                             "DBEditOSTRASSE=Lindenweg 3",
                                             "set",
                                             "DBEditOPLZORT=80331 München",
                                             "set",
                                             "DBEditBKVON=01.01.2025",
                                             "set",
                                             "DBEditBKBIS=31.12.2025",
                                             "click",
                                             "VerwAuswahlBitBtn",
                                             "set",
                                             "DBEditVERWNAME=Lina Linde",
                                             "click",
                                             "OKBtn",
                                             "cell",
                                             "cxGrid1",
                                             "Gartenarbeiten",
                                             "Kosten=1200",
                                             "cell",
                                             "cxGrid1",
                                             "Müllbeseitigung",
                                             "Kosten=730",
                                             "cell",
                                             "cxGrid1",
                                             "Hausreinigung",
                                             "Kosten=500",
                                             "cell",
                                             "cxGrid1",
                                             "Hausreinigung",
                                             "Verteilerschlüssel=Wohneinheiten",
                                             "click",
                                             "OKCloseBtn"} +
                                 mieter("1", "Anna Albers", "Sehr geehrte Frau Albers,", "EG", "60", "2") +
                                 mieter("2", "Bernd Brandt", "Sehr geehrter Herr Brandt,", "OG", "40", "1") +
                                 testsupport::AbrechnungExportieren(pdf);
    // The start reports the templates it took in; the new house has no bank; the export names its file.
    const Lauf l = drive(schritte, {"OK", "Ja"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    const QStringList msgs = starting(l.out, "MSG: ");
    ASSERT_EQ(msgs.size(), 3) << l.out.join('\n').toStdString();
    EXPECT_EQ(msgs[2], "MSG: Information: Der Bericht wurde als PDF-Datei gespeichert: " + pdf + ".");

    const QString text = testsupport::PdfZeilen(pdf);
    // One statement per tenant, in account order.
    const qsizetype b = text.indexOf("Mietkonto: B.002.00");
    ASSERT_GT(b, 0) << text.toStdString();
    const QString a = text.left(b), bb = text.mid(b);
    const struct {
        const QString& teil;
        QStringList zeilen;
    } briefe[] = {
        {a,
         {"Mietkonto: B.001.00", "Gartenarbeiten 1.200,00 Wohnfläche 100,00 m² 60,00 365 720,00",
          "Hausreinigung 500,00 Wohneinheiten 2,00 Einh. 1,00 365 250,00",
          "Müllbeseitigung 730,00 Personentage 1.095,00 PxT 730,00 365 486,67",
          "Summe Kosten 2.430,00 1.456,67", "Nachzahlung 1.456,67 €"}},
        {bb,
         {"Gartenarbeiten 1.200,00 Wohnfläche 100,00 m² 40,00 365 480,00",
          "Hausreinigung 500,00 Wohneinheiten 2,00 Einh. 1,00 365 250,00",
          "Müllbeseitigung 730,00 Personentage 1.095,00 PxT 365,00 365 243,33",
          "Summe Kosten 2.430,00 973,33", "Nachzahlung 973,33 €"}},
    };
    for (const auto& brief : briefe)
        for (const QString& z : brief.zeilen)
            EXPECT_TRUE(brief.teil.split('\n').contains(z)) << z.toStdString() << "\n"
                                                            << brief.teil.toStdString();
    EXPECT_EQ(text.count("Betriebs-/Nebenkostenabrechnung"), 2);
}

// Backup into a folder chosen with "…" and restore of that archive through the real file choosers; the
// program answers a further command after each. Row 1 is written before the backup, row 2 after it.
// Then a cut-short backup inside an archive: the driver's standard input is an open pipe, on which a
// restore that asks for the next volume would wait for ever.
TEST_F(DriveTest, BackupToAChosenFolderAndRestoreOfThatArchive) {
    const QString ziel = root.path() + "/stick";
    ASSERT_TRUE(QDir().mkpath(ziel));
    exec("insert into NACHWEIS (NR, BETREFF) values (90001, 'vor der Sicherung')");
    const QStringList info{"command", "Hilfe / Service/Info"};

    const Lauf b = drive(QStringList{"command", "Hilfe / Service/Datensicherung", "click", "DirButton",
                                     "file", ziel, "click", "OKBtn", "close"} +
                         info);
    ASSERT_EQ(b.rc, 0) << b.err.toStdString() << b.out.join('\n').toStdString();
    const QStringList archive = QDir(ziel).entryList({"Tarvion26_*.zip"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1);
    const QString archiv = ziel + "/" + archive[0];
    const QStringList bMsgs = starting(b.out, "MSG: ");
    ASSERT_EQ(bMsgs.size(), 2) << b.out.join('\n').toStdString();
    EXPECT_EQ(bMsgs[0], "MSG: Information: Die Daten wurden erfolgreich gesichert in die Datei: " + archiv);
    EXPECT_TRUE(bMsgs[1].startsWith("MSG: Information: Tarvion Version 26.0")) << bMsgs[1].toStdString();
    EXPECT_TRUE(b.out.contains("WINDOW: Verzeichnis auswählen ...")) << b.out.join('\n').toStdString();
    // The chosen folder is remembered for the next backup and restore.
    EXPECT_EQ(TIniFile(home + "/Tarvion/TARVION.INI").ReadString("Datensicherung", "Ordner", ""), ziel + "/");

    exec("insert into NACHWEIS (NR, BETREFF) values (90002, 'nach der Sicherung')");
    // The restore asks first, naming the archive and its moment; "Nein" keeps the data, "Ja" replaces
    // them.
    const QRegularExpression frage(
        "^MSG: Bestätigen: Die Datensicherung " + QRegularExpression::escape(archiv) +
        R"( vom \d\d\.\d\d\.\d{4}, \d\d:\d\d Uhr ersetzt alle aktuellen Daten\. )"
        R"(Was seitdem eingegeben wurde, geht verloren\. Wiederherstellung jetzt starten\?$)");
    const QStringList rSchritte{
        "command", "Hilfe / Service/Datenwiederherstellung", "click", "DirButton", "file", archiv, "click",
        "OKBtn"};
    const Lauf n = drive(rSchritte + QStringList{"close"} + info, {"Nein"});
    ASSERT_EQ(n.rc, 0) << n.err.toStdString() << n.out.join('\n').toStdString();
    const QStringList nMsgs = starting(n.out, "MSG: ");
    ASSERT_EQ(nMsgs.size(), 2) << n.out.join('\n').toStdString();
    EXPECT_TRUE(nMsgs[0].contains(frage)) << nMsgs[0].toStdString();
    EXPECT_EQ(
        scalar("select list(NR) from (select NR from NACHWEIS where NR > 90000 order by NR)").toString(),
        "90001,90002");
    const Lauf r = drive(rSchritte + info, {"Ja"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.join('\n').toStdString();
    EXPECT_TRUE(r.out.contains("WINDOW: Sicherungsdatei auswählen ...")) << r.out.join('\n').toStdString();
    const QStringList rMsgs = starting(r.out, "MSG: ");
    ASSERT_EQ(rMsgs.size(), 3) << r.out.join('\n').toStdString();
    EXPECT_TRUE(rMsgs[0].contains(frage)) << rMsgs[0].toStdString();
    EXPECT_EQ(rMsgs[1], "MSG: Information: Die Daten wurden erfolgreich wiederhergestellt aus der Datei: " +
                            archiv + " in die Datenbankdatei: " + daten + "/TARVION.FDB");
    EXPECT_TRUE(rMsgs[2].startsWith("MSG: Information: Tarvion Version 26.0")) << rMsgs[2].toStdString();
    EXPECT_EQ(
        scalar("select list(NR) from (select NR from NACHWEIS where NR > 90000 order by NR)").toString(),
        "90001");
    EXPECT_FALSE(QFileInfo::exists(daten + "/TARVION.FDB.neu"));

    // The same archive with its backup cut to half, under the password the driver's program uses.
    TConstants::SetDeploymentFile(TARVION_BUILD_DIR "/deployment.ini");
    const QString bak = root.path() + "/TARVION26.bak";
    ZipEintragLesen(archiv, TConstants::PkStr(), "TARVION26.bak", bak);
    ASSERT_TRUE(QFile::resize(bak, QFileInfo(bak).size() / 2));
    const QString kurz = ziel + "/kurz.zip";
    ZipSchreiben(kurz, TConstants::PkStr(), {{"TARVION26.bak", bak}});
    exec("insert into NACHWEIS (NR, BETREFF) values (90003, 'vor dem Versuch')");
    const Lauf k = drive(QStringList{"command", "Hilfe / Service/Datenwiederherstellung", "click",
                                     "DirButton", "file", kurz, "click", "OKBtn", "close"} +
                             info,
                         {"Ja"});
    ASSERT_EQ(k.rc, 0) << k.err.toStdString() << k.out.join('\n').toStdString();
    QStringList kMsgs = starting(k.out, "MSG: ");
    ASSERT_EQ(kMsgs.size(), 3) << k.out.join('\n').toStdString();
    EXPECT_TRUE(kMsgs.takeFirst().startsWith("MSG: Bestätigen: Die Datensicherung " + kurz));
    EXPECT_TRUE(kMsgs[0].startsWith("MSG: Warnung: Die Wiederherstellung ist fehlgeschlagen: Die "
                                    "Wiederherstellung wurde nicht vollständig ausgeführt: die Sicherung ist "
                                    "unvollständig oder beschädigt."))
        << kMsgs[0].toStdString();
    EXPECT_TRUE(kMsgs[1].startsWith("MSG: Information: Tarvion Version 26.0")) << kMsgs[1].toStdString();
    EXPECT_EQ(
        scalar("select list(NR) from (select NR from NACHWEIS where NR > 90000 order by NR)").toString(),
        "90001,90003");
    EXPECT_FALSE(QFileInfo::exists(daten + "/TARVION.FDB.neu"));
}

// A folder typed into the backup dialog's path field is the one the archive goes to; a typed folder
// that does not exist is named.
TEST_F(DriveTest, TypedBackupFolderIsUsed) {
    const QString getippt = root.path() + "/getippt";
    ASSERT_TRUE(QDir().mkpath(getippt));
    const Lauf b = drive({"command", "Hilfe / Service/Datensicherung", "type", "EnterEdit3", getippt, "click",
                          "OKBtn", "type", "EnterEdit3", root.path() + "/fehlt", "click", "OKBtn", "close"});
    ASSERT_EQ(b.rc, 0) << b.err.toStdString() << b.out.join('\n').toStdString();
    const QStringList archive = QDir(getippt).entryList({"Tarvion26_*.zip"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1) << b.out.join('\n').toStdString();
    EXPECT_TRUE(QDir(home + "/Tarvion/Datensicherungen").entryList({"*.zip"}, QDir::Files).isEmpty());
    EXPECT_EQ(starting(b.out, "MSG: "),
              QStringList({"MSG: Information: Die Daten wurden erfolgreich gesichert in die Datei: " +
                               getippt + "/" + archive[0],
                           "MSG: Information: Der Ordner \"" + root.path() +
                               "/fehlt\" ist nicht vorhanden. Bitte wählen Sie einen anderen Ordner aus."}));
}

// The house note typed and saved before a backup is in the backup: its archive's backup file, restored
// by gbak into a database of its own, holds it.
TEST_F(DriveTest, TypedAndSavedInputIsInTheBackup) {
    const QString ziel = root.path() + "/ziel";
    ASSERT_TRUE(QDir().mkpath(ziel));
    const QString notiz = QString::fromUtf8("Schlüssel beim Hausmeister");
    const Lauf b = drive({"command", "Objektdaten/Bearbeiten", "type", "DBMemoABRNOTIZ", notiz, "click",
                          "OKCloseBtn", "command", "Hilfe / Service/Datensicherung", "type", "EnterEdit3",
                          ziel, "click", "OKBtn", "close"});
    ASSERT_EQ(b.rc, 0) << b.err.toStdString() << b.out.join('\n').toStdString();
    const QStringList archive = QDir(ziel).entryList({"Tarvion26_*.zip"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1) << b.out.join('\n').toStdString();
    TConstants::SetDeploymentFile(TARVION_BUILD_DIR "/deployment.ini");
    const QString bak = root.path() + "/TARVION26.bak", fdb = root.path() + "/zurueck.fdb";
    ZipEintragLesen(ziel + "/" + archive[0], TConstants::PkStr(), "TARVION26.bak", bak);
    ASSERT_EQ(QProcess::execute("gbak", {"-c", "-user", "SYSDBA", bak, fdb}), 0);
    QProcess isql;
    isql.start("isql-fb", {"-user", "SYSDBA", "-ch", "UTF8", "-q", fdb});
    isql.write("set list on; select cast(ABRNOTIZ as varchar(200)) as N from OBJEKTE where ONR = 997;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_TRUE(QString::fromUtf8(isql.readAllStandardOutput()).contains(notiz))
        << isql.readAllStandardError().toStdString();
}

// A house typed in and deleted by its command is gone; the note typed into the sample house and saved
// before in the same session stays.
TEST_F(DriveTest, TypedHouseIsDeletedAndEarlierInputStays) {
    const QString notiz = QString::fromUtf8("Schlüssel beim Hausmeister");
    const Lauf l = drive({"command",
                          "Objektdaten/Bearbeiten",
                          "type",
                          "DBMemoABRNOTIZ",
                          notiz,
                          "click",
                          "OKCloseBtn",
                          "command",
                          "Objektdaten/Neu",
                          "type",
                          "DBEditOBEZ",
                          "Ahornhof",
                          "type",
                          "DBEditOSTRASSE",
                          "Ahornweg 1",
                          "type",
                          "DBEditOPLZORT",
                          "04109 Leipzig",
                          "type",
                          "DBEditBKVON",
                          "01.01.2025",
                          "type",
                          "DBEditBKBIS",
                          "31.12.2025",
                          "click",
                          "VerwAuswahlBitBtn",
                          "type",
                          "DBEditVERWNAME",
                          "Jana Birke",
                          "type",
                          "DBEditVERWSTR",
                          "Eichenstr. 9",
                          "type",
                          "DBEditVERWORT",
                          "04109 Leipzig",
                          "click",
                          "OKBtn",
                          "click",
                          "OKCloseBtn",
                          "command",
                          "Objektdaten/Löschen"},
                         {"Ja", "OK", "Ja"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    EXPECT_TRUE(l.out.contains(QString::fromUtf8("MSG: Warnung: Haus 1 „Ahornhof“ wirklich löschen?")))
        << l.out.join('\n').toStdString();
    EXPECT_EQ(scalar("select list(ONR) from OBJEKTE").toString(), "997");
    EXPECT_EQ(scalar("select ABRNOTIZ from OBJEKTE where ONR = 997").toString(), notiz);
}

} // namespace
