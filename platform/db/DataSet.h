#pragma once
// Buffered dataset with named fields: navigation, editing states, locate and sorting.
// The Firebird query datasets and the memory tables derive from it.

#include "platform/db/Value.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDataSet;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

struct TFieldDef {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;  // characters of a text field
    int Scale = 0; // decimals of a numeric field
    bool Calculated = false;
};

// One column of a dataset; reads and writes the dataset's current record.
class TField {
public:
    TField(TDataSet* ds, int index) : m_ds(ds), m_index(index) {}
    const QString& FieldName() const;
    TFieldType DataType() const;
    int Size() const;
    int Scale() const;
    int Index() const { return m_index; }
    // Caption of the field in lists and exported files (its name unless set) and whether it is shown.
    QString DisplayLabel() const;
    bool Visible() const;

    bool IsNull() const { return value().IsNull(); }
    int AsInteger() const { return value().AsInteger(); }
    int64_t AsLargeInt() const { return value().AsLargeInt(); }
    QString AsString() const { return value().AsString(); }
    double AsFloat() const { return value().AsFloat(); }
    Currency AsCurrency() const { return value().AsCurrency(); }
    QDateTime AsDateTime() const { return value().AsDateTime(); }
    QDate AsDate() const { return value().AsDate(); }
    QByteArray AsBytes() const { return value().AsBytes(); }
    bool AsBoolean() const { return value().AsBoolean(); }
    QVariant Value() const { return value().AsVariant(); }
    const TValue& value() const;

    void Clear();
    void SetAsInteger(int64_t v);
    void SetAsString(const QString& v);
    void SetAsFloat(double v);
    void SetAsCurrency(Currency v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsDate(const QDate& v);
    void SetAsBytes(const QByteArray& v);
    void SetAsBoolean(bool v);
    void SetValue(const QVariant& v);
    void Assign(const TValue& v);

private:
    TValue& writable();
    TDataSet* m_ds;
    int m_index;
};

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

class TDataSet {
public:
    using Row = std::vector<TValue>;
    using Event = std::function<void(TDataSet&)>;

    TDataSet() = default;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    virtual ~TDataSet() = default;

    QString objectName;
    // Posted new rows are written but only the current one stays buffered (long write-only runs).
    bool UniDirectional = false;

    void Open();
    // Open with the columns of the data but none of its rows, for a run that only appends rows
    // (a select is prepared for its columns and not run).
    void OpenOhneZeilen();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    // A field was written since Edit/Insert (the defaults set by OnNewRecord do not count).
    bool Modified() const { return m_modified; }
    // Re-reads the data and keeps the position when possible.
    virtual void Refresh();

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_rows.empty(); }
    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    int RecNo() const { return m_cur + 1; } // 1-based like the desktop components
    void SetRecNo(int recNo);

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField& Fields(int i) { return *m_fields.at(i); }
    // Changes whenever the field list is built anew (unique in the process): fields found by name
    // stay valid while it is the same.
    unsigned FieldsGeneration() const { return m_fieldsGen; }
    TField* FindField(const QString& name);
    TField& FieldByName(const QString& name);
    QStringList FieldNames() const;
    const std::vector<TFieldDef>& FieldDefs() const { return m_defs; }
    // Caption and visibility of field `name` (see TField::DisplayLabel); kept across Close/Open.
    void SetFieldDisplay(const QString& name, const QString& label, bool visible = true);

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit, as the desktop components do before navigating.
    void CheckBrowseMode();

    // Fields separated by ';'; values in the same order.
    bool Locate(const QString& fields, const QVariantList& values, TLocateOptions opt = {});
    bool Locate(const QString& field, const QVariant& value, TLocateOptions opt = {}) {
        return Locate(field, QVariantList{value}, opt);
    }
    // Value of `resultField` in the first record matching, without moving; invalid QVariant when none.
    QVariant Lookup(const QString& fields, const QVariantList& values, const QString& resultField);

    // Sorts the buffered records by fields separated by ';' (a field suffixed " DESC" sorts downwards).
    void SortBy(const QString& fields);

    // The buffered rows, the position, the state and the row being edited at one moment, to be put
    // back after a rollback has undone what was posted since: the edits are pending again.
    struct TStand {
        std::vector<Row> Rows;
        Row EditRow, OldRow;
        int Cur = -1, InsertAt = -1;
        bool Eof = true, Bof = true, Modified = false;
        TDataSetState State = TDataSetState::Inactive;
        unsigned FieldsGen = 0;
        std::map<int, Row> Vorgemerkt;
    };
    TStand Stand() const;
    // Back to `s` unless the dataset was closed or opened since. A record still in the edit begun
    // before, or still marked, keeps the values it was read with as they are now (a refused post may
    // have taken the values another user stored, which the next post then knowingly replaces).
    void StandZurueck(const TStand& s);

    // The record in edit whose post another user's work refused keeps its edit (Vormerken): it shows
    // the edited values, moving to another record does not post it, and the next Edit of it or
    // VorgemerktePosten() writes it against the values it was read with. Close drops the marks.
    void Vormerken();
    bool HatVorgemerkte() const { return !m_vorgemerkt.empty(); }
    // The current record is marked.
    bool Vorgemerkt() const { return m_vorgemerkt.count(m_cur) > 0; }
    // Posts every marked record; a refused one stays marked and its error is thrown.
    void VorgemerktePosten();

    // Row buffer of the current record (valid while not Eof in an empty set).
    const Row& CurrentRow() const;
    const Row& OldRow() const { return m_oldRow; }

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit,
        AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, AfterScroll,
        OnCalcFields;
    // Disables AfterScroll and calculated fields during bulk loops.
    void DisableControls() { ++m_disabled; }
    void EnableControls() {
        if (m_disabled > 0) --m_disabled;
    }

protected:
    // Loads field definitions and rows; called by Open.
    virtual void DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) = 0;
    // The columns without the rows; by default the data is read and its rows are dropped.
    virtual void DoOpenOhneZeilen(std::vector<TFieldDef>& defs) {
        std::vector<Row> rows;
        DoOpen(defs, rows);
    }
    // Writes a posted record to storage; may change `row` (e.g. with re-read values).
    virtual void DoPost(bool inserting, const Row& oldRow, Row& row) {}
    virtual void DoDelete(const Row& row) {}
    virtual void DoClose() {}

    // Calculated fields declared by a derived class or the user before Open.
public:
    void AddCalcField(const QString& name, TFieldType type, int size = 0, int scale = 0);

protected:
    void opened(std::vector<TFieldDef>& defs, std::vector<Row>& rows);
    void buildFields();
    void setEofBof();
    void scrolled();
    void calc(Row& row);
    int indexOf(const QString& name) const;
    Row newRow() const;
    // Empties r to the row newRow() gives, keeping its storage.
    void resetRow(Row& r) const;

    friend class TField;
    std::vector<TFieldDef> m_defs;
    QHash<QString, int> m_nameIndex;         // upper-case name -> field index
    mutable QHash<QString, int> m_spellings; // other spellings looked up -> field index or -1
    unsigned m_fieldsGen = 0; // this field list among all of the process (see FieldsGeneration)
    std::vector<TFieldDef> m_calcDefs;
    QHash<QString, std::pair<QString, bool>> m_display; // upper-case name -> label, visible
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<Row> m_rows;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    TDataSetState m_state = TDataSetState::Inactive;
    Row m_editRow;
    Row m_oldRow;
    Row m_postRow;    // the row being posted; keeps its storage between posts
    Row m_leereZeile; // newRow() of the field list, made by buildFields, copied by resetRow
    int m_insertAt = -1;
    int m_disabled = 0;
    bool m_inCalc = false;
    bool m_modified = false;
    std::map<int, Row> m_vorgemerkt; // marked record -> the values it was read with
};
