#pragma once
// Export of generated pages to files: PDF/A-1b, RTF (through LibreOffice), HTML, XHTML, text, XLSX
// and JPEG. Every writer writes under a temporary name and renames on success, so a failed export
// never leaves a truncated file under the chosen name.

#include "platform/report/ReportPages.h"
#include "platform/report/ReportPdf.h"

#include <QStringList>
#include <functional>

class QProcess;

enum class TExportFormat { Pdf, Rtf, Html, Xhtml, Text, Xlsx, Jpeg };

// The format of a file name by its extension; ".xhtml.htm" and ".xhtml" are XHTML, ".htm"/".html"
// HTML. False for other names.
bool ExportFormatOf(const QString& fileName, TExportFormat& format);

// Waits while LibreOffice converts to RTF (the process runs): true once it has ended by itself, false when
// the user cancelled (the export then ends LibreOffice with every process it started).
using TOfficeWarten = std::function<bool(QProcess& office)>;

// Writes the pages; returns the files written (JPEG: one per page, "x.jpg" → "x-1.jpg", …), none when
// the RTF conversion was cancelled. Throws EReportError with a German message. The PDF export tells
// `fortschritt` of each page written. The RTF export waits for LibreOffice as long as it works: through
// `warten` when given.
QStringList ExportReportPages(const TReportPages& pages, TExportFormat format, const QString& fileName,
                              const TSeitenFortschritt& fortschritt = {}, const TOfficeWarten& warten = {});

// The files an export of `pageCount` pages writes, in that order.
QStringList ExportFileNames(int pageCount, TExportFormat format, const QString& fileName);
// The pages of an earlier, longer JPEG export of that name that a new one of `pageCount` pages does
// not write (the numbered files after the last one, as long as they follow on).
QStringList SurplusExportPages(int pageCount, TExportFormat format, const QString& fileName);

// The LibreOffice program for the RTF export: TARVION_SOFFICE, else "soffice" on the search path.
QString ReportOfficeProgram();
