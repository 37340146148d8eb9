// Bound edits as a user types into them (offscreen window): a text goes to its field at once, a date
// only when the field is left, Enter is pressed or the dialog takes the entries.

#include "platform/memdata/MemData.h"
#include "platform/ui/DBBinder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class Binder : public ::testing::Test {
protected:
    void SetUp() override {
        ds.AddField("NAME", TFieldType::String, 40);
        ds.AddField("BIS", TFieldType::Date);
        ds.Open();
        ds.Append();
        ds.Post();
        auto* l = new QVBoxLayout(&fenster);
        for (QLineEdit* e : {name, bis, danach})
            l->addWidget(e);
        binder.Bind(name, "NAME");
        binder.Bind(bis, "BIS");
        binder.bAutoEdit = true;
        binder.OnError = [this](const QString& s) { fehler << s; };
        binder.Load();
        fenster.show();
        QApplication::setActiveWindow(&fenster);
    }
    void tippen(QLineEdit* e, const QString& s) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, s);
    }
    TdxMemData ds;
    QWidget fenster;
    QLineEdit* name = new QLineEdit;
    QLineEdit* bis = new QLineEdit;
    QLineEdit* danach = new QLineEdit;
    TDBBinder binder{&ds};
    QStringList fehler;
};

TEST_F(Binder, TextGoesToItsFieldAsTyped) {
    tippen(name, "Wolf");
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Wolf");
}

TEST_F(Binder, DateIsCheckedWhenTheFieldIsLeftNotWhileItIsTyped) {
    tippen(bis, "30.06.2025");
    EXPECT_EQ(fehler, QStringList());
    EXPECT_TRUE(ds.FieldByName("BIS").IsNull());
    danach->setFocus();
    EXPECT_EQ(fehler, QStringList());
    EXPECT_EQ(ds.FieldByName("BIS").AsDate(), QDate(2025, 6, 30));

    // Enter confirms as well.
    tippen(bis, "01.07.2025");
    QTest::keyClick(bis, Qt::Key_Return);
    EXPECT_EQ(ds.FieldByName("BIS").AsDate(), QDate(2025, 7, 1));

    // A wrong date is reported once, on leaving, and keeps the dialog from taking the entries.
    tippen(bis, "31.02.2025");
    EXPECT_EQ(fehler, QStringList());
    danach->setFocus();
    EXPECT_EQ(fehler.size(), 1);
    EXPECT_EQ(binder.Uebernehmen(), bis);
    EXPECT_EQ(fehler.size(), 2);
    EXPECT_EQ(ds.FieldByName("BIS").AsDate(), QDate(2025, 7, 1));
    tippen(bis, "31.03.2025");
    EXPECT_EQ(binder.Uebernehmen(), nullptr); // taken while the focus is still in the field
    EXPECT_EQ(ds.FieldByName("BIS").AsDate(), QDate(2025, 3, 31));
    EXPECT_EQ(fehler.size(), 2);
}

// A stored text is shown from its start (the cursor before its first character), also one longer than
// its field.
TEST_F(Binder, ALoadedTextShowsItsStart) {
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("Sehr geehrte Frau Wagner,");
    ds.Post();
    binder.Load();
    EXPECT_EQ(name->text(), "Sehr geehrte Frau Wagner,");
    EXPECT_EQ(name->cursorPosition(), 0);
    EXPECT_EQ(name->maxLength(), 40);
}

} // namespace
