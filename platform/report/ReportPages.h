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
#include <memory>
#include <vector>

struct TPageItem {
    TPageItem() = default;
    TPageItem(const TPageItem&) = default;
    TPageItem& operator=(const TPageItem&) = default;
    // Moves do not throw (QFont has no move constructor and is copied, which cannot fail), so that
    // vectors of items move them when they grow.
    TPageItem(TPageItem&&) noexcept = default;
    TPageItem& operator=(TPageItem&&) noexcept = default;

    enum class Kind { Text, Line, Rect, RoundRect, Ellipse, Image, RichText, Fill };
    Kind kind = Kind::Text;
    QString element; // name of the template element (may be empty)
    QString band;    // name of the band
    QRectF rect;     // millimetres from the page's top left corner
    QString text;    // Text: one line; RichText: HTML
    QFont font;
    QColor color = QColorConstants::Black;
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

// The pages of a report, kept compact: each finished page is encoded once (fonts, images and names
// in shared tables), the encodings spill to a temporary file past a few megabytes, and only a few
// decoded pages are held. Memory does not grow with the page count. Access gives a page by value.
class TReportPageList {
public:
    TReportPageList();
    ~TReportPageList();
    TReportPageList(const TReportPageList&) = delete;
    TReportPageList& operator=(const TReportPageList&) = delete;

    size_t size() const;
    bool empty() const { return size() == 0; }
    TReportPage operator[](size_t i) const { return at(i); }
    TReportPage at(size_t i) const;
    TReportPage front() const { return at(0); }
    TReportPage back() const { return at(size() - 1); }
    void push_back(const TReportPage& page);

    // The text of item `item` of page `page` is `caption` and the page count ("n von m" with
    // `ofCount`), known only when every page is in.
    void AddPageCountSlot(int page, int item, const QString& caption, bool ofCount);

    class const_iterator {
    public:
        const_iterator(const TReportPageList* l, size_t i) : m_l(l), m_i(i) {}
        TReportPage operator*() const { return m_l->at(m_i); }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const TReportPageList* m_l;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Store;
    std::unique_ptr<Store> d;
};

class TReportPages {
public:
    QString title;
    double pageWidth = 210, pageHeight = 297; // mm
    TReportPageList pages;

    int PageCount() const { return static_cast<int>(pages.size()); }
    // Pages (1-based) that contain `text`.
    QList<int> Search(const QString& text, Qt::CaseSensitivity cs) const;
    // Every page's text, pages separated by form feeds.
    QString Text() const;
};

// The text lines of a painting run, each laid out and shaped once per (text, painter font,
// alignment) and drawn from the cache wherever it recurs. Bounded: emptied when full. Belongs to one
// paint device.
class TReportTextCache {
public:
    TReportTextCache();
    ~TReportTextCache();
    TReportTextCache(const TReportTextCache&) = delete;
    TReportTextCache& operator=(const TReportTextCache&) = delete;

    // Draws `text` with the painter's font and pen as p.drawText(r, a | Qt::AlignTop |
    // Qt::TextSingleLine | Qt::TextDontClip, text) does, `a` being one horizontal alignment (left,
    // right or centre). False, with nothing drawn, for text that call would lay out differently.
    bool Draw(QPainter& p, const QRectF& r, Qt::Alignment a, const QString& text);
    size_t size() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Paints one page onto any device: `dpi` device units per inch (the caller may scale the painter
// further, e.g. for zoom). The page's top left corner is painted at `origin` (device units). With
// `texts` the text lines are drawn through that cache (kept across the pages of one device).
void PaintReportPage(QPainter& p, const TReportPage& page, double dpi, QPointF origin = {},
                     TReportTextCache* texts = nullptr);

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
