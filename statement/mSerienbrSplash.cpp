/*
 * Shows how far a run of items has got, in a small window of fixed size. The constructor builds
 * and lays out the widgets and ends in FormCreate, which resets the bar and places the window. A
 * run then calls mBeginn, which sets heading and maximum and shows the window, and mSchritt once
 * per item. mFortschritt packs these two as callbacks, so the calculating code needs no knowledge
 * of the widgets. Both share m_letzteAnzeige, the time of the last repaint, which keeps drawing
 * rare.
 */
#include "statement/mSerienbrSplash.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TSerienbrSplashForm* SerienbrSplashForm = nullptr;

TSerienbrSplashForm::TSerienbrSplashForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SerienbrSplashForm"));
    setWindowTitle(QStringLiteral("Bitte warten..."));
    setFixedSize(649, 146);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    cxLabelUeberschrift = new QLabel(QStringLiteral("Datenquelle wird erstellt:"), Panel1);
    cxLabelUeberschrift->setObjectName(QStringLiteral("cxLabelUeberschrift"));
    LabelStatus = new QLabel(Panel1);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(true);
    LabelMax = new QLabel(QStringLiteral("von 22"), Panel1);
    LabelMax->setObjectName(QStringLiteral("LabelMax"));
    LabelSendStatus = new QLabel(Panel1);
    LabelSendStatus->setObjectName(QStringLiteral("LabelSendStatus"));
    cxButtonAbbruch = new QPushButton(QStringLiteral("&Abbruch"), Panel1);
    cxButtonAbbruch->setObjectName(QStringLiteral("cxButtonAbbruch"));
    SekundenTimer = new QTimer(this);
    SekundenTimer->setObjectName(QStringLiteral("SekundenTimer"));

    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(cxLabelUeberschrift, 0, 0, 1, 3);
    grid->addWidget(LabelStatus, 1, 0, 1, 3);
    grid->addWidget(ProgressBar, 2, 0, 1, 2);
    grid->addWidget(LabelMax, 2, 2);
    grid->addWidget(LabelSendStatus, 3, 0, 1, 2);
    grid->addWidget(cxButtonAbbruch, 3, 2);

    // Has to come last, because FormCreate writes to ProgressBar and LabelStatus.
    FormCreate();
}

void TSerienbrSplashForm::FormCreate() {
    ProgressBar->setMinimum(0);
    // With minimum and maximum both 0 Qt shows a busy indicator, until mBeginn sets a real
    // maximum.
    ProgressBar->setMaximum(0);
    ProgressBar->setValue(0);
    LabelStatus->setText(QString());
    if (const QScreen* s = QApplication::primaryScreen()) {
        const QRect r = s->geometry();
        // Fixed offsets from the middle of the screen: 1920 by 1080 gives 705, 250.
        move(r.width() / 2 - 255, r.height() / 2 - 290);
    }
}

void TSerienbrSplashForm::mBeginn(const QString& sUeberschrift, int iMax) {
    // The last mSchritt of a run that ended early may have left updates switched off.
    setUpdatesEnabled(true);
    cxLabelUeberschrift->setText(sUeberschrift);
    ProgressBar->setMaximum(iMax);
    LabelMax->setText(QStringLiteral("von ") + QString::number(iMax));
    show();
    // An invalid timer makes the first mSchritt draw at once instead of waiting for the 50 ms.
    m_letzteAnzeige.invalidate();
}

void TSerienbrSplashForm::mSchritt(const QString& sUeberschrift) {
    // Drawn and the events handled at most every 50 ms and at the last step: a step may take far less
    // than a repaint. In between the label and the bar take their values without drawing themselves
    // (the bar would at every percent).
    const bool bZeichnen = !m_letzteAnzeige.isValid() || m_letzteAnzeige.elapsed() >= 50 ||
                           ProgressBar->value() + 1 >= ProgressBar->maximum();
    setUpdatesEnabled(bZeichnen);
    cxLabelUeberschrift->setText(sUeberschrift);
    ProgressBar->setValue(ProgressBar->value() + 1);
    if (!bZeichnen) return;
    repaint();
    // Event handlers run here, in the middle of the caller's loop.
    QApplication::processEvents();
    // Restarted after the events, so the time they took does not count towards the 50 ms.
    m_letzteAnzeige.start();
}

TAbrFortschritt TSerienbrSplashForm::mFortschritt() {
    // Both callbacks hold this pointer, so the window must outlive the returned object.
    return {[this](const QString& s, int iMax) { mBeginn(s, iMax); },
            [this](const QString& s) { mSchritt(s); }};
}
