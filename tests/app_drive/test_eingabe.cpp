// Input as a user types it and files as he names them, through the real windows: amounts typed with
// their currency sign, a refused cell kept for correction, the question about an IBAN while the user
// types on, the export chooser's file name and the steps after an RTF export.

#include "tests/support/DriveOrdner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class EingabeTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    static std::string text(const Lauf& l) { return (l.err + "\n" + l.out.join('\n')).toStdString(); }
    static QStringList beginnend(const Lauf& l, const QString& anfang) {
        QStringList out;
        for (const QString& z : l.out)
            if (z.startsWith(anfang)) out << z;
        return out;
    }
    static QByteArray lesen(const QString& datei) {
        QFile f(datei);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
    }
    static void schreiben(const QString& datei, const QByteArray& inhalt) {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
    }
    double kosten(const char* kbez) const {
        return scalar(QStringLiteral("select KWBRUTTOALT from KONTEN where ONR = 997 and KBEZ = '%1'")
                          .arg(QString::fromUtf8(kbez)))
            .toDouble();
    }
    // The shipped templates, taken in by a first start.
    void vorlagen() {
        ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Daten/SKRIPTE", daten}), 0);
        const Lauf l = drive({"close"});
        ASSERT_EQ(l.rc, 0) << text(l);
    }
    // A stand-in for LibreOffice that converts after a second (the RTF-Export window is in front
    // meanwhile) and writes its RTF, or fails.
    void office(bool gelingt) {
        const QString prog = root.path() + "/soffice";
        schreiben(prog, QByteArray("#!/bin/sh\n"
                                   "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
                                   "sleep 1\n") +
                            (gelingt ? "printf '{\\\\rtf1 Probe}' > \"$out/bericht.rtf\"\n" : "exit 1\n"));
        QFile::setPermissions(prog, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        umgebung["TARVION_SOFFICE"] = prog;
    }
};

// Costs typed into the house's cost grid as the grid shows them, with the euro sign: they are taken. A
// text that is no amount is named once and stays in the cell for correction, also when another row is
// clicked; the corrected amount is stored.
TEST_F(EingabeTest, AmountsTypedWithTheEuroSignAreTakenAndARefusedTextStaysForCorrection) {
    const Lauf l = drive({"command",
                          "Objektdaten/Bearbeiten",
                          "choose",
                          "cxGrid1",
                          "Gartenarbeiten",
                          "key",
                          "cxGrid1",
                          "Right",
                          "type",
                          ".",
                          "312,50 €",
                          "key",
                          ".",
                          "Return",
                          "choose",
                          "cxGrid1",
                          "Hausreinigung",
                          "key",
                          "cxGrid1",
                          "Right",
                          "type",
                          ".",
                          "48,5O €",
                          "key",
                          ".",
                          "Return",
                          "focus",
                          "show",
                          ".",
                          "choose",
                          "cxGrid1",
                          "Gartenarbeiten",
                          "show",
                          ".",
                          "type",
                          ".",
                          "48,50 €",
                          "key",
                          ".",
                          "Return",
                          "show",
                          "cxGrid1",
                          "click",
                          "OKCloseBtn"});
    ASSERT_EQ(l.rc, 0) << text(l);
    const QStringList m = beginnend(l, "MSG: ");
    ASSERT_EQ(m.size(), 1) << text(l);
    EXPECT_TRUE(m[0].contains("„48,5O €“ ist keine Zahl")) << m[0].toStdString();
    // After the refusal the cell's editor is open with the text as typed.
    EXPECT_EQ(beginnend(l, "FOCUS: ")
                  .filter(QRegularExpression("^FOCUS: cxGrid1 \\[Zeile \\d+, Kosten\\] Eingabe$"))
                  .size(),
              1)
        << text(l);
    // A click on another row keeps it there as well, named once.
    EXPECT_EQ(l.out.filter("SHOW: .: ").size(), 2) << text(l);
    EXPECT_EQ(l.out.filter("SHOW: .: 48,5O €").size(), 2) << text(l);
    EXPECT_FALSE(beginnend(l, "SHOW: cxGrid1: Gartenarbeiten | 312,50 €").isEmpty()) << text(l);
    EXPECT_FALSE(beginnend(l, "SHOW: cxGrid1: Hausreinigung | 48,50 €").isEmpty()) << text(l);
    EXPECT_DOUBLE_EQ(kosten("Gartenarbeiten"), 312.50);
    EXPECT_DOUBLE_EQ(kosten("Hausreinigung"), 48.50);
}

// A wrong IBAN left by Tab asks whether to correct it while the user types the holder's name on: the
// typed keys (a space among them) do not answer the question. "Ja" then puts the IBAN built from bank
// code and account number in its place and says so.
TEST_F(EingabeTest, TheIbanQuestionTakesNoTypedAheadKeysAndNamesTheReplacement) {
    optionen = {"--show-boxes"};
    const Lauf l =
        drive(QStringList{"command", "Objektdaten/Bearbeiten", "click", "cxButton1", "click", "NeuBitBtn"} +
              testsupport::Tippen({{"DBEditKURZBEZ", "Giro"},
                                   {"DBEditBEZEICHNUNG", "Commerzbank"},
                                   {"DBEditBLZ", "37040044"},
                                   {"DBEditKNR", "532013000"},
                                   {"DBEditIBAN", "DE00 1234"}}) +
              QStringList{"key", ".", "Tab", "type", ".", "Jana Birke", "click", "Btn6", "click", "Btn1",
                          "show", "DBEditIBAN"});
    ASSERT_EQ(l.rc, 0) << text(l);
    const QStringList m = beginnend(l, "MSG: ");
    ASSERT_EQ(m.size(), 2) << text(l);
    EXPECT_TRUE(m[0].endsWith("Eingabe berichtigen?")) << m[0].toStdString();
    EXPECT_EQ(m[1].toStdString(),
              "MSG: Information: Die IBAN DE00 1234 wurde durch die aus BLZ und Konto-Nr. "
              "gebildete IBAN DE89 3704 0044 0532 0130 00 ersetzt.");
    EXPECT_TRUE(l.out.contains("SHOW: DBEditIBAN: DE89 3704 0044 0532 0130 00")) << text(l);
}

// The export chooser proposes the template's name without a suffix; with the text type chosen the file
// is written as .txt, never into the PDF of that name, and the question before it is replaced names the
// .txt.
TEST_F(EingabeTest, TheExportFileTakesTheSuffixOfTheChosenTypeAndTheQuestionNamesIt) {
    ASSERT_NO_FATAL_FAILURE(vorlagen());
    ASSERT_TRUE(QDir().mkpath(home));
    schreiben(home + "/Objektliste.pdf", "PDF von gestern");
    schreiben(home + "/Objektliste.txt", "Text von gestern");
    const Lauf l = drive({"command", "Objektdaten/Objektliste", "click", "BtnExport", "show", "fileNameEdit",
                          "set", "fileTypeCombo=Text Dokument (*.txt)", "key", "fileNameEdit", "Return"},
                         {"Ja"});
    ASSERT_EQ(l.rc, 0) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: fileNameEdit: Objektliste")) << text(l);
    const QStringList m = beginnend(l, "MSG: ");
    ASSERT_EQ(m.size(), 1) << text(l);
    EXPECT_EQ(m[0], "MSG: Bestätigen: Die Datei „Objektliste.txt“ gibt es im Ordner " +
                        QDir(home).absolutePath() + " schon. Soll sie ersetzt werden?");
    EXPECT_EQ(lesen(home + "/Objektliste.pdf"), "PDF von gestern");
    EXPECT_TRUE(QString::fromUtf8(lesen(home + "/Objektliste.txt")).contains("Objektliste"))
        << lesen(home + "/Objektliste.txt").toStdString();
}

// The one-page house data sheet exported as JPEG over pages of that name: the question before they are
// replaced counts the pages found and the report's page in German.
TEST_F(EingabeTest, TheQuestionBeforeJpegPagesAreReplacedCountsThePages) {
    ASSERT_NO_FATAL_FAILURE(vorlagen());
    const QString dir = root.path() + "/";
    const struct {
        QStringList vorhanden;
        QString frage;
    } faelle[] = {
        {{"o-1.jpg"},
         "gibt es schon eine Seite eines Berichts unter diesem Namen (o-1.jpg). Soll sie durch die Seite "
         "dieses Berichts ersetzt werden?"},
        {{"o-1.jpg", "o-2.jpg"},
         "gibt es schon Seiten eines Berichts unter diesem Namen (o-1.jpg bis o-2.jpg). Sollen sie durch die "
         "Seite dieses Berichts ersetzt werden?"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.vorhanden.join(' ').toStdString());
        for (const QString& d : f.vorhanden)
            schreiben(dir + d, "alt");
        const Lauf l = drive({"preview", "297", "export", "o.jpg"}, {"Ja"});
        ASSERT_EQ(l.rc, 0) << text(l);
        const QStringList m = beginnend(l, "MSG: Bestätigen: ");
        ASSERT_EQ(m.size(), 1) << text(l);
        EXPECT_EQ(m[0], "MSG: Bestätigen: Im Ordner " + root.path() + " " + f.frage);
        EXPECT_NE(lesen(dir + "o-1.jpg"), "alt");
        EXPECT_FALSE(QFile::exists(dir + "o-2.jpg"));
    }
}

// The step after an RTF export runs once the conversion has ended (the preview is in front again); an
// RTF export that fails ends the driver with 2, also as its last step.
TEST_F(EingabeTest, TheStepAfterAnRtfExportWaitsForItAndAFailedOneEndsWith2) {
    ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Probe/SKRIPTE", daten}), 0);
    const QString dir = root.path() + "/";
    office(true);
    const Lauf l = drive({"preview", "900", "export", "x.rtf", "export", "y.txt"});
    ASSERT_EQ(l.rc, 0) << text(l);
    EXPECT_TRUE(l.out.contains("WINDOW: RTF-Export")) << text(l);
    EXPECT_EQ(lesen(dir + "x.rtf"), "{\\rtf1 Probe}");
    EXPECT_TRUE(QFile::exists(dir + "y.txt"));

    office(false);
    const Lauf f = drive({"preview", "900", "export", "z.rtf"});
    EXPECT_EQ(f.rc, 2) << text(f);
    EXPECT_TRUE(f.err.contains("Der Bericht wurde nicht nach „z.rtf“ exportiert.")) << text(f);
    EXPECT_FALSE(
        beginnend(f, "MSG: Fehler: LibreOffice konnte den Bericht nicht nach RTF umwandeln").isEmpty())
        << text(f);
    EXPECT_FALSE(QFile::exists(dir + "z.rtf"));
}

} // namespace
