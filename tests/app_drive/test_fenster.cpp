// Window positions under a window manager: an X server of the test's own with openbox, the driver on
// it; the main window and a dialog opened and closed again and again come back where they were.

#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/Warten.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <tuple>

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
        xvfb.start("Xvfb", {display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists("/tmp/.X11-unix/X" + display.mid(1)) &&
               !t.hasExpired(testsupport::kWarteGrenzeMs))
            QThread::msleep(50);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        wm.setProcessEnvironment(env);
        // openbox runs its start command once it manages the screen.
        const QString bereit = root.path() + "/openbox-bereit";
        wm.start("openbox", {"--startup", "touch '" + bereit + "'"});
        ASSERT_TRUE(wm.waitForStarted());
        while (!QFileInfo::exists(bereit) && wm.state() == QProcess::Running &&
               !t.hasExpired(testsupport::kWarteGrenzeMs))
            QThread::msleep(20);
        ASSERT_TRUE(QFileInfo::exists(bereit)) << "openbox did not start";
        umgebung.insert("DISPLAY", display);
        umgebung.insert("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override {
        for (QProcess* p : {&wm, &xvfb}) {
            p->terminate();
            if (!p->waitForFinished(testsupport::kWarteGrenzeMs)) p->kill();
        }
    }
    QString display;
    QProcess xvfb, wm;
};

TEST_F(FensterTest, MainWindowAndDialogKeepTheirPositions) {
    // Placed away from the screen's edges, where a window that creeps would show it.
    const QString ini = home + "/Tarvion/TARVION.INI";
    ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
    {
        TIniFile f(ini);
        for (const auto& [abschnitt, x, y] : {std::tuple{"Main", 200, 150}, std::tuple{"Haus", 300, 180}}) {
            f.WriteInteger(abschnitt, "Left", x);
            f.WriteInteger(abschnitt, "Top", y);
        }
        f.WriteInteger("Main", "Width", 1200);
        f.WriteInteger("Main", "Height", 800);
    }
    QList<QPoint> haupt, dialog;
    for (int i = 0; i < 5; ++i) {
        const testsupport::DriveLauf l = drive({"command", "Objektdaten/Bearbeiten", "close"});
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        TIniFile f(ini);
        haupt << QPoint(f.ReadInteger("Main", "Left", -1), f.ReadInteger("Main", "Top", -1));
        dialog << QPoint(f.ReadInteger("Haus", "Left", -1), f.ReadInteger("Haus", "Top", -1));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(haupt[i], QPoint(200, 150)) << "run " << i + 1;
        EXPECT_EQ(dialog[i], QPoint(300, 180)) << "run " << i + 1;
    }
}

// The letter opens in Writer in front of the program: Writer starts with a startup id that the window
// manager was told of before, carrying the X server's time of the request, so the window manager gives
// Writer's window the focus (a stand-in "soffice" records how it was started).
TEST_F(FensterTest, WriterStartsWithAStartupIdOfTheRequestsTime) {
    const QString aufruf = root.path() + "/aufruf.txt";
    const QString prog = root.path() + "/soffice";
    {
        QFile f(prog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nprintf '%s|%s' \"$DESKTOP_STARTUP_ID\" \"$1\" > '" + aufruf + ".neu'\nmv '" +
                 aufruf + ".neu' '" + aufruf + "'\n")
                    .toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    umgebung.insert("TARVION_SOFFICE", prog);
    // an id the desktop gave the program itself is not Writer's
    umgebung.insert("DESKTOP_STARTUP_ID", "desktop-0_TIME1");
    const testsupport::DriveLauf l = drive(
        {"command", "Anschreiben/Brief schreiben mit LibreOffice", "click", "IncAllBtn", "click", "OKBtn"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    // the stand-in runs on its own: its record appears whole, by a rename
    QFileSystemWatcher w({root.path()});
    QEventLoop warten;
    QObject::connect(&w, &QFileSystemWatcher::directoryChanged, &warten, [&] {
        if (QFileInfo::exists(aufruf)) warten.quit();
    });
    if (!QFileInfo::exists(aufruf)) warten.exec();
    QFile f(aufruf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList teile = QString::fromUtf8(f.readAll()).split('|');
    ASSERT_EQ(teile.size(), 2);
    EXPECT_EQ(teile[1], "--writer");
    const QRegularExpressionMatch m =
        QRegularExpression("^tarvion-\\d+-\\S+-soffice-\\d+_TIME(\\d+)$").match(teile[0]);
    ASSERT_TRUE(m.hasMatch()) << teile[0].toStdString();
    EXPECT_GT(m.captured(1).toULongLong(), 1u);
}

} // namespace
