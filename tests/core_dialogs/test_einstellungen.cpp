// The settings dialog "Voreinstellungen" run for real: the Qt styles of this system as the choice of the
// look, saving it to the settings file, the hidden option boxes; the unit's text and file routines and
// applying a style.

#include "DialogEnv.h"
#include "Lib/Constants.h"
#include "core/mEinstellungenDlg.h"
#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Gives each test a new dialog on top of the core's globals and a temporary settings folder, with
// helpers to find a widget by its object name, to run the dialog modally and to read the stored
// style.
class Einstellungen : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        // The base has to come first, because it creates the core's globals that are in place when
        // the dialog is built.
        DialogTest::SetUp();
        // sSkinName is a global that the tests change, so each one starts again from a known name.
        sSkinName = QStringLiteral("Fusion");
        dlg = std::make_unique<TEinstellungenDlg>();
    }
    void TearDown() override {
        // The dialog goes before the environment it was built on, the reverse of the order in
        // SetUp.
        dlg.reset();
        DialogTest::TearDown();
    }
    template <class T> T* Teil(const char* name) {
        T* w = dlg->findChild<T*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // The object name in the message tells which lookup failed.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Returns the result of exec(). The actions run inside its event loop, and when they leave the
    // dialog open, Modal rejects it, so Accepted means that a click in the actions closed it.
    int Zeigen(const std::function<void()>& actions) {
        return Modal(
            *dlg, [this] { return dlg->exec(); }, actions);
    }
    // Opens the settings file anew for each call, so it sees what is stored at that moment. The
    // default "<fehlt>" shows that the key is not there.
    QString IniSkin() {
        return TIniFile(TarvionIniDatei())
            .ReadString(QStringLiteral("START"), QStringLiteral("Skin"), "<fehlt>");
    }
    std::unique_ptr<TEinstellungenDlg> dlg;
};

TEST_F(Einstellungen, ShowsTheStylesOfThisSystemUnderAGermanLabel) {
    auto* combo = Teil<QComboBox>("ComboBox1");
    QStringList eintraege;
    for (int i = 0; i < combo->count(); ++i)
        eintraege << combo->itemText(i);
    // QStringList compares element by element, so the order of the entries has to match as well.
    EXPECT_EQ(eintraege, QStyleFactory::keys());
    EXPECT_TRUE(eintraege.contains("Fusion"));
    EXPECT_TRUE(eintraege.contains("Windows"));
    auto* label = Teil<QLabel>("lblSkin");
    EXPECT_EQ(label->text(), "&Darstellung der Fenster (Qt-Stil):");
    // The buddy is what makes the shortcut of the label, marked by &, move the focus to the combo
    // box.
    EXPECT_EQ(label->buddy(), combo);
    EXPECT_EQ(dlg->windowTitle(), "Voreinstellungen");
    QString gewaehlt;
    bool labelSichtbar = false;
    // Selection and visibility are read while the dialog is up, since a child of a closed dialog
    // reports itself as not visible.
    Zeigen([&] {
        gewaehlt = combo->currentText();
        labelSichtbar = label->isVisible();
    });
    EXPECT_EQ(gewaehlt, "Fusion");
    EXPECT_TRUE(labelSichtbar);

    // A name the list does not hold exactly selects nothing.
    sSkinName = QStringLiteral("fusion");
    // currentIndex() cannot return -2, so a -1 afterwards proves that the actions ran and found no
    // selection.
    int index = -2;
    Zeigen([&] { index = combo->currentIndex(); });
    EXPECT_EQ(index, -1);
}

TEST_F(Einstellungen, ChoiceSetsTheSkinAtOnceAndCancelKeepsTheFile) {
    auto* combo = Teil<QComboBox>("ComboBox1");
    const int r = Zeigen([&] {
        combo->setCurrentIndex(combo->findText("Windows"));
        QTest::mouseClick(Teil<QPushButton>("CancelBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    // The choice in the box changes the running program's style name at once, and Cancel does not
    // take it back. What Cancel leaves out is the writing to the file.
    EXPECT_EQ(sSkinName, "Windows");
    EXPECT_EQ(IniSkin(), "<fehlt>");
}

TEST_F(Einstellungen, SpeichernStoresTheStyleThatTheNextStartReadsBack) {
    auto* combo = Teil<QComboBox>("ComboBox1");
    const int r = Zeigen([&] {
        combo->setCurrentIndex(combo->findText("Windows"));
        QTest::mouseClick(Teil<QPushButton>("SpeichernBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(IniSkin(), "Windows");

    // The next start reads the style with the main window's position; the stored name in any letter case,
    // and a name of a style this system lacks gives the default.
    struct Fall {
        const char* gespeichert;
        const char* erwartet;
    } faelle[] = {{"Windows", "Windows"}, {"windows", "Windows"}, {"TheBezier", "Fusion"}, {"", "Fusion"}};
    for (const Fall& f : faelle) {
        TIniFile(TarvionIniDatei()).WriteString("START", "Skin", f.gespeichert);
        // Differs from both expected names, so a ReadFormPosition that left the global alone would
        // fail here.
        sSkinName = QStringLiteral("Unbekannt");
        QWidget main;
        Vars->ReadFormPosition(QStringLiteral("Main"), &main);
        EXPECT_EQ(sSkinName, f.erwartet) << f.gespeichert;
    }
    // The last case above left "Fusion" in the global, so the stored style is set again before the
    // same dialog is shown once more.
    sSkinName = QStringLiteral("Windows");
    int index = -2;
    Zeigen([&] { index = combo->currentIndex(); });
    EXPECT_EQ(combo->itemText(index), "Windows");
}

TEST_F(Einstellungen, SpeichernWithoutAKnownSkinKeepsTheDialogOpen) {
    sSkinName = QStringLiteral("Unbekannt");
    bool offen = false;
    // With no matching entry in the list, Speichern neither closes the dialog nor writes the key.
    // The Rejected below comes from Modal, which closes the dialog that is still open.
    const int r = Zeigen([&] {
        QTest::mouseClick(Teil<QPushButton>("SpeichernBtn"), Qt::LeftButton);
        offen = dlg->isVisible();
    });
    EXPECT_TRUE(offen);
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(IniSkin(), "<fehlt>");
    EXPECT_EQ(sSkinName, "Unbekannt");
}

TEST_F(Einstellungen, EscapeCancels) {
    bool offen = true;
    const int r = Zeigen([&] {
        // Escape counts only without a modifier: with Shift the dialog has to stay open.
        QTest::keyClick(dlg.get(), Qt::Key_Escape, Qt::ShiftModifier);
        const bool nachShift = dlg->isVisible();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        // offen would also be false if Shift+Escape had closed the dialog already, which is why
        // nachShift is checked on its own.
        offen = nachShift && dlg->isVisible();
        EXPECT_TRUE(nachShift);
    });
    EXPECT_FALSE(offen);
    EXPECT_EQ(r, QDialog::Rejected);
}

TEST_F(Einstellungen, OptionBoxesAreOffAndNeverShown) {
    // Only the actions set this to false, so the test also fails if they never run.
    bool gesehen = true;
    Zeigen([&] {
        gesehen = false;
        for (const char* name : {"cbCH_Rappen", "cxCheckBoxFeldZusatzNeueZeile",
                                 "cxCheckBoxFeldZusatzUebernehmen", "cbEigBewSchl"}) {
            auto* cb = Teil<QCheckBox>(name);
            EXPECT_FALSE(cb->isChecked()) << name;
            gesehen = gesehen || cb->isVisible();
        }
        // Proves that the dialog itself is on screen, so the boxes above are invisible because
        // they are hidden and not because their window is closed.
        EXPECT_TRUE(Teil<QWidget>("SkinsPanel")->isVisible());
    });
    EXPECT_FALSE(gesehen);
    // The dialog is closed here and isVisible() would be false for each child. isHidden() still
    // tells that the box itself was hidden.
    EXPECT_TRUE(dlg->cbCH_Rappen->isHidden());
    EXPECT_EQ(dlg->cxCheckBoxFeldZusatzNeueZeile->text(),
              "Feld \"Zusatz\" im Adressblock in einer neuen Zeile ausweisen *");
    // The form lives for the whole run: a box set by the program keeps its state between openings.
    dlg->cbEigBewSchl->setChecked(true);
    // With no actions the dialog just opens and is rejected at once, which must not reset the box.
    Zeigen([] {});
    EXPECT_TRUE(dlg->cbEigBewSchl->isChecked());
}

TEST(TeilText, FieldsOfASeparatedLine) {
    // Parts count from 1. Number 0, a number past the last part and an empty part all give an
    // empty text: "a;;c" has "" as part 2 and "c" as part 3. Text without the separator is a
    // single part.
    struct Fall {
        const char* text;
        char trenner;
        int nr;
        const char* erwartet;
    } faelle[] = {
        {"1\t10115\tBerlin", '\t', 3, "Berlin"},
        {"1\t10115\tBerlin", '\t', 4, ""},
        {"1\t10115\tBerlin", '\t', 1, "1"},
        {"a;;c", ';', 2, ""},
        {"a;;c", ';', 3, "c"},
        {"a;b;", ';', 3, ""},
        {"abc", ';', 1, "abc"},
        {"abc", ';', 0, ""},
        {"", ';', 1, ""},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(fTeilText(QString::fromUtf8(f.text), QChar(f.trenner), f.nr), QString::fromUtf8(f.erwartet))
            << f.text << " / " << f.nr;
}

TEST(DateiInBenutzung, LockedFileIsInUseMissingOneIsNot) {
    QTemporaryDir dir;
    const QString name = dir.path() + "/export.pdf";
    EXPECT_FALSE(fDateiInBenutzung(name));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_FALSE(fDateiInBenutzung(name));
    // Another program holding the file with an exclusive lock.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file description, so another open() of the file meets it
    // even within this process. That lets the test play the other program. LOCK_NB fails at once
    // instead of waiting.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(fDateiInBenutzung(name));
    ::close(fd);
    // Closing the only descriptor has released the lock.
    EXPECT_FALSE(fDateiInBenutzung(name));
}

TEST(SkinAnwenden, TheStyleComesWithItsOwnPalette) {
    dialogtest::app();
    struct Fall {
        const char* name;
        const char* stil;
    } faelle[] = {{"Windows", "windows"},
                  {"Fusion", "fusion"},
                  {"windows", "windows"},
                  {"Office2019DarkGray", "fusion"}};
    // Names match in either letter case and an unknown one falls back to Fusion. The style belongs
    // to the whole application, and the last case leaves it at Fusion.
    for (const Fall& f : faelle) {
        pSkinAnwenden(f.name);
        EXPECT_EQ(QApplication::style()->name().toLower(), f.stil) << f.name;
        // A palette kept from the style before would show here wherever the two window colours
        // differ.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  QApplication::style()->standardPalette().color(QPalette::Window))
            << f.name;
    }
}

} // namespace

namespace {

// The backup password: both entries must agree; it goes into the deployment settings (owner-only)
// and into the running program, and is never written into the settings file.
TEST_F(Einstellungen, BackupPasswordIsStoredInTheDeploymentSettings) {
    // The path is state of the whole program, so it is remembered here and set back at the end for
    // the tests that follow.
    const QString saved = TConstants::DeploymentFile();
    const QString file = iniDir.path() + "/deployment.ini";
    QFile::copy(saved, file);
    TConstants::SetDeploymentFile(file);
    // Read after the switch to the copy, as this is the password the first two cases have to leave
    // in place.
    const QString before = TConstants::PkStr();
    auto* pw = Teil<QLineEdit>("SicherungsPasswortEdit");
    auto* wdh = Teil<QLineEdit>("SicherungsPasswortWdhEdit");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    // The order matters: the cases that expect the old password run before the one that replaces
    // it.
    struct Case {
        const char* name;
        QString first, second;
        int result;
        QString stored;
        QStringList boxes;
    } cases[] = {
        {"differ",
         "Neu-1",
         "Neu-2",
         QDialog::Rejected,
         before,
         {"Die beiden Eingaben des Sicherungspassworts stimmen nicht überein."}},
        {"empty keeps it", "", "", QDialog::Accepted, before, {}},
        {"new one",
         QString::fromUtf8("Hausverwaltung-ä1"),
         QString::fromUtf8("Hausverwaltung-ä1"),
         QDialog::Accepted,
         QString::fromUtf8("Hausverwaltung-ä1"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder for each case keeps the box of the first one out of the lists the later ones
        // are compared with.
        TMsgDlgRecorder boxes;
        const int r = Zeigen([&] {
            pw->setText(c.first);
            wdh->setText(c.second);
            dlg->SpeichernBtn->click();
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(TConstants::PkStr(), c.stored);
        EXPECT_EQ(boxes.texts(), c.boxes);
    }
    EXPECT_EQ(Vars->sPky, QString::fromUtf8("Hausverwaltung-ä1"));
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    QFile ini(TarvionIniDatei());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Searches for the plain ASCII start of the new password, so the encoding of the "ä" cannot
    // hide a match.
    EXPECT_FALSE(QString::fromUtf8(ini.readAll()).contains("Hausverwaltung"));
    TConstants::SetDeploymentFile(saved);
}

} // namespace
