#pragma once
// Loading bar (unit Lib.View.Vcl.Loading): a text, a progress bar with a feedback label and an optional
// cancel button. It follows the progress messages of the bus that carry its reference; they may come
// from any thread and are applied on the bar's thread by queueing.

#include "Lib/Messaging.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

enum class TFeedbackKind { fbkNone, fbkPositionSlashMax, fbkPercentage };

class TVclLoadingBar : public QFrame {
public:
    explicit TVclLoadingBar(QWidget* AOwner);
    ~TVclLoadingBar() override;

    QString Reference() const { return FReference; }
    TVclLoadingBar& SetReference(const QString& v);
    QString TextMessage() const;
    TVclLoadingBar& SetTextMessage(const QString& v);
    int Length() const { return width(); }
    TVclLoadingBar& SetLength(int v);
    int Min() const;
    TVclLoadingBar& SetMin(int v);
    int Max() const;
    TVclLoadingBar& SetMax(int v);
    int Value() const;
    TVclLoadingBar& SetValue(int v);
    TFeedbackKind FeedbackKind() const { return FFeedbackKind; }
    TVclLoadingBar& SetFeedbackKind(TFeedbackKind v);
    const TProgressCancelAction& CancelAction() const { return FCancelAction; }
    TVclLoadingBar& SetCancelAction(TProgressCancelAction v);

    // Shows the bar in its owner; the cancel panel only with a cancel action.
    void Show();
    QString FeedbackText() const;

    QFrame* pnlBackground;
    QFrame* pnlText;
    QLabel* lblText;
    QFrame* pnlBar;
    QProgressBar* pgrBar;
    QLabel* lblFeedback;
    QFrame* pnlBtnCancel;
    QPushButton* btnCancel;

    void btnCancelClick();
    void pgrBarChange();

private:
    void layoutPanels();
    QString FReference;
    TFeedbackKind FFeedbackKind = TFeedbackKind::fbkNone;
    TProgressCancelAction FCancelAction;
    int FSubscription = -1;
};
