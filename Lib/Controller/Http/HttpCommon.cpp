#include "Lib/Controller/Http/HttpCommon.h"

#include "Lib/Utils.h"

namespace Lib::Http {

QString WithScheme(const QString& AUrl) {
    if (AUrl.startsWith(QStringLiteral("http://")) || AUrl.startsWith(QStringLiteral("https://")))
        return AUrl;
    return QStringLiteral("http://") + AUrl;
}

QString MediaType(const QString& AContentType) {
    return AContentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool IsTextual(const QString& AContentType) {
    const QString m = MediaType(AContentType);
    if (m.isEmpty()) return false;
    return m.startsWith(QStringLiteral("text/")) || m == QStringLiteral("application/json") ||
           m.endsWith(QStringLiteral("+json")) || m == QStringLiteral("application/xml") ||
           m.endsWith(QStringLiteral("+xml")) || m == QStringLiteral("application/javascript") ||
           m == QStringLiteral("application/x-www-form-urlencoded");
}

QString ErrorMessage(int AStatus, const QString& AStatusText, const QString& AText, bool AJsonResult) {
    QString msg;
    if (AJsonResult) {
        try {
            msg = TUtils::VarToStr(TUtils::JsonValueFromKey(AText, QStringLiteral("Result"))).trimmed();
        } catch (...) {
            msg.clear();
        }
    }
    if (msg.isEmpty()) msg = QString::number(AStatus) + QStringLiteral(" - ") + AStatusText;
    if (TUtils::IsDebugMessaginModeActive()) msg += QStringLiteral("\r\n") + AText;
    return msg;
}

} // namespace Lib::Http
