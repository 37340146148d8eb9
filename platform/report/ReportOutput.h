#pragma once
// Output of generated pages: PDF/A-1b with embedded fonts, PNG images, any paged device.
// Files are written under a temporary name and renamed on success: a failed write never leaves a
// truncated file under the chosen name.

#include "platform/report/ReportPages.h"
#include "platform/report/ReportPdf.h"

#include <QStringList>

class QPagedPaintDevice;
class QPageLayout;

// Writes a PDF/A-1b file (title from the pages, fonts embedded, no transparency): directly
// (ReportPdfDirekt) where it can, else, or with `bMitMaler`, through the painter's PDF engine.
// Throws EReportError with a German message when the file cannot be written. `fortschritt` hears of
// each page written.
void WriteReportPdf(const TReportPages& pages, const QString& fileName, bool bMitMaler = false,
                    const TSeitenFortschritt& fortschritt = {});

// Writes one PNG per page: "x.png" gives "x-1.png", "x-2.png", …; returns the file names.
QStringList WriteReportPng(const TReportPages& pages, const QString& fileName, double dpi = 150);

// The paper of the pages (portrait or landscape), no margins.
QPageLayout ReportPageLayout(const TReportPages& pages);

// One page as an image at `dpi`, white background.
QImage RenderReportPage(const TReportPages& pages, int pageIndex, double dpi);

// Paints pages `from`..`to` (1-based, inclusive) onto a paged device (printer, PDF writer) whose
// page layout the caller has set; the device's resolution is used.
void PaintReportPages(const TReportPages& pages, QPagedPaintDevice& device, int from, int to,
                      const TSeitenFortschritt& fortschritt = {});
