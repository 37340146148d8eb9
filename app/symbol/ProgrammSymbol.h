#pragma once
// The program's icon: drawn once as SVG (tarvion26.svg), rendered into the sizes a desktop asks for
// (tarvion-symbol, at build time; the window icon: Fenstersymbol.h).

#include <QImage>

// The SVG rendered at size x size pixels; a null image when it cannot be read.
QImage ProgrammSymbolBild(int size);
