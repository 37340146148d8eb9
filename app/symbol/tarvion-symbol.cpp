// Writes the program's icon as PNG files: tarvion-symbol SIZE FILE [SIZE FILE]...

#include "app/symbol/ProgrammSymbol.h"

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
        if (img.isNull() || !img.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "tarvion-symbol: %s not written\n", argv[i + 1]);
            return 2;
        }
    }
    return 0;
}
