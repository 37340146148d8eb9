#pragma once
// The progress window "Bitte warten..." of the statement run: a heading, a bar counting the accounts
// and the total. It stays on top and lets pending events run after every item.

#include "statement/mAbrEngine.h"

#include <QDialog>
#include <QElapsedTimer>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TSerienbrSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSerienbrSplashForm(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* cxLabelUeberschrift;
    QLabel* LabelStatus;
    QProgressBar* ProgressBar;
    QLabel* LabelMax;
    QLabel* LabelSendStatus;
    QPushButton* cxButtonAbbruch;
    QTimer* SekundenTimer;

    void FormCreate();
    // Heading, the bar's maximum and "von " + iMax; shows the window.
    void mBeginn(const QString& sUeberschrift, int iMax);
    // Heading of the next item, the bar one further; repaint and pending events when the last
    // repaint is 50 ms ago or the bar is full.
    void mSchritt(const QString& sUeberschrift);
    // The two steps above as the engine's progress callbacks.
    TAbrFortschritt mFortschritt();

private:
    QElapsedTimer m_letzteAnzeige;
};

// The global instance; created at program start and again by the statement run after a release.
extern TSerienbrSplashForm* SerienbrSplashForm;
