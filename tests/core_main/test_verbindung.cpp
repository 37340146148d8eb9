// The connection routine, the folder name of a workstation, closing the main connection, the port test,
// the service log and the start of a workstation through the Firebird server.

#include "core/mNetzIniDlg.h"
#include "tests/core_main/MainEnv.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

using maintest::Direct;
using maintest::MainTest;

TEST_F(MainTest, DatabaseFolderOfAWorkstation) {
    Create();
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
        Vars->mBuildPath(c.ip, c.path);
        EXPECT_EQ(Vars->sDatabaseName, QString::fromUtf8(c.expected)) << c.path;
    }
}

TEST_F(MainTest, ConnectionRoutineOpensBothDatabasesOrExplainsWhy) {
    Create();
    const QString folder = progDir + "Daten/";
    QString sFehler;
    ASSERT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 1)
        << sFehler.toStdString();
    EXPECT_EQ(Vars->sDatabaseName, folder + "TARVION.FDB");
    EXPECT_EQ(Main_DM->IBDatabaseBerichte.DatabaseName, folder + "BERICHTE.FDB");
    EXPECT_EQ(Main_DM->IBDatabase1.Param("lc_ctype"), "UTF8");
    // Text in WIN1252 arrives as it is.
    Direct(dataFile()).exec("update OBJEKTE set OBEZ = 'Größe ÄÖÜ' where ONR = 997");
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
    EXPECT_TRUE(Main_DM->IBDatabaseBerichte.Connected());
    EXPECT_TRUE(Vars->MainDBDisconnect());
    EXPECT_EQ(Direct(dataFile()).scalar("select OBEZ from OBJEKTE where ONR = 997").toString(),
              "Geschlossen");

    // The reports database is missing: result 0, the main connection stays open.
    QFile::rename(folder + "BERICHTE.FDB", folder + "BERICHTE.ALT");
    sFehler.clear();
    EXPECT_EQ(Vars->mConnectToDataBase(false, folder, "127.0.0.1", "3060", sFehler), 0);
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_FALSE(Main_DM->IBDatabaseBerichte.Connected());
    EXPECT_TRUE(sFehler.startsWith("Verbindung zur Datenbank " + folder + "TARVION.FDB nicht möglich.\r\r"));
    EXPECT_TRUE(sFehler.contains("BERICHTE.FDB")) << sFehler.toStdString();
    EXPECT_TRUE(
        sFehler.endsWith("\r\rAls Ursache können folgende Punkte infrage kommen:\r"
                         "- in der Firewall wurde der Port 3060 des Firebird nicht freigegeben\r"
                         "- die vorhandene Firebird-Installation ist fehlerhaft und muss neu installiert "
                         "werden\r" +
                         sTarvionHilfeDatenbank));
    EXPECT_TRUE(sTarvionHilfeDatenbank.endsWith("blog/allgemein/verbindung-datenbank/"));

    // A server that does not answer: result 0 with the full name, both connections closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    const QString remote = "127.0.0.1/" + port + ":" + folder;
    sFehler.clear();
    EXPECT_EQ(Vars->mConnectToDataBase(true, remote, "127.0.0.1", port, sFehler), 0);
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
    EXPECT_TRUE(sFehler.startsWith("Verbindung zur Datenbank " + remote + "TARVION.FDB nicht möglich."))
        << sFehler.toStdString();
    // The password is never part of the text.
    WriteDeployment("SYSDBA", "Geheim123");
    delete Main;
    Main = new TMain();
    Vars->mConnectToDataBase(true, remote, "127.0.0.1", port, sFehler);
    EXPECT_FALSE(sFehler.contains("Geheim123"));
}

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
        const QByteArray all = f.readAll();
        EXPECT_TRUE(all.startsWith("\xEF\xBB\xBF"));
        const QString line = QString::fromUtf8(all.mid(3)).trimmed();
        // "dd.mm.yyyy hh:nn:ss" + two blanks + text.
        EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  erste Zeile$")
                        .match(line)
                        .hasMatch())
            << line.toStdString();
        const QDateTime stamp = QDateTime::fromString(line.left(19), "dd.MM.yyyy hh:mm:ss");
        EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 5);
    }
    for (int i = 2; i <= 200; ++i)
        Vars->mServiceLog(QString("Zeile %1").arg(i));
    Vars->mServiceLog("Zeile 201");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 200);
    EXPECT_TRUE(lines.first().endsWith("  Zeile 2"));
    EXPECT_TRUE(lines.last().endsWith("  Zeile 201"));

    // A log that cannot be written loses the line without an error.
    IniPfad = docs.path() + "/fehlt/nicht/da/";
    Vars->mServiceLog("verloren");
    EXPECT_FALSE(QFileInfo::exists(IniPfad + "service_datei.log"));
}

namespace {

// Watches for the network set-up dialog while it lives: once the dialog is shown its status line is kept
// and the dialog is cancelled.
class SetupDialogWatch {
public:
    SetupDialogWatch() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<TmNetzIniDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            seen = true;
            status = dlg->lblStatus->text();
            QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
        });
        timer.start();
    }
    QTimer timer;
    bool seen = false;
    QString status;
};

// Grants the server's test user access to every table, procedure and generator of a database.
void grantAll(const QString& file, const QString& user) {
    Direct d(file);
    QStringList grants;
    TIBQuery q(&d.db);
    q.SetSQL("select 'grant all on ' || trim(rdb$relation_name) from rdb$relations where "
             "coalesce(rdb$system_flag, 0) = 0 union all select 'grant execute on procedure ' || "
             "trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 union all "
             "select 'grant usage on generator ' || trim(rdb$generator_name) from rdb$generators where "
             "coalesce(rdb$system_flag, 0) = 0");
    q.Open();
    for (; !q.Eof(); q.Next())
        grants << q.Fields(0).AsString() + " to user " + user;
    q.Close();
    for (const QString& g : grants)
        d.exec(g);
}

} // namespace

// A workstation: the data lie in the program folder of a server PC, reached through the server.
TEST_F(MainTest, WorkstationConnectsThroughTheServer) {
    const QString host = qEnvironmentVariable("TARVION_TEST_FB_HOST");
    if (host.isEmpty()) GTEST_SKIP() << "no test server (tests/firebird-server.sh)";
    const QString user = qEnvironmentVariable("TARVION_TEST_FB_USER");
    // The server PC's program folder.
    QTemporaryDir server;
    QDir().mkpath(server.path() + "/Daten");
    for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
        const QString target = server.path() + "/Daten/" + f;
        QFile::rename(progDir + "Daten/" + f, target);
        grantAll(target, user);
    }
    WriteDeployment(user, qEnvironmentVariable("TARVION_TEST_FB_PASSWORD"));
    TIniFile(docs.path() + "/Tarvion/TARVION.INI").WriteString("START", "DBIP", host);
    TIniFile(docs.path() + "/Tarvion/TARVION.INI").WriteString("START", "DBPath", server.path());

    TMsgDlgRecorder boxes;
    SetupDialogWatch setup;
    Start();
    EXPECT_FALSE(setup.seen) << setup.status.toStdString();
    ASSERT_TRUE(Main->StartAbgeschlossen()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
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
    Main->show();
    EXPECT_TRUE(setup.seen);
    EXPECT_EQ(setup.status, "Bitte überprüfen Sie die Verbindungsdaten und versuchen Sie es erneut.");
    EXPECT_EQ(boxes.texts(), QStringList({"Start von Tarvion wird abgebrochen."}));
    EXPECT_FALSE(Main->bStartOK);
    EXPECT_FALSE(Main->StartAbgeschlossen());
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
}
