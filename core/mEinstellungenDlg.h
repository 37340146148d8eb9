#pragma once
// Settings dialog "Voreinstellungen": the look of the windows (one of the Qt styles this system has), and
// option boxes that other units read as process-wide options. Plain routines of the unit: a field of a
// separated text, a test whether a file is in use, and applying the look.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TEinstellungenDlg : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit TEinstellungenDlg(QWidget* parent = nullptr);

    QWidget* SkinsPanel = nullptr;
    QLabel* lblSkin = nullptr;
    QComboBox* ComboBox1 = nullptr; // the styles of SkinNamen(), in their order
    QPushButton* SpeichernBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    // Options read by other units. They lie on a panel that is never shown, so they keep their state
    // (off) for the whole run; cbCH_Rappen is hidden besides.
    QWidget* OptionenPanel = nullptr;
    QCheckBox* cbCH_Rappen = nullptr;
    QCheckBox* cxCheckBoxFeldZusatzNeueZeile = nullptr;
    QCheckBox* cxCheckBoxFeldZusatzUebernehmen = nullptr;
    QGroupBox* gbEigBewSchl = nullptr;
    QLabel* lblEigBewSchl = nullptr;
    QCheckBox* cbEigBewSchl = nullptr;
    // The password of backup archives: stored in the deployment settings (owner-only file), never
    // shown; both fields empty leave it as it is.
    QGroupBox* gbSicherung = nullptr;
    QLineEdit* SicherungsPasswortEdit = nullptr;
    QLineEdit* SicherungsPasswortWdhEdit = nullptr;

    void FormCreate();
    // Selects the entry of the current skin (sSkinName); none when it is not in the list.
    void FormShow();
    // The chosen entry becomes the current skin at once.
    void ComboBox1Change();
    // A style of this system is stored as "Skin" of "START", a new backup
    // password as "PkStr" of the deployment settings, and the dialog closes with OK; otherwise (unknown
    // skin, the two password entries differ or cannot be stored) it stays open.
    void SpeichernBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Created by the program block at start, kept for the whole process.
extern TEinstellungenDlg* EinstellungenDlg;

// The iNr-th field (from 1) of sText split at cTrenner; empty when there is no such field.
QString fTeilText(const QString& sText, QChar cTrenner, int iNr);

// True when the file exists and cannot be opened, or another process holds a lock on it.
bool fDateiInBenutzung(const QString& sFileName);

// Applies the Qt style of that name with its own palette to the application; a name this system has no
// style of gives the default style.
void pSkinAnwenden(const QString& sSkinName);
