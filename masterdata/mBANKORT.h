#pragma once
// The user's bank directory BANKORT of one kind (banks, cash boxes or asset accounts): choose,
// create, edit and delete entries; what a visit changed is committed when the list closes.

#include "masterdata/uStammDlg.h"

class QLabel;
class QToolButton;
class TDBGrid;

class TBankOrtDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TBankOrtDlg(QWidget* parent = nullptr);
    ~TBankOrtDlg() override;

    QString sBank, sBLZ, sBIC, sKurzBez; // the row chosen with "Auswählen"

    TDBGrid* cxGridBankOrt = nullptr;
    QLabel* dxStatusBar1 = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* dxBarButtonBearbeiten = nullptr;
    QToolButton* dxBarButtonNeu = nullptr;
    QToolButton* dxBarButtonLoeschen = nullptr;
    QToolButton* BtnHelp = nullptr;
    QToolButton* GridSetupBtn = nullptr;

    void OKBtnClick();
    void EditBitBtnClick();
    void NeuBitBtnClick();
    void DelBitBtnClick();

protected:
    void FormShow() override;
    void CancelBtnClick() override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void mZaehlen();
};
