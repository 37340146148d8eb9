#pragma once
// Writes small Microsoft Jet 4 database files (the earlier version's desktop database format) with
// given tables, columns and rows, enough for libmdb and Debian's mdb-* tools to read them: no indexes,
// no properties, no encryption.

#include <QString>
#include <QVariant>
#include <vector>

namespace jet4 {

// Column types with their Jet type codes.
enum class JetType {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03, // 16 bit
    Long = 0x04,    // 32 bit
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Text = 0x0A,
    Ole = 0x0B, // bytes
    Memo = 0x0C,
    Numeric = 0x10
};

// Where a memo value is stored.
enum class MemoPlace {
    Auto,     // inline when short, else one long-value row, else a chain of them
    Inline,   // in the row
    LongValue // one row on a long-value page
};

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int size = 255;             // characters of a text column
    bool autoIncrement = false; // Long only
    bool compressed = true;     // text and memo: write the compressed form where the text allows it
    MemoPlace memo = MemoPlace::Auto;
    int precision = 18, scale = 4; // Numeric
};

// A row holds one value per column; an invalid QVariant is NULL. Dates are QDateTime or QDate,
// Currency and Numeric values are QString ("-12.3456") or numbers.
using JetRow = std::vector<QVariant>;

// How a row lies in the file, as Access leaves it after edits (until the file is compacted).
enum class RowState {
    Live,
    Deleted, // the bytes stay in place, the slot carries 0xC000
    Moved    // the slot (0x4000) points to the row on a later data page, whose slot carries 0x8000
};

struct JetTable {
    QString name;
    std::vector<JetColumn> columns;
    std::vector<JetRow> rows;
    std::vector<RowState> states{}; // per row; rows beyond it are live
};

// Writes the file; throws std::runtime_error when a row does not fit a page or a value its column.
void WriteJet4(const QString& path, const std::vector<JetTable>& tables);

// Days since 30.12.1899 as Jet stores a date; the time of day as a fraction of the day added to
// the day number with the sign of the day number (dates before 1899 count backwards).
double JetDateValue(const QDateTime& dt);

} // namespace jet4
