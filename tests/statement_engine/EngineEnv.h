#pragma once
// The core on a fresh database copy with the example house 500 as the current house, the statement
// type of a tenant statement and the engine.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"
#include "tests/support/AbrFixture.h"
#include "tests/support/CoreEnv.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace enginetest {

using testsupport::AbrFixture;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<testsupport::CoreEnv>();
        AbrFixture::Build(env->data());
        AbrFixture::SetContext();
        Vars->iAbrTyp = 1;
        AbrEngine = new TAbrEngine();
    }
    void TearDown() override {
        delete AbrEngine;
        AbrEngine = nullptr;
        iObjektArt = TObjektArt::Mietshaus;
        env.reset();
    }
    void exec(const QString& sql) { env->data().exec(sql); }
    QVariant scalar(const QString& sql) { return env->data().scalar(sql); }
    // The house totals of the period 2023 after the marks (the key list read again first).
    void gesamt(int iMark = 1) {
        AbrFixture::Mark(env->data(), iMark);
        AbrFixture::SetContext();
        TAbrKontext K = mAbrKontextAusVars();
        K.iONR = AbrFixture::ONR;
        AbrEngine->mBerechne_Abrechnung_GesamtAnteile(K, AbrFixture::AbrVon(), AbrFixture::AbrBis(),
                                                      AbrFixture::AbrBis());
    }
    // The shares of run 7 after the marks 2.
    void teil() {
        AbrFixture::Mark(env->data(), 2);
        AbrFixture::SetContext();
        AbrEngine->mBerechne_Abrechnung_TeilAnteile(mAbrKontextAusVars(), AbrFixture::AbrVon(),
                                                    AbrFixture::AbrBis(), AbrFixture::AbrBis(), 7, 7, false);
        Main_DM->IBTransaction1.CommitRetaining(); // the caller of the step commits
    }
    // Column of the account's ABRANTEILE row of run 7 (invalid when NULL).
    QVariant share(int knr, const QString& col) {
        return scalar(QStringLiteral("select %1 from ABRANTEILE where ID = 7 and ONR = 500 and KNR = %2")
                          .arg(col)
                          .arg(knr));
    }
    double rGesamt(int k) const { return Vars->USchlList[k].rGesamt; }

    std::unique_ptr<testsupport::CoreEnv> env;
};

} // namespace enginetest
