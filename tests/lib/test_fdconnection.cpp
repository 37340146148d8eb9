// The second database driver over a SQLite file and over the Firebird test server.

#include "Lib/Controller/DAO/Connection/FireDAC.h"
#include "Lib/Controller/DAO/DataSet/FireDAC.h"
#include "Lib/Exceptions.h"
#include "platform/db/IBQuery.h"
#include "tests/lib/LibTest.h"
#include "tests/support/TestDb.h"
#include "tests/support/Warten.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Exercises TDMFireDACConnection and TDSFireDAC over a SQLite file first and over a Firebird
// server after that. LiteDb and ServerDb each stand for one database and hand out a new connection
// per open() call, so a test can write through one connection and check through another what
// really reached the database. The wait step for locked transactions is a static shared by all
// connections, which StepGuard changes for the length of a test. The server tests take host, port
// and login from environment variables and close the TestDatabase handle before they connect.
struct LiteDb {
    QTemporaryDir dir;
    // Built from dir, so dir must stay declared above it: members are initialised in declaration
    // order.
    QString path = dir.filePath("app.db");
    std::shared_ptr<TDMFireDACConnection> open() const {
        auto c = std::make_shared<TDMFireDACConnection>(TConnectionDriver::cdSqLite);
        c->SetDataBase(path);
        // The file does not exist at the first open() and is created then; later calls reach the
        // same file. The parameter has to be set before Open().
        c->FDConnection()->SetParam("OpenMode", "CreateUTF8");
        c->Open();
        return c;
    }
};

// Shortens the static wait step for one scope. The destructor restores it even when an assertion
// leaves the test early, so later tests see the former value.
class StepGuard {
public:
    explicit StepGuard(int ms) : m_old(TDMFireDACConnection::LockWaitStepMs) {
        TDMFireDACConnection::LockWaitStepMs = ms;
    }
    ~StepGuard() { TDMFireDACConnection::LockWaitStepMs = m_old; }

private:
    int m_old;
};

TEST(FireDACConnectionTest, FreshConnectionAndParameters) {
    TDMFireDACConnection c(TConnectionDriver::cdSqLite);
    EXPECT_EQ(c.GetConnectionDriver(), TConnectionDriver::cdSqLite);
    EXPECT_EQ(c.GetLockedWaitSec(), -1);
    EXPECT_FALSE(c.IsLocked());
    // A closed connection answers false here, while a fresh TDMInterBaseConnection answers true.
    EXPECT_FALSE(c.Ping());
    c.StartTransaction(); // not connected: nothing, no flag
    EXPECT_FALSE(c.IsLocked());
    // The port is kept as parameter text, and text that is no number reads as 0 without an
    // exception.
    for (auto [text, port] : std::vector<std::pair<QString, int>>{{"3050", 3050}, {"abc", 0}, {"", 0}}) {
        c.FDConnection()->SetParam("Port", text);
        EXPECT_EQ(c.GetPort(), port) << text.toStdString();
    }
    c.SetPort(3051);
    EXPECT_EQ(c.FDConnection()->Param("Port"), "3051");
    try {
        c.SetConnection(nullptr);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(), "Method is not implemented: TDMFireDACConnection.SetConnection");
    }
    c.SetUserName("u");
    // This call turns the SQLite object into a Firebird one: the driver name changes and the user
    // name set just before is overwritten.
    c.SetFirebirdConfig("/x.fdb", "/opt/fb/lib", "server", "user", "pw", "UTF8", 3050);
    EXPECT_EQ(c.FDConnection()->DriverName, "FB");
    EXPECT_EQ(c.GetHost(), "server");
    EXPECT_EQ(c.GetUserName(), "user");
    EXPECT_EQ(c.GetDataBase(), "/x.fdb");
    EXPECT_EQ(c.FDConnection()->Param("OpenMode"), "ReadWrite");
    EXPECT_EQ(c.GetPathBin(), "/opt/fb/lib");
}

TEST(FireDACConnectionTest, SqliteCachedUpdatesReachAnotherConnection) {
    LiteDb lite;
    auto c = lite.open();
    c->Exec("create table T (ID integer primary key, NAME varchar(20), N integer)");
    c->Exec("insert into T values (1, 'eins', 10), (2, 'zwei', 20), (3, 'drei', 30)");
    TDSFireDAC ds(c);
    // Blank SQL yields a data set that is not open, neither null nor an exception.
    EXPECT_FALSE(ds.GetDataSet("  ")->Active());

    auto q = ds.GetDataSet("select * from T order by ID");
    ASSERT_EQ(q->RecordCount(), 3);
    q->Edit();
    q->FieldByName("NAME").SetAsString("EINS");
    q->Post();
    q->Next();
    q->Delete(); // ID 2
    q->Append();
    q->FieldByName("ID").SetAsInteger(4);
    q->FieldByName("NAME").SetAsString("vier");
    // the pending insert is posted by ApplyUpdates

    auto other = lite.open();
    TDSFireDAC otherDs(other);
    // The edit, the delete and the append exist only in q's cache so far, so the second connection
    // must still read the old name.
    EXPECT_EQ(otherDs.GetDataSet("select NAME from T where ID = 1")->Fields(0).AsString(),
              "eins"); // cached only
    // The result counts failed rows. Three changes go out here: the update of ID 1, the delete of
    // ID 2 and the insert of ID 4.
    EXPECT_EQ(ds.ApplyUpdates(*q), 0);
    auto seen = otherDs.GetDataSet("select ID, NAME, N from T order by ID");
    std::vector<std::tuple<int, QString, bool>> rows;
    for (seen->First(); !seen->Eof(); seen->Next())
        rows.emplace_back(seen->Fields(0).AsInteger(), seen->Fields(1).AsString(), seen->Fields(2).IsNull());
    EXPECT_EQ(rows, (std::vector<std::tuple<int, QString, bool>>{
                        {1, "EINS", false}, {3, "drei", false}, {4, "vier", true}}));

    // A failing row raises with the database's message; its change stays cached.
    q->Append();
    // ID 3 is still in the table, so Post succeeds in the cache and the key collision appears only
    // when the updates are applied.
    q->FieldByName("ID").SetAsInteger(3);
    q->Post();
    try {
        ds.ApplyUpdates(*q);
        FAIL() << "duplicate key applied";
    } catch (const ELibException& e) {
        EXPECT_TRUE(e.Message().contains("UNIQUE")) << e.Message().toStdString();
    }
    // Only the refused insert is left; the three changes applied earlier no longer count.
    EXPECT_EQ(static_cast<TFDQuery&>(*q).ChangeCount(), 1);
}

TEST(FireDACConnectionTest, SqliteDateTimeIsLocalTime) {
    LiteDb lite;
    auto c = lite.open();
    TDSFireDAC ds(c);
    const QDateTime now = QDateTime::currentDateTime();
    // Two seconds allow for the time between both readings, while a UTC clock value taken as local
    // time would be off by the zone's offset.
    EXPECT_LE(std::abs(ds.GetDateTime().secsTo(now)), 2);
}

TEST(FireDACConnectionTest, LockFlagMakesASecondTransactionWaitAndFail) {
    StepGuard step(50);
    LiteDb lite;
    auto c = lite.open();
    c->SetLockedWaitSec(2);
    c->StartTransaction();
    EXPECT_TRUE(c->IsLocked());
    QElapsedTimer t;
    t.start();
    // The async policy forces a separate thread. With the default policy the call could be
    // deferred and run on this thread inside get().
    auto other = std::async(std::launch::async, [&] {
        try {
            c->StartTransaction();
            return QString("started");
        } catch (const ELibException& e) {
            return e.Message();
        }
    });
    // Waiting here keeps the transaction open until the second attempt has given up; an earlier
    // Commit would let it start.
    EXPECT_EQ(other.get(), "FDConnection is locked");
    EXPECT_GE(t.elapsed(), 150); // three steps
    c->Commit();
    EXPECT_FALSE(c->IsLocked());
    c->StartTransaction(); // free again
    c->RollBack("test");
    EXPECT_FALSE(c->IsLocked());
}

TEST(FireDACConnectionTest, TwoThreadsNeverBothStartATransaction) {
    StepGuard step(10);
    LiteDb lite;
    auto c = lite.open();
    c->SetLockedWaitSec(1);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> started{0}, refused{0};
        std::promise<void> go;
        // Both threads wait on one shared future, so they reach StartTransaction almost together
        // and compete for the lock flag.
        auto shared = go.get_future().share();
        auto worker = [&] {
            shared.wait();
            try {
                c->StartTransaction();
                ++started;
            } catch (const ELibException&) {
                ++refused;
            }
        };
        std::thread a(worker), b(worker);
        go.set_value();
        a.join();
        b.join();
        // The winner does not commit, so the loser cannot get in late: exactly one start and one
        // refusal per round.
        EXPECT_EQ(started.load(), 1) << round;
        EXPECT_EQ(refused.load(), 1) << round;
        // Commit runs on the main thread, so the lock flag must not be tied to the thread that set
        // it.
        c->Commit();
    }
}

// ---- Firebird server --------------------------------------------------------------------------------

struct ServerDb {
    std::unique_ptr<testsupport::TestDatabase> t = testsupport::TestDatabase::Empty();
    std::shared_ptr<TDMFireDACConnection> open() const {
        auto c = std::make_shared<TDMFireDACConnection>(TConnectionDriver::cdFirebird);
        c->SetFirebirdConfig(t->path(), QString(), qEnvironmentVariable("TARVION_TEST_FB_HOST"),
                             qEnvironmentVariable("TARVION_TEST_FB_USER"),
                             qEnvironmentVariable("TARVION_TEST_FB_PASSWORD"), "UTF8",
                             qEnvironmentVariable("TARVION_TEST_FB_PORT").toInt());
        c->Open();
        return c;
    }
};

TEST(FireDACServerTest, AppliedFieldIsSeenByAnotherConnection) {
    TARVION_NEEDS_TEST_SERVER();
    ServerDb s;
    s.t->exec("create table S (ID integer not null primary key, TXT varchar(20))");
    s.t->exec("insert into S values (1, 'alt')");
    // The table is created through TestDatabase's connection; the grant gives the login used by
    // open() its rights on it.
    s.t->exec("grant all on S to " + qEnvironmentVariable("TARVION_TEST_FB_USER"));
    // Other connections see the table, its row and the grant only after this commit.
    s.t->tr().Commit();
    s.t->db().Close();

    auto c = s.open();
    EXPECT_TRUE(c->Ping());
    TDSFireDAC ds(c);
    EXPECT_TRUE(ds.GetDateTime().isValid());
    auto q = ds.GetDataSet("select * from S");
    q->Edit();
    q->FieldByName("TXT").SetAsString("neu");
    // The edit was not posted explicitly; ApplyUpdates posts it first, as it does with a pending
    // insert.
    EXPECT_EQ(ds.ApplyUpdates(*q), 0);

    auto other = s.open();
    TDSFireDAC otherDs(other);
    EXPECT_EQ(otherDs.GetDataSet("select TXT from S where ID = 1")->Fields(0).AsString(), "neu");
}

TEST(FireDACServerTest, PostedEventReachesTheCallback) {
    TARVION_NEEDS_TEST_SERVER();
    ServerDb s;
    s.t->db().Close();
    auto c = s.open();
    std::promise<void> fired;
    std::atomic<int> calls{0}, others{0};
    // The event may arrive more than once because it is posted repeatedly, and a second set_value
    // on the promise would throw. Only the first call fulfils it.
    c->EventAlertAddOrSet("TARVION_EV", [&] {
        if (calls++ == 0) fired.set_value();
    });
    c->EventAlertAddOrSet("TARVION_EV", [&] { others++; }); // the first callback stays
    c->EventAlertAddOrSet("TARVION_OTHER", [&] { others++; });
    // The count is by event name: three registrations, two names.
    EXPECT_EQ(c->EventAlertCount(), 2);
    c->EventAlertActive(true);

    // The registration reaches the server in its own time: the event is posted again until it is
    // delivered.
    auto poster = s.open();
    auto zugestellt = fired.get_future();
    QElapsedTimer t;
    t.start();
    do {
        poster->StartTransaction();
        poster->Exec("execute block as begin post_event 'TARVION_EV'; end");
        // Firebird delivers posted events only when the posting transaction commits.
        poster->Commit();
    } while (zugestellt.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready &&
             !t.hasExpired(testsupport::kWarteGrenzeMs));
    // The loop also ends at the time limit, so this check with no wait tells delivery from
    // timeout.
    EXPECT_EQ(zugestellt.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(others.load(), 0);
    c->EventAlertRemove("TARVION_OTHER");
    EXPECT_EQ(c->EventAlertCount(), 1);
    // The callbacks hold references to locals declared after c, which are destroyed before it, so
    // the alerts are switched off while those still exist.
    c->EventAlertActive(false);
}

} // namespace
