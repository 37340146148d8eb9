#include "platform/report/ReportPages.h"

#include "platform/report/ReportValue.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPaintDevice>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <list>

namespace {

// The device whose metrics decide line breaks and heights, whatever the output.
QImage& referenceDevice() {
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        const int dpm = qRound(ReportMetrics::ReferenceDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

constexpr double pxToMm(double px) {
    return px * 25.4 / ReportMetrics::ReferenceDpi;
}
constexpr double mmToPx(double mm) {
    return mm * ReportMetrics::ReferenceDpi / 25.4;
}

QStringList splitBreaks(const QString& text) {
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return {text};
    QStringList out;
    QString cur;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            const QChar other = c == '\r' ? QChar('\n') : QChar('\r');
            if (i + 1 < text.size() && text[i + 1] == other) ++i;
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// The reference metrics of the few fonts a report uses, each looked up once.
const QFontMetricsF& referenceMetrics(const QFont& font) {
    thread_local std::vector<std::pair<QFont, QFontMetricsF>> cache;
    thread_local size_t last = 0;
    if (last < cache.size() && cache[last].first.isCopyOf(font)) return cache[last].second;
    if (last < cache.size() && cache[last].first == font) return cache[last].second;
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].first == font) {
            last = i;
            return cache[i].second;
        }
    if (cache.size() >= 32) cache.erase(cache.begin());
    cache.emplace_back(font, QFontMetricsF(font, &referenceDevice()));
    last = cache.size() - 1;
    return cache.back().second;
}

} // namespace

double ReportMetrics::LineHeight(const QFont& font) {
    return pxToMm(referenceMetrics(font).height());
}

double ReportMetrics::TextWidth(const QFont& font, const QString& text) {
    return pxToMm(referenceMetrics(font).horizontalAdvance(text));
}

namespace {

// Text whose width decides alone whether it fits one line: no characters that break, tab, hyphenate
// or stand for objects.
bool plainLine(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0xad || u == 0x200b || u == 0x2028 || u == 0x2029 ||
            u == 0xfffc)
            return false;
    }
    return true;
}

} // namespace

QStringList ReportMetrics::BreakLines(const QFont& font, const QString& text, double width, bool wrap) {
    const QStringList paragraphs = splitBreaks(text);
    if (!wrap) return paragraphs;
    QStringList out;
    const double w = mmToPx(width);
    for (const QString& para : paragraphs) {
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        // A paragraph narrower than the width by a line's height (more than any glyph overhangs) stays
        // one line, as the layout below would keep it.
        const QFontMetricsF& fm = referenceMetrics(font);
        if (plainLine(para) && fm.horizontalAdvance(para) <= w - fm.height()) {
            QString s = para;
            while (s.endsWith(' '))
                s.chop(1);
            out << s;
            continue;
        }
        QTextLayout layout(para, font, &referenceDevice());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(w);
            QString s = para.mid(line.textStart(), line.textLength());
            while (s.endsWith(' '))
                s.chop(1);
            out << s;
        }
        layout.endLayout();
    }
    return out;
}

double ReportMetrics::RichTextHeight(const QFont& font, const QString& html, double width) {
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&referenceDevice());
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(mmToPx(width));
    return pxToMm(doc.size().height());
}

// ---- page list -------------------------------------------------------------------------------------

struct TReportPageList::Store {
    // Encoded pages stay in memory up to this size; past it they go to a temporary file.
    static constexpr qint64 MemoryLimit = 8 << 20;
    // Decoded pages kept for repeated access (preview, page-wise export).
    static constexpr size_t CachedPages = 6;

    struct Slot {
        int item;
        QString caption;
        bool ofCount;
    };

    mutable QMutex mutex;
    std::vector<QByteArray> memory; // encoded pages while no file is used
    std::unique_ptr<QTemporaryFile> file;
    std::vector<qint64> offsets; // in the file, one past the last page at the end
    qint64 memoryBytes = 0;
    size_t count = 0;
    std::vector<QFont> fonts;
    std::vector<QImage> images;
    QHash<qint64, int> imageIndex;
    QStringList names;
    QHash<QString, int> nameIndex;
    std::vector<std::vector<Slot>> countSlots; // by page
    mutable std::list<std::pair<size_t, TReportPage>> cache;

    int lastFont = -1;
    int font(const QFont& f) {
        // Items share the fonts of their elements: copies are found before fonts are compared.
        if (lastFont >= 0 && fonts[lastFont].isCopyOf(f)) return lastFont;
        for (size_t i = fonts.size(); i-- > 0;)
            if (fonts[i].isCopyOf(f)) return lastFont = static_cast<int>(i);
        if (lastFont >= 0 && fonts[lastFont] == f) return lastFont;
        for (size_t i = fonts.size(); i-- > 0;)
            if (fonts[i] == f) return lastFont = static_cast<int>(i);
        fonts.push_back(f);
        return lastFont = static_cast<int>(fonts.size()) - 1;
    }
    int image(const QImage& img) {
        if (img.isNull()) return -1;
        const auto it = imageIndex.constFind(img.cacheKey());
        if (it != imageIndex.constEnd()) return *it;
        images.push_back(img);
        const int i = static_cast<int>(images.size()) - 1;
        imageIndex.insert(img.cacheKey(), i);
        return i;
    }
    // Names recur as the same shared text. A text on the heap that `names` shares neither moves nor
    // changes while `names` holds it: where its characters are and its length name it.
    struct NameMemo {
        const QChar* data = nullptr;
        qsizetype size = -1;
        int index = -1;
    };
    std::array<NameMemo, 64> nameMemo;
    int name(const QString& s) {
        if (!s.data_ptr().isMutable()) return nameSlot(s);
        NameMemo& m = nameMemo[(reinterpret_cast<quintptr>(s.constData()) >> 4) % nameMemo.size()];
        if (m.data == s.constData() && m.size == s.size()) return m.index;
        const int i = nameSlot(s);
        if (names.at(i).constData() == s.constData()) m = {s.constData(), s.size(), i};
        return i;
    }
    int nameSlot(const QString& s) {
        const auto it = nameIndex.constFind(s);
        if (it != nameIndex.constEnd()) return *it;
        names << s;
        nameIndex.insert(s, static_cast<int>(names.size()) - 1);
        return static_cast<int>(names.size()) - 1;
    }
    // One item as it is stored, followed by its text (UTF-16).
    struct Packed {
        double x, y, w, h, penWidth, radius;
        qint32 element, band, font, image, alignment, textLength;
        quint32 color, fill;
        quint8 kind, colorValid, fillValid;
    };

    // The last colour encoded: items mostly share it.
    struct ColorMemo {
        QColor color;
        quint32 rgba = 0;
        bool set = false;
        quint32 of(const QColor& c) {
            if (!set || std::memcmp(&c, &color, sizeof c) != 0) {
                color = c;
                rgba = c.rgba();
                set = true;
            }
            return rgba;
        }
    } textColor, fillColor;

    QByteArray encode(const TReportPage& page) {
        qsizetype size = sizeof(quint32);
        for (const TPageItem& it : page.items)
            size += sizeof(Packed) + it.text.size() * sizeof(QChar);
        QByteArray buf(size, Qt::Uninitialized);
        char* w = buf.data();
        const quint32 n = static_cast<quint32>(page.items.size());
        std::memcpy(w, &n, sizeof n);
        w += sizeof n;
        for (const TPageItem& it : page.items) {
            Packed pk{};
            pk.x = it.rect.x();
            pk.y = it.rect.y();
            pk.w = it.rect.width();
            pk.h = it.rect.height();
            pk.penWidth = it.penWidth;
            pk.radius = it.radius;
            pk.element = name(it.element);
            pk.band = name(it.band);
            pk.font = font(it.font);
            pk.image = image(it.image);
            pk.alignment = it.alignment.toInt();
            pk.textLength = static_cast<qint32>(it.text.size());
            pk.colorValid = it.color.isValid();
            pk.color = it.color.isValid() ? textColor.of(it.color) : 0;
            pk.fillValid = it.fill.isValid();
            pk.fill = it.fill.isValid() ? fillColor.of(it.fill) : 0;
            pk.kind = static_cast<quint8>(it.kind);
            std::memcpy(w, &pk, sizeof pk);
            w += sizeof pk;
            std::memcpy(w, it.text.constData(), it.text.size() * sizeof(QChar));
            w += it.text.size() * sizeof(QChar);
        }
        return buf;
    }

    TReportPage decode(const QByteArray& buf) const {
        const auto bad = [] {
            return EReportError(QStringLiteral("Die Seiten des Berichts konnten nicht gelesen werden."));
        };
        TReportPage page;
        const char* r = buf.constData();
        const char* const end = r + buf.size();
        quint32 n = 0;
        if (end - r < static_cast<qsizetype>(sizeof n)) throw bad();
        std::memcpy(&n, r, sizeof n);
        r += sizeof n;
        page.items.resize(n);
        for (TPageItem& it : page.items) {
            Packed pk;
            if (end - r < static_cast<qsizetype>(sizeof pk)) throw bad();
            std::memcpy(&pk, r, sizeof pk);
            r += sizeof pk;
            const qsizetype bytes = qsizetype(pk.textLength) * qsizetype(sizeof(QChar));
            if (pk.textLength < 0 || end - r < bytes) throw bad();
            it.text = QString(reinterpret_cast<const QChar*>(r), pk.textLength);
            r += bytes;
            it.kind = static_cast<TPageItem::Kind>(pk.kind);
            it.element = names.at(pk.element);
            it.band = names.at(pk.band);
            it.rect = QRectF(pk.x, pk.y, pk.w, pk.h);
            it.font = fonts.at(pk.font);
            it.color = pk.colorValid ? QColor::fromRgba(pk.color) : QColor();
            it.fill = pk.fillValid ? QColor::fromRgba(pk.fill) : QColor();
            it.alignment = Qt::Alignment::fromInt(pk.alignment);
            it.penWidth = pk.penWidth;
            it.radius = pk.radius;
            if (pk.image >= 0) it.image = images.at(pk.image);
        }
        return page;
    }

    QByteArray encoded(size_t i) const {
        if (!file) return memory[i];
        file->seek(offsets[i]);
        const QByteArray buf = file->read(offsets[i + 1] - offsets[i]);
        if (buf.size() != offsets[i + 1] - offsets[i])
            throw EReportError(QStringLiteral("Die Seiten des Berichts konnten nicht gelesen werden."));
        return buf;
    }

    void append(QByteArray buf) {
        memoryBytes += buf.size();
        if (!file && memoryBytes > MemoryLimit) {
            file = std::make_unique<QTemporaryFile>();
            if (!file->open())
                throw EReportError(QStringLiteral("Für die Seiten des Berichts fehlt eine temporäre Datei."));
            offsets.assign(1, 0);
            for (const QByteArray& b : memory) {
                file->write(b);
                offsets.push_back(offsets.back() + b.size());
            }
            memory.clear();
            memory.shrink_to_fit();
        }
        if (file) {
            file->seek(offsets.back());
            if (file->write(buf) != buf.size())
                throw EReportError(
                    QStringLiteral("Die Seiten des Berichts konnten nicht geschrieben werden."));
            offsets.push_back(offsets.back() + buf.size());
        } else {
            memory.push_back(std::move(buf));
        }
        ++count;
    }
};

TReportPageList::TReportPageList() : d(std::make_unique<Store>()) {}
TReportPageList::~TReportPageList() = default;

size_t TReportPageList::size() const {
    QMutexLocker lock(&d->mutex);
    return d->count;
}

void TReportPageList::push_back(const TReportPage& page) {
    QMutexLocker lock(&d->mutex);
    d->append(d->encode(page));
}

void TReportPageList::AddPageCountSlot(int page, int item, const QString& caption, bool ofCount) {
    QMutexLocker lock(&d->mutex);
    if (d->countSlots.size() <= static_cast<size_t>(page)) d->countSlots.resize(page + 1);
    d->countSlots[page].push_back({item, caption, ofCount});
}

TReportPage TReportPageList::at(size_t i) const {
    QMutexLocker lock(&d->mutex);
    if (i >= d->count) throw std::out_of_range("TReportPageList::at");
    TReportPage page;
    auto hit = std::find_if(d->cache.begin(), d->cache.end(), [i](const auto& e) { return e.first == i; });
    if (hit != d->cache.end()) {
        d->cache.splice(d->cache.begin(), d->cache, hit);
        page = d->cache.front().second;
    } else {
        page = d->decode(d->encoded(i));
        d->cache.emplace_front(i, page);
        if (d->cache.size() > Store::CachedPages) d->cache.pop_back();
    }
    if (i < d->countSlots.size()) {
        const QString m = QString::number(d->count);
        for (const Store::Slot& s : d->countSlots[i])
            if (s.item >= 0 && s.item < static_cast<int>(page.items.size()))
                page.items[s.item].text =
                    s.ofCount ? s.caption + QString::number(i + 1) + QStringLiteral(" von ") + m
                              : s.caption + m;
    }
    return page;
}

// ---- pages -----------------------------------------------------------------------------------------

std::vector<std::vector<const TPageItem*>> TReportPage::Lines() const {
    std::vector<const TPageItem*> texts;
    for (const auto& it : items)
        if (it.kind == TPageItem::Kind::Text && !it.text.isEmpty()) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const TPageItem* a, const TPageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    std::vector<std::vector<const TPageItem*>> lines;
    double lineTop = -1000;
    for (const TPageItem* it : texts) {
        if (std::abs(it->rect.top() - lineTop) > 0.5) {
            lines.emplace_back();
            lineTop = it->rect.top();
        }
        lines.back().push_back(it);
    }
    return lines;
}

QString TReportPage::Text() const {
    QStringList out;
    for (const auto& line : Lines()) {
        QStringList parts;
        for (const TPageItem* it : line)
            parts << it->text;
        out << parts.join(' ');
    }
    return out.join('\n');
}

bool TReportPage::Contains(const QString& text, Qt::CaseSensitivity cs) const {
    if (text.isEmpty()) return false;
    for (const auto& it : items)
        if (it.kind == TPageItem::Kind::Text && it.text.contains(text, cs)) return true;
    return Text().contains(text, cs);
}

QList<int> TReportPages::Search(const QString& text, Qt::CaseSensitivity cs) const {
    QList<int> hits;
    for (int i = 0; i < PageCount(); ++i)
        if (pages.at(i).Contains(text, cs)) hits << i + 1;
    return hits;
}

QString TReportPages::Text() const {
    QStringList parts;
    for (const auto& p : pages)
        parts << p.Text();
    return parts.join('\f');
}

// ---- painting --------------------------------------------------------------------------------------

struct TReportTextCache::Data {
    static constexpr int Capacity = 4096;

    struct Key {
        int font;
        int align;
        QString text;
        bool operator==(const Key& o) const { return font == o.font && align == o.align && text == o.text; }
    };
    friend size_t qHash(const Key& k, size_t seed = 0) noexcept {
        return qHashMulti(seed, k.font, k.align, k.text);
    }

    const QPaintDevice* device = nullptr;
    std::vector<QFont> fonts; // painter fonts seen, resolved for the device
    QFont lastFont;
    int lastSlot = -1;
    QHash<Key, std::shared_ptr<QTextLayout>> layouts;

    int fontSlot(const QFont& f) {
        if (lastSlot >= 0 && f == lastFont) return lastSlot;
        int slot = -1;
        for (size_t i = 0; i < fonts.size() && slot < 0; ++i)
            if (fonts[i] == f) slot = static_cast<int>(i);
        if (slot < 0) {
            fonts.push_back(f);
            slot = static_cast<int>(fonts.size()) - 1;
        }
        lastFont = f;
        lastSlot = slot;
        return slot;
    }

    // Text that the painter's single-line layout takes as it stands: no characters it replaces,
    // no length variants, no spaces at either end (their width counts differently per alignment).
    static bool plain(const QString& text) {
        if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u == 0x9c || u == 0x2028 || u == 0x2029 || c.isSpace() && u != ' ') return false;
            if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) return false;
        }
        return true;
    }
};

TReportTextCache::TReportTextCache() : d(std::make_unique<Data>()) {}
TReportTextCache::~TReportTextCache() = default;

size_t TReportTextCache::size() const {
    return d->layouts.size();
}

bool TReportTextCache::Draw(QPainter& p, const QRectF& r, Qt::Alignment a, const QString& text) {
    const QFont font = p.font();
    if (a != Qt::AlignLeft && a != Qt::AlignRight && a != Qt::AlignHCenter) return false;
    const Qt::LayoutDirection dir = p.layoutDirection();
    if (dir == Qt::RightToLeft || p.pen().style() == Qt::NoPen) return false;
    if (font.underline() || font.overline() || font.strikeOut() || !Data::plain(text)) return false;
    if (p.device() != d->device) {
        d->layouts.clear();
        d->fonts.clear();
        d->lastSlot = -1;
        d->device = p.device();
    }
    Data::Key key{d->fontSlot(font), static_cast<int>(a) | dir << 8, text};
    auto it = d->layouts.constFind(key);
    if (it == d->layouts.constEnd()) {
        if (d->layouts.size() >= Data::Capacity) d->layouts.clear();
        // As the painter lays out one line: unwrapped, in its direction, aligned later, at the top.
        auto layout = std::make_shared<QTextLayout>(text, font);
        QTextOption opt;
        opt.setTextDirection(dir);
        opt.setAlignment(Qt::AlignLeft);
        layout->setTextOption(opt);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        const bool single = line.isValid() && !layout->createLine().isValid();
        layout->endLayout();
        if (!single) return false;
        it = d->layouts.insert(std::move(key), std::move(layout));
    }
    const QTextLine line = (*it)->lineAt(0);
    double xoff = 0;
    if (a == Qt::AlignRight)
        xoff = r.width() - line.horizontalAdvance();
    else if (a == Qt::AlignHCenter)
        xoff = (r.width() - line.horizontalAdvance()) / 2;
    line.draw(&p, QPointF(r.x() + xoff, r.y()));
    return true;
}

void PaintReportPage(QPainter& p, const TReportPage& page, double dpi, QPointF origin,
                     TReportTextCache* texts) {
    const double k = dpi / 25.4;
    auto dev = [&](const QRectF& r) {
        return QRectF(origin.x() + r.left() * k, origin.y() + r.top() * k, r.width() * k, r.height() * k);
    };
    const double deviceDpi = p.device() ? p.device()->logicalDpiY() : 96;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The painter resolves a font anew on every setFont: set it only when it changes.
    QFont itemFont, paintFont;
    bool fontSet = false;
    // Likewise the pen of the texts.
    QColor textColor;
    bool textPen = false;
    for (const TPageItem& it : page.items) {
        const QRectF r = dev(it.rect);
        const auto shapePen = [&] {
            QPen pen(it.color);
            pen.setWidthF(std::max(0.0, it.penWidth) * k);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            return pen;
        };
        switch (it.kind) {
        case TPageItem::Kind::Fill:
            p.fillRect(r, it.fill);
            break;
        case TPageItem::Kind::Text: {
            if (!fontSet || !(it.font == itemFont)) {
                itemFont = it.font;
                paintFont = it.font;
                paintFont.setPointSizeF(it.font.pointSizeF() * dpi / deviceDpi);
                p.setFont(paintFont);
                fontSet = true;
            }
            if (!textPen || it.color != textColor) {
                p.setPen(it.color);
                textColor = it.color;
                textPen = true;
            }
            Qt::Alignment a = it.alignment & Qt::AlignHorizontal_Mask;
            if (a == Qt::AlignJustify) a = Qt::AlignLeft;
            if (!texts || !texts->Draw(p, r, a, it.text))
                p.drawText(r, static_cast<int>(a | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip,
                           it.text);
            break;
        }
        case TPageItem::Kind::Line:
            p.setPen(shapePen());
            textPen = false;
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TPageItem::Kind::Rect:
        case TPageItem::Kind::RoundRect:
        case TPageItem::Kind::Ellipse: {
            p.setPen(it.penWidth > 0 ? shapePen() : QPen(Qt::NoPen));
            textPen = false;
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            const double hw = it.penWidth * k / 2;
            const QRectF inner = r.adjusted(hw, hw, -hw, -hw);
            if (it.kind == TPageItem::Kind::Rect)
                p.drawRect(inner);
            else if (it.kind == TPageItem::Kind::RoundRect)
                p.drawRoundedRect(inner, it.radius * k, it.radius * k);
            else
                p.drawEllipse(inner);
            p.setBrush(Qt::NoBrush);
            break;
        }
        case TPageItem::Kind::Image:
            if (!it.image.isNull()) p.drawImage(r, it.image);
            break;
        case TPageItem::Kind::RichText: {
            QTextDocument doc;
            doc.documentLayout()->setPaintDevice(&referenceDevice());
            doc.setDefaultFont(it.font);
            doc.setDocumentMargin(0);
            doc.setHtml(it.text);
            doc.setTextWidth(mmToPx(it.rect.width()));
            p.save();
            p.translate(r.topLeft());
            const double s = dpi / ReportMetrics::ReferenceDpi;
            p.scale(s, s);
            doc.drawContents(&p, QRectF(0, 0, mmToPx(it.rect.width()), mmToPx(it.rect.height())));
            p.restore();
            fontSet = false;
            break;
        }
        }
    }
    p.restore();
}
