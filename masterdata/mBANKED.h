#pragma once
// "Bestandskonto": one balance account (bank account, cash box or asset account) of BANKEN at the
// cursor of DM_2->BankIBDataSet.

#include "masterdata/uStammDlg.h"
#include "platform/ui/DBBinder.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TBankEdDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TBankEdDlg(QWidget* parent = nullptr);

    int iArten = 0;   // kind of the account: 0 bank account, 1 cash box, 2 asset account
    bool bOK = false; // left through one of the buttons
    bool bWarActiveInactive = false;

    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* BtnHelp = nullptr;
    QGroupBox* cxGroupBoxBank = nullptr;
    QLineEdit* DBEditKURZBEZ = nullptr;
    QLineEdit* DBEditBEZEICHNUNG = nullptr;
    QLineEdit* DBEditBLZ = nullptr;
    QLineEdit* DBEditKNR = nullptr;
    QLineEdit* DBEditBIC = nullptr;
    QLineEdit* DBEditIBAN = nullptr;
    QLineEdit* DBEditINHABER = nullptr;
    QLineEdit* DBEditKAUSZUGNR = nullptr;
    QLineEdit* DBEditKAUSZUGBLATT = nullptr;
    QCheckBox* cxCheckBoxInaktiv = nullptr;
    QLabel* LabelBLZ = nullptr;
    QLabel* LabelKNR = nullptr;
    QLabel* LabelBIC = nullptr;
    QLabel* LabelIBAN = nullptr;
    TDBBinder Binder;

    // A new account of kind iArt, shown modally; true when it was saved.
    bool Neu(int& iNr, int& iArt);
    // The account at the cursor, shown modally; true when it was saved.
    bool Bearbeiten();

    void OKBtnClick();
    void DBEditKNRExit();
    void DBEditIBANExit();

protected:
    void FormShow() override;
    void CancelBtnClick() override;
    bool mFrageBeimSchliessen() const override { return !bOK; }
    bool mSpeichernBeimSchliessen() override;
    void mAenderungenVerwerfen() override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The checks, post and commit; true when saved.
    bool mSpeichern();
    void mArtZeigen();
    bool m_bBearbeiten = false;
    QWidget* m_fokus = nullptr;
};
