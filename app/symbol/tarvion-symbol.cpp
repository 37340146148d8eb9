// Writes the program's icon as PNG files: tarvion-symbol SIZE FILE [SIZE FILE]...; a FILE ending in
// ".argb" gets the bare pixels (ARGB32 premultiplied, in the machine's byte order) for the window icon.

#include "app/symbol/ProgrammSymbol.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: tarvion-symbol SIZE FILE [SIZE FILE]...\n");
        return 1;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const QImage img = ProgrammSymbolBild(QString::fromLocal8Bit(argv[i]).toInt());
        const QString datei = QString::fromLocal8Bit(argv[i + 1]);
        bool ok = !img.isNull();
        if (ok && datei.endsWith(QLatin1String(".argb"))) {
            QFile f(datei);
            ok = f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(img.constBits()),
                                                         img.sizeInBytes()) == img.sizeInBytes();
        } else if (ok) {
            ok = img.save(datei, "PNG");
        }
        if (!ok) {
            std::fprintf(stderr, "tarvion-symbol: %s not written\n", argv[i + 1]);
            return 2;
        }
    }
    return 0;
}
