// The number edit and the Enter edit as a user types into them (offscreen window).

#include "platform/ui/Entedit.h"
#include "platform/ui/MsgDlg.h"
#include "platform/ui/numedit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Types into a number edit and moves the focus to a second edit, because leaving the field is what
// turns the typed text into a value and a formatted display. Three states are compared: the text
// while typing, the text after leaving and Value(). The window has to be shown and active before a
// field can take the focus, otherwise leaving it would trigger nothing. Message boxes are caught
// by a responder, which a test that sets one must also clear.
class Eingaben : public ::testing::Test {
protected:
    void SetUp() override {
        auto* l = new QVBoxLayout(&fenster);
        zahl = new TNumberEdit(&fenster);
        danach = new TEnterEdit(&fenster);
        l->addWidget(zahl);
        l->addWidget(danach);
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        zahl->setFocus();
    }
    // Types into an empty field and leaves it; returns the text shown then.
    QString Tippen(TNumberEditType art, const QString& tasten) {
        zahl->SetEntryRequired(art);
        zahl->setFocus();
        zahl->clear();
        QTest::keyClicks(zahl, tasten);
        // Has to be read before the focus moves: typed "1234,5" is still that here and becomes
        // "1.234,50" on leaving.
        getippt = zahl->text();
        danach->setFocus();
        return zahl->text();
    }
    QWidget fenster;
    TNumberEdit* zahl = nullptr;
    TEnterEdit* danach = nullptr;
    QString getippt;
};

// Each key is judged against the text already there, so one unfit key is dropped and the rest
// stays. With integervalue "32768" stops at "3276", since the 8 would pass 32767, while "-32768"
// fits. With wordvalue the minus is dropped first and then the last 6, since 65536 is above 65535.
// A typed thousands dot is dropped too and comes back only through the display format.
TEST_F(Eingaben, KeysThatCannotFormANumberOfTheKindAreSwallowed) {
    struct Fall {
        TNumberEditType art;
        const char* tasten;
        const char* getippt;
        const char* danach;
        double wert;
    } faelle[] = {
        {TNumberEditType::floatingpointvalue, "1234,5", "1234,5", "1.234,50", 1234.5},
        {TNumberEditType::floatingpointvalue, "1.234,5", "1234,5", "1.234,50", 1234.5},
        {TNumberEditType::floatingpointvalue, "12,5,3", "12,53", "12,53", 12.53},
        {TNumberEditType::floatingpointvalue, "-7,25", "-7,25", "-7,25", -7.25},
        {TNumberEditType::floatingpointvalue, "7-2", "72", "72,00", 72},
        {TNumberEditType::floatingpointvalue, "a1b%", "1", "1,00", 1},
        {TNumberEditType::integervalue, "32768", "3276", "3276", 3276},
        {TNumberEditType::integervalue, "-32768", "-32768", "-32768", -32768},
        {TNumberEditType::integervalue, "12,5", "125", "125", 125},
        {TNumberEditType::wordvalue, "-65536", "6553", "6553", 6553},
        {TNumberEditType::wordvalue, "65535", "65535", "65535", 65535},
        {TNumberEditType::longintvalue, "2147483648", "214748364", "214748364", 214748364},
        {TNumberEditType::longintvalue, "-2147483648", "-2147483648", "-2147483648", -2147483648.0},
        {TNumberEditType::longintvalue, "2147483647", "2147483647", "2147483647", 2147483647.0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.tasten);
        // Puts the value back to 0, so that a result left by the case before cannot pass for this
        // one.
        zahl->mAnzeigen(0);
        // Tippen also fills getippt, so this line must stay ahead of the check of getippt.
        EXPECT_EQ(Tippen(f.art, QString::fromUtf8(f.tasten)), QString::fromUtf8(f.danach));
        EXPECT_EQ(getippt, QString::fromUtf8(f.getippt));
        EXPECT_DOUBLE_EQ(zahl->Value(), f.wert);
    }
}

TEST_F(Eingaben, SignAndSecondCommaDependOnTheSelection) {
    zahl->SetEntryRequired(TNumberEditType::floatingpointvalue);
    zahl->setText(QStringLiteral("-12,5"));
    // Nothing may be typed in front of the sign.
    zahl->setCursorPosition(0);
    QTest::keyClicks(zahl, QStringLiteral("9"));
    EXPECT_EQ(zahl->text(), QStringLiteral("-12,5"));
    // A selected comma may be replaced by a comma, an unselected one not doubled.
    zahl->setCursorPosition(5);
    QTest::keyClicks(zahl, QStringLiteral(","));
    EXPECT_EQ(zahl->text(), QStringLiteral("-12,5"));
    // Selects ",5", the two characters from position 3. The typed comma replaces both, which
    // leaves "-12,".
    zahl->setSelection(3, 2);
    QTest::keyClicks(zahl, QStringLiteral(","));
    EXPECT_EQ(zahl->text(), QStringLiteral("-12,"));
}

// setText goes round the key filter, as pasting does, so texts arrive here that could not be
// typed. On leaving, brackets count as a minus, "(12,5)" giving -12.5, a currency sign is skipped,
// and an empty text stays empty with the value 0.
TEST_F(Eingaben, PastedTextIsReadOnLeaving) {
    zahl->SetEntryRequired(TNumberEditType::floatingpointvalue);
    QStringList boxen;
    SetMsgDlgResponder([&](const TMsgDlgRequest& r) {
        boxen << r.Text;
        return mrOk;
    });
    const struct {
        const char* text;
        const char* danach;
        double wert;
    } faelle[] = {
        {"1.234,50", "1.234,50", 1234.5}, {"(12,5)", "-12,50", -12.5}, {"", "", 0}, {"€ -3", "-3,00", -3}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        zahl->setFocus();
        zahl->setText(QString::fromUtf8(f.text));
        danach->setFocus();
        EXPECT_EQ(zahl->text(), QString::fromUtf8(f.danach));
        EXPECT_DOUBLE_EQ(zahl->Value(), f.wert);
    }
    EXPECT_TRUE(boxen.isEmpty());
    // A text that is not a number is refused with a message; it stays for correction, the value stays.
    for (const char* text : {"1,2,3", "1e12", "abc"}) {
        SCOPED_TRACE(text);
        boxen.clear();
        // Gives the field a known value, so that the refusal can be seen to leave 8 in place.
        zahl->mAnzeigen(8);
        zahl->setFocus();
        zahl->setText(QString::fromUtf8(text));
        // Called directly instead of by leaving the field, because the return value is wanted:
        // false means the text was not taken.
        EXPECT_FALSE(zahl->mTextUebernehmen());
        EXPECT_DOUBLE_EQ(zahl->Value(), 8);
        EXPECT_EQ(zahl->text(), QString::fromUtf8(text));
        ASSERT_EQ(boxen.size(), 1);
        EXPECT_EQ(boxen[0],
                  QStringLiteral("„%1“ ist keine Zahl. Bitte geben Sie eine Zahl ein, z. B. 1.234,50.")
                      .arg(QString::fromUtf8(text)));
    }
    // The responder holds a reference to the local boxen and must not outlive this test.
    SetMsgDlgResponder({});
}

// In the pattern the comma asks for thousands groups and the dot marks the decimals; the result is
// written the German way round. Halves are rounded away from zero: -1234567.125 ends in ",13" and
// 0.005 gives "0,01". The part after a semicolon is the pattern for negative numbers.
TEST_F(Eingaben, DisplayFormats) {
    const struct {
        const char* format;
        double wert;
        const char* text;
    } faelle[] = {{",0.00", 1234.5, "1.234,50"}, {",0.00", -1234567.125, "-1.234.567,13"},
                  {"0;-0", -12, "-12"},          {",0.00 €", 12.5, "12,50 €"},
                  {"0.0", 0.04, "0,0"},          {",0.00", 0.005, "0,01"}};
    for (const auto& f : faelle)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(f.format), f.wert), QString::fromUtf8(f.text)) << f.format;
    // The kind sets its format; a format set afterwards wins.
    zahl->SetEntryRequired(TNumberEditType::integervalue);
    EXPECT_EQ(zahl->DisplayFormat(), QStringLiteral("0;-0"));
    zahl->SetDisplayFormat(QStringLiteral(",0.00 €"));
    zahl->SetValue(3);
    EXPECT_EQ(zahl->text(), QStringLiteral("3,00 €"));
}

// The form has just two fields, so Enter in the second leads round to the first again. The key
// itself must leave no character behind.
TEST_F(Eingaben, EnterMovesTheFocusOn) {
    zahl->setFocus();
    QTest::keyClick(zahl, Qt::Key_Return);
    EXPECT_TRUE(danach->hasFocus());
    QTest::keyClick(danach, Qt::Key_Return);
    EXPECT_TRUE(zahl->hasFocus());
    EXPECT_EQ(danach->text(), QString());
}

} // namespace
