// The main window's service commands: their place in the navigation bar, Return on a command, the
// server-only commands on a workstation, and the remote-support dialog.

#include "MainEnv.h"

#include "core/mFWartungDlg.h"
#include "core/uDialogAufrufe.h"
#include "tests/support/Warten.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>

namespace {

using maintest::MainTest;

// Reads the group's entries straight from the navigation tree, then runs commands by key and by
// click. The recorder takes the message boxes and supplies queued answers, so each outcome is
// checked by its text.
TEST_F(MainTest, ServiceCommandsStandInTheHelpGroupInTheirOrder) {
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    QTreeWidgetItem* g = Main->NavItem("Hilfe / Service");
    QStringList shown;
    // Hidden entries are skipped, so the list below is exactly what the user sees; a command
    // added, moved or hidden changes it.
    for (int i = 0; i < g->childCount(); ++i)
        if (!g->child(i)->isHidden()) shown << g->child(i)->text(0);
    EXPECT_EQ(shown,
              QStringList({"Hilfestellung", "Ich benötige Support", "Internet Update",
                           "Aktuelle Service-Datei herunterladen", "Software-Service-Vertrag", "Fernwartung",
                           "Datenimport aus älteren Versionen", "Datenimport aus Testversion", "Datensicherung",
                           "Datenwiederherstellung", "Datenbank Reorganisation", "Datenbank bereinigen",
                           "Netzwerkeinstellungen", "Nutzerliste", "Einstellungen", "Info"}));

    // Return on a command runs it as a click does.
    boxes.answer({mrOk});
    // The key goes to the current item, so focus and item are set first; the setup alone must not
    // run the command, as exactly one box is expected after Return.
    Main->dxNavBarMain->setFocus();
    Main->dxNavBarMain->setCurrentItem(Main->NavItem("Hilfe / Service", "Nutzerliste"));
    QTest::keyClick(Main->dxNavBarMain, Qt::Key_Return);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.texts().first().startsWith("Es ist aktuell noch mindestens ein Benutzer"));

    ClickNav("Hilfe / Service", "Datenbank bereinigen");
    EXPECT_EQ(boxes.texts().last(), "Die Datenbank wurde erfolgreich bereinigt.");

    // On a workstation the server-only commands say so and open nothing.
    Vars->bServer = true;
    // Here bServer set to true makes this PC a workstation; a start on the embedded engine leaves
    // it false.
    for (const char* c : {"Datensicherung", "Datenwiederherstellung", "Datenbank Reorganisation"}) {
        SCOPED_TRACE(c);
        // The recorder is not emptied between commands, so the count before the click shows that
        // each one adds exactly one box.
        const int before = boxes.count();
        ClickNav("Hilfe / Service", c);
        ASSERT_EQ(boxes.count(), before + 1);
        EXPECT_EQ(boxes.texts().last(),
                  "Datensicherung, Wiederherstellung und Reorganisation sind nur am Server-Rechner möglich.");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    Vars->bServer = false;
}

// The remote-support program of the deployment settings starts with its argument list, never
// through a shell; a missing one is reported.
TEST_F(MainTest, RemoteSupportStartsTheConfiguredProgramWithoutAShell) {
    Create();
    const QString script = progDir + "fernwartung.sh";
    const QString out = progDir + "argumente.txt";
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes one argument per line to a .tmp file and then renames it, so
        // argumente.txt appears only when complete and the wait loop below cannot read half of it.
        // The quoted "$@" keeps an argument with spaces on one line.
        f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + out.toUtf8() + ".tmp\"\nmv \"" +
                out.toUtf8() + ".tmp\" \"" + out.toUtf8() + "\"\n");
        f.close();
        // Without the owner's execute right the third case would end in the "nicht ausführbar"
        // box.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // An empty expectedArgs selects the path that expects a box. In the last case the quotes group
    // words, giving four arguments; a shell would take the semicolon as a new command and create
    // BOESE, while a direct start passes it on as plain text.
    struct Case {
        const char* name;
        QString programm;
        QString argumente;
        QStringList expectedArgs; // empty: not started
        QString box;
    } cases[] = {
        {"not set",
         "",
         "",
         {},
         "Für die Fernwartung ist kein Programm eingerichtet.\rBitte wenden Sie sich an den Support."},
        {"missing",
         "fehlt.sh",
         "",
         {},
         "Das Fernwartungsprogramm \"" + progDir +
             "fehlt.sh\" ist nicht vorhanden oder nicht ausführbar.\r"
             "Bitte wenden Sie sich an den Support."},
        {"relative to the program folder",
         "fernwartung.sh",
         "--id 42 \"zwei Worte\" \";touch " + progDir + "BOESE\"",
         {"--id", "42", "zwei Worte", ";touch " + progDir + "BOESE"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by an earlier case would end the wait loop at once.
        QFile::remove(out);
        TIniFile ini(TConstants::DeploymentFile());
        ini.WriteString("Fernwartung", "Programm", c.programm);
        ini.WriteString("Fernwartung", "Argumente", c.argumente);
        TMsgDlgRecorder boxes;
        TFWartungDlg dlg;
        dlg.sPfad = progDir;
        EXPECT_FALSE(dlg.FWStartBtn->isEnabled());
        // Called directly because click() on a disabled button never reaches the handler; this
        // tests the handler's own guard.
        dlg.FWStartBtnClick(); // disabled: nothing happens
        EXPECT_EQ(boxes.count(), 0);
        dlg.dseOkBtn->click();
        ASSERT_TRUE(dlg.FWStartBtn->isEnabled());
        dlg.FWStartBtn->click();
        // The dialog closes as accepted even when the program could not be started.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        if (c.expectedArgs.isEmpty()) {
            EXPECT_EQ(boxes.texts(), QStringList({c.box}));
            continue;
        }
        EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
        QElapsedTimer t;
        t.start();
        // The script runs as a separate process, so its result is polled; after the time limit the
        // open below fails the test.
        while (!QFile::exists(out) && !t.hasExpired(testsupport::kWarteGrenzeMs))
            QThread::msleep(50);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Skipping empty parts drops the piece after the last newline; an empty argument would
        // vanish the same way.
        EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts), c.expectedArgs);
        EXPECT_FALSE(QFile::exists(progDir + "BOESE"));
    }
}

// The import runs with the main connection closed and the window locked; the window opens the
// connection again in every case and ends the program, after saying why, when it cannot.
TEST_F(MainTest, ImportCommandsCloseTheConnectionLockTheWindowAndReopenInEveryCase) {
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    bool gesperrt = false, getrennt = false;
    TImportKontext gesehen;
    int quelle = 0;
    // Stands in for the import and notes the window's state while the command is running; the
    // checks follow after ClickNav returns.
    DialogAufrufe().DatenImport = [&](int iSource, TImportKontext& k) {
        quelle = iSource;
        gesperrt =
            !Main->dxNavBarMain->isEnabled() && !Main->HausCBox->isEnabled() && !Main->cxGrid1->isEnabled();
        getrennt = !Main_DM->IBDatabase1.Connected();
        gesehen = k;
        // Changes the house name over a connection of its own, so that the selector can show later
        // whether the data was read again.
        maintest::Direct d(k.dbName);
        d.exec("update OBJEKTE set OBEZ = 'Importiert' where ONR = 997");
        d.db.Close();
        // the import's own connection could not be closed
        return false;
    };
    ClickNav("Hilfe / Service", "Datenimport aus älteren Versionen");
    // The command for older versions passes 2, the one for the trial version 1.
    EXPECT_EQ(quelle, 2);
    EXPECT_TRUE(gesperrt);
    EXPECT_TRUE(getrennt);
    EXPECT_EQ(gesehen.dbName, dataFile());
    EXPECT_EQ(gesehen.iAktObj, 997);
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_TRUE(Main->dxNavBarMain->isEnabled());
    // The new name proves that the houses were reloaded after reconnecting, although the import
    // returned false.
    EXPECT_TRUE(Main->HausCBox->currentText().contains("Importiert"))
        << Main->HausCBox->currentText().toStdString();

    // the database file gone meanwhile: the reason, then the end of the program
    DialogAufrufe().DatenImport = [&](int iSource, TImportKontext&) {
        quelle = iSource;
        // The file is renamed while the main connection is closed, so reopening finds no database
        // even though the import reports success.
        return QFile::rename(dataFile(), dataFile() + ".weg");
    };
    boxes.clear();
    ClickNav("Hilfe / Service", "Datenimport aus Testversion");
    EXPECT_EQ(quelle, 1);
    ASSERT_EQ(boxes.count(), 2) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith("Verbindung zur Datenbank")) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("wurde nicht gefunden")) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(
        boxes.texts()[1].startsWith("Ohne Verbindung zur Datenbank kann Tarvion nicht weiterarbeiten"));
    EXPECT_FALSE(Main->bStartOK);
    // The lambda refers to locals of this test, so it must not stay in the shared hook after the
    // test ends.
    DialogAufrufe().DatenImport = {};
    ASSERT_TRUE(QFile::rename(dataFile() + ".weg", dataFile()));
}

} // namespace
