#pragma once
// "Ausnahmen": the cost accounts from whose allocation the shown resident is excluded. Adding and
// removing write into the shared transaction; the resident dialog's save commits them.

#include "masterdata/uStammDlg.h"

class QToolButton;
class TDBGrid;
class TKtoAuswDlg;

class TAusnahmenDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TAusnahmenDlg(QWidget* parent = nullptr);

    void HinzufuegenBtnClick();
    void EntfernenBtnClick();

    QToolButton* ZurueckBtn = nullptr;
    QToolButton* HinzufuegenBtn = nullptr;
    QToolButton* EntfernenBtn = nullptr;
    QToolButton* BtnHelp = nullptr;
    TDBGrid* cxGrid1 = nullptr;
    TKtoAuswDlg* KtoAuswDlg = nullptr;

protected:
    void FormShow() override;
    void done(int r) override;

private:
    void mLaden();
};
