// The connection pool of the second driver and the family app's SQLite database.

#include "Lib/Controller/DAO/Connection/FireDAC.h"
#include "Lib/Controller/DAO/Connection/Pool.h"
#include "Lib/Controller/DAO/Database.h"
#include "Lib/Controller/DAO/Database/Domira24.h"
#include "Lib/Exceptions.h"
#include "platform/sys/Paths.h"
#include "tests/lib/LibTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Tests two layers of database access: a pool that lends out connection items, and the app's
// SQLite database with its schema, backups and restore. An item counts its holders; GetItem adds
// one and Disconnect gives it back. CleanUp works in two passes, first marking free items that
// were idle too long and removing them on a later pass. The database tests run on a fresh
// temporary program folder and share one static connection, which therefore has to be released
// before and after a test.
TEST(PoolConnectionTest, ItemsAreSharedUpToMaxConnAndKeptApartByDriver) {
    TPoolConnection pool(3600);
    auto a = pool.GetItem(TConnectionDriver::cdSqLite);
    auto b = pool.GetItem(TConnectionDriver::cdSqLite);
    EXPECT_NE(a, b); // MaxConn 1
    // Both items are given back first, so the next two requests could take one each. That they
    // share one shows that an item is filled up to MaxConn before another is used.
    a->Disconnect();
    b->Disconnect();
    pool.SetMaxConn(2);
    auto c = pool.GetItem(TConnectionDriver::cdSqLite);
    auto d = pool.GetItem(TConnectionDriver::cdSqLite);
    EXPECT_EQ(c, d);
    EXPECT_EQ(c->Count(), 2);
    auto fb = pool.GetItem(TConnectionDriver::cdFirebird);
    EXPECT_EQ(fb->Connection()->GetConnectionDriver(), TConnectionDriver::cdFirebird);
    EXPECT_NE(fb, b);
    // Values below 1 are raised to 1, since an item that admits no holder could never be handed
    // out.
    for (int v : {0, -3}) {
        pool.SetMaxConn(v);
        EXPECT_EQ(pool.MaxConn(), 1) << v;
    }
    // A surplus Disconnect must not push the count below 0. The check also shows that c and d
    // landed on a, because b is still free.
    b->Disconnect(); // already free
    EXPECT_EQ(b->Count(), 0);
    EXPECT_TRUE(b->Reference().isEmpty());
    EXPECT_EQ(a->Id().size() >= 18, true);
}

TEST(PoolConnectionTest, IdleItemIsMarkedThenRemovedButLivesOnForItsHolder) {
    QTemporaryDir dir;
    TPoolConnection pool(3600);
    auto idle = pool.GetItem(TConnectionDriver::cdSqLite);
    // With one holder per item this must be a second item. Both get the same old time stamp below,
    // so being in use is the only difference CleanUp can see.
    auto busy = pool.GetItem(TConnectionDriver::cdSqLite);
    idle->Disconnect();
    const QDateTime old = QDateTime::currentDateTime().addSecs(-2 * 3600);
    idle->SetLastUsed(old);
    busy->SetLastUsed(old);
    // The first pass only marks, so the count stays at 2 and the item leaves the pool in the
    // second pass.
    pool.CleanUp();
    EXPECT_TRUE(idle->LockedToDestroy());
    EXPECT_FALSE(busy->LockedToDestroy()); // in use
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(pool.CountCheckToDestroy(), 1);
    // One item is marked and the other is full, so a third is created. It is never given back,
    // which keeps it in the pool through the next pass: three minus the removed one leaves 2.
    EXPECT_NE(pool.GetItem(TConnectionDriver::cdSqLite), idle); // a marked item is not handed out
    pool.CleanUp();
    EXPECT_EQ(pool.Count(), 2); // idle removed, the new one added

    // The removed item still works for whoever holds it.
    idle->Connection()->SetDataBase(dir.filePath("x.db"));
    // The open mode lets SQLite create the file, which does not exist yet. The setting belongs to
    // the concrete driver class, hence the cast.
    static_cast<TDMFireDACConnection&>(*idle->Connection())
        .FDConnection()
        ->SetParam("OpenMode", "CreateUTF8");
    idle->Connection()->Open();
    idle->Connection()->Exec("create table T (A integer)");
    EXPECT_EQ(idle->DataSet()->GetDataSet("select count(*) from T")->Fields(0).AsInteger(), 0);
}

TEST(PoolConnectionTest, TwoThreadsAndTheCleanUp) {
    TPoolConnection pool(3600);
    pool.SetMinutesOnStandBy(0); // every free item is marked at once
    pool.SetMaxConn(2);
    std::atomic<bool> stop{false};
    // The workers count violations in an atomic, and the main thread checks the sum once after
    // joining them.
    std::atomic<int> wrongCount{0};
    auto worker = [&] {
        for (int i = 0; i < 300; ++i) {
            auto item = pool.GetItem(TConnectionDriver::cdSqLite);
            // Between GetItem and Disconnect the item has a holder, so the count must lie between
            // 1 and 2 and the cleaner must not have marked it.
            if (item->Count() < 1 || item->Count() > 2 || item->LockedToDestroy()) ++wrongCount;
            item->SetReference("worker");
            item->Disconnect();
        }
    };
    std::thread cleaner([&] {
        while (!stop)
            pool.CleanUp();
    });
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    // Set after both workers have ended, so cleaning overlaps their whole run.
    stop = true;
    cleaner.join();
    EXPECT_EQ(wrongCount.load(), 0);
    // Items freed after the cleaner's last pass are not marked yet. One pass marks them and the
    // next removes them.
    pool.CleanUp();
    pool.CleanUp();
    EXPECT_EQ(pool.Count(), 0); // all free, marked, removed
}

// ---- app database ----------------------------------------------------------------------------------

class AppDatabaseTest : public ::testing::Test {
protected:
    // The order matters: the database path is derived from the program folder, and a connection
    // left from an earlier test has to go before the new file is created and given its tables.
    void SetUp() override {
        tsys::SetProgramDir(dir.path());
        TDAODatabaseDomira24::ReleaseConnection();
        TDAODatabaseDomira24::CreateDatabaseFile();
        TDAODatabaseDomira24::CreateUpdateDatabase();
    }
    void TearDown() override {
        TDAODatabaseDomira24::ReleaseConnection();
        tsys::SetProgramDir(QString());
    }
    // Returns an empty string when the row does not exist, so a lost row shows up as a wrong text
    // in the comparison.
    static QString token() {
        auto& c = TDAODatabaseDomira24::Connection();
        auto r = c.Select("select Token from Token where Id = 1");
        return r.rows.empty() ? QString() : r.rows[0][0].AsString();
    }
    // Replaces the row with Id 1, so the table holds one token however often this is called.
    static void setToken(const QString& v) {
        TValue t(TFieldType::String);
        t.SetAsString(v);
        TDAODatabaseDomira24::Connection().ExecSQL("insert or replace into Token (Id, Token) values (1, :P1)",
                                                   {t});
    }
    QTemporaryDir dir;
};

TEST_F(AppDatabaseTest, FileNamesAndSchema) {
    const QString daten = dir.path() + "/Daten/";
    // A name of blanks counts as empty, but a real name is used untrimmed: " A " becomes " A
    // _database.db".
    EXPECT_EQ(TDAODatabaseDomira24::Database(""), daten + "database.db");
    EXPECT_EQ(TDAODatabaseDomira24::Database("  "), daten + "database.db");
    EXPECT_EQ(TDAODatabaseDomira24::Database(" A "), daten + " A _database.db");
    EXPECT_TRUE(QFile::exists(daten + "database.db"));

    TDAODatabaseDomira24::CreateUpdateDatabase(); // a second run changes nothing
    auto& c = TDAODatabaseDomira24::Connection();
    QStringList tables;
    for (auto q = TMobileDatabase::GetTables(c); !q->Eof(); q->Next())
        tables << q->Fields(0).AsString();
    tables.sort();
    EXPECT_EQ(tables, QStringList({"SystemConfig", "Token"}));
    // Selecting the maxima also proves that both columns exist. "Trigger" is quoted because it is
    // an SQL keyword.
    EXPECT_EQ(c.Select("select count(*), max(DatabaseVersion), max(\"Trigger\") from SystemConfig")
                  .rows[0][0]
                  .AsInteger(),
              1);
    try {
        // SystemConfig must keep its single row, so a second insert is refused by the database
        // itself.
        c.ExecSQL("insert into SystemConfig (DatabaseVersion) values ('2')");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("You can not add records to SystemConfig"))
            << e.Message().toStdString();
    }
    TDAODatabaseDomira24::TriggerDisable();
    EXPECT_EQ(c.Select("select \"Trigger\" from SystemConfig").rows[0][0].AsString(), "FALSE");
    EXPECT_TRUE(TDAODatabaseDomira24::CheckIntegrity());
    auto info = TMobileDatabase::GetTableInfo(c, "Token");
    // The table info has one record per column, so adding a field raises it from 2 to 3.
    EXPECT_EQ(info->RecordCount(), 2);
    TMobileDatabase::AddField(c, "Token", "Stand", "INTEGER", "DEFAULT 0");
    EXPECT_EQ(TMobileDatabase::GetTableInfo(c, "Token")->RecordCount(), 3);
}

TEST_F(AppDatabaseTest, BackupsKeepTwentyAndRestoreReplacesTheFile) {
    setToken("erster Stand");
    const QString backupDir = TDAODatabaseDomira24::DatabaseBackupPath();
    QDir().mkpath(backupDir);
    for (int i = 0; i < 20; ++i) {
        // The index is padded to two digits, giving names from 200001010000000000 to
        // 200001010000000019. They sort in order and before the backup made below.
        QFile f(backupDir + QStringLiteral("/2000010100000000%1.zip").arg(i, 2, 10, QChar('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Archiv");
    }
    // A backup that cannot be written removes none of the old ones.
    const QString db = TDAODatabaseDomira24::Item()->Connection()->GetDataBase();
    // Pointing the connection at a missing file makes the backup fail. The real path is kept in db
    // and put back afterwards.
    TDAODatabaseDomira24::Item()->Connection()->SetDataBase(dir.path() + "/Daten/fehlt.db");
    EXPECT_THROW(TDAODatabaseDomira24::DatabaseBackupCreate(), ELibException);
    EXPECT_EQ(TDAODatabaseDomira24::DatabaseBackupFiless().size(), 20);
    TDAODatabaseDomira24::Item()->Connection()->SetDataBase(db);

    // The new archive would be the 21st, so the oldest is removed and the count stays at 20.
    TDAODatabaseDomira24::DatabaseBackupCreate();
    QStringList files = TDAODatabaseDomira24::DatabaseBackupFiless();
    ASSERT_EQ(files.size(), 20);
    EXPECT_FALSE(files.contains(backupDir + "/200001010000000000.zip")); // the oldest went
    EXPECT_TRUE(files.last().endsWith(".zip"));
    EXPECT_FALSE(files.last().startsWith(backupDir + "/2000"));

    setToken("zweiter Stand");
    // A broken archive: the restore fails and leaves the database as it was.
    try {
        // Index 0 is the oldest entry, one of the files that hold plain text instead of an
        // archive.
        TDAODatabaseDomira24::DatabaseBackupRestore(0);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_TRUE(e.Message().contains("DatabaseBackupRestore UnZipFile [")) << e.Message().toStdString();
    }
    EXPECT_EQ(token(), "zweiter Stand");
    EXPECT_TRUE(TDAODatabaseDomira24::CheckIntegrity());

    // Index 19 is the newest entry, the one real backup. It was taken before the second token was
    // set, so the first one returns.
    TDAODatabaseDomira24::DatabaseBackupRestore(19);
    EXPECT_EQ(token(), "erster Stand");
    try {
        // With 20 files the valid indexes end at 19, so this is the first one outside.
        TDAODatabaseDomira24::DatabaseBackupRestore(20);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_TRUE(e.Message().contains("Index out of range"));
    }
    for (const QString& f : TDAODatabaseDomira24::DatabaseBackupFiless())
        QFile::remove(f);
    try {
        // With no files left, even index 0 reports missing backups and not a wrong index.
        TDAODatabaseDomira24::DatabaseBackupRestore(0);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(
            e.Message(),
            "Hier ist etwas schief gelaufen: TDAODatabaseDomira24.DatabaseBackupRestore No backup files");
    }
}

} // namespace
