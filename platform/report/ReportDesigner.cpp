/*
 * Turns a template text into pages and passes them to a preview window or a printer. Preview and
 * print calls first load the template afresh, which replaces both the report and its pages;
 * PrintPages then works on whatever pages the last load left. The preview and designer windows are
 * registered once for the whole program and shared by all dialogs, while each dialog keeps its own
 * printer.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/db/DataSet.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

namespace {
// A function-local static is built on first use, so registering works even during static
// initialisation.
std::shared_ptr<TReportPreviewInterface>& previewInterface() {
    static std::shared_ptr<TReportPreviewInterface> p;
    return p;
}
TReportDesignerWindow& designerWindow() {
    static TReportDesignerWindow w;
    return w;
}
} // namespace

void SetReportPreviewInterface(std::shared_ptr<TReportPreviewInterface> preview) {
    previewInterface() = std::move(preview);
}

TReportPreviewInterface* ReportPreviewInterface() {
    // The registration keeps ownership; the pointer may dangle once another preview is registered.
    return previewInterface().get();
}

void SetReportDesignerWindow(TReportDesignerWindow window) {
    designerWindow() = std::move(window);
}

void TReportDesignerDialog::LoadReport_FromBlobField(TField& field, const QString& ident) {
    LoadReport_FromText(field.AsString(), ident);
}

void TReportDesignerDialog::LoadReport_FromText(const QString& text, const QString& ident) {
    // Dropped first, so that a load that throws leaves no pages of the previous template to be
    // printed.
    m_pages.reset();
    m_report = TReport::FromXml(text, ident, AfterReportLoaded);
    // The handlers are copied into the report, so one changed on the dialog afterwards takes
    // effect only at the next load.
    m_report->BeforeOpenDataset = BeforeOpenDataset;
    m_report->BeforePrint = BeforePrint;
    m_report->OnStartPage = OnStartPage;
    // Values only for the parameters this template declares.
    TReportContext ctx = Context;
    ctx.params.clear();
    // Runs after AfterReportLoaded was handed to FromXml. With A and B in Context and only A
    // declared, ctx carries A alone; Context itself stays unchanged.
    for (auto it = Context.params.begin(); it != Context.params.end(); ++it)
        if (m_report->FindParameter(it.key())) ctx.params.insert(it.key(), it.value());
    m_pages = GenerateReport(*m_report, ctx);
}

void TReportDesignerDialog::PreviewReport_FromBlobField(TField& field, const QString& ident) {
    LoadReport_FromBlobField(field, ident);
    if (!m_pages) return; // the program's BeforePrint cancelled
    TReportPreviewInterface* p = ReportPreviewInterface();
    if (!p)
        throw EReportError(QStringLiteral("Für die Berichtsvorschau ist kein Vorschaufenster angemeldet."));
    if (UseModalPreview)
        p->ShowModal(*this);
    else
        p->Show(*this);
}

void TReportDesignerDialog::PrintReport_FromBlobField(TField& field, const QString& ident) {
    LoadReport_FromBlobField(field, ident);
    if (m_pages) PrintPages();
}

QPrinter& TReportDesignerDialog::Printer() {
    // Created on first use and then kept, so choices made in PrinterSetup still apply to later
    // prints of this dialog.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setCopyCount(1);
        m_printer->setDuplex(QPrinter::DuplexNone);
        m_printer->setColorMode(QPrinter::Color);
    }
    return *m_printer;
}

bool TReportDesignerDialog::PrinterSetup() {
    return ShowPrintDialog(Printer());
}

void TReportDesignerDialog::PrintPages() {
    if (!m_pages) return;
    QPrinter& pr = Printer();
    pr.setDocName(m_pages->title);
    // The page layout comes from the report and replaces the one set on the printer.
    pr.setPageLayout(ReportPageLayout(*m_pages));
    const int count = m_pages->PageCount();
    int from = 1, to = count;
    if (pr.printRange() == QPrinter::PageRange && pr.fromPage() > 0) {
        from = pr.fromPage();
        // An end page of 0 means the last page, and a larger one is cut to it: of 5 pages, 3 to 9
        // prints 3 to 5, while 6 to 9 throws.
        to = std::min(pr.toPage() > 0 ? pr.toPage() : to, to);
        // A range beyond the report would print an empty sheet.
        if (from > count || to < from)
            throw EReportPrintRange(
                QStringLiteral("Der gewählte Seitenbereich (Seite %1 bis %2) liegt nicht im Bericht "
                               "mit %3 Seiten. Es wurde nichts gedruckt.")
                    .arg(pr.fromPage())
                    .arg(pr.toPage())
                    .arg(count));
    }
    PaintReportPages(*m_pages, pr, from, to);
}

bool TReportDesignerDialog::EditReport_FromBlobField(TField& field, const QString& caption) {
    // Without a registered designer the user gets a message and the result is false, as nothing
    // was saved.
    if (designerWindow()) return designerWindow()(*this, field, caption);
    TMsgDlgRequest req;
    req.Title = caption;
    req.Type = TMsgDlgType::mtInformation;
    req.Text = QStringLiteral("Für die Bearbeitung von Berichten ist kein Berichtsdesigner angemeldet.");
    req.Buttons = TMsgDlgRequest::MakeButtons({TMsgDlgBtn::mbOK});
    ShowMsgDlg(req);
    return false;
}
