#pragma once
// Backup into an encrypted ZIP archive, restore from such an archive and reorganisation of the
// database through the Firebird services, and the dialog that runs them. The operations themselves
// are members of TVars (declared in mGlobvars.h). A restore writes the new database beside the live
// one, checks it and only then swaps it in; until then the live file stays untouched.

#include <QDialog>
#include <QString>
#include <functional>
#include <stdexcept>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// A restore that stopped before anything was changed.
class EWiederherstellungOhneAenderung : public std::runtime_error {
public:
    explicit EWiederherstellungOhneAenderung(const QString& msg)
        : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& Message() const { return m_msg; }
    [[noreturn]] static void Throw(const QString& AMessage) {
        throw EWiederherstellungOhneAenderung(AMessage);
    }

private:
    QString m_msg;
};

// Names of the files of a backup.
namespace backup {
// "Tarvion26_dd.mm.yyyy_hh.nn.ss.zzz.zip" for the given moment.
QString ArchivName(const QDateTime& t);
// The live database as the server sees it ("" for the embedded engine) and its path.
struct TDbOrt {
    QString sServer;
    QString sPfad;
};
TDbOrt DbOrt(const QString& sDatabaseName);
// The file the previous database is kept under after a restore: "…_vor_Wiederherstellung" before
// the suffix (TARVION.FDB -> TARVION_vor_Wiederherstellung.FDB).
QString VorWiederherstellungDatei(const QString& sLive);
// True when the line of a server's backup or restore output reports an error.
bool IstFehlerZeile(const QString& sLine);
// Called right before the restored database is opened under the live name (a test makes it fail).
extern std::function<void()> VorDemOeffnen;
// Called when the previous database is kept under its second name, right before the restored file
// takes the live name.
extern std::function<void()> VorDemEinsetzen;
// Asked for each output line of the server's restore; true drops the line (a test cuts off the end).
extern std::function<bool(const QString&)> RestoreZeileVerwerfen;
// The step in German that a line of the server's output begins ("" for the lines within a step).
QString Schritt(const QString& sLine);
// The files and folders a backup, restore or reorganisation writes are named, before they are made, in
// a list of the process beside the settings file ("TARVION26_Arbeit_<pid>_<ms>.laeuft"), which the
// process holds locked while it lives. Vormerken adds one (absolute) path; it raises EDatabaseError
// when the list cannot be written.
void Vormerken(const QString& sPfad, bool bOrdner = false);
// A run of such work: when the outermost one ends and nothing its list names is left, the list goes.
class TArbeitsLauf {
public:
    TArbeitsLauf();
    ~TArbeitsLauf();
    TArbeitsLauf(const TArbeitsLauf&) = delete;
    TArbeitsLauf& operator=(const TArbeitsLauf&) = delete;
};
// Removes what the lists of processes that no longer run name, and those lists: plain files that are
// no complete archive (never a link), then folders once they are empty; nothing a running process's
// list names. Nothing is looked for by its name. For the start of the program.
void UnfertigesEntfernen();
} // namespace backup

class TBRDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBRDlg(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* EnterEdit3 = nullptr;
    QToolButton* DirButton = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* WarteLabel = nullptr;
    QLabel* PasswortHinweisLabel = nullptr;
    // The step that runs and the progress of the server's work.
    QLabel* SchrittLabel = nullptr;
    QProgressBar* Fortschritt = nullptr;
    QPushButton* OKBtn = nullptr;

    int iArt = 1; // 1 backup, 2 restore, 3 reorganisation
    bool BRactiv = false;
    bool FReorgGelaufen = false;
    // True after a successful restore: the main window reloads its lists.
    bool bWiederhergestellt = false;

    void FormShow();
    void FormActivate();
    void DirButtonClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    // The folder of the last backup when it still exists, else DsPfad.
    static QString sSicherungsOrdner();
    bool m_gezeigt = false;
    void mFehlerMelden(const QString& sWas, const QString& sMsg);
    void mButtonFreigeben();
    // The step line after a run: its end (done, failed, or stopped by a message before it began).
    void mEndstand(const QString& sWas, bool bOk, bool bOhneFehler);
    // True when the user confirms that the archive replaces the current data.
    bool mWiederherstellungBestaetigt(const QString& sArchiv);
};
