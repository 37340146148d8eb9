#pragma once
// "Eingeben": the booking account number of a bank or cash box in the current house.

#include "masterdata/uStammDlg.h"

class QComboBox;
class QRadioButton;
class QToolButton;

class TBankKNRInputDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TBankKNRInputDlg(QWidget* parent = nullptr);

    bool bKasse = false;  // in
    int iUG = 0, iOG = 0; // the allowed range
    int iKNR = 0;         // out

    QComboBox* ComboBoxKNR = nullptr;
    QRadioButton* RadioEigentuemer = nullptr;
    QRadioButton* RadioBewohner = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;

    void OKBtnClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QList<int> mVergebeneNummern();
};

extern TBankKNRInputDlg* BankKNRInputDlg;
