// The acceptance driver as a process: the real main window on a data folder and a user folder of the
// test's own, commands and dialogs driven step by step, message boxes answered from the command line.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestDb.h"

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

struct Lauf {
    int rc = -1;
    QStringList out; // lines of standard output
    QString err;
};

class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        daten = root.path() + "/daten";
        home = root.path() + "/home";
        runtime = root.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(daten) && QDir().mkpath(runtime));
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            const QString target = daten + "/" + f;
            ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(f), target));
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    Lauf drive(const QStringList& schritte, const QStringList& antworten = {}) {
        QStringList args{"--data", daten, "--home", home};
        for (const QString& a : antworten)
            args << "--answer" << a;
        args << schritte;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("QT_QPA_PLATFORM"); // the driver runs offscreen by itself
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.path());
        p.start(TARVION_BUILD_DIR "/tarvion-drive", args);
        Lauf l;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "tarvion-drive did not end";
            return l;
        }
        l.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        l.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        l.err = QString::fromUtf8(p.readAllStandardError());
        return l;
    }

    QVariant scalar(const QString& sql) {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName = daten + "/TARVION.FDB";
        db.Params << "user_name=SYSDBA"
                  << "password="
                  << "lc_ctype=UTF8";
        db.DefaultTransaction = &tr;
        db.Open();
        TIBQuery q(&db);
        q.SetSQL(sql);
        q.Open();
        const QVariant v = q.Eof() ? QVariant() : q.Fields(0).Value();
        q.Close();
        db.Close();
        return v;
    }

    static QStringList starting(const QStringList& lines, const QString& prefix) {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }

    QTemporaryDir root;
    QString daten, home, runtime;
};

TEST_F(DriveTest, SettingsDialogIsDrivenInsideItsModalLoopAndTheProgramEndsAsItsWindowCloses) {
    const QString bild = root.path() + "/einstellungen.png";
    const Lauf l = drive({"command", "Hilfe / Service/Einstellungen", "set", "ComboBox1=Caramel", "shot",
                          bild, "click", "SpeichernBtn", "command", "Hilfe / Service/Info"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString();
    EXPECT_EQ(starting(l.out, "WINDOW: "), QStringList({"WINDOW: Tarvion 26", "WINDOW: Voreinstellungen"}));
    // The information box comes after the dialog has closed, answered with its default button.
    ASSERT_EQ(l.out.size(), 3) << l.out.join('\n').toStdString();
    EXPECT_TRUE(l.out[2].startsWith("MSG: Bestätigen: Tarvion Version 26.0 vom "));
    EXPECT_TRUE(l.out[2].endsWith(" Release 1.0 Internet https://www.tarvion.de/")) << l.out[2].toStdString();

    const QImage img(bild);
    ASSERT_FALSE(img.isNull());
    EXPECT_LT(img.width(), 900); // the dialog, not the main window
    EXPECT_GT(img.width(), 100);

    // Saved by the dialog's OK path; the close of the main window stored the house shown.
    TIniFile ini(home + "/Tarvion/TARVION.INI");
    EXPECT_EQ(ini.ReadString("START", "Skin", ""), "Caramel");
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
    EXPECT_TRUE(dlg.out[2].startsWith("MSG: Bestätigen: Tarvion"));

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
    };
    for (const auto& f : faelle) {
        const Lauf l = drive(f.schritte, f.antworten);
        SCOPED_TRACE(f.schritte.join(' ').toStdString());
        EXPECT_NE(l.rc, 0);
        EXPECT_TRUE(l.err.contains(QString::fromUtf8(f.fehler))) << l.err.toStdString();
    }
}

// The probe template in the preview, exported to every format by extension and printed to a PDF file:
// each file holds the pages the preview shows.
TEST_F(DriveTest, PreviewOfTheProbeIsExportedToEveryFormatAndPrintedToAPdfFile) {
    const QString dir = root.path() + "/";
    // The shipped templates, imported at the start.
    ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Daten/SKRIPTE", daten}), 0);
    const Lauf l = drive({"preview", "900", "export", "x.pdf", "export", "x.htm", "export", "x.xhtml.htm",
                          "export", "x.txt", "export", "x.xlsx", "export", "x.jpg", "print", "p.pdf"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString();
    EXPECT_TRUE(l.out.contains("WINDOW: Vorschau")) << l.out.join('\n').toStdString();

    auto run = [](const QString& prog, const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(prog, args);
        p.waitForFinished(60000);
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
    EXPECT_EQ(run(TARVION_SOURCE_DIR "/tools/check-pdfa1b.sh", {dir + "x.pdf"}), 0);
    EXPECT_EQ(run("xmllint", {"--noout", dir + "x.xhtml.htm"}), 0);

    QFile txt(dir + "x.txt");
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());
    EXPECT_EQ(text.count('\f'), n - 1);
    EXPECT_TRUE(text.contains("Bewohnerkonten und Buchungen"));
    for (const char* f : {"x.htm", "x.xlsx"})
        EXPECT_GT(QFileInfo(dir + f).size(), 0) << f;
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
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* name : {"Thomas und Anna Becker", "Elisabeth Wagner", "Lea Schulz", "Jonas Hoffmann",
                             "Murat Yilmaz", "Sabine und Peter Neumann", "Am Stadtgarten 5"})
        EXPECT_EQ(text.count(QString::fromUtf8(name)), 1) << name;
}

} // namespace
