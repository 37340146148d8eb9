// Window positions under a window manager: an X server of the test's own with openbox, the driver on
// it; the main window and a dialog opened and closed again and again come back where they were.

#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class FensterTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("openbox").isEmpty())
            GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_TRUE(Anlegen());
        // A display number no other server uses.
        for (int n = 300 + static_cast<int>(QCoreApplication::applicationPid() % 300); display.isEmpty(); ++n)
            if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
                !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)))
                display = QString(":%1").arg(n);
        xvfb.start("Xvfb", {display, "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForStarted());
        for (int i = 0; i < 100 && !QFileInfo::exists("/tmp/.X11-unix/X" + display.mid(1)); ++i)
            QThread::msleep(50);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        wm.setProcessEnvironment(env);
        wm.start("openbox", {});
        ASSERT_TRUE(wm.waitForStarted());
        QThread::msleep(500);
        umgebung.insert("DISPLAY", display);
        umgebung.insert("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override {
        for (QProcess* p : {&wm, &xvfb}) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
        }
    }
    QString display;
    QProcess xvfb, wm;
};

TEST_F(FensterTest, MainWindowAndDialogKeepTheirPositions) {
    const QString ini = home + "/Tarvion/TARVION.INI";
    QList<QPoint> haupt, dialog;
    for (int i = 0; i < 5; ++i) {
        const testsupport::DriveLauf l = drive({"command", "Objektdaten/Bearbeiten", "close"});
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        TIniFile f(ini);
        haupt << QPoint(f.ReadInteger("Main", "Left", -1), f.ReadInteger("Main", "Top", -1));
        dialog << QPoint(f.ReadInteger("Haus", "Left", -1), f.ReadInteger("Haus", "Top", -1));
    }
    EXPECT_NE(haupt[0], QPoint(-1, -1));
    EXPECT_NE(dialog[0], QPoint(-1, -1));
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(haupt[i], haupt[0]) << "run " << i + 1;
        EXPECT_EQ(dialog[i], dialog[0]) << "run " << i + 1;
    }
}

} // namespace
