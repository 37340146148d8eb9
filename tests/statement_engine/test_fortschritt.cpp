// The progress window runs offscreen and advances with the engine's progress calls.

#include "core/mGlobvars.h"
#include "statement/mAbrEngine.h"
#include "statement/mSerienbrSplash.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The tests drive the progress display on two levels: through TAbrEngine, whose Fortschritt member
// takes the callbacks supplied by the window, and directly through the window's mBeginn and
// mSchritt. A begin call sets the maximum, then each step advances the bar by one. The window
// lives in the global SerienbrSplashForm, so a test that creates it also releases it before it
// ends.
TEST(Fortschrittsfenster, ZeigtUndZaehltDieKonten) {
    TVars::pCreateForm(SerienbrSplashForm);
    ASSERT_NE(SerienbrSplashForm, nullptr);
    TSerienbrSplashForm& f = *SerienbrSplashForm;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Bitte warten..."));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.size(), QSize(649, 146));
    EXPECT_EQ(f.cxLabelUeberschrift->text(), QStringLiteral("Datenquelle wird erstellt:"));
    EXPECT_EQ(f.cxButtonAbbruch->text(), QStringLiteral("&Abbruch"));
    EXPECT_EQ(f.ProgressBar->value(), 0);
    EXPECT_TRUE(f.LabelStatus->text().isEmpty());
    EXPECT_FALSE(f.SekundenTimer->isActive());

    TAbrEngine engine;
    engine.Fortschritt = f.mFortschritt();
    engine.mFortschrittBeginn(QStringLiteral("Abrechnung wird erstellt..."), 3);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.LabelMax->text(), QStringLiteral("von 3"));
    EXPECT_EQ(f.ProgressBar->maximum(), 3);

    // Pending events run during each step.
    bool bEreignis = false;
    // A zero timer fires only when events are processed. The test runs no event loop of its own,
    // so a set flag shows that the step did it.
    QTimer::singleShot(0, [&bEreignis] { bEreignis = true; });
    engine.mFortschrittSchritt(
        QStringLiteral("Abrechnung wird erstellt für B.001.00 Anton Albers Erdgeschoss"));
    EXPECT_TRUE(bEreignis);
    EXPECT_EQ(f.ProgressBar->value(), 1);
    engine.mFortschrittSchritt(
        QStringLiteral("Abrechnung wird erstellt für B.002.01 Berta Brandes Obergeschoss"));
    EXPECT_EQ(f.ProgressBar->value(), 2);
    EXPECT_EQ(f.cxLabelUeberschrift->text(),
              QStringLiteral("Abrechnung wird erstellt für B.002.01 Berta Brandes Obergeschoss"));

    // f still refers to the released window, so from here on only the global pointer is checked.
    TVars::pFormRelease(SerienbrSplashForm);
    EXPECT_EQ(SerienbrSplashForm, nullptr);
}

TEST(Fortschrittsfenster, OhneFensterLaeuftDerFortschrittLeer) {
    TAbrEngine engine;
    engine.mFortschrittBeginn(QStringLiteral("Abrechnung wird erstellt..."), 2);
    engine.mFortschrittSchritt(QStringLiteral("Abrechnung wird erstellt für B.001.00"));
    int iSchritte = 0;
    // Only the step callback is set. The two calls above ran without one, so the count is 1, and
    // an empty text still counts as a step.
    engine.Fortschritt.Schritt = [&iSchritte](const QString&) { ++iSchritte; };
    engine.mFortschrittSchritt(QString());
    EXPECT_EQ(iSchritte, 1);
}

// Steps faster than a repaint: the window is drawn at most every 50 ms and at the last step; the
// bar counts every step.
TEST(Fortschrittsfenster, ZeichnetRascheSchritteHoechstensAlle50Millisekunden) {
    TVars::pCreateForm(SerienbrSplashForm);
    ASSERT_NE(SerienbrSplashForm, nullptr);
    TSerienbrSplashForm& f = *SerienbrSplashForm;
    // Counts paint events sent to the window itself, not to its child widgets; returning false
    // lets each event carry on to the window.
    struct Zaehler : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } bilder;
    f.mBeginn(QStringLiteral("Abrechnung wird erstellt..."), 500);
    f.installEventFilter(&bilder);
    QElapsedTimer t;
    t.start();
    // Stops at 499 of 500, so the forced drawing of the last step can be checked separately.
    for (int i = 1; i < 500; ++i)
        f.mSchritt(QStringLiteral("Abrechnung wird erstellt für Konto %1").arg(i));
    const qint64 iMs = t.elapsed();
    EXPECT_GE(bilder.n, 1);
    // One first paint, one per full 50 ms and one spare for the integer division: 120 ms allows 1
    // + 2 + 1 = 4.
    EXPECT_LE(bilder.n, 1 + iMs / 50 + 1) << iMs << " ms";
    EXPECT_EQ(f.ProgressBar->value(), 499);

    const int iVorher = bilder.n;
    bool bEreignis = false;
    QTimer::singleShot(0, [&bEreignis] { bEreignis = true; });
    f.mSchritt(QStringLiteral("Abrechnung wird erstellt für Konto 500"));
    EXPECT_EQ(f.ProgressBar->value(), 500);
    EXPECT_GT(bilder.n, iVorher);
    EXPECT_TRUE(bEreignis);
    f.removeEventFilter(&bilder);
    TVars::pFormRelease(SerienbrSplashForm);
}

} // namespace
