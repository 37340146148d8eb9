#pragma once
// "Anzahl Personen": one person count of a resident or owner account with the day from which it
// applies, edited in the shared person-count dataset (posted, not committed).

#include "masterdata/uStammDlg.h"

#include "platform/ui/DBBinder.h"
#include <QDate>

class QLineEdit;
class QToolButton;
class TNumberEdit;

class TEPersEditDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TEPersEditDlg(QWidget* parent = nullptr);

    bool bNeu = false;
    int iO = 0, iK = 0, iPTNR = 1, iNr = 0;
    // The tenancy's start as the caller shows it (may differ from the stored one); invalid: the stored.
    QDate dtBeginn;

    // Posts the entry; false (and a notice) when it is incomplete, negative or outside the tenancy.
    bool OKBtnClick();
    void CancelBtnClick() override;

    QToolButton* OKBtn = nullptr;
    QToolButton* BtnCancel = nullptr;
    QToolButton* BtnHelp = nullptr;
    TNumberEdit* DBEditANZ = nullptr;
    QLineEdit* DBDateEditAB = nullptr;
    QToolButton* HeuteBtn = nullptr;
    TDBBinder Binder;

protected:
    void FormShow() override;
    bool mFrageBeimSchliessen() const override;
    bool mSpeichernBeimSchliessen() override { return OKBtnClick(); }
    void mAenderungenVerwerfen() override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The last day on which a person count of the account can apply (end of the tenancy or ownership);
// an invalid date when it has no end.
QDate mPersonenEnde(int iO, int iK);
