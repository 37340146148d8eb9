#pragma once
// The German number and date formats that the whole process uses, whatever the system's locale.

#include <QChar>
#include <QString>

namespace tsys {

// Format texts in Qt's notation ("MM" months, "mm" minutes).
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QString CurrencyString = QStringLiteral("0.,00");
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString LongDateFormat = QStringLiteral("dd.MM.yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss.zzz");
};

// The process's settings.
const TFormatSettings& FormatSettings();

// Makes German (Germany) the default locale of Qt's conversions and keeps the C library's number
// conversions on the C locale, so that texts for the database and files keep the point.
void SetProcessFormatSettings();

} // namespace tsys
