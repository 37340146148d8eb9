// Loading bar and desktop utilities, offscreen.

#include "Lib/View/Utils.h"
#include "LibTest.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/Warten.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

using VU = Lib::View::TUtils;

TEST(LoadingBarTest, FeedbackTextAndSize) {
    QWidget form;
    form.resize(800, 600);
    TVclLoadingBar* bar = VU::LoadingBarShow("Import läuft", &form, nullptr, 435, "Import");
    // Without a cancel callback the bar is 71 high and hides the button panel; with one it grows
    // to 112, as checked further down.
    EXPECT_EQ(bar->height(), 71);
    EXPECT_EQ(bar->width(), 435);
    // The form is not shown, so isVisible would be false in any case; isHidden tells whether the
    // panel itself was hidden.
    EXPECT_TRUE(bar->pnlBtnCancel->isHidden());
    EXPECT_EQ(bar->lblText->text(), "Import läuft");
    EXPECT_EQ(bar->FeedbackText(), "0 / 0");

    // One of three gives 33%, without decimals. A maximum of 0 gives 0% and must not lead to a
    // division by zero.
    const struct {
        TFeedbackKind kind;
        int pos, max;
        const char* text;
    } cases[] = {{TFeedbackKind::fbkPositionSlashMax, 3, 10, "3 / 10"},
                 {TFeedbackKind::fbkPercentage, 3, 10, "30%"},
                 {TFeedbackKind::fbkPercentage, 1, 3, "33%"},
                 {TFeedbackKind::fbkPercentage, 0, 0, "0%"},
                 {TFeedbackKind::fbkNone, 5, 10, ""}};
    for (const auto& c : cases) {
        bar->SetFeedbackKind(c.kind).SetMax(c.max).SetValue(c.pos);
        EXPECT_EQ(bar->FeedbackText(), c.text) << c.pos << "/" << c.max;
    }
    // The form is the parent and would delete the bar itself; deleting it earlier takes it off the
    // form's list, so it is not freed twice.
    delete bar;

    int cancelled = 0;
    TVclLoadingBar* withCancel = VU::LoadingBarShow(
        "x", &form, [&](QObject*) { ++cancelled; }, 300, "R");
    EXPECT_EQ(withCancel->height(), 112);
    EXPECT_FALSE(withCancel->pnlBtnCancel->isHidden());
    // The button is 75 wide and centred: (300 - 75) / 2 gives 112 in whole numbers.
    EXPECT_EQ(withCancel->btnCancel->x(), (300 - 75) / 2);
    QTest::mouseClick(withCancel->btnCancel, Qt::LeftButton);
    // The first click disables the button and changes its caption, so the second has no effect and
    // the callback is counted once.
    QTest::mouseClick(withCancel->btnCancel, Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(withCancel->btnCancel->isEnabled());
    EXPECT_EQ(withCancel->btnCancel->text(), "Abbrechen...");
    delete withCancel;
}

TEST(LoadingBarTest, FollowsProgressMessagesOfItsReference) {
    QWidget form;
    // Messages are matched by their reference, without regard to case or surrounding blanks: "
    // Import " takes "import" and "IMPORT" but not "Export".
    TVclLoadingBar* bar = VU::LoadingBarShow("Start", &form, nullptr, 435, " Import ");
    std::thread worker([] {
        TMessagingProgressBar::SendAction(nullptr, "Export", 10, 7, "fremd");
        TMessagingProgressBar::SendAction(nullptr, "import", 10, 3, "Schritt 3");
    });
    // After the join both messages have been sent, yet the bar is unchanged: they are applied in
    // the main thread, once its event loop runs.
    worker.join();
    EXPECT_EQ(bar->Value(), 0); // queued, not yet applied
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Max(), 10);
    EXPECT_EQ(bar->Value(), 3);
    EXPECT_EQ(bar->TextMessage(), "Schritt 3");
    EXPECT_EQ(bar->FeedbackText(), "3 / 10");
    // A position of -1 changes the text alone. The maximum of 0 sent along is ignored too, so 10
    // and 3 remain.
    TMessagingProgressBar::SendAction(nullptr, "IMPORT", 0, -1, "nur Text");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->TextMessage(), "nur Text");
    EXPECT_EQ(bar->Max(), 10);
    EXPECT_EQ(bar->Value(), 3);

    // The bar can be set from a background thread. The pointer is captured by value because the
    // detached thread may outlive this statement; the wait below keeps the bar alive until the
    // value has arrived.
    std::thread([bar] { VU::LoadingBarValue(bar, "vom Hintergrund", 8); }).detach();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->Value() == 8; }, testsupport::kWarteGrenzeMs));
    EXPECT_EQ(bar->TextMessage(), "vom Hintergrund");

    // A message on its way when the bar goes is dropped.
    TMessagingProgressBar::SendAction(nullptr, "Import", 10, 9, "zu spät");
    delete bar;
    // Nothing is compared here: the test passes if the pending message does not touch the deleted
    // bar.
    QCoreApplication::processEvents();
}

TEST(ViewUtilsTest, MessageBoxesThroughTheResponder) {
    // The recorder answers the boxes in place of a user and keeps every request, so no box waits
    // for a click.
    TMsgDlgRecorder rec({mrYes});
    int closed = -1;
    // The second text does not reach the box, whose title stays Information, and the callback
    // receives 0 rather than the code of a button.
    VU::ShowMessageOk("Gespeichert", "ignoriert", [&](int r) { closed = r; });
    EXPECT_EQ(closed, 0);
    VU::ShowMessageYesNo("Löschen?", [&](int r) { closed = r; });
    EXPECT_EQ(closed, mrYes);
    // A blank title is replaced by Fehler.
    VU::ShowMessageError("Kaputt", "  ");
    VU::ShowMessageError(ELibException("Datei fehlt"), "Import");
    // In debug mode the class name is put before the message. The setting is shared by the whole
    // process, so it is switched off again right after use.
    Lib::TUtils::SetIsDebugMessaginModeActive(true);
    VU::ShowMessageError(ELibException("Datei fehlt"));
    Lib::TUtils::SetIsDebugMessaginModeActive(false);
    // Asserted first, because the checks below access the requests by index.
    ASSERT_EQ(rec.count(), 5);
    EXPECT_EQ(rec.requests()[0].Title, "Information");
    EXPECT_EQ(rec.requests()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(rec.requests()[1].Captions(), (QStringList{"Ja", "Nein"}));
    EXPECT_EQ(rec.requests()[2].Title, "Fehler");
    EXPECT_EQ(rec.requests()[2].Type, TMsgDlgType::mtError);
    EXPECT_EQ(rec.requests()[3].Title, "Import");
    EXPECT_EQ(rec.requests()[3].Text, "Datei fehlt");
    EXPECT_EQ(rec.requests()[4].Text, "ELibException: Datei fehlt");
}

TEST(ViewUtilsTest, CallingCopiesTheNumberAndEndsWithTheToast) {
    // Emptied first, so that the number found later can come from this call alone.
    QGuiApplication::clipboard()->clear();
    try {
        VU::CallNumber("030 1234567");
        FAIL() << "no exception";
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(), "Method is not implemented: TUtils.Toast");
    }
    // The number is copied before the exception is raised, so it is on the clipboard even though
    // the call did not return normally.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "030 1234567");
    VU::CallNumber("  "); // nothing to call, nothing raised
    EXPECT_THROW(VU::TakePictureFromCamera(nullptr), ELibException);
    // An image without any data counts as empty.
    EXPECT_TRUE(VU::IsBitmapEmpty(QImage()));
}

TEST(ViewUtilsTest, InputComboBox) {
    const struct {
        const char* button;
        int pick;
        int result;
    } cases[] = {{"btnOk", 2, mrOk}, {"btnCancel", 1, mrCancel}, {"btnOk", 0, mrOk}};
    for (const auto& c : cases) {
        // InputComboBoxShow does not return until the dialog is closed, so the clicks are
        // scheduled beforehand. The timer fires as soon as the dialog's own event loop runs.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            EXPECT_EQ(form->windowTitle(), "Objekt wählen");
            auto* combo = form->findChild<QComboBox*>("cbxValues");
            // The first entry is selected when the dialog opens.
            EXPECT_EQ(combo->currentIndex(), 0);
            combo->setCurrentIndex(c.pick);
            QTest::mouseClick(form->findChild<QPushButton*>(c.button), Qt::LeftButton);
        });
        int result = -1, index = -1;
        // The callback has run by the time the call returns. It receives the selected index even
        // after a cancel: the second case picks 1, cancels and still gets 1. Callers therefore
        // have to look at the result before they use the index.
        VU::InputComboBoxShow(nullptr, "Objekt wählen", {"Haus A", "Haus B", "Haus C"}, [&](int r, int i) {
            result = r;
            index = i;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(index, c.pick);
    }
}

} // namespace
