#pragma once
// The program's handle on a template held in a blob field: load it, let the program adapt it, generate
// the pages and hand them to the registered preview window, print them, or edit the template in the
// registered designer window.

#include "platform/report/ReportEngine.h"

#include <QPrinter>
#include <functional>
#include <memory>

class TField;
class TReportDesignerDialog;

// The printer's page range lies outside the report's pages.
class EReportPrintRange : public EReportError {
public:
    using EReportError::EReportError;
};

// The preview window the program registers; every preview of the engine goes to it.
class TReportPreviewInterface {
public:
    virtual ~TReportPreviewInterface() = default;
    virtual void Show(TReportDesignerDialog& dialog) = 0;
    virtual void ShowModal(TReportDesignerDialog& dialog) = 0;
};
void SetReportPreviewInterface(std::shared_ptr<TReportPreviewInterface> preview);
TReportPreviewInterface* ReportPreviewInterface();

// The designer window the program registers: edits the template text of `field` (the dialog gives the
// datasets and the database of its queries); true when the template was saved into the field.
using TReportDesignerWindow =
    std::function<bool(TReportDesignerDialog& dialog, TField& field, const QString& caption)>;
void SetReportDesignerWindow(TReportDesignerWindow window);

class TReportDesignerDialog {
public:
    QString objectName;
    bool UseModalPreview = false;
    // Datasets of the data modules by name, the database of template queries, parameter values.
    TReportContext Context;

    // Events: after each load (the adaptation finds elements and bands by name), before a template
    // query opens, before the generation, on each new page.
    std::function<void(TReport&)> AfterReportLoaded;
    std::function<void(TReport&, TReportDatasetDef&, QString&)> BeforeOpenDataset;
    std::function<void(TReport&, bool&)> BeforePrint;
    std::function<void(TReport&, int)> OnStartPage;

    // Loads the template text of `field`, adapts, generates; `ident` names it in messages.
    void LoadReport_FromBlobField(TField& field, const QString& ident);
    // The same for a template text (the designer's report being edited).
    void LoadReport_FromText(const QString& text, const QString& ident);
    // Loads and shows the pages through the registered preview window (modal with UseModalPreview).
    void PreviewReport_FromBlobField(TField& field, const QString& ident);
    // Loads and prints on Printer() without preview.
    void PrintReport_FromBlobField(TField& field, const QString& ident);
    // The print dialog on Printer(); true when confirmed.
    bool PrinterSetup();
    // Opens the registered designer window on the template of `field`; true when it saved.
    bool EditReport_FromBlobField(TField& field, const QString& caption);

    TReport* ReportForm() const { return m_report.get(); }
    std::shared_ptr<TReportPages> Pages() const { return m_pages; }
    QPrinter& Printer();
    // Prints the current pages on Printer() (its page range and copies); a range outside the pages
    // throws EReportPrintRange and prints nothing.
    void PrintPages();

private:
    std::unique_ptr<TReport> m_report;
    std::shared_ptr<TReportPages> m_pages;
    std::unique_ptr<QPrinter> m_printer;
};
