#pragma once
// Entry of the user's bank directory BANKORT: a bank (name, bank code, BIC), a cash box or an asset
// account. The caller puts the row of DM_2->BankOrteIBDataSet into insert or edit state.

#include "masterdata/uStammDlg.h"
#include "platform/ui/DBBinder.h"

class QLabel;
class QLineEdit;
class QToolButton;

class TBankOrtEDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TBankOrtEDlg(QWidget* parent = nullptr);

    int iArt = 0; // kind shown: 0 bank, 1 cash box, 2 asset account

    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* BtnHelp = nullptr;
    QLabel* LabelBank = nullptr;
    QLineEdit* DBEditBank = nullptr;
    QWidget* PanelBLZ = nullptr;
    QLineEdit* DBEditBLZ = nullptr;
    QLineEdit* DBEditBIC = nullptr;
    TDBBinder Binder;

    // The checks and the post (no commit: the list commits when it closes); true when posted.
    bool mSpeichern();
    void OKBtnClick();
    void DBEditBLZExit();
    void DBEditBICExit();

protected:
    void FormShow() override;
    void CancelBtnClick() override;
    bool mFrageBeimSchliessen() const override;
    bool mSpeichernBeimSchliessen() override;
    void mAenderungenVerwerfen() override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The entry dialog of the bank directory list (exists while a list does).
extern TBankOrtEDlg* BankOrtEDlg;

// BIC length check of the edits that take a BIC: a text of neither 8 nor 11 characters asks to
// correct it (Yes: focus back, No: cleared); false when the text is not to be looked up.
bool mBICLaengePruefen(QLineEdit* edit, TField& aBIC);
