#pragma once
// The example house 500 on a fresh database copy with the core and the context the main window sets
// for it (house, bank account 1200, bank, manager), every message answered and recorded.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/ui/MsgDlg.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrechnung.h"
#include "tests/support/AbrFixture.h"
#include "tests/support/CoreEnv.h"

#include <QStringList>
#include <functional>

using testsupport::AbrFixture;
using testsupport::TestDatabase;

struct PrepEnv {
    testsupport::CoreEnv env{false};
    TAbrEngine engine;
    TMsgDlgRecorder msgs;
    int iBank = 0;

    // `vorher` changes the house before the program's connection opens.
    explicit PrepEnv(const std::function<void(TestDatabase&)>& vorher = {}) {
        AbrFixture::Build(env.data());
        AbrFixture::Mark(env.data(), 1);
        if (vorher) vorher(env.data());
        env.Connect();
        AbrEngine = &engine;
        Vars->StatusLoad();
        AbrFixture::SetContext();
        iBank = scalar(QStringLiteral("select LEVBANKNR from OBJEKTE where ONR = 500")).toInt();
        Vars->iAktBank = iBank;
        Vars->iKNR = 1200;
        Vars->iAktVerw = scalar(QStringLiteral("select VERWNR from OBJEKTE where ONR = 500")).toInt();
        Vars->iAbrTyp = 1;
        OPZuordnung = OPZuordnung_Typ();
        OPPositionen.Clear();
        bZahlungVollerBetrag = false;
    }
    ~PrepEnv() { AbrEngine = nullptr; }

    QVariant scalar(const QString& sql) { return env.data().scalar(sql); }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    void exec(const QString& sql) { env.data().exec(sql); }

    // Rows of a select, the columns of a row joined by "|" (numbers in German form, dates dd.MM.yyyy).
    QStringList rows(const QString& sql) {
        TIBQuery q(&env.data().db(), &env.data().tr());
        q.SetSQL(sql);
        q.Open();
        return testsupport::Rows(q);
    }

    // What the statement dialog does when it is shown: bank and period of the house, year-end
    // bookings, advance-payment bookings of the listed residents.
    bool vorbereiten() {
        int iLEV = 0, iLEV2 = 0, iInklGew = 0;
        QDate dtVon, dtBis;
        if (!mHoleObjektBankZeitraum(mAbrKontextAusVars(), iLEV, iLEV2, iInklGew, dtVon, dtBis)) return false;
        const bool bJahresende =
            mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), iInklGew, dtVon, dtBis);
        const bool bVZ = mVorauszahlungenBuchen(
            mBuchungsKontextAusVars(),
            {AbrFixture::KNR_A, AbrFixture::KNR_B, AbrFixture::KNR_C, AbrFixture::KNR_D}, iLEV, dtVon, dtBis);
        return bJahresende && bVZ;
    }

    // The same as the dialog's one booking step.
    bool buchungsschritt() {
        int iLEV = 0, iLEV2 = 0, iInklGew = 0;
        QDate dtVon, dtBis;
        if (!mHoleObjektBankZeitraum(mAbrKontextAusVars(), iLEV, iLEV2, iInklGew, dtVon, dtBis)) return false;
        return mAbrBuchungenErstellen(
            mBuchungsKontextAusVars(), iInklGew,
            {AbrFixture::KNR_A, AbrFixture::KNR_B, AbrFixture::KNR_C, AbrFixture::KNR_D}, iLEV, dtVon, dtBis);
    }
};
