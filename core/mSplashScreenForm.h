#pragma once
// The notice of a new program version at start: it offers the newer service release named on the
// maker's service page, downloads its setup into the user data folder with a progress bar that can be
// cancelled, and keeps only a setup whose checksum and signature by the maker verify. A state file
// beside it remembers which release was downloaded.

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TSplashScreenForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashScreenForm(QWidget* parent = nullptr);

    // The check at start with notice and download; true when a verified setup is ready to start.
    bool mCheckNeueVersion(const QString& sNachweisPfad, const QString& sExePfad,
                           const QDateTime& dtProgrammversion);
    // Prepares the fields for a following version; no caller starts one: false.
    bool mCheckFolgeVersion(const QString& sNachweisPfad, const QDate& dtFreigabe);
    // The setup file in the user data folder.
    QString SetupDatei() const { return FNachweisPfad + FExeName; }
    // Verifies the setup file against the checksum and signature of the service page.
    bool mSetupPruefen(QString& sFehler) const;

    int iStatus = 0; // 0 nothing to offer, 1 setup already downloaded, 2 setup available for download
    bool bAbbruch = false;
    QString FDownloadUrl, FExeName, FTxtName;
    QDate FDatum;
    QString FSha256, FSignatur;

    QFrame* Panel1 = nullptr;
    QLabel* cxLabel1 = nullptr;
    QLabel* cxLabel2 = nullptr;
    QLabel* cxLabelU1 = nullptr;
    QLabel* cxLabelU2 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButtonNichtJetzt = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Sizes the texts and the window to the font in use.
    void mEinpassen();
    void cxButton1Click();
    void cxButtonNichtJetztClick();
    // 0, 1 or 2 from the state file.
    int mStatus() const;
    void mNotiz();
    // The notice of a new version whose setup this system cannot use (sNicht says why): where to get
    // it, nothing downloaded; iStatus 0.
    void mNotizOhneSetup(const QString& sNicht);
    bool mDownload();
    void mStatusDateiSchreiben(const QString& sDatum, const QString& sLaeuft) const;
    QStringList mStatusDateiLesen() const;

    QString FNachweisPfad;
    bool FLaeuft = false;
};

extern TSplashScreenForm* SplashScreenForm;
