// The library's connection interfaces over a real embedded database.

#include "Lib/Controller/DAO/Connection/InterBase.h"
#include "Lib/Controller/DAO/DataSet/InterBase.h"
#include "Lib/Exceptions.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

TEST(InterBaseConnectionTest, FreshObjectDefaults) {
    TDMInterBaseConnection c;
    EXPECT_EQ(c.GetConnectionDriver(), TConnectionDriver::cdFirebird);
    EXPECT_EQ(c.GetLockedWaitSec(), -1);
    EXPECT_TRUE(c.Ping()); // closed connection
    EXPECT_FALSE(c.IsActive());
    EXPECT_TRUE(c.IsLocked()); // own transaction not active
    try {
        c.GetPathBin();
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(), "Method is not implemented: TDMInterBaseConnection.GetPathBin");
    }
    EXPECT_THROW(c.SetPathBin("x"), ELibException);
    EXPECT_THROW(c.EventAlertCount(), ELibException);
}

TEST(InterBaseConnectionTest, OwnDatabaseConnectsWithConfiguredParameters) {
    auto t = TestDatabase::Empty();
    t->db().Close();
    // Through the loopback provider only if a server runs; the embedded path form is "host/port:path",
    // so an unreachable host gives an error, and the configuration is applied after Close.
    TDMInterBaseConnection c;
    c.SetFirebirdConfig(t->path(), "ignored", "127.0.0.1", "SYSDBA", "x", "UTF8", 1);
    EXPECT_EQ(c.GetDataBase(), t->path());
    EXPECT_EQ(c.GetPort(), 1);
    EXPECT_THROW(c.Open(), EDatabaseError); // nothing listens on port 1
    EXPECT_FALSE(c.IsActive());
}

TEST(InterBaseConnectionTest, HandoverUsesTheMainConnectionAndTransaction) {
    auto t = TestDatabase::Empty();
    t->exec("create table X (A integer)");
    auto conn = std::make_shared<TDMInterBaseConnection>();
    conn->SetConnection(&t->db());
    conn->SetTransaction(&t->tr());
    conn->SetConnection(&t->db()); // a second handover changes nothing
    conn->SetTransaction(&t->tr());
    EXPECT_EQ(conn->GetConnection(), &t->db());
    EXPECT_EQ(t->db().DefaultTransaction, &t->tr());
    EXPECT_TRUE(conn->IsActive());
    EXPECT_TRUE(conn->Ping());

    conn->StartTransaction();
    EXPECT_FALSE(conn->IsLocked());
    conn->Exec("insert into X values (1)");
    conn->Commit(); // retaining: stays active
    EXPECT_TRUE(t->tr().InTransaction());
    auto other = t->connectAgain();
    TIBQuery q(other.db.get());
    q.SetSQL("select count(*) from X");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);

    conn->RollBack("test"); // ends the transaction
    EXPECT_FALSE(t->tr().InTransaction());
    EXPECT_TRUE(conn->IsLocked());
    EXPECT_THROW(conn->Exec("insert into X values (2)"), EDatabaseError);

    TDSInterBase ds(conn);
    auto set = ds.GetDataSet("select count(*) N from X");
    EXPECT_EQ(set->FieldByName("n").AsInteger(), 1);
    EXPECT_FALSE(t->tr().InTransaction()); // read in its own transaction
    EXPECT_TRUE(ds.GetDateTime().isValid());
    EXPECT_EQ(ds.ApplyUpdates(*set), 0);
    EXPECT_THROW(ds.GetDataSet("select * from FEHLT"), EDatabaseError);
    EXPECT_THROW(ds.QryExec("x"), ELibException);
    ds.StartTransaction();
    ds.ConnExec("insert into X values (3)");
    ds.Commit();
    EXPECT_EQ(t->scalar("select count(*) from X").toInt(), 2);

    conn.reset(); // frees nothing the caller owns
    EXPECT_TRUE(t->db().Connected());
}

TEST(InterBaseConnectionTest, DataSetNeedsADatabase) {
    auto conn = std::make_shared<TDMInterBaseConnection>();
    conn->SetConnection(nullptr);
    try {
        TDSInterBase ds(conn);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(), "TDSInterBase.Create is expecting a TIBDatabase");
    }
}

} // namespace
