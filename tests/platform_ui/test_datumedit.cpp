// The date edit as a user types a date into it, with dots or as digits alone (offscreen window).

#include "platform/ui/Datumedit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each date typed into the edit entered by Tab, over a date whose day, month and year all differ.
TEST(DatumEdit, ADateTypedWithDotsOrAsDigitsIsTheDateShown) {
    struct Fall {
        const char* tasten;
        QDate datum;
    } faelle[] = {
        {"03.11.2026", QDate(2026, 11, 3)}, {"3.11.2026", QDate(2026, 11, 3)},
        {"03112026", QDate(2026, 11, 3)},   {"31.12.2026", QDate(2026, 12, 31)},
        {"01.02.2027", QDate(2027, 2, 1)},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.tasten);
        QWidget fenster;
        auto* l = new QVBoxLayout(&fenster);
        auto* vorher = new QWidget(&fenster);
        vorher->setFocusPolicy(Qt::StrongFocus);
        auto* edit = new TDatumEdit(&fenster);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setDate(QDate(2025, 1, 15));
        l->addWidget(vorher);
        l->addWidget(edit);
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        vorher->setFocus();
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, QString::fromLatin1(f.tasten));
        EXPECT_EQ(edit->date(), f.datum) << "shown: " << edit->text().toStdString();
    }
}

} // namespace
