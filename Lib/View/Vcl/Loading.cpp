/*
 * Shows a progress panel with a text, a bar carrying a feedback label and an optional cancel
 * button. Values arrive through the chained setters or as TMessagingProgressBar messages with a
 * matching reference, which are queued to the widget's thread and end in the same setters. Changes
 * of range, value or feedback kind lead to pgrBarChange, which rewrites the label. The cancel
 * action must be set before Show(), which sizes the panels by it.
 */
#include "Lib/View/Vcl/Loading.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int kTextHeight = 41;
constexpr int kBarHeight = 30;
constexpr int kCancelHeight = 41;

QFrame* panel(QWidget* parent, const char* name) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::NoFrame);
    return p;
}
} // namespace

TVclLoadingBar::TVclLoadingBar(QWidget* AOwner) : QFrame(AOwner) {
    setObjectName(QStringLiteral("VclLoadingBar"));
    resize(435, 120);
    pnlBackground = panel(this, "pnlBackground");
    pnlText = panel(pnlBackground, "pnlText");
    lblText = new QLabel(pnlText);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setAlignment(Qt::AlignCenter);
    pnlBar = panel(pnlBackground, "pnlBar");
    pgrBar = new QProgressBar(pnlBar);
    pgrBar->setObjectName(QStringLiteral("pgrBar"));
    pgrBar->setTextVisible(false);
    pgrBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #08B122; }"));
    pgrBar->setRange(0, 0);
    lblFeedback = new QLabel(pgrBar);
    lblFeedback->setObjectName(QStringLiteral("lblFeedback"));
    lblFeedback->setAlignment(Qt::AlignCenter);
    lblFeedback->setAttribute(Qt::WA_TranslucentBackground);
    pnlBtnCancel = panel(pnlBackground, "pnlBtnCancel");
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), pnlBtnCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(75, 25);
    btnCancel->setFocusPolicy(Qt::NoFocus);
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // lblFeedback must exist by now: setValue(0) below moves the bar out of its reset state and so
    // already calls pgrBarChange.
    QObject::connect(pgrBar, &QProgressBar::valueChanged, this, [this] { pgrBarChange(); });
    pgrBar->setMaximum(0);
    pgrBar->setValue(0);
    FSubscription = TMessagingProgressBar::Subscribe(
        [this](QObject*, const TMessageBase& m) {
            const auto& p = static_cast<const TMessagingProgressBar&>(m);
            // References match regardless of letter case and outer blanks.
            if (p.Reference().trimmed().toUpper() != FReference.trimmed().toUpper()) return;
            // Copied because the message may be gone when the queued call runs. Qt drops that call
            // if the widget is destroyed first.
            const int max = p.Max, value = p.Value;
            const QString msg = p.Msg;
            QMetaObject::invokeMethod(
                this,
                [this, max, value, msg] {
                    // The maximum goes first, since QProgressBar ignores a value outside its
                    // range: 50 would be lost while the maximum is still 10.
                    if (max > 0) SetMax(max);
                    if (value >= 0) SetValue(value);
                    if (!msg.trimmed().isEmpty()) SetTextMessage(msg);
                },
                Qt::QueuedConnection);
        },
        this);
    layoutPanels();
}

TVclLoadingBar::~TVclLoadingBar() {
    // The handler captures this, so it must be removed before the object goes away.
    TMessagingProgressBar::Unsubscribe(FSubscription, true);
}

TVclLoadingBar& TVclLoadingBar::SetReference(const QString& v) {
    FReference = v;
    return *this;
}
QString TVclLoadingBar::TextMessage() const {
    return lblText->text();
}
TVclLoadingBar& TVclLoadingBar::SetTextMessage(const QString& v) {
    lblText->setText(v);
    return *this;
}
TVclLoadingBar& TVclLoadingBar::SetLength(int v) {
    resize(v, height());
    layoutPanels();
    return *this;
}
int TVclLoadingBar::Min() const {
    return pgrBar->minimum();
}
TVclLoadingBar& TVclLoadingBar::SetMin(int v) {
    pgrBar->setMinimum(v);
    // Called by hand because valueChanged does not report a new range.
    pgrBarChange();
    return *this;
}
int TVclLoadingBar::Max() const {
    return pgrBar->maximum();
}
TVclLoadingBar& TVclLoadingBar::SetMax(int v) {
    pgrBar->setMaximum(v);
    pgrBarChange();
    return *this;
}
int TVclLoadingBar::Value() const {
    return pgrBar->value();
}
TVclLoadingBar& TVclLoadingBar::SetValue(int v) {
    pgrBar->setValue(v);
    pgrBarChange();
    return *this;
}
TVclLoadingBar& TVclLoadingBar::SetFeedbackKind(TFeedbackKind v) {
    FFeedbackKind = v;
    pgrBarChange();
    return *this;
}
TVclLoadingBar& TVclLoadingBar::SetCancelAction(TProgressCancelAction v) {
    FCancelAction = std::move(v);
    return *this;
}

QString TVclLoadingBar::FeedbackText() const {
    return lblFeedback->text();
}

void TVclLoadingBar::layoutPanels() {
    const int w = width();
    // isHidden() is used because isVisible() stays false for a child until its parents are shown,
    // and the layout also runs before that.
    const bool cancel = !pnlBtnCancel->isHidden();
    pnlBackground->setGeometry(0, 0, w, height());
    pnlText->setGeometry(0, 0, w, kTextHeight);
    lblText->setGeometry(10, 2, std::max(0, w - 20), kTextHeight - 7);
    pnlBar->setGeometry(0, kTextHeight, w, kBarHeight);
    pgrBar->setGeometry(10, 2, std::max(0, w - 20), kBarHeight - 7);
    lblFeedback->setGeometry(0, 0, pgrBar->width(), pgrBar->height());
    pnlBtnCancel->setGeometry(0, kTextHeight + kBarHeight, w, cancel ? kCancelHeight : 0);
    btnCancel->move((w - btnCancel->width()) / 2, (kCancelHeight - btnCancel->height()) / 2);
}

void TVclLoadingBar::Show() {
    if (parentWidget() == nullptr && parent() != nullptr) setParent(qobject_cast<QWidget*>(parent()));
    // Set before layoutPanels, which reads the hidden state. The height is 41 + 30 = 71, or 112
    // with the button.
    pnlBtnCancel->setVisible(static_cast<bool>(FCancelAction));
    resize(width(), kTextHeight + kBarHeight + (FCancelAction ? kCancelHeight : 0));
    layoutPanels();
    show();
    setFocus();
}

void TVclLoadingBar::btnCancelClick() {
    btnCancel->setText(QStringLiteral("Abbrechen..."));
    // Disabled before the action runs, so a second click cannot start it again. The bar itself
    // stays open.
    btnCancel->setEnabled(false);
    if (FCancelAction) FCancelAction(btnCancel);
}

void TVclLoadingBar::pgrBarChange() {
    // A reset QProgressBar holds its minimum minus 1, which is -1 for minimum 0; the label shows 0
    // instead.
    const int pos = pgrBar->value() < 0 ? 0 : pgrBar->value();
    const int max = pgrBar->maximum();
    switch (FFeedbackKind) {
    case TFeedbackKind::fbkNone:
        lblFeedback->clear();
        break;
    case TFeedbackKind::fbkPositionSlashMax:
        lblFeedback->setText(QStringLiteral("%1 / %2").arg(pos).arg(max));
        break;
    // Rounded down: 3 of 8 gives 37%. The long long factor keeps pos * 100 from overflowing an
    // int, which would happen above 21474836.
    case TFeedbackKind::fbkPercentage:
        // Nothing done of nothing to do counts as 0 %.
        lblFeedback->setText(QStringLiteral("%1%").arg(max > 0 ? static_cast<int>(pos * 100LL / max) : 0));
        break;
    }
}
