// Units of work on a real Firebird database: kept only when committed.

#include "platform/db/TTransaktion.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::TestDatabase;

namespace {

class TransaktionTest : public ::testing::Test {
protected:
    void SetUp() override {
        t = TestDatabase::Empty();
        t->exec("create table T (ID integer not null primary key)");
        anderer = t->connectAgain();
    }
    void einfuegen(int id) {
        t->db().ExecuteImmediate(QStringLiteral("insert into T (ID) values (%1)").arg(id), &t->tr());
    }
    // The IDs as the own transaction sees them and as another connection sees them (committed only).
    QString eigene() { return ids(t->db(), t->tr()); }
    QString gespeichert() {
        anderer.tr->CommitRetaining(); // a fresh view under read committed
        return ids(*anderer.db, *anderer.tr);
    }
    static QString ids(TIBDatabase& db, TIBTransaction& tr) {
        TIBQuery q(&db, &tr);
        q.SetSQL("select list(ID, ',') from (select ID from T order by ID)");
        q.Open();
        return q.Fields(0).AsString();
    }
    std::unique_ptr<TestDatabase> t;
    TestDatabase::Conn anderer;
};

TEST_F(TransaktionTest, CommitKeepsAndTheEndWithoutCommitUndoes) {
    {
        TTransaktion tx(t->tr());
        EXPECT_FALSE(tx.Verschachtelt());
        einfuegen(1);
        einfuegen(2);
        tx.Commit();
        EXPECT_FALSE(tx.Offen());
    }
    EXPECT_EQ(gespeichert(), "1,2");
    {
        TTransaktion tx(t->tr());
        einfuegen(3);
        EXPECT_EQ(eigene(), "1,2,3");
    }
    EXPECT_EQ(eigene(), "1,2");
    EXPECT_EQ(gespeichert(), "1,2");
    // The transaction stays usable (retaining) and was started by the unit when it was not active.
    EXPECT_TRUE(t->tr().InTransaction());
    t->tr().Commit();
    ASSERT_FALSE(t->tr().InTransaction());
    {
        TTransaktion tx(t->tr());
        EXPECT_TRUE(t->tr().InTransaction());
        einfuegen(4);
        tx.Commit();
    }
    EXPECT_EQ(gespeichert(), "1,2,4");
}

TEST_F(TransaktionTest, AnExceptionInTheMiddleUndoesTheWholeUnit) {
    auto schreiben = [&] {
        TTransaktion tx(t->tr());
        einfuegen(10);
        einfuegen(11);
        einfuegen(10); // unique key violation after two rows
        tx.Commit();
    };
    EXPECT_THROW(schreiben(), EDatabaseError);
    auto abbrechen = [&] {
        TTransaktion tx(t->tr());
        einfuegen(20);
        throw std::runtime_error("Abbruch");
    };
    EXPECT_THROW(abbrechen(), std::runtime_error);
    EXPECT_EQ(eigene(), "");
    EXPECT_EQ(gespeichert(), "");
    // Work pending before the unit is part of it.
    einfuegen(30);
    {
        TTransaktion tx(t->tr());
        einfuegen(31);
        tx.Rollback();
        EXPECT_FALSE(tx.Offen());
    }
    EXPECT_EQ(eigene(), "");
}

TEST_F(TransaktionTest, NestedUnitsAreSavepointsOfTheOuterOne) {
    {
        TTransaktion aussen(t->tr());
        einfuegen(1);
        {
            TTransaktion innen(t->tr());
            EXPECT_TRUE(innen.Verschachtelt());
            einfuegen(2);
            {
                TTransaktion tiefer(t->tr());
                einfuegen(3);
                tiefer.Commit();
            }
        } // the inner end without commit takes 2 and 3 back, 1 stays
        EXPECT_EQ(eigene(), "1");
        {
            TTransaktion innen(t->tr());
            einfuegen(4);
            innen.Commit(); // released, not yet durable
        }
        EXPECT_EQ(gespeichert(), "");
        aussen.Commit();
    }
    EXPECT_EQ(gespeichert(), "1,4");
    {
        TTransaktion aussen(t->tr());
        {
            TTransaktion innen(t->tr());
            einfuegen(5);
            innen.Commit();
        }
    } // the outer end without commit takes the committed inner unit back as well
    EXPECT_EQ(eigene(), "1,4");
    // After the outer unit the next one is outermost again.
    TTransaktion neu(t->tr());
    EXPECT_FALSE(neu.Verschachtelt());
}

} // namespace
