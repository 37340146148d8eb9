#pragma once
// The core as the program block builds it, over fresh copies of the shipped databases:
// GlobConnection, Vars, Main_DM, DM_2, U2_DM and DM_3 in the program's order, Main_DM's two
// connections open (embedded engine, SYSDBA, lc_ctype UTF8). The destructor takes it all down again.
// One instance at a time (the objects are the process-wide globals).

#include "tests/support/TestDb.h"

#include <memory>

namespace testsupport {

class CoreEnv {
public:
    // bConnect false: the globals exist, the connections stay closed (Connect() opens them).
    explicit CoreEnv(bool bConnect = true);
    ~CoreEnv();
    CoreEnv(const CoreEnv&) = delete;
    CoreEnv& operator=(const CoreEnv&) = delete;

    // Opens IBDatabase1 and IBDatabaseBerichte on the copies.
    void Connect();
    // Closes both connections (the main transaction is rolled back).
    void Disconnect();

    // The copies; each TestDatabase keeps a second connection of its own for checks from outside.
    TestDatabase& data() { return *m_data; }
    TestDatabase& reports() { return *m_reports; }
    // Stores a report template row (QRREPORT, dated 2025-01-01) through the reports' second connection.
    void ReportSpeichern(int iNr, const QString& sTyp, const QString& sName, const QString& sReport);

private:
    std::unique_ptr<TestDatabase> m_data;
    std::unique_ptr<TestDatabase> m_reports;
};

} // namespace testsupport
