#pragma once
// "Objektdaten": a house (one OBJEKTE row) created, edited or copied; its address, statement period,
// landlord, direct-debit bank, the 26 cost types with their keys (two grid halves) and two texts.

#include "masterdata/uStammDlg.h"
#include "platform/db/Value.h"
#include "platform/ui/DBBinder.h"

#include <QDate>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TDBGrid;

// Net from gross and back with the fixed factor 1.19, to the cent (half away from zero).
Currency mNettoAusBrutto(Currency brutto);
Currency mBruttoAusNetto(Currency netto);

class THStammDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit THStammDlg(QWidget* parent = nullptr);

    int iONr = 0;
    int iNeuNr_lokal = 0;
    int iAltOnr = 0;
    int iAltVerw = 0, iAltBank = 0, iAltKNR = 0;
    int iAltTyp = 0;
    QDate dtAlt;
    QString sWarBez, sWarStr, sWarPLZOrt;
    bool bNeu = false, bKopieren = false, bBearbeiten = false;
    bool bNeuSaved = false;
    bool bKostenMod = false;
    QString sActiveGrid;

    // False when the house could not be prepared (the reason was shown); the dialog is not shown then.
    bool mNeu(int& iNeuNr);
    bool mKopieren(int& iNeuNr);
    void mBearbeiten();
    void mHausZeileOeffnen(int onr);

    // The save; false when a check refused or the database failed (the dialog stays open).
    bool OKBtnClick();
    void OKCloseBtnClick();
    void cxButton1Click();
    void VerwAuswahlBitBtnClick();
    void cxButtonVerwNeuZuordnenClick();
    void InklGewCBoxClick();
    void cxButton3Click();
    void KostenHDBtnClick();
    void mSummenBerechnen();

    QToolButton* OKBtn = nullptr;
    QToolButton* OKCloseBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetHaus = nullptr;
    QWidget* TabSheetTexte = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QLineEdit* DBEditOBEZ = nullptr;
    QLineEdit* DBEditOSTRASSE = nullptr;
    QLineEdit* DBEditOPLZORT = nullptr;
    QLineEdit* DBEditBKVON = nullptr;
    QLineEdit* DBEditBKBIS = nullptr;
    QCheckBox* InklGewCBox = nullptr;
    QPlainTextEdit* DBMemoWIPLABSCHLTEXT = nullptr;
    QPlainTextEdit* DBMemoABRNOTIZ = nullptr;
    QGroupBox* GroupBoxVermieter = nullptr;
    QLineEdit* DBEditINHABER = nullptr;
    QLineEdit* DBEditIBAN = nullptr;
    QLineEdit* DBEditBEZEICHNUNG = nullptr;
    QToolButton* cxButton1 = nullptr;
    QToolButton* VerwAuswahlBitBtn = nullptr;
    QToolButton* cxButtonVerwNeuZuordnen = nullptr;
    TDBGrid* cxGrid1 = nullptr;
    TDBGrid* cxGrid2 = nullptr;
    QLabel* FooterKosten1 = nullptr;
    QLabel* FooterKosten2 = nullptr;
    QLineEdit* EditSummeKosten = nullptr;
    QLineEdit* EditSummeNetto = nullptr;
    QLabel* LabelSummeNetto = nullptr;
    QToolButton* cxButton3 = nullptr;
    QToolButton* KostenHDBtn = nullptr;

    TDBBinder HausBinder;
    TDBBinder VerwBinder;
    TDBBinder BankBinder;

protected:
    void FormShow() override;
    void CancelBtnClick() override { mSchliessen(mrCancel); }
    // Esc asks before it throws typed input away.
    void mEscape() override;
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool mEingabenUebernehmen();
    // Something was typed or changed since the dialog opened or last saved.
    bool mGeaendert();
    // The house row's values, to tell typed changes from the values the dialog opened or saved with.
    QStringList mHausStand();
    // bLeereBank: the new house gets an empty bank as the first step of the save.
    bool mSpeichern(bool bLeereBank = false);
    void mHalbenFiltern();
    void mKostenGeaendert(TDBGrid* grid, int row, int column);
    void mVerwalterOeffnen(bool bAlle);
    void mHausBankOeffnen();
    void mFormClose();
    QString mSchluesselText(TDataSet& k);
    bool m_geschlossen = false;
    QString m_objSql;
    QStringList m_hausStand;
};
