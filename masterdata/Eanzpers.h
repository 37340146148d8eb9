#pragma once
// "Anzahl Personen": the person counts of one account over time (count and first day), kept in the
// shared person-count dataset that the resident dialog opened; entries are posted, the resident
// dialog's save commits them.

#include "masterdata/uStammDlg.h"

#include <QDate>

class QLabel;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TEPersEditDlg;

class TEAnzPersDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TEAnzPersDlg(QWidget* parent = nullptr);
    ~TEAnzPersDlg() override;

    int iO = 0, iK = 0;
    // The tenancy's start as the resident dialog shows it; invalid: the stored one.
    QDate dtBeginn;

    // Sets the house, account and headings, then shows the dialog modally.
    int mNeu(int iONr, int iENr, int iKNr, bool bBew, const QString& sName);

    void NeuBtnClick();
    void BearbeitenBtnClick();
    void LoeschenBtnClick();

    QToolButton* ZurueckBtn = nullptr;
    QToolButton* NeuBtn = nullptr;
    QToolButton* BearbeitenBtn = nullptr;
    QToolButton* LoeschenBtn = nullptr;
    QToolButton* BtnHelp = nullptr;
    QLabel* LabelHaus = nullptr;
    QLabel* LabelWohnung = nullptr;
    QLabel* LabelSchluessel = nullptr;
    QLabel* LabelHinweis1 = nullptr;
    QLabel* LabelHinweis2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TDBGrid* cxGrid1 = nullptr;
    // The entry dialog while the list dialog is shown.
    TEPersEditDlg* EPersEditDlg = nullptr;

protected:
    void FormShow() override;
    void CancelBtnClick() override { done(mrCancel); }
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool mDatumDoppelt();
    void mEintragDialog(bool bNeu);
};
