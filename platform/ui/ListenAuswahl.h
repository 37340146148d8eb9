#pragma once
// Two-list chooser: a source and a target list of records with the same columns, and the four move
// commands ">" (selected rows), ">>" (all), "<" and "<<". Records keep the order in which they were
// appended to a list; the display is sorted ascending by column 0 once a move has asked for it.
// A double click on a row moves the selected rows of its list to the other one.

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>
#include <vector>

class QPushButton;

// The records of one list. Row = display position, record index = position in append order.
class TAuswahlListe : public QAbstractTableModel {
    Q_OBJECT
public:
    TAuswahlListe(int columnCount, QObject* parent = nullptr);

    // Appends a record (missing values stay empty) and returns its record index.
    int AppendRecord(QVariantList values);
    void DeleteRecord(int recordIndex);
    void Clear();
    int RecordCount() const { return int(m_records.size()); }
    const QVariantList& Record(int recordIndex) const { return m_records[size_t(recordIndex)]; }
    int RecordIndexOfRow(int row) const { return m_order[size_t(row)]; }
    QVariant Value(int row, int column) const;
    // Display sorted ascending by the text of column 0 (ties in record order), or in record order.
    void SetSorted(bool sorted);
    bool Sorted() const { return m_sorted; }
    void SetCaption(int column, const QString& caption);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void ordnen();
    int m_columns;
    bool m_sorted = false;
    std::vector<QVariantList> m_records;
    std::vector<int> m_order;
    QStringList m_captions;
};

class TListenAuswahl : public QWidget {
    Q_OBJECT
public:
    // srcName / dstName: object names of the two lists; the buttons are IncludeBtn, IncAllBtn,
    // ExcludeBtn and ExAllBtn.
    TListenAuswahl(int columnCount, const QString& srcName, const QString& dstName,
                   QWidget* parent = nullptr);

    QTableView* SrcGrid;
    QTableView* dstGrid;
    QPushButton* IncludeBtn;
    QPushButton* IncAllBtn;
    QPushButton* ExcludeBtn;
    QPushButton* ExAllBtn;

    TAuswahlListe& Src() const { return *m_src; }
    TAuswahlListe& Dst() const { return *m_dst; }
    // Caption of column 0 of the source and the target list.
    void SetCaptions(const QString& src, const QString& dst);
    void SetColumnHidden(int column, bool hidden);
    void SetColumnWidth(int column, int width);
    // Empties both lists.
    void Clear();

    // ">" and ">>" enabled when the source has rows, "<" and "<<" when the target has rows; a list with
    // rows and no selected row selects its focused row, or the first row (and focuses it).
    void SetButtons();
    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExAllBtnClick();

signals:
    // After every move.
    void moved();

private:
    void verschieben(QTableView* von, QTableView* nach, bool alle, bool beideSortieren);
    TAuswahlListe* m_src;
    TAuswahlListe* m_dst;
};
