// Clean-up of the stray account and the attachment lists, on the embedded engine and on the test
// server (tests/firebird-server.sh) with an isql session attached.

#include "core/mBackup.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "tests/support/CoreEnv.h"
#include "tests/support/Warten.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory and its own CoreEnv, so rows, triggers and closed
// connections in one test do not reach the next.
class CleanUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // QTemporaryDir::path() has no trailing slash, so one is added. The global is set before
        // CoreEnv is built, so the environment already starts with the temporary directory in
        // place.
        IniPfad = home.path() + "/";
        env = std::make_unique<testsupport::CoreEnv>(true);
    }
    void TearDown() override {
        // The environment goes first, while IniPfad and the directory behind it still exist.
        env.reset();
        IniPfad.clear();
    }
    // Returns the first column of the first row as an integer. No row and a NULL both give an
    // invalid QVariant, whose toInt() is 0, so a check for a missing row has to use isValid().
    QVariant scalar(const QString& sql) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? QVariant() : QVariant(q.Fields(0).AsInteger());
    }
    void exec(const QString& sql) {
        TIBSQL s(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        s.SetSQL(sql);
        s.ExecQuery();
        // Committing here keeps the prepared data out of reach of a later rollback: what a failed
        // clean-up undoes is its own work, not the test's setup.
        Main_DM->IBTransaction1.CommitRetaining();
    }
    QTemporaryDir home;
    std::unique_ptr<testsupport::CoreEnv> env;
};

TEST_F(CleanUpTest, StrayAccountGoesWithItsRowsAndASharedAddressStays) {
    // Stray account 100099 in two houses: address 90001 only its own, 90002 also used by a real
    // resident of house 997, and the address numbers 0 and -1.
    for (int nr : {90001, 90002})
        exec(QStringLiteral("insert into BEWADR (BEWNR, BNAME) values (%1, 'Adresse %1')").arg(nr));
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (997, 100099, 0, 90001, 90001)");
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (998, 100099, 0, 90002, 90002)");
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (5, 100099, 0, 90003, 0)");
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (6, 100099, 0, 90004, -1)");
    // This makes 90002 a shared address: the stray row in house 998 and account 100200 in house
    // 997 both point to it.
    exec("update BEWOHNER set BEWNR = 90002 where ONR = 997 and KNR = 100200");
    exec("insert into PERSONEN (LFNR, KNR, ONR, ANZ) values (90001, 100099, 997, 2)");
    // Counted after the inserts, so it includes both new addresses. Only 90001 may go, which is
    // why both rounds expect this number minus one; an address lost through the numbers 0 or -1
    // would show here as well.
    const int adressen = scalar("select count(*) from BEWADR").toInt();
    // The test puts no rows into KONTEN or ANTEILE itself. Without these two checks the later
    // counts of 0 could pass with nothing to delete.
    ASSERT_GT(scalar("select count(*) from KONTEN where KNR = 100099").toInt(), 0);
    ASSERT_GT(scalar("select count(*) from ANTEILE where KNR = 100099").toInt(), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // the second round finds nothing and still succeeds
        // A new recorder for each round, so the list compared below holds that round's message
        // alone.
        TMsgDlgRecorder boxes;
        Main_DM->mDBBereinigen();
        EXPECT_EQ(boxes.texts(), QStringList({"Die Datenbank wurde erfolgreich bereinigt."}));
        for (const char* t : {"KONTEN", "BEWOHNER", "ANTEILE", "PERSONEN"})
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where KNR = 100099").arg(t)).toInt(), 0)
                << t;
        EXPECT_FALSE(scalar("select BEWNR from BEWADR where BEWNR = 90001").isValid());
        EXPECT_EQ(scalar("select BEWNR from BEWADR where BEWNR = 90002").toInt(), 90002);
        EXPECT_EQ(scalar("select count(*) from BEWADR").toInt(), adressen - 1);
        EXPECT_EQ(scalar("select BEWNR from BEWOHNER where ONR = 997 and KNR = 100200").toInt(), 90002);
    }
}

TEST_F(CleanUpTest, AFailureRollsBackAndSays) {
    // A trigger that refuses the delete of the stray account.
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (997, 100099, 0, 90001, 0)");
    exec("create exception KEIN_LOESCHEN 'nein'");
    // The exception has to exist before the trigger can name it, and exec commits each statement,
    // so both are in force when the clean-up runs. The condition limits the refusal to the stray
    // account.
    exec("create trigger T_KEIN_LOESCHEN for ANTEILE before delete as begin if (old.KNR = 100099) then "
         "exception KEIN_LOESCHEN; end");
    TMsgDlgRecorder boxes;
    Main_DM->mDBBereinigen();
    EXPECT_EQ(
        boxes.texts(),
        QStringList(
            {"Beim Bereinigung ist ein Fehler aufgetreten.\r\rDie Datenbank lehnt die Änderung ab: nein"}));
    // The row inserted above is still there, so the failed delete in ANTEILE left no partial
    // clean-up behind in the other tables.
    EXPECT_EQ(scalar("select count(*) from BEWOHNER where KNR = 100099").toInt(), 1);
    EXPECT_GT(scalar("select count(*) from KONTEN where KNR = 100099").toInt(), 0);
}

TEST_F(CleanUpTest, UserListOfTheEmbeddedEngine) {
    // Main_DM's connection and the copy's own check connection; the server's own attachments are left
    // out.
    const QString lines = Main_DM->ListeNutzer(false);
    // Entries are separated by a carriage return; skipping empty parts keeps a trailing separator
    // from counting as an entry.
    const QStringList l = lines.split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(l.size(), 2) << lines.toStdString();
    for (const QString& line : l) {
        // The first field fills positions 0 to 17, the tab stands at 18 and the program follows
        // from 19.
        EXPECT_EQ(line.indexOf('\t'), 18) << line.toStdString();
    }
    // Main_DM's own connection is left out here, so the two entries above become one. Once the
    // check connection is closed, nothing remains.
    EXPECT_EQ(Main_DM->mAndereNutzer().size(), 1);
    env->data().db().Close();
    EXPECT_TRUE(Main_DM->mAndereNutzer().isEmpty());
    TMsgDlgRecorder boxes;
    Main_DM->ListeNutzer(true);
    // An assertion that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.texts().first().startsWith(
        "Es ist aktuell noch mindestens ein Benutzer an die Datenbank angemeldet. Die folgende Übersicht "
        "zeigt den "
        "Computernamen und die Anwendung der angemeldeten Benutzer an.\r\r"));
}

// On the test server: an isql session on the served file shows in the user list with its address and
// program, and a restore is refused naming it.
TEST_F(CleanUpTest, ServerListsAnIsqlSessionAndRefusesTheRestore) {
    TARVION_NEEDS_TEST_SERVER();
    const QString host = qEnvironmentVariable("TARVION_TEST_FB_HOST");
    const QString port = qEnvironmentVariable("TARVION_TEST_FB_PORT");
    const QString user = qEnvironmentVariable("TARVION_TEST_FB_USER");
    const QString pw = qEnvironmentVariable("TARVION_TEST_FB_PASSWORD");
    // A backup of the copy while it is still local.
    QString bak;
    // The check connection stays closed from here on; the count of two attachments further down
    // depends on that.
    env->data().db().Close();
    ASSERT_TRUE(Vars->RGData(nullptr, bak, home.path() + "/quelle.bak"));
    const QString served = env->data().path();
    // Firebird's form host/port:path, for example localhost/3050:/tmp/x.fdb. The path is resolved
    // on the server, so the server has to see the same file under the same name.
    const QString remote = host + "/" + port + ":" + served;
    Main_DM->IBDatabase1.Close();
    Main_DM->IBDatabase1.DatabaseName = remote;
    Main_DM->IBDatabase1.SetParam("user_name", user);
    Main_DM->IBDatabase1.SetParam("password", pw);
    Main_DM->IBDatabase1.Open();

    QProcess isql;
    // Error output lands in the same buffer, so a failed login shows up in the assertion message
    // below.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-user", user, "-password", pw, remote});
    ASSERT_TRUE(isql.waitForStarted());
    // An answer to this query proves that isql is attached. A started process alone does not, and
    // the user list could then be read too early.
    isql.write("select 'bereit' from rdb$database;\n");
    QByteArray antwort;
    QElapsedTimer t;
    t.start();
    // Ends on the answer, on isql exiting or on the time limit; the assertion after the loop tells
    // success from the other two.
    while (!antwort.contains("bereit") && isql.state() == QProcess::Running &&
           !t.hasExpired(testsupport::kWarteGrenzeMs)) {
        isql.waitForReadyRead(100);
        antwort += isql.readAll();
    }
    ASSERT_TRUE(antwort.contains("bereit")) << antwort.toStdString();

    const QStringList l = Main_DM->ListeNutzer(false).split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(l.size(), 2) << l.join('\n').toStdString();
    int isqlLines = 0;
    for (const QString& line : l) {
        EXPECT_EQ(line.indexOf('\t'), 18) << line.toStdString();
        EXPECT_FALSE(line.left(18).trimmed().isEmpty()) << "the address of a server attachment";
        // Position 19 is the first character after the tab, so only the program field is searched,
        // not the address.
        if (line.mid(19).contains("isql")) ++isqlLines;
    }
    EXPECT_EQ(isqlLines, 1);
    const QStringList others = Main_DM->mAndereNutzer();
    ASSERT_EQ(others.size(), 1);
    EXPECT_TRUE(others.first().contains("isql")) << others.first().toStdString();

    try {
        Vars->RGDataEx(nullptr, 2, bak);
        // Reached only if no exception came. An exception of another type is not caught here and
        // fails the test through the framework.
        ADD_FAILURE() << "restore ran";
    } catch (const EWiederherstellungOhneAenderung& e) {
        EXPECT_TRUE(e.Message().startsWith("Die Datenbank wird noch verwendet."))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("isql")) << e.Message().toStdString();
    }
    // The refusal has to come before anything is touched: the connection is still open and no .neu
    // file lies beside the database.
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_FALSE(QFile::exists(served + ".neu"));
    // End of input makes isql quit. Waiting for it ends its session before the fixture takes the
    // database copy away.
    isql.closeWriteChannel();
    isql.waitForFinished(testsupport::kWarteGrenzeMs);
    Main_DM->IBDatabase1.Close();
}

} // namespace
