// The grid over a Firebird dataset: a reload while a record is still being inserted posts it, shows
// it as a row of its own and keeps the cursor on it.

#include "platform/ui/DBGrid.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

TEST(DBGrid, ReloadWithARecordInInsertShowsItAndStaysOnIt) {
    auto db = testsupport::TestDatabase::Empty();
    db->exec("create table T (ID integer not null primary key, NAME varchar(20))");
    db->exec("insert into T (ID, NAME) values (1, 'eins')");
    db->exec("insert into T (ID, NAME) values (2, 'zwei')");
    TIBDataSet ds(&db->db(), &db->tr());
    ds.SetSelectSQL("select ID, NAME from T order by ID");
    ds.SetUpdateTable("T", "ID");
    ds.Open();
    TDBGrid grid;
    grid.SetDataSet(&ds, {{"ID", "Nr."}, {"NAME", "Name"}});
    grid.Reload();
    ASSERT_EQ(grid.Model()->rowCount(), 2);

    ds.Append();
    ds.FieldByName("ID").SetAsInteger(3);
    ds.FieldByName("NAME").SetAsString("drei");
    grid.Reload();
    const TDBTableModel& m = *grid.Model();
    ASSERT_EQ(m.rowCount(), 3);
    QStringList namen;
    for (int r = 0; r < m.rowCount(); ++r)
        namen << m.data(m.index(r, 1), Qt::DisplayRole).toString();
    EXPECT_EQ(namen, (QStringList{"eins", "zwei", "drei"}));
    // Posted (in the open transaction), and the grid and the dataset stay on the new record: the next
    // edit goes to it.
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(db->scalar("select NAME from T where ID = 3").toString(), "drei");
    EXPECT_EQ(grid.FocusedRow(), 2);
    EXPECT_EQ(ds.RecNo(), 3);
}
