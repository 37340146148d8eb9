#pragma once
// House picker "Ein Haus auswählen": the houses of the current landlord (or all), narrowed by a
// search text; returns the chosen house number.

#include "masterdata/uStammDlg.h"
#include "platform/db/IBQuery.h"

class QLabel;
class QToolButton;
class TDBGrid;
class TEnterEdit;

class THausAuswDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit THausAuswDlg(QWidget* parent = nullptr);

    int iONr = 0; // in: the house to position on; out: the chosen house
    bool bNurWEG = false;
    bool bNurMiet = false;
    bool bVersammlung = false;

    TIBQuery HausIBQuery;
    TDBGrid* cxGridHausList = nullptr;
    TEnterEdit* SuchF4Edit = nullptr;
    QToolButton* SuchBitBtn = nullptr;
    QToolButton* AlleBitBtn = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* BtnHelp = nullptr;
    QToolButton* GridSetupBtn = nullptr;

    static const QString sPlatzhalter; // " Suchen (hier klicken oder F4)"

    void mHausListeLaden();
    void OKBtnClick();
    void SuchBitBtnClick();
    void SuchF4EditEnter();
    void AlleBitBtnClick();
    // True while the search edit shows the placeholder.
    bool mPlatzhalterSichtbar() const { return m_platzhalter; }

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void mPlatzhalterZeigen();
    bool m_platzhalter = true;
};
