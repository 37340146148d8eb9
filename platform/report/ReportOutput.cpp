#include "platform/report/ReportOutput.h"

#include "platform/report/ReportPdf.h"
#include "platform/report/ReportValue.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <dlfcn.h>
#include <malloc.h>
#include <mutex>
#include <zlib.h>

namespace {

// QPdfWriter compresses every page through two buffers of 10 MB. By default glibc takes such blocks
// from the system and gives them back at once, so each page pays for fresh pages and a TLB flush of
// every thread. Blocks up to 32 MB stay in the heap (as glibc's own adjustment ends up doing), and
// up to 64 MB free at its top are kept.
void keepLargeBlocksInHeap() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
}

// Set while a report's PDF is written on this thread (see deflateInit_ below).
thread_local bool t_pdfSchreiben = false;

struct TPdfSchreiben {
    TPdfSchreiben() { t_pdfSchreiben = true; }
    ~TPdfSchreiben() { t_pdfSchreiben = false; }
};

} // namespace

// QPdfWriter deflates every page's content at zlib's default level (6), which has no setting. The
// report pages are text positions that level 1 packs in a quarter of the time, the file about 40 %
// larger. While a report's PDF is written here, the default level asks for level 1; every other
// caller gets zlib as it is. Exported, so that it stands before zlib's for Qt's libraries.
extern "C" __attribute__((visibility("default"))) int deflateInit_(z_streamp strm, int level,
                                                                   const char* version, int streamSize) {
    using Fn = int (*)(z_streamp, int, const char*, int);
    static const auto echt = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "deflateInit_"));
    if (!echt) return Z_VERSION_ERROR;
    if (t_pdfSchreiben && level == Z_DEFAULT_COMPRESSION) level = Z_BEST_SPEED;
    return echt(strm, level, version, streamSize);
}

QPageLayout ReportPageLayout(const TReportPages& pages) {
    const bool landscape = pages.pageWidth > pages.pageHeight;
    const QSizeF portrait =
        landscape ? QSizeF(pages.pageHeight, pages.pageWidth) : QSizeF(pages.pageWidth, pages.pageHeight);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void PaintReportPages(const TReportPages& pages, QPagedPaintDevice& device, int from, int to,
                      const TSeitenFortschritt& fortschritt) {
    from = std::max(from, 1);
    to = std::min(to, pages.PageCount());
    QPainter p;
    if (!p.begin(&device)) throw EReportError(QStringLiteral("Das Ausgabegerät kann nicht geöffnet werden."));
    // The painter starts at the paintable area; the pages are laid out from the paper's corner.
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QPointF origin(-paint.left(), -paint.top());
    TReportTextCache texts;
    for (int i = from; i <= to; ++i) {
        if (i > from) device.newPage();
        PaintReportPage(p, pages.pages[i - 1], device.logicalDpiX(), origin, &texts);
        if (fortschritt) fortschritt(i - from + 1, to - from + 1);
    }
    p.end();
}

void WriteReportPdf(const TReportPages& pages, const QString& fileName, bool bMitMaler,
                    const TSeitenFortschritt& fortschritt) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) throw DateiNichtGeschrieben(fileName, file.errorString());
    if (!bMitMaler) {
        if (const std::optional<QByteArray> pdf = ReportPdfDirekt(pages, fortschritt)) {
            if (file.write(*pdf) != pdf->size() || !file.commit())
                throw DateiNichtGeschrieben(fileName, file.errorString());
            return;
        }
    }
    keepLargeBlocksInHeap();
    {
        QPdfWriter w(&file);
        w.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        w.setTitle(pages.title);
        w.setCreator(QStringLiteral("Tarvion"));
        w.setResolution(1200);
        w.setPageLayout(ReportPageLayout(pages));
        if (pages.PageCount() == 0) {
            // An empty report is still one (empty) page.
            QPainter p(&w);
            p.end();
        } else {
            const TPdfSchreiben schnell;
            PaintReportPages(pages, w, 1, pages.PageCount(), fortschritt);
        }
    }
    if (!file.commit()) throw DateiNichtGeschrieben(fileName, file.errorString());
}

QImage RenderReportPage(const TReportPages& pages, int pageIndex, double dpi) {
    const int w = qRound(pages.pageWidth * dpi / 25.4);
    const int h = qRound(pages.pageHeight * dpi / 25.4);
    QImage img(w, h, QImage::Format_RGB32);
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintReportPage(p, pages.pages.at(pageIndex), img.logicalDpiX());
    p.end();
    return img;
}

QStringList WriteReportPng(const TReportPages& pages, const QString& fileName, double dpi) {
    QString base = fileName;
    if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) base.chop(4);
    QStringList files;
    for (int i = 0; i < pages.PageCount(); ++i) {
        const QString name = QStringLiteral("%1-%2.png").arg(base).arg(i + 1);
        QSaveFile f(name);
        if (!f.open(QIODevice::WriteOnly)) throw DateiNichtGeschrieben(name, f.errorString());
        if (!RenderReportPage(pages, i, dpi).save(&f, "PNG"))
            throw DateiNichtGeschrieben(name, f.errorString());
        if (!f.commit()) throw DateiNichtGeschrieben(name, f.errorString());
        files << name;
    }
    return files;
}
