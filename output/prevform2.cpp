/*
 * Shows the pages of a finished report in a window where the user can turn pages, zoom, search,
 * print and export. The constructor builds and connects the widgets and hands the dialog's pages
 * to the view; the first show sets title and zoom, and closing stores the zoom and the chosen
 * template for the next time. The outcome is left in Vars->iReportPreviewResult, 0 for a plain
 * close and 2 when the template is to be edited. The report dialog is held by reference and must
 * outlive the window, whether it is opened modal or not.
 */
#include "output/prevform2.h"

#include "core/mEinstellungenDlg.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportExport.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Appends the button to the layout, so the order of the calls is the order on screen. The parent
// widget owns the button.
QPushButton* button(QWidget* parent, QLayout* l, const char* name, const QString& caption,
                    const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    l->addWidget(b);
    return b;
}
} // namespace

TPreviewForm2::TPreviewForm2(QWidget* AOwner, TReportDesignerDialog& aDialog)
    : QDialog(AOwner), m_dialog(aDialog) {
    setObjectName(QStringLiteral("PreviewForm2"));
    setWindowTitle(QStringLiteral("Vorschau"));
    auto* main = new QHBoxLayout(this);
    // Search panel on the left, hidden.
    cxPageControlSuchen = new QWidget(this);
    cxPageControlSuchen->setObjectName(QStringLiteral("cxPageControlSuchen"));
    auto* sl = new QVBoxLayout(cxPageControlSuchen);
    sl->addWidget(new QLabel(QStringLiteral("Suchen nach:"), cxPageControlSuchen));
    EnterEditSuche = new QLineEdit(cxPageControlSuchen);
    EnterEditSuche->setObjectName(QStringLiteral("EnterEditSuche"));
    sl->addWidget(EnterEditSuche);
    cxButtonSuchen = button(cxPageControlSuchen, sl, "cxButtonSuchen", QStringLiteral("Suche starten"));
    cxButtonSucheSchliessen =
        button(cxPageControlSuchen, sl, "cxButtonSucheSchliessen", QStringLiteral("Suche beenden"));
    CheckBoxGrossKleinschreibung =
        new QCheckBox(QStringLiteral("Groß-/Kleinschreibung"), cxPageControlSuchen);
    CheckBoxGrossKleinschreibung->setObjectName(QStringLiteral("CheckBoxGrossKleinschreibung"));
    sl->addWidget(CheckBoxGrossKleinschreibung);
    sl->addWidget(new QLabel(QStringLiteral("Treffer auf:"), cxPageControlSuchen));
    SearchResultBox = new QListWidget(cxPageControlSuchen);
    SearchResultBox->setObjectName(QStringLiteral("SearchResultBox"));
    // Stays disabled until a search has filled it with hits.
    SearchResultBox->setEnabled(false);
    sl->addWidget(SearchResultBox);
    cxPageControlSuchen->hide();
    main->addWidget(cxPageControlSuchen);

    auto* right = new QVBoxLayout;
    main->addLayout(right, 1);
    auto* bar = new QHBoxLayout;
    right->addLayout(bar);
    dxBarLargeButton1 = button(this, bar, "dxBarLargeButton1", QStringLiteral("Zurück"));
    BtnPrint = button(this, bar, "BtnPrint", QStringLiteral("Drucken"));
    BtnFirstPage = button(this, bar, "BtnFirstPage", QStringLiteral("|◀"), QStringLiteral("Erste Seite"));
    BtnPrevPage = button(this, bar, "BtnPrevPage", QStringLiteral("◀"), QStringLiteral("Vorige Seite"));
    dxBarStaticSeite = new QLabel(QStringLiteral("Seite 1"), this);
    dxBarStaticSeite->setObjectName(QStringLiteral("dxBarStaticSeite"));
    bar->addWidget(dxBarStaticSeite);
    BtnNextPage = button(this, bar, "BtnNextPage", QStringLiteral("▶"), QStringLiteral("Nächste Seite"));
    BtnLastPage = button(this, bar, "BtnLastPage", QStringLiteral("▶|"), QStringLiteral("Letzte Seite"));
    dxBarLargeButtonAnBreite = button(this, bar, "dxBarLargeButtonAnBreite", QStringLiteral("An Breite"),
                                      QStringLiteral("An Breite anpassen"));
    dxBarLargeButtoninFenster = button(this, bar, "dxBarLargeButtoninFenster", QStringLiteral("In Fenster"),
                                       QStringLiteral("In Fenster anpassen"));
    dxBarLargeButtonTextSuchen = button(this, bar, "dxBarLargeButtonTextSuchen", QStringLiteral("Suchen"),
                                        QStringLiteral("Text suchen auf allen Seiten"));
    BtnExport = button(
        this, bar, "BtnExport", QStringLiteral("Export"),
        QStringLiteral("Exportieren nach PDF, Excel, HTML... u. Dokumentennachweis automatisch erstellen"));
    // The report bar is not shown; its "Bericht bearbeiten" hands the template to the designer.
    dxBarButtonBerichtBearbeiten =
        button(this, bar, "dxBarButtonBerichtBearbeiten", QStringLiteral("Bericht bearbeiten"));
    dxBarButtonBerichtBearbeiten->hide();
    bar->addStretch();

    QRPreview1 = new TReportPreviewView(this);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    right->addWidget(QRPreview1, 1);

    auto* status = new QHBoxLayout;
    right->addLayout(status);
    StatusZoom = new QLabel(this);
    StatusZoom->setObjectName(QStringLiteral("StatusZoom"));
    status->addWidget(StatusZoom);
    dxBarButton1 = button(this, status, "dxBarButton1", QStringLiteral("Größer"));
    dxBarStaticZoom = new QLabel(this);
    dxBarStaticZoom->setObjectName(QStringLiteral("dxBarStaticZoom"));
    status->addWidget(dxBarStaticZoom);
    dxBarButtonZoomKLeiner = button(this, status, "dxBarButtonZoomKLeiner", QStringLiteral("Kleiner"));
    status->addWidget(new QLabel(QStringLiteral("Einstellungen:"), this));
    BtnPrintOptions = button(this, status, "BtnPrintOptions", QStringLiteral("Drucker"));
    status->addStretch();

    connect(BtnFirstPage, &QPushButton::clicked, this, &TPreviewForm2::FirstPageClick);
    connect(BtnPrevPage, &QPushButton::clicked, this, &TPreviewForm2::PrevPageClick);
    connect(BtnNextPage, &QPushButton::clicked, this, &TPreviewForm2::NextPageClick);
    connect(BtnLastPage, &QPushButton::clicked, this, &TPreviewForm2::LastPageClick);
    connect(dxBarButton1, &QPushButton::clicked, this, &TPreviewForm2::ZoomInClick);
    connect(dxBarButtonZoomKLeiner, &QPushButton::clicked, this, &TPreviewForm2::ZoomOutClick);
    connect(dxBarLargeButtonAnBreite, &QPushButton::clicked, this, &TPreviewForm2::AufBreiteAnpassenClick);
    connect(dxBarLargeButtoninFenster, &QPushButton::clicked, this, &TPreviewForm2::InFensterAnpassenClick);
    connect(dxBarLargeButton1, &QPushButton::clicked, this, &TPreviewForm2::BtnOKClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TPreviewForm2::PrintSpeedButtonClick);
    connect(BtnPrintOptions, &QPushButton::clicked, this, &TPreviewForm2::DruckenMitOptionenClick);
    connect(BtnExport, &QPushButton::clicked, this, &TPreviewForm2::ExportButtonClick);
    connect(dxBarButtonBerichtBearbeiten, &QPushButton::clicked, this,
            &TPreviewForm2::dxBarButtonBerichtBearbeitenClick);
    connect(dxBarLargeButtonTextSuchen, &QPushButton::clicked, cxPageControlSuchen, &QWidget::show);
    connect(cxButtonSuchen, &QPushButton::clicked, this, &TPreviewForm2::cxButtonSuchenClick);
    connect(cxButtonSucheSchliessen, &QPushButton::clicked, this,
            &TPreviewForm2::cxButtonSucheSchliessenClick);
    connect(SearchResultBox, &QListWidget::currentRowChanged, this, &TPreviewForm2::SearchResultBoxClick);
    // Keeps the page label and buttons right when the view changes the page itself, without a call
    // of mGeheZuSeite.
    connect(QRPreview1, &TReportPreviewView::PageChanged, this, [this] { UpdateInfo(); });
    connect(QRPreview1, &TReportPreviewView::ZoomChanged, this, [this] { updateZoomTexts(); });

    // FormCreate: size from the last preview, smallest size 998 x 720 at 96 dpi scaled.
    const double scale = (screen() ? screen()->logicalDotsPerInch() : 96) / 96.0;
    // At 120 dpi the scale is 1.25 and the smallest size becomes 1248 x 900. Without a screen 96
    // dpi is assumed, which leaves 998 x 720.
    setMinimumSize(qRound(998 * scale), qRound(720 * scale));
    if (Vars) {
        // A size that was never set is invalid, so the first preview keeps its default size.
        if (Vars->iPreviewFormSize.isValid()) resize(Vars->iPreviewFormSize);
        if (Vars->bPreviewFormMaximized) setWindowState(windowState() | Qt::WindowMaximized);
    }
    // The pages must be in the view before UpdateInfo, which reads the current page and the page
    // count from it.
    QRPreview1->SetPages(m_dialog.Pages());
    UpdateInfo();
}

TPreviewForm2::~TPreviewForm2() {
    // FormDestroy: size and state for the next preview.
    if (Vars) {
        Vars->iPreviewFormSize = size();
        Vars->bPreviewFormMaximized = isMaximized();
    }
}

// A window can receive several show events, for instance after being hidden. m_shown lets FormShow
// run for the first one only; otherwise a later one would reset the zoom the user has chosen.
void TPreviewForm2::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TPreviewForm2::FormShow() {
    TIBDataSet& ds = Main_DM->ReportIBDataSet;
    // Without a current report record the title stays "Vorschau".
    if (ds.Active() && !ds.Eof()) setWindowTitle(ds.FieldByName(QStringLiteral("NAME")).AsString());
    BtnPrint->setVisible(true);
    BtnExport->setVisible(true);
    const int z = Vars->iBerichtZoomFaktor;
    // Only a remembered zoom from 10 to 300 percent is taken over. Anything else, such as 0 when
    // none is stored, fits the page to the window's width.
    if (z >= 10 && z <= 300)
        QRPreview1->SetZoom(z);
    else
        QRPreview1->ZoomToWidth();
    updateZoomTexts();
    // Preset here so that closing by the title bar counts as a plain close, without any button
    // having set a result.
    Vars->iReportPreviewResult = 0;
}

// Reads the zoom back from the view instead of taking the requested value, so the labels show what
// the view really uses.
void TPreviewForm2::updateZoomTexts() {
    StatusZoom->setText(QStringLiteral("Zoom: %1%").arg(QRPreview1->Zoom()));
    dxBarStaticZoom->setText(QStringLiteral("%1%").arg(QRPreview1->Zoom()));
}

// Pages count from 1. On page 1 of 3 only the two forward buttons are enabled, on page 3 only the
// two backward ones, and with a single page none of the four.
void TPreviewForm2::UpdateInfo() {
    const int n = QRPreview1->CurrentPage(), m = QRPreview1->PageCount();
    dxBarStaticSeite->setText(QStringLiteral("Seite %1 von %2").arg(n).arg(m));
    BtnFirstPage->setEnabled(n > 1);
    BtnPrevPage->setEnabled(n > 1);
    BtnNextPage->setEnabled(n < m);
    BtnLastPage->setEnabled(n < m);
}

// Does not check n. The page buttons are disabled by UpdateInfo where they would leave the range,
// and the search handler limits its page before calling.
void TPreviewForm2::mGeheZuSeite(int n) {
    QRPreview1->SetCurrentPage(n);
    UpdateInfo();
}

void TPreviewForm2::FirstPageClick() {
    mGeheZuSeite(1);
}
void TPreviewForm2::PrevPageClick() {
    mGeheZuSeite(QRPreview1->CurrentPage() - 1);
}
void TPreviewForm2::NextPageClick() {
    mGeheZuSeite(QRPreview1->CurrentPage() + 1);
}
void TPreviewForm2::LastPageClick() {
    mGeheZuSeite(QRPreview1->PageCount());
}
void TPreviewForm2::ZoomInClick() {
    QRPreview1->SetZoom(QRPreview1->Zoom() + 20);
    updateZoomTexts();
}
void TPreviewForm2::ZoomOutClick() {
    QRPreview1->SetZoom(QRPreview1->Zoom() - 20);
    updateZoomTexts();
}
void TPreviewForm2::AufBreiteAnpassenClick() {
    QRPreview1->ZoomToWidth();
    updateZoomTexts();
}
void TPreviewForm2::InFensterAnpassenClick() {
    QRPreview1->ZoomToFit();
    updateZoomTexts();
}

// Moves the page by a fixed 80 units per event, however far the wheel was turned. A negative
// delta, the wheel turned towards the user, scrolls down; the scroll bar itself stops at its ends.
void TPreviewForm2::wheelEvent(QWheelEvent* e) {
    QScrollBar* sb = QRPreview1->verticalScrollBar();
    sb->setValue(sb->value() + (e->angleDelta().y() < 0 ? 80 : -80));
    e->accept();
}

void TPreviewForm2::BtnOKClick() {
    Vars->iReportPreviewResult = 0;
    close();
}

// The result is set before close(), so it is in place when the window's exec() returns to the
// opener.
void TPreviewForm2::dxBarButtonBerichtBearbeitenClick() {
    Vars->iReportPreviewResult = 2;
    close();
}

// Serves both printer buttons: the printer dialog opens in either case, and bPrint decides whether
// the pages are printed afterwards. With false the choices just stay in the dialog's printer
// object, where the next print finds them. Cancelling ends both ways without printing.
void TPreviewForm2::drucken(bool bPrint) {
    const int seiten = QRPreview1->PageCount();
    QPrinter& pr = m_dialog.Printer();
    if (!ShowPrintDialog(pr, this, seiten)) return;
    if (!bPrint) return;
    try {
        m_dialog.PrintPages();
    } catch (const EReportPrintRange& e) {
        // A problem with the chosen page range gets its own text as a warning, while other
        // standard exceptions lead to the general error message below. Either way the preview
        // stays open.
        mMeldung(e.Message(), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    } catch (const std::exception&) {
        mMeldung(QStringLiteral(
                     "Der Druckvorgang konnte nicht durchgeführt werden. Bitte öffnen Sie die Vorschau neu "
                     "und versuchen es erneut."),
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
    // Back to one copy after a print, successful or reported as failed, so the next one does not
    // repeat the number of copies. The options button returns before this line and keeps its
    // number.
    m_dialog.Printer().setCopyCount(1);
}

void TPreviewForm2::PrintSpeedButtonClick() {
    drucken(true);
}
void TPreviewForm2::DruckenMitOptionenClick() {
    drucken(false);
}

// Returns an empty string when the view has no pages.
QString TPreviewForm2::mExportReport() {
    return QRPreview1->Pages() ? Vars->mExportReport(*QRPreview1->Pages(), this) : QString();
}

// Override cursors are stacked in Qt, so each one set must be restored once. The catch does this
// for a failed export and passes the exception on; without it the wait cursor would stay for the
// whole application.
void TPreviewForm2::ExportButtonClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        mExportReport();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TPreviewForm2::cxButtonSuchenClick() {
    const QString text = EnterEditSuche->text();
    // An empty search text leaves the previous hits in the list.
    if (text.isEmpty() || !QRPreview1->Pages()) return;
    // Signals are held back while the list is rebuilt, since a change of the current row would
    // call SearchResultBoxClick and could turn the page in the middle of a search.
    SearchResultBox->blockSignals(true);
    SearchResultBox->setEnabled(true);
    SearchResultBox->clear();
    const auto cs = CheckBoxGrossKleinschreibung->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int page : QRPreview1->Pages()->Search(text, cs)) {
        auto* item = new QListWidgetItem(QStringLiteral("Seite  %1").arg(page));
        // The page number is kept as item data, so the click handler need not parse it out of the
        // displayed text.
        item->setData(Qt::UserRole, page);
        SearchResultBox->addItem(item);
    }
    if (SearchResultBox->count() == 0) {
        // This entry carries no page number, and the disabled list keeps it from being clicked.
        SearchResultBox->addItem(QStringLiteral("Keine Treffer"));
        SearchResultBox->setEnabled(false);
    }
    // With no current row, a click on any hit counts as a change, even on the first one. It is
    // done before signals are released, so it does not reach the handler.
    SearchResultBox->setCurrentRow(-1);
    SearchResultBox->blockSignals(false);
}

// Only hides the panel; search text and hits are still there when it is shown again.
void TPreviewForm2::cxButtonSucheSchliessenClick() {
    cxPageControlSuchen->hide();
}

// Row -1 means that nothing is selected. An entry without a page number reads as 0, and that, like
// a page beyond the last one, leads to page 1.
void TPreviewForm2::SearchResultBoxClick(int row) {
    if (row < 0) return;
    const int page = SearchResultBox->item(row)->data(Qt::UserRole).toInt();
    mGeheZuSeite(page > 0 && page <= QRPreview1->PageCount() ? page : 1);
}

void TPreviewForm2::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

// Stores the template number under the report type, and the zoom. Without a current report record
// only the zoom is written. The settings file is opened inside the try, so a failure there is
// logged too and does not keep the window from closing.
void TPreviewForm2::FormClose() {
    TIBDataSet& ds = Main_DM->ReportIBDataSet;
    try {
        TIniFile ini(TarvionIniDatei());
        if (ds.Active() && !ds.Eof()) {
            QString key = ds.FieldByName(QStringLiteral("TYP")).AsString().trimmed();
            // Both types share one entry, so a template chosen for TBewAbrPrMiet is also stored as
            // the choice for TBewAbrPr.
            if (key == QLatin1String("TBewAbrPrMiet")) key = QStringLiteral("TBewAbrPr");
            ini.WriteInteger(QStringLiteral("Berichtvorein"), key,
                             ds.FieldByName(QStringLiteral("NR")).AsInteger());
        }
        ini.WriteInteger(QStringLiteral("Berichtvorein"), QStringLiteral("ZoomFaktor"), QRPreview1->Zoom());
    } catch (...) {
        // A settings file that cannot be written keeps its old values.
        mServiceLogAusnahme(QStringLiteral("Berichtvoreinstellung nicht gespeichert"));
    }
    // Placed after the try so that the next preview in this session gets the zoom even if the file
    // could not be written.
    Vars->iBerichtZoomFaktor = QRPreview1->Zoom();
}

// Returns at once while the window stays open. It has no parent, so WA_DeleteOnClose is what frees
// it; the dialog passed in must exist until then.
void TQRMyPreviewInterface::Show(TReportDesignerDialog& dialog) {
    auto* w = new TPreviewForm2(nullptr, dialog);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

// Returns after the window is closed. Its destructor then stores size and state for the next
// preview.
void TQRMyPreviewInterface::ShowModal(TReportDesignerDialog& dialog) {
    TPreviewForm2 w(nullptr, dialog);
    w.exec();
}
