#include "platform/jetdb/JetDb.h"

#include "platform/db/Value.h"

#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mdbtools.h>
#include <vector>

namespace {

MdbHandle* H(void* p) {
    return static_cast<MdbHandle*>(p);
}

int get16(const unsigned char* b, int off) {
    return b[off] | b[off + 1] << 8;
}

uint32_t get32(const unsigned char* b, int off) {
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}

// Jet 4 text: UCS-2 little-endian, or the compressed form (FF FE, one byte per character, a 0 byte
// switches between one- and two-byte characters).
QString decodeText(const unsigned char* p, int len) {
    QString s;
    if (len >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        s.reserve(len);
        bool single = true;
        for (int i = 2; i < len;) {
            if (p[i] == 0) {
                single = !single;
                ++i;
            } else if (single) {
                s.append(QChar(p[i++]));
            } else if (i + 1 < len) {
                s.append(QChar(char16_t(p[i] | p[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
        return s;
    }
    s.reserve(len / 2);
    for (int i = 0; i + 1 < len; i += 2)
        s.append(QChar(char16_t(p[i] | p[i + 1] << 8)));
    return s;
}

// Days since 30.12.1899; the fraction's absolute value is the time of day, also before that date.
QDateTime jetDate(double v) {
    double days;
    const double frac = std::modf(v, &days);
    qint64 ms = std::llround(std::fabs(frac) * 86400000.0);
    qint64 d = qint64(days);
    if (ms >= 86400000) {
        ms -= 86400000;
        d += v < 0 ? -1 : 1;
    }
    return QDateTime(kNullDatum.addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Jet NUMERIC: sign byte (0x80 negative), then four 32-bit words, most significant first.
bool numericUnits(const unsigned char* p, int64_t& out) {
    unsigned __int128 u = 0;
    for (int w = 0; w < 4; ++w)
        u = u << 32 | get32(p, 1 + 4 * w);
    if (u > static_cast<unsigned __int128>(INT64_MAX)) return false;
    out = (p[0] & 0x80) ? -int64_t(u) : int64_t(u);
    return true;
}

} // namespace

bool JetSameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}

TJetDatabase::~TJetDatabase() {
    Close();
}

void TJetDatabase::Open(const QString& path) {
    Close();
    if (!QFileInfo(path).isFile())
        throw EJetError(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(path));
    // Names are converted when the file is opened: UTF-8 whatever MDBICONV says.
    const char* old = std::getenv("MDBICONV");
    const QByteArray saved = old ? QByteArray(old) : QByteArray();
    setenv("MDBICONV", "UTF-8", 1);
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    old ? setenv("MDBICONV", saved.constData(), 1) : unsetenv("MDBICONV");
    if (mdb && mdb->f && mdb->f->jet_version >= MDB_VER_ACCDB_2007) {
        // libmdb reads these with the Jet 4 layout, but the types and structures Access added since
        // are not what the earlier version wrote
        mdb_close(mdb);
        throw EJetError(QStringLiteral("Die Datei „%1“ ist im Format einer neueren Access-Version (ACE, "
                                       ".accdb) gespeichert, nicht im Format Microsoft Jet 4.0 der früheren "
                                       "Version. Es wurde nichts importiert.")
                            .arg(path));
    }
    if (!mdb || !mdb->f || mdb->f->jet_version == MDB_VER_JET3 || !mdb_read_catalog(mdb, MDB_ANY)) {
        if (mdb) mdb_close(mdb);
        throw EJetError(
            QStringLiteral("Die Datei „%1“ ist keine Datenbank im Format Microsoft Jet 4.0.").arg(path));
    }
    m_mdb = mdb;
    m_path = path;
}

void TJetDatabase::Close() {
    if (m_mdb) mdb_close(H(m_mdb));
    m_mdb = nullptr;
    m_path.clear();
}

QStringList TJetDatabase::TableNames() {
    QStringList names;
    if (!m_mdb) return names;
    MdbHandle* mdb = H(m_mdb);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && mdb_is_user_table(e)) names << QString::fromUtf8(e->object_name);
    }
    return names;
}

struct TJetDatabase::Table {
    MdbTableDef* def = nullptr;
    ~Table() {
        if (def) mdb_free_tabledef(def);
    }
};

namespace {

MdbTableDef* openTable(MdbHandle* mdb, const QString& table, const QString& path) {
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE || !JetSameName(QString::fromUtf8(e->object_name), table)) continue;
        MdbTableDef* t = mdb_read_table(e);
        if (t && mdb_read_columns(t)) return t;
        if (t) mdb_free_tabledef(t);
        break;
    }
    throw EJetError(
        QStringLiteral("Die Tabelle „%1“ fehlt in der Datenbank „%2“ oder kann nicht gelesen werden.")
            .arg(table, path));
}

// Decimals of a NUMERIC column: byte 12 of its entry, which libmdb keeps in col_prec (and the
// precision of byte 11 in col_scale).
int numericScale(const MdbColumn* c) {
    return c->col_prec;
}

// Row slots of a data page: an int16 per row from byte 14 (after the row count), the row's start in
// the low 13 bits; a row ends where the row of the slot before it starts (row 0 at the page end).
// The two bits above the start, as libmdb 1.0 reads them (data.c; read from the source):
//   OFFSET_MASK 0x1FFF   masked off in mdb_find_pg_row and for a row's end in mdb_find_row, which
//                        returns the start itself with the bits (a caller must mask it)
//   0x4000 "delflag"     mdb_read_row skips the slot (noskip_del unset)
//   0x8000 "lookupflag"  mdb_read_row masks the bits off and reads the row in place
// Its format notes (HACKING: "0x40 … Data Pointer (4 bytes) to another data page (overflow page)",
// "0x80 … deleted rows") and Access's own writes have the two the other way round:
//   0x8000               deleted; the bytes stay until the file is compacted. Access deletes with
//                        0xC000 (libmdb skips it through 0x4000) and sets 0x8000 alone on the new
//                        place of a row it moved (libmdb reads it there, in its page's order)
//   0x4000 alone         moved after an edit: the slot holds page << 8 | row of the place the row
//                        lives now (as a long-value pointer), on a data page of the same table
// Here a row is read where its own slot says (a moved row through its pointer, in the order of its
// first slot); every live row once, as mdb-export prints them, only moved ones elsewhere in order.
constexpr int kOffsetMask = 0x1FFF;
constexpr int kSlotMoved = 0x4000;
constexpr int kSlotDeleted = 0x8000;
constexpr int kMaxSlots = 1000;

// Start and length of the row of `slot` on the page `pg`; false when the slot is out of its page.
bool rowBounds(const unsigned char* pg, int pgSize, int rco, int slot, int& start, int& len) {
    const int rows = get16(pg, rco);
    if (slot < 0 || slot >= rows || slot >= kMaxSlots) return false;
    start = get16(pg, rco + 2 + 2 * slot) & kOffsetMask;
    const int end = slot == 0 ? pgSize : get16(pg, rco + 2 * slot) & kOffsetMask;
    len = end - start;
    return start >= rco + 2 + 2 * rows && len > 0 && end <= pgSize;
}

MdbColumn* col(MdbTableDef* t, unsigned i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
}

// The stored bytes of a memo or OLE field (12-byte head: length with flags, pointer to the first
// long-value row); false when a long-value row cannot be found.
bool memoBytes(MdbHandle* mdb, const unsigned char* field, int siz, QByteArray& out) {
    out.clear();
    if (siz < 12) return siz == 0;
    const uint32_t head = get32(field, 0);
    const uint32_t len = head & 0x3FFFFFFF;
    if (head & 0x80000000u) {
        out = QByteArray(reinterpret_cast<const char*>(field) + 12, std::min<int>(int(len), siz - 12));
        return true;
    }
    if (len == 0) return true;
    uint32_t pgRow = get32(field, 4);
    void* buf = nullptr;
    int off = 0;
    size_t rowLen = 0;
    if (head & 0x40000000u) {
        if (mdb_find_pg_row(mdb, int(pgRow), &buf, &off, &rowLen)) return false;
        out = QByteArray(static_cast<const char*>(buf) + off, std::min<int>(int(len), int(rowLen)));
        return true;
    }
    int guard = 0;
    while (pgRow && out.size() < int(len) && ++guard < 100000) {
        if (mdb_find_pg_row(mdb, int(pgRow), &buf, &off, &rowLen) || rowLen < 4) return false;
        const auto* p = static_cast<const unsigned char*>(buf) + off;
        out.append(reinterpret_cast<const char*>(p) + 4, int(rowLen) - 4);
        pgRow = get32(p, 0);
    }
    if (out.size() > int(len)) out.truncate(int(len));
    return true;
}

} // namespace

QStringList TJetDatabase::ColumnNames(const QString& table) {
    if (!m_mdb) throw EJetError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    Table t;
    t.def = openTable(H(m_mdb), table, m_path);
    QStringList names;
    for (unsigned i = 0; i < t.def->num_cols; ++i)
        names << QString::fromUtf8(col(t.def, i)->name);
    return names;
}

void TJetDatabase::ReadTable(const QString& table, TdxMemData& out, const QStringList& required) {
    if (!m_mdb) throw EJetError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    MdbHandle* mdb = H(m_mdb);
    Table t;
    t.def = openTable(mdb, table, m_path);
    const unsigned n = t.def->num_cols;
    if (n > MDB_MAX_COLS)
        throw EJetError(QStringLiteral("Die Tabelle „%1“ hat zu viele Spalten.").arg(table));

    QStringList names;
    for (unsigned i = 0; i < n; ++i)
        names << QString::fromUtf8(col(t.def, i)->name);
    for (const QString& r : required) {
        bool found = false;
        for (const QString& c : names)
            if (JetSameName(c, r)) found = true;
        if (!found)
            throw EJetError(QStringLiteral("In der Tabelle „%1“ fehlt die Spalte „%2“.").arg(table, r));
    }

    out.Close();
    out.ClearFields();
    std::vector<TFieldType> types(n);
    for (unsigned i = 0; i < n; ++i) {
        MdbColumn* c = col(t.def, i);
        int size = 0, scale = 0;
        switch (c->col_type) {
        case MDB_TEXT:
            types[i] = TFieldType::String;
            size = c->col_size / 2;
            break;
        case MDB_MEMO:
            types[i] = TFieldType::Memo;
            break;
        case MDB_DATETIME:
            types[i] = TFieldType::DateTime;
            break;
        case MDB_MONEY:
            types[i] = TFieldType::Numeric;
            scale = 4;
            break;
        case MDB_NUMERIC:
            types[i] = TFieldType::Numeric;
            scale = numericScale(c);
            break;
        case MDB_FLOAT:
        case MDB_DOUBLE:
            types[i] = TFieldType::Float;
            break;
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
            types[i] = TFieldType::Integer;
            break;
        case MDB_BOOL:
            types[i] = TFieldType::Boolean;
            break;
        default:
            types[i] = TFieldType::Blob;
        }
        out.AddField(names[int(i)], types[i], size, scale);
    }
    out.Open();
    out.DisableControls();

    std::vector<MdbField> fields(MDB_MAX_COLS);
    const int pgSize = int(mdb->fmt->pg_size), rco = int(mdb->fmt->row_count_offset);
    std::vector<unsigned char> home(size_t(pgSize), 0);
    mdb_rewind_table(t.def);
    int rowNo = 0;
    QByteArray bytes;
    // the table's data pages from its usage map; the slots of each page in their order
    for (guint32 homePg; (homePg = guint32(mdb_read_next_dpg(t.def))) != 0;) {
        memcpy(home.data(), mdb->pg_buf, home.size());
        const int rows = std::min(get16(home.data(), rco), kMaxSlots);
        for (int slot = 0; slot < rows; ++slot) {
            const int flags = get16(home.data(), rco + 2 + 2 * slot) & ~kOffsetMask;
            if (flags & kSlotDeleted) continue;
            ++rowNo;
            const auto unreadable = [&] {
                return EJetError(QStringLiteral("Die Zeile %1 der Tabelle „%2“ kann nicht gelesen werden.")
                                     .arg(rowNo)
                                     .arg(table));
            };
            int start = 0, len = 0;
            if (!rowBounds(home.data(), pgSize, rco, slot, start, len)) throw unreadable();
            if (flags & kSlotMoved) {
                // page << 8 | row of the place the row lives now
                const uint32_t where = len >= 4 ? get32(home.data(), start) : 0;
                if (where == 0 || mdb_read_pg(mdb, where >> 8) != pgSize || mdb->pg_buf[0] != MDB_PAGE_DATA ||
                    get32(mdb->pg_buf, 4) != t.def->entry->table_pg ||
                    !rowBounds(mdb->pg_buf, pgSize, rco, int(where & 0xFF), start, len))
                    throw unreadable();
            } else if (mdb_read_pg(mdb, homePg) != pgSize) {
                throw unreadable();
            }
            if (mdb_crack_row(t.def, start, size_t(len), fields.data()) <= 0) throw unreadable();
            // the row lies in the page buffer; long values are read through the second one, which libmdb
            // swaps in and out again
            const unsigned char* pg = mdb->pg_buf;
            out.Append();
            for (unsigned i = 0; i < n; ++i) {
                MdbColumn* c = col(t.def, i);
                const MdbField& f = fields[i];
                TField& dst = out.Fields(int(i));
                if (c->col_type == MDB_BOOL) {
                    dst.SetAsBoolean(!f.is_null);
                    continue;
                }
                if (f.is_null) continue;
                if (f.start < 0 || f.siz < 0 || f.start + f.siz > MDB_PGSIZE)
                    throw EJetError(
                        QStringLiteral(
                            "Der Wert der Spalte „%1“ in Zeile %2 der Tabelle „%3“ ist beschädigt.")
                            .arg(names[int(i)])
                            .arg(rowNo)
                            .arg(table));
                const unsigned char* p = pg + f.start;
                auto bad = [&] {
                    return EJetError(
                        QStringLiteral("Der Wert der Spalte „%1“ in Zeile %2 der Tabelle „%3“ kann nicht "
                                       "gelesen werden.")
                            .arg(names[int(i)])
                            .arg(rowNo)
                            .arg(table));
                };
                switch (c->col_type) {
                case MDB_TEXT:
                    dst.SetAsString(decodeText(p, f.siz));
                    break;
                case MDB_MEMO:
                    if (!memoBytes(mdb, p, f.siz, bytes)) throw bad();
                    dst.SetAsString(
                        decodeText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()));
                    break;
                case MDB_OLE:
                case MDB_BINARY:
                case MDB_REPID:
                    if (c->col_type == MDB_OLE) {
                        if (!memoBytes(mdb, p, f.siz, bytes)) throw bad();
                    } else {
                        bytes = QByteArray(reinterpret_cast<const char*>(p), f.siz);
                    }
                    dst.SetAsBytes(bytes);
                    break;
                case MDB_DATETIME:
                    if (f.siz < 8) throw bad();
                    dst.SetAsDateTime(jetDate(mdb_get_double(const_cast<unsigned char*>(p), 0)));
                    break;
                case MDB_MONEY: {
                    if (f.siz < 8) throw bad();
                    int64_t v = 0;
                    memcpy(&v, p, 8);
                    dst.SetAsCurrency(Currency::FromRaw(v));
                    break;
                }
                case MDB_NUMERIC: {
                    int64_t units = 0;
                    if (f.siz < 17 || !numericUnits(p, units)) throw bad();
                    TValue v(TFieldType::Numeric, numericScale(c));
                    v.SetRawNumeric(units, numericScale(c));
                    dst.Assign(v);
                    break;
                }
                case MDB_FLOAT:
                    if (f.siz < 4) throw bad();
                    dst.SetAsFloat(double(mdb_get_single(const_cast<unsigned char*>(p), 0)));
                    break;
                case MDB_DOUBLE:
                    if (f.siz < 8) throw bad();
                    dst.SetAsFloat(mdb_get_double(const_cast<unsigned char*>(p), 0));
                    break;
                case MDB_BYTE:
                    dst.SetAsInteger(p[0]);
                    break;
                case MDB_INT:
                    dst.SetAsInteger(int16_t(p[0] | p[1] << 8));
                    break;
                case MDB_LONGINT:
                    dst.SetAsInteger(int32_t(get32(p, 0)));
                    break;
                default:
                    dst.SetAsBytes(QByteArray(reinterpret_cast<const char*>(p), f.siz));
                }
            }
            out.Post();
        }
    }
    out.EnableControls();
    out.First();
}
