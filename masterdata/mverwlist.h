#pragma once
// "Vermieterliste": the landlords; choose, create, edit and delete them.

#include "masterdata/uStammDlg.h"

class QLabel;
class QToolButton;
class TDBGrid;
class TVerwDatenDlg;

class TVerwListDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TVerwListDlg(QWidget* parent = nullptr);
    ~TVerwListDlg() override;

    int liVerwNr = 0;       // in: the landlord to start from; out: the chosen one
    int liWarVerwalter = 0; // liVerwNr when the list was shown

    TDBGrid* cxGridVerwList = nullptr;
    QLabel* dxStatusBar1 = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* dxBarLargeButtonCancel = nullptr;
    QToolButton* dxBarButtonNeu = nullptr;
    QToolButton* dxBarButtonBearbeiten = nullptr;
    QToolButton* dxBarButtonDel = nullptr;
    QToolButton* BtnHelp = nullptr;

    void mGotoKey(int liNr);
    void OKBtnClick();
    void NeuBitBtnClick();
    void EditBitBtnClick();
    void DelBitBtnClick();
    void GridDblClick();

protected:
    void FormShow() override;
};

// The landlord dialog of the list (exists while a list does).
extern TVerwDatenDlg* VerwDatenDlg;
