#pragma once
// Desktop level of the utility class chain (unit Lib.View.Utils): message boxes through the program's
// message responder (platform/ui), the loading bar helpers and the input dialog with a fixed choice list.
// The operations that only make sense on phones raise "Method is not implemented".

#include "Lib/Utils.h"
#include "Lib/View/Vcl/Loading.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace Lib::View {

using TInputCloseDialogProc = std::function<void(int AModalResult)>;
using TInputCloseInputProc = std::function<void(int AModalResult, int AIndex)>;

class TUtils : public Lib::TUtils {
public:
    // Sends maVirtualKeyBoardHide with the sender.
    static void VirtualKeyboardHide(QObject* Sender);

    // Information box; then ACloseDialogProc(0). Header, parent and width are not used.
    static void ShowMessageOk(QWidget* AParent, const QString& AMsg, const QString& AHeader = QString(),
                              TInputCloseDialogProc ACloseDialogProc = nullptr, double AWidth = 0);
    static void ShowMessageOk(const QString& AMsg, const QString& AHeader = QString(),
                              TInputCloseDialogProc ACloseDialogProc = nullptr, double AWidth = 0);
    // Confirmation with Yes and No; the modal result goes to ACloseDialogProc.
    static void ShowMessageYesNo(QWidget* AParent, const QString& AMsg, const QString& AHeader,
                                 TInputCloseDialogProc ACloseDialogProc, const QStringList& ACaptions,
                                 double AWidth = 0);
    static void ShowMessageYesNo(QWidget* AParent, const QString& AMsg, const QString& AHeader,
                                 TInputCloseDialogProc ACloseDialogProc, double AWidth = 0);
    static void ShowMessageYesNo(const QString& AMsg, const QString& AHeader,
                                 TInputCloseDialogProc ACloseDialogProc, double AWidth = 0);
    static void ShowMessageYesNo(const QString& AMsg, TInputCloseDialogProc ACloseDialogProc,
                                 double AWidth = 0);
    // Error box captioned AHeader, or "Fehler" when it is blank; the exception's message, or its full
    // text in debug messaging mode.
    static void ShowMessageError(QWidget* AParent, const std::exception& AE,
                                 const QString& AHeader = QString(),
                                 TInputCloseDialogProc ACloseDialogProc = nullptr, double AWidth = 0);
    static void ShowMessageError(const std::exception& AE, const QString& AHeader = QString(),
                                 TInputCloseDialogProc ACloseDialogProc = nullptr, double AWidth = 0);
    static void ShowMessageError(QWidget* AParent, const QString& AMsg, const QString& AHeader = QString(),
                                 TInputCloseDialogProc ACloseDialogProc = nullptr, double AWidth = 0);
    static void ShowMessageError(const QString& AMsg, const QString& AHeader = QString(),
                                 TInputCloseDialogProc ACloseDialogProc = nullptr, double AWidth = 0);
    // The desktop cannot call: the number goes to the clipboard, then the toast raises.
    static void CallNumber(const QString& AValue);

    [[noreturn]] static void Toast(QWidget* AParent, const QString& AMsg, int ADelay);
    [[noreturn]] static void Toast(const QString& AMsg, int ADelay);
    [[noreturn]] static void ToastDataWasCopiedToClipboard();
    [[noreturn]] static void PictureSelection(QWidget* AParent, const QString& AMsg,
                                              std::function<void(QImage)>);
    [[noreturn]] static void TakePictureFromCamera(std::function<void(QImage)>);
    [[noreturn]] static void BitmapResizeHeight(QImage& ABmp, int AHeight);
    // An open-file dialog for pictures; a chosen file is loaded and handed over, cancelling does nothing.
    static void TakePictureFromGallery(std::function<void(QImage)> ADidFinishTaking);
    static bool IsBitmapEmpty(const QImage& ABmp);

    // A loading bar in AParent (the active window when null), showing position and maximum; the caller
    // frees it.
    static TVclLoadingBar* LoadingBarShow(const QString& AMsg, QWidget* AParent,
                                          TProgressCancelAction ACancelAction, int ALength,
                                          const QString& AReference);
    // From any thread; waits until the bar has taken the values. Only for a TVclLoadingBar.
    static void LoadingBarValue(QWidget* AProgressBar, const QString& AMsg, int AValue = -1);
    // A modal choice among AValues (item 0 preselected); then ACloseInputProc(modal result, index).
    static void InputComboBoxShow(QWidget* AParent, const QString& AHeader, const QStringList& AValues,
                                  TInputCloseInputProc ACloseInputProc);
    static void DoInputComboBoxShow(QObject* Sender);
};

} // namespace Lib::View
