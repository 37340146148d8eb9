// The end of the program with dialogs open (ProgrammBeenden), in the program block of a probe: each
// dialog is cancelled only once the caller of the one cancelled before has run on to its end.

#include "tests/support/DriveOrdner.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class Ende : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }
};

} // namespace

TEST_F(Ende, EachDialogIsCancelledAfterTheCallerOfTheOneBeforeHasRunOn) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(TARVION_ENDEPROBE, {daten, home, TARVION_BUILD_DIR "/deployment.ini"});
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    const QStringList zeilen = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The innermost dialog first; its caller returns and works on before the next one closes; then
    // the main window closes and the loop ends with the code given.
    EXPECT_EQ(
        zeilen.join(" / ").toStdString(),
        "auf 1 / auf 2 / auf 3 / ende / zu 3 / zurück 3 / fertig 3 / zu 2 / zurück 2 / fertig 2 / zu 1 / "
        "zurück 1 / fertig 1 / Ergebnis 0");
    EXPECT_EQ(p.exitCode(), 0);
}
