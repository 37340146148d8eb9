#pragma once
// The import dialog (source path, simple import, assistant, end) and the main window's two import
// commands.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
struct TImportKontext;

class TDBImportDlg : public QDialog {
public:
    // iSource 1: takeover of another installation's database file; 2: import of an earlier version.
    explicit TDBImportDlg(int iSource, QWidget* parent = nullptr);
    int iSource = 2;

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QComboBox* cbDBPfad = nullptr;
    QLineEdit* EnterEdit3 = nullptr;
    QPushButton* DirButton = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* LoadPB = nullptr;
    QPushButton *OKBtn = nullptr, *IAssistBtn = nullptr, *BeendenBtn = nullptr;

    void OKBtnClick();
    void IAssistBtnClick();
    void DirButtonClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void mQuelleEinrichten();
    // Load, matching, then the run (iArt 1) or the assistant (2). A new import of kind 1 first puts
    // the shipped database in place, after a question and a backup of the current one.
    // True once the run (or the assistant) has been through.
    bool mImportStarten(int iArt);
    bool mNeuBeginnen();
    void mSperren(bool bGesperrt);
    void cbDBPfadChange();
    void EnterEdit3Change();
    bool m_eingerichtet = false;
};

// The commands "Datenimport aus älteren Versionen" (iSource 2) and "Datenimport aus Testversion" (1)
// with the main connection closed: the import's modules and connection, the dialogs, the disconnect.
// False when the import's connection could not be closed.
bool ImpDatenImport(int iSource, TImportKontext& k, QWidget* parent);
// Registers ImpDatenImport as the main window's import.
void ImpDialogeAnmelden();
// The assistant, modal (iContinue 0 after a fresh load, 1 to continue); a failure is reported.
void ImpAssistentZeigen(int iContinue, QWidget* parent);
// The message of a failure that ended the run outside its own handling.
void ImpAbbruchMelden(const std::exception& e);
