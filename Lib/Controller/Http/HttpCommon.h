#pragma once
// Rules that both HTTP client classes share: addresses, content types, the error text of an answer.

#include <QString>

namespace Lib::Http {

// "http://" in front of an address that begins neither with "http://" nor with "https://" (with case).
QString WithScheme(const QString& AUrl);
// The media type of a content type: lower-cased, trimmed, without parameters.
QString MediaType(const QString& AContentType);
// Text kinds: text/*, JSON, XML, JavaScript, form data (and their "+json"/"+xml" variants).
bool IsTextual(const QString& AContentType);
// Whether the status counts as success: every 2xx.
inline bool IsSuccess(int AStatus) {
    return AStatus >= 200 && AStatus <= 299;
}
// The message of a failed answer: the "Result" of a JSON text, else status, " - " and AStatusText; with
// the library's debug switch on, a line break and the text follow.
QString ErrorMessage(int AStatus, const QString& AStatusText, const QString& AText, bool AJsonResult);

} // namespace Lib::Http
