#pragma once
// The program's window icon, from the pixels tarvion-symbol renders from the SVG at build time: the start
// renders no SVG and decodes no image file.

#include <QIcon>

// The icon with the sizes 16 to 256.
QIcon ProgrammSymbol();
