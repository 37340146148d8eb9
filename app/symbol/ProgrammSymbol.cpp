/*
 * Paints the SVG resource onto a square image cleared to transparent; an unreadable SVG or a size
 * below 1 gives a null image.
 */
#include "app/symbol/ProgrammSymbol.h"

#include <QPainter>
#include <QSvgRenderer>

QImage ProgrammSymbolBild(int size) {
    QSvgRenderer svg(QStringLiteral(":/symbol/tarvion26.svg"));
    if (!svg.isValid() || size <= 0) return {};
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    return img;
}
