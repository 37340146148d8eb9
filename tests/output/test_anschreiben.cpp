// Serial letters: the data file's format, the merge into one OpenDocument letter, and the letter
// dialog on the example house (order of the chosen residents, a vanished account, a folder that
// cannot be written).

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "output/mAnschreiben.h"
#include "output/uAnschreiben.h"
#include "platform/memdata/MemData.h"
#include "platform/ui/ListenAuswahl.h"
#include "platform/ui/MsgDlg.h"
#include "platform/wordproc/OdtPackage.h"
#include "tests/support/AbrFixture.h"
#include "tests/support/CoreEnv.h"
#include "tests/support/Warten.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::AbrFixture;
using testsupport::CoreEnv;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a missing file
// shows up as a failed comparison.
QByteArray lesen(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString odtText(const QString& path) {
    QProcess p;
    // A width of -1 turns off line wrapping. Otherwise a searched phrase could be split over two
    // lines and not be found. Without odt2txt the result is an empty text.
    p.start(QStringLiteral("odt2txt"), {QStringLiteral("--width=-1"), path});
    p.waitForFinished(testsupport::kWarteGrenzeMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A folder that even the superuser cannot create files in.
QString gesperrterOrdner(QTemporaryDir& dir) {
    // Permission bits do not hold back root, so removing the write bit would prove nothing there.
    // Like the path below, this one ends in a slash, because file names are appended to it
    // directly.
    if (geteuid() == 0) return QStringLiteral("/sys/");
    const QString o = dir.filePath(QStringLiteral("gesperrt/"));
    QDir().mkpath(o);
    // Without the write bit no file can be created inside, while read and execute keep the folder
    // itself reachable.
    QFile::setPermissions(o, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return o;
}

// Replaces the two points where the program would reach the desktop: messages are collected in
// meldungen and answered with their default, and documents to be opened are collected in
// geoeffnet. IniPfad, where working copies and letters go, points into a temporary folder, and
// EXEPfad to the build folder with the shipped templates.
class Anschreiben : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>();
        SetMsgDlgResponder([this](const TMsgDlgRequest& r) {
            meldungen << r.Text;
            return DefaultResultOf(r);
        });
        SetDokumentOeffner([this](const QString& f) {
            geoeffnet << f;
            // True reports the document as opened, so tests that want the other path install an
            // opener of their own.
            return true;
        });
        savedIni = IniPfad;
        savedExe = EXEPfad;
        IniPfad = dir.filePath(QStringLiteral("Benutzer/"));
        EXEPfad = QStringLiteral(TARVION_BUILD_DIR "/");
        QDir().mkpath(IniPfad);
    }
    void TearDown() override {
        // The paths are globals that outlive the test, so they are put back for whatever runs next
        // in the same process.
        IniPfad = savedIni;
        EXEPfad = savedExe;
        // Both handlers capture this fixture and must be gone before it is destroyed.
        SetDokumentOeffner({});
        SetMsgDlgResponder({});
        env.reset();
    }
    std::unique_ptr<CoreEnv> env;
    QTemporaryDir dir;
    QString savedIni, savedExe;
    QStringList meldungen, geoeffnet;
};

// Only a Writer that can show a window counts as opened; otherwise the user is told where the letter is.
TEST_F(Anschreiben, WithoutAWriterWindowTheUserLearnsWhereTheLetterIs) {
    const QString lo = dir.filePath("lo/program");
    ASSERT_TRUE(QDir().mkpath(lo));
    QFile prog(lo + "/soffice");
    ASSERT_TRUE(prog.open(QIODevice::WriteOnly));
    prog.close();
    // The link lies outside lo/program, where the plug-in is created below. The check can find the
    // plug-in only if it follows the link to the real program folder.
    const QString link = dir.filePath("soffice");
    ASSERT_TRUE(QFile::link(lo + "/soffice", link));
    EXPECT_FALSE(SchreibprogrammMitFenster(link));
    // An empty file is enough, as the answer turns on whether the plug-in is there and not on
    // loading it.
    QFile plug(lo + "/libvclplug_gtk3lo.so");
    ASSERT_TRUE(plug.open(QIODevice::WriteOnly));
    plug.close();
    EXPECT_TRUE(SchreibprogrammMitFenster(link));
    EXPECT_FALSE(SchreibprogrammMitFenster(dir.filePath("fehlt/soffice")));

    // Replaces the fixture's opener with one that fails. The letter itself need not exist, since
    // the test looks at the return value and the message.
    SetDokumentOeffner([](const QString&) { return false; });
    const QString brief = IniPfad + "Serienbrief_1.odt";
    EXPECT_FALSE(mStartWriter(brief));
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].startsWith("Der Brief wurde in die Datei\r" + brief + "\rgeschrieben."))
        << meldungen[0].toStdString();
}

// Writer shows its menus in German whatever language the desktop speaks.
TEST_F(Anschreiben, TheLetterOpensInAGermanWriter) {
    const QString rec = dir.filePath("aufruf.txt");
    QFile prog(dir.filePath("soffice"));
    ASSERT_TRUE(prog.open(QIODevice::WriteOnly));
    // The script stands in for Writer and records LANGUAGE and its arguments. It writes to a
    // ".neu" file and renames it, so the wait loop below cannot read a half-written record.
    prog.write(("#!/bin/sh\nprintf '%s|%s' \"$LANGUAGE\" \"$*\" > '" + rec + ".neu' && mv '" + rec +
                ".neu' '" + rec + "'\n")
                   .toUtf8());
    prog.close();
    prog.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Makes DokumentOeffnen start the script in place of an installed Writer.
    qputenv("TARVION_SOFFICE", QFile::encodeName(prog.fileName()));
    const QByteArray language = qgetenv("LANGUAGE");
    // Set to English on purpose, so that the "de" expected at the end cannot come from the
    // environment of the test run.
    qputenv("LANGUAGE", "en_US:en");
    // Takes out the recording opener of the fixture, as otherwise no program would be started.
    SetDokumentOeffner({});
    const QString brief = IniPfad + "Serienbrief_1.odt";
    const bool started = DokumentOeffnen(brief);
    // The environment is restored ahead of ASSERT_TRUE, which leaves the test at once on failure
    // and would pass these settings on to later tests.
    qunsetenv("TARVION_SOFFICE");
    if (language.isEmpty())
        qunsetenv("LANGUAGE");
    else
        qputenv("LANGUAGE", language);
    ASSERT_TRUE(started);
    QElapsedTimer t;
    t.start();
    // DokumentOeffnen does not wait for the program, so the record may appear after it has
    // returned. The time limit keeps a script that did not run from hanging the test.
    while (!QFile::exists(rec) && !t.hasExpired(testsupport::kWarteGrenzeMs))
        QThread::msleep(25);
    EXPECT_EQ(QString::fromUtf8(lesen(rec)), "de|--writer " + brief);
}

TEST_F(Anschreiben, DataFileRules) {
    TdxMemData t;
    t.objectName = "t";
    t.AddField("KNR", TFieldType::Integer);
    t.AddField("Name", TFieldType::String, 80);
    t.AddField("Notiz", TFieldType::Memo);
    t.AddField("Betrag", TFieldType::Float);
    t.AddField("Summe", TFieldType::Numeric, 0, 2);
    t.AddField("Datum", TFieldType::Date);
    t.AddField("Zeit", TFieldType::Time);
    t.AddField("Stempel", TFieldType::DateTime);
    t.AddField("Ja", TFieldType::Boolean);
    t.AddField("Intern", TFieldType::String);
    // The display name takes the place of the field name in the header line: "Bemerkung", not
    // "Notiz".
    t.SetFieldDisplay("Notiz", "Bemerkung");
    // Hidden from display, so the field must be missing from the header and from the data lines.
    // The value "geheim" set below would give it away.
    t.SetFieldDisplay("Intern", QString(), false);
    t.Open();
    struct Fall {
        QVariant knr, name, notiz, betrag, summe, datum, zeit;
        const char* zeile;
    };
    // Every double quote and every CR or LF becomes one blank, so "\r\n" leaves two. 2.675 is
    // stored in binary slightly below its decimal value, and rounding that directly would give
    // 2,67. The expected 2,68 requires rounding the decimal value. In the same way 0.285 becomes
    // 0,29 and -0.125 becomes -0,13.
    const Fall faelle[] = {
        {100101, QString("Müller \"Max\""), QString("Sehr geehrte\r\nFrau"), 1234.5, 2.675, QDate(2023, 4, 1),
         QTime(7, 5),
         R"("100101";"Müller  Max ";"Sehr geehrte  Frau";"1234,50";"2,68";"01.04.2023";"07:05";"";"")"},
        // Empty number and date without quotes, an empty float as 0, no escaping of ";", typographic
        // quotes U+201C/U+201D as blanks (the low quote U+201E stays).
        {{},
         QString("Haus \u201EA\u201C; \u201DB\u201D"),
         QString("a\nb\rc"),
         {},
         {},
         {},
         QTime(0, 0),
         ";\"Haus \u201EA ;  B \";\"a b c\";\"0,00\";\"0,00\";;\"00:00\";\"\";\"\""},
        // Half away from zero on the decimal value; negative amounts keep their sign.
        {7, QString(), QString(), 0.285, -0.125, QDate(2024, 12, 31), QTime(23, 59),
         R"("7";"";"";"0,29";"-0,13";"31.12.2024";"23:59";"";"")"},
    };
    for (const Fall& f : faelle) {
        t.Append();
        // A default-constructed QVariant is not valid, so the field is skipped and stays null.
        // That is how the second case gets its empty number, amounts and date.
        const auto setze = [&t](const char* feld, const QVariant& v) {
            if (v.isValid()) t.FieldByName(feld).SetValue(v);
        };
        setze("KNR", f.knr);
        setze("Name", f.name);
        setze("Notiz", f.notiz);
        setze("Betrag", f.betrag);
        setze("Summe", f.summe);
        setze("Datum", f.datum);
        setze("Zeit", f.zeit);
        // Date-time and Boolean get real values here, yet each expected line ends in two empty
        // texts: fields of these types keep their column but not their content.
        t.FieldByName("Stempel").SetAsDateTime(QDateTime(QDate(2023, 1, 1), QTime(12, 0)));
        t.FieldByName("Ja").SetAsBoolean(true);
        t.FieldByName("Intern").SetAsString("geheim");
        t.Post();
    }
    // Passed without a separator here and with one in the second call, and both must lead to the
    // same file.
    const QString ordner = dir.path(); // without a trailing separator
    ASSERT_TRUE(mWriteMergeCsv(t, "daten.csv", ordner));
    // The file starts with the UTF-8 byte order mark. The captions stand without quotes, and each
    // line ends in CR LF, the last one included.
    QByteArray soll = "\xEF\xBB\xBFKNR;Name;Bemerkung;Betrag;Summe;Datum;Zeit;Stempel;Ja\r\n";
    for (const Fall& f : faelle)
        soll += QByteArray(f.zeile) + "\r\n";
    // Both sides are decoded to QString so that a failure prints readable umlauts instead of
    // escaped bytes.
    EXPECT_EQ(QString::fromUtf8(lesen(dir.filePath("daten.csv"))), QString::fromUtf8(soll));

    // An empty table: the header line with its line end.
    t.EmptyTable();
    ASSERT_TRUE(mWriteMergeCsv(t, "daten.csv", ordner + "/"));
    EXPECT_EQ(lesen(dir.filePath("daten.csv")),
              "\xEF\xBB\xBFKNR;Name;Bemerkung;Betrag;Summe;Datum;Zeit;Stempel;Ja\r\n");
    EXPECT_TRUE(meldungen.isEmpty());
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files), QStringList{"daten.csv"}); // no temporary file left

    // A folder without write access: the message, false, nothing written.
    const QString gesperrt = gesperrterOrdner(dir);
    // The table is valid and the same call has just succeeded elsewhere, so the failure can only
    // come from the folder.
    EXPECT_FALSE(mWriteMergeCsv(t, "daten.csv", gesperrt));
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_EQ(meldungen[0], "Sie haben keine Schreibrechte für den Datenordner:\r" + gesperrt +
                                "\rBitte stellen Sie die erforderlichen Schreibrechte ein (Administrator "
                                "verständigen) oder wählen Sie einen anderen Ordner aus.");
    EXPECT_FALSE(QFile::exists(gesperrt + "daten.csv"));
}

TEST_F(Anschreiben, MergeThreeLettersWithAmpersandBreakAndMissingField) {
    // The shipped template with one more field that the data lacks.
    TOdtPackage pkg;
    QString fehler;
    ASSERT_TRUE(OdtLesen(TARVION_BUILD_DIR "/Vorlagen/Vorlage.odt", pkg, fehler)) << fehler.toStdString();
    QByteArray content = pkg.Entry("content.xml");
    // Without this check a reworded template would make the replace below do nothing, and the
    // failure would show up much later as a wrong count.
    ASSERT_TRUE(content.contains("hier steht Ihr Text."));
    // The new field sits between the sentence and "Ende.". If a column that the data lacks is
    // merged as nothing, the two parts meet as "hier steht Ihr Text.Ende.", which is counted
    // below.
    content.replace("hier steht Ihr Text.",
                    "hier steht Ihr Text.<text:database-display text:table-name=\"serienbr\" "
                    "text:table-type=\"table\" text:column-name=\"Hausnummer\" "
                    "text:database-name=\"serienbr\">&lt;Hausnummer&gt;</text:database-display>Ende.");
    pkg.SetEntry("content.xml", content);
    const QString vorlage = dir.filePath("Vorlage.odt");
    ASSERT_TRUE(OdtSchreiben(vorlage, pkg, fehler)) << fehler.toStdString();

    TdxMemData& t = DM_2->dxMemDataAnschreiben;
    t.Open();
    // Each row carries one difficulty: the second an ampersand, which has to be escaped in XML,
    // and a CR LF in the salutation, which has to become a line break; the third an empty first
    // name part.
    const struct {
        const char *vname, *name, *str, *plz, *anrede;
    } bew[] = {
        {"Anton", "Albers", "Gartenweg 5", "12345 Beispielstadt", "Sehr geehrter Herr Albers,"},
        {"Berta", "Brandes & Söhne", "Hauptstr. 1", "54321 Musterdorf", "Liebe Berta,\r\nlieber Bernd,"},
        {"", "Dora Dierks GmbH", "Am Markt 9", "99999 Irgendwo", "Sehr geehrte Damen und Herren,"}};
    for (const auto& b : bew) {
        t.Append();
        t.FieldByName("KNR").SetAsInteger(100100);
        t.FieldByName("Nachname1").SetAsString(QString::fromUtf8(b.vname));
        t.FieldByName("Nachname2").SetAsString(QString::fromUtf8(b.name));
        t.FieldByName("Strasse").SetAsString(QString::fromUtf8(b.str));
        t.FieldByName("PLZ").SetAsString(QString::fromUtf8(b.plz));
        t.FieldByName("Briefanrede").SetAsString(QString::fromUtf8(b.anrede));
        t.FieldByName("Vorname").SetAsString("Claudia Brandt");
        t.Post();
    }
    const QString brief = dir.filePath("Brief.odt");
    ASSERT_TRUE(mSerienbriefErstellen(t, vorlage, brief, fehler)) << fehler.toStdString();
    const QString text = odtText(brief);
    // A count of exactly 1 catches both a resident left out and one whose data is repeated in
    // another letter.
    for (const char* s : {"Anton Albers", "Berta Brandes & Söhne", "Gartenweg 5", "Hauptstr. 1", "Am Markt 9",
                          "12345 Beispielstadt", "54321 Musterdorf", "99999 Irgendwo"})
        EXPECT_EQ(text.count(QString::fromUtf8(s)), 1) << s << "\n" << text.toStdString();
    EXPECT_EQ(text.count("hier steht Ihr Text.Ende."), 3); // the missing field shows nothing
    EXPECT_TRUE(text.contains("Liebe Berta,\nlieber Bernd,")) << text.toStdString();
    // An angle bracket in the plain text would be a placeholder such as <Hausnummer> that was not
    // replaced.
    EXPECT_FALSE(text.contains("<"));
    EXPECT_EQ(text.count("Claudia Brandt"), 3);

    // One page per letter.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // Placed after the checks of the text, so these run even where LibreOffice is missing. Only
    // the page count needs it.
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    QProcess p;
    // A profile of its own keeps the conversion apart from the user's settings and from a
    // LibreOffice that is already running.
    p.start(soffice, {"-env:UserInstallation=file://" + dir.filePath("lo"), "--headless", "--convert-to",
                      "pdf", "--outdir", dir.path(), brief});
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    QProcess info;
    info.start("pdfinfo", {dir.filePath("Brief.pdf")});
    info.waitForFinished(testsupport::kWarteGrenzeMs);
    const auto m =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(m.hasMatch());
    // Three letters on three pages: no letter runs on after the previous one, and no blank page is
    // added.
    EXPECT_EQ(m.captured(1).toInt(), 3);
}

// The letterhead joins the landlord's parts with " · " only where they are there: no "Fax" without a
// fax number, no separator before or after a missing part.
TEST_F(Anschreiben, LetterheadLeavesOutMissingParts) {
    // Going through the cases, one part after another is missing: fax, mail, street and telephone,
    // or everything but the address. Without a street the address line is just "04109 Leipzig",
    // with no separator in front.
    const struct {
        const char *str, *tel, *fax, *mail;
        const char *adresse, *kontakt;
    } faelle[] = {
        {"Eichenstr. 9", "0341 123456", "", "", "Eichenstr. 9 · 04109 Leipzig", "Telefon 0341 123456"},
        {"Eichenstr. 9", "0341 123456", "", "jb@birke.de", "Eichenstr. 9 · 04109 Leipzig",
         "Telefon 0341 123456 · jb@birke.de"},
        {"", "", "0341 99", "jb@birke.de", "04109 Leipzig", "Fax 0341 99 · jb@birke.de"},
        {"Eichenstr. 9", "0341 1", "0341 2", "jb@birke.de", "Eichenstr. 9 · 04109 Leipzig",
         "Telefon 0341 1 · Fax 0341 2 · jb@birke.de"},
        {"Eichenstr. 9", "", "", "", "Eichenstr. 9 · 04109 Leipzig", ""},
    };
    // The text of the paragraphs of one style, tags taken out.
    auto absaetze = [](const QByteArray& xml, const QString& stil) {
        QStringList out;
        // An empty paragraph may be written as a self-closing tag. The first alternative matches
        // it and leaves the capture empty, so it still counts as a paragraph with the text "".
        const QRegularExpression p("<text:p text:style-name=\"" + stil + "\"(?:/>|>(.*?)</text:p>)");
        for (auto it = p.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
            out << it.next().captured(1).remove(QRegularExpression("<[^>]*>"));
        return out;
    };
    TdxMemData& t = DM_2->dxMemDataAnschreiben;
    t.Open();
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.kontakt);
        // All cases share one table, so the row of the previous case has to go. Otherwise the
        // letter would be merged for both landlords' data.
        t.First();
        while (!t.IsEmpty())
            t.Delete();
        t.Append();
        t.FieldByName("KNR").SetAsInteger(100100);
        t.FieldByName("Vorname").SetAsString("Jana Birke");
        t.FieldByName("Adressevermieter").SetAsString(QString::fromUtf8(f.str));
        t.FieldByName("Plzortvermieter").SetAsString("04109 Leipzig");
        t.FieldByName("TelefonBeruflich").SetAsString(QString::fromUtf8(f.tel));
        t.FieldByName("Faxnummer").SetAsString(QString::fromUtf8(f.fax));
        t.FieldByName("EmailAdresse").SetAsString(QString::fromUtf8(f.mail));
        t.Post();
        const QString brief = dir.filePath("Kopf.odt");
        QString fehler;
        ASSERT_TRUE(
            mSerienbriefErstellen(t, TARVION_BUILD_DIR "/Vorlagen/VorlageBriefkopf.odt", brief, fehler))
            << fehler.toStdString();
        TOdtPackage pkg;
        ASSERT_TRUE(OdtLesen(brief, pkg, fehler));
        // The letterhead is kept in styles.xml, the sender line in content.xml, so the merge has
        // to fill fields in both. Exactly two paragraphs are expected, address first. In the last
        // case the contact paragraph remains but is empty.
        EXPECT_EQ(absaetze(pkg.Entry("styles.xml"), "BriefkopfZeile"),
                  QStringList({QString::fromUtf8(f.adresse), QString::fromUtf8(f.kontakt)}));
        EXPECT_EQ(absaetze(pkg.Entry("content.xml"), "Absender"),
                  QStringList({"Jana Birke · " + QString::fromUtf8(f.adresse)}));
    }
}

class Briefdialog : public Anschreiben {
protected:
    void SetUp() override {
        Anschreiben::SetUp();
        AbrFixture::Build(env->data());
        AbrFixture::SetContext();
        // Three blanks, not null: a statement number made up of blanks has to be treated as
        // missing too. The data file is later expected to show 503 for this resident.
        env->data().exec("update BEWADR set ABRMIETERNR = '   ' where MIETERNR = '503'");
    }
    // Selects the source rows whose text contains `teil` and moves them with ">".
    static void waehlen(TAnschreibenDlg& d, const QString& teil) {
        // Rows still selected from an earlier call would otherwise be moved along with the new
        // ones.
        d.SrcGrid->clearSelection();
        TAuswahlListe& src = d.Auswahl->Src();
        for (int r = 0; r < src.rowCount(); ++r)
            if (src.Value(r, 0).toString().contains(teil))
                d.SrcGrid->selectionModel()->select(src.index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.Auswahl->IncludeBtn->click();
    }
};

TEST_F(Briefdialog, ChosenOrderVanishedAccountAndLockedFolder) {
    TAnschreibenDlg d;
    d.show();
    ASSERT_EQ(d.Auswahl->Src().RecordCount(), 4); // current and former residents alike
    EXPECT_EQ(d.bkCBox->currentText(), "mit Briefkopf");
    EXPECT_EQ(d.windowTitle(), "Brief schreiben mit LibreOffice");
    EXPECT_EQ(d.OKBtn->text(), "Brief erstellen");
    EXPECT_EQ(d.BtnCancel->text(), "Abbruch");
    EXPECT_EQ(d.cxPageControl1->tabText(0), "Anschreiben für ...");
    EXPECT_EQ(d.SrcGrid->model()->headerData(0, Qt::Horizontal).toString(), "Bewohner");
    EXPECT_EQ(d.dstGrid->model()->headerData(0, Qt::Horizontal).toString(), "Ausgewählte Bewohner");
    EXPECT_TRUE(meldungen.isEmpty());
    QTemporaryDir leer; // a program folder without templates
    {
        // No shipped template and no working copy: named, nothing opened.
        const QString exe = EXEPfad;
        // The path is changed for this one click, so that the next click finds the shipped
        // templates again.
        EXEPfad = leer.path() + "/";
        d.OKBtn->click();
        EXEPfad = exe;
        ASSERT_EQ(meldungen.size(), 1);
        // The message names the working copy in the user folder, because that is the file the
        // dialog wants to use.
        EXPECT_EQ(meldungen[0], "Die Datei " + IniPfad + "VorlageBriefkopf.odt nicht gefunden.");
        EXPECT_TRUE(geoeffnet.isEmpty());
        // An empty choice writes the header line only and opens the template itself.
        meldungen.clear();
        d.OKBtn->click();
        EXPECT_TRUE(meldungen.isEmpty());
        // One line feed means the header line and no data. With nobody to write to, no letter is
        // merged and the working copy of the template is opened.
        EXPECT_EQ(lesen(IniPfad + "serienbr.csv").count('\n'), 1);
        EXPECT_EQ(geoeffnet, QStringList{IniPfad + "VorlageBriefkopf.odt"});
        geoeffnet.clear();
    }
    // Chosen on purpose in an order that is not the account order: 100200, 100100, 100201. A file
    // sorted by account would fail below.
    waehlen(d, "Claasen");
    waehlen(d, "Albers");
    waehlen(d, "Brandes");
    // A row whose account no longer exists gets no letter and is named.
    d.Auswahl->Dst().AppendRecord({"B.009.99 Niemand", true, false, false, 100999, 0, QVariant()});
    d.OKBtn->click();
    // First the resident without an account, then the place of the letter: the missing account
    // does not stop the letters for the others.
    ASSERT_EQ(meldungen.size(), 2);
    EXPECT_TRUE(meldungen[0].contains("B.009.99 Niemand")) << meldungen[0].toStdString();
    // Where the letter was written.
    EXPECT_EQ(meldungen[1], "Der Brief wurde in die Datei\r" + d.sBriefDatei + "\rgeschrieben.");
    const QList<QByteArray> zeilen = lesen(IniPfad + "serienbr.csv").split('\n');
    // Splitting at LF leaves a CR at the end of each piece and an empty fifth piece after the
    // final CR LF.
    ASSERT_EQ(zeilen.size(), 5); // header, three residents, nothing after the last CR LF
    EXPECT_EQ(zeilen[0],
              "\xEF\xBB\xBFKNR;Mieternummer;Anrede;Nachname1;Nachname2;Strasse;PLZ;Briefanrede;Vorname;"
              "Adressevermieter;Plzortvermieter;TelefonBeruflich;Faxnummer;EmailAdresse\r");
    // In the order chosen; 503's blank statement number gives way to its tenant number.
    EXPECT_TRUE(zeilen[1].startsWith("\"100200\";\"503\";\"Herrn\";\"Carl\";\"Claasen\";\"Gartenweg 5\";"));
    EXPECT_TRUE(zeilen[2].startsWith("\"100100\";\"501\";"));
    EXPECT_TRUE(zeilen[3].startsWith("\"100201\";\"502\";"));
    ASSERT_EQ(geoeffnet.size(), 1);
    EXPECT_EQ(geoeffnet[0], d.sBriefDatei);
    EXPECT_EQ(odtText(d.sBriefDatei).count("Claasen"), 1);
    EXPECT_TRUE(QFile::exists(IniPfad + "VorlageBriefkopf.odt"));

    // A changed working copy is used as it is.
    d.bkCBox->setCurrentText("ohne Briefkopf");
    // QFile::copy does not overwrite. It works here because the earlier clicks used the template
    // with letterhead, so Vorlage.odt does not exist yet.
    QFile::copy(TARVION_BUILD_DIR "/Vorlagen/VorlageBriefkopf.odt", IniPfad + "Vorlage.odt");
    meldungen.clear();
    d.OKBtn->click();
    ASSERT_EQ(geoeffnet.size(), 2);
    // Still byte for byte the file put there above, so the click did not replace it with the
    // shipped Vorlage.odt.
    EXPECT_EQ(lesen(IniPfad + "Vorlage.odt"), lesen(TARVION_BUILD_DIR "/Vorlagen/VorlageBriefkopf.odt"));
    EXPECT_TRUE(odtText(geoeffnet[1]).contains("Claasen"));

    // The user folder cannot be written: the message, no data file, no letter.
    IniPfad = gesperrterOrdner(dir);
    meldungen.clear();
    d.OKBtn->click();
    EXPECT_EQ(geoeffnet.size(), 2);
    // The name from the previous letter must be cleared, or a failed attempt would still point to
    // an older file.
    EXPECT_TRUE(d.sBriefDatei.isEmpty());
    ASSERT_EQ(meldungen.size(), 2); // the vanished account, then the folder
    EXPECT_TRUE(meldungen[1].startsWith("Sie haben keine Schreibrechte für den Datenordner:"));
}

// All residents moved at once: the letters in the order the list shows them (account order), not
// reversed.
TEST_F(Briefdialog, AllResidentsMovedAtOnceKeepTheOrderShown) {
    TAnschreibenDlg d;
    d.show();
    ASSERT_EQ(d.Auswahl->Src().RecordCount(), 4);
    // The order shown has to be noted before the click, which moves the rows out of the source
    // list. Rows are translated to record indexes, as the two need not agree.
    QStringList gezeigt;
    for (int r = 0; r < d.Auswahl->Src().rowCount(); ++r)
        gezeigt << QString::number(d.Auswahl->Src()
                                       .Record(d.Auswahl->Src().RecordIndexOfRow(r))
                                       .value(TAnschreibenDlg::KNR)
                                       .toInt());
    d.Auswahl->IncAllBtn->click();
    d.OKBtn->click();
    QStringList geschrieben;
    // Skips the header and takes the text between the first two quotes. For a line starting with
    // "100100"; the closing quote is at index 7, so six characters from index 1 are taken.
    for (const QByteArray& z : lesen(IniPfad + "serienbr.csv").split('\n').mid(1))
        if (!z.isEmpty()) geschrieben << QString::fromUtf8(z.mid(1, z.indexOf('"', 1) - 1));
    EXPECT_EQ(geschrieben, gezeigt);
    // Pins the order itself. Without it, two lists that were wrong in the same way would still be
    // equal.
    EXPECT_EQ(gezeigt, QStringList({"100100", "100200", "100201", "100300"}));
}

} // namespace
