// The network set-up dialog run for real: address entry, checks of address and folder, the port test
// against a port nothing listens on, the first set-up and the edit mode; with the test server
// (tests/firebird-server.sh) a correct folder connects.

#include "DialogEnv.h"
#include "Lib/Constants.h"
#include "core/mMain_Datamod.h"
#include "core/mNetzIniDlg.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestDb.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

// Used for two situations: the hint mNeu(true) shows on opening, and the status line after a
// failed connection in the first set-up.
const QString kPruefen =
    QStringLiteral("Bitte überprüfen Sie die Verbindungsdaten und versuchen Sie es erneut.");
// Expected for a relative path, a Windows path, blanks and "/" alone.
const QString kPfadFehler =
    QStringLiteral("Bitte den Installationsordner als absoluten Pfad in der Form \"/Ordner\" "
                   "eingeben, z. B. /srv/tarvion.");

// A local port nothing listens on.
QString FreierPort() {
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    // Port 0 in listen() lets the system choose a free port. The number has to be read before
    // close(), because serverPort() returns 0 once the server no longer listens.
    const quint16 port = s.serverPort();
    s.close();
    return QString::number(port);
}

// Adds a new dialog for each test to the core's globals, with helpers to fill its fields, read the
// status line and its colour, and look into the START section of the settings file.
class NetzIni : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Has to be set before the dialog is built. With true it asks for address and folder;
        // LocalPcSetsItsWayOfWorkingAndThePort sets it to false and builds the dialog again.
        Vars->bServer = true;
        dlg = std::make_unique<TmNetzIniDlg>();
    }
    void TearDown() override {
        dlg.reset();
        DialogTest::TearDown();
    }
    // Reports a missing field by its name, since the tests put some of the names together from a
    // number.
    QLineEdit* Feld(const QString& name) {
        auto* w = dlg->findChild<QLineEdit*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* Knopf(const char* name) { return dlg->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QLabel* Status() { return dlg->findChild<QLabel*>(QStringLiteral("lblStatus")); }
    // The dialog tells failure from success by the text colour, red or green, so the tests read it
    // from the label's palette.
    QColor StatusFarbe() { return Status()->palette().color(QPalette::WindowText); }
    // setText() also puts in what typing refuses, such as "1a" or "0001", so the check behind the
    // buttons gets to see it. A list with fewer than four parts leaves the remaining fields empty.
    void Eintragen(const QStringList& teile, const QString& pfad) {
        for (int i = 0; i < 4; ++i)
            Feld(QStringLiteral("edIP%1").arg(i + 1))->setText(teile.value(i));
        Feld(QStringLiteral("edPfad"))->setText(pfad);
    }
    // "<fehlt>" shows that the key was not stored, which is what the tests of failed or cancelled
    // entries look for.
    QString Ini(const char* key) {
        return TIniFile(TarvionIniDatei())
            .ReadString(QStringLiteral("START"), QString::fromLatin1(key), "<fehlt>");
    }
    void IniSchreiben(const QString& ip, const QString& pfad) {
        TIniFile ini(TarvionIniDatei());
        ini.WriteString(QStringLiteral("START"), QStringLiteral("DBIP"), ip);
        ini.WriteString(QStringLiteral("START"), QStringLiteral("DBPath"), pfad);
    }
    std::unique_ptr<TmNetzIniDlg> dlg;
    // Created with the fixture and so in place before the dialog is built; its count covers the
    // whole test.
    TMsgDlgRecorder boxen;
};

TEST_F(NetzIni, WrongAddressPartsAndFoldersAreReportedBeforeAnyConnection) {
    // A part is one to three digits with a value up to 255: "0001" is refused although its value
    // is 1, while "001" passes in the next test. The messages stand in the order of the fields,
    // one on each line, and the focus goes to the first wrong field: with parts 2 and 4 wrong it
    // is edIP2.
    struct Fall {
        QStringList teile;
        QString pfad;
        QStringList fehler;
        const char* fokus;
    } faelle[] = {
        {{"192", "300", "2", ""},
         "/srv/tarvion",
         {"Teil 2 der IP-Adresse muss eine Zahl von 0 bis 255 sein.", "Teil 4 der IP-Adresse fehlt."},
         "edIP2"},
        {{"1a", "0", "0", "1"},
         "/srv/tarvion",
         {"Teil 1 der IP-Adresse muss eine Zahl von 0 bis 255 sein."},
         "edIP1"},
        {{"10", "0001", "0", "1"},
         "/srv/tarvion",
         {"Teil 2 der IP-Adresse muss eine Zahl von 0 bis 255 sein."},
         "edIP2"},
        {{"10", "0", "256", "1"},
         "/srv/tarvion",
         {"Teil 3 der IP-Adresse muss eine Zahl von 0 bis 255 sein."},
         "edIP3"},
        // A folder that is not an absolute path of the server is refused.
        {{"10", "0", "0", "1"}, "srv/tarvion", {kPfadFehler}, "edPfad"},
        {{"10", "0", "0", "1"}, "C:\\Tarvion 26", {kPfadFehler}, "edPfad"},
        {{"10", "0", "0", "1"}, "   ", {kPfadFehler}, "edPfad"},
        {{"10", "0", "0", "1"}, "/", {kPfadFehler}, "edPfad"},
        {{"", "0", "0", "1"}, "Daten", {"Teil 1 der IP-Adresse fehlt.", kPfadFehler}, "edIP1"},
    };
    // Shown without exec(), so the loop can click and read the same open dialog case after case.
    // Each click has to replace the text and the focus of the case before.
    dlg->show();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.pfad.toStdString() + " " + f.teile.join('.').toStdString());
        Eintragen(f.teile, f.pfad);
        QTest::mouseClick(Knopf("TestBtn"), Qt::LeftButton);
        EXPECT_EQ(Status()->text(), f.fehler.join('\n'));
        EXPECT_TRUE(Status()->isVisibleTo(dlg.get()));
        EXPECT_EQ(StatusFarbe(), QColor(Qt::red));
        // focusWidget() of the dialog names the child that holds the focus within this window,
        // even when the window is not the active one.
        EXPECT_EQ(dlg->focusWidget(), Feld(QString::fromLatin1(f.fokus)));
    }
    // Wrong entries are reported in the status line alone, without a message box.
    EXPECT_EQ(boxen.count(), 0);
}

TEST_F(NetzIni, ClosedPortIsReportedWithTheCleanedAddress) {
    const QString port = FreierPort();
    dlg->show();
    Eintragen({"127", "000", "000", "001"}, "  /srv/tarvion  ");
    // With the preset port selected, the typed digits replace it instead of being added to it.
    Feld("edPort")->selectAll();
    QTest::keyClicks(Feld("edPort"), port);
    QTest::mouseClick(Knopf("TestBtn"), Qt::LeftButton);
    const QString erwartet =
        "Der Server-PC 127.0.0.1 ist auf Port " + port +
        " nicht erreichbar.\nBitte prüfen Sie die IP-Adresse, ob der Server-PC eingeschaltet ist "
        "und ob die Firewall den Port freigibt.\n";
    EXPECT_TRUE(Status()->text().startsWith(erwartet)) << Status()->text().toStdString();
    EXPECT_GT(Status()->text().size(), erwartet.size()); // the socket's own reason follows
    EXPECT_EQ(StatusFarbe(), QColor(Qt::red));
    EXPECT_EQ(Feld("edPfad")->text(), "/srv/tarvion");
    // After a failed check both buttons have to work again, so the entry can be corrected and
    // tried once more.
    EXPECT_TRUE(Knopf("OKBtn")->isEnabled());
    EXPECT_TRUE(Knopf("TestBtn")->isEnabled());
    // Null means that no override cursor is left, so one set during the check has been restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(NetzIni, FirstSetUpWithAClosedPortWarnsAndStaysOpen) {
    // Set before mNeu() runs, so the attempt goes to a port that refuses the connection.
    dlg->sFBPort = FreierPort();
    bool offen = false;
    QString status;
    const int r = Modal(
        *dlg, [&] { return dlg->mNeu(false); },
        [&] {
            // In the first set-up there is no separate test; the OK button, here named
            // "V&erbinden", checks and connects in one step.
            EXPECT_FALSE(Knopf("TestBtn")->isVisible());
            EXPECT_EQ(dlg->windowTitle(), "Netzwerkverbindung zum Tarvion Server-PC aufbauen");
            EXPECT_EQ(Knopf("OKBtn")->text(), "V&erbinden");
            Eintragen({"127", "0", "0", "1"}, "/srv/tarvion");
            QTest::mouseClick(Knopf("OKBtn"), Qt::LeftButton);
            // State and text are taken before the click on Cancel, which closes the dialog.
            offen = dlg->isVisible();
            status = Status()->text();
            QTest::mouseClick(Knopf("CancelBtn"), Qt::LeftButton);
        });
    EXPECT_TRUE(offen);
    // The reason goes into a warning box here and the status line holds just the general request.
    // With the test button the reason stands in the status line itself.
    EXPECT_EQ(status, kPruefen);
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_EQ(boxen.last().Type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(boxen.last().Text.startsWith("Der Server-PC 127.0.0.1 ist auf Port " + dlg->sFBPort))
        << boxen.last().Text.toStdString();
    EXPECT_EQ(r, mrCancel);
    // A failed attempt stores no address and leaves the program's database closed.
    EXPECT_EQ(Ini("DBIP"), "<fehlt>");
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
}

TEST_F(NetzIni, StoredValuesAndTheHintLine) {
    // hinweis asks for the general hint, and without it the line stays hidden. A stored address
    // that lacks a part is not used in pieces: "10.0.0" leaves the four fields empty, and its own
    // message takes the place of the hint. The folder is filled in regardless.
    struct Fall {
        QString ip;
        bool hinweis;
        QString status;
        QStringList teile;
    } faelle[] = {
        {"", true, kPruefen, {"", "", "", ""}},
        {"", false, "", {"", "", "", ""}},
        {"10.0.0.5", true, kPruefen, {"10", "0", "0", "5"}},
        {"10.0.0", true, "Gespeicherte IP-Adresse ist ungültig, bitte neu eingeben.", {"", "", "", ""}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.ip.toStdString());
        IniSchreiben(f.ip, "/srv/tarvion");
        // Built anew after the file is written, so no field keeps a value from the case before.
        dlg = std::make_unique<TmNetzIniDlg>();
        QString status, pfad;
        QStringList teile;
        bool sichtbar = true;
        Modal(
            *dlg, [&] { return dlg->mNeu(f.hinweis); },
            [&] {
                status = Status()->text();
                sichtbar = Status()->isVisible();
                for (int i = 1; i <= 4; ++i)
                    teile << Feld(QStringLiteral("edIP%1").arg(i))->text();
                pfad = Feld("edPfad")->text();
            });
        EXPECT_EQ(status, f.status);
        // An empty status means the label is not shown at all.
        EXPECT_EQ(sichtbar, !f.status.isEmpty());
        EXPECT_EQ(teile, f.teile);
        EXPECT_EQ(pfad, "/srv/tarvion");
    }
}

// The connection error the dialog was opened for is shown whole below the hint, however long it is.
TEST_F(NetzIni, FirstSetUpShowsTheConnectionErrorWhole) {
    // The run of 120 letters has no blank to wrap at, so the label has to cope with a long word as
    // well as with many lines.
    const QString pfad = "/srv/" + QString(120, 'x') + "/Daten/TARVION.FDB";
    const QString fehler = "Verbindung zur Datenbank 192.168.0.10/3060:" + pfad +
                           " nicht möglich.\r\rUnable to complete network request to host \"192.168.0.10\".\r"
                           "- in der Firewall wurde der Port 3060 des Firebird nicht freigegeben\r"
                           "- die vorhandene Firebird-Installation ist fehlerhaft und muss neu installiert "
                           "werden\rhttps://www.tarvion.de/blog/allgemein/verbindung-datenbank/";
    QString status;
    bool ganz = false;
    Modal(
        *dlg, [&] { return dlg->mNeu(true, fehler); },
        [&] {
            QLabel* l = Status();
            status = l->text();
            // Lets the pending layout and resize events run first; without this the sizes below
            // could still be those from before the layout.
            QApplication::processEvents();
            // The label's rectangle in the coordinates of the dialog, needed to compare it with
            // the dialog's own rectangle.
            const QRect imFenster(l->mapTo(dlg.get(), QPoint(0, 0)), l->size());
            // Whole means three things: high enough for the wrapped text at the present width, at
            // least as wide as the label's minimum, and with its rectangle inside the dialog.
            ganz = l->isVisible() && l->height() >= l->heightForWidth(l->width()) &&
                   l->width() >= l->minimumSizeHint().width() && dlg->rect().contains(imFenster);
        });
    QString erwartet = fehler;
    // The error text separates its lines with \r, while the label has to show \n. The double \r
    // after the first sentence becomes an empty line.
    erwartet.replace('\r', '\n');
    EXPECT_EQ(status,
              "Bitte überprüfen Sie die Verbindungsdaten und versuchen Sie es erneut.\n\n" + erwartet);
    EXPECT_TRUE(ganz) << "the status line is cut off";
}

TEST_F(NetzIni, TypingMovesThroughTheAddressParts) {
    dlg->show();
    // After two digits a third may still follow, so the focus has to stay.
    QTest::keyClicks(Feld("edIP1"), "19");
    // Pending events run before each look at the focus, so a move that was queued counts too.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->focusWidget(), Feld("edIP1"));
    QTest::keyClicks(Feld("edIP1"), "2");
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->focusWidget(), Feld("edIP2")); // after the third digit
    // QTest sends the keys straight to edIP1, although the focus is already on edIP2, so the full
    // field itself has to refuse them.
    QTest::keyClicks(Feld("edIP1"), "3x");
    EXPECT_EQ(Feld("edIP1")->text(), "192"); // a fourth digit and letters are refused
    QTest::keyClick(Feld("edIP1"), Qt::Key_Backspace);
    EXPECT_EQ(Feld("edIP1")->text(), "19");

    // A point moves on and is not taken.
    QTest::keyClicks(Feld("edIP2"), "1.");
    QCoreApplication::processEvents();
    EXPECT_EQ(Feld("edIP2")->text(), "1");
    EXPECT_EQ(dlg->focusWidget(), Feld("edIP3"));
    // The last part keeps the focus.
    Feld("edIP4")->setFocus();
    // Neither the third digit nor the point may move the focus from the last part to the folder.
    QTest::keyClicks(Feld("edIP4"), "255.");
    QCoreApplication::processEvents();
    EXPECT_EQ(Feld("edIP4")->text(), "255");
    EXPECT_EQ(dlg->focusWidget(), Feld("edIP4"));
}

TEST_F(NetzIni, PastedAddressFillsAllParts) {
    dlg->show();
    // The blanks around the address must not end up in the first or last part. After a complete
    // address the focus goes on to the folder, the next thing to enter.
    QApplication::clipboard()->setText(" 10.0.0.5 ");
    Feld("edIP1")->paste();
    QCoreApplication::processEvents();
    EXPECT_EQ(Feld("edIP1")->text(), "10");
    EXPECT_EQ(Feld("edIP2")->text(), "0");
    EXPECT_EQ(Feld("edIP3")->text(), "0");
    EXPECT_EQ(Feld("edIP4")->text(), "5");
    EXPECT_EQ(dlg->focusWidget(), Feld("edPfad"));

    // Not four parts: nothing is distributed.
    Feld("edIP2")->clear();
    QApplication::clipboard()->setText("1.2.3");
    Feld("edIP2")->paste();
    QCoreApplication::processEvents();
    // The pasted text stays whole in the field it went into, and edIP3 still holds the 0 from the
    // first paste.
    EXPECT_EQ(Feld("edIP2")->text(), "1.2.3");
    EXPECT_EQ(Feld("edIP3")->text(), "0");
}

TEST_F(NetzIni, EnterRunsTheCheckAndEscapeCancels) {
    QString status;
    const int r = Modal(
        *dlg, [&] { return dlg->mNeu(false); },
        [&] {
            // Return in a field starts the same check as the button. The address is still empty,
            // so the message about part 1 proves that it ran.
            QTest::keyClick(Feld("edPfad"), Qt::Key_Return);
            status = Status()->text();
            // The key goes to a button and not to the dialog, so Escape has to work from a child
            // widget too.
            QTest::keyClick(Knopf("CancelBtn"), Qt::Key_Escape);
        });
    EXPECT_TRUE(status.startsWith("Teil 1 der IP-Adresse fehlt.")) << status.toStdString();
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(boxen.count(), 0);
}

TEST_F(NetzIni, EditModeCaptionsAndCancelStoreNothing) {
    IniSchreiben("10.0.0.5", "/srv/tarvion");
    const int r = Modal(
        *dlg, [&] { return dlg->mBearbeiten(); },
        [&] {
            EXPECT_EQ(dlg->windowTitle(), "Netzwerkverbindung bearbeiten");
            EXPECT_EQ(Knopf("OKBtn")->text(), "&Speichern");
            EXPECT_EQ(Knopf("OKBtn")->toolTip(), "Speichern");
            EXPECT_TRUE(Knopf("TestBtn")->isVisible());
            // Changed but not saved: the actions end without a click on OK, Modal rejects the
            // dialog, and the file has to keep the old folder.
            Feld("edPfad")->setText("/srv/anders");
        });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(Ini("DBPath"), "/srv/tarvion");
    EXPECT_EQ(boxen.count(), 0);
}

// On the PC with the data the dialog sets its way of working and the port in the deployment settings.
TEST_F(NetzIni, LocalPcSetsItsWayOfWorkingAndThePort) {
    const QString datei = iniDir.path() + "/deployment.ini";
    // The file holds a user name alone, so the dialog has to show its defaults for the rest,
    // "Einzelplatz" and port 3060.
    TIniFile(datei).WriteString("Zugang", "FirebirdUsername", "SYSDBA");
    // Readable for the owner alone from the start, so the check below shows that saving the
    // settings does not open the file to others.
    QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TConstants::SetDeploymentFile(datei);
    Vars->bServer = false;
    // Replaces the dialog of SetUp, which was built with bServer true and shows the network
    // fields.
    dlg = std::make_unique<TmNetzIniDlg>();
    auto* betrieb = dlg->findChild<QComboBox*>("cbBetrieb");
    ASSERT_NE(betrieb, nullptr);
    QString falsch;
    const int r = Modal(
        *dlg, [&] { return dlg->mBearbeiten(); },
        [&] {
            EXPECT_FALSE(Feld("edIP1")->isVisible());
            EXPECT_FALSE(Feld("edPfad")->isVisible());
            EXPECT_FALSE(Knopf("TestBtn")->isVisible());
            EXPECT_TRUE(betrieb->isVisible());
            EXPECT_EQ(betrieb->currentText(), "Einzelplatz");
            EXPECT_EQ(Feld("edPort")->text(), "3060");
            Feld("edPort")->selectAll();
            // 70000 lies above 65535, so the first OK just writes the message and leaves the
            // dialog open. The second one, with 3070, accepts and stores.
            QTest::keyClicks(Feld("edPort"), "70000");
            QTest::mouseClick(Knopf("OKBtn"), Qt::LeftButton);
            falsch = Status()->text();
            Feld("edPort")->selectAll();
            QTest::keyClicks(Feld("edPort"), "3070");
            betrieb->setCurrentText("Server-PC");
            QTest::mouseClick(Knopf("OKBtn"), Qt::LeftButton);
        });
    EXPECT_EQ(falsch, "Der Port muss eine Zahl von 1 bis 65535 sein.");
    EXPECT_EQ(r, mrOk);
    EXPECT_TRUE(TConstants::ServerPC());
    EXPECT_EQ(TConstants::FirebirdPort(), "3070");
    EXPECT_EQ(QFileInfo(datei).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Way of working and port go into the deployment settings; no server address is written to the
    // settings file on this PC.
    EXPECT_EQ(Ini("DBIP"), "<fehlt>");
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_EQ(boxen.last().Text, "Die Einstellungen werden erst nach einem Neustart des Programms gültig.");
    // The file disappears with the temporary folder, so the program must not go on pointing to it
    // after this test.
    TConstants::SetDeploymentFile(QString());
}

// ---- with the test server ------------------------------------------------------------------------

class NetzIniServer : public NetzIni {
protected:
    // A failed ASSERT, FAIL or GTEST_SKIP ends this function early. GoogleTest then leaves out the
    // test body but still calls TearDown.
    void SetUp() override {
        NetzIni::SetUp();
        TARVION_NEEDS_TEST_SERVER();
        // The server's user and port as the deployment settings of this run.
        const QString datei = iniDir.path() + "/deployment.ini";
        TIniFile d(datei);
        d.WriteString("Zugang", "FirebirdUsername", qEnvironmentVariable("TARVION_TEST_FB_USER"));
        d.WriteString("Zugang", "FirebirdPasswordBK", qEnvironmentVariable("TARVION_TEST_FB_PASSWORD"));
        d.WriteString("Netzwerk", "Port", qEnvironmentVariable("TARVION_TEST_FB_PORT"));
        QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TConstants::SetDeploymentFile(datei);
        // The dialog from NetzIni::SetUp was built before the deployment file was switched, so it
        // is built again with the settings of the test server.
        dlg = std::make_unique<TmNetzIniDlg>();
        // With different ports the dialog could not reach the test server. Where the server is
        // required this counts as a failure, elsewhere the test is skipped.
        if (qEnvironmentVariable("TARVION_TEST_FB_PORT") != dlg->sFBPort) {
            if (testsupport::TestServerRequired())
                FAIL() << "the test server must listen on the program's port";
            GTEST_SKIP() << "the test server does not listen on the program's port";
        }
        // A program folder as the server sees it, with both databases below Daten/, open to the server's
        // user as the set-up leaves them.
        ASSERT_TRUE(server.isValid());
        ASSERT_TRUE(QDir(server.path()).mkdir("Daten"));
        for (const char* name : {"TARVION.FDB", "BERICHTE.FDB"}) {
            // The tests work on copies, so the built databases stay as they are for other tests.
            ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(name), server.path() + "/Daten/" + name));
            testsupport::GrantAll(server.path() + "/Daten/" + name,
                                  qEnvironmentVariable("TARVION_TEST_FB_USER"));
        }
    }
    void TearDown() override {
        // Open work is rolled back before the connections are closed, and both are closed before
        // the base destroys the core. The folder with the database files is deleted later still,
        // with the member server.
        if (Main_DM) {
            if (Main_DM->IBTransaction1.InTransaction()) Main_DM->IBTransaction1.Rollback();
            Main_DM->IBDatabase1.Close();
            Main_DM->IBDatabaseBerichte.Close();
        }
        TConstants::SetDeploymentFile(QString());
        NetzIni::TearDown();
    }
    QTemporaryDir server;
};

TEST_F(NetzIniServer, EditModeTestsTheFolderAndStoresAWorkingConnection) {
    QString gut, falsch;
    QColor farbe;
    const int r = Modal(
        *dlg, [&] { return dlg->mBearbeiten(); },
        [&] {
            // This folder exists and is an absolute path, so it passes the check of the entries,
            // but it has no Daten folder with the databases. The failure therefore comes from
            // opening the database.
            Eintragen({"127", "0", "0", "1"}, iniDir.path());
            QTest::mouseClick(Knopf("TestBtn"), Qt::LeftButton);
            falsch = Status()->text();
            // The same open dialog is used again: the second test has to replace the red error
            // with the green success text.
            Eintragen({"127", "0", "0", "1"}, server.path());
            QTest::mouseClick(Knopf("TestBtn"), Qt::LeftButton);
            gut = Status()->text();
            farbe = StatusFarbe();
            QTest::mouseClick(Knopf("OKBtn"), Qt::LeftButton);
        });
    EXPECT_TRUE(
        falsch.startsWith("Keine Verbindung zum Server möglich. Bitte IP-Adresse und Installationsordner "
                          "prüfen.\n"))
        << falsch.toStdString();
    EXPECT_EQ(gut, "Die Verbindung zum Server wurde erfolgreich geprüft.");
    EXPECT_EQ(farbe, QColor(0, 0x80, 0));
    EXPECT_EQ(r, mrOk);
    // The address is put together from the four fields, and the folder is stored without the Daten
    // part.
    EXPECT_EQ(Ini("DBIP"), "127.0.0.1");
    EXPECT_EQ(Ini("DBPath"), server.path());
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_EQ(boxen.last().Text, "Die Einstellungen werden erst nach einem Neustart des Programms gültig.");
    // Editing only stores; the program's connection stays as it was.
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
}

TEST_F(NetzIniServer, FirstSetUpOpensTheProgramsConnection) {
    const int r = Modal(
        *dlg, [&] { return dlg->mNeu(true); },
        [&] {
            // The slash at the end is entered on purpose: the database name must have a single
            // slash before Daten, while DBPath keeps the folder as it was typed.
            Eintragen({"127", "0", "0", "1"}, server.path() + "/");
            QTest::mouseClick(Knopf("OKBtn"), Qt::LeftButton);
        });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_TRUE(Main_DM->IBDatabaseBerichte.Connected());
    // Firebird's form for a remote database, host/port:path, where the path is the one the server
    // sees.
    EXPECT_EQ(Main_DM->IBDatabase1.DatabaseName, "127.0.0.1/" + qEnvironmentVariable("TARVION_TEST_FB_PORT") +
                                                     ":" + server.path() + "/Daten/TARVION.FDB");
    EXPECT_EQ(Ini("DBIP"), "127.0.0.1");
    EXPECT_EQ(Ini("DBPath"), server.path() + "/");
}

} // namespace
