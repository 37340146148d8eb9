#pragma once
// Shared helpers of the database tests: a fresh copy of the built TARVION.FDB per test.

#include "platform/db/IBQuery.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>
#include <memory>

namespace dbtest {

// Exact money or share value from German text ("600,00", "-0,5").
inline Currency M(const char* s) {
    return Currency::FromString(QString::fromUtf8(s));
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override { t = std::make_unique<testsupport::TestDatabase>(); }

    void exec(const QString& sql) { t->exec(sql); }
    QVariant scalar(const QString& sql) { return t->scalar(sql); }
    int count(const QString& fromWhere) { return scalar("select count(*) from " + fromWhere).toInt(); }

    // Opens a select; the caller reads it by field name.
    std::unique_ptr<TIBQuery> open(const QString& sql) {
        auto q = std::make_unique<TIBQuery>(&t->db());
        q->SetSQL(sql);
        q->Open();
        return q;
    }

    std::unique_ptr<testsupport::TestDatabase> t;
};

} // namespace dbtest
