#pragma once
// Network set-up of a workstation: the server PC's IPv4 address and the program folder on that PC,
// checked (form, reachability of the database port, a test connection to both database files) and
// stored as "DBIP" and "DBPath" of section "START" of the settings file.

#include <QDialog>
#include <QString>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TmNetzIniDlg : public QDialog {
    Q_OBJECT
public:
    explicit TmNetzIniDlg(QWidget* parent = nullptr);
    ~TmNetzIniDlg() override;

    // First set-up at start (the connection failed with sFehler, shown below the hint); on OK the real
    // connection is open and the values are stored. Returns the modal result (mrOk or mrCancel).
    int mNeu(bool pHinweis, const QString& sFehler = QString());
    // Editing from the command "Netzwerkeinstellungen"; on OK the values are stored, effective at the
    // next start. Returns the modal result.
    int mBearbeiten();

    bool bNeu = false;        // first set-up mode
    bool bVerteileIP = false; // the program fills the address parts; their change is ignored
    QString DBip;             // the four parts joined by "."
    QString DBPath;           // program folder on the server PC (an absolute path there)
    // Port of the database server: the main window's, the deployment setting without one.
    QString sFBPort;
    // The data lie on this PC: the dialog sets how this PC works (single PC or server PC) and the
    // port, not the address of another PC.
    bool bLokal = false;

    QLabel* lblIPTitel = nullptr;
    QLineEdit* edIP1 = nullptr;
    QLineEdit* edIP2 = nullptr;
    QLineEdit* edIP3 = nullptr;
    QLineEdit* edIP4 = nullptr;
    QLabel* lblIPHinweis = nullptr;
    QLabel* lblPfadTitel = nullptr;
    QLineEdit* edPfad = nullptr;
    QLabel* lblPfadHinweis = nullptr;
    QLabel* lblBetriebTitel = nullptr;
    QComboBox* cbBetrieb = nullptr; // 0 single PC, 1 server PC
    QLabel* lblPortTitel = nullptr;
    QLineEdit* edPort = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* TestBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Kinds of status lines.
    static constexpr int stFortschritt = 0; // window text colour
    static constexpr int stFehler = 1;      // red
    static constexpr int stErfolg = 2;      // green

    void FormShow();
    void OKBtnClick();
    void TestBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Key filter of the address parts; true when the key is consumed.
    bool edIPKeyPress(int p, QKeyEvent* key);
    void edIPPropertiesChange(int p);
    // Focus address part p and select its text (posted).
    void mFokusTeil(int p);
    // Distribute the text of address part p over all four parts (posted).
    void mVerteileIP(int p);

    void mLaden();
    void mSpeichern();
    void mUebernehmen();
    bool mPruefen();
    // Adds the port's error to the collected ones and shows them all; true without any.
    bool mPortPruefen(QStringList& fehler, QWidget* erster);
    bool mVerbindungTesten();
    bool mPortTest(const QString& sIP, QString& sFehler);
    static QString mSocketGrund(int iFehler);
    bool mDatenbankTest(const QString& sIP, const QString& sPath, QString& sFehler);
    void mStatus(const QString& sText, int iArt);
    void mStatusAus();
    void mBeschaeftigt(bool bJa);

    // Address part p (0 to 3).
    QLineEdit* edIP(int p) const { return m_teile[p]; }
    std::array<QLineEdit*, 4> m_teile{};
    bool m_busyCursor = false;
    // The address part the focus moved to by itself after a third digit, until the next key or a move of
    // the user's own (-1: none).
    int m_selbstWeiter = -1;
};
