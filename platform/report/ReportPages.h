#pragma once
// The generated pages: per page the positioned items, each with the name of the element it came
// from. Preview, printing, every export and the text search use the same pages.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

struct TPageItem {
    enum class Kind { Text, Line, Rect, RoundRect, Ellipse, Image, RichText, Fill };
    Kind kind = Kind::Text;
    QString element; // name of the template element (may be empty)
    QString band;    // name of the band
    QRectF rect;     // millimetres from the page's top left corner
    QString text;    // Text: one line; RichText: HTML
    QFont font;
    QColor color = Qt::black;
    QColor fill; // Rect/RoundRect/Ellipse/Fill: invalid = none
    Qt::Alignment alignment = Qt::AlignLeft;
    double penWidth = 0.2; // mm
    double radius = 0;     // RoundRect
    QImage image;          // Image
};

struct TReportPage {
    std::vector<TPageItem> items;
    // The text items grouped into lines (same top within 0.5 mm), top to bottom, left to right.
    std::vector<std::vector<const TPageItem*>> Lines() const;
    // The text of the page, line items in reading order joined by line breaks.
    QString Text() const;
    bool Contains(const QString& text, Qt::CaseSensitivity cs) const;
};

class TReportPages {
public:
    QString title;
    double pageWidth = 210, pageHeight = 297; // mm
    std::vector<TReportPage> pages;

    int PageCount() const { return static_cast<int>(pages.size()); }
    // Pages (1-based) that contain `text`.
    QList<int> Search(const QString& text, Qt::CaseSensitivity cs) const;
    // Every page's text, pages separated by form feeds.
    QString Text() const;
};

// Paints one page onto any device: `dpi` device units per inch (the caller may scale the painter
// further, e.g. for zoom). The page's top left corner is painted at `origin` (device units).
void PaintReportPage(QPainter& p, const TReportPage& page, double dpi, QPointF origin = {});

// Text layout at the fixed reference resolution that decides line breaks and band heights.
namespace ReportMetrics {
constexpr double ReferenceDpi = 600;
// Height of one line of `font`, in mm.
double LineHeight(const QFont& font);
// Width of `text` in one line, in mm.
double TextWidth(const QFont& font, const QString& text);
// Breaks `text` (CR, LF, CR LF, LF CR) into lines; with `wrap` also at the width (mm).
QStringList BreakLines(const QFont& font, const QString& text, double width, bool wrap);
// Height (mm) of rich text laid out at `width` mm.
double RichTextHeight(const QFont& font, const QString& html, double width);
} // namespace ReportMetrics
