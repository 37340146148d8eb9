/*
 * Converts text and bytes to and from Base64, hex and URL form, computes hashes and scrambles text
 * reversibly. The methods are static and share only constants, so each call stands alone. In the
 * scramblers, encoder and decoder must step their key or security string in exactly the same
 * order, or everything after the first difference decodes wrongly. Base64 and file errors raise
 * ELibException, while the scramblers signal failure through their return value.
 */
#include "Lib/Encryption.h"

#include "Lib/Exceptions.h"
#include "platform/ini/Cp1252.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

// The length test demands full padding: "YWI=" gives "ab", "YWI" raises. Empty text decodes to no
// bytes.
QByteArray decodeBase64(const QString& text) {
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || text.size() % 4 != 0) throw ELibException(QStringLiteral("Ungültiger Base64-Text"));
    return *r;
}

void openForReading(QFile& f) {
    if (!f.open(QIODevice::ReadOnly))
        throw ELibException(QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(f.fileName()));
}

QString hex(const QByteArray& bytes, bool upper) {
    const QString s = QString::fromLatin1(bytes.toHex());
    return upper ? s.toUpper() : s;
}

// k distinct characters drawn from the filler alphabet; fewer when it runs out.
void appendFiller(QString& out, QString pool, int k) {
    // The pool is this call's own copy, so characters repeat between runs but not within one.
    auto* rnd = QRandomGenerator::system();
    for (int i = 0; i < k && !pool.isEmpty(); ++i) {
        const int at = static_cast<int>(rnd->bounded(static_cast<quint32>(pool.size())));
        out.append(pool[at]);
        pool.remove(at, 1);
    }
}

// "ABCD" becomes "DABC". The string must not be empty, which validSecurityString ensures for both
// callers.
void rotateRight(QString& s) {
    s.prepend(s.back());
    s.chop(1);
}

// Sixteen characters are needed because the low four bits of a code index into the string. They
// must be distinct, or indexOf could find the wrong position when decoding.
bool validSecurityString(const QString& s) {
    if (s.size() < 16) return false;
    for (int i = 0; i < s.size(); ++i)
        if (!TEncryption::PwdAlphabet().contains(s[i]) || s.indexOf(s[i], i + 1) >= 0) return false;
    return true;
}

} // namespace

QString TEncryption::Encode64(const QString& AValue) {
    return QString::fromLatin1(AValue.toUtf8().toBase64());
}

QString TEncryption::Encode64(QIODevice& AValue) {
    return QString::fromLatin1(AValue.readAll().toBase64());
}

QString TEncryption::Encode64FromFile(const QString& AFileName) {
    QFile f(AFileName);
    openForReading(f);
    return Encode64(f);
}

QString TEncryption::Encode64UrlSafe(const QString& AValue) {
    return QString::fromLatin1(
        AValue.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The bytes are read as UTF-8, so binary content belongs in Decode64ToStream or Decode64ToFile.
QString TEncryption::Decode64(const QString& AValue) {
    return QString::fromUtf8(decodeBase64(AValue));
}

// Decoding comes first, so invalid text raises before anything is written to AStream.
void TEncryption::Decode64ToStream(const QString& AValue, QIODevice& AStream) {
    const QByteArray b = decodeBase64(AValue);
    if (AStream.write(b) != b.size()) throw ELibException(QStringLiteral("Schreibfehler"));
}

std::unique_ptr<QIODevice> TEncryption::Decode64ToStream(const QString& AValue) {
    auto buf = std::make_unique<QBuffer>();
    buf->setData(decodeBase64(AValue));
    buf->open(QIODevice::ReadWrite);
    return buf;
}

QString TEncryption::Decode64ToFile(const QString& AValue, const QString& AFileName) {
    const QByteArray b = decodeBase64(AValue);
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was.
    QSaveFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        throw ELibException(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(AFileName));
    return QString();
}

// Pads first, "YWI" to "YWI=", then maps the two URL characters back to the standard ones that
// Decode64 expects.
QString TEncryption::Decode64UrlSafe(const QString& AValue) {
    QString s = AValue;
    while (s.size() % 4 != 0)
        s += QLatin1Char('=');
    s.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    return Decode64(s);
}

// Only the standard alphabet with full padding matches; text with "-" or "_" does not. Empty text
// is refused although the pattern would accept it.
bool TEncryption::IsBase64(const QString& AValue) {
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{3}=|[A-Za-z0-9+/]{2}==)?$"));
    return !AValue.isEmpty() && re.match(AValue).hasMatch();
}

bool TEncryption::IsXorCrypt(const QString& AValue) {
    static const QRegularExpression re(QStringLiteral("^[a-fA-F0-9]+$"));
    return re.match(AValue).hasMatch();
}

// The key repeats over the text, and an empty key leaves plain hex. "A" (41 hex) with key "K" (4B
// hex) gives "0a". Only characters up to code 255 can come back from DecryptStr.
QString TEncryption::EncryptStr(const QString& AValue, const QString& AKey) {
    QString r;
    r.reserve(AValue.size() * 2);
    for (int i = 0; i < AValue.size(); ++i) {
        unsigned b = AValue[i].unicode() & 0xFF;
        if (!AKey.isEmpty()) b ^= AKey[i % AKey.size()].unicode() & 0xFF;
        r += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return r;
}

QString TEncryption::DecryptStr(const QString& AValue, const QString& AKey) {
    QString r;
    const int pairs = static_cast<int>(AValue.size() / 2);
    for (int i = 0; i < pairs; ++i) {
        bool ok = false;
        unsigned b = AValue.mid(i * 2, 2).toUInt(&ok, 16);
        // An unreadable pair counts as a blank before the XOR, so the following characters keep
        // their place in the key. A last single digit is dropped.
        if (!ok) b = 32;
        if (!AKey.isEmpty()) b = (b & 0xFF) ^ (AKey[i % AKey.size()].unicode() & 0xFF);
        r += QChar(static_cast<char16_t>(b));
    }
    return r;
}

QString TEncryption::EncryptStr(const QString& AValue, uint16_t AKey) {
    QByteArray out;
    for (char ch : EncodeWindows1252(AValue)) {
        // Only the key's high byte masks the character, and the masked byte then feeds the next
        // key. With key 256, "AA" gives 41 xor 01 = 40; the next key is (64 + 256) * 52845 +
        // 22719, modulo 65536 = 24831, high byte 60, so the result is "4021".
        const auto c = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (AKey >> 8));
        out.append(static_cast<char>(c));
        AKey = static_cast<uint16_t>((c + AKey) * LegacyM + LegacyA);
    }
    return hex(out, true);
}

QString TEncryption::DecryptStr(const QString& AValue, uint16_t AKey) {
    const QString u = AValue.toUpper();
    QByteArray plain;
    for (int i = 0; i + 1 < u.size(); i += 2) {
        bool ok = false;
        const unsigned c = u.mid(i, 2).toUInt(&ok, 16);
        if (!ok) return QString();
        plain.append(static_cast<char>(c ^ (AKey >> 8)));
        // Uses the cipher byte c, not the plain one, because EncryptStr stepped its key with that
        // value.
        AKey = static_cast<uint16_t>((c + AKey) * LegacyM + LegacyA);
    }
    return DecodeWindows1252(plain);
}

const QString& TEncryption::PwdAlphabet() {
    static const QString a =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/");
    return a;
}

// Writes each character as two characters of the security string and hides them among filler.
// Returns empty text when the security string is unfit or a code is too high; a 16-character
// string reaches codes up to 255.
QString TEncryption::EncodePWDEx(const QString& Data, const QString& SecurityString, int MinV, int MaxV) {
    if (MaxV < MinV) std::swap(MinV, MaxV);
    if (MinV < 0) MinV = 0;
    const int range = std::min(MaxV, 100) - MinV;
    if (!validSecurityString(SecurityString)) return QString();
    // Filler is drawn only from characters outside the security string, which is how DecodePWDEx
    // can tell it apart. A string using the whole alphabet leaves no filler.
    QString filler;
    for (QChar c : PwdAlphabet())
        if (!SecurityString.contains(c)) filler += c;

    QString s = SecurityString;
    QString core;
    // Low four bits first, then the rest, with a rotation after each. With "0123456789ABCDEF", "A"
    // is 65 = 4 * 16 + 1: position 1 gives "1", and after the rotation position 4 gives "3".
    for (QChar ch : Data) {
        const int n = ch.unicode();
        // A code whose upper part has no position in the security string cannot be written.
        if (n / 16 >= s.size()) return QString();
        core += s[n % 16];
        rotateRight(s);
        core += s[n / 16];
        rotateRight(s);
    }
    // bounded() excludes its limit: MinV 2 and MaxV 5 draw 0 to 2, so later runs have 2 to 4
    // characters.
    auto draw = [&]() {
        return range > 0 ? static_cast<int>(QRandomGenerator::system()->bounded(range)) : 0;
    };
    QString r;
    // The extra one puts filler in front even when MinV is 0, as long as there is any.
    appendFiller(r, filler, draw() + MinV + 1);
    for (QChar c : core) {
        r += c;
        appendFiller(r, filler, draw() + MinV);
    }
    return r;
}

QString TEncryption::DecodePWDEx(const QString& Data, const QString& SecurityString) {
    const QString fail(QChar(1));
    if (!validSecurityString(SecurityString)) return fail;
    // Dropping everything outside the security string restores the code characters, which must
    // come in pairs.
    QString kept;
    for (QChar c : Data)
        if (SecurityString.contains(c)) kept += c;
    if (kept.size() % 2 != 0) return fail;
    QString s = SecurityString;
    QString r;
    for (int i = 0; i < kept.size(); i += 2) {
        const auto x = s.indexOf(kept[i]);
        rotateRight(s);
        const auto y = s.indexOf(kept[i + 1]);
        rotateRight(s);
        if (x < 0 || y < 0) return fail;
        // Reverses the split: "13" from the example in EncodePWDEx finds positions 1 and 4, and 1
        // + 16 * 4 = 65.
        r += QChar(static_cast<char16_t>(x + 16 * y));
    }
    return r;
}

// The salt is appended to the value before hashing; another order would no longer match existing
// hashes.
QString TEncryption::GetHashSHA2(const QString& AValue, const QString& ASal) {
    return hex(QCryptographicHash::hash((AValue + ASal).toUtf8(), QCryptographicHash::Sha256), false);
}

// Characters may repeat, unlike in appendFiller. A length of zero or less gives empty text.
QString TEncryption::GetRandomString(int ALength) {
    static const QString chars =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-/*_");
    QString r;
    for (int i = 0; i < ALength; ++i)
        r += chars[static_cast<int>(QRandomGenerator::system()->bounded(static_cast<quint32>(chars.size())))];
    return r;
}

QString TEncryption::MD5FromFile(const QString& AValue) {
    QFile f(AValue);
    openForReading(f);
    return MD5FromStream(f).toUpper();
}

// Hashes from the current position without rewinding, in blocks, so large files need little
// memory. The device is left where reading stopped.
QString TEncryption::MD5FromStream(QIODevice& AStream) {
    QCryptographicHash h(QCryptographicHash::Md5);
    while (true) {
        const QByteArray block = AStream.read(4096);
        if (block.isEmpty()) break;
        h.addData(block);
    }
    return hex(h.result(), false);
}

QString TEncryption::MD5FromString(const QString& AValue) {
    return hex(QCryptographicHash::hash(AValue.toUtf8(), QCryptographicHash::Md5), true);
}

// Treats the text as a whole URL, so separators such as "/" and "?" stay while a blank becomes
// "%20".
QString TEncryption::UrlEncode(const QString& AValue) {
    return QString::fromLatin1(QUrl(AValue, QUrl::TolerantMode).toEncoded());
}

// Resolves percent sequences only; a "+" stays a plus sign.
QString TEncryption::UrlDecode(const QString& AValue) {
    return QUrl::fromPercentEncoding(AValue.toUtf8());
}
