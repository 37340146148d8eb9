#pragma once
// Grids over datasets: a table model whose rows are the records of a dataset (columns by field name,
// calculated texts, editable columns), and a table view that keeps the dataset's cursor on its
// focused row.

#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

class TDBTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString FieldName; // empty for a calculated column
        QString Caption;
        // Display text of the record; empty: the field's text.
        std::function<QString(TDataSet&)> Text = {};
        bool Editable = false;
        bool Visible = true;
    };
    explicit TDBTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetDataSet(TDataSet* ds, std::vector<Column> columns);
    TDataSet* DataSet() const { return m_ds; }
    const std::vector<Column>& Columns() const { return m_columns; }
    // Reads the records again (an inactive dataset gives none); the dataset keeps its position.
    void Reload();
    // Row of the first record whose field has the value; -1 when none.
    int FindRow(const QString& field, const QVariant& value) const;
    QVariant ValueAt(int row, const QString& field) const;
    // Editing a cell posts the record at once (on) or leaves it in edit state (off).
    bool bPostOnEdit = true;
    // A cell edit whose post the database refuses keeps the typed value marked in the record
    // (TDataSet::Vormerken), which the grid shows and the next TDataSet::VorgemerktePosten writes; a
    // value the field cannot take cancels the record's change.
    // Called with the German text of a failed cell edit.
    std::function<void(const QString&)> OnError;
    // Set: called with the error of a failed cell edit in place of OnError.
    std::function<void(const EDatabaseError&)> OnDBError;
    // The cell whose last edit was refused because its text is no value of the column (reported as a
    // failed edit); invalid after any other edit.
    QModelIndex Abgelehnt() const { return m_abgelehnt; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void readRow(int row);
    TDataSet* m_ds = nullptr;
    std::vector<Column> m_columns;
    QStringList m_fields; // every field of the dataset, for lookups
    std::vector<QStringList> m_texts;
    std::vector<QStringList> m_edits; // a cell editor's starting text
    std::vector<QVariantList> m_values;
    QPersistentModelIndex m_abgelehnt;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    TDBTableModel* Model() const { return m_model; }
    void SetDataSet(TDataSet* ds, std::vector<TDBTableModel::Column> columns);
    // Reloads and focuses the dataset's current record (the first row when it has none).
    void Reload();
    // The focused row, -1 when none.
    int FocusedRow() const;
    // Focuses a row and moves the dataset's cursor there.
    void FocusRow(int row);
    // Focuses the first record whose field has the value; false (and the first row) when none.
    bool Locate(const QString& field, const QVariant& value);

signals:
    // Double click on a row or Enter while the grid has the focus.
    void rowActivated(int row);
    // Enter while the grid has the focus (before rowActivated).
    void enterPressed(int row);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // A cell's text that the column refused stays in its editor, selected for correction.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    TDBTableModel* m_model;
    QPointer<QWidget> m_abgelehnterEditor; // refused by the commit just made: stays open
    QPointer<QWidget> m_gehaltenerEditor;  // kept open with its refused text m_abgelehnterText
    QString m_abgelehnterText;
};
