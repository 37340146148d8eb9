#pragma once
// "Stammdaten Mieter": the residents of the current house. For the resident chosen in the list: the
// address, the tenancy (period, advance payments, VAT, vacancy, texts), the unit's floor and key
// shares, person counts, direct and wage costs, meter readings and allocation exceptions. Also a new
// unit with its first resident, deleting a resident or a unit, and the tenant change with its undo.
// Everything runs in the shared transaction; "Speichern" commits.

#include "masterdata/uStammDlg.h"
#include "platform/ui/DBBinder.h"

#include <QDate>
#include <QHash>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class TDBGrid;
class TNumberEdit;

class TBewEditDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TBewEditDlg(QWidget* parent = nullptr);
    ~TBewEditDlg() override;

    bool bIsNeu = false;
    bool bBearbeiten = false;
    bool bNeuSaved = false;
    bool Mwechsel = false;
    bool bSpeichernFehlgeschlagen = false;
    bool bLeerProgrammatisch = false;
    bool bFormReady = false;
    bool bInFocusChange = false;
    bool m_bZeileHalten = false; // a refused move: the press that led to it must not mark the clicked row
    QString sGespeicherterStand;
    QString sMieterName;
    QString sBew;
    int iTempHausTyp = 0;
    int iBKNr = 0, iEKNr = 0;

    // A new unit with its first resident of the current house, the tenancy from sDatumVon to sDatumBis
    // ("dd.mm.yyyy"); nothing is committed.
    void mNeu(const QString& sDatumVon, const QString& sDatumBis);
    void mOpenBewEinhData();
    void mCloseBewEinhData();
    // True while something shown is not saved.
    bool mCheckTableEditState();

    // The save; false when a check refused it or the database failed (the dialog stays open).
    bool OKBtnClick();
    void OKCloseBtnClick();
    void MieterLoeschenBtnClick();
    void CancelBtnClick() override;
    // Esc asks before it throws typed input away.
    void mEscape() override;
    void MieterNeuBtnClick();
    void RueckgangBtnClick();
    void PersZahlBtnClick();
    void AusnahmenBtnClick();
    void dxBarLargeButton1Click();
    void cxButtonZeitraumAusObjektClick();
    void ZaehlUmszBitBtnClick();
    void ZaehlDelBitBtnClick();
    void cxGridKtoAuswDBTableView2MIETERNRHeaderClick();

    // Direct and wage costs (memory tables) and the ten meters of a new unit.
    void mDirekteKostenLaden();
    void mLohnkostenLaden();
    void mKostenSpeichern();
    void mZaehlerAnlegen(int iONr, int iKNr, int iENr);

    // Tenant change.
    bool mRueckgangMoeglich();
    void mMieterwechselVerwerfen(bool bReload);

    // ---- components -------------------------------------------------------------------------
    QToolButton* OKBtn = nullptr;
    QToolButton* OKCloseBtn = nullptr;
    QToolButton* MieterLoeschenBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* MieterNeuBtn = nullptr;
    QToolButton* RueckgangBtn = nullptr;
    QToolButton* PersZahlBtn = nullptr;
    QToolButton* AusnahmenBtn = nullptr;
    QToolButton* dxBarLargeButton1 = nullptr;
    QToolButton* MieterdatenAusdruckBtn = nullptr;
    TDBGrid* cxGridKtoAuswDBTableView2 = nullptr;
    QScrollArea* cxScrollBox1 = nullptr;
    QWidget* TabSheetMieter = nullptr;
    QLineEdit* DBEditMIETERNR = nullptr;
    QLineEdit* DBEditABRMIETERNR = nullptr;
    QCheckBox* IstLeerCBox = nullptr;
    QLineEdit* cxDBTextEdit14 = nullptr; // "Anrede:"
    QLineEdit* DBEditBVNAME = nullptr;
    QLineEdit* DBEditBNAME = nullptr;
    QLineEdit* DBEditBSTR = nullptr;
    QLineEdit* DBEditBPLZORT = nullptr;
    QLineEdit* DBEditBBRIEFANREDE_BK = nullptr;
    QLineEdit* DBEditVBEGINN = nullptr;
    QLineEdit* DBEditVENDE = nullptr;
    QToolButton* cxButtonZeitraumAusObjekt = nullptr;
    TNumberEdit* UStEdit = nullptr;
    QLineEdit* DBEditRECHNRSTR = nullptr;
    QPlainTextEdit* DBMemoFLIESSTEXT = nullptr;
    QPlainTextEdit* DBMemoNOTIZ = nullptr;
    QLineEdit* DBEditEBEZ = nullptr;
    TNumberEdit* DBEditS3 = nullptr;
    QLineEdit* DBEditANZ = nullptr;
    QToolButton* PZahlBtn = nullptr;
    QLabel* LabelPersHinweis = nullptr;
    TNumberEdit* DBEditS4 = nullptr;
    QLabel* LabelS8 = nullptr;
    TNumberEdit* DBEditS8 = nullptr;
    TNumberEdit* DBEditS5 = nullptr;
    TNumberEdit* DBEditS6 = nullptr;
    TNumberEdit* DBEditS30 = nullptr;
    TNumberEdit* DBEditZ3 = nullptr;
    TNumberEdit* DBEditZ4 = nullptr;
    TNumberEdit* DBEditS9 = nullptr;
    QLabel* LabelNettoHinweis = nullptr;
    QLabel* LabelVZSumme = nullptr;
    TDBGrid* cxGridDirKosten = nullptr;
    QLabel* FooterDirKosten = nullptr;
    TDBGrid* cxGridZaehler = nullptr;
    QLabel* FooterZaehler = nullptr;
    QToolButton* ZaehlUmszBitBtn = nullptr;
    QToolButton* ZaehlDelBitBtn = nullptr;

    TDBBinder AdrBinder, BewBinder, WhgBinder, AntBinder;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool mAdressePruefen();
    bool mBewohnerSpeichern();
    void mNeuLesen();
    void mVZSummeZeigen();
    void mListeLaden();
    void mListeWechsel(int iNeu, int iAlt);
    bool mProzentPruefen(bool bNurWarnen);
    void mKnoepfeSetzen();
    void mUStAnzeigen();
    void mZaehlerNamen();
    void mZaehlerSummen();
    // The text naming a grid row whose "Stand alt" is above its "Stand neu"; empty when the pair fits.
    QString mZaehlerZeileFehler(int iZeile) const;
    // The row's readings differ from those read when the resident was opened.
    bool mZaehlerGetippt(int iZeile) const;
    // Every row: wrong pairs are named; false (the first one typed here focused) when one of them was
    // typed in this dialog.
    bool mZaehlerPruefen();
    // The meter grid's cursor to "Stand alt" of that row, set by the dialog (no check of the row left).
    void mZaehlerZeileSetzen(int iZeile);
    void mDirKostenSumme();
    QString mEingabeStand();
    void mIstLeerGeaendert(bool bAn);
    void mAlleVerwerfen();
    // The datasets of the dialog that hold unsaved input.
    std::vector<TDataSet*> mBearbeiteteDaten() const;
    // The datasets a save writes.
    std::vector<TDataSet*> mGespeicherteDaten() const;
    void mFormClose();
    // Tenant change.
    void mKontoAuslagern();
    void mZaehlerstaendeUebertragen(int iAlt, int iNeu, const QDate& dtAltVon, const QDate& dtAltBis,
                                    const QDate& dtNeuVon);
    void mAnteileUebertragen(int iAlt, int iNeu);
    void mWechselKontoFestschreiben();
    void mMieterwechselZuruecknehmen(int iAktuell, int iFrueher);

    QHash<int, QString> m_ebez;                             // unit floor by resident number, for the list
    QHash<int, std::pair<double, double>> m_zaehlerGelesen; // meter -> readings as opened
    bool m_geschlossen = false;
    int m_listeZeile = -1;
};

// The advance payments of a tenancy's period as the dialog shows them beside the amounts: the total,
// and with whole months the amount per month; empty without a valid period.
QString mVZSummeText(double rBK, double rHK, const QDate& dtVon, const QDate& dtBis);

// The account name of a resident: name and floor, at most kKontoBezLaenge characters (one less when
// cut).
QString mBewKontoName(const QString& sName, const QString& sEBez);
