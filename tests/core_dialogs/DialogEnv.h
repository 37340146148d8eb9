#pragma once
// The core's globals (connections closed), a settings folder of its own and a QApplication for the
// dialogs (offscreen).

#include "core/mGlobvars.h"
#include "tests/support/CoreEnv.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace dialogtest {

// The test program's main() creates the application object (tests/support/QtTestMain.cpp).
inline QApplication& app() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(iniDir.isValid());
        IniPfad = iniDir.path() + QLatin1Char('/');
        env = std::make_unique<testsupport::CoreEnv>(false);
    }
    void TearDown() override {
        env.reset();
        IniPfad.clear();
    }

    // Runs `start` (which shows `dlg` modally) and, once the dialog is up, `actions`; a dialog that is
    // still open afterwards is cancelled, so a failed step cannot hang the test.
    static int Modal(QDialog& dlg, const std::function<int()>& start, const std::function<void()>& actions) {
        QTimer::singleShot(0, &dlg, [&dlg, actions] {
            actions();
            if (dlg.isVisible()) dlg.reject();
        });
        return start();
    }

    QTemporaryDir iniDir;
    std::unique_ptr<testsupport::CoreEnv> env;
};

} // namespace dialogtest
