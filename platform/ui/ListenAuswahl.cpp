/*
 * Moves records between a source and a target list by buttons or double click. Each TAuswahlListe
 * keeps its records in append order and a separate table, m_order, that maps display rows to
 * record indexes, so sorting changes the table and not the records. The buttons and double clicks
 * all end in verschieben, which copies the selected records to the other list, deletes them from
 * their own, then sorts, updates buttons and selection, and emits moved. Changes to records or
 * sorting reset the model, which drops the selection and focused row in the attached view, so
 * SetButtons has to run after them.
 */
#include "ListenAuswahl.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TAuswahlListe::TAuswahlListe(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columnCount) {
    for (int i = 0; i < columnCount; ++i)
        m_captions << QString();
}

int TAuswahlListe::AppendRecord(QVariantList values) {
    // Short records are filled up so that each displayed column has an entry; values beyond
    // m_columns are kept in the record but not displayed.
    while (values.size() < m_columns)
        values << QVariant();
    beginResetModel();
    m_records.push_back(std::move(values));
    ordnen();
    endResetModel();
    // This is the record index, not the row: appending "b" to a sorted list of "a" and "c" returns
    // 2, while "b" is displayed in row 1.
    return RecordCount() - 1;
}

void TAuswahlListe::DeleteRecord(int recordIndex) {
    if (recordIndex < 0 || recordIndex >= RecordCount()) return;
    beginResetModel();
    m_records.erase(m_records.begin() + recordIndex);
    // The records behind the erased one move down by one, so the old row table would point to
    // wrong records or past the end.
    ordnen();
    endResetModel();
}

void TAuswahlListe::Clear() {
    beginResetModel();
    m_records.clear();
    m_order.clear();
    endResetModel();
}

QVariant TAuswahlListe::Value(int row, int column) const {
    if (row < 0 || row >= RecordCount() || column < 0 || column >= m_columns) return {};
    return Record(RecordIndexOfRow(row)).value(column);
}

void TAuswahlListe::SetSorted(bool sorted) {
    beginResetModel();
    m_sorted = sorted;
    ordnen();
    endResetModel();
}

void TAuswahlListe::SetCaption(int column, const QString& caption) {
    if (column < 0 || column >= m_columns) return;
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Rebuilds the row table from scratch, first as 0, 1, 2 and so on, then sorted if asked for. It
// must run after each change to the number of records and between beginResetModel and
// endResetModel, so that views do not read a half-built table.
void TAuswahlListe::ordnen() {
    m_order.resize(m_records.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    if (!m_sorted) return;
    std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        const QString x = m_records[size_t(a)].value(0).toString();
        const QString y = m_records[size_t(b)].value(0).toString();
        // Case decides just between texts that are otherwise equal: the records "b", "A", "a" give
        // the row table 1, 2, 0. Identical texts keep their record order through the stable sort.
        int c = x.compare(y, Qt::CaseInsensitive);
        if (c == 0) c = x.compare(y, Qt::CaseSensitive);
        return c < 0;
    });
}

int TAuswahlListe::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecordCount();
}

int TAuswahlListe::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant TAuswahlListe::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QVariant v = Value(index.row(), index.column());
    // A bool is displayed as a check box without text. The flags do not include
    // ItemIsUserCheckable, so a click does not change it.
    if (v.typeId() == QMetaType::Bool) {
        if (role == Qt::CheckStateRole) return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole) return v.isNull() ? QVariant() : QVariant(v.toString());
    return {};
}

QVariant TAuswahlListe::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns)
        return m_captions[section];
    return {};
}

Qt::ItemFlags TAuswahlListe::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

namespace {

QTableView* liste(TAuswahlListe* m, const QString& name, QWidget* parent) {
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(m);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setShowGrid(false);
    v->setSortingEnabled(false);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setSectionsMovable(false);
    v->horizontalHeader()->setStretchLastSection(true);
    v->setToolTip(QStringLiteral("Einträge können auch per Doppelklick verschoben werden. "
                                 "(Bei mehreren Einträgen Shift-Taste gedrückt halten!)"));
    return v;
}

QPushButton* knopf(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Inside a dialog a push button is autoDefault, and Enter could then trigger a move instead of
    // the dialog's own default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TListenAuswahl::TListenAuswahl(int columnCount, const QString& srcName, const QString& dstName,
                               QWidget* parent)
    : QWidget(parent), m_src(new TAuswahlListe(columnCount, this)),
      m_dst(new TAuswahlListe(columnCount, this)) {
    SrcGrid = liste(m_src, srcName, this);
    dstGrid = liste(m_dst, dstName, this);
    IncludeBtn = knopf(QStringLiteral(">"), QStringLiteral("IncludeBtn"), this);
    IncAllBtn = knopf(QStringLiteral(">>"), QStringLiteral("IncAllBtn"), this);
    ExcludeBtn = knopf(QStringLiteral("<"), QStringLiteral("ExcludeBtn"), this);
    ExAllBtn = knopf(QStringLiteral("<<"), QStringLiteral("ExAllBtn"), this);
    // The target list starts empty, so there is nothing to move back yet.
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);

    auto* mitte = new QVBoxLayout;
    mitte->addStretch();
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn}) {
        b->setFixedWidth(40);
        mitte->addWidget(b);
    }
    mitte->addStretch();
    auto* l = new QGridLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(SrcGrid, 0, 0);
    l->addLayout(mitte, 0, 1);
    l->addWidget(dstGrid, 0, 2);
    l->setColumnStretch(0, 1);
    l->setColumnStretch(2, 1);

    connect(IncludeBtn, &QPushButton::clicked, this, &TListenAuswahl::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TListenAuswahl::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TListenAuswahl::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TListenAuswahl::ExAllBtnClick);
    // The move takes the whole selection, not just the clicked row, which is why a double click
    // with Shift held moves several records.
    connect(SrcGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) IncludeBtnClick();
    });
    connect(dstGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) ExcludeBtnClick();
    });
}

void TListenAuswahl::SetCaptions(const QString& src, const QString& dst) {
    m_src->SetCaption(0, src);
    m_dst->SetCaption(0, dst);
}

void TListenAuswahl::SetColumnHidden(int column, bool hidden) {
    SrcGrid->setColumnHidden(column, hidden);
    dstGrid->setColumnHidden(column, hidden);
}

void TListenAuswahl::SetColumnWidth(int column, int width) {
    SrcGrid->setColumnWidth(column, width);
    dstGrid->setColumnWidth(column, width);
}

void TListenAuswahl::Clear() {
    m_src->Clear();
    m_dst->Clear();
}

void TListenAuswahl::SetButtons() {
    IncludeBtn->setEnabled(m_src->RecordCount() > 0);
    IncAllBtn->setEnabled(m_src->RecordCount() > 0);
    ExcludeBtn->setEnabled(m_dst->RecordCount() > 0);
    ExAllBtn->setEnabled(m_dst->RecordCount() > 0);
    for (QTableView* v : {SrcGrid, dstGrid}) {
        QAbstractItemModel* m = v->model();
        // An existing selection stays untouched, and an empty list has no row to select.
        if (m->rowCount() == 0 || v->selectionModel()->hasSelection()) continue;
        QModelIndex i = v->currentIndex();
        if (!i.isValid()) {
            i = m->index(0, 0);
            // NoUpdate sets the focus without changing the selection; the whole row is then
            // selected in one step below.
            v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        }
        v->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void TListenAuswahl::IncludeBtnClick() {
    verschieben(SrcGrid, dstGrid, false, true);
}
void TListenAuswahl::IncAllBtnClick() {
    verschieben(SrcGrid, dstGrid, true, false);
}
void TListenAuswahl::ExcludeBtnClick() {
    verschieben(dstGrid, SrcGrid, false, true);
}
void TListenAuswahl::ExAllBtnClick() {
    verschieben(dstGrid, SrcGrid, true, false);
}

// Moves the selected rows, or all rows if alle is set, from one list to the other. Without a
// selection no record moves, but the closing steps still run and moved is still emitted.
void TListenAuswahl::verschieben(QTableView* von, QTableView* nach, bool alle, bool beideSortieren) {
    auto* quelle = static_cast<TAuswahlListe*>(von->model());
    auto* ziel = static_cast<TAuswahlListe*>(nach->model());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor does the closing work on every way out of the method. Sorting resets the
    // models, so SetButtons follows it and selects a row again; moved comes last, when lists and
    // buttons are up to date. The target is sorted in each case, the source just for the single
    // moves, since ">>" and "<<" leave it empty.
    struct Danach {
        TListenAuswahl* w;
        QTableView* von;
        TAuswahlListe *quelle, *ziel;
        bool beide;
        ~Danach() {
            von->clearSelection();
            QApplication::restoreOverrideCursor();
            ziel->SetSorted(true);
            if (beide) quelle->SetSorted(true);
            w->SetButtons();
            emit w->moved();
        }
    } danach{this, von, quelle, ziel, beideSortieren};

    if (alle) von->selectAll();
    const QModelIndexList gewaehlt = von->selectionModel()->selectedRows();
    std::vector<int> indizes;
    // Appending changes the target alone, so the rows and record indexes of the source stay valid
    // during this loop. Deleting here would shift them.
    for (auto it = gewaehlt.crbegin(); it != gewaehlt.crend(); ++it) {
        const int rec = quelle->RecordIndexOfRow(it->row());
        indizes.push_back(rec);
        ziel->AppendRecord(quelle->Record(rec));
    }
    // Deleting from the highest index down keeps the remaining ones valid: with 1 and 3, removing
    // 3 first leaves record 1 in place, while removing 1 first would turn record 3 into record 2.
    std::sort(indizes.begin(), indizes.end(), std::greater<int>());
    for (int rec : indizes)
        quelle->DeleteRecord(rec);
}
