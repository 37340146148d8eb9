#pragma once
// The global state object `Vars`: the working context of the process (house, unit, account, manager,
// statement type), the allocation keys of the current house, the VAT rates, the advance-payment kinds,
// flags that dialogs and the statement engine hand to each other, and the shared routines: message
// boxes, the settings file, number routines, data checks and deletes.
//
// GlobConnection/GlobDataSet are declared in core/mGlobConn.h.

#include "core/uKennungen.h"
#include "platform/db/DataSet.h"
#include "platform/memdata/MemData.h"
#include "platform/ui/MsgDlg.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QWidget;
class QTableView;
class QComboBox;
class QListWidget;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class TIBDataSet;
class TIBQuery;
class TIBSQL;

// One allocation key.
struct UschlRec_Typ {
    int SNr = 0;     // key number
    int iZSumme = 0; // column ZSUMME
    QString SBez;    // name, at most 15 characters
    QString SEinh;   // unit of measure, at most 5 characters
    TSchlArt SArt = TSchlArt::Keine;
    int KKreis = 0;          // cost group KKSTNR of the last cost account found using the key
    bool SWEG = false;       // column WEG = "J"
    bool bVerwendet = false; // used by a cost account of the house
    bool bZaehler = false;   // column ZAEHLER = "J" (meter-based key)
    double rGesamt = 0;      // house total (statement engine)
    double rAnteil = 0;      // share of the current account (statement engine)
};

// Keys 1..99 (index 0 unused): 1 to 49 residents (BUSCHLU), 50 to 99 owners (EUSCHLU).
using UschlList_Typ = std::array<UschlRec_Typ, 100>;

// VAT rates 1..8 as fractions (0.19 for 19 %); index 0 unused.
using MwstSaetze_Typ = std::array<double, 9>;

// Index 1..8 of the rate pWert (percent) among rates; 0 when none matches.
int MwStIndexIn(const MwstSaetze_Typ& rates, double pWert);

// Advance-payment kinds, slots 1..49 (index 0 unused).
struct VZArten_Typ {
    std::array<int, 50> KNR{};
    std::array<int, 50> KKLASSE{};
    std::array<QString, 50> BEZ{};
    std::array<bool, 50> bSoll{};            // slot filled
    std::array<int, 50> iPrior{};            // priority
    std::array<int, 50> iZeitraum{};         // column SOLL
    std::array<int, 50> iMonat{};            // column MONAT
    std::array<int, 50> iMwstSatz{};         // column MWSTSATZ
    std::array<double, 50> rMwstAustria_P{}; // column MWSTSATZ_P
    std::array<double, 50> rMwstAustria_G{}; // column MWSTSATZ_G
};

// The figures of one reserve position (amounts, exact).
struct TRuecklagen_Abrechnung {
    Currency rAB_IST;
    Currency rAB_Soll;
    Currency rZuf_Ist;
    Currency rZuf_Soll;
    Currency rEntn;
    Currency rSonderZuf;
    Currency rSumZinsenZastSoli;
    Currency rGN_Ist;
    Currency rGN_Soll;
    Currency rRAP_Ist;
    Currency rRAP_Soll;
    Currency rEndstand_Ist;
    Currency rEndStand_Soll;
    Currency rSonderEntn;
    std::array<Currency, 11> rZinsenZastSoliPos{}; // positions 1..10 (index 0 unused)
    Currency r840er_AB_ohne_RL;
    Currency rRAP_Ist_ohneEIG;
    Currency rRAP_Soll_ohneEIG;

    // Sets all 27 values to 0.
    void Clear();
};

// Adds every figure of recPos to recSum.
void mSumRLRec(TRuecklagen_Abrechnung& recSum, const TRuecklagen_Abrechnung& recPos);

// Positions 1..49 (index 0 unused).
using TRuecklagen_Abrechnung_Alle_Positionen = std::array<TRuecklagen_Abrechnung, 50>;

class TReportDesignerDialog;
class TReportPages;

class TVars : public QObject {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit TVars(QObject* parent = nullptr);
    // Runs FormDestroy.
    ~TVars() override;

    // ---- components --------------------------------------------------------------------------
    // "select KBEZ, KKLASSE, USTVOR, KKSTNR, KBEW, KUSCHLNR1, KUSCHLNR2 from konten where ONR=:ONR and
    // KNR=:KNR", bound to Main_DM's connection when it is used.
    std::unique_ptr<TIBQuery> KNRBEZIBQuery;
    // Work table of VAT figures of a statement run; the engine defines its columns.
    TdxMemData AbrUstcxGridTableView1;

    // ---- state -------------------------------------------------------------------------------
    QString sPky;                           // password of backup archives
    QString sDatabaseName;                  // full connection name of the main database
    QStringList* AnredeListe = nullptr;     // declared, not created here
    QStringList* BriefListe = nullptr;      // declared, not created here
    std::unique_ptr<QStringList> OArtListe; // kinds of houses (sorted), created by StatusLoad

    bool bBewAbrPrMietBericht = false;
    bool bVerwEMail_Ja = false;
    bool bPreviewImBerichtsdesigner = false;
    bool bNurHDDruck = false;
    bool bPreviewOhneEMailFax = false;
    bool bIsExportToPDFDirekt = false;
    bool bIsExportToQRPDirekt = false;
    bool bAbbruch = false;
    bool bServer = false;

    QDateTime dtProgrammVersion;
    QDateTime dtExeIniDate;
    QDateTime dtNeuesAusDemWebDatum;
    QDateTime dtAktuellesDatum;

    int iAktObj = 0;
    int iAktEinh = 0;
    int iAktVerw = 0;
    int iAltVerw = 0;
    int iAktBank = 0;
    int iKNR = 0;
    int iAktKNR = 0;
    int iAusGezKNR = 0;
    int iAltKNR = 0;
    int iAltEinh = 0;
    int iAnzObj = 0;
    int iAnzEinh = 0;
    int iAnzAbr = 0;
    int iBewNr = 0;
    int iAltBewNr = 0;
    int iRechNr = 0;
    int iAbrTyp = 0;         // 1 tenant statement, 60 household-services certificate
    int iIstBuchhaltung = 0; // -1 when the column is null
    int iAlleObjekteZeigen = 0;
    int iAbrNachkommastellen = 0;
    int iMLHinweis = 0;
    int iVerwalterMailUseSSL = 0;
    QString iVerwalterMailSSLMODE;
    int iReportPreviewResult = 0;

    QString sListLeer; // text of the notice for an empty list
    QString sHausName;
    QString sGeschoss;
    UschlList_Typ USchlList{};
    QString sVerwName, sVerwFirma, sVerwOrt, sVerwStr;
    MwstSaetze_Typ Mwst_Saetze{};
    QDateTime dtServiceImWeb;
    VZArten_Typ BewVZArten;
    VZArten_Typ EigVZArten;
    double rMwstSatzAustria_BK = 0;
    double rMwstSatzAustria_HK = 0;
    double rMwstSatzAustria_BK_Privat = 0;
    double rMwstSatzAustria_HK_Privat = 0;
    QString sGeldSymbol;
    QString sObjSteuerNr, sObjFinanzamt, sUstId, sRechNr;
    QString sPDFFilename, sQRPFilename;
    QSize iPreviewFormSize;
    int iReportNr = 0;
    int iBerichtZoomFaktor = 0;
    bool bPreviewFormMaximized = false;
    int iKundenNr = 0;
    bool bOk = false;
    bool bTypChanged = false;

    // Scratch values of dialogs.
    QString sEintrag, sLangEintrag;
    TDataSetState ds = TDataSetState::Inactive;
    int rcount = 0; // row count of the last grid filled by SetKNRSTR
    int onr = 0;
    QString sqlstr;
    double r1 = 0, r2 = 0, r3 = 0;
    long double r4 = 0;

    int iIhrAbrTage16Proz = 0;
    int iAbrTage16Proz = 0;
    double rNBK16 = 0;

    std::unique_ptr<QList<int>> BewNrListe; // person numbers of the tenant list
    QList<int> BewNrListeAll;               // person numbers of a whole house

    // ---- creation, settings row, keys, advance-payment kinds, rates ---------------------------
    void FormCreate();
    void FormDestroy();
    void StatusLoad();
    bool StatusSave(bool bEnde);
    void UpdateUSchlList(int iONR, bool bStamm);
    void mVZArten(int iONR);
    int mGetMwStIndex(double pWert);

    // ---- message boxes and form helpers --------------------------------------------------------
    int MyMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
    // iDefault: modal result of the button that answers Enter (mrNone: the first button).
    int MyMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                     const QStringList& ACaptions, int iDefault = mrNone);
    int MyMessageVistaDlg(const QString& Msg, const QString& MsgContent, const QString& MsgTitle,
                          TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
    void MsgDlgMitLink(const QString& sIniBlock, const QString& psText, const QString& psTitle,
                       const QString& psLinkText, const QString& psLink);
    // pInfo 0: the program ends after the box whatever is pressed. With pService the second button
    // downloads the service file (pLink); only once that has started is it announced and the main
    // window closed as its close box does.
    void AppTerm(const QString& pMsg, const QString& pLink, const QStringList& pBtnNames, int pInfo,
                 bool pService);
    // True when the address answers a HEAD request with status 200 within the time limit (a redirect
    // is no 200). False at once, without a request, when the online services are switched off.
    bool fCheckLink(const QString& sLink, bool bNichtErreichbMeldung);
    // Asks the system's network state; false after a message when it reports no connection.
    bool InternetConnected();
    // The maker's pages in the default browser after the link check.
    void mSeiteOeffnen(const QString& sLink);
    // The help pages (those of "Hilfestellung"); with the web site switched off a message says so.
    void mHilfeOeffnen();
    // The download of the service file in the browser (after the link check with bPruefen); false
    // after a message when the web site is switched off, the link fails or no browser opens.
    bool mServiceDateiOeffnen(const QString& sLink, bool bPruefen);
    void mSvcVertragLink();
    void mSvcUpdateLink();
    void mSvcDatenschutzLink();
    // Full path of a running program by its file name (any case); empty when none runs.
    static QString GetExeFilePath(const QString& ExeFileName);
    // sText "Ja" when the service page names a release newer than the program, else "Nein" or an error
    // text; sets dtServiceImWeb, sServiceSha256, sServiceSignatur.
    void mServiceImInternetNeuer(QString& sText);
    // Release date, SHA-256 and signature of the setup from the service page's text; false without a
    // readable date.
    static bool mServiceSeiteLesen(const QString& sSeite, QDate& dtDatum, QString& sSha256,
                                   QString& sSignatur);
    // The release page of a following version: true when this customer's wave is released.
    bool mFolgeVersionVonWebseite(QString& sText, QDate& dtFreigabe);
    // The rule of the release page on its text (release date and ten waves).
    static bool mFolgeVersionAusText(const QString& sSeite, int iKundenNr, const QDate& heute, QString& sText,
                                     QDate& dtFreigabe);
    // Always false, with sText empty and no date.
    bool mFolgeVersionFreigegeben(QString& sText, QDate& dtFreigabe);
    QString MemoHTTPGet;      // text of the service page read last
    QString sServiceSha256;   // checksum of the setup named there
    QString sServiceSignatur; // its signature by the maker (Base64)
    void mSetVistaFonts(QObject* aComp);
    // iArt 1 a folder (aSelected with a trailing separator), 2 a file.
    bool BrowseForFolder(const QString& aCaption, const QString& sInit, QString& aSelected,
                         bool bSchreibrechte, int iArt);
    // Creates the form once into `reference`.
    template <class T> static void pCreateForm(T*& reference) {
        if (!reference) reference = new T();
    }
    // Closes a shown form, releases it and sets `reference` to nullptr.
    template <class T> static void pFormRelease(T*& reference) {
        if (!reference || applicationTerminating()) return;
        releaseWidget(reference);
        reference = nullptr;
    }
    static bool mEscDarfDialogSchliessen(QWidget* AForm);
    // Enter moves the focus to the next control of `Handle` and is consumed (returns true).
    static bool mNextTab(QObject* Sender, QKeyEvent* Key, QWidget* Handle);
    // The grid-setup popup of list dialogs, applied to the registered grid.
    QMenu* dxRibbonPopupMenuGridSetup();
    void dxRibbonPopupMenuGridSetupPopup();
    void dxBarButtonGridSetupClick();
    // Writes the open queries and datasets of the data modules with their statements and parameters to
    // IniPfad + iONR + "_OpenCompo_" + time + ".txt" (nothing when none is open).
    void GetOffeneQueriesUndDatasets(int iONR);

    // ---- settings file and window positions ---------------------------------------------------
    void ReadFormPosition(const QString& IniName, QWidget* AForm);
    void WriteFormPosition(const QString& IniName, QWidget* AForm);
    void ReadWriteObjNum(int pFunc, const QString& IniName, int& pONR);
    void ReadWriteDBIPPath(int pFunc, const QString& IniName, QString& pDBIP, QString& pDBPath);
    bool ReadWriteNeuesAusDemWeb(int iBefehl);

    // ---- rounding and number routines ---------------------------------------------------------
    long double RoundUp(long double X);
    long double RoundX(long double Value, int nk);
    double MyRound(double r);
    double MyCHRound(double rBetrag);
    QString mGetKontoStr(int iKNR);
    QString mPunktRaus(const QString& s);
    QString mGetKontoBez(int iONR, int iKNR, bool bMitUSchl);
    bool CheckWechsel(int pKNR);
    void mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr);
    int mGetPos(int iKNR);
    int mGetObjNum();
    // First free number of a new house (1 to 996) or of a new unit of the current house (1 to 999);
    // 0 when every number is taken. auchBelegt: numbers taken besides those stored (a house that
    // another PC is making and has not committed yet).
    int mGetObjNumEx(bool bHaus, const QList<int>& auchBelegt = {});
    // In the handler of a failed insert of house iONr: when the house key refused it (another PC holds
    // or has just stored that number), iONr joins belegt and the next free number is the result (an
    // EDatabaseError when none is left); any other failure is thrown on.
    int mObjNumNachKonflikt(const std::exception& e, QList<int>& belegt, int iONr);
    // Number of a new unit of house iONR: one above every unit number taken (see mGetObjNumEx).
    int mGetNeueEinhNr(int iONR);
    int mGetAktKNR(int iONR, int iBewNR);
    int mGetAktEinh(int iONR, int iBewNR);
    int mGetMaxKNR(int iONR, int iENR);
    bool CheckKNR(int pONR, int pKNR);
    int mGetAktObjBankKNR(int pONR, int pBANKNR);
    int mGetNewObjBankKNR(int iONR, int iKNR);
    bool mLeereBankNeu(int iArt, int pOnr);
    void mSetDatenNeuerMieter(int pAktObj, int pAktKNR, int pENR, const QString& pFText);
    void mSetBewKontoBez(int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName);
    void SetKontenKKSTNR(int pAktObj);
    void mDuplicateBewAdrTable(int pNewOnr, int pAltOnr);

    // ---- data checks, list updates and deletes ------------------------------------------------
    double CheckAnteil(int pOnr, int pAnteil);
    double GetProzentSumme(int pOnr, int pKNR, bool pAlle);
    // Items of the problem list; the account number of an item without key lies in Qt::UserRole.
    void CheckUmlageschluessel(QListWidget* pListBoxKontenOhneUmlageschluessel);
    bool CheckSchluesselEinheit();
    int CheckDbTableFieldLength(const QString& pTableName, const QString& pFieldName);
    void mPxTProbleme(QListWidget* pListKeinePxT, int pStatusAusgabeKonten);
    void mCheckIfVerwendet(int iONR);
    bool mCheckOrdnerZugriffsRechte(const QString& sPfad, bool bLeise);
    void UpdateBewListe(int pCaseNum, int pOrder);
    void SetMieterOrder();
    void FuelleBewNrListe();
    void GetAnzEinh();
    void mFuelleBewNrListeFuerOnr(QList<int>& pListe, int pOnr);
    void mLoeschenBewNrFuerOnr(const QList<int>& pListe, int pOnr);
    // A new or copied house carries the number of the connection that makes it (OBJEKTE.IN_ANLAGE)
    // until its first save; a program ended before that leaves it for the next start to remove.
    int mEigeneVerbindung();
    // Deletes house iONr with its rows (delete rule of OBJEKTE) and the addresses of its residents that
    // no other house uses, inside the caller's unit of work.
    void mHausMitAdressenLoeschen(int iONr);
    // House iONr is being made by the connection iVerbindung.
    bool mHausInAnlage(int iONr, int iVerbindung);
    // Removes every house whose making connection has ended, each whole or not at all; the numbers
    // removed.
    QList<int> mUnfertigeHaeuserEntfernen();
    void CloseDataSets();
    void mOpenBewEinhDataG();
    bool DataIsModified();
    void mUpdateDataSet(TIBDataSet& aDataSet, const QString& SQLText, bool bOpen, int iParam1, int iParam2,
                        int iParam3, const QStringList& ExFields);
    void mUpdateDataSets();
    bool mDelBewohnerData();
    bool mMieterLoeschenEx(bool pAusGez);
    bool mKostenpositionLoeschen(int pOnr, int pKnr);
    static void pSetNKDataSetTable(TIBDataSet& aIBDataSet, bool bMaster, bool bWipl);
    bool CheckKostenHD();
    void mSetZeroRLRec(TRuecklagen_Abrechnung_Alle_Positionen& recRL);
    // Grid helpers over a dataset shown in a grid (the columns are field names).
    void SetKNRSTR(TDataSet& tv, const QString& BewNrCol, const QString& KNRSTRCol);
    void SetEBEZ(TDataSet& tv, const QString& BewNrCol, const QString& EBEZCol);
    void SetNettoBruttoValue(TDataSet& tv, int iRow, const QString& NettoCol, const QString& BruttoCol,
                             bool bNetto);
    void SetNettoBruttoValues(TDataSet& tv, const QString& NettoCol, const QString& BruttoCol, bool bNetto);

private:
    static bool applicationTerminating();
    static void releaseWidget(QWidget* w);
    TIBQuery& knrBezQuery();
    QMenu* m_gridSetupMenu = nullptr;

    // ==== connection, port test and service log (core/mGlobvars_Verbindung.cpp) ====================
public:
    // Opens Main_DM's two connections (TARVION.FDB and BERICHTE.FDB) in the folder sDataBaseName:
    // a local folder for the embedded engine (pServer false) or "host/port:folder" of a server.
    // 1 when both are connected, else 0 with the reason in sFehler; never throws.
    int mConnectToDataBase(bool pServer, const QString& sDataBaseName, const QString& sIP,
                           const QString& sPort, QString& sFehler);
    // Puts a copy of a database file in place of sZiel after checking that the engine opens it; the copy
    // is readable by the owner only. False with the reason in sFehler.
    bool mDatenbankDateiZurueckspielen(const QString& sQuelle, const QString& sZiel, QString& sFehler);
    // Causes of a failed connection, told apart by the engine's error codes.
    enum class TVerbindungsUrsache {
        Beschaedigt,      // empty, cut off or no database at all
        Ordner,           // a folder lies where the file should be
        Fehlt,            // no such file
        InBenutzung,      // opened by another program or instance
        KeinSchreibrecht, // the file may not be written
        Anmeldung,        // user or password of the server wrong
        Netzwerk,         // the server cannot be reached
        Unbekannt
    };
    static TVerbindungsUrsache mVerbindungsUrsache(const std::exception& e, const QString& sDatei);
    // German explanation of the cause, naming the file; the engine's own text follows as a detail.
    static QString mVerbindungsFehlerText(const std::exception& e, const QString& sDatei);
    // "host/port:" + sPath + "Daten/" (sPath beginning with "/") or + "daten\"; empty for an empty sPath.
    QString mDatenbankVerzeichnis(const QString& sIP, const QString& sPath);
    // The same for a given port.
    static QString mDatenbankVerzeichnis(const QString& sIP, const QString& sPath, const QString& sPort);
    // sDatabaseName := mDatenbankVerzeichnis(sIP, sPath).
    void mBuildPath(const QString& sIP, const QString& sPath);
    // Commits the main transaction retaining and closes the main connection; true when it is closed.
    bool MainDBDisconnect();
    // True when a TCP connection to the address and port succeeds within a short time.
    bool IsTCPPortAllowedEx(int p_nPort, const QString& p_sAddress);
    // Appends "dd.mm.yyyy hh:nn:ss" + two blanks + sText to IniPfad + "service_datei.log" (last 200
    // lines kept); never throws.
    void mServiceLog(const QString& sText);

    // The template number of a template file name ("296.qr2" → 296); -1 when the name without its
    // extension is no whole number.
    static int mQREPFileNameGetNR(const QString& s);
    // The preview loop of the lists on the first template of type sQRDName (for "TBBankAdrDlg" 296,
    // for "TBZaehler" 408 when present); the number shown last, -1 without template.
    int mActivatePrinter(const QString& sQRDName, TReportDesignerDialog* aRepDesignerDialog);
    // The list of statement results (credit and arrears totals) of house pOnr for the period.
    void mDruckListeGN(int pOnr, const QDate& pAbrVon, const QDate& pAbrBis);
    // The persons x days list of house pOnr for the period (rows in DM_2->PTIBDataSet).
    void mDruckListePxT(int pOnr, const QDate& pAbrVon, const QDate& pAbrBis);
    // The interactive export of a preview's pages: the save dialog with the seven formats, the template's
    // name proposed, the in-use warning; returns the dialog's file name (empty after a failed write).
    QString mExportReport(const TReportPages& pages, QWidget* parent = nullptr);
    // The proposed export file name of a template name: / \ : * ? " < > | become blanks, double blanks one.
    static QString mExportDateiname(const QString& sName);
    // ==== end of connection, port test and service log ===========================================

    // ==== backup and restore (core/mBackup.cpp) ==================================================
    // The server's output lines go into the memo (nullptr: nowhere).
    // pArchiv, when given, receives the archive written.
    bool BData(const QString& sPath, int pVer, const QString& pFile, QString* pArchiv = nullptr);
    bool BDataEx(QPlainTextEdit* pMemo, const QString& sPath, QString* pArchiv = nullptr);
    // sBak: the backup entry to take (empty: the first one of the archive).
    bool RData(const QString& sFile, QString& sSicherungsDatei, bool& bFdb, const QString& sBak = QString());
    bool RDataEx(QPlainTextEdit* sMemo, int pArt, const QString& pFile);
    // RDataEx with the backup entry sBak of the archive (empty: the first).
    bool RDataEx1(QPlainTextEdit* sMemo, int pArt, const QString& pFile, const QString& sBak);
    bool RGData(QPlainTextEdit* sMemo, QString& pFile, const QString& sZielDatei);
    bool RGDataEx(QPlainTextEdit* sMemo, int pArt, const QString& pFile);
    void RFdbErsetzen(QPlainTextEdit* sMemo, const QString& sFdbDatei);
};

// The global instance, created second by the program block.
extern TVars* Vars;

// A message box through Vars, or the plain one while Vars does not exist yet (early start, crash handler).
int mMeldung(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);

// Report templates: the title of a loaded report without one (empty: the report's name) and the
// template the statement dialog selected.
extern QString sAusdruckTitel;
extern int iVorschauReportNr;
// Texts of the evaluation lists (labels "Haus", "Zeitraum", "ERG1" to "ERG3"); they keep their values
// until the next evaluation list sets them.
extern QString sListeHaus, sListeZeitraum, sListeErg1, sListeErg2, sListeErg3;

// ---- process-wide variables ------------------------------------------------------------------
extern QString UserDir;       // the user's documents folder
extern QString IniPfad;       // UserDir + "/Tarvion/": INI file, service log, work files
extern QString DsPfad;        // IniPfad + "Datensicherungen/"
extern QString EXEPfad;       // program folder, with trailing separator
extern QString DatenPfad;     // EXEPfad + "Daten/"
extern QString BackupPfad;    // DatenPfad + "Backup/"
extern TLand iLand;           // STATUS.LAND
extern QString sLandKz;       // "D", "A" or "CH"
extern TObjektArt iObjektArt; // kind of the house last saved in the house dialog
extern int iMieterSortierung; // tenant list by tenant number: 1 ascending, 2 descending
extern QString sSkinName;     // the Qt style of the windows ("Fusion")
extern QString sBuildYear;    // year of the executable's file date
extern QString sPrintCaption; // "Ausdruck aus Tarvion 26"
extern int iPixelsPerInch;    // pixels per inch of the first monitor at start; 0 asks the screen
extern QColor clFontColor;    // colours of the look normalisation
extern QColor clControlColor;
extern int iAbrCommitZaehler; // accounts updated since the last commit of the statement preparation
// Grid-setup values and the grid of the list dialog shown now.
extern bool bGridIndikator;
extern bool bGridUngeradeZeilen;
extern int iGridLinien; // 0 "Horiz. & Vertikal", 1 "Keine", 2 "Vertikal", 3 "Horizontal"
extern QTableView* AktListGrid;

// The Qt styles this system has, as Qt names them; the skin is one of them.
QStringList SkinNamen();
// The style of that name (letter case ignored) as Qt spells it; empty when the system has none.
QString SkinVorhanden(const QString& sName);

// The settings file: IniPfad + "TARVION.INI".
QString TarvionIniDatei();
// Vars->mServiceLog(sWo + ": " + the text of the exception being handled), a warning on the console
// while there is no Vars; call only inside a catch block. Never throws.
void mServiceLogAusnahme(const QString& sWo);
// The account ('Unbelegt', class 60) and an empty resident row of a further tenant of unit pENR, through
// `sql`, with BEW_EIG_ID_GEN from `genValue`; no commit.
void SetDatenNeuerMieterIn(TIBSQL& sql, const std::function<int(const QString&)>& genValue, int pAktObj,
                           int pAktKNR, int pENR, const QString& pFText);
// KONTEN.KBEZ of a resident account := pBName + " " + pEBez, through `sql`; no commit.
void SetBewKontoBezIn(TIBSQL& sql, int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName);

// Window state, size and position of AForm in section IniName of the INI file IniDatei (nothing
// without a form; an error while writing keeps the old values and goes to the service log).
void ReadFormPositionFrom(const QString& IniDatei, const QString& IniName, QWidget* AForm);
void WriteFormPositionTo(const QString& IniDatei, const QString& IniName, QWidget* AForm);

// What the main window's close stores in TARVION.INI, taken on the user-interface thread and written on
// any thread (the end of the program while that thread is busy).
struct TSchlussEinstellungen {
    QString sIniDatei;
    // The window's place (section "Main"); only once the window is shown.
    bool bFenster = false;
    bool bMaximiert = false;
    QRect rPlatz;
    int iPixelsPerInch = 96;
    // The context of a complete start: "ObjNum", "Skin" (empty: not written) and "ExeIniDate".
    bool bGestartet = false;
    int iObjNum = 0;
    QString sSkin;
    QDateTime dtExeIniDate;
};
TSchlussEinstellungen mSchlussEinstellungen(const QWidget* AMain, bool bGestartet);
void mSchlussEinstellungenSchreiben(const TSchlussEinstellungen& s);
// Pixels per inch of the first monitor (iPixelsPerInch, else the screen's; 96 without a screen).
int PixelsPerInch();

// Defaults of the settings keys that the dialogs and the statement engine read themselves.
namespace IniDefaults {
inline const QString ABRAUSW_ORT = QStringLiteral("München");
inline constexpr int ABRAUSW_EMAILFAXDRUCK = 0;
inline constexpr double MAWagnis_MAW = 2.0;
inline constexpr int START_ScaleInfo = 1;
inline const QString INTHK_16 = QStringLiteral("16,00");
inline const QString INTHK_19 = QStringLiteral("19,00");
inline constexpr int START_ObjNum = 0;
inline const QString START_Skin = QStringLiteral("Fusion");
inline constexpr int START_MieterListeHinweis = 1;
// "ExeIniDate": 11.01.2000 (day number 36536).
inline QDateTime START_ExeIniDate() {
    return QDateTime(QDate(2000, 1, 11), QTime(0, 0));
}
} // namespace IniDefaults

// Clears the text variables of the module (end of the process).
void GlobvarsFinalization();
