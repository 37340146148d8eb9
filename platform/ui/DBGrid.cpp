#include "platform/ui/DBGrid.h"

#include "platform/db/DBUrsache.h"
#include "platform/db/IBQuery.h"
#include "platform/db/Value.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>

void TDBTableModel::SetDataSet(TDataSet* ds, std::vector<Column> columns) {
    beginResetModel();
    m_ds = ds;
    m_columns = std::move(columns);
    m_texts.clear();
    m_edits.clear();
    m_values.clear();
    m_fields.clear();
    endResetModel();
}

namespace {

// An amount's editor starts from the number alone ("12,50", not the shown "12,50 €"), so that taking it
// over unchanged reads it back; cents as two decimals, finer values whole.
QString betragEingabe(const TField& f) {
    if (f.IsNull()) return {};
    const Currency c = f.AsCurrency();
    return c.Raw() % 100 == 0 ? c.ToString(2) : f.AsString();
}

// How a typed text goes into a field of the type; throws EDatabaseError, naming the text, when it is
// no value of that type. An amount may carry its currency sign and blanks, as the grid shows it.
std::function<void(TField&)> zellWert(TFieldType typ, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return [](TField& f) { f.Clear(); };
    switch (typ) {
    case TFieldType::Integer: {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("\"%1\" ist keine ganze Zahl.").arg(t));
        return [v](TField& f) { f.SetAsInteger(v); };
    }
    case TFieldType::Numeric: {
        Currency v;
        try {
            v = Currency::FromString(t);
        } catch (const EDatabaseError&) {
            throw EDatabaseError(
                QStringLiteral("„%1“ ist keine Zahl. Bitte geben Sie eine Zahl wie 1.234,50 ein.").arg(t));
        }
        return [v](TField& f) { f.SetAsCurrency(v); };
    }
    case TFieldType::Float: {
        const double v = GermanStrToFloat(t);
        return [v](TField& f) { f.SetAsFloat(v); };
    }
    default:
        return [text](TField& f) { f.SetAsString(text); };
    }
}

} // namespace

void TDBTableModel::readRow(int row) {
    QStringList texts, edits;
    for (const Column& c : m_columns) {
        TField* f = m_ds->FindField(c.FieldName);
        if (c.Text)
            texts << c.Text(*m_ds);
        else if (f)
            texts << f->AsString();
        else
            texts << QString();
        edits << (c.Editable && c.Text && f && f->DataType() == TFieldType::Numeric ? betragEingabe(*f)
                                                                                    : texts.back());
    }
    QVariantList values;
    for (int i = 0; i < m_ds->FieldCount(); ++i)
        values << m_ds->Fields(i).Value();
    m_texts[row] = texts;
    m_edits[row] = edits;
    m_values[row] = values;
}

void TDBTableModel::Reload() {
    beginResetModel();
    m_texts.clear();
    m_edits.clear();
    m_values.clear();
    m_fields.clear();
    if (m_ds && m_ds->Active()) {
        for (const QString& f : m_ds->FieldNames())
            m_fields << f.toUpper();
        if (!m_ds->IsEmpty()) {
            // A record still in edit is posted first (which may add a row): the cursor stays on it, and
            // the rows are counted as read.
            m_ds->CheckBrowseMode();
            const int keep = m_ds->RecNo();
            m_ds->DisableControls();
            int row = 0;
            for (m_ds->First(); !m_ds->Eof(); m_ds->Next()) {
                m_texts.emplace_back();
                m_edits.emplace_back();
                m_values.emplace_back();
                readRow(row++);
            }
            m_ds->SetRecNo(keep);
            m_ds->EnableControls();
        }
    }
    endResetModel();
}

int TDBTableModel::FindRow(const QString& field, const QVariant& value) const {
    const int col = static_cast<int>(m_fields.indexOf(field.toUpper()));
    if (col < 0) return -1;
    for (int r = 0; r < static_cast<int>(m_values.size()); ++r)
        if (m_values[r][col] == value) return r;
    return -1;
}

QVariant TDBTableModel::ValueAt(int row, const QString& field) const {
    const int col = static_cast<int>(m_fields.indexOf(field.toUpper()));
    if (col < 0 || row < 0 || row >= static_cast<int>(m_values.size())) return {};
    return m_values[row][col];
}

int TDBTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_texts.size());
}

int TDBTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TDBTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::EditRole) return m_edits[index.row()][index.column()];
    if (role != Qt::DisplayRole) return {};
    return m_texts[index.row()][index.column()];
}

QVariant TDBTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return {};
    return m_columns[section].Caption;
}

Qt::ItemFlags TDBTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_columns[index.column()].Editable &&
        !m_columns[index.column()].FieldName.isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDBTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_ds) return false;
    const Column& c = m_columns[index.column()];
    if (!c.Editable || c.FieldName.isEmpty()) return false;
    m_abgelehnt = QPersistentModelIndex();
    std::function<void(TField&)> setzen;
    try {
        setzen = zellWert(m_ds->FieldByName(c.FieldName).DataType(), value.toString());
    } catch (const EDatabaseError& e) {
        // A text that is no value of the column touches no record; the grid keeps it for correction.
        m_abgelehnt = index;
        if (OnDBError)
            OnDBError(e);
        else if (OnError)
            OnError(DBFehlertext(e));
        return false;
    }
    bool bPosten = false;
    try {
        m_ds->SetRecNo(index.row() + 1);
        m_ds->Edit();
        setzen(m_ds->FieldByName(c.FieldName));
        bPosten = bPostOnEdit;
        if (bPostOnEdit) m_ds->Post();
    } catch (const EDatabaseError& e) {
        // The database refused the typed value: the record keeps it, marked for the next save.
        const bool bHalten =
            bPosten && m_ds->State() == TDataSetState::Edit && m_ds->RecNo() == index.row() + 1;
        if (bHalten)
            m_ds->Vormerken();
        else if (m_ds->State() == TDataSetState::Edit || m_ds->State() == TDataSetState::Insert)
            m_ds->Cancel();
        if (OnDBError)
            OnDBError(e);
        else if (OnError)
            OnError(DBFehlertext(e));
        if (!bHalten) return false;
    }
    readRow(index.row());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), m_model(new TDBTableModel(this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next field (the arrow keys move between cells): Tab through the cells
    // of a list of records would move on to the next record at the end of a row.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                TDataSet* ds = m_model->DataSet();
                if (cur.isValid() && ds && ds->Active() && ds->RecNo() != cur.row() + 1 &&
                    ds->State() == TDataSetState::Browse)
                    ds->SetRecNo(cur.row() + 1);
            });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) emit rowActivated(i.row());
    });
}

void TDBGrid::SetDataSet(TDataSet* ds, std::vector<TDBTableModel::Column> columns) {
    std::vector<bool> visible;
    for (const auto& c : columns)
        visible.push_back(c.Visible);
    m_model->SetDataSet(ds, std::move(columns));
    for (int i = 0; i < static_cast<int>(visible.size()); ++i)
        setColumnHidden(i, !visible[i]);
}

void TDBGrid::Reload() {
    m_model->Reload();
    TDataSet* ds = m_model->DataSet();
    if (ds && ds->Active() && !ds->IsEmpty()) {
        const int row = ds->RecNo() - 1;
        setCurrentIndex(m_model->index(row, 0));
        selectRow(row);
    }
    resizeColumnsToContents();
}

int TDBGrid::FocusedRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TDBGrid::FocusRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    setCurrentIndex(m_model->index(row, 0));
    selectRow(row);
    if (TDataSet* ds = m_model->DataSet()) ds->SetRecNo(row + 1);
}

bool TDBGrid::Locate(const QString& field, const QVariant& value) {
    const int row = m_model->FindRow(field, value);
    FocusRow(row < 0 ? 0 : row);
    return row >= 0;
}

namespace {
QString editorText(const QWidget* editor) {
    return editor->metaObject()->userProperty().read(editor).toString();
}
} // namespace

void TDBGrid::commitData(QWidget* editor) {
    // The refused text left unchanged (the focus leaving the editor, then the cursor moving on) is not
    // refused a second time.
    if (editor && editor == m_gehaltenerEditor && editorText(editor) == m_abgelehnterText) {
        m_abgelehnterEditor = editor;
        return;
    }
    m_abgelehnterEditor = nullptr;
    m_gehaltenerEditor = nullptr;
    QTableView::commitData(editor);
    const QModelIndex i = m_model->Abgelehnt();
    if (editor && i.isValid() && indexWidget(i) == editor) {
        m_abgelehnterEditor = m_gehaltenerEditor = editor;
        m_abgelehnterText = editorText(editor);
    }
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor && editor == m_abgelehnterEditor) {
        m_abgelehnterEditor = nullptr;
        editor->setFocus();
        if (auto* le = qobject_cast<QLineEdit*>(editor)) le->selectAll();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void TDBGrid::keyPressEvent(QKeyEvent* e) {
    // A Tab that found no other field to go to opens no cell editor (as any other key would).
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !tabKeyNavigation()) {
        e->ignore();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        if (FocusedRow() >= 0) {
            emit enterPressed(FocusedRow());
            emit rowActivated(FocusedRow());
        }
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}
