// Units of work on a real Firebird database: kept only when committed.

#include "platform/db/TTransaktion.h"
#include "tests/support/TestDb.h"

#include <functional>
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

// Every call that would end or restart the transaction below an open unit, with its line here.
struct TEnde {
    const char* sAufruf;
    std::function<void(TIBTransaction&)> f;
    int iZeile;
};
const TEnde kEnden[] = {
    {"CommitRetaining", [](TIBTransaction& tr) { tr.CommitRetaining(); }, __LINE__},
    {"RollbackRetaining", [](TIBTransaction& tr) { tr.RollbackRetaining(); }, __LINE__},
    {"Commit", [](TIBTransaction& tr) { tr.Commit(); }, __LINE__},
    {"Rollback", [](TIBTransaction& tr) { tr.Rollback(); }, __LINE__},
    {"StartTransaction", [](TIBTransaction& tr) { tr.StartTransaction(); }, __LINE__},
};

TEST_F(TransaktionTest, AnEndInsideAnOpenUnitIsRefusedAndTheUnitStillUndoesAll) {
    for (const TEnde& e : kEnden) {
        SCOPED_TRACE(e.sAufruf);
        const QString sWo = QStringLiteral("platform_db/test_transaktion.cpp:%1").arg(e.iZeile);
        {
            TTransaktion aussen(t->tr());
            einfuegen(1);
            try {
                e.f(t->tr());
                ADD_FAILURE() << "not refused";
            } catch (const ETransaktionOffen& x) {
                EXPECT_EQ(x.Aufrufer(), sWo);
                EXPECT_TRUE(
                    x.Message().contains(QString::fromLatin1(e.sAufruf) + QStringLiteral(" in ") + sWo))
                    << x.what();
                EXPECT_TRUE(x.Message().startsWith(QStringLiteral("Ein Arbeitsschritt ist noch nicht "
                                                                  "abgeschlossen")));
            }
            EXPECT_TRUE(t->tr().InTransaction());
            einfuegen(2);
            {
                // Below a savepoint as well.
                TTransaktion innen(t->tr());
                einfuegen(3);
                EXPECT_THROW(e.f(t->tr()), ETransaktionOffen);
                innen.Commit();
            }
            EXPECT_EQ(eigene(), "1,2,3");
            EXPECT_EQ(gespeichert(), "");
        } // dies without commit: the rows before and after the refused call go
        EXPECT_EQ(eigene(), "");
        EXPECT_EQ(gespeichert(), "");
    }
    // A refused call inside a unit that is then committed keeps the unit whole.
    {
        TTransaktion tx(t->tr());
        einfuegen(4);
        EXPECT_THROW(t->tr().RollbackRetaining(), ETransaktionOffen);
        einfuegen(5);
        tx.Commit();
    }
    EXPECT_EQ(gespeichert(), "4,5");
    // Without an open unit the calls work as before.
    einfuegen(6);
    t->tr().CommitRetaining();
    EXPECT_EQ(gespeichert(), "4,5,6");
}

// A step over work that a dialog keeps pending: its failure undoes only the step, its commit leaves its
// rows pending with the dialog's work; the dialog's own commit or rollback decides about both.
TEST_F(TransaktionTest, AStepOverPendingWorkOwnsOnlyItsOwnRows) {
    einfuegen(1); // the dialog's edit, not committed
    auto schritt = [&](bool bFehler) {
        TTransaktion tx(t->tr(), TTransaktion::Schritt);
        EXPECT_TRUE(tx.Sicherungspunkt());
        EXPECT_FALSE(tx.Verschachtelt());
        einfuegen(2);
        EXPECT_THROW(t->tr().CommitRetaining(), ETransaktionOffen);
        if (bFehler) einfuegen(1); // unique key violation
        tx.Commit();
    };
    EXPECT_THROW(schritt(true), EDatabaseError);
    EXPECT_EQ(eigene(), "1");
    EXPECT_EQ(gespeichert(), "");
    schritt(false);
    EXPECT_EQ(eigene(), "1,2");
    EXPECT_EQ(gespeichert(), "");
    {
        // A unit inside the step is a savepoint of its own.
        TTransaktion tx(t->tr(), TTransaktion::Schritt);
        einfuegen(3);
        {
            TTransaktion innen(t->tr());
            EXPECT_TRUE(innen.Verschachtelt());
            einfuegen(4);
        }
        tx.Commit();
    }
    EXPECT_EQ(eigene(), "1,2,3");
    t->tr().CommitRetaining(); // the dialog's save
    EXPECT_EQ(gespeichert(), "1,2,3");
    {
        TTransaktion tx(t->tr(), TTransaktion::Schritt);
        einfuegen(5);
    } // no commit: only the step's row goes
    einfuegen(6);
    t->tr().RollbackRetaining(); // the dialog's cancel
    EXPECT_EQ(eigene(), "1,2,3");
}

TEST_F(TransaktionTest, ClosingTheConnectionKeepsPendingWorkButNothingOfAnOpenUnit) {
    einfuegen(1);
    t->db().Close();
    t->db().Open();
    EXPECT_EQ(gespeichert(), "1");
    {
        TTransaktion tx(t->tr());
        einfuegen(2);
        t->db().Close();
        EXPECT_FALSE(t->tr().InTransaction());
        t->db().Open();
        // The unit's transaction is gone: nothing inside the unit starts a new one.
        EXPECT_THROW(einfuegen(3), ETransaktionOffen);
    }
    EXPECT_EQ(gespeichert(), "1");
    EXPECT_EQ(eigene(), "1");
}

} // namespace
