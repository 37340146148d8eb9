#pragma once
// Windows-1252 ("ANSI") texts: the one converter of the program.

#include <QByteArray>
#include <QString>

// Every byte maps to one character; the five unassigned codes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to
// the C1 control of the same value.
QString DecodeWindows1252(const QByteArray& data);

// Characters without a Windows-1252 code become '?'; `ok` (when given) tells whether all had one.
QByteArray EncodeWindows1252(const QString& text, bool* ok = nullptr);
