#pragma once
// The statement dialog "Abrechnung": the residents of the current house for the statement, the print
// options, the letter texts and the hints of the pre-check; mStart runs the statement from the
// confirmation to the preview, and the household-services certificate.

#include "core/uKennungen.h"
#include "platform/report/ReportDesigner.h"
#include "statement/uAbrechnung.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <array>
#include <exception>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TDatumEdit;
class TEnterEdit;
class TListenAuswahl;
class TNumberEdit;
struct AbrOptionen_Typ;
struct TAbrAuswDaten;

class TAbrAuswDlg : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit TAbrAuswDlg(QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TAbrAuswDlg() override;

    // ---- components ---------------------------------------------------------------------------
    QToolButton* OKBtn = nullptr;
    QToolButton* BtnCancel = nullptr;
    QToolButton* BtnHelp = nullptr;
    QLabel* HausLabel = nullptr;
    QLabel* BKZeitLabel = nullptr;
    TDatumEdit* HeuteMEdit = nullptr;
    QToolButton* HeuteBtn = nullptr;
    TEnterEdit* OrtEdit = nullptr;
    QCheckBox* BriefkopfCBox = nullptr;
    QCheckBox* NullCheckBox = nullptr;
    QCheckBox* cbNullWGKosten = nullptr;
    QCheckBox* ZaehlerCBox = nullptr;
    QCheckBox* FestbetraegeCBox = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* ScaleInfoPanel = nullptr;
    QPushButton* cxButton1 = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheetAbrechnen = nullptr;
    QWidget* cxTabSheetTexte = nullptr;
    QWidget* cxTabSheetProbleme = nullptr;
    // The two-list chooser with SrcGrid, dstGrid and the four move buttons.
    TListenAuswahl* Auswahl = nullptr;
    QTableView* SrcGrid = nullptr;
    QTableView* dstGrid = nullptr;
    QPushButton* IncludeBtn = nullptr;
    QPushButton* IncAllBtn = nullptr;
    QPushButton* ExcludeBtn = nullptr;
    QPushButton* ExAllBtn = nullptr;
    QCheckBox* HDBescheinigungCBox = nullptr;
    QCheckBox* DstCheckBox = nullptr; // under the target list, hidden
    // "Text für Bewohner".
    QPlainTextEdit* BEinlMemo = nullptr;
    QPlainTextEdit* BNachzMemo = nullptr;
    QPlainTextEdit* BGuthMemo = nullptr;
    // Hidden tab "Abrechnungsdaten".
    QRadioButton* IstVZRadioButton = nullptr;
    QRadioButton* IstSollVZRadioButton = nullptr;
    QRadioButton* RadioButton3 = nullptr; // 10
    QRadioButton* RadioButton2 = nullptr; // 5
    QRadioButton* RadioButton1 = nullptr; // 1
    QRadioButton* RadioButton4 = nullptr; // not rounded
    QRadioButton* BKHKRButton = nullptr;
    QRadioButton* BKRButton = nullptr;
    QRadioButton* HKRButton = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* RechNrCheckBox = nullptr;
    QLabel* RechNrLabel = nullptr;
    QCheckBox* CheckBoxRechnungsnummerStammdaten = nullptr;
    // Hidden tab of the owners' and business-plan options.
    QCheckBox* CheckBoxWEGAktuelleEig = nullptr;
    QCheckBox* NichtUmlZuerstCheckBox = nullptr;
    QCheckBox* EigBewCheckBox = nullptr;
    QCheckBox* cbIstVZBDatum = nullptr;
    QCheckBox* CheckBoxPosWEG_RL = nullptr;
    QCheckBox* CheckBoxPosWEG_RLKomprimiert = nullptr;
    QCheckBox* CheckBoxPosWEGOffeneRL = nullptr;
    QCheckBox* CheckBoxPosVZEIG = nullptr;
    QCheckBox* cbBanken = nullptr;
    QCheckBox* HGBVZCheckBox = nullptr;
    QCheckBox* cbBGHHeiz = nullptr;
    QCheckBox* CheckBoxKeineUnterteilung = nullptr;
    QCheckBox* CheckBoxWEGBDatumAuswerten = nullptr;
    TNumberEdit* NumberEditHEIZKOSTEN_WEG_DIFF = nullptr;
    TNumberEdit* NumberEditHEIZKOSTEN_WEG_DIFF_ALT = nullptr;
    QComboBox* USchlCBox = nullptr;
    // "Senden:" on the hidden tab: print, e-mail or fax; kept in the INI file, never shown.
    QComboBox* SendenCBox = nullptr;
    QPlainTextEdit* memBGHHeizk_Text = nullptr;
    // Hidden tab of the owners' and business-plan letter texts.
    QPlainTextEdit* EEinlMemo = nullptr;
    QPlainTextEdit* ENachzMemo = nullptr;
    QPlainTextEdit* EGuthMemo = nullptr;
    QPlainTextEdit* WEinlMemo = nullptr;
    QPlainTextEdit* WEndeMemo = nullptr;
    // Tab "Hinweise".
    QWidget* PanelLuecken = nullptr;
    QWidget* PanelKonten = nullptr;
    QWidget* PanelPersonen = nullptr;
    QListWidget* ListBoxProbleme = nullptr;
    QListWidget* ListBoxKontenOhneUmlageschluessel = nullptr;
    QListWidget* ListBoxKeinePersonenzahl = nullptr;
    // The template handle of the statement previews (Main_DM->AbrReportDesignerDialog while the
    // dialog lives).
    TReportDesignerDialog AbrReportDesignerDialog;

    // ---- fields -------------------------------------------------------------------------------
    QString sAbrTitel;
    QDate dtBKVon, dtBKBis;   // the house's statement period
    QDate dtAbrVon, dtAbrBis; // the statement period of the run
    QDate dtIhrAbrVon, dtIhrAbrBis;
    int iIhrAbrTage = 0;
    QDate dtWarVon, dtWarBis; // invalid: -1
    QDate dtWiplVon, dtWiplBis, dtWiplAltBis;
    int iLEVIndex = 0, iLEVIndex2 = 0, iInklGew = 0;
    QList<int> iKNRList;
    int iStatusAusgabeKonten = kaBewohnerKonten;
    bool bGesamtAnteileBerechnet = false;
    bool bDebAnz = true;
    bool bDarfChange = false;
    double rKtoAlt = -1;
    double rSumHausgVZ = 0;

    // Run values (set by mStart after the confirmation).
    int iPers = 1;
    int iRound = 10;
    QString sOTyp, sHaus, sHausBericht;
    bool bHeizSelbst = false;
    double rSelbstHeizk = 0, rSelbstHeizkNetto = 0, rInternHKUstSatz = 0;
    std::array<double, 5> rIstSonUmlageBetrag{};
    std::array<int, 5> iSonderUmlageSchl{};
    QString sInternesHeizkostenKonto;
    QString sLEVBank, sLEVBank2;
    QString s7, sAbrVon, sAbrBis;
    int liAbrID = 0;
    bool bNurEig = false, bNeueAbrechnung = false, bIsPreview = false;
    int iPDFBewEig = 0;
    bool bBewBank = false;
    bool bHDBewohner = false;
    int iTempAbrTyp = 0;
    QString sIstEPost;
    bool bWEGBankenBewNicht = false;
    double rGesSonuml = 0, rGesSonuml_Netto = 0;

    // ---- routines -----------------------------------------------------------------------------
    void FormCreate();
    // The preparations of the opening (run when the dialog is shown).
    void FormShow();
    void FormClose();
    void FormDestroy();
    void OKBtnClick();
    void BtnCancelClick();
    void NullCheckBoxClick();
    void cbNullWGKostenClick();
    void BriefkopfCBoxClick();
    void ZaehlerCBoxClick();
    void FestbetraegeCBoxClick();
    void cxButton1Click();
    // The scaling hint is shown at a scale factor above 1 until the user turned it off
    // ("START"/"ScaleInfo" 0).
    static bool mSkalierungsHinweisZeigen(double rSkalierung);
    void SetButtons();
    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExAllBtnClick();

    // Hints of the pre-check (tab "Hinweise").
    void mZeitraumLueckenPruefen();
    void mWohnungenOhneMieterEintragen(QListWidget* pListBox);
    void SetupTabSheetProbleme();

    // The run: shows the dialog and, after the confirmation, the statement and its preview; for type
    // 60 the certificate alone. Returns False.
    bool mStart();
    void mHDBescheinigungDrucken();

    // The bank text of the sender block for bank number iNr (empty without IBAN).
    static QString mBankText(int iNr);
    // The record the statement engine reads, from the fields and the controls.
    TAbrAuswDaten mAuswDaten() const;
    AbrOptionen_Typ mAbrOptionen() const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool mBewohnerListeFuellen();
    void mZeileHinzufuegen(bool bZiel, const QString& sText, qint64 iNummer, int iKanal, int iKNR);
    void mKanalSpaltenAusblenden();
    void mAbrechnungskontenMarkieren(TAbrAuswDaten& aAusw) const;
    void mBerichtZeigen(const QString& sTyp);
    void mLaufwerteSetzen();
    void mAbrechnungAusfuehren();
    void mZertifikatBefehl();
    bool m_geoeffnet = false;
    bool m_imOeffnen = false;
    bool m_geschlossen = false;
    std::exception_ptr m_fehlerBeimOeffnen;
    // The letter texts and options as the opening loaded them.
    TAbrTexteStand m_texteStand;
};

// The dialog of the current run (nullptr outside a run).
extern TAbrAuswDlg* AbrAuswDlg;

// The status text of the main window during a run, repainted at once; an empty text hides the panel.
void mAbrStatus(const QString& sText);

// Registers the main window's statement commands.
void mAbrechnungDialogAnmelden();
