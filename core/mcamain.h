#pragma once
// The main window: start-up and shut-down of the program, the house selector, the navigation bar with
// the program's commands, the house and tenant lists and the status bar.

#include "platform/db/IBQuery.h"
#include "platform/memdata/MemData.h"
#include "platform/sys/CrashReport.h"
#include "platform/ui/MsgDlg.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Addresses of the maker's web site.
extern const QString sTarvionWebSeite;       // "https://…/" with trailing slash
extern const QString sTarvionHilfeDatenbank; // help page on the database connection

// Rows of a dataset as a table model; the rows are read at Reload().
class TDataSetGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString FieldName; // empty for a calculated column
        QString Caption;
        // Display text of the row (calculated columns, formats); empty: the field's text.
        std::function<QString(TDataSet&)> Text;
    };
    explicit TDataSetGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetDataSet(TDataSet* ds, std::vector<Column> columns);
    // Reads all rows of the dataset (an inactive dataset gives none) and keeps its position.
    void Reload();
    // Row whose field has the value; -1 when none.
    int FindRow(const QString& field, const QVariant& value) const;
    QVariant ValueAt(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    TDataSet* m_ds = nullptr;
    std::vector<Column> m_columns;
    QStringList m_fields;             // fields kept per row for lookups
    std::vector<QStringList> m_texts; // display texts
    std::vector<QVariantList> m_values;
};

class TMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit TMain(QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TMain() override;

    // ---- start-up and shut-down --------------------------------------------------------------
    bool bStartOK = false;
    QString sFBUsrNm, sFBUsrKy; // database user and password
    QString sFBPort;            // port of the Firebird server, "3060" by default
    // This PC keeps the data and serves workstations: its own program too reaches them through the
    // Firebird server on 127.0.0.1 (deployment setting; default: a single PC on the embedded engine).
    bool bServerPC = false;
    // The Port of deployment.ini as written when it is no port number (then sFBPort is the default).
    QString sPortUngueltig;
    // Start hints as name=text pairs; created on demand.
    std::unique_ptr<QStringList> FStartHinweise;
    QString sExeDatum; // file date of the executable as text
    QDateTime dtExeDatei;

    // Registers the program's report preview window with the engine (set by the program block; the
    // start sequence calls it after the settings row is loaded).
    std::function<void()> RegistriereBerichtsvorschau;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void mAltVersionUebernehmen(const QString& sName, const QString& sAlt, bool bOrdner, const QString& sNeu);
    void mStartHinweiseAnzeigen();
    // The local database is missing: a PC with no server set up asks whether to restore a copy of the
    // database file or to become a workstation. False when the start is to end.
    bool mFehlendeDatenbank();
    // The program folder holds a database of its own while TARVION.INI names a server PC: the message
    // that says so and what a workstation's folder looks like. False when the start is to end.
    bool mEigeneDatenAmArbeitsplatz();
    // Chooses the file to restore (empty: none); a file dialog when not set.
    std::function<QString()> SicherungWaehlen;
    void mSkinSetzen();
    // The online part of the start: the new-version notice (which may start a verified setup and end
    // the program), then the news window by its rules. Nothing when the online services are off.
    void mOnlineDienste(bool bNeuerBuild);
    // Whether the news window is due: not suppressed by the user within the last 7 days (the flag is
    // reset after 7 days), or a new build runs.
    bool mNeuesAusDemWebZeigen(bool bNeuerBuild);
    // Verifies the downloaded setup again, closes the database, starts the setup silently into the
    // program folder and ends the program; false (after a log line and a message) when it fails the check.
    bool mSetupStarten();
    // True once the start sequence has run to its end.
    bool StartAbgeschlossen() const { return m_startDone; }
    // The program is to end before its start has run to its end (a termination signal): the start stops
    // at its next step and shows no further box.
    void StartBeenden() { m_startBeenden = true; }

    // ---- house selector, lists and status bar -------------------------------------------------
    bool bDarfChange = false;
    bool FocusChanged = false;
    bool bDarfClick = false;
    int GesamtAnzahlEinheiten() const { return FGesamtAnzahlEinheiten; }
    void SetGesamtAnzahlEinheiten(int n);

    void mSetCBoxHausWhg(int iONr, int iENr, bool bAlways);
    void mObjekteAktualisieren();
    // After the database was opened anew: the selector, both lists and the data sets behind the
    // commands loaded again, on the house and the tenant highlighted before.
    void mListenNeuLaden();
    void mAktuellesHausLaden();
    int mNachbarNr(int iNr, bool bObjekt);
    void mEinheitenZaehlen();

    // ---- crash-report handler -----------------------------------------------------------------
    void MadExceptionHandler1Exception(const tsys::TExceptInfo& exceptIntf, bool& Handled);
    void mFatalBeenden(const QString& sText);

    // ---- components ---------------------------------------------------------------------------
    QComboBox* HausCBox = nullptr;
    QToolButton* dxBarButtonHausAuswahl = nullptr;
    QToolButton* mSvcHilfestellungBtn = nullptr;
    QToolButton* mSvcSupportBtn = nullptr;
    QTreeWidget* dxNavBarMain = nullptr;
    QStackedWidget* cxGrid1 = nullptr;
    QTableView* cxGridDBTableViewObjekte = nullptr;
    QTableView* cxGridDBTableViewMieter = nullptr;
    QWidget* PanelMieterListeHinweis = nullptr;
    QPushButton* MieterListeHinweisBtn = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* dxStatusBar1Datum = nullptr;
    QLabel* dxStatusBar1Version = nullptr;
    QLabel* dxStatusBar1Einheiten = nullptr;
    TDataSetGridModel* ObjekteModel = nullptr;
    TDataSetGridModel* MieterModel = nullptr;
    // The tenant list with its unit column, filled from Main_DM->BewAdrIBDataSet.
    TdxMemData MieterListeMemData;

    // The navigation item of a command (or of a group when `caption` is empty); nullptr when absent.
    QTreeWidgetItem* NavItem(const QString& group, const QString& caption = QString()) const;

    // ---- commands -----------------------------------------------------------------------------
    void HausCBoxChange();
    // "Auswahl": the house picker; its choice becomes the current house.
    void HausAuswahlClick();
    void ObjektdatenGroupClick();
    void MieterGroupClick();
    void HausLoeschenClick();
    // "Neu", "Bearbeiten", "Kopieren" of the houses: 0, 1, 2.
    void HausDialogClick(int iArt);
    void MieterLoeschenClick();
    void MieterDialogClick(bool bNeu);
    void HilfestellungClick();
    void SupportClick();
    void ServiceDateiClick();
    void NetzwerkeinstellungenClick();
    void EinstellungenClick();
    void InfoClick();
    void MieterListeHinweisBtnClick();
    void MieterNrHeaderClick();
    void MieterGridCellClick();
    // Service commands, core/mcamain_Service.cpp.
    void FernwartungClick();
    void DatensicherungClick();
    void DatenwiederherstellungClick();
    void ReorganisationClick();
    void DatenbankBereinigenClick();
    void NutzerlisteClick();
    // "Datenimport aus Testversion" (1) and "Datenimport aus älteren Versionen" (2): the import runs
    // with the main connection closed and the window's commands and lists locked; the connection is
    // opened again afterwards in every case.
    void DatenimportClick(int iSource);
    // Opens the main connection again after it was closed for other work; when that fails the reason
    // is shown (and on a workstation the connection set-up), and without a connection the program ends.
    bool mMainDBWiederVerbinden();
    // Commands of the lists and letters, core/mcamain_Listen.cpp.
    void mListenBefehleAnlegen();
    // False, after saying so, on a workstation: backup, restore and reorganisation run at the server.
    bool mNurAmServer();
    // "Abrechnung erstellen" (with the check of the percent shares of key 6) and
    // "§35a - Haushaltsnahe Dienstleistungen erstellen", core/mcamain_Abrechnung.cpp.
    void AbrechnungErstellenClick();
    void HDBescheinigungClick();

signals:
    // The start sequence ran to its end.
    void startAbgeschlossen();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void buildUi();
    // The start sequence once the shown window has been painted (or did not report its exposure).
    void mStartNachAnzeige();
    void addNavGroup(const QString& caption, std::function<void()> onClick);
    void addNavCommand(const QString& group, const QString& caption, std::function<void()> action);
    void navItemClicked(QTreeWidgetItem* item);
    void mMieterListeFuellen();
    void mMieterKontextUebernehmen();
    void mHausGridZeigen();
    void mObjekteModelEinrichten();
    void hausGridRowChanged();
    void mieterGridRowChanged();
    void selectHausRow(int onr);
    void selectMieterRow(int bewnr);
    // The statements of the house delete, in the open transaction; errors reach the caller.
    void mHausZeilenLoeschen(int n);

    int FGesamtAnzahlEinheiten = 0;
    bool m_shownOnce = false;
    bool m_startGelaufen = false; // the start sequence after the first showing has begun
    bool m_startDone = false;
    bool m_startBeenden = false;
    bool m_closing = false;
    std::map<QTreeWidgetItem*, std::function<void()>> m_navActions;
};

// The global instance, created first by the program block.
extern TMain* Main;
