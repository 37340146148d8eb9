/*
 * Builds a complete Jet 4 database file in memory as a list of 4096-byte pages and writes it out
 * at the end. WriteJet4 reserves the fixed pages, then has TableWriter encode the rows and Writer
 * pack them onto data pages. The catalogue rows follow, then the usage maps, and after them the
 * table definitions, because these contain pointers to the maps. The page list is shared by all
 * steps, and a page is known by its index, which is also its position in the file. Unusable input
 * ends in a std::runtime_error.
 */
#include "tests/support/JetWriter.h"

#include "platform/db/Value.h"

#include <QDateTime>
#include <QFile>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace jet4 {

namespace {

constexpr int kPage = 4096;
constexpr int kMaxRowsPerPage = 1000;
constexpr int kCatalogTdef = 2; // libmdb reads MSysObjects from page 2
constexpr int kUsagePage = 3;

[[noreturn]] void fail(const QString& msg) {
    throw std::runtime_error(msg.toStdString());
}

// Overwrites two bytes in place, low byte first (0x0409 becomes 09 04). The buffer must already
// reach that far; the app functions below are the ones that lengthen it.
void put16(QByteArray& b, int off, uint32_t v) {
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, int off, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}
void app16(QByteArray& b, uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void app32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void app64(QByteArray& b, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void appDouble(QByteArray& b, double d) {
    // Copies the bit pattern rather than converting the number: 1.0 is 0x3FF0000000000000 and is
    // appended as six zero bytes, F0, 3F.
    uint64_t u;
    static_assert(sizeof u == sizeof d);
    memcpy(&u, &d, sizeof d);
    app64(b, u);
}

// RC4 key stream applied to the database definition page.
void rc4(QByteArray& data, int off, int len, const std::array<uint8_t, 4>& key) {
    // The table starts as the identity and is then shuffled with the key, whose four bytes repeat
    // over the 256 steps.
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // The key stream starts afresh with each call and is combined by XOR, so a second call with
    // the same range and key restores the original bytes.
    for (int n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[off + n] = char(uint8_t(data[off + n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// Bytes a column takes in the fixed part of a row, or -1 for types stored in the variable part.
// isVar relies on that sign, so Boolean with its 0 still counts as fixed.
int fixedSize(JetType t) {
    switch (t) {
    case JetType::Boolean:
        return 0; // the value is its null-mask bit
    case JetType::Byte:
        return 1;
    case JetType::Integer:
        return 2;
    case JetType::Long:
    case JetType::Single:
        return 4;
    case JetType::Currency:
    case JetType::Double:
    case JetType::DateTime:
        return 8;
    case JetType::Numeric:
        // One sign byte and four 32-bit words, as TableWriter::row writes them.
        return 17;
    case JetType::Text:
    case JetType::Memo:
    case JetType::Ole:
        return -1;
    }
    return -1;
}

bool isVar(JetType t) {
    return fixedSize(t) < 0;
}

// Text in Jet 4 form: UCS-2, or FF FE and one byte per character where every character allows it
// (a character whose low byte is 0 would read as the mode switch, so such a text stays UCS-2).
QByteArray encodeText(const QString& s, bool compress) {
    QByteArray out;
    // An empty text gets no FF FE mark and yields zero bytes.
    bool canCompress = compress && !s.isEmpty();
    for (QChar c : s)
        if ((c.unicode() & 0xFF) == 0) canCompress = false;
    if (!canCompress) {
        for (QChar c : s)
            app16(out, c.unicode());
        return out;
    }
    out.append(char(0xFF));
    out.append(char(0xFE));
    bool single = true;
    for (QChar c : s) {
        const bool fits = c.unicode() <= 0xFF;
        // A zero byte switches between one and two bytes per character. For "aЖb" the output is FF
        // FE 61 00 16 04 00 62: the first 00 enters two-byte mode for U+0416, the second leaves
        // it.
        if (fits != single) {
            out.append('\0');
            single = fits;
        }
        if (single)
            out.append(char(c.unicode()));
        else
            app16(out, c.unicode());
    }
    return out;
}

// Currency/Numeric value as a decimal with `scale` places, as an integer of that scale.
__int128 scaledDecimal(const QVariant& v, int scale, const QString& col) {
    // A string is taken digit by digit and so stays exact, while other types go through double and
    // are rounded to `scale` places. "-12.5" with scale 4 splits into "12" and "5000" and gives
    // -125000. The decimal separator must be a point, since a comma fails the digit check.
    QString s =
        v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString::number(v.toDouble(), 'f', scale);
    bool neg = s.startsWith('-');
    if (neg || s.startsWith('+')) s.remove(0, 1);
    const int dot = s.indexOf('.');
    QString ip = dot < 0 ? s : s.left(dot), fp = dot < 0 ? QString() : s.mid(dot + 1);
    // Checked before padding, so surplus places are refused rather than cut off, even if they are
    // zeros: "1.00000" fails at scale 4.
    if (fp.size() > scale) fail("zu viele Nachkommastellen in " + col + ": " + v.toString());
    fp = fp.leftJustified(scale, '0');
    __int128 r = 0;
    for (QChar c : ip + fp) {
        if (!c.isDigit()) fail("keine Zahl in " + col + ": " + v.toString());
        r = r * 10 + (c.unicode() - '0');
    }
    return neg ? -r : r;
}

// A page under construction. Two-byte row slots grow upwards from offset 14 while the row bytes
// grow downwards from the end; the page is full when the two would meet.
struct Page {
    QByteArray buf{kPage, '\0'};
    int rows = 0;
    int dataStart = kPage; // rows are packed downwards from the page end
};

class Writer {
public:
    std::vector<Page> pages;

    // Adding a page may move the others in memory, so a reference into `pages` must not be held
    // across this call. Keep the index instead.
    int newPage() {
        pages.emplace_back();
        return int(pages.size()) - 1;
    }
    // A data (or long-value) page of table `tdef`.
    int newDataPage(int tdef, bool lval) {
        const int p = newPage();
        QByteArray& b = pages[p].buf;
        // Offset 4 names the owner: the page number of the table's definition, or the letters LVAL
        // on a long-value page.
        b[0] = 0x01;
        b[1] = 0x01;
        if (lval)
            b.replace(4, 4, "LVAL");
        else
            put32(b, 4, tdef);
        return p;
    }
    bool fits(int p, int len) const {
        const Page& pg = pages[p];
        // Counts the 14-byte header, the existing slots, the slot of the new row and its bytes. An
        // empty page therefore takes a row of at most 4096 - 16 = 4080 bytes.
        return pg.rows < kMaxRowsPerPage && 14 + 2 * (pg.rows + 1) + len <= pg.dataStart;
    }
    // Sets flag bits above the start of a row's slot.
    void flagRow(int p, int rowNo, uint32_t bits) {
        // A row start is at most 4096 and needs 13 bits, so the flags 0x4000 and 0x8000 used by
        // WriteJet4 leave it intact.
        QByteArray& b = pages[p].buf;
        const int off = 14 + 2 * rowNo;
        put16(b, off, (uint8_t(b[off]) | uint8_t(b[off + 1]) << 8) | bits);
    }
    // Adds a row and returns its row number on the page.
    int addRow(int p, const QByteArray& row) {
        Page& pg = pages[p];
        if (!fits(p, row.size())) fail(QStringLiteral("Zeile passt nicht auf eine Seite"));
        pg.dataStart -= row.size();
        pg.buf.replace(pg.dataStart, row.size(), row);
        put16(pg.buf, 14 + 2 * pg.rows, pg.dataStart);
        ++pg.rows;
        put16(pg.buf, 12, pg.rows);
        // Free space is worked out after the row count has gone up, so the new slot is already
        // deducted. A first row of 100 bytes starts at 3996 and leaves 3996 - 16 = 3980.
        put16(pg.buf, 2, pg.dataStart - (14 + 2 * pg.rows));
        return pg.rows - 1;
    }
};

// Where a table's columns sit in a row, plus the pages its rows went to. Both vectors have one
// entry per column, with 0 in the one that does not apply. It points to the JetTable without
// owning it, so the table must outlive it.
struct TableLayout {
    const JetTable* t = nullptr;
    std::vector<int> fixedOffset, varIndex;
    int fixedLen = 0, varCount = 0;
    std::vector<int> tdefPages, dataPages;
    int lvalPage = -1;
};

class TableWriter {
public:
    TableWriter(Writer& w, TableLayout& l) : w(w), l(l) {}

    // Encodes one row as column count, fixed part, variable values, their offsets from last to
    // first, variable count and null mask. A Long 7 and a compressed Text "ab" give 02 00, 07 00
    // 00 00, FF FE 61 62, 0A 00 06 00, 01 00, 03. Long memos are put on pages along the way, so
    // call it once per row.
    QByteArray row(const JetRow& r) {
        const auto& cols = l.t->columns;
        if (r.size() != cols.size()) fail("falsche Spaltenzahl in " + l.t->name);
        const int n = int(cols.size());
        QByteArray fixed(l.fixedLen, '\0');
        std::vector<QByteArray> var(l.varCount);
        std::vector<bool> present(l.varCount, false);
        QByteArray mask((n + 7) / 8, '\0');
        for (int i = 0; i < n; ++i) {
            const JetColumn& c = cols[i];
            const QVariant& v = r[i];
            const QString where = l.t->name + "." + c.name;
            if (c.type == JetType::Boolean) {
                // Null and false come out the same, as a cleared bit.
                if (v.isValid() && v.toBool()) mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
                continue;
            }
            // A null keeps its mask bit clear. Its fixed bytes stay zero, and a variable column
            // has length zero, seen as two equal neighbouring offsets.
            if (!v.isValid() || v.isNull()) continue;
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
            QByteArray b;
            switch (c.type) {
            case JetType::Byte:
                b.append(char(v.toInt()));
                break;
            case JetType::Integer:
                app16(b, uint16_t(int16_t(v.toInt())));
                break;
            case JetType::Long:
                app32(b, uint32_t(int32_t(v.toLongLong())));
                break;
            case JetType::Single: {
                const float f = v.toFloat();
                uint32_t u;
                memcpy(&u, &f, 4);
                app32(b, u);
                break;
            }
            case JetType::Double:
                appDouble(b, v.toDouble());
                break;
            case JetType::DateTime:
                appDouble(b, JetDateValue(v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                                         : v.toDateTime()));
                break;
            case JetType::Currency:
                app64(b, uint64_t(int64_t(scaledDecimal(v, 4, where))));
                break;
            case JetType::Numeric: {
                // The sign goes into its own byte and the magnitude follows, highest word first
                // but low byte first within each word. The value 1 becomes 00, twelve zero bytes,
                // then 01 00 00 00.
                __int128 x = scaledDecimal(v, c.scale, where);
                b.append(char(x < 0 ? 0x80 : 0x00));
                unsigned __int128 u = x < 0 ? -x : x;
                for (int word = 3; word >= 0; --word)
                    app32(b, uint32_t(u >> (32 * word)));
                break;
            }
            case JetType::Text: {
                const QString s = v.toString();
                // The limit counts UTF-16 units before encoding, so compression does not make room
                // for a longer text.
                if (s.size() > c.size) fail("Text zu lang für " + where);
                b = encodeText(s, c.compressed);
                break;
            }
            case JetType::Memo:
                b = memo(encodeText(v.toString(), c.compressed), c.memo);
                break;
            case JetType::Ole:
                b = memo(v.toByteArray(), c.memo);
                break;
            case JetType::Boolean:
                break;
            }
            if (isVar(c.type)) {
                var[l.varIndex[i]] = b;
                present[l.varIndex[i]] = true;
            } else {
                fixed.replace(l.fixedOffset[i], b.size(), b);
            }
        }
        QByteArray out;
        app16(out, n);
        out += fixed;
        if (l.varCount > 0) {
            std::vector<int> offs(l.varCount + 1);
            // Offsets count from the start of the row, hence the 2 for the column count in front
            // of the fixed part.
            int pos = 2 + l.fixedLen;
            for (int k = 0; k < l.varCount; ++k) {
                offs[k] = pos;
                out += var[k];
                pos += var[k].size();
            }
            // One offset more than there are values: the end of the last one, without which its
            // length could not be told.
            offs[l.varCount] = pos;
            for (int k = l.varCount; k >= 0; --k)
                app16(out, offs[k]);
            app16(out, l.varCount);
        }
        out += mask;
        return out;
    }

private:
    // The 12-byte memo field: length with flags, row pointer, and the text inline or on long-value pages.
    QByteArray memo(const QByteArray& data, MemoPlace place) {
        QByteArray f;
        // 4064 bytes, 16 fewer than an empty page can take.
        const int maxSingle = kPage - 14 - 2 - 16;
        // Auto keeps up to 512 bytes in the row, puts 513 to 4064 on a long-value page and chains
        // anything longer. Inline has no limit here, but the finished row must still fit on a page
        // or addRow throws.
        if (data.isEmpty() || place == MemoPlace::Inline ||
            (place == MemoPlace::Auto && data.size() <= 512)) {
            app32(f, 0x80000000u | uint32_t(data.size()));
            app32(f, 0);
            app32(f, 0);
            return f + data;
        }
        if (data.size() <= maxSingle) {
            app32(f, 0x40000000u | uint32_t(data.size()));
            app32(f, lvalRow(data));
            app32(f, 0);
            return f;
        }
        if (place == MemoPlace::LongValue) fail(QStringLiteral("Memo zu lang für eine Zeile"));
        // a chain: each row holds the pointer to the next one and a chunk; written back to front
        const int chunk = maxSingle - 4;
        uint32_t next = 0;
        // Going backwards means the pointer to the following row is known when a row is written;
        // the last row keeps 0 as the end mark. With chunks of 4060 bytes, 10000 bytes start at
        // 8120, 4060 and 0, and `next` finally points to the first chunk.
        for (int start = ((data.size() - 1) / chunk) * chunk; start >= 0; start -= chunk) {
            QByteArray r;
            app32(r, next);
            r += data.mid(start, chunk);
            next = lvalRow(r);
        }
        app32(f, uint32_t(data.size()));
        app32(f, next);
        app32(f, 0);
        return f;
    }
    uint32_t lvalRow(const QByteArray& r) {
        // Long values of a table share a page until one does not fit. These pages are not entered
        // in dataPages and so do not appear in the usage map.
        if (l.lvalPage < 0 || !w.fits(l.lvalPage, r.size())) l.lvalPage = w.newDataPage(0, true);
        const int rowNo = w.addRow(l.lvalPage, r);
        // Row pointer with the page above the low eight bits and the row number below: page 7, row
        // 2 is 0x702.
        return uint32_t(l.lvalPage) << 8 | uint32_t(rowNo);
    }

    Writer& w;
    TableLayout& l;
};

// The table definition: header, column entries and names; spread over continuation pages.
QByteArray tdefBytes(const TableLayout& l, bool system, uint32_t usedMap, uint32_t freeMap) {
    const auto& cols = l.t->columns;
    QByteArray b(63, '\0');
    b[0] = 0x02;
    b[1] = 0x01;
    uint32_t live = 0;
    // `states` may be shorter than `rows`; rows beyond its end count as live. Moved rows count
    // too, deleted ones do not.
    for (size_t i = 0; i < l.t->rows.size(); ++i)
        live += i >= l.t->states.size() || l.t->states[i] != RowState::Deleted;
    put32(b, 16, live);
    int nextAuto = 1;
    // One more than the highest value present and at least 1. Values in deleted rows count as
    // well.
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].autoIncrement)
            for (const JetRow& r : l.t->rows)
                if (r[i].isValid()) nextAuto = std::max(nextAuto, r[i].toInt() + 1);
    put32(b, 20, nextAuto);
    b[40] = char(system ? 0x53 : 0x4E);
    put16(b, 41, cols.size());
    put16(b, 43, l.varCount);
    put16(b, 45, cols.size());
    put32(b, 47, 0);
    put32(b, 51, 0);
    put32(b, 55, usedMap);
    put32(b, 59, freeMap);
    for (size_t i = 0; i < cols.size(); ++i) {
        const JetColumn& c = cols[i];
        QByteArray e(25, '\0');
        e[0] = char(c.type);
        put16(e, 5, i);
        put16(e, 7, isVar(c.type) ? l.varIndex[i] : 0);
        put16(e, 9, i);
        // Offsets 11 and 12 depend on the type: text and memo columns put this value there,
        // Numeric its precision and scale.
        if (c.type == JetType::Text || c.type == JetType::Memo) put16(e, 11, 0x0409);
        if (c.type == JetType::Numeric) {
            e[11] = char(c.precision);
            e[12] = char(c.scale);
        }
        e[15] = char((isVar(c.type) ? 0 : 0x01) | 0x02 | (c.autoIncrement ? 0x04 : 0));
        if ((c.type == JetType::Text || c.type == JetType::Memo) && c.compressed) e[16] = 0x01;
        put16(e, 21, isVar(c.type) ? 0 : l.fixedOffset[i]);
        // Text states its length in bytes at two per character, so size 128 is entered as 256.
        // Memo and Ole state 0.
        put16(e, 23, c.type == JetType::Text ? 2 * c.size : (isVar(c.type) ? 0 : fixedSize(c.type)));
        b += e;
    }
    for (const JetColumn& c : cols) {
        app16(b, 2 * c.name.size());
        for (QChar ch : c.name)
            app16(b, ch.unicode());
    }
    app16(b, 0xFFFF);
    // Set last because it covers the names and the end mark. It is the length of the whole
    // definition, even when placeTdef spreads it over several pages.
    put32(b, 8, b.size());
    return b;
}

// Assigns each column its place. Long, Text, Double give fixed offsets 0, 0, 4, a fixed length of
// 12 and one variable column. Only the columns are read here, so rows may be added to the table
// later.
TableLayout layout(const JetTable& t) {
    TableLayout l;
    l.t = &t;
    for (const JetColumn& c : t.columns) {
        if (c.autoIncrement && c.type != JetType::Long) fail("Autowert nur für Long: " + c.name);
        if (isVar(c.type)) {
            l.varIndex.push_back(l.varCount++);
            l.fixedOffset.push_back(0);
        } else {
            l.varIndex.push_back(0);
            l.fixedOffset.push_back(l.fixedLen);
            l.fixedLen += fixedSize(c.type);
        }
    }
    if (t.columns.size() > 255) fail("mehr als 255 Spalten in " + t.name);
    return l;
}

} // namespace

double JetDateValue(const QDateTime& dt) {
    const qint64 days = kNullDatum.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // The time of day moves away from zero on both sides of day 0: 18:00 gives 1.75 on day 1 and
    // -1.75 on day -1.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

void WriteJet4(const QString& path, const std::vector<JetTable>& tables) {
    Writer w;
    for (int i = 0; i < 4; ++i)
        w.newPage(); // definition page, global map, catalogue TDEF, usage maps
    {
        QByteArray& p0 = w.pages[0].buf;
        p0[0] = 0x00;
        p0[1] = 0x01;
        p0.replace(4, 15, "Standard Jet DB");
        p0[0x14] = 0x01;
        put16(p0, 0x3C, 1252);
        put32(p0, 0x3E, 0);
        put16(p0, 0x6E, 0x0409);
        // Must follow the writes at 0x3C, 0x3E and 0x6E, which lie within the 128 bytes from 0x18.
        // The signature and the byte at 0x14 lie before that range and stay readable.
        rc4(p0, 0x18, 128, {0xC7, 0xDA, 0x39, 0x6B});
        QByteArray& u = w.pages[kUsagePage].buf;
        u[0] = 0x01;
        u[1] = 0x01;
    }

    JetTable catalog{QStringLiteral("MSysObjects"),
                     {{QStringLiteral("Id"), JetType::Long},
                      {QStringLiteral("Name"), JetType::Text, 128},
                      {QStringLiteral("Type"), JetType::Integer},
                      {QStringLiteral("Flags"), JetType::Long},
                      {QStringLiteral("LvProp"), JetType::Ole}},
                     {}};
    std::vector<TableLayout> layouts;
    // All layouts are in place before the first TableWriter takes a reference to one; growing the
    // vector later would invalidate it.
    for (const JetTable& t : tables)
        layouts.push_back(layout(t));

    // table definitions (the catalogue's at its fixed page; spread over continuation pages)
    auto placeTdef = [&](TableLayout& l, int firstPage, QByteArray bytes) {
        // page 1 holds bytes [0, 4096), each continuation page 4088 more from offset 8
        int p = firstPage;
        l.tdefPages.push_back(p);
        // A definition of 10000 bytes is split into 4096, 4088 and 1816.
        int pos = std::min<int>(kPage, bytes.size());
        w.pages[p].buf.replace(0, pos, bytes.left(pos));
        while (pos < bytes.size()) {
            // The new page is created before any reference to a page buffer is taken, since
            // creating it can move the pages.
            const int next = w.newPage();
            put32(w.pages[p].buf, 4, next);
            QByteArray& nb = w.pages[next].buf;
            nb[0] = 0x02;
            nb[1] = 0x01;
            const int n = std::min<int>(kPage - 8, bytes.size() - pos);
            nb.replace(8, n, bytes.mid(pos, n));
            pos += n;
            p = next;
            l.tdefPages.push_back(p);
        }
    };

    // Data pages carry the number of their definition page, while the definition needs the maps of
    // those data pages. Reserving the number first breaks that circle.
    std::vector<int> tdefPage(tables.size());
    for (size_t k = 0; k < tables.size(); ++k) {
        tdefPage[k] = w.newPage(); // reserved; filled once the map rows are known
        TableWriter tw(w, layouts[k]);
        int dp = -1;
        auto place = [&](const QByteArray& row) {
            if (dp < 0 || !w.fits(dp, row.size())) {
                dp = w.newDataPage(tdefPage[k], false);
                layouts[k].dataPages.push_back(dp);
            }
            return std::pair{dp, w.addRow(dp, row)};
        };
        // a moved row leaves a pointer in its slot and lives on a page of its own after the others
        struct Moved {
            int page, rowNo;
            QByteArray row;
        };
        std::vector<Moved> moved;
        const JetTable& t = tables[k];
        for (size_t i = 0; i < t.rows.size(); ++i) {
            const RowState st = i < t.states.size() ? t.states[i] : RowState::Live;
            const QByteArray row = tw.row(t.rows[i]);
            // A moved row gets four bytes here, just enough for the pointer that is filled in
            // below. A deleted row keeps its full bytes and is merely flagged.
            const auto [p, n] = place(st == RowState::Moved ? QByteArray(4, '\0') : row);
            if (st == RowState::Deleted) w.flagRow(p, n, 0xC000);
            if (st == RowState::Moved) moved.push_back({p, n, row});
        }
        // Forces a fresh page, so that a moved row does not land on the page that holds its
        // pointer.
        if (!moved.empty()) dp = -1;
        for (const Moved& m : moved) {
            const auto [p, n] = place(m.row);
            w.flagRow(p, n, 0x8000);
            QByteArray& home = w.pages[m.page].buf;
            // The mask strips the flag bits from the slot and leaves the start of the placeholder.
            const int start =
                (uint8_t(home[14 + 2 * m.rowNo]) | uint8_t(home[15 + 2 * m.rowNo]) << 8) & 0x1FFF;
            put32(home, start, uint32_t(p) << 8 | uint32_t(n));
            w.flagRow(m.page, m.rowNo, 0x4000);
        }
    }
    TableLayout catLayout = layout(catalog);
    // A table's catalogue Id is the page number of its definition, so this has to wait until those
    // pages are reserved. catLayout sees the new rows through its pointer.
    for (size_t k = 0; k < tables.size(); ++k)
        catalog.rows.push_back({tdefPage[k], tables[k].name, 1, 0, QVariant()});
    {
        TableWriter tw(w, catLayout);
        int dp = -1;
        for (const JetRow& r : catalog.rows) {
            const QByteArray row = tw.row(r);
            if (dp < 0 || !w.fits(dp, row.size())) {
                dp = w.newDataPage(kCatalogTdef, false);
                catLayout.dataPages.push_back(dp);
            }
            w.addRow(dp, row);
        }
    }

    // usage maps: type 0, first page 0, one bit per page of the file that holds the table's rows
    auto maps = [&](const TableLayout& l) {
        QByteArray used(1, '\0');
        app32(used, 0);
        QByteArray bits((int(w.pages.size()) + 7) / 8, '\0');
        for (int p : l.dataPages)
            bits[p / 8] = char(bits[p / 8] | (1 << (p % 8)));
        used += bits;
        QByteArray freeMap(1, '\0');
        app32(freeMap, 0);
        freeMap.append('\0');
        const uint32_t u = uint32_t(kUsagePage) << 8 | uint32_t(w.addRow(kUsagePage, used));
        const uint32_t f = uint32_t(kUsagePage) << 8 | uint32_t(w.addRow(kUsagePage, freeMap));
        return std::pair{u, f};
    };
    {
        auto [u, f] = maps(catLayout);
        const QByteArray b = tdefBytes(catLayout, true, u, f);
        if (b.size() > kPage) fail(QStringLiteral("Katalog zu groß"));
        placeTdef(catLayout, kCatalogTdef, b);
    }
    for (size_t k = 0; k < tables.size(); ++k) {
        auto [u, f] = maps(layouts[k]);
        placeTdef(layouts[k], tdefPage[k], tdefBytes(layouts[k], false, u, f));
    }

    // The file is opened only now, so an error in the data leaves an existing file at this path
    // untouched.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("kann " + path + " nicht schreiben");
    for (const Page& p : w.pages)
        file.write(p.buf);
    // Writes may still sit in the buffer; flushing brings a late failure such as a full disk to
    // light here.
    if (!file.flush()) fail("Schreibfehler in " + path);
}

} // namespace jet4
