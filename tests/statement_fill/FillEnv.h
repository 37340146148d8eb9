#pragma once
// The example house 500 (tests/support/AbrFixture.h) on a fresh database copy, run from the advance
// payments to the point keys in the order of the statement dialog's confirmation. A test changes the
// house before the run through `vorher` (on the fixture's own connection, before the program's
// connection opens).

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrFuellen.h"
#include "statement/uAbrechnung.h"
#include "tests/support/AbrFixture.h"
#include "tests/support/CoreEnv.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace filltest {

using testsupport::AbrFixture;
using testsupport::TestDatabase;

constexpr int A = AbrFixture::KNR_A, B = AbrFixture::KNR_B, C = AbrFixture::KNR_C, D = AbrFixture::KNR_D;

class FillTest : public ::testing::Test {
protected:
    void TearDown() override {
        delete AbrEngine;
        AbrEngine = nullptr;
        env.reset();
        IniPfad.clear();
    }

    // The house as built, `vorher` applied, the accounts listed (KABRECHNEN 1), the core connected
    // with the context the main window sets.
    void aufbauen(const std::function<void(TestDatabase&)>& vorher = {}) {
        ASSERT_TRUE(iniDir.isValid());
        IniPfad = iniDir.path() + QLatin1Char('/');
        env = std::make_unique<testsupport::CoreEnv>(false);
        AbrFixture::Build(env->data());
        // The house heats itself: the separate heating statement gives 800.00 (the HEIZK shares).
        exec(QStringLiteral("update OBJEKTE set HEIZEXTERN = 'N', GESHEIZK = 800, GESHEIZKNETTO = 800, "
                            "GESWWK = 0, GESKWKOSTEN = 0, GESKWNETTO = 0 where ONR = 500"));
        AbrFixture::Mark(env->data(), 1);
        if (vorher) vorher(env->data());
        env->Connect();
        Vars->StatusLoad();
        AbrFixture::SetContext();
        Vars->iAbrTyp = 1;
        AbrEngine = new TAbrEngine();
    }

    // The options the statement dialog hands over by default, with the rounding step iRunden.
    static AbrOptionen_Typ optionen(int iRunden = 10) {
        AbrOptionen_Typ o;
        o.iBKHK = 3;
        o.iRunden = iRunden;
        o.bNullWerteUnterdr = false;   // "Nullwerte unterdrücken" not ticked …
        o.bNullWertGeskUnterdr = true; // … so its counterpart is
        o.bIstVZ = true;
        o.dtAbrVon = AbrFixture::AbrVon();
        o.dtAbrBis = AbrFixture::AbrBis();
        o.HeuteMEdit = QStringLiteral("15.03.2024");
        o.sHausBericht = QStringLiteral("Gartenweg 5, 12345 Beispielstadt");
        o.bHeizSelbst = true;
        o.rSelbstHeizk = Currency::FromInt(800);
        o.rSelbstHeizkNetto = Currency::FromInt(800);
        return o;
    }

    // Confirmation of the statement dialog with every listed account chosen: the whole run in one
    // transaction (statement/uAbrErstellen.h).
    void abrechnen(const AbrOptionen_Typ& o) {
        QString sFehler;
        ASSERT_TRUE(lauf(o, sFehler)) << sFehler.toStdString();
    }
    bool lauf(const AbrOptionen_Typ& o, QString& sFehler) {
        TAbrAuswDaten dlg;
        dlg.dtAbrVon = o.dtAbrVon;
        dlg.dtAbrBis = o.dtAbrBis;
        return mAbrechnungErstellen(o, dlg, sFehler);
    }

    void exec(const QString& sql) { env->data().exec(sql); }
    QVariant scalar(const QString& sql) { return env->data().scalar(sql); }
    double zahl(const QString& sql) { return scalar(sql).toDouble(); }
    int anzahl(const QString& sql) { return scalar(sql).toInt(); }

    // KANTEIL of account knr's line of cost account kanrs (slot 1 unless the name says otherwise).
    double kanteil(int knr, const QString& kanrs, const QString& sNamensEnde = {}) {
        return zahl(
            QStringLiteral("select KANTEIL from NKDETAIL where ONR = 500 and KNR = %1 and KANRS = '%2'%3")
                .arg(knr)
                .arg(kanrs, sNamensEnde.isEmpty()
                                ? QString()
                                : QStringLiteral(" and KNAME like '%") + sNamensEnde + "'"));
    }
    // A column of account knr's master row.
    double master(int knr, const char* col) {
        return zahl(QStringLiteral("select %1 from NKMASTER where ONR = 500 and KNR = %2")
                        .arg(QString::fromLatin1(col))
                        .arg(knr));
    }

    QTemporaryDir iniDir;
    std::unique_ptr<testsupport::CoreEnv> env;
};

} // namespace filltest
