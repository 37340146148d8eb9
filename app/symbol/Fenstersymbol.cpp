#include "app/symbol/Fenstersymbol.h"

#include <QPixmap>
#include <QResource>

QIcon ProgrammSymbol() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The pixels as tarvion-symbol wrote them, read in place (the resource is not compressed).
        const QResource r(QStringLiteral(":/symbol/%1x%1/tarvion26.argb").arg(size));
        if (r.size() != qint64(size) * size * 4 || r.compressionAlgorithm() != QResource::NoCompression)
            continue;
        icon.addPixmap(
            QPixmap::fromImage(QImage(r.data(), size, size, size * 4, QImage::Format_ARGB32_Premultiplied)));
    }
    return icon;
}
