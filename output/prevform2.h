#pragma once
// The report preview window: paging, zoom, text search, printing and export of the pages the engine
// generated; every preview of the program opens here (TQRMyPreviewInterface).

#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class TPreviewForm2 : public QDialog {
    Q_OBJECT
public:
    // Creates the window on the pages of the dialog's last generation.
    TPreviewForm2(QWidget* AOwner, TReportDesignerDialog& aDialog);
    ~TPreviewForm2() override;

    TReportPreviewView* QRPreview1;
    QPushButton* dxBarLargeButton1; // "Zurück"
    QPushButton* BtnPrint;          // "Drucken"
    QPushButton* BtnFirstPage;
    QPushButton* BtnPrevPage;
    QLabel* dxBarStaticSeite; // "Seite n von m"
    QPushButton* BtnNextPage;
    QPushButton* BtnLastPage;
    QPushButton* dxBarLargeButtonAnBreite;   // "An Breite"
    QPushButton* dxBarLargeButtoninFenster;  // "In Fenster"
    QPushButton* dxBarLargeButtonTextSuchen; // "Suchen"
    QPushButton* BtnExport;                  // "Export"
    QPushButton* dxBarButton1;               // "Größer"
    QLabel* dxBarStaticZoom;
    QPushButton* dxBarButtonZoomKLeiner; // "Kleiner"
    QPushButton* BtnPrintOptions;        // "Drucker"
    QLabel* StatusZoom;                  // "Zoom: n%"
    QWidget* cxPageControlSuchen;        // search panel
    QLineEdit* EnterEditSuche;
    QPushButton* cxButtonSuchen;          // "Suche starten"
    QPushButton* cxButtonSucheSchliessen; // "Suche beenden"
    QCheckBox* CheckBoxGrossKleinschreibung;
    QListWidget* SearchResultBox;
    QPushButton* dxBarButtonBerichtBearbeiten; // "Bericht bearbeiten", on the report bar that is not shown

    void UpdateInfo();
    QString mExportReport();
    void mGeheZuSeite(int n);

    void FirstPageClick();
    void PrevPageClick();
    void NextPageClick();
    void LastPageClick();
    void ZoomInClick();
    void ZoomOutClick();
    void AufBreiteAnpassenClick();
    void InFensterAnpassenClick();
    void BtnOKClick();
    void PrintSpeedButtonClick();   // "Drucken": set-up and print
    void DruckenMitOptionenClick(); // "Drucker": set-up only
    void ExportButtonClick();
    void cxButtonSuchenClick();
    void cxButtonSucheSchliessenClick();
    void SearchResultBoxClick(int row);
    void dxBarButtonBerichtBearbeitenClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void FormShow();
    void FormClose();
    void updateZoomTexts();
    // Print set-up, then (bPrint) print; false when cancelled or failed.
    void drucken(bool bPrint);
    TReportDesignerDialog& m_dialog;
    bool m_shown = false;
};

// Registered with the engine while the main window is first shown.
class TQRMyPreviewInterface : public TReportPreviewInterface {
public:
    void Show(TReportDesignerDialog& dialog) override;
    void ShowModal(TReportDesignerDialog& dialog) override;
};
