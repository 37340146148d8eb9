// The progress window runs offscreen and advances with the engine's progress calls.

#include "core/mGlobvars.h"
#include "statement/mAbrEngine.h"
#include "statement/mSerienbrSplash.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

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

    TVars::pFormRelease(SerienbrSplashForm);
    EXPECT_EQ(SerienbrSplashForm, nullptr);
}

TEST(Fortschrittsfenster, OhneFensterLaeuftDerFortschrittLeer) {
    TAbrEngine engine;
    engine.mFortschrittBeginn(QStringLiteral("Abrechnung wird erstellt..."), 2);
    engine.mFortschrittSchritt(QStringLiteral("Abrechnung wird erstellt für B.001.00"));
    int iSchritte = 0;
    engine.Fortschritt.Schritt = [&iSchritte](const QString&) { ++iSchritte; };
    engine.mFortschrittSchritt(QString());
    EXPECT_EQ(iSchritte, 1);
}

} // namespace
