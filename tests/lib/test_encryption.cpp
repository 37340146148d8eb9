// Encodings, hashes and scramblers against results of independent tools (sha256sum, md5sum, Python's
// base64 and a separate computation of the scramblers' bytes).

#include "Lib/Encryption.h"
#include "Lib/Exceptions.h"
#include "LibTest.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compares TEncryption's results with literal values first and then, for the two EncryptStr
// overloads, with random round trips. The type of the second argument picks the overload: a
// QString key gives the XOR hex form, a uint16_t key the numeric one. Round trips alone would pass
// if both directions changed together, so the literals are what pins the stored format. Random
// input comes from the global generator and differs between runs.
TEST(EncryptionTest, Base64AgainstFixedVectors) {
    struct Case {
        const char* text;
        const char* plain;
        const char* urlSafe;
    };
    const Case cases[] = {
        {"Grüße, Nebenkosten 2024!",
         "R3LDvMOfZSwgTmViZW5rb3N0ZW4gMjAyNCE=", "R3LDvMOfZSwgTmViZW5rb3N0ZW4gMjAyNCE"},
        {"a", "YQ==", "YQ"},
        {"ab", "YWI=", "YWI"},
        {"ÿþ>?", "w7/Dvj4/", "w7_Dvj4_"},
        {"Zählerstände ~~~ ???", "WsOkaGxlcnN0w6RuZGUgfn5+ID8/Pw==", "WsOkaGxlcnN0w6RuZGUgfn5-ID8_Pw"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(TEncryption::Encode64(t), c.plain) << c.text;
        EXPECT_EQ(TEncryption::Encode64UrlSafe(t), c.urlSafe) << c.text;
        EXPECT_EQ(TEncryption::Decode64(c.plain), t) << c.text;
        EXPECT_EQ(TEncryption::Decode64UrlSafe(c.urlSafe), t) << c.text;
    }
    EXPECT_THROW(TEncryption::Decode64("YQ=*"), ELibException);
    // Three characters without padding are refused here, while Decode64UrlSafe accepts the
    // unpadded "YWI".
    EXPECT_THROW(TEncryption::Decode64("YWJ"), ELibException);
}

TEST(EncryptionTest, Base64StreamsAndFiles) {
    QTemporaryDir dir;
    const QString f = dir.filePath("x.bin");
    TEncryption::Decode64ToFile("AAEC/w==", f);
    EXPECT_EQ(TEncryption::Encode64FromFile(f), "AAEC/w==");
    QBuffer b;
    b.setData(QByteArray("xxabc", 5));
    b.open(QIODevice::ReadOnly);
    // Encoding starts at the stream's current position: with "xx" skipped only "abc" is encoded,
    // so a caller must rewind a stream it has already read.
    b.seek(2);
    EXPECT_EQ(TEncryption::Encode64(b), "YWJj");
    auto s = TEncryption::Decode64ToStream("YWJj");
    EXPECT_EQ(s->readAll(), "abc");
    EXPECT_THROW(TEncryption::Encode64FromFile(dir.filePath("fehlt")), ELibException);
}

TEST(EncryptionTest, Patterns) {
    const struct {
        const char* text;
        // The two patterns are not exclusive. "61626364" has eight characters, all hex digits, and
        // matches both; "616263" has six, no multiple of four, and matches only the hex form.
        // Empty text matches neither.
        bool base64, xorHex;
    } cases[] = {{"", false, false},        {"YWJj", true, false},   {"YWJ", false, false},
                 {"YQ==", true, false},     {"616263", false, true}, {"61626364", true, true},
                 {"6162636G", true, false}, {"ab=c", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(TEncryption::IsBase64(c.text), c.base64) << c.text;
        EXPECT_EQ(TEncryption::IsXorCrypt(c.text), c.xorHex) << c.text;
    }
}

TEST(EncryptionTest, XorHexScramblerBytes) {
    // With an empty key the character codes are written unchanged as hex, so "a" becomes 61.
    EXPECT_EQ(TEncryption::EncryptStr("abc", QString()), "616263");
    EXPECT_EQ(TEncryption::DecryptStr("616263", QString()), "abc");
    // The key repeats over the text: G (47) xor K (4b) gives 0c, and the fifth character i (69)
    // meets K again and gives 22.
    EXPECT_EQ(TEncryption::EncryptStr("Geheim!", QStringLiteral("K3y9")), "0c56115c225e58");
    // The ü counts as one byte, fc, and xor a (61) gives 9d.
    EXPECT_EQ(TEncryption::EncryptStr("Müller", QStringLiteral("Tarvion2026Key16")), "199d1e1a0c1d");
    EXPECT_EQ(TEncryption::DecryptStr("0c56115c225e58", QStringLiteral("K3y9")), "Geheim!");
    // The last digit of an odd length is ignored; a pair that is no number reads as 32.
    EXPECT_EQ(TEncryption::DecryptStr("6162636", QString()), "abc");
    EXPECT_EQ(TEncryption::DecryptStr("61zz63", QString()), "a c");
    // Only the low byte of a character comes back.
    EXPECT_EQ(TEncryption::DecryptStr(TEncryption::EncryptStr(QStringLiteral("€"), "k"), "k"), QChar(0xAC));

    auto* rnd = QRandomGenerator::global();
    for (int round = 0; round < 50; ++round) {
        // Codes stay below 256 because a higher one would lose its upper byte on the way back. The
        // text may be empty, but the key has at least one character.
        QString text, key;
        for (int i = 0, n = rnd->bounded(40); i < n; ++i)
            text += QChar(char16_t(rnd->bounded(256)));
        for (int i = 0, n = rnd->bounded(1, 20); i < n; ++i)
            key += QChar(char16_t(rnd->bounded(256)));
        EXPECT_EQ(TEncryption::DecryptStr(TEncryption::EncryptStr(text, key), key), text);
    }
}

TEST(EncryptionTest, LegacyCipherBytes) {
    // Thirteen characters give 26 hex digits, so the euro sign takes one byte here, not the three
    // of UTF-8.
    EXPECT_EQ(TEncryption::EncryptStr(QStringLiteral("Nebenkosten €"), uint16_t(4711)),
              "5C5A04FF9119CCFD3E82E9FD52");
    // Key 0 is not a plain copy: a stays 61, but b and c come out as F2 and 1B, so the key stream
    // moves on from character to character.
    EXPECT_EQ(TEncryption::EncryptStr(QStringLiteral("abc"), uint16_t(0)), "61F21B");
    EXPECT_EQ(TEncryption::EncryptStr(QStringLiteral("Straße 5"), uint16_t(65535)), "AC4FD92FD709DF73");
    EXPECT_EQ(TEncryption::DecryptStr(QStringLiteral("5c5a04ff9119ccfd3e82e9fd52"), uint16_t(4711)),
              QStringLiteral("Nebenkosten €"));
    // One invalid hex digit makes the whole result empty, whereas the XOR form puts a blank in
    // place of the bad pair.
    EXPECT_EQ(TEncryption::DecryptStr(QStringLiteral("61F2XB"), uint16_t(0)), QString());

    auto* rnd = QRandomGenerator::global();
    for (int round = 0; round < 50; ++round) {
        QString text;
        for (int i = 0, n = rnd->bounded(40); i < n; ++i)
            text += QChar(char16_t(rnd->bounded(32, 127)));
        // The fixed tail takes characters beyond ASCII through every round, even when the random
        // part is empty.
        text += QStringLiteral("äöüß€");
        const auto key = static_cast<uint16_t>(rnd->bounded(65536));
        EXPECT_EQ(TEncryption::DecryptStr(TEncryption::EncryptStr(text, key), key), text);
    }
}

TEST(EncryptionTest, SecurityStringScrambler) {
    const QString s26 = QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCBA");
    const QString s16 = QStringLiteral("fedcba9876543210");
    struct Case {
        const char* data;
        QString security;
        const char* core;
    };
    for (const Case& c : {Case{"Abc1", s26, "YWZWAYED"}, Case{"Kennwort", s16, "4ccc5e7001a49597"}}) {
        const QString out = TEncryption::EncodePWDEx(c.data, c.security, 0, 0);
        // Each data character becomes two code characters after one leading filler, so "Abc1"
        // gives 2 * 4 + 1 = 9. The assertion also guards the out[0] access below.
        ASSERT_EQ(out.size(), 2 * qstrlen(c.data) + 1) << c.data;
        // The leading filler is only known to lie outside the security string, so the comparison
        // with the core starts at position 1. The decoder can skip fillers for the same reason.
        EXPECT_FALSE(c.security.contains(out[0]));
        EXPECT_EQ(out.mid(1), c.core);
        EXPECT_EQ(TEncryption::DecodePWDEx(out, c.security), c.data);
    }
    // Filler runs of 3 to 8 characters, none from the security string.
    for (int round = 0; round < 20; ++round) {
        const QString out = TEncryption::EncodePWDEx("Geheim 42", s26, 8, 3);
        // Nine characters give 18 code characters. The bounds allow 4 to 8 leading fillers and 3
        // to 7 after each code character, so the length lies between 76 and 152.
        EXPECT_GE(out.size(), 18 + 4 + 18 * 3);
        EXPECT_LE(out.size(), 18 + 8 + 18 * 7);
        EXPECT_EQ(TEncryption::DecodePWDEx(out, s26), "Geheim 42");
    }
    // The decoder reports a bad security string or an odd number of code characters with the
    // single character 1, not with an empty string or an exception.
    const QString one(QChar(1));
    EXPECT_EQ(TEncryption::EncodePWDEx("x", s16.left(15), 0, 0), "");
    // This string has the required 16 characters and is refused for its repeated a; the one above
    // is one character too short.
    EXPECT_EQ(TEncryption::EncodePWDEx("x", "aacdefghijklmnop", 0, 0), "");
    EXPECT_EQ(TEncryption::DecodePWDEx("abcd", s16.left(15)), one);
    EXPECT_EQ(TEncryption::DecodePWDEx("fed", s16), one); // odd number of code characters
    // None of these characters is in the security string, so all count as filler and the result is
    // empty, not the error character.
    EXPECT_EQ(TEncryption::DecodePWDEx("GHIJ", s16), "");
    // A code whose upper part has no position in the security string cannot be written.
    EXPECT_EQ(TEncryption::EncodePWDEx(QString(QChar(0x1000)), s16, 0, 0), "");
}

TEST(EncryptionTest, HashesAgainstSha256sumAndMd5sum) {
    EXPECT_EQ(TEncryption::GetHashSHA2("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(TEncryption::GetHashSHA2(QStringLiteral("Grüße, Nebenkosten 2024!")),
              "30f236fdffa3ad64b12b3e00ec57677b7ced8da28d4ff72481bdaf0f0f7b4884");
    EXPECT_EQ(TEncryption::GetHashSHA2("passwort", "SALZ"),
              "9dd6893088c02f433341828c4b70f09a3b52c241f2282ffed4867a547c208501");
    EXPECT_EQ(TEncryption::MD5FromString("abc"), "900150983CD24FB0D6963F7D28E17F72");
    QBuffer b;
    b.setData("abc");
    b.open(QIODevice::ReadOnly);
    // MD5FromStream returns lower-case hex while MD5FromString and MD5FromFile return upper case,
    // so a comparison across them must ignore case.
    EXPECT_EQ(TEncryption::MD5FromStream(b), "900150983cd24fb0d6963f7d28e17f72");
    QTemporaryDir dir;
    QFile f(dir.filePath("t.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Grüße, Nebenkosten 2024!").toUtf8());
    f.close();
    EXPECT_EQ(TEncryption::MD5FromFile(f.fileName()), "8275BAEBB25623CAB14E65CB3535BA41");
}

TEST(EncryptionTest, RandomStringsAndUrls) {
    static const QString chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-/*_";
    const QString a = TEncryption::GetRandomString(64), b = TEncryption::GetRandomString(64);
    EXPECT_EQ(a.size(), 64);
    EXPECT_NE(a, b);
    for (QChar c : a + b)
        EXPECT_TRUE(chars.contains(c)) << int(c.unicode());
    EXPECT_EQ(TEncryption::GetRandomString(0), "");

    // A whole URL goes in: its separators stay as they are, and only blanks and non-ASCII
    // characters are escaped, the latter as UTF-8 bytes.
    EXPECT_EQ(TEncryption::UrlEncode("https://example.org/Zähler liste?a=b c&x=ü"),
              "https://example.org/Z%C3%A4hler%20liste?a=b%20c&x=%C3%BC");
    EXPECT_EQ(TEncryption::UrlDecode("Z%C3%A4hler%20liste"), QStringLiteral("Zähler liste"));
}

} // namespace
