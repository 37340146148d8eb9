/*
 * Lets the user pick one of several bank entries in a small modal table. mAuswaehlen is the whole
 * path: it fills the table, runs the window and then reads the selection. The row number it
 * returns is also the index into the list passed in, which holds because the rows are never
 * sorted.
 */
#include "masterdata/mbankauswahl.h"

#include "platform/ui/MsgDlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmBankAuswahl::TfrmBankAuswahl(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBankAuswahl"));
    setWindowTitle(QStringLiteral("Auswahl"));
    setFixedSize(546, 235);
    auto* l = new QVBoxLayout(this);
    cxGridBankList = new QTableWidget(0, 5, this);
    cxGridBankList->setObjectName(QStringLiteral("cxGridBankList"));
    cxGridBankList->setHorizontalHeaderLabels({QStringLiteral("BLZ"), QStringLiteral("Bezeichnung"),
                                               QStringLiteral("BIC"), QStringLiteral("PLZ"),
                                               QStringLiteral("Ort")});
    // One width for each of the five columns; together they take 532 of the 546 pixels of window
    // width.
    const int breiten[] = {100, 153, 81, 73, 125};
    for (int i = 0; i < 5; ++i)
        cxGridBankList->setColumnWidth(i, breiten[i]);
    cxGridBankList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridBankList->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridBankList->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridBankList->setSortingEnabled(false);
    cxGridBankList->horizontalHeader()->setSectionsMovable(false);
    cxGridBankList->verticalHeader()->hide();
    l->addWidget(cxGridBankList, 1);
    btnAuswahl = new QPushButton(QStringLiteral("&Auswahl"), this);
    btnAuswahl->setObjectName(QStringLiteral("btnAuswahl"));
    l->addWidget(btnAuswahl, 0, Qt::AlignRight);
    connect(btnAuswahl, &QPushButton::clicked, this, [this] { btnAuswahlClick(); });
    connect(cxGridBankList, &QTableWidget::cellDoubleClicked, this, [this](int, int) { btnAuswahlClick(); });
}

void TfrmBankAuswahl::mFuellen(const QList<TBankWahlZeile>& aZeilen) {
    cxGridBankList->setRowCount(static_cast<int>(aZeilen.size()));
    for (int r = 0; r < aZeilen.size(); ++r) {
        const TBankWahlZeile& z = aZeilen[r];
        // The order has to match the header labels set in the constructor.
        const QString werte[] = {z.BLZ, z.BANK, z.BIC, z.PLZ, z.ORT};
        for (int c = 0; c < 5; ++c)
            cxGridBankList->setItem(r, c, new QTableWidgetItem(werte[c]));
    }
    // Starts without a selected or current row, so closing the window without a choice gives -1
    // and not the first bank.
    cxGridBankList->clearSelection();
    cxGridBankList->setCurrentItem(nullptr);
}

int TfrmBankAuswahl::mGewaehlteZeile() const {
    const QModelIndexList rows = cxGridBankList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Closes with nothing selected too; mAuswaehlen then returns -1.
void TfrmBankAuswahl::btnAuswahlClick() {
    done(mrOk);
}

// The result of exec() is not used: a row selected when the window is closed by other means than
// the button counts as well. The selection can still be read because closing only hides the
// window, and dlg lives until the return.
int TfrmBankAuswahl::mAuswaehlen(const QList<TBankWahlZeile>& aZeilen) {
    TfrmBankAuswahl dlg;
    dlg.mFuellen(aZeilen);
    dlg.exec();
    return dlg.mGewaehlteZeile();
}
