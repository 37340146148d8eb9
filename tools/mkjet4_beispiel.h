#pragma once
// Tables of the earlier version's database for Jet 4 test files: every column the import reads, rows
// given by column name, and the documented example file of mkjet4.

#include "tests/support/JetWriter.h"

#include <QDate>
#include <QDateTime>
#include <QVariantMap>

namespace jet4 {

// An empty table with every column of the source table `name` (Kostenarten, KostenartenHausnahe,
// Mieter-Stammdaten, Mieter-StammdatenHausnahe): texts and memos, dates, amounts as Double, whole
// numbers as Long, Zähler as auto-increment.
JetTable ImportTabelle(const QString& name);
// Appends a row; columns not named are NULL. Throws std::invalid_argument for an unknown column.
void AddRow(JetTable& t, const QVariantMap& values);
// Index of a column; throws std::invalid_argument for an unknown one.
size_t ColumnIndex(const JetTable& t, const QString& column);
// Drops a column (fixtures of a damaged source).
void DropColumn(JetTable& t, const QString& column);

// The example: two houses, seven tenant rows (a tenant change, a continuation, a character outside
// WIN1252) and household-related rows for one house and one tenant.
std::vector<JetTable> BeispielTabellen();
// The example as Access leaves it after edits, read the same: a deleted house and a deleted tenant
// row still in the file, Gartenweg 3 and two tenant rows (Schmidt, Becker's second period) moved to
// a later page.
std::vector<JetTable> BeispielTabellenBearbeitet();
// The example with the two tables of import application 2: Mieterkonten (one account row of
// Müller, two of Becker) and tblSchedule (two appointments).
std::vector<JetTable> BeispielTabellenZwei();

} // namespace jet4
