/*
 * Reads and edits INI files as a list of classified lines, so that comments, blank lines and keys
 * a write does not touch keep their text. No content is kept between calls: a reader loads the
 * file anew and searches it, while a writer takes a lock, loads, alters the list and saves only
 * when something changed. The typed readers and writers convert to and from the text of ReadString
 * and WriteString, with decimal commas and day-first dates.
 */
#include "platform/ini/IniFile.h"

#include "platform/ini/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVector>

#include <cmath>

namespace {

// UTF-8 is tried first because Windows-1252 umlauts rarely form valid UTF-8: a lone byte 0xFC (ü)
// fails and sends the data to DecodeWindows1252. Data with a byte order mark stays UTF-8 even if
// it has faulty bytes.
QString decodeFile(QByteArray data) {
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    if (bom) data.remove(0, 3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = utf8(data);
    if (!utf8.hasError() || bom) return s;
    return DecodeWindows1252(data);
}

// Names and values must stay on their line.
QString oneLine(QString s) {
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The text is what save writes; name and value are derived from it. A changed line is therefore
// built again by parseLine, which keeps the three in step.
struct Line {
    enum Kind { Blank, Comment, Section, Key };
    Kind kind = Blank;
    QString text;  // the line as in the file
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed
};

Line parseLine(const QString& text) {
    Line l;
    l.text = text;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        l.kind = Line::Blank;
    } else if (t.startsWith(QLatin1Char(';'))) {
        l.kind = Line::Comment;
    } else if (t.startsWith(QLatin1Char('[')) && t.lastIndexOf(QLatin1Char(']')) > 0) {
        l.kind = Line::Section;
        // The last bracket closes the name: "[a]b] x" gives "a]b" and the rest is ignored.
        l.name = t.mid(1, t.lastIndexOf(QLatin1Char(']')) - 1).trimmed();
    } else {
        l.kind = Line::Key;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0) {
            l.name = t;
        } else {
            l.name = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
        }
    }
    return l;
}

// Sections are runs of lines from one header to the next, addressed by the header's index. Lines
// ahead of the first header belong to no section, so findKey does not reach them.
class Document {
public:
    QVector<Line> lines;
    QString eol = QStringLiteral("\n");

    // Reads the file. A missing file is an empty document. An unreadable file is empty for
    // reading; before a write it is an error, so that its content is never replaced blindly.
    static Document fromData(const QByteArray& data) {
        Document doc;
        doc.parse(decodeFile(data));
        return doc;
    }

    static Document load(const QString& fileName, bool forWrite) {
        Document doc;
        QFile f(fileName);
        if (!f.exists()) return doc;
        if (!f.open(QIODevice::ReadOnly)) {
            if (forWrite)
                throw EIniFileException(
                    QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(fileName));
            return doc;
        }
        doc.parse(decodeFile(f.readAll()));
        return doc;
    }

    void save(const QString& fileName) const {
        const QString fail = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName);
        const QFileInfo fi(fileName);
        if (!QDir().mkpath(fi.absolutePath())) throw EIniFileException(fail);
        // The line end follows each line, so a last line without one gains it on saving, and mixed
        // line ends become the one kind held in eol.
        QString content;
        for (const Line& l : lines)
            content += l.text + eol;
        // QSaveFile writes to a temporary file and replaces the target at commit, so a failed
        // write leaves the old file as it was.
        QSaveFile f(fileName);
        if (!f.open(QIODevice::WriteOnly)) throw EIniFileException(fail);
        const QByteArray bytes = content.toUtf8();
        if (f.write(bytes) != bytes.size() || !f.commit()) throw EIniFileException(fail);
    }

    // Index of the header of the first section of that name, or -1.
    qsizetype findSection(const QString& name) const {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Section && sameName(lines[i].name, name)) return i;
        return -1;
    }

    // One past the last line of the section whose header is at index header.
    qsizetype sectionEnd(qsizetype header) const {
        qsizetype i = header + 1;
        while (i < lines.size() && lines[i].kind != Line::Section)
            ++i;
        return i;
    }

    // The first match wins when a key occurs twice. A header of -1 is allowed, so callers pass the
    // result of findSection on unchecked.
    qsizetype findKey(qsizetype header, const QString& key) const {
        if (header < 0) return -1;
        const qsizetype end = sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) return i;
        return -1;
    }

    // Returns false when nothing changed.
    bool setValue(const QString& section, const QString& key, const QString& value) {
        qsizetype header = findSection(section);
        if (header < 0) {
            if (!lines.isEmpty() && lines.last().kind != Line::Blank) lines.append(parseLine(QString()));
            lines.append(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
            lines.append(parseLine(key + QLatin1Char('=') + value));
            return true;
        }
        const qsizetype k = findKey(header, key);
        if (k >= 0) {
            // Keeps the name's spelling in the file but drops blanks around the equals sign:
            // writing 5 over "Key = 5" gives "Key=5" and counts as a change.
            const QString text = lines[k].name + QLatin1Char('=') + value;
            if (lines[k].text == text) return false;
            lines[k] = parseLine(text);
            return true;
        }
        // After the last key or comment of the section, before trailing blank lines.
        qsizetype at = sectionEnd(header);
        // With the header at 0, a key at 1, a blank at 2 and the next header at 3, `at` goes from
        // 3 to 2. The bound keeps it behind the header.
        while (at > header + 1 && lines[at - 1].kind == Line::Blank)
            --at;
        lines.insert(at, parseLine(key + QLatin1Char('=') + value));
        return true;
    }

private:
    void parse(const QString& content) {
        bool eolSeen = false;
        qsizetype start = 0;
        const qsizetype n = content.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = content[i];
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
            const bool crlf = c == QLatin1Char('\r') && i + 1 < n && content[i + 1] == QLatin1Char('\n');
            if (!eolSeen) {
                eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
                eolSeen = true;
            }
            lines.append(parseLine(content.mid(start, i - start)));
            if (crlf) ++i;
            start = i + 1;
        }
        // A file ending in a line break gets no extra empty line here, so repeated saving does not
        // make it grow.
        if (start < n) lines.append(parseLine(content.mid(start)));
    }
};

} // namespace

TIniFile::TIniFile(const QString& fileName) : m_fileName(fileName) {}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const Document doc = Document::load(m_fileName, false);
    const qsizetype k = doc.findKey(doc.findSection(Section.trimmed()), Ident.trimmed());
    // A key that exists with an empty value gives the empty text, not Default.
    return k < 0 ? Default : doc.lines[k].value;
}

QString TIniFile::ReadStringFromData(const QByteArray& Data, const QString& Section, const QString& Ident,
                                     const QString& Default) {
    const Document doc = Document::fromData(Data);
    const qsizetype k = doc.findKey(doc.findSection(Section.trimmed()), Ident.trimmed());
    return k < 0 ? Default : doc.lines[k].value;
}

// One mutex for all TIniFile objects of the process, as several may name the same file. Being
// recursive, it lets a thread that already holds it call the write methods.
std::recursive_mutex& TIniFile::Schreibsperre() {
    static std::recursive_mutex m;
    return m;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    // The lock spans load, change and save; otherwise two threads could load the same state and
    // the later save would drop the earlier one's entry.
    const std::lock_guard sperre(Schreibsperre());
    Document doc = Document::load(m_fileName, true);
    // Line breaks are replaced first, since a break inside a value would become a separate line on
    // the next load.
    if (doc.setValue(oneLine(Section).trimmed(), oneLine(Ident).trimmed(), oneLine(Value)))
        doc.save(m_fileName);
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    const QString s = ReadString(Section, Ident, QString());
    bool ok = false;
    int v = 0;
    // "0x1F" gives 31. Text that is no number or does not fit an int, and the empty text of a
    // missing key, give Default.
    if (s.size() > 2 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X')))
        v = s.mid(2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    return ok ? v : Default;
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteString(Section, Ident, QString::number(Value));
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // A nonzero number is true; a word such as "true" is not a number and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const {
    double v = 0;
    return StrToFloat(ReadString(Section, Ident, QString()), v) ? v : Default;
}

void TIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

QDateTime TIniFile::ReadDateTime(const QString& Section, const QString& Ident,
                                 const QDateTime& Default) const {
    QDateTime v;
    return StrToDateTime(ReadString(Section, Ident, QString()), v) ? v : Default;
}

void TIniFile::WriteDateTime(const QString& Section, const QString& Ident, const QDateTime& Value) {
    WriteString(Section, Ident, DateTimeToStr(Value));
}

bool TIniFile::SectionExists(const QString& Section) const {
    // A section with a header but no keys counts as not existing.
    return !ReadSection(Section).isEmpty();
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    const Document doc = Document::load(m_fileName, false);
    return doc.findKey(doc.findSection(Section.trimmed()), Ident.trimmed()) >= 0;
}

QStringList TIniFile::ReadSection(const QString& Section) const {
    const Document doc = Document::load(m_fileName, false);
    QStringList keys;
    const qsizetype header = doc.findSection(Section.trimmed());
    if (header < 0) return keys;
    const qsizetype end = doc.sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (doc.lines[i].kind == Line::Key && !keys.contains(doc.lines[i].name, Qt::CaseInsensitive))
            keys.append(doc.lines[i].name);
    return keys;
}

QStringList TIniFile::ReadSections() const {
    const Document doc = Document::load(m_fileName, false);
    QStringList names;
    for (const Line& l : doc.lines)
        if (l.kind == Line::Section && !names.contains(l.name, Qt::CaseInsensitive)) names.append(l.name);
    return names;
}

void TIniFile::EraseSection(const QString& Section) {
    const std::lock_guard sperre(Schreibsperre());
    Document doc = Document::load(m_fileName, true);
    const QString name = Section.trimmed();
    bool changed = false;
    // Searches afresh after each removal because the indexes have shifted, and thereby also
    // removes further sections of the same name.
    for (qsizetype header = doc.findSection(name); header >= 0; header = doc.findSection(name)) {
        doc.lines.remove(header, doc.sectionEnd(header) - header);
        changed = true;
    }
    if (changed) doc.save(m_fileName);
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    const std::lock_guard sperre(Schreibsperre());
    Document doc = Document::load(m_fileName, true);
    const qsizetype header = doc.findSection(Section.trimmed());
    bool changed = false;
    // The header index stays valid because the removed lines lie behind it. Repeats of the key go
    // too, as otherwise the next one would become the value read.
    for (qsizetype k = doc.findKey(header, Ident.trimmed()); k >= 0;
         k = doc.findKey(header, Ident.trimmed())) {
        doc.lines.remove(k);
        changed = true;
    }
    if (changed) doc.save(m_fileName);
}

QString TIniFile::FloatToStr(double Value) {
    if (std::isnan(Value)) return QStringLiteral("NAN");
    if (std::isinf(Value)) return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (Value == 0) return QStringLiteral("0");
    // General format with 15 significant digits, exponent as "E-7" / "E20".
    QString s = QString::number(Value, 'g', 15);
    QString exponent;
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Converting the exponent to a number strips its plus sign and leading zeros: 1.5e-7 is
        // formatted as "1.5e-07" and becomes "1,5E-7".
        const int exp = s.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(exp);
        s.truncate(e);
    }
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s + exponent;
}

// Accepts a decimal comma but no point and no thousands separators: "1,5E3" gives 1500, "1.5" is
// refused. Value stays untouched on failure.
bool TIniFile::StrToFloat(const QString& Text, double& Value) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    const QString t = Text.trimmed();
    if (!re.match(t).hasMatch()) return false;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

QString TIniFile::DateTimeToStr(const QDateTime& Value) {
    if (!Value.isValid()) return QString();
    // Midnight is left out, and StrToDateTime fills it in again for a bare date.
    if (Value.time() == QTime(0, 0)) return Value.date().toString(QStringLiteral("dd.MM.yyyy"));
    return Value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
}

bool TIniFile::StrToDateTime(const QString& Text, QDateTime& Value) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"
                       "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?)?$"));
    const QRegularExpressionMatch m = re.match(Text.trimmed());
    if (!m.hasMatch()) return false;
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    QTime time(0, 0);
    // Parts that are absent convert to 0, so a time of "7:05" gives 07:05:00.000.
    if (m.hasCaptured(4))
        time =
            QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    // The pattern lets 31.02.2024 or 25:00 through; the validity of QDate and QTime refuses them.
    if (!date.isValid() || !time.isValid()) return false;
    Value = QDateTime(date, time);
    return true;
}
