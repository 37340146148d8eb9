// The connection routine, the folder name of a workstation, closing the main connection, the port test,
// the service log and the start of a workstation through the Firebird server.

#include "core/mNetzIniDlg.h"
#include "tests/core_main/MainEnv.h"
#include "tests/support/Warten.h"

#include <functional>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

using maintest::Direct;
using maintest::MainTest;

// Checks how the program locates and opens its two Firebird databases, what it tells the user when
// that fails, and how the start behaves on a single PC, a workstation and a server PC. The tests
// either call Create() and then the routines of Vars directly, or run a whole start through
// Start() or Main->show() and read its outcome from StartAbgeschlossen(), the recorded message
// boxes and the connections of Main_DM. Files, INI entries and credentials have to be in place
// before the start or connection that uses them. Tests marked TARVION_NEEDS_TEST_SERVER take the
// server's login data from environment variables.
TEST_F(MainTest, DatabaseFolderOfAWorkstation) {
    Create();
    // The form of the path decides the result, since the address is the same in each row. A path
    // with slashes gets "/Daten/", a drive-letter path gets "\daten\" in lower case, and a
    // separator already at the end is not doubled. An empty path gives an empty name, without even
    // the host prefix.
    struct Case {
        const char* ip;
        const char* path;
        const char* expected;
    } cases[] = {
        {"192.168.0.10", "", ""},
        {"192.168.0.10", "/srv/data", "192.168.0.10/3060:/srv/data/Daten/"},
        {"192.168.0.10", "/srv/data/", "192.168.0.10/3060:/srv/data/Daten/"},
        {"192.168.0.10", "C:\\Programme\\Tarvion", "192.168.0.10/3060:C:\\Programme\\Tarvion\\daten\\"},
        {"192.168.0.10", "C:\\Programme\\Tarvion\\", "192.168.0.10/3060:C:\\Programme\\Tarvion\\daten\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vars->mDatenbankVerzeichnis(c.ip, c.path), QString::fromUtf8(c.expected)) << c.path;
        // mBuildPath must leave in sDatabaseName the same text that mDatenbankVerzeichnis returns.
        // Here that is still a folder without a file name.
        Vars->mBuildPath(c.ip, c.path);
        EXPECT_EQ(Vars->sDatabaseName, QString::fromUtf8(c.expected)) << c.path;
    }
}

// The steps build on each other: each one starts with the connections as the step before left
// them, so their order matters.
TEST_F(MainTest, ConnectionRoutineOpensBothDatabasesOrExplainsWhy) {
    Create();
    const QString folder = progDir + "Daten/";
    QString sFehler;
    // With false as first argument the files are opened by their plain path; address and port are
    // passed but do not show up in the database names below. Result 1 means that both databases
    // are open, and everything after this needs them, hence the ASSERT.
    ASSERT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 1)
        << sFehler.toStdString();
    EXPECT_EQ(Vars->sDatabaseName, folder + "TARVION.FDB");
    EXPECT_EQ(Main_DM->IBDatabaseBerichte.DatabaseName, folder + "BERICHTE.FDB");
    // With this connection character set Firebird converts column text to UTF-8 for the client,
    // which the umlaut check below depends on.
    EXPECT_EQ(Main_DM->IBDatabase1.Param("lc_ctype"), "UTF8");
    // Text in WIN1252 arrives as it is.
    Direct(dataFile()).exec("update OBJEKTE set OBEZ = 'Größe ÄÖÜ' where ONR = 997");
    // The text was written through a separate connection and is read back through the program's
    // own, so the conversion on that way is what gets tested.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL("select OBEZ from OBJEKTE where ONR = 997");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "Größe ÄÖÜ");
    q.Close();

    // A pending change is committed when the main connection is closed; a second close is fine.
    Main_DM->IBDatabase1.ExecuteImmediate("update OBJEKTE set OBEZ = 'Geschlossen' where ONR = 997",
                                          &Main_DM->IBTransaction1);
    EXPECT_TRUE(Vars->MainDBDisconnect());
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
    // Closing the main connection must leave the reports connection alone.
    EXPECT_TRUE(Main_DM->IBDatabaseBerichte.Connected());
    EXPECT_TRUE(Vars->MainDBDisconnect());
    // This reads through a connection of its own, which sees committed data only. "Geschlossen"
    // therefore proves the commit and not just the pending change.
    EXPECT_EQ(Direct(dataFile()).scalar("select OBEZ from OBJEKTE where ONR = 997").toString(),
              "Geschlossen");

    // The reports database is missing: result 0, the main connection stays open.
    QFile::rename(folder + "BERICHTE.FDB", folder + "BERICHTE.ALT");
    sFehler.clear();
    EXPECT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 0);
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    // The reports connection was still open from the first step, so this also shows that the
    // routine gives up the old connection instead of keeping it.
    EXPECT_FALSE(Main_DM->IBDatabaseBerichte.Connected());
    // The heading names the main database although only the reports file is missing; the real
    // cause follows after the two carriage returns.
    EXPECT_TRUE(sFehler.startsWith("Verbindung zur Datenbank " + folder + "TARVION.FDB nicht möglich.\r\r"));
    EXPECT_TRUE(sFehler.contains("Die Datenbankdatei \"" + folder + "BERICHTE.FDB\" wurde nicht gefunden."))
        << sFehler.toStdString();
    EXPECT_FALSE(sFehler.contains("Firewall")) << sFehler.toStdString();

    // A server that does not answer: result 0 with the full name, both connections closed.
    QTcpServer closed;
    // Listening on a port chosen by the system and closing it again gives a number on which
    // nothing listens. On the local host such a connection is refused at once, so the test does
    // not wait for a time limit.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    const QString remote = "127.0.0.1/" + port + ":" + folder;
    sFehler.clear();
    EXPECT_EQ(Vars->mConnectToDataBase(true, remote, "127.0.0.1", port, sFehler), 0);
    // The main connection was open before this call, so a failed attempt must also close what was
    // there.
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
    EXPECT_TRUE(sFehler.startsWith("Verbindung zur Datenbank " + remote + "TARVION.FDB nicht möglich."))
        << sFehler.toStdString();
    // A server that does not answer is named with its address and port; only a network failure names
    // the firewall, and never a broken installation.
    EXPECT_TRUE(sFehler.contains("nicht möglich.\r\rDer Server-PC 127.0.0.1 antwortet nicht auf Port " +
                                 port + ": der Firebird-Server dort läuft nicht"))
        << sFehler.toStdString();
    EXPECT_TRUE(sFehler.contains("Firewall")) << sFehler.toStdString();
    EXPECT_FALSE(sFehler.contains("neu installiert")) << sFehler.toStdString();
    EXPECT_TRUE(sFehler.endsWith("\r" + sTarvionHilfeDatenbank)) << sFehler.toStdString();
    EXPECT_TRUE(sTarvionHilfeDatenbank.endsWith("blog/allgemein/verbindung-datenbank/"));
    // The password is never part of the text.
    WriteDeployment("SYSDBA", "Geheim123");
    // The window is built anew after the credentials were written, so that the next attempt is
    // made with the password in place.
    delete Main;
    Main = new TMain();
    Vars->mConnectToDataBase(true, remote, "127.0.0.1", port, sFehler);
    EXPECT_FALSE(sFehler.contains("Geheim123"));
}

namespace {

// Keeps a database attached from another process until destroyed.
class OtherProgram {
public:
    // A started process does not yet hold the file, so the constructor waits until the query's
    // answer comes back. The input channel stays open afterwards; isql keeps waiting for more
    // commands and so stays attached.
    explicit OtherProgram(const QString& file) {
        isql.start("isql-fb", {"-q", "-user", "SYSDBA", file});
        isql.waitForStarted(testsupport::kWarteGrenzeMs);
        isql.write("select 'ANGEMELDET' from rdb$database;\n");
        QElapsedTimer t;
        t.start();
        // Reads in slices of 200 ms up to the safety cap. When the cap runs out the constructor
        // returns normally and attached() is false, which is why callers must check it first.
        while (!out.contains("ANGEMELDET") && !t.hasExpired(testsupport::kWarteGrenzeMs)) {
            isql.waitForReadyRead(200);
            out += isql.readAll();
        }
    }
    ~OtherProgram() {
        // The end of its input makes isql quit and let go of the database; kill is only for a
        // process that hangs. The second wait makes sure that a killed process is really gone
        // before the QProcess is destroyed, and returns at once when it had already ended.
        isql.closeWriteChannel();
        if (!isql.waitForFinished(testsupport::kWarteGrenzeMs)) isql.kill();
        isql.waitForFinished(testsupport::kWarteGrenzeMs);
    }
    bool attached() const { return out.contains("ANGEMELDET"); }

private:
    QProcess isql;
    QByteArray out;
};

} // namespace

// Each fault of the local database file gets the message that names its cause, never the firewall.
TEST_F(MainTest, FileFaultsOfTheLocalDatabaseAreNamed) {
    Create();
    const QString folder = progDir + "Daten/";
    const QString file = folder + "TARVION.FDB";
    // The whole file is read before the first fault replaces it; the truncated and the read-only
    // case and the recovery at the end are made from these bytes.
    const QByteArray original = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The old file is removed first because an earlier case may have left it read-only. A failing
    // ASSERT in here leaves only the lambda, not the test.
    auto write = [&](const QByteArray& bytes) {
        QFile::remove(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const QString beschaedigt = "Die Datenbankdatei \"" + file +
                                "\" ist beschädigt oder leer. Bitte spielen Sie eine Datensicherung zurück.";
    // prepare puts one fault in place of the database file, expected is the cause that must follow
    // the heading. An empty file, the first 20000 bytes of the real one and 64 KB of the letter x
    // all count as damaged and share one text.
    struct Fall {
        const char* name;
        std::function<void()> prepare;
        QString expected;
    } faelle[] = {
        {"leer", [&] { write({}); }, beschaedigt},
        {"abgeschnitten", [&] { write(original.left(20000)); }, beschaedigt},
        {"keine Datenbank", [&] { write(QByteArray(64 * 1024, 'x')); }, beschaedigt},
        {"Ordner",
         [&] {
             // A folder cannot be created while a file of that name exists.
             QFile::remove(file);
             QDir().mkpath(file);
         },
         "An der Stelle der Datenbankdatei \"" + file + "\" liegt ein Ordner."},
        {"schreibgeschützt",
         [&] {
             // The content is intact here, so only the missing write permission can be the cause.
             write(original);
             QFile::setPermissions(file, QFileDevice::ReadOwner);
         },
         "Tarvion darf die Datenbankdatei \"" + file + "\" nicht schreiben."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Clears away the folder that the "Ordner" case leaves, which QFile::remove cannot delete.
        // For a regular file this does nothing; there write() or the case itself removes it.
        QDir(file).removeRecursively();
        f.prepare();
        QString sFehler;
        EXPECT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 0);
        // Comparing from the start of the text makes sure that the cause comes directly after the
        // heading, with nothing in between.
        EXPECT_TRUE(
            sFehler.startsWith("Verbindung zur Datenbank " + file + " nicht möglich.\r\r" + f.expected))
            << sFehler.toStdString();
        EXPECT_FALSE(sFehler.contains("Firewall")) << sFehler.toStdString();
        EXPECT_FALSE(sFehler.contains("neu installiert")) << sFehler.toStdString();
        EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
    }

    // Another program has the file open.
    QDir(file).removeRecursively();
    write(original);
    {
        // The block limits how long the other program holds the file: its destructor has released
        // the database before the last connection attempt below.
        OtherProgram other(file);
        ASSERT_TRUE(other.attached());
        QString sFehler;
        EXPECT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 0);
        EXPECT_TRUE(sFehler.contains("Die Datenbankdatei \"" + file +
                                     "\" wird gerade von einem anderen Programm oder einer zweiten "
                                     "Tarvion-Sitzung benutzt."))
            << sFehler.toStdString();
        EXPECT_FALSE(sFehler.contains("Firewall"));
    }
    QString sFehler;
    // With the file intact and free again the same call succeeds, so none of the failures before
    // it left anything behind that blocks a connection.
    EXPECT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 1)
        << sFehler.toStdString();
}

// A wrong password of the server names the credentials file, not the firewall.
TEST_F(MainTest, WrongServerPasswordNamesTheCredentials) {
    TARVION_NEEDS_TEST_SERVER();
    // The wrong password has to be written before Create().
    WriteDeployment(qEnvironmentVariable("TARVION_TEST_FB_USER"), "falsch");
    Create();
    // Host and port of the real test server are part of this text; the separate address and port
    // arguments below are fixed values.
    const QString remote = qEnvironmentVariable("TARVION_TEST_FB_HOST") + "/" +
                           qEnvironmentVariable("TARVION_TEST_FB_PORT") + ":" + progDir + "Daten/";
    QString sFehler;
    EXPECT_EQ(Vars->mConnectToDataBase(true, remote, "127.0.0.1", "3060", sFehler), 0);
    EXPECT_TRUE(
        sFehler.contains("Benutzername oder Kennwort für den Firebird-Server sind falsch. Bitte "
                         "prüfen Sie die Zugangsdaten in der Datei deployment.ini im Programmordner."))
        << sFehler.toStdString();
    EXPECT_FALSE(sFehler.contains("Firewall"));
    // The message itself contains the word "falsch" ("sind falsch. Bitte"), so searching for the
    // password alone would always hit. The check looks for it at the end of a line.
    EXPECT_FALSE(sFehler.contains("falsch\r")) << "the password is never shown";
}

// The same port number is asked twice, so the only difference is whether something listens. The
// server never has to accept: the system completes the connection from the listen queue without a
// running event loop.
TEST_F(MainTest, PortTestConnectsOnlyToAListeningPort) {
    Create();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    EXPECT_TRUE(Vars->IsTCPPortAllowedEx(port, "127.0.0.1"));
    server.close();
    EXPECT_FALSE(Vars->IsTCPPortAllowedEx(port, "127.0.0.1"));
}

TEST_F(MainTest, ServiceLogKeepsTheLast200Lines) {
    Create();
    const QString file = docs.path() + "/Tarvion/service_datei.log";
    EXPECT_EQ(IniPfad, docs.path() + "/Tarvion/");
    Vars->mServiceLog("erste Zeile");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file begins with the three bytes of the UTF-8 byte order mark, which mid(3) cuts off
        // before the line is compared.
        const QByteArray all = f.readAll();
        EXPECT_TRUE(all.startsWith("\xEF\xBB\xBF"));
        const QString line = QString::fromUtf8(all.mid(3)).trimmed();
        // "dd.mm.yyyy hh:nn:ss" + two blanks + text.
        EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  erste Zeile$")
                        .match(line)
                        .hasMatch())
            << line.toStdString();
        // The time stamp takes 19 characters: 10 for the date, one blank and 8 for the time.
        const QDateTime stamp = QDateTime::fromString(line.left(19), "dd.MM.yyyy hh:mm:ss");
        EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 5);
    }
    // Together with "erste Zeile" this makes exactly 200 lines. The 201st then pushes out the
    // oldest, so the file must run from "Zeile 2" to "Zeile 201".
    for (int i = 2; i <= 200; ++i)
        Vars->mServiceLog(QString("Zeile %1").arg(i));
    Vars->mServiceLog("Zeile 201");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The byte order mark must still stand once at the start after lines were dropped. Splitting
    // at the line feed leaves an empty part after the last line, which is skipped so that the
    // count is right.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 200);
    EXPECT_TRUE(lines.first().endsWith("  Zeile 2"));
    EXPECT_TRUE(lines.last().endsWith("  Zeile 201"));

    // A log that cannot be written loses the line without an error.
    IniPfad = docs.path() + "/fehlt/nicht/da/";
    // The folder does not exist, and writing the log must not create it.
    Vars->mServiceLog("verloren");
    EXPECT_FALSE(QFileInfo::exists(IniPfad + "service_datei.log"));
}

namespace {

// Watches for the network set-up dialog while it lives: once the dialog is shown its status line is kept
// and the dialog is cancelled.
class SetupDialogWatch {
public:
    // A modal dialog runs its own event loop inside the call that opens it, so the test cannot act
    // until that call returns. The timer keeps firing in that loop and closes the dialog from
    // there. A watch must therefore exist before Main->show().
    SetupDialogWatch() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal window is open or when it is of another type, so
            // message boxes are left alone.
            auto* dlg = qobject_cast<TmNetzIniDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            seen = true;
            // The status is copied before the click, because the dialog may be gone afterwards.
            status = dlg->lblStatus->text();
            QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
        });
        timer.start();
    }
    QTimer timer;
    bool seen = false;
    QString status;
};

} // namespace

// A workstation: the data lie in the program folder of a server PC, reached through the server.
TEST_F(MainTest, WorkstationConnectsThroughTheServer) {
    TARVION_NEEDS_TEST_SERVER();
    const QString host = qEnvironmentVariable("TARVION_TEST_FB_HOST");
    const QString user = qEnvironmentVariable("TARVION_TEST_FB_USER");
    // The server PC's program folder.
    QTemporaryDir server;
    QDir().mkpath(server.path() + "/Daten");
    // The files are moved, not copied: the program folder has no database left, so a successful
    // start must have gone through the server.
    for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
        const QString target = server.path() + "/Daten/" + f;
        QFile::rename(progDir + "Daten/" + f, target);
        testsupport::GrantAll(target, user);
    }
    WriteDeployment(user, qEnvironmentVariable("TARVION_TEST_FB_PASSWORD"));
    TIniFile(docs.path() + "/Tarvion/TARVION.INI").WriteString("START", "DBIP", host);
    // The path is the server PC's program folder without "Daten"; the program adds that part
    // itself, as the expected database name below shows.
    TIniFile(docs.path() + "/Tarvion/TARVION.INI").WriteString("START", "DBPath", server.path());

    TMsgDlgRecorder boxes;
    // No dialog is expected here. If one opens all the same, the watch cancels it and the test
    // fails instead of hanging.
    SetupDialogWatch setup;
    Create();
    // The port must be set between Create() and show(), because show() runs the start that
    // connects with it.
    Main->sFBPort = qEnvironmentVariable("TARVION_TEST_FB_PORT");
    Main->show();
    EXPECT_FALSE(setup.seen) << setup.status.toStdString();
    ASSERT_TRUE(Main->StartAbgeschlossen()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    // bServer is true for a workstation, whose data lie on another PC. It stays false on the
    // server PC itself, even though that one also works through the server.
    EXPECT_TRUE(Vars->bServer);
    EXPECT_TRUE(Main->windowTitle().endsWith(" : Netzarbeitsplatz"));
    EXPECT_EQ(Main_DM->IBDatabase1.DatabaseName, host + "/" + qEnvironmentVariable("TARVION_TEST_FB_PORT") +
                                                     ":" + server.path() + "/Daten/TARVION.FDB");
    EXPECT_TRUE(Main_DM->IBDatabaseBerichte.Connected());
    ASSERT_EQ(Main->HausCBox->count(), 1);
    EXPECT_TRUE(Main->HausCBox->itemText(0).startsWith("997 - Muster-Mietshaus"));
}

// The server is not reachable: the set-up dialog opens with its hint; cancelling it ends the start.
TEST_F(MainTest, UnreachableServerOpensTheSetupDialogAndCancelEndsTheStart) {
    // Without the local file the start has to rely on the server entered in the INI file.
    QFile::remove(dataFile());
    TIniFile(docs.path() + "/Tarvion/TARVION.INI").WriteString("START", "DBIP", "127.0.0.1");
    TIniFile(docs.path() + "/Tarvion/TARVION.INI").WriteString("START", "DBPath", "/srv/tarvion");
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();

    TMsgDlgRecorder boxes;
    Create();
    Main->sFBPort = port; // a port where nothing listens
    SetupDialogWatch setup;
    // Returns only after the watch has cancelled the dialog, so the results can be checked
    // directly below.
    Main->show();
    EXPECT_TRUE(setup.seen);
    // The hint, and the error of the connection the dialog was opened for.
    EXPECT_TRUE(setup.status.startsWith("Bitte überprüfen Sie die Verbindungsdaten und versuchen Sie es "
                                        "erneut.\n\nVerbindung zur Datenbank 127.0.0.1/" +
                                        port + ":/srv/tarvion/Daten/TARVION.FDB nicht möglich."))
        << setup.status.toStdString();
    // The cause: the server's address and port, which do not answer; not the engine's English text.
    EXPECT_TRUE(setup.status.contains("\n\nDer Server-PC 127.0.0.1 antwortet nicht auf Port " + port +
                                      ": der Firebird-Server dort läuft nicht"))
        << setup.status.toStdString();
    EXPECT_FALSE(setup.status.contains("Unable")) << setup.status.toStdString();
    EXPECT_EQ(boxes.texts(), QStringList({"Start von Tarvion wird abgebrochen."}));
    EXPECT_FALSE(Main->bStartOK);
    EXPECT_FALSE(Main->StartAbgeschlossen());
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
}

namespace {

const QString kFehlt = "\" wurde nicht gefunden, und auf diesem PC ist keine Verbindung zu einem Server-PC "
                       "eingerichtet.";

} // namespace

// No local database and no server set up: the program says so and offers a restore or a workstation.
TEST_F(MainTest, MissingLocalDatabaseWithoutServerOffersRestoreOrWorkstation) {
    // The three scenes share this missing file. The first two leave it missing and destroy their
    // window, so that the next one starts afresh; the last one restores it.
    QFile::remove(dataFile());
    const QString question = "Die Datenbank \"" + dataFile() + kFehlt;
    {
        SCOPED_TRACE("cancel");
        // The recorder is given the answers in the order of the boxes: cancel answers the
        // question, after which the notice about the aborted start follows as the second box.
        TMsgDlgRecorder boxes({mrCancel});
        SetupDialogWatch setup;
        Start();
        EXPECT_FALSE(setup.seen);
        ASSERT_EQ(boxes.count(), 2) << boxes.texts().join('\n').toStdString();
        EXPECT_TRUE(boxes.texts()[0].startsWith(question)) << boxes.texts()[0].toStdString();
        EXPECT_EQ(boxes.requests()[0].Captions(),
                  QStringList({"Sicherung zurückspielen", "Arbeitsplatz einrichten", "Abbrechen"}));
        EXPECT_EQ(boxes.texts()[1], "Start von Tarvion wird abgebrochen.");
        EXPECT_FALSE(Main->StartAbgeschlossen());
        Destroy();
    }
    {
        SCOPED_TRACE("workstation");
        // mrNo is the answer for "Arbeitsplatz einrichten" and leads to the set-up dialog, which
        // the watch cancels; the start then ends unfinished.
        TMsgDlgRecorder boxes({mrNo, mrOk});
        SetupDialogWatch setup;
        Start();
        EXPECT_TRUE(setup.seen) << boxes.texts().join('\n').toStdString();
        EXPECT_FALSE(Main->StartAbgeschlossen());
        Destroy();
    }
    {
        SCOPED_TRACE("restore of a file that is no database, then of a copy");
        QTemporaryDir saved;
        const QString junk = saved.path() + "/kaputt.fdb";
        QFile j(junk);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(QByteArray(40000, 'x'));
        j.close();
        const QString copy = saved.path() + "/TARVION_Kopie.FDB";
        ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase("TARVION.FDB"), copy));
        // Yes chooses the restore and the junk file is offered, OK closes the message that refuses
        // it, and the question comes again. The second yes takes the copy, which makes three
        // boxes.
        TMsgDlgRecorder boxes({mrYes, mrOk, mrYes});
        QStringList offered{junk, copy};
        Create();
        // Takes the place of the file selection and hands out the junk file first, then the copy.
        // It has to be set before show() runs the start, which is why Start() is not used here.
        Main->SicherungWaehlen = [&] { return offered.isEmpty() ? QString() : offered.takeFirst(); };
        Main->show();
        // Both files were asked for, so the refused one did not end the start.
        EXPECT_TRUE(offered.isEmpty());
        ASSERT_TRUE(Main->StartAbgeschlossen()) << boxes.texts().join('\n').toStdString();
        ASSERT_EQ(boxes.count(), 3) << boxes.texts().join('\n').toStdString();
        EXPECT_TRUE(boxes.texts()[1].startsWith("Die Datei \"" + junk +
                                                "\" ist keine brauchbare Sicherung der Datenbank."))
            << boxes.texts()[1].toStdString();
        EXPECT_FALSE(Vars->bServer);
        // a single PC by default: the embedded engine on the file itself
        EXPECT_FALSE(Main->bServerPC);
        EXPECT_EQ(Main->windowTitle(), "Tarvion 26");
        EXPECT_EQ(Main_DM->IBDatabase1.DatabaseName, dataFile());
        // The restored database must not be readable by the group or by other users.
        EXPECT_EQ(QFileInfo(dataFile()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    }
}

namespace {

// Sets how this PC works in the network; it has to be called before Start(). "Server" makes the
// program a server PC, and the port ends up in sFBPort. progDir must end with a slash, since the
// file name is appended directly.
void WriteNetwork(const QString& progDir, const QString& betrieb, const QString& port) {
    TIniFile ini(progDir + "deployment.ini");
    ini.WriteString("Netzwerk", "Betrieb", betrieb);
    ini.WriteString("Netzwerk", "Port", port);
}

} // namespace

// The server PC without its server running: the message names the port and how to start the server.
TEST_F(MainTest, ServerPcWithoutItsServerNamesThePortAndHowToStartIt) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    WriteNetwork(progDir, "Server", port);
    TMsgDlgRecorder boxes;
    Start();
    EXPECT_TRUE(Main->bServerPC);
    EXPECT_EQ(Main->sFBPort, port);
    // The local database file is still in its place, yet the start fails: a server PC does not
    // fall back to opening the file directly.
    EXPECT_FALSE(Main->StartAbgeschlossen());
    ASSERT_EQ(boxes.count(), 1) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(
        boxes.texts()[0].startsWith("Verbindung zur Datenbank nicht möglich.\rDer Firebird-Server dieses "
                                    "PCs antwortet auf 127.0.0.1 nicht auf Port " +
                                    port + "."))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("\"systemctl start firebird3.0\""));
    EXPECT_FALSE(boxes.texts()[0].contains("Firewall"));
}

// The server PC reaches its own data through its server; while an embedded program holds the file the
// message says so.
TEST_F(MainTest, ServerPcWorksThroughItsOwnServer) {
    TARVION_NEEDS_TEST_SERVER();
    const QString user = qEnvironmentVariable("TARVION_TEST_FB_USER");
    const QString port = qEnvironmentVariable("TARVION_TEST_FB_PORT");
    for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"})
        testsupport::GrantAll(progDir + "Daten/" + f, user);
    WriteDeployment(user, qEnvironmentVariable("TARVION_TEST_FB_PASSWORD"));
    WriteNetwork(progDir, "Server", port);
    {
        SCOPED_TRACE("held by an embedded program");
        // Declared before the start so that the file is already held when the program tries to
        // connect; it is released at the end of this block, and the second start finds the file
        // free.
        OtherProgram other(dataFile());
        ASSERT_TRUE(other.attached());
        TMsgDlgRecorder boxes;
        Start();
        EXPECT_FALSE(Main->StartAbgeschlossen());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains("ist auf diesem PC direkt geöffnet; für Arbeitsplätze muss der "
                                              "Server-PC über den Firebird-Server "
                                              "arbeiten."))
            << boxes.texts()[0].toStdString();
        // On a single PC the message for a file in use speaks of a second session. Here the text
        // must name the direct access on the server PC instead.
        EXPECT_FALSE(boxes.texts()[0].contains("zweiten Tarvion-Sitzung"));
        Destroy();
    }
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    EXPECT_FALSE(Vars->bServer);
    EXPECT_TRUE(Main->windowTitle().endsWith(" : Server"));
    // The server PC also names its data by address and port, followed by the full local path of
    // the file.
    EXPECT_EQ(Main_DM->IBDatabase1.DatabaseName, "127.0.0.1/" + port + ":" + dataFile());
    EXPECT_TRUE(Main_DM->IBDatabaseBerichte.Connected());
}
