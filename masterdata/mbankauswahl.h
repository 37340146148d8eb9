#pragma once
// "Auswahl": the choice among several banks of the bank-code directory that share a bank code or a
// BIC.

#include "core/uDialogAufrufe.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class TfrmBankAuswahl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBankAuswahl(QWidget* parent = nullptr);

    QTableWidget* cxGridBankList = nullptr;
    QPushButton* btnAuswahl = nullptr;

    void mFuellen(const QList<TBankWahlZeile>& aZeilen);
    // The selected row, -1 when none is.
    int mGewaehlteZeile() const;
    void btnAuswahlClick();

    // Fills, shows modally and returns the row selected when the window closed (-1: none).
    static int mAuswaehlen(const QList<TBankWahlZeile>& aZeilen);
};
