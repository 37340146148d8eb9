#pragma once
// Text encodings, hashes and the library's two text scramblers (unit Lib.Encryption).

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

class TEncryption {
public:
    static QString Encode64(const QString& AValue);
    // The device's bytes from its current position to its end.
    static QString Encode64(QIODevice& AValue);
    static QString Encode64FromFile(const QString& AFileName);
    // base64url without padding.
    static QString Encode64UrlSafe(const QString& AValue);
    // Raise ELibException on text that is no Base64.
    static QString Decode64(const QString& AValue);
    static void Decode64ToStream(const QString& AValue, QIODevice& AStream);
    static std::unique_ptr<QIODevice> Decode64ToStream(const QString& AValue);
    // Replaces the file; the result is empty.
    static QString Decode64ToFile(const QString& AValue, const QString& AFileName);
    // Accepts a missing padding.
    static QString Decode64UrlSafe(const QString& AValue);
    static bool IsBase64(const QString& AValue);
    static bool IsXorCrypt(const QString& AValue);

    // XOR-hex scrambler: low byte of each character XOR the key character, two lower-case hex digits.
    static QString EncryptStr(const QString& AValue, const QString& AKey);
    static QString DecryptStr(const QString& AValue, const QString& AKey);
    // Legacy cipher over the Windows-1252 bytes with a 16-bit key; upper-case hex digits.
    static QString EncryptStr(const QString& AValue, uint16_t AKey);
    static QString DecryptStr(const QString& AValue, uint16_t AKey);

    // Security-string scrambler; filler runs of MinV..MaxV characters between the code characters.
    static QString EncodePWDEx(const QString& Data, const QString& SecurityString, int MinV, int MaxV);
    // The character with code 1 when the data does not decode.
    static QString DecodePWDEx(const QString& Data, const QString& SecurityString);
    // The 64 characters security strings and fillers are drawn from.
    static const QString& PwdAlphabet();

    static QString GetHashSHA2(const QString& AValue, const QString& ASal = QString());
    // From the system's secure random source.
    static QString GetRandomString(int ALength);
    static QString MD5FromFile(const QString& AValue);   // upper-case
    static QString MD5FromStream(QIODevice& AStream);    // lower-case
    static QString MD5FromString(const QString& AValue); // of the UTF-8 bytes, upper-case
    static QString UrlEncode(const QString& AValue);
    static QString UrlDecode(const QString& AValue);

    // Multiplier and addend of the legacy cipher's key sequence.
    static constexpr uint16_t LegacyM = 52845;
    static constexpr uint16_t LegacyA = 22719;
};
