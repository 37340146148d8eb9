#pragma once
// A small fixture database for the report engine and helpers over generated pages.
//
// KOPF: 1 Anna (group 1), 2 Bert (group 1), 3 Cora (group 2).
// POS:  Anna a1 10.00, a2 20.50, a3 0.25 (sum 30.75); Bert none; Cora c1 100.00, c2 -0.75 (sum 99.25).
// All five amounts: 130.00, count 5, min -0.75, max 100.00, average 26.00.

#include "platform/report/ReportEngine.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

namespace reporttest {

inline std::unique_ptr<testsupport::TestDatabase> FixtureDb() {
    auto db = testsupport::TestDatabase::Empty();
    db->exec("create table KOPF (ID integer not null primary key, NAME varchar(40), GRP integer)");
    db->exec("create table POS (KID integer, NR integer, TEXT varchar(200), BETRAG numeric(18,2))");
    db->exec("insert into KOPF values (1, 'Anna', 1)");
    db->exec("insert into KOPF values (2, 'Bert', 1)");
    db->exec("insert into KOPF values (3, 'Cora', 2)");
    db->exec("insert into POS values (1, 1, 'a1', 10.00)");
    db->exec("insert into POS values (1, 2, 'a2', 20.50)");
    db->exec("insert into POS values (1, 3, 'a3', 0.25)");
    db->exec("insert into POS values (3, 1, 'c1', 100.00)");
    db->exec("insert into POS values (3, 2, 'c2', -0.75)");
    return db;
}

inline std::shared_ptr<TReportPages> Generate(TReport& r, TIBDatabase& db,
                                              const QMap<QString, QString>& params = {},
                                              std::function<TDataSet*(const QString&)> resolve = {}) {
    TReportContext ctx;
    ctx.database = &db;
    ctx.params = params;
    ctx.resolveDataset = std::move(resolve);
    ctx.now = QDateTime(QDate(2025, 3, 7), QTime(8, 30));
    return GenerateReport(r, ctx);
}

// Texts of the items that came from `element`, in page order.
inline QStringList Texts(const TReportPage& page, const QString& element) {
    QStringList out;
    for (const auto& it : page.items)
        if (it.kind == TPageItem::Kind::Text && it.element == element) out << it.text;
    return out;
}

inline QStringList Texts(const TReportPages& pages, const QString& element) {
    QStringList out;
    for (const auto& p : pages.pages)
        out << Texts(p, element);
    return out;
}

inline const TPageItem* Item(const TReportPage& page, const QString& element) {
    for (const auto& it : page.items)
        if (it.element == element) return &it;
    return nullptr;
}

// Records the order in which the bands print (AfterPrint).
inline std::shared_ptr<QStringList> RecordBands(TReport& r) {
    auto log = std::make_shared<QStringList>();
    for (auto& b : r.bands)
        b->AfterPrint = [log](TReportBand& band) { *log << band.name; };
    return log;
}

} // namespace reporttest
