/*
 * Fixture for import tests that run from source tables to imported database rows. A test describes
 * tables in memory, load has them written as a file in the temporary folder and hands its path to
 * the second module, and q and count then read the result from the database copy. SetUp builds the
 * parts in order of dependence and TearDown releases them in reverse. EinHaus supplies a small
 * starting set that a test can extend.
 */
#pragma once
// The import's two data modules connected to a fresh copy of the shipped database, message boxes
// recorded, and Jet 4 source files written into a temporary folder.

#include "Lib/Constants.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "tests/support/TestDb.h"
#include "tools/mkjet4_beispiel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// googletest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QVariant lives. An invalid value prints as an empty pair of quotes.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << '"' << v.toString().toStdString() << '"';
}

class ImportEnv : public ::testing::Test {
protected:
    void SetUp() override {
        TConstants::SetDeploymentFile(QStringLiteral(TARVION_PROGRAM_DIR "/deployment.ini"));
        data = std::make_unique<testsupport::TestDatabase>();
        allg = std::make_unique<TImpAllg_DM>();
        ImpAllg_DM = allg.get();
        const QString d = dir.path() + '/';
        // A failed connection leaves SetUp here, so ex stays empty. googletest still calls
        // TearDown then, which copes with an empty ex.
        ASSERT_TRUE(allg->ImpConnect(1, 0, 0, 0, 0, 0, data->path(), d, d, d, d, d, d,
                                     QStringLiteral("TARVION.INI")));
        ex = std::make_unique<TImpEx_DM>();
        ImpEx_DM = ex.get();
    }
    void TearDown() override {
        ex.reset();
        int a = 0, b = 0, c = 0, e = 0, f = 0;
        if (allg) allg->ImpDisconnect(1, a, b, c, e, f);
        allg.reset();
        data.reset();
        TConstants::SetDeploymentFile(QString());
    }
    QString write(const std::vector<jet4::JetTable>& tables,
                  const QString& name = QStringLiteral("Daten10.mdb")) {
        // Calls with the default name share one path, so a second call in the same test replaces
        // the first file.
        const QString p = dir.path() + '/' + name;
        jet4::WriteJet4(p, tables);
        return p;
    }
    bool load(const std::vector<jet4::JetTable>& tables) {
        return ex->TarvionDatenLoad(write(tables), nullptr, nullptr);
    }
    // First column of the first row, read over a second connection (what the load committed).
    QVariant q(const QString& sql) { return data->scalar(sql); }
    int count(const QString& table) { return q("select count(*) from " + table).toInt(); }

    QTemporaryDir dir;
    std::unique_ptr<testsupport::TestDatabase> data;
    std::unique_ptr<TImpAllg_DM> allg;
    std::unique_ptr<TImpEx_DM> ex;
    TMsgDlgRecorder rec;
};

// One house "Haus A" with one tenant, and empty household-related tables.
inline std::vector<jet4::JetTable> EinHaus() {
    using namespace jet4;
    JetTable ko = ImportTabelle(QStringLiteral("Kostenarten"));
    AddRow(ko, {{"Objektnummer", "Haus A"},
                {"EgZeitraumvon", QDate(2023, 1, 1)},
                {"EgZeitraumbis", QDate(2023, 12, 31)}});
    // The tenant belongs to the house through the same Objektnummer, "Haus A", and covers the same
    // period, the whole of 2023.
    JetTable mi = ImportTabelle(QStringLiteral("Mieter-Stammdaten"));
    AddRow(mi, {{"Objektnummer", "Haus A"},
                {"Mieternummer", "1"},
                {"Nachname1", "Meier"},
                {"Geschoss", "EG"},
                {"Wohnfläche", 50.0},
                {"Zeitraumvon", QDate(2023, 1, 1)},
                {"Zeitraumbis", QDate(2023, 12, 31)}});
    return {ko, ImportTabelle(QStringLiteral("KostenartenHausnahe")), mi,
            ImportTabelle(QStringLiteral("Mieter-StammdatenHausnahe"))};
}
