#pragma once
// The import assistant: the staged objects and their units with the proposed unit numbers, which
// objects to import, the status of each proposal, the counters, and the run once every selected object
// is checked.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TIAssistentDlg : public QDialog {
public:
    explicit TIAssistentDlg(QWidget* parent = nullptr);
    // 0 after a fresh load and matching, 1 to continue a pending import.
    int iContinue = 0;

    // Objects (check box on IMP, "Von", "Bis", "Objekt") with their units ("Von", "Bis", "Mieter",
    // "Straße", "PLZ", "Geschoss", "Vorgeschlagene Whg.-Nr.", status).
    QTreeWidget* cxGridSource = nullptr;
    QCheckBox* cbZeitraum = nullptr;
    QLineEdit *VonMEdit = nullptr, *BisMEdit = nullptr;
    QPushButton *GridAusBtn = nullptr, *GridCheckBtn = nullptr, *GridEinBtn = nullptr,
                *GridUnCheckBtn = nullptr, *AlleWhgOkBtn = nullptr, *OKBtn = nullptr, *BtnCancel = nullptr;
    QLabel *lblObjGesamt = nullptr, *lblWhgGesamt = nullptr, *lblWhgBearbeitet = nullptr,
           *lblWhgNichtBearbeitet = nullptr;
    QProgressBar* pb = nullptr;

    // Column of the status and the object's check box in the grid.
    static constexpr int kStatusSpalte = 7;
    // Sets the status of a unit row (1 tick, 2 red X) and posts it at once.
    void StatusAendern(QTreeWidgetItem* whg, int iNeu);
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void mAktualisiere();
    void mSetzeZeitraum();
    void mGridFuellen();
    void mZeigeZaehler(bool bGesamt);
    void mZaehleStatus();
    void objektGeklickt(QTreeWidgetItem* item, int column);
    bool m_fuellen = false;
    bool m_gezeigt = false;
};
