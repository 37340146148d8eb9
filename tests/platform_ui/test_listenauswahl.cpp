// The two-list chooser as a user drives it: selections, the four move buttons, double click.

#include "platform/ui/ListenAuswahl.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clicks through a chooser that moves records between a source and a destination list, and
// compares each list in two orders: the order in which its records are stored and the sorted order
// in which its rows are shown. The two differ after a move, so a test has to say which one it
// means, which is the flag of Texte. The fixture fills the source unsorted and calls SetButtons
// afterwards, so that the buttons match the filled list.
QStringList Texte(const TAuswahlListe& l, bool anzeige) {
    QStringList t;
    for (int i = 0; i < l.RecordCount(); ++i)
        t << (anzeige ? l.Value(i, 0) : l.Record(i).value(0)).toString();
    return t;
}

class ListenAuswahl : public ::testing::Test {
protected:
    void SetUp() override {
        w.resize(600, 300);
        for (const char* t :
             {"B.100.003 Cramer", "B.100.001 Adam", "B.100.005 Esser", "B.100.002 Berg", "B.100.004 Dorn"})
            w.Src().AppendRecord({QString::fromLatin1(t), true, false, false, QVariant(), 0});
        w.SetButtons();
        w.show();
        QApplication::setActiveWindow(&w);
    }
    // Mouse events of a table view arrive at its viewport, and visualRect gives viewport
    // coordinates; the click therefore goes there and not to the view itself.
    void Klick(QTableView* v, int row, Qt::KeyboardModifiers mod = {}) {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mod,
                          v->visualRect(v->model()->index(row, 0)).center());
    }
    // The 6 matches the six values of every record appended in SetUp.
    TListenAuswahl w{6, QStringLiteral("SrcGrid"), QStringLiteral("dstGrid")};
};

// Rows are clicked as Esser, Adam, Dorn and stored in the destination as Dorn, Adam, Esser, the
// reverse of the clicking order. The display sorts by text regardless.
TEST_F(ListenAuswahl, RowsSelectedOutOfOrderAreAppendedInReverseAndShownSorted) {
    EXPECT_TRUE(w.IncludeBtn->isEnabled());
    EXPECT_FALSE(w.ExcludeBtn->isEnabled());
    EXPECT_FALSE(w.ExAllBtn->isEnabled());
    // Fill order is kept until a move sorts; Esser, then Adam, then Dorn selected.
    Klick(w.SrcGrid, 2);
    Klick(w.SrcGrid, 1, Qt::ControlModifier);
    Klick(w.SrcGrid, 4, Qt::ControlModifier);
    QTest::mouseClick(w.IncludeBtn, Qt::LeftButton);

    EXPECT_EQ(Texte(w.Dst(), false), (QStringList{"B.100.004 Dorn", "B.100.001 Adam", "B.100.005 Esser"}));
    EXPECT_EQ(Texte(w.Dst(), true), (QStringList{"B.100.001 Adam", "B.100.004 Dorn", "B.100.005 Esser"}));
    EXPECT_EQ(Texte(w.Src(), true), (QStringList{"B.100.002 Berg", "B.100.003 Cramer"}));
    // The whole record moves along, not just the visible text: all six values, with the second
    // still true.
    EXPECT_EQ(w.Dst().Record(0).size(), 6);
    EXPECT_EQ(w.Dst().Record(0).value(1), QVariant(true));
    EXPECT_TRUE(w.ExcludeBtn->isEnabled());
    // Both lists have a selected row again: the first one.
    EXPECT_TRUE(w.SrcGrid->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(w.dstGrid->selectionModel()->isRowSelected(0, {}));
}

TEST_F(ListenAuswahl, AllThereAndBackRestoresTheSourceInTextOrder) {
    QTest::mouseClick(w.IncAllBtn, Qt::LeftButton);
    EXPECT_EQ(w.Src().RecordCount(), 0);
    EXPECT_EQ(w.Dst().RecordCount(), 5);
    EXPECT_FALSE(w.IncludeBtn->isEnabled());
    EXPECT_FALSE(w.IncAllBtn->isEnabled());
    QTest::mouseClick(w.ExAllBtn, Qt::LeftButton);
    EXPECT_EQ(w.Dst().RecordCount(), 0);
    // The source comes back sorted by text, not in the order it was filled, which began with
    // Cramer.
    EXPECT_EQ(Texte(w.Src(), true), (QStringList{"B.100.001 Adam", "B.100.002 Berg", "B.100.003 Cramer",
                                                 "B.100.004 Dorn", "B.100.005 Esser"}));
    EXPECT_TRUE(w.IncludeBtn->isEnabled());
    EXPECT_TRUE(w.IncAllBtn->isEnabled());
    EXPECT_FALSE(w.ExcludeBtn->isEnabled());
    EXPECT_FALSE(w.ExAllBtn->isEnabled());
}

TEST_F(ListenAuswahl, DoubleClickMovesTheRowEitherWay) {
    // Row 3 is still in fill order here, as nothing has been moved yet, and so it is Berg.
    const QPoint p = w.SrcGrid->visualRect(w.Src().index(3, 0)).center();
    QTest::mouseClick(w.SrcGrid->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(w.SrcGrid->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(Texte(w.Dst(), true), QStringList{"B.100.002 Berg"});
    EXPECT_EQ(w.Src().RecordCount(), 4);
    // Can be worked out only now: before the first move the destination has no row 0 to aim at.
    const QPoint q = w.dstGrid->visualRect(w.Dst().index(0, 0)).center();
    QTest::mouseClick(w.dstGrid->viewport(), Qt::LeftButton, {}, q);
    QTest::mouseDClick(w.dstGrid->viewport(), Qt::LeftButton, {}, q);
    EXPECT_EQ(w.Dst().RecordCount(), 0);
    EXPECT_EQ(w.Src().RecordCount(), 5);
}

} // namespace
