#pragma once
// "Lohnkosten": the five named wage costs of the shown resident (gross), edited in the memory table
// that the resident dialog fills and writes back with its save.

#include "masterdata/uStammDlg.h"

class QLabel;
class QToolButton;
class TDBGrid;

class TLohnkostenDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TLohnkostenDlg(QWidget* parent = nullptr);

    bool bAbbruch = false;

    QToolButton* ZurueckBtn = nullptr;
    QToolButton* AbbruchBtn = nullptr;
    QToolButton* BtnHelp = nullptr;
    TDBGrid* cxGrid1 = nullptr;
    QLabel* FooterSumme = nullptr;

protected:
    // "&Abbruch", also by Esc.
    void CancelBtnClick() override {
        bAbbruch = true;
        mSchliessen(mrCancel);
    }
    void FormShow() override;
    void done(int r) override;

private:
    void mSumme();
};

// Wage costs per resident: the share row holds five names and amounts (S31 to S35).
constexpr int kLohnkostenZeilen = 5;
