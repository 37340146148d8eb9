/*
 * Writes finished report pages to disk as PDF, RTF, HTML, XHTML, text, XLSX or one JPEG per page,
 * and works out formats and file names for that. ExportReportPages picks the writer by format. PDF
 * goes to WriteReportPdf, and RTF takes a detour through an ODF document that an external
 * LibreOffice process converts. The other formats are built here, and the finished bytes go
 * through saveBytes, except for the workbook, which is written under a temporary name and renamed.
 * No state is kept between calls, and failures are thrown as exceptions.
 */
#include "platform/report/ReportExport.h"

#include "platform/report/ReportOutput.h"
#include "platform/report/ReportValue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QXmlStreamWriter>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

EReportError writeError(const QString& fileName, const QString& why) {
    return EReportError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, why));
}

// QSaveFile collects the data in a temporary file and replaces the target only in commit(). A
// throw before that point discards the temporary file and leaves an existing target as it was.
void saveBytes(const QString& fileName, const QByteArray& data) {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) throw DateiNichtGeschrieben(fileName, f.errorString());
    if (f.write(data) != data.size()) throw DateiNichtGeschrieben(fileName, f.errorString());
    if (!f.commit()) throw DateiNichtGeschrieben(fileName, f.errorString());
}

// A temporary name beside the target; renamed over it on success.
QString tempBeside(const QString& fileName) {
    const QFileInfo fi(fileName);
    if (!fi.absoluteDir().exists())
        throw writeError(fileName, QStringLiteral("Der Ordner ist nicht vorhanden."));
    // For "/a/Liste.xlsx" and process 4711 this gives "/a/.Liste.xlsx.4711.tmp". Staying in the
    // target's folder keeps the later rename within one file system, and the process id keeps two
    // running programs apart.
    return fi.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(fi.fileName()).arg(QCoreApplication::applicationPid()));
}

// POSIX rename replaces an existing target in one step, so readers see either the old file or the
// complete new one. The temporary file has to be closed before the call and is removed when the
// rename fails.
void moveOver(const QString& temp, const QString& fileName) {
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temp);
        throw DateiNichtGeschrieben(fileName, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

// "Liste.JPG", page 3 and "JPG" give "Liste-3.JPG". The extension is cut off regardless of case,
// and a name that doesn't end in it is kept whole before the number is added.
QString numberedName(const QString& fileName, int page, const QString& ext) {
    QString base = fileName;
    if (base.endsWith('.' + ext, Qt::CaseInsensitive)) base.chop(ext.size() + 1);
    return QStringLiteral("%1-%2.%3").arg(base).arg(page).arg(ext);
}

QString css(double mm) {
    return QString::number(mm, 'f', 2) + QStringLiteral("mm");
}

// HTML and XHTML: one positioned block per page, one positioned element per item.
QByteArray markup(const TReportPages& pages, bool xhtml) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    if (xhtml)
        w.writeStartDocument();
    else
        out += "<!DOCTYPE html>\n";
    w.writeStartElement(QStringLiteral("html"));
    if (xhtml) {
        // Has to come after the start of html and before any child element, so that the namespace
        // declaration lands on the root.
        w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/1999/xhtml"));
        w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("de"));
    }
    w.writeAttribute(QStringLiteral("lang"), QStringLiteral("de"));
    w.writeStartElement(QStringLiteral("head"));
    w.writeEmptyElement(QStringLiteral("meta"));
    w.writeAttribute(QStringLiteral("http-equiv"), QStringLiteral("Content-Type"));
    w.writeAttribute(QStringLiteral("content"), xhtml ? QStringLiteral("application/xhtml+xml; charset=utf-8")
                                                      : QStringLiteral("text/html; charset=utf-8"));
    w.writeTextElement(QStringLiteral("title"), pages.title);
    // The rules must stay free of <, >, & and double quotes: the writer would escape them, and an
    // HTML parser does not turn escapes back inside a style element.
    w.writeTextElement(
        QStringLiteral("style"),
        QStringLiteral(".page{position:relative;margin:10px auto;background:#fff;border:1px solid #999;"
                       "overflow:hidden}.i{position:absolute;white-space:pre;line-height:1}"
                       "body{background:#ddd}"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("body"));
    for (int p = 0; p < pages.PageCount(); ++p) {
        w.writeStartElement(QStringLiteral("div"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("seite%1").arg(p + 1));
        w.writeAttribute(
            QStringLiteral("style"),
            QStringLiteral("width:%1;height:%2").arg(css(pages.pageWidth), css(pages.pageHeight)));
        const TReportPage page = pages.pages[p];
        // Positioned elements without a z-index are painted in document order, so the order of the
        // items decides which one covers another.
        for (const TPageItem& it : page.items) {
            // CSS accepts no negative width or height. An item starting at 50 with width -20
            // becomes left 30, width 20.
            const QRectF r = it.rect.normalized();
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                                .arg(css(r.left()), css(r.top()), css(r.width()), css(r.height()));
            switch (it.kind) {
            case TPageItem::Kind::Text: {
                style += QStringLiteral(";font-family:'%1';font-size:%2pt;color:%3")
                             .arg(it.font.family())
                             .arg(it.font.pointSizeF())
                             .arg(it.color.name());
                if (it.font.bold()) style += QStringLiteral(";font-weight:bold");
                if (it.font.italic()) style += QStringLiteral(";font-style:italic");
                if (it.font.underline()) style += QStringLiteral(";text-decoration:underline");
                // With neither flag set nothing is added and the browser's left alignment applies.
                if (it.alignment & Qt::AlignRight) style += QStringLiteral(";text-align:right");
                if (it.alignment & Qt::AlignHCenter) style += QStringLiteral(";text-align:center");
                w.writeStartElement(QStringLiteral("div"));
                w.writeAttribute(QStringLiteral("class"), QStringLiteral("i"));
                w.writeAttribute(QStringLiteral("style"), style);
                w.writeCharacters(it.text);
                w.writeEndElement();
                break;
            }
            case TPageItem::Kind::Line: {
                // A line is drawn as one border of an element without thickness, so it can only
                // run across or down. The longer extent decides: 80 wide and 2 high runs across, 0
                // wide and 30 high runs down, and equal extents count as across.
                const bool vertical = std::abs(it.rect.width()) < std::abs(it.rect.height());
                const QString border = QStringLiteral("%1 solid %2").arg(css(it.penWidth), it.color.name());
                style = QStringLiteral("left:%1;top:%2;width:%3;height:0;border-top:%4")
                            .arg(css(r.left()), css(r.top()), css(r.width()), border);
                if (vertical)
                    style = QStringLiteral("left:%1;top:%2;width:0;height:%3;border-left:%4")
                                .arg(css(r.left()), css(r.top()), css(r.height()), border);
                w.writeEmptyElement(QStringLiteral("div"));
                w.writeAttribute(QStringLiteral("class"), QStringLiteral("i"));
                w.writeAttribute(QStringLiteral("style"), style);
                break;
            }
            case TPageItem::Kind::Rect:
            case TPageItem::Kind::RoundRect:
            case TPageItem::Kind::Ellipse:
            case TPageItem::Kind::Fill: {
                // border-box keeps the border inside the given size, so a 40 mm box with a 0.5 mm
                // pen still measures 40 mm. A Fill item gets no border even if it has a pen width.
                if (it.kind != TPageItem::Kind::Fill && it.penWidth > 0)
                    style += QStringLiteral(";box-sizing:border-box;border:%1 solid %2")
                                 .arg(css(it.penWidth), it.color.name());
                // An invalid colour means no background, so whatever lies beneath shows through.
                if (it.fill.isValid()) style += QStringLiteral(";background:%1").arg(it.fill.name());
                if (it.kind == TPageItem::Kind::RoundRect)
                    style += QStringLiteral(";border-radius:%1").arg(css(it.radius));
                if (it.kind == TPageItem::Kind::Ellipse) style += QStringLiteral(";border-radius:50%");
                w.writeEmptyElement(QStringLiteral("div"));
                w.writeAttribute(QStringLiteral("class"), QStringLiteral("i"));
                w.writeAttribute(QStringLiteral("style"), style);
                break;
            }
            case TPageItem::Kind::Image: {
                // The picture is embedded as a base64 data URI, which keeps the export a single
                // file with no image files beside it.
                QByteArray png;
                QBuffer b(&png);
                b.open(QIODevice::WriteOnly);
                it.image.save(&b, "PNG");
                w.writeEmptyElement(QStringLiteral("img"));
                w.writeAttribute(QStringLiteral("class"), QStringLiteral("i"));
                w.writeAttribute(QStringLiteral("style"), style);
                w.writeAttribute(QStringLiteral("alt"), it.element);
                w.writeAttribute(QStringLiteral("src"), QStringLiteral("data:image/png;base64,") +
                                                            QString::fromLatin1(png.toBase64()));
                break;
            }
            case TPageItem::Kind::RichText: {
                // The plain text of the rich text keeps the export well-formed.
                QTextDocument doc;
                doc.setHtml(it.text);
                w.writeStartElement(QStringLiteral("div"));
                w.writeAttribute(QStringLiteral("class"), QStringLiteral("i"));
                // The inline pre-wrap overrides the "pre" of class i, so long paragraphs wrap at
                // the element's width while their line breaks are kept.
                w.writeAttribute(QStringLiteral("style"),
                                 style +
                                     QStringLiteral(";white-space:pre-wrap;font-family:'%1';font-size:%2pt")
                                         .arg(it.font.family())
                                         .arg(it.font.pointSizeF()));
                w.writeCharacters(doc.toPlainText());
                w.writeEndElement();
                break;
            }
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// "1.234,56 €", "-0,75", "12" as a number; false for other texts.
bool germanNumber(const QString& text, double& value, QString& format) {
    // Dots are accepted only as complete groups of three: "1.234" and "1234" match, while "1.23"
    // and the date "31.12.2025" do not and stay text. The euro sign needs exactly one space before
    // it.
    static const QRegularExpression re(
        QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})*|\\d+)(?:,(\\d+))?( €)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    TDecimal d;
    // Rebuilds the number without grouping and with a decimal point: "1.234,56 €" becomes
    // "1234.56".
    QString plain = m.captured(1) + m.captured(2).remove('.');
    if (!m.captured(3).isEmpty()) plain += '.' + m.captured(3);
    if (!TDecimal::Parse(plain, d)) return false;
    value = d.ToDouble();
    // The cell format shows as many decimals as the text had: "1.234,56 €" gives #,##0.00 "€" and
    // "12" gives #,##0. Comma and dot are the fixed symbols of the file format, and the
    // spreadsheet program displays them in the user's locale.
    format = QStringLiteral("#,##0");
    if (!m.captured(3).isEmpty()) format += '.' + QString(m.captured(3).size(), '0');
    if (!m.captured(4).isEmpty()) format += QStringLiteral(" \"€\"");
    return true;
}

void writeXlsx(const TReportPages& pages, const QString& fileName) {
    const QString temp = tempBeside(fileName);
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(temp).constData(), &opt);
    if (!wb) throw writeError(fileName, QStringLiteral("Die Arbeitsmappe kann nicht angelegt werden."));
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Bericht");
    // Columns: the distinct left edges (whole millimetres) of all text items.
    std::map<int, int> columns;
    for (const auto& p : pages.pages)
        for (const auto& it : p.items)
            if (it.kind == TPageItem::Kind::Text && !it.text.isEmpty()) columns[qRound(it.rect.left())] = 0;
    // The map is sorted by left edge, so numbering it in order gives columns from left to right.
    // Edges at 9.8, 10.2 and 55 mm round to the keys 10 and 55, which become columns 0 and 1.
    int c = 0;
    for (auto& [left, index] : columns)
        index = c++;
    std::map<QString, lxw_format*> formats;
    lxw_row_t row = 0;
    for (const auto& p : pages.pages) {
        for (const auto& line : p.Lines()) {
            for (const TPageItem* it : line) {
                // Must round exactly as in the collecting loop above. A key missing there would be
                // inserted here with the value 0 and land in the first column.
                const lxw_col_t col = static_cast<lxw_col_t>(columns[qRound(it->rect.left())]);
                double v;
                QString fmt;
                if (germanNumber(it->text, v, fmt)) {
                    // One workbook format is shared by all cells with the same number format. The
                    // reference points into the map, so the format created below is stored for the
                    // next cell; a new entry starts as null.
                    lxw_format*& f = formats[fmt];
                    if (!f) {
                        f = workbook_add_format(wb);
                        format_set_num_format(f, fmt.toUtf8().constData());
                    }
                    worksheet_write_number(ws, row, col, v, f);
                } else {
                    worksheet_write_string(ws, row, col, it->text.toUtf8().constData(), nullptr);
                }
            }
            ++row;
        }
        ++row; // an empty row between pages
    }
    // This writes the file and also frees the workbook with its sheet and formats, even on an
    // error. None of these pointers may be used afterwards.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw DateiNichtGeschrieben(fileName, QString::fromUtf8(lxw_strerror(err)));
    }
    moveOver(temp, fileName);
}

// False when the conversion was cancelled through `warten`.
bool writeRtf(const TReportPages& pages, const QString& fileName, const TOfficeWarten& warten) {
    const QString office = ReportOfficeProgram();
    if (office.isEmpty())
        throw EReportError(
            QStringLiteral("Für den RTF-Export wird LibreOffice Writer benötigt; das Programm „soffice“ "
                           "wurde nicht gefunden. Die Datei %1 wurde nicht geschrieben.")
                .arg(fileName));
    // Holds the ODF file, the LibreOffice profile and the result, and is deleted when the function
    // is left. The RTF therefore has to be read before returning.
    QTemporaryDir work;
    if (!work.isValid()) throw writeError(fileName, QStringLiteral("Kein temporärer Ordner."));
    // The pages' lines as an ODF text document, one page per report page.
    QTextDocument doc;
    QTextCursor cur(&doc);
    // A new QTextDocument already contains one empty block. The first line takes it over, since
    // inserting a block there would leave an empty paragraph at the top.
    bool firstBlock = true;
    for (int p = 0; p < pages.PageCount(); ++p) {
        bool firstOfPage = true;
        const TReportPage page = pages.pages[p];
        for (const auto& line : page.Lines()) {
            QTextBlockFormat bf;
            // Only the first line of a page carries the break, and the first page has none, which
            // would otherwise risk a blank page in front.
            if (firstOfPage && p > 0) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            if (firstBlock)
                cur.setBlockFormat(bf);
            else
                cur.insertBlock(bf);
            firstBlock = firstOfPage = false;
            for (size_t i = 0; i < line.size(); ++i) {
                QTextCharFormat cf;
                cf.setFont(line[i]->font);
                if (i > 0) cur.insertText(QStringLiteral("\t"));
                cur.insertText(line[i]->text, cf);
            }
        }
    }
    const QString odt = work.filePath(QStringLiteral("bericht.odt"));
    QTextDocumentWriter writer(odt, "odf");
    if (!writer.write(&doc))
        throw writeError(fileName, QStringLiteral("Das ODF-Dokument kann nicht erstellt werden."));
    QProcess proc;
    proc.setProgram(office);
    // The private profile keeps this run independent of a LibreOffice the user already has open,
    // which could otherwise take over the call or hold the profile lock. work.path() is absolute,
    // so the URL gets its third slash from it.
    proc.setArguments(
        {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profil")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("rtf"),
         QStringLiteral("--outdir"), work.path(), odt});
    // A process group of its own: a cancel ends LibreOffice with the processes it starts itself.
    proc.setChildProcessModifier([] { ::setpgid(0, 0); });
    proc.start();
    // No time limit: LibreOffice takes what it needs on a slow or busy PC.
    if (warten && !warten(proc)) {
        // The negative id addresses the whole process group created by setpgid. The check for a
        // positive id matters because processId() is 0 without a running process, and kill(0)
        // would hit this program's own group.
        if (proc.state() != QProcess::NotRunning && proc.processId() > 0)
            ::kill(-static_cast<pid_t>(proc.processId()), SIGKILL);
        // Collects the ended process before proc and the working folder are destroyed.
        proc.waitForFinished(-1);
        return false;
    }
    // Does all the waiting when no callback was given, and returns at once if the process has
    // already ended.
    proc.waitForFinished(-1);
    // The FailedToStart test is needed on its own, because a process that never started still
    // reports NormalExit and exit code 0.
    if (proc.error() == QProcess::FailedToStart || proc.exitStatus() != QProcess::NormalExit ||
        proc.exitCode() != 0) {
        throw EReportError(
            QStringLiteral("LibreOffice konnte den Bericht nicht nach RTF umwandeln. Die Datei %1 wurde "
                           "nicht geschrieben.")
                .arg(fileName));
    }
    // LibreOffice names its output after the input file, so this name must keep the same stem as
    // "bericht.odt". A missing file is reported even if the exit code was 0.
    QFile rtf(work.filePath(QStringLiteral("bericht.rtf")));
    if (!rtf.open(QIODevice::ReadOnly))
        throw EReportError(
            QStringLiteral("LibreOffice hat keine RTF-Datei erzeugt. Die Datei %1 wurde nicht geschrieben.")
                .arg(fileName));
    saveBytes(fileName, rtf.readAll());
    return true;
}

} // namespace

// A path set in the environment takes precedence over the search in PATH. If it is not executable
// the result is empty, with no fallback to PATH, and writeRtf then refuses the export.
QString ReportOfficeProgram() {
    const QString env = qEnvironmentVariable("TARVION_SOFFICE");
    if (!env.isEmpty()) return QFileInfo(env).isExecutable() ? env : QString();
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Case is ignored, and format stays untouched when false is returned. The ".xhtml.htm" test must
// come before ".htm", since "liste.xhtml.htm" ends in both and would otherwise become plain HTML.
bool ExportFormatOf(const QString& fileName, TExportFormat& format) {
    const QString n = fileName.toLower();
    if (n.endsWith(QLatin1String(".pdf")))
        format = TExportFormat::Pdf;
    else if (n.endsWith(QLatin1String(".rtf")))
        format = TExportFormat::Rtf;
    else if (n.endsWith(QLatin1String(".xhtml.htm")) || n.endsWith(QLatin1String(".xhtml")))
        format = TExportFormat::Xhtml;
    else if (n.endsWith(QLatin1String(".htm")) || n.endsWith(QLatin1String(".html")))
        format = TExportFormat::Html;
    else if (n.endsWith(QLatin1String(".txt")))
        format = TExportFormat::Text;
    else if (n.endsWith(QLatin1String(".xlsx")))
        format = TExportFormat::Xlsx;
    else if (n.endsWith(QLatin1String(".jpg")) || n.endsWith(QLatin1String(".jpeg")))
        format = TExportFormat::Jpeg;
    else
        return false;
    return true;
}

// Returns the names of the files written. A cancelled RTF conversion gives an empty list rather
// than an exception, as does a JPEG export without pages. fortschritt is used only for PDF and
// warten only for RTF.
QStringList ExportReportPages(const TReportPages& pages, TExportFormat format, const QString& fileName,
                              const TSeitenFortschritt& fortschritt, const TOfficeWarten& warten) {
    switch (format) {
    case TExportFormat::Pdf:
        WriteReportPdf(pages, fileName, false, fortschritt);
        return {fileName};
    case TExportFormat::Rtf:
        if (!writeRtf(pages, fileName, warten)) return {};
        return {fileName};
    case TExportFormat::Html:
    case TExportFormat::Xhtml:
        saveBytes(fileName, markup(pages, format == TExportFormat::Xhtml));
        return {fileName};
    case TExportFormat::Text: {
        QString text = pages.Text();
        // Lines end in CR LF, including the last: "A\nB" is saved as "A\r\nB\r\n".
        text.replace('\n', QStringLiteral("\r\n"));
        saveBytes(fileName, text.toUtf8() + "\r\n");
        return {fileName};
    }
    case TExportFormat::Xlsx:
        writeXlsx(pages, fileName);
        return {fileName};
    case TExportFormat::Jpeg: {
        const QStringList names = ExportFileNames(pages.PageCount(), format, fileName);
        QStringList files;
        // Pages are saved one after another, so a failure on page 3 leaves pages 1 and 2 already
        // replaced. Each image is encoded in memory first, so an encoding error does not touch
        // that page's file.
        for (int i = 0; i < pages.PageCount(); ++i) {
            const QString& name = names[i];
            QByteArray jpg;
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            if (!RenderReportPage(pages, i, 150).save(&b, "JPEG", 90))
                throw writeError(name, QStringLiteral("JPEG"));
            saveBytes(name, jpg);
            files << name;
        }
        return files;
    }
    }
    return {};
}

// The JPEG export takes its names from here, so a caller can learn beforehand which files will be
// written. Two pages and "Liste.jpg" give "Liste-1.jpg" and "Liste-2.jpg"; other formats give the
// name unchanged.
QStringList ExportFileNames(int pageCount, TExportFormat format, const QString& fileName) {
    if (format != TExportFormat::Jpeg) return {fileName};
    const QString ext = QFileInfo(fileName).suffix();
    QStringList names;
    for (int i = 1; i <= pageCount; ++i)
        names << numberedName(fileName, i, ext);
    return names;
}

// Finds numbered pages beyond the current count, such as those left by a longer export to the same
// name. It only lists them and stops at the first gap: with 3 pages and files 4, 5 and 7 present,
// it returns 4 and 5.
QStringList SurplusExportPages(int pageCount, TExportFormat format, const QString& fileName) {
    QStringList names;
    if (format != TExportFormat::Jpeg) return names;
    const QString ext = QFileInfo(fileName).suffix();
    for (int i = pageCount + 1; QFileInfo::exists(numberedName(fileName, i, ext)); ++i)
        names << numberedName(fileName, i, ext);
    return names;
}
