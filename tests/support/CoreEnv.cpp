/*
 * Builds the program's global objects over two temporary database copies and takes them down
 * again. The copies are made first, then the globals, and then Connect points the connections of
 * Main_DM at the copies; the destructor disconnects before it frees the globals.
 */
#include "tests/support/CoreEnv.h"

#include "Lib/Constants.h"
#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/uGlobaleObjekte.h"
#include "platform/db/IBQuery.h"

#include <QFileInfo>
#include <stdexcept>

namespace testsupport {

namespace {
void connect(TIBDatabase& db, const QString& path) {
    db.Close();
    db.DatabaseName = path;
    db.SetParam(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    db.SetParam(QStringLiteral("password"), QString());
    db.SetParam(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    db.Open();
}
} // namespace

CoreEnv::CoreEnv(bool bConnect)
    : m_data(std::make_unique<TestDatabase>(QStringLiteral("TARVION.FDB"))),
      m_reports(std::make_unique<TestDatabase>(QStringLiteral("BERICHTE.FDB"))) {
    // The copies exist by now, but a throw here destroys them again. The destructor does not run
    // for a half-built object, so the globals of the other instance stay untouched.
    if (Main_DM) throw std::logic_error("CoreEnv: the core objects exist already");
    // The deployment settings of the build folder stand in for those beside the program.
    if (!QFileInfo::exists(TConstants::DeploymentFile()))
        TConstants::SetDeploymentFile(QStringLiteral(TARVION_PROGRAM_DIR "/deployment.ini"));
    // Order of the program's start: library bindings, global state, data modules.
    CreateGlobConnection();
    mGlobaleObjekteErzeugen(false, false);
    if (bConnect) Connect();
}

CoreEnv::~CoreEnv() {
    Disconnect();
    mGlobaleObjekteFreigeben();
}

void CoreEnv::Connect() {
    connect(Main_DM->IBDatabase1, m_data->path());
    connect(Main_DM->IBDatabaseBerichte, m_reports->path());
}

// Can be called repeatedly, since a closed connection is skipped. The open transaction is rolled
// back before its connection closes.
void CoreEnv::Disconnect() {
    for (auto [db, tr] : {std::pair{&Main_DM->IBDatabase1, &Main_DM->IBTransaction1},
                          std::pair{&Main_DM->IBDatabaseBerichte, &Main_DM->IBTransactionBerichte}}) {
        if (!db->Connected()) continue;
        if (tr->InTransaction()) tr->Rollback();
        db->Close();
    }
}

// Uses a separate connection, so the row is visible to the main connection only after the commit
// at the end.
void CoreEnv::ReportSpeichern(int iNr, const QString& sTyp, const QString& sName, const QString& sReport) {
    auto c = m_reports->connectAgain();
    TIBQuery q(c.db.get());
    q.SetSQL("insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (:NR, :TYP, :NAME, :REPORT, "
             "'2025-01-01')");
    q.ParamByName("NR").SetAsInteger(iNr);
    q.ParamByName("TYP").SetAsString(sTyp);
    q.ParamByName("NAME").SetAsString(sName);
    q.ParamByName("REPORT").SetAsMemo(sReport);
    q.ExecSQL();
    c.tr->Commit();
}

} // namespace testsupport
