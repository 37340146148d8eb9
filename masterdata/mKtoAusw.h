#pragma once
// "Kosten Auswahl": the allocatable cost accounts of the current house, searchable by number or name;
// the chosen account number is the result.

#include "masterdata/uStammDlg.h"

class QLineEdit;
class QToolButton;
class TDBGrid;

class TKtoAuswDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TKtoAuswDlg(QWidget* parent = nullptr);

    QString sFilter;
    bool bDarfChange = true;
    int iKNr = 0;

    // Reloads the list with the search in sFilter (bFilterAusFeld: the search field's text first).
    void mKontenLaden(bool bFilterAusFeld);
    void OKBtnClick();

    QToolButton* OKBtn = nullptr;
    QToolButton* BtnCancel = nullptr;
    QToolButton* BtnHelp = nullptr;
    QLineEdit* EditSuche = nullptr;
    QToolButton* SucheResetBtn = nullptr;
    TDBGrid* cxGrid1 = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The placeholder of the search field.
extern const QString kSuchenPlatzhalter;
