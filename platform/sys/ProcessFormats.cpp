/*
 * Hands out one constant set of formats, built on first use, and sets the process's default
 * locales.
 */
#include "platform/sys/ProcessFormats.h"

#include <QLocale>

#include <clocale>

namespace tsys {

const TFormatSettings& FormatSettings() {
    static const TFormatSettings s;
    return s;
}

void SetProcessFormatSettings() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace tsys
