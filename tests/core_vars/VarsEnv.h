#pragma once
// The core's globals on a fresh copy of TARVION.FDB (house 997 current), a settings folder of its own
// and a QApplication for the dialogs (offscreen).

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "tests/support/CoreEnv.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace varstest {

// The test program's main() creates the application object (tests/support/QtTestMain.cpp).
inline QApplication& app() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

class VarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(iniDir.isValid());
        IniPfad = iniDir.path() + QLatin1Char('/');
        env = std::make_unique<testsupport::CoreEnv>();
        Vars->iAktObj = 997;
        iMieterSortierung = 1;
    }
    void TearDown() override {
        env.reset();
        IniPfad.clear();
        iLand = TLand::Deutschland;
        sLandKz = QStringLiteral("D");
        sSkinName = QStringLiteral("Fusion");
        iPixelsPerInch = 0;
    }
    // Runs a statement on the test's own connection and commits.
    void exec(const QString& sql) { env->data().exec(sql); }
    QVariant scalar(const QString& sql) { return env->data().scalar(sql); }
    // The service log as written so far.
    static QString serviceLog() {
        QFile f(IniPfad + QStringLiteral("service_datei.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int bewnrOf(int knr) {
        return scalar(QStringLiteral("select BEWNR from BEWOHNER where ONR=997 and KNR=%1").arg(knr)).toInt();
    }

    QTemporaryDir iniDir;
    std::unique_ptr<testsupport::CoreEnv> env;
};

} // namespace varstest
