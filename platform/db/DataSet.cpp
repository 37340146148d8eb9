/*
 * Holds loaded rows in memory and lets one current record be read, edited and written back through
 * virtual hooks. Open() has DoOpen() deliver column definitions and rows, buildFields() makes a
 * TField per column, and calc() fills the calculated columns. A field knows just its dataset and
 * column index, so reads go through CurrentRow(), which is m_editRow during Edit or Insert and
 * normally m_rows[m_cur] otherwise. Post() passes the edited row to DoPost() before it changes
 * m_rows. m_vorgemerkt is keyed by row index, so code that inserts, removes or reorders rows must
 * move its keys as well.
 */
#include "platform/db/DataSet.h"

#include <algorithm>

namespace {
void fire(const TDataSet::Event& e, TDataSet& ds) {
    // Unset events are skipped. An exception from a handler passes through to the caller, so a
    // BeforePost or BeforeDelete handler that throws stops the operation before storage is
    // touched.
    if (e) e(ds);
}
} // namespace

// ---------------------------------------------------------------- TField

const QString& TField::FieldName() const {
    return m_ds->m_defs.at(m_index).Name;
}
TFieldType TField::DataType() const {
    return m_ds->m_defs.at(m_index).Type;
}
int TField::Size() const {
    return m_ds->m_defs.at(m_index).Size;
}
int TField::Scale() const {
    return m_ds->m_defs.at(m_index).Scale;
}

// An empty label falls back to the field name, so a field can be hidden through SetFieldDisplay()
// without giving it a caption.
QString TField::DisplayLabel() const {
    const auto it = m_ds->m_display.constFind(FieldName().toUpper());
    return it == m_ds->m_display.cend() || it->first.isEmpty() ? FieldName() : it->first;
}
bool TField::Visible() const {
    const auto it = m_ds->m_display.constFind(FieldName().toUpper());
    return it == m_ds->m_display.cend() || it->second;
}

// Stored by upper-case name and not by index, so it can be set before Open() and outlives a
// rebuilt field list.
void TDataSet::SetFieldDisplay(const QString& name, const QString& label, bool visible) {
    m_display.insert(name.toUpper(), {label, visible});
}

const TValue& TField::value() const {
    return m_ds->CurrentRow().at(m_index);
}

// Gives write access to the field's value in m_editRow and is the one gate for the setters,
// Clear() and Assign(). Inside OnCalcFields a calculated field is returned without setting
// m_modified, because calc() has switched the state to Edit and CurrentRow() is then the working
// copy. Outside of that, the dataset must be in Edit or Insert.
TValue& TField::writable() {
    TDataSet& ds = *m_ds;
    if (ds.m_inCalc && ds.m_defs.at(m_index).Calculated)
        return const_cast<TValue&>(ds.CurrentRow().at(m_index));
    if (ds.m_state != TDataSetState::Edit && ds.m_state != TDataSetState::Insert)
        throw EDatabaseError(
            QStringLiteral("%1: Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus (Feld %2).")
                .arg(ds.objectName, FieldName()));
    // Set on access, without comparing values: writing the same value again still counts as a
    // modification.
    ds.m_modified = true;
    return ds.m_editRow.at(m_index);
}

void TField::Clear() {
    writable().Clear();
}
void TField::SetAsInteger(int64_t v) {
    writable().SetAsInteger(v);
}
void TField::SetAsString(const QString& v) {
    writable().SetAsString(v);
}
void TField::SetAsFloat(double v) {
    writable().SetAsFloat(v);
}
void TField::SetAsCurrency(Currency v) {
    writable().SetAsCurrency(v);
}
void TField::SetAsDateTime(const QDateTime& v) {
    writable().SetAsDateTime(v);
}
void TField::SetAsDate(const QDate& v) {
    writable().SetAsDate(v);
}
void TField::SetAsBytes(const QByteArray& v) {
    writable().SetAsBytes(v);
}
void TField::SetAsBoolean(bool v) {
    writable().SetAsBoolean(v);
}
void TField::SetValue(const QVariant& v) {
    writable().SetAsVariant(v);
}

// Copies a value by the type of the source, handing it to the matching setter of this field's
// value. writable() comes first, so the state check applies to a null source too. A Numeric
// travels as Currency and not as floating point.
void TField::Assign(const TValue& v) {
    TValue& w = writable();
    if (v.IsNull()) {
        w.Clear();
        return;
    }
    switch (v.Type()) {
    case TFieldType::Integer:
    case TFieldType::Boolean:
        w.SetAsInteger(v.RawInt());
        break;
    case TFieldType::Numeric:
        w.SetAsCurrency(v.AsCurrency());
        break;
    case TFieldType::Float:
        w.SetAsFloat(v.RawFloat());
        break;
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        w.SetAsDateTime(v.RawDateTime());
        break;
    case TFieldType::Blob:
        w.SetAsBytes(v.RawBytes());
        break;
    default:
        w.SetAsString(v.AsString());
    }
}

// ---------------------------------------------------------------- TDataSet

void TDataSet::AddCalcField(const QString& name, TFieldType type, int size, int scale) {
    // The definition is only collected here; opened() appends it to the columns, so a call on an
    // open dataset shows its effect after the next Open().
    TFieldDef d;
    d.Name = name;
    d.Type = type;
    d.Size = size;
    d.Scale = scale;
    d.Calculated = true;
    m_calcDefs.push_back(d);
}

// Finds a column regardless of case, -1 if there is none. The hash is used only when it has one
// entry per column; otherwise (duplicate names, or a list still being put together in opened())
// the linear search below decides. Looking up "Name" for a column NAME misses both hashes the
// first time, finds NAME in upper case and keeps "Name" in m_spellings for the next call.
int TDataSet::indexOf(const QString& name) const {
    if (m_nameIndex.size() == static_cast<qsizetype>(m_defs.size()) && !m_defs.empty()) {
        // Most callers spell the name as the database does: no upper-cased copy then.
        const auto it = m_nameIndex.constFind(name);
        if (it != m_nameIndex.cend()) return it.value();
        // Other spellings are kept once looked up, so the name is upper-cased only once.
        const auto sp = m_spellings.constFind(name);
        if (sp != m_spellings.cend()) return sp.value();
        const int i = m_nameIndex.value(name.toUpper(), -1);
        // Misses are kept as -1 too. Past 512 entries lookups still work but upper-case the name
        // each time, so callers with ever new names cannot grow the hash without limit.
        if (m_spellings.size() < 512) m_spellings.insert(name, i);
        return i;
    }
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

TDataSet::Row TDataSet::newRow() const {
    Row r;
    r.reserve(m_defs.size());
    for (const auto& d : m_defs)
        r.emplace_back(d.Type, d.Scale);
    return r;
}

void TDataSet::resetRow(Row& r) const {
    // A copy of the empty row of the field list (made with the fields), into the storage r has; a
    // value of its column's type is only emptied.
    if (r.size() != m_leereZeile.size()) {
        r = m_leereZeile;
        return;
    }
    // Matching values are emptied in place to keep their storage; one whose type or scale differs
    // from its column is replaced by the template's value.
    for (size_t i = 0; i < r.size(); ++i) {
        const TValue& leer = m_leereZeile[i];
        if (r[i].Type() == leer.Type() && r[i].Scale() == leer.Scale())
            r[i].Leeren();
        else
            r[i] = leer;
    }
}

// Rebuilds what is derived from m_defs: lookup hashes, TField objects and the empty template row.
// The old TField objects are destroyed, so pointers from FindField() are invalid afterwards. The
// counter is shared by all datasets and starts at 1, which leaves 0 for a list never built.
void TDataSet::buildFields() {
    static unsigned s_gen = 0;
    m_fieldsGen = ++s_gen;
    m_fields.clear();
    m_nameIndex.clear();
    m_spellings.clear();
    // Equal names collapse into one entry: ID, NAME, NAME gives 2 entries for 3 columns, which is
    // how the next check notices them.
    for (size_t i = 0; i < m_defs.size(); ++i)
        m_nameIndex.insert(m_defs[i].Name.toUpper(), static_cast<int>(i));
    if (m_nameIndex.size() != static_cast<qsizetype>(m_defs.size()))
        m_nameIndex.clear(); // duplicate names: the first one wins through the linear search
    for (size_t i = 0; i < m_defs.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(this, static_cast<int>(i)));
    m_leereZeile = newRow();
}

// Runs OnCalcFields on a copy of the row and copies the calculated columns back, so what the
// handler writes to other fields is dropped. row must not be m_editRow, which is swapped away
// before the copy is taken. The handler should just read and set fields: the state is Edit
// meanwhile, so a navigation call would reach Post() through CheckBrowseMode().
void TDataSet::calc(Row& row) {
    if (!OnCalcFields || m_calcDefs.empty()) return;
    // Point the fields at this row while the handler runs.
    Row saved;
    const bool browse = m_state == TDataSetState::Browse;
    // Sets a pending edit row aside without copying it; both ways out swap it back.
    std::swap(saved, m_editRow);
    m_editRow = row;
    const TDataSetState st = m_state;
    const bool modified = m_modified;
    // Edit makes CurrentRow() return the working copy and lets writable() accept the handler's
    // assignments.
    m_state = TDataSetState::Edit;
    m_inCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        m_state = st;
        std::swap(saved, m_editRow);
        throw;
    }
    m_inCalc = false;
    m_state = st;
    m_modified = modified;
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Calculated) row[i] = m_editRow[i];
    std::swap(saved, m_editRow);
    (void)browse;
}

void TDataSet::Open() {
    if (Active()) return;
    fire(BeforeOpen, *this);
    // Loaded into locals first: if DoOpen() throws, rows and columns are not replaced and the
    // state stays Inactive.
    std::vector<TFieldDef> defs;
    std::vector<Row> rows;
    DoOpen(defs, rows);
    opened(defs, rows);
}

void TDataSet::OpenOhneZeilen() {
    if (Active()) return;
    fire(BeforeOpen, *this);
    std::vector<TFieldDef> defs;
    std::vector<Row> rows;
    DoOpenOhneZeilen(defs);
    opened(defs, rows);
}

// Common end of both open paths. The name index is emptied first so that indexOf() searches the
// new definitions and not the positions of the old ones. buildFields() has to run before calc(),
// whose handler looks fields up by name.
void TDataSet::opened(std::vector<TFieldDef>& defs, std::vector<Row>& rows) {
    m_nameIndex.clear();
    m_defs = std::move(defs);
    for (const auto& d : m_calcDefs) {
        // A data column of the same name wins over the calculated one, and a calculated field
        // declared twice is added once.
        if (indexOf(d.Name) < 0) m_defs.push_back(d);
    }
    m_rows = std::move(rows);
    m_vorgemerkt.clear();
    for (auto& r : m_rows) {
        // Rows from DoOpen() lack the calculated columns. The row's size is the index of the next
        // missing one: with 3 data and 2 calculated columns, a row of 3 receives values typed like
        // columns 3 and 4.
        while (r.size() < m_defs.size())
            r.emplace_back(m_defs[r.size()].Type, m_defs[r.size()].Scale);
    }
    buildFields();
    m_state = TDataSetState::Browse;
    for (auto& r : m_rows)
        calc(r);
    m_cur = m_rows.empty() ? -1 : 0;
    setEofBof();
    fire(AfterOpen, *this);
    scrolled();
}

// A pending edit is dropped without being posted and without the cancel events. Definitions and
// fields stay, so FindField() still succeeds on the closed dataset, but reading a value throws in
// CurrentRow().
void TDataSet::Close() {
    if (!Active()) return;
    fire(BeforeClose, *this);
    DoClose();
    m_state = TDataSetState::Inactive;
    m_modified = false;
    m_rows.clear();
    m_vorgemerkt.clear();
    m_editRow.clear();
    m_oldRow.clear();
    m_postRow.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    fire(AfterClose, *this);
}

// Posts a pending edit, reopens and returns to the same row number, not to the same key. With the
// tenth row current (m_cur 9) and 7 rows after the reload, the position becomes 6, the last row.
// Controls are disabled around the reopening so that AfterScroll fires once, at the end.
void TDataSet::Refresh() {
    if (!Active()) return;
    CheckBrowseMode();
    const int rec = m_cur;
    const bool dis = m_disabled > 0;
    Close();
    if (!dis) DisableControls();
    Open();
    if (!dis) EnableControls();
    if (!m_rows.empty()) {
        m_cur = std::clamp(rec, 0, RecordCount() - 1);
        setEofBof();
    }
    scrolled();
}

const TDataSet::Row& TDataSet::CurrentRow() const {
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) return m_editRow;
    if (m_state == TDataSetState::Inactive)
        throw EDatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet.").arg(objectName));
    if (m_cur >= 0 && m_cur < RecordCount()) return m_rows[m_cur];
    // With no current record the fields read as an empty row. The buffer is shared by the datasets
    // of a thread and refilled on each such call, so a reference to it should not be kept.
    static thread_local Row empty;
    empty = newRow();
    return empty;
}

// Eof is set just for an empty set; standing on the last record is not Eof until Next() fails to
// move on.
void TDataSet::setEofBof() {
    m_eof = m_rows.empty();
    m_bof = true;
    if (!m_rows.empty()) m_bof = m_cur <= 0;
}

void TDataSet::scrolled() {
    if (m_disabled == 0) fire(AfterScroll, *this);
}

// If the post fails, its exception leaves from here, before the calling navigation method has
// moved m_cur.
void TDataSet::CheckBrowseMode() {
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Post();
}

// Fires AfterScroll even when already on the first record, whereas Next() and Prior() fire it only
// after an actual move.
void TDataSet::First() {
    CheckBrowseMode();
    m_cur = m_rows.empty() ? -1 : 0;
    setEofBof();
    scrolled();
}

void TDataSet::Last() {
    CheckBrowseMode();
    m_cur = RecordCount() - 1;
    m_eof = m_rows.empty();
    m_bof = m_rows.empty();
    scrolled();
}

// Past the last record m_cur stays where it is and m_eof is set, so the last row remains readable.
// With 3 rows a loop sees positions 0, 1 and 2, and the third Next() ends it.
void TDataSet::Next() {
    CheckBrowseMode();
    if (m_cur + 1 < RecordCount()) {
        ++m_cur;
        m_bof = false;
        m_eof = false;
        scrolled();
    } else {
        m_eof = true;
    }
}

void TDataSet::Prior() {
    CheckBrowseMode();
    if (m_cur > 0) {
        --m_cur;
        m_eof = false;
        m_bof = false;
        scrolled();
    } else {
        m_bof = true;
    }
}

void TDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    // A number out of range leaves the position alone, but a pending edit has already been posted
    // by then.
    if (recNo < 1 || recNo > RecordCount()) return;
    m_cur = recNo - 1;
    m_eof = m_bof = false;
    scrolled();
}

TField* TDataSet::FindField(const QString& name) {
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_fields[i].get();
}

TField& TDataSet::FieldByName(const QString& name) {
    if (TField* f = FindField(name)) return *f;
    throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden.").arg(objectName, name));
}

QStringList TDataSet::FieldNames() const {
    QStringList l;
    for (const auto& d : m_defs)
        l << d.Name;
    return l;
}

// Opens the dataset if needed and prepares an empty row in m_editRow; m_rows is unchanged until
// Post(). The old row is emptied too, since DoPost() receives it for an insert as well.
void TDataSet::Insert() {
    if (!Active()) Open();
    CheckBrowseMode();
    fire(BeforeInsert, *this);
    resetRow(m_oldRow);
    resetRow(m_editRow);
    // The new row goes before the current one, or to the front when there is none.
    m_insertAt = m_cur < 0 ? 0 : m_cur;
    // The state must be Insert before OnNewRecord, or writable() would reject the defaults set
    // there. m_modified is reset between the two events, so values written in AfterInsert do count
    // as changes.
    m_state = TDataSetState::Insert;
    fire(OnNewRecord, *this);
    m_modified = false;
    fire(AfterInsert, *this);
}

void TDataSet::Append() {
    Insert();
    // Replaces the position chosen by Insert(). The new row is not in m_rows yet, so the count is
    // the index just behind the last row.
    m_insertAt = RecordCount();
}

// Does nothing when already editing, and starts an insert when there is no record to edit.
void TDataSet::Edit() {
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet.").arg(objectName));
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) return;
    if (m_rows.empty() || m_cur < 0) {
        Insert();
        return;
    }
    fire(BeforeEdit, *this);
    // For a marked record m_rows already shows the edited values, so the old row comes from the
    // mark. The next post is then compared with what was originally read.
    const auto vorgemerkt = m_vorgemerkt.find(m_cur);
    m_oldRow = vorgemerkt != m_vorgemerkt.end() ? vorgemerkt->second : m_rows[m_cur];
    m_editRow = m_rows[m_cur];
    m_state = TDataSetState::Edit;
    m_modified = false;
    fire(AfterEdit, *this);
}

// Writes the pending row through DoPost() and then takes it into the buffer. BeforePost still runs
// in the editing state, so its handler can set fields. If DoPost() throws, state, m_rows and marks
// stay as they were and the edit can be corrected or cancelled.
void TDataSet::Post() {
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) return;
    fire(BeforePost, *this);
    const bool inserting = m_state == TDataSetState::Insert;
    Row& row = m_postRow;
    if (inserting) {
        // A new row is posted as it was edited, without a copy; a failed post gives it back.
        std::swap(row, m_editRow);
        try {
            DoPost(true, m_oldRow, row);
        } catch (...) {
            std::swap(row, m_editRow);
            throw;
        }
    } else {
        row = m_editRow;
        DoPost(false, m_oldRow, row);
    }
    // Comes after DoPost(), which may have changed the row, so that the calculated columns follow
    // the stored values.
    calc(row);
    if (inserting && UniDirectional) {
        if (m_rows.size() == 1) {
            // the row given back keeps its storage for the next insert
            std::swap(m_rows[0], row);
            std::swap(m_editRow, row);
        } else {
            m_rows.clear();
            m_rows.push_back(std::move(row));
        }
        m_cur = 0;
    } else if (inserting) {
        // Clamped because the number of rows can have changed since Insert(). Marks at or behind
        // the new row move up by one: inserting at 2 turns marks 1 and 4 into 1 and 5.
        const int at = std::clamp(m_insertAt, 0, RecordCount());
        std::map<int, Row> verschoben;
        for (auto& [rec, alt] : m_vorgemerkt)
            verschoben.emplace(rec >= at ? rec + 1 : rec, std::move(alt));
        m_vorgemerkt = std::move(verschoben);
        m_rows.insert(m_rows.begin() + at, std::move(row));
        row.clear();
        m_cur = at;
    } else {
        // The row is written, so its mark goes; the swap leaves the previous row in m_postRow,
        // whose storage the next post reuses.
        std::swap(m_rows[m_cur], row);
        m_vorgemerkt.erase(m_cur);
    }
    // Back to Browse before AfterPost, so a handler that navigates does not post again.
    m_state = TDataSetState::Browse;
    m_modified = false;
    m_editRow.clear();
    m_eof = m_bof = false;
    fire(AfterPost, *this);
}

TDataSet::TStand TDataSet::Stand() const {
    // Members are filled by position and have to follow the order declared in TStand. Several
    // neighbours share a type (Cur and InsertAt, Eof and Bof), so a mix-up would still compile.
    return {m_rows, m_editRow,  m_oldRow, m_cur,       m_insertAt,  m_eof,
            m_bof,  m_modified, m_state,  m_fieldsGen, m_vorgemerkt};
}

void TDataSet::StandZurueck(const TStand& s) {
    // Ignored for a closed dataset, a snapshot taken while closed, or a field list rebuilt since:
    // the saved rows might not fit the present columns.
    if (!Active() || s.State == TDataSetState::Inactive || s.FieldsGen != m_fieldsGen) return;
    // Has to be worked out before m_state and m_cur are overwritten below.
    const bool weiterImEdit =
        s.State == TDataSetState::Edit && m_state == TDataSetState::Edit && m_cur == s.Cur;
    std::map<int, Row> vorgemerkt = s.Vorgemerkt;
    // Records marked in both the snapshot and now keep the present old values. Marks set since the
    // snapshot disappear, and those removed since come back.
    for (auto& [rec, alt] : vorgemerkt) {
        const auto jetzt = m_vorgemerkt.find(rec);
        if (jetzt != m_vorgemerkt.end()) alt = jetzt->second;
    }
    m_vorgemerkt = std::move(vorgemerkt);
    m_rows = s.Rows;
    m_editRow = s.EditRow;
    if (!weiterImEdit) m_oldRow = s.OldRow;
    m_cur = s.Cur;
    m_insertAt = s.InsertAt;
    m_eof = s.Eof;
    m_bof = s.Bof;
    m_modified = s.Modified;
    m_state = s.State;
    scrolled();
}

// Applies to Edit only; a refused insert stays in Insert. For a record marked before, m_oldRow
// came from that mark in Edit(), so the values originally read survive repeated refusals.
void TDataSet::Vormerken() {
    if (m_state != TDataSetState::Edit) return;
    m_vorgemerkt[m_cur] = m_oldRow;
    m_rows[m_cur] = m_editRow;
    m_state = TDataSetState::Browse;
    m_modified = false;
    m_editRow.clear();
    // The calculated fields follow the values kept, as after a post.
    calc(m_rows[m_cur]);
    setEofBof();
}

// Works through the marks by ascending record. Edit() picks up the marked old values and a
// successful Post() erases the mark, which is what ends the loop. On a refusal the edit is marked
// again and the position restored before the error goes on; AfterScroll is not fired.
void TDataSet::VorgemerktePosten() {
    CheckBrowseMode();
    // Taken after CheckBrowseMode(), because posting a new row moves m_cur to it.
    const int keep = m_cur;
    while (!m_vorgemerkt.empty()) {
        m_cur = m_vorgemerkt.begin()->first;
        Edit();
        try {
            Post();
        } catch (...) {
            Vormerken();
            m_cur = keep;
            setEofBof();
            throw;
        }
    }
    m_cur = keep;
    setEofBof();
}

// m_rows holds no part of the pending edit, so emptying m_editRow is enough to undo it.
void TDataSet::Cancel() {
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) return;
    fire(BeforeCancel, *this);
    m_state = TDataSetState::Browse;
    m_modified = false;
    m_editRow.clear();
    setEofBof();
    fire(AfterCancel, *this);
}

// During an insert there is no stored row yet, so deleting means cancelling. Otherwise storage
// comes first: if DoDelete() throws, buffer and marks are unchanged.
void TDataSet::Delete() {
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (!Active() || m_rows.empty() || m_cur < 0)
        throw EDatabaseError(
            QStringLiteral("%1: Der Vorgang ist bei einer leeren Datenmenge nicht möglich.").arg(objectName));
    if (m_state == TDataSetState::Edit) Cancel();
    fire(BeforeDelete, *this);
    DoDelete(m_rows[m_cur]);
    std::map<int, Row> verschoben;
    // The deleted row's mark is dropped and later ones move down: deleting row 2 turns marks 1, 2
    // and 5 into 1 and 4.
    for (auto& [rec, alt] : m_vorgemerkt)
        if (rec != m_cur) verschoben.emplace(rec > m_cur ? rec - 1 : rec, std::move(alt));
    m_vorgemerkt = std::move(verschoben);
    m_rows.erase(m_rows.begin() + m_cur);
    // After deleting the last row the one before it becomes current; with no rows left this gives
    // -1.
    if (m_cur >= RecordCount()) m_cur = RecordCount() - 1;
    m_eof = m_rows.empty();
    m_bof = m_cur <= 0;
    fire(AfterDelete, *this);
    scrolled();
}

namespace {
// A wanted value of Locate, converted once to the field's type.
struct Gesucht {
    int idx = -1;
    bool bNull = false;
    bool bText = false;
    QString sText;
    TValue wert;
};

// Null matches null and nothing else. The options affect text fields only, and with PartialKey an
// empty search text matches any value that is not null.
bool passt(const TValue& have, const Gesucht& g, TLocateOptions opt) {
    if (g.bNull) return have.IsNull();
    if (have.IsNull()) return false;
    if (g.bText) {
        const Qt::CaseSensitivity cs = opt.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return opt.PartialKey ? have.RawString().startsWith(g.sText, cs)
                              : have.RawString().compare(g.sText, cs) == 0;
    }
    return TValue::Compare(have, g.wert) == 0;
}
} // namespace

// Searches from the first record, whatever the current position, and leaves the position alone
// when nothing matches. A pending edit is posted first in either case.
bool TDataSet::Locate(const QString& fields, const QVariantList& values, TLocateOptions opt) {
    CheckBrowseMode();
    const QStringList names = fields.split(';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate: Anzahl der Felder und Werte verschieden."));
    std::vector<Gesucht> gesucht;
    bool bUnmoeglich = false; // a value that no row of the field can hold
    for (int k = 0; k < names.size(); ++k) {
        const QString n = names[k].trimmed();
        Gesucht g;
        g.idx = indexOf(n);
        if (g.idx < 0)
            throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden.").arg(objectName, n));
        const TFieldDef& def = m_defs[g.idx];
        const QVariant& want = values[k];
        g.bNull = !want.isValid() || want.isNull();
        g.bText = def.Type == TFieldType::String || def.Type == TFieldType::Memo;
        if (g.bText && !g.bNull) {
            g.sText = want.toString();
        } else if (!g.bNull) {
            g.wert = TValue(def.Type, def.Scale);
            try {
                g.wert.SetAsVariant(want);
            } catch (const EDatabaseError&) {
                // Remembered instead of returning at once, so that the remaining field names are
                // still checked and an unknown one throws.
                bUnmoeglich = true;
            }
        }
        gesucht.push_back(std::move(g));
    }
    if (bUnmoeglich) return false;
    for (int r = 0; r < RecordCount(); ++r) {
        bool ok = true;
        for (size_t k = 0; k < gesucht.size() && ok; ++k)
            ok = passt(m_rows[r][gesucht[k].idx], gesucht[k], opt);
        if (ok) {
            m_cur = r;
            m_eof = m_bof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

// Uses Locate() and then puts position, Eof and Bof back, with controls disabled so that
// AfterScroll does not fire for the detour. Like Locate(), it posts a pending edit.
QVariant TDataSet::Lookup(const QString& fields, const QVariantList& values, const QString& resultField) {
    const int keep = m_cur;
    const bool eof = m_eof, bof = m_bof;
    DisableControls();
    const bool found = Locate(fields, values);
    QVariant result;
    if (found) result = FieldByName(resultField).Value();
    m_cur = keep;
    m_eof = eof;
    m_bof = bof;
    EnableControls();
    return result;
}

void TDataSet::SortBy(const QString& fields) {
    CheckBrowseMode();
    struct Key {
        int idx;
        bool desc;
    };
    std::vector<Key> keys;
    for (QString n : fields.split(';', Qt::SkipEmptyParts)) {
        n = n.trimmed();
        bool desc = false;
        // Removes the 5 characters of " DESC": "NAME DESC" becomes NAME, sorted downwards.
        if (n.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            n.chop(5);
        }
        const int i = indexOf(n.trimmed());
        if (i < 0) throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden.").arg(objectName, n));
        keys.push_back({i, desc});
    }
    // Row numbers are sorted instead of the rows, because the marks must follow their records. If
    // folge begins with 2, old row 2 becomes row 0 and its mark moves from 2 to 0. The stable sort
    // keeps rows with equal keys in their previous order.
    std::vector<int> folge(m_rows.size());
    for (size_t i = 0; i < folge.size(); ++i)
        folge[i] = static_cast<int>(i);
    std::stable_sort(folge.begin(), folge.end(), [&](int ia, int ib) {
        const Row& a = m_rows[ia];
        const Row& b = m_rows[ib];
        for (const Key& k : keys) {
            const int c = TValue::Compare(a[k.idx], b[k.idx], true);
            if (c != 0) return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    std::map<int, Row> vorgemerkt;
    for (size_t i = 0; i < folge.size(); ++i) {
        rows.push_back(std::move(m_rows[folge[i]]));
        const auto m = m_vorgemerkt.find(folge[i]);
        if (m != m_vorgemerkt.end()) vorgemerkt.emplace(static_cast<int>(i), std::move(m->second));
    }
    m_rows = std::move(rows);
    m_vorgemerkt = std::move(vorgemerkt);
    m_cur = m_rows.empty() ? -1 : 0;
    setEofBof();
    scrolled();
}
