#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <mutex>
#include <stdexcept>

// Raised when the INI file cannot be written (or, before a write, cannot be read).
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// INI file with the semantics of the Windows profile functions:
// - sections "[Name]" and lines "Key=Value"; section and key names compare case-insensitively;
// - names and values are trimmed of surrounding blanks; a value is otherwise kept raw
//   (commas, points, quotes and semicolons inside a value are part of it);
// - of duplicate sections the first counts, of duplicate keys within it the first one;
// - lines starting with ';' are comments;
// - the file is read at every call and written back at every change; nothing is cached,
//   so several objects (or windows) on the same file see each other's changes at once;
// - a missing file, section or key gives the default; writing creates the file and its folder;
// - the file is decoded as UTF-8 when it is valid UTF-8, else as Windows-1252; it is written as UTF-8
//   atomically (a crash leaves the old or the new file, never a half one).
// Numbers, Booleans and date-times use the German process formats: decimal comma,
// "dd.mm.yyyy" and "dd.mm.yyyy hh:nn:ss.zzz", Booleans as "1"/"0".
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // The same lookup on file content already read into memory.
    static QString ReadStringFromData(const QByteArray& Data, const QString& Section, const QString& Ident,
                                      const QString& Default);

    // Decimal, or hexadecimal with "0x"; anything else gives the default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    void WriteInteger(const QString& Section, const QString& Ident, int Value);

    // An integer value; 0 is false, any other integer true; no integer gives the default.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

    // German decimal comma ("16,00", "2,5E3"); a decimal point is no number and gives the default.
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    void WriteFloat(const QString& Section, const QString& Ident, double Value);

    // "dd.mm.yyyy" or "dd.mm.yyyy hh:nn[:ss[.zzz]]"; written without the time at midnight.
    QDateTime ReadDateTime(const QString& Section, const QString& Ident, const QDateTime& Default) const;
    void WriteDateTime(const QString& Section, const QString& Ident, const QDateTime& Value);

    // True when the section holds at least one key.
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;

    // Key names of a section, in file order.
    QStringList ReadSection(const QString& Section) const;
    // Section names, in file order, each once.
    QStringList ReadSections() const;

    // Removes every section of that name with all its lines.
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);

    // The text forms used by the typed Read/Write methods.
    static QString FloatToStr(double Value);
    static bool StrToFloat(const QString& Text, double& Value);
    static QString DateTimeToStr(const QDateTime& Value);
    static bool StrToDateTime(const QString& Text, QDateTime& Value);

    // Held by every change (read, change, write back), so that no thread's change is lost between
    // another's read and write; recursive, so that its holder may change files itself.
    static std::recursive_mutex& Schreibsperre();

private:
    QString m_fileName;
};
