/*
 * Converts between Windows-1252 bytes and QString, one byte to one UTF-16 unit. Both directions
 * share kHigh, where index i stands for byte 0x80 + i; codes outside 0x80..0x9F have the same
 * number on both sides.
 */
#include "platform/ini/Cp1252.h"

namespace {
// Windows-1252 characters 0x80..0x9F.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString DecodeWindows1252(const QByteArray& data) {
    QString s;
    s.reserve(data.size());
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        s.append(b >= 0x80 && b <= 0x9F ? QChar(kHigh[b - 0x80]) : QChar(b));
    }
    return s;
}

QByteArray EncodeWindows1252(const QString& text, bool* ok) {
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        // Searches the table in reverse: the euro sign 0x20AC sits at index 0 and becomes byte
        // 0x80.
        int code = -1;
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) {
                code = 0x80 + i;
                break;
            }
        if (code < 0) {
            all = false;
            // A character beyond 0xFFFF is two UTF-16 units and so becomes two '?'.
            code = '?';
        }
        out.append(static_cast<char>(code));
    }
    if (ok) *ok = all;
    return out;
}
