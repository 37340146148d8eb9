#pragma once
// "Bestandskonten": the balance accounts of kind 0; choose, create, edit and delete them.

#include "masterdata/uStammDlg.h"

class QLabel;
class QToolButton;
class TDBGrid;

class TBankListDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TBankListDlg(QWidget* parent = nullptr);

    int iNeuBankNr = -1; // in: the account to position on; out: the chosen one, -1 for an empty list
    bool bKasse = false;
    QString sKurzBez, sIBAN;
    bool bUebNeu = false;
    QString sBLZUeb;
    bool bDarfChange = false;

    TDBGrid* cxGridBankList = nullptr;
    QLabel* dxStatusBar1 = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* NeuBitBtn = nullptr;
    QToolButton* EditBitBtn = nullptr;
    QToolButton* DelBitBtn = nullptr;
    QToolButton* DruckBtn = nullptr;
    QToolButton* BtnHelp = nullptr;

    void mBankListeLaden(int iNr);
    // " n Bestandskonten": the rows of the list.
    void mStatusZeile();
    void OKBtnClick();
    void NeuBitBtnClick();
    void EditBitBtnClick();
    void DelBitBtnClick();
    void GridDblClick();

protected:
    void FormShow() override;
    void done(int r) override;
};

// The list created at start; the house dialog creates a fresh one into it for each choice.
extern TBankListDlg* BankListDlg;
