/*
 * Runs the desktop dialogs of the program: message boxes, a loading bar, a picture choice and a
 * combo box dialog. The message overloads fill in the active window and default arguments step by
 * step until one of them calls show(), which hands a request to ShowMsgDlg and returns its result.
 * Answers reach the caller through callbacks, which are skipped when null. Operations without a
 * desktop form throw, so code after a toast does not run. A loading bar is returned to the caller
 * and can later be updated through LoadingBarValue.
 */
#include "Lib/View/Utils.h"

#include "Lib/Messaging.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QThread>

namespace Lib::View {

namespace {

int show(const QString& text, const QString& title, TMsgDlgType type, const TMsgDlgButtons& buttons) {
    TMsgDlgRequest r;
    r.Text = text;
    r.Title = title;
    r.Type = type;
    r.Buttons = TMsgDlgRequest::MakeButtons(buttons);
    return ShowMsgDlg(r);
}

// A plain std::exception has no ToString(), so in debug messaging mode its text gets a prefix that
// names the type instead.
QString exceptionText(const std::exception& e) {
    if (const auto* l = dynamic_cast<const ELibException*>(&e))
        return Lib::TUtils::IsDebugMessaginModeActive() ? l->ToString() : l->Message();
    const QString m = QString::fromStdString(e.what());
    return Lib::TUtils::IsDebugMessaginModeActive() ? QStringLiteral("std::exception: ") + m : m;
}

} // namespace

void TUtils::VirtualKeyboardHide(QObject* Sender) {
    TMessagingAction::SendAction(Sender, TMsgAction::maVirtualKeyBoardHide);
}

void TUtils::ShowMessageOk(QWidget*, const QString& AMsg, const QString&,
                           TInputCloseDialogProc ACloseDialogProc, double) {
    show(AMsg, QStringLiteral("Information"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    if (ACloseDialogProc) ACloseDialogProc(0);
}

void TUtils::ShowMessageOk(const QString& AMsg, const QString& AHeader,
                           TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    ShowMessageOk(QApplication::activeWindow(), AMsg, AHeader, std::move(ACloseDialogProc), AWidth);
}

void TUtils::ShowMessageYesNo(QWidget*, const QString& AMsg, const QString&,
                              TInputCloseDialogProc ACloseDialogProc, const QStringList&, double) {
    const int r = show(AMsg, DefaultTitleOf(TMsgDlgType::mtConfirmation), TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
    if (ACloseDialogProc) ACloseDialogProc(r);
}

void TUtils::ShowMessageYesNo(QWidget* AParent, const QString& AMsg, const QString& AHeader,
                              TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    // The empty list selects the overload with captions; without it the call would resolve to this
    // method again and recurse without end.
    ShowMessageYesNo(AParent, AMsg, AHeader, std::move(ACloseDialogProc), QStringList(), AWidth);
}

void TUtils::ShowMessageYesNo(const QString& AMsg, const QString& AHeader,
                              TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    ShowMessageYesNo(QApplication::activeWindow(), AMsg, AHeader, std::move(ACloseDialogProc), AWidth);
}

void TUtils::ShowMessageYesNo(const QString& AMsg, TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    ShowMessageYesNo(AMsg, QString(), std::move(ACloseDialogProc), AWidth);
}

void TUtils::ShowMessageError(QWidget* AParent, const std::exception& AE, const QString& AHeader,
                              TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    ShowMessageError(AParent, exceptionText(AE), AHeader, std::move(ACloseDialogProc), AWidth);
}

void TUtils::ShowMessageError(const std::exception& AE, const QString& AHeader,
                              TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    ShowMessageError(QApplication::activeWindow(), AE, AHeader, std::move(ACloseDialogProc), AWidth);
}

void TUtils::ShowMessageError(QWidget*, const QString& AMsg, const QString& AHeader, TInputCloseDialogProc,
                              double) {
    show(AMsg, AHeader.trimmed().isEmpty() ? QStringLiteral("Fehler") : AHeader, TMsgDlgType::mtError,
         {TMsgDlgBtn::mbOK});
}

void TUtils::ShowMessageError(const QString& AMsg, const QString& AHeader,
                              TInputCloseDialogProc ACloseDialogProc, double AWidth) {
    ShowMessageError(QApplication::activeWindow(), AMsg, AHeader, std::move(ACloseDialogProc), AWidth);
}

void TUtils::CallNumber(const QString& AValue) {
    if (AValue.trimmed().isEmpty()) return;
    bool granted = false;
    // granted is captured by reference and read right after, so this relies on the callback having
    // run before RequestPermissionCallPhone returns.
    RequestPermissionCallPhone([&] { granted = true; }, nullptr);
    if (granted && !Lib::TUtils::CallNumber(AValue)) {
        // Copied first because the toast throws and nothing after it would run.
        ClipboardCopyText(AValue);
        ToastDataWasCopiedToClipboard();
    }
}

void TUtils::Toast(QWidget*, const QString&, int) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.Toast"));
}

void TUtils::Toast(const QString& AMsg, int ADelay) {
    Toast(QApplication::activeWindow(), AMsg, ADelay);
}

void TUtils::ToastDataWasCopiedToClipboard() {
    Toast(QStringLiteral("Die Daten wurden in die Zwischenablage kopiert"), 3);
}

void TUtils::PictureSelection(QWidget*, const QString&, std::function<void(QImage)>) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.PictureSelection"));
}

void TUtils::TakePictureFromCamera(std::function<void(QImage)>) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.TakePictureFromCamera"));
}

void TUtils::BitmapResizeHeight(QImage&, int) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.BitmapResizeHeight"));
}

void TUtils::TakePictureFromGallery(std::function<void(QImage)> ADidFinishTaking) {
    const QString f = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                                   QStringLiteral("Files (*.jpg *.jpeg *.png *.bmp)"));
    if (f.isEmpty()) return;
    const QImage img(f);
    // A file that cannot be decoded gives a null image and is still handed over, so the receiver
    // has to test it, for instance with IsBitmapEmpty.
    if (ADidFinishTaking) ADidFinishTaking(img);
}

bool TUtils::IsBitmapEmpty(const QImage& ABmp) {
    // Null means that there is no pixel data; a blank white picture is not empty.
    return ABmp.isNull();
}

TVclLoadingBar* TUtils::LoadingBarShow(const QString& AMsg, QWidget* AParent,
                                       TProgressCancelAction ACancelAction, int ALength,
                                       const QString& AReference) {
    if (!AParent) AParent = QApplication::activeWindow();
    auto* bar = new TVclLoadingBar(AParent);
    // The cancel action has to be set before Show(), which decides from it whether the button is
    // visible and how high the bar is. Maximum 0 gives a busy display until a real maximum
    // arrives.
    bar->SetTextMessage(AMsg)
        .SetLength(ALength)
        .SetFeedbackKind(TFeedbackKind::fbkPositionSlashMax)
        .SetCancelAction(std::move(ACancelAction))
        .SetReference(AReference)
        .SetMax(0)
        .SetValue(0);
    bar->Show();
    bar->raise();
    return bar;
}

void TUtils::LoadingBarValue(QWidget* AProgressBar, const QString& AMsg, int AValue) {
    auto* bar = dynamic_cast<TVclLoadingBar*>(AProgressBar);
    if (!bar) return;
    // A negative value keeps the position and a blank text keeps the message, so either can be
    // updated alone.
    auto apply = [bar, AMsg, AValue] {
        if (AValue >= 0) bar->SetValue(AValue);
        if (!AMsg.trimmed().isEmpty()) bar->SetTextMessage(AMsg);
    };
    // A blocking queued call within the bar's own thread would deadlock, so there the values are
    // set directly. From another thread the call waits until the bar's event loop has run it.
    if (QThread::currentThread() == bar->thread())
        apply();
    else
        QMetaObject::invokeMethod(bar, apply, Qt::BlockingQueuedConnection);
}

void TUtils::InputComboBoxShow(QWidget* AParent, const QString& AHeader, const QStringList& AValues,
                               TInputCloseInputProc ACloseInputProc) {
    (void)AParent;
    QDialog form(QApplication::activeWindow());
    form.setObjectName(QStringLiteral("InputComboBoxForm"));
    form.setWindowTitle(AHeader);
    const QFontMetrics fm(form.font());
    // Positions are in dialog units: bx is the average letter width and by the font height, with x
    // as units * bx / 4 and y as units * by / 8. For bx 7 and by 16 the combo box starts at 14 and
    // is 287 wide, and the buttons are 28 high.
    const int bx =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int by = fm.height();
    auto* combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("cbxValues"));
    combo->addItems(AValues);
    combo->setEditable(false);
    // An empty list has index -1, which the callback then receives even after OK.
    combo->setCurrentIndex(AValues.isEmpty() ? -1 : 0);
    combo->setGeometry(8 * bx / 4, 8 * by / 8, 164 * bx / 4, combo->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added before the gap of 15
    // pixels.
    const int top = combo->geometry().bottom() + 1 + 15;
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    ok->setGeometry(38 * bx / 4, top, 50 * bx / 4, 14 * by / 8);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), &form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(92 * bx / 4, top, 50 * bx / 4, 14 * by / 8);
    QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { form.done(mrCancel); });
    form.setFixedSize(combo->geometry().right() + 1 + 8 * bx / 4, cancel->geometry().bottom() + 1 + 13);
    DoInputComboBoxShow(&form);
    const int r = form.exec();
    // Esc and closing the window end the dialog with Rejected, which becomes mrCancel. The
    // callback also runs after a cancel and gets the current index, so it has to look at the modal
    // result first.
    if (ACloseInputProc) ACloseInputProc(r == QDialog::Rejected ? mrCancel : r, combo->currentIndex());
}

void TUtils::DoInputComboBoxShow(QObject*) {
    // The dialog needs no preparation when shown.
}

} // namespace Lib::View
