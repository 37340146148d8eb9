// A savepoint of the main transaction: kept when released or ended by a commit, taken back otherwise,
// also when it only goes out of scope.

#include "MDEnv.h"
#include "masterdata/uStammDlg.h"

using mdtest::MDTest;

namespace {

class Sicherungspunkt : public MDTest {
protected:
    void einfuegen(int nr) {
        TIBSQL& s = Main_DM->TempIBSQL;
        s.Close();
        s.SetSQL(QStringLiteral("insert into VERWALTER (NR, BGRUPPE_NR, VERWNAME) values (%1, 0, 'Punkt')")
                     .arg(nr));
        s.ExecQuery();
        s.Close();
    }
    // As the main transaction sees them.
    QString nummern() {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select list(NR, ',') from (select NR from VERWALTER where VERWNAME = "
                                "'Punkt' order by NR)"));
        q.Open();
        return q.Fields(0).AsString();
    }
};

TEST_F(Sicherungspunkt, OnlyAReleasedOrCommittedPointKeepsItsRows) {
    Main_DM->IBTransaction1.EnsureStarted();
    einfuegen(601);
    {
        TSicherungspunkt p(QStringLiteral("TESTPUNKT"));
        p.Setzen();
        einfuegen(602);
    } // dies set: 602 goes, the earlier 601 stays
    EXPECT_EQ(nummern(), QStringLiteral("601"));
    {
        TSicherungspunkt p(QStringLiteral("TESTPUNKT"));
        p.Setzen();
        einfuegen(603);
        p.Freigeben();
    }
    {
        TSicherungspunkt p(QStringLiteral("TESTPUNKT"));
        p.Setzen();
        einfuegen(604);
        Main_DM->IBTransaction1.CommitRetaining();
        p.Vergessen();
    }
    EXPECT_EQ(nummern(), QStringLiteral("601,603,604"));
    {
        TSicherungspunkt p(QStringLiteral("TESTPUNKT"));
        p.Setzen();
        einfuegen(605);
        EXPECT_TRUE(p.Zurueck());
        EXPECT_FALSE(p.Zurueck()); // once only
    }
    EXPECT_EQ(nummern(), QStringLiteral("601,603,604"));
}

} // namespace
