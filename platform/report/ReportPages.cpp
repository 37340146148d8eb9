#include "platform/report/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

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

} // namespace

double ReportMetrics::LineHeight(const QFont& font) {
    return pxToMm(QFontMetricsF(font, &referenceDevice()).height());
}

double ReportMetrics::TextWidth(const QFont& font, const QString& text) {
    return pxToMm(QFontMetricsF(font, &referenceDevice()).horizontalAdvance(text));
}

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
        if (pages[i].Contains(text, cs)) hits << i + 1;
    return hits;
}

QString TReportPages::Text() const {
    QStringList parts;
    for (const auto& p : pages)
        parts << p.Text();
    return parts.join('\f');
}

// ---- painting --------------------------------------------------------------------------------------

void PaintReportPage(QPainter& p, const TReportPage& page, double dpi, QPointF origin) {
    const double k = dpi / 25.4;
    auto dev = [&](const QRectF& r) {
        return QRectF(origin.x() + r.left() * k, origin.y() + r.top() * k, r.width() * k, r.height() * k);
    };
    const double deviceDpi = p.device() ? p.device()->logicalDpiY() : 96;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TPageItem& it : page.items) {
        const QRectF r = dev(it.rect);
        QPen pen(it.color);
        pen.setWidthF(std::max(0.0, it.penWidth) * k);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        switch (it.kind) {
        case TPageItem::Kind::Fill:
            p.fillRect(r, it.fill);
            break;
        case TPageItem::Kind::Text: {
            QFont f = it.font;
            f.setPointSizeF(it.font.pointSizeF() * dpi / deviceDpi);
            p.setFont(f);
            p.setPen(it.color);
            Qt::Alignment a = it.alignment & Qt::AlignHorizontal_Mask;
            if (a == Qt::AlignJustify) a = Qt::AlignLeft;
            p.drawText(r, static_cast<int>(a | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip,
                       it.text);
            break;
        }
        case TPageItem::Kind::Line:
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TPageItem::Kind::Rect:
        case TPageItem::Kind::RoundRect:
        case TPageItem::Kind::Ellipse: {
            p.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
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
            break;
        }
        }
    }
    p.restore();
}
