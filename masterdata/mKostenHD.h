#pragma once
// "Kosten HD": the household-services part (KUST) of the house's 26 cost types in two halves.
// "Speichern" writes the changes into the open transaction (the house dialog commits them); "Abbruch"
// or closing drops what was not saved.

#include "masterdata/uStammDlg.h"
#include "platform/db/Value.h"

// The half of the cost grid an account belongs to: 1 for 40000 to 40012, 2 for 40013 to 40025, 0 else.
int mKostenHaelfte(const QString& knrstr);
// An amount as the cost grids show it: "1.234,56 €".
QString mBetragText(Currency c);

class QLabel;
class TDBGrid;

// Cost-type names take the room the other columns, sized to their content, leave.
void mKostenSpalten(TDBGrid& g);

class QLineEdit;
class QToolButton;

class TKostenHdDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TKostenHdDlg(QWidget* parent = nullptr);
    bool bAbbruch = false;
    // "Speichern" wrote values into the open transaction.
    bool bGespeichert = false;

    QToolButton* OKBtn = nullptr;
    QToolButton* BtnCancel = nullptr;
    QToolButton* BtnHelp = nullptr;
    QToolButton* BtnHelp2 = nullptr;
    TDBGrid* cxGrid1 = nullptr;
    TDBGrid* cxGrid2 = nullptr;
    QLineEdit* EditSummeKosten = nullptr;
    QLabel* FooterHD1 = nullptr;
    QLabel* FooterHD2 = nullptr;

    void OKBtnClick();
    void BtnCancelClick();
    void mSummeHDBerechnen();

protected:
    void FormShow() override;
    void CancelBtnClick() override { BtnCancelClick(); }
    void done(int r) override;

private:
    TSicherungspunkt m_punkt{QStringLiteral("KOSTENHD")};
};
