#pragma once
// Test databases: a fresh copy of a shipped file, or a new empty file, in a folder of its own.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Skips the current test when the test server is missing, or fails it when the run requires one.
#define TARVION_NEEDS_TEST_SERVER()                                                                          \
    do {                                                                                                     \
        const QString tarvionWhy = testsupport::TestServerMissing();                                         \
        if (!tarvionWhy.isEmpty()) {                                                                         \
            if (testsupport::TestServerRequired()) FAIL() << tarvionWhy.toStdString();                       \
            GTEST_SKIP() << tarvionWhy.toStdString();                                                        \
        }                                                                                                    \
    } while (0)

namespace testsupport {

// Why the Firebird test server (tests/firebird-server.sh, TARVION_TEST_FB_*) cannot be used: not
// started, or not answering on its port; empty when it answers.
QString TestServerMissing();
// The test command started the server (TARVION_TEST_FB_REQUIRED set): a missing server is a failure.
bool TestServerRequired();

// Grants `user` (the test server's user) every right on the tables, procedures and generators of the
// database file, opened through the embedded engine.
void GrantAll(const QString& file, const QString& user);

// The remaining rows of the open query q as text: each row's columns (AsString) joined by "|".
QStringList Rows(TIBQuery& q);

// Path of a database built into the build tree's Daten/ folder.
QString BuiltDatabase(const QString& name = QStringLiteral("TARVION.FDB"));

class TestDatabase {
public:
    // A copy of the shipped database `name` (TARVION.FDB or BERICHTE.FDB), connected.
    explicit TestDatabase(const QString& name = QStringLiteral("TARVION.FDB"));
    // A new empty WIN1252 database, connected.
    static std::unique_ptr<TestDatabase> Empty();

    const QString& path() const { return m_path; }
    const QString& folder() const { return m_folderPath; }
    TIBDatabase& db() { return *m_db; }
    TIBTransaction& tr() { return *m_tr; }

    // Runs one statement in the default transaction and commits retaining.
    void exec(const QString& sql);
    // First column of the first row of a select (NULL -> invalid QVariant).
    QVariant scalar(const QString& sql);
    // A second connection with its own transaction, as another program would have.
    struct Conn {
        std::unique_ptr<TIBDatabase> db;
        std::unique_ptr<TIBTransaction> tr;
    };
    Conn connectAgain();

private:
    TestDatabase(const QString& sourceFile, bool create);
    QTemporaryDir m_dir;
    QString m_folderPath;
    QString m_path;
    std::unique_ptr<TIBDatabase> m_db;
    std::unique_ptr<TIBTransaction> m_tr;
};

} // namespace testsupport
