#pragma once
// The letter dialog "Brief schreiben mit LibreOffice": residents of the current house chosen in two
// lists; "Brief erstellen" writes their addresses and the manager's data as serienbr.csv and merges
// them into one letter, opened in LibreOffice Writer.

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;
class TIBQuery;
class TListenAuswahl;

class TAnschreibenDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAnschreibenDlg(QWidget* parent = nullptr);
    ~TAnschreibenDlg() override;

    QToolButton* OKBtn = nullptr;
    QToolButton* BtnCancel = nullptr;
    QToolButton* BtnHelp = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheetAnschreiben = nullptr;
    QComboBox* bkCBox = nullptr;
    // The two-list chooser with SrcGrid, dstGrid and the four move buttons.
    TListenAuswahl* Auswahl = nullptr;
    QTableView* SrcGrid = nullptr;
    QTableView* dstGrid = nullptr;

    // Account numbers of the listed residents.
    QList<int> iKNRList;
    // The letter file of the last "Brief erstellen" (empty when none was written).
    QString sBriefDatei;

    void FormCreate();
    void FormShow();
    void OKBtnClick();
    void BtnCancelClick();
    void SetButtons();

    // Columns of a list row: text, the three channel marks, account number, channel, manager (empty).
    enum Spalte { BEZ = 0, Druck = 1, EMAIL = 2, EPOST = 3, KNR = 4, KOM = 5, VerwName = 6, Spalten = 7 };

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool mMieterListeFuellen();
    void mAnschreibenDatenFuellen();
    void mAnschreibenDatenLeeren();
    // Opens the residents of the current house with their addresses on `q`, by account.
    void mOeffneBewohnerAbfrage(TIBQuery& q);
    // After a move: the accounts of the target list in the order the user chose them (the rows of one
    // move in the order shown, the list appends them from the last one back).
    void mGewaehltNachziehen();
    // Record indexes of the target list in that order; records added otherwise come last.
    std::vector<int> mGewaehltReihenfolge() const;
    bool m_geoeffnet = false;
    QList<int> m_gewaehlt;
    int m_zielAnzahl = 0;
};

// The dialog while it is open, else null.
extern TAnschreibenDlg* AnschreibenDlg;
