/*
 * Turns a generated report into the bytes of a PDF file that declares itself PDF/A-1b, writing the
 * objects by hand instead of painting them. Schreiber walks the pages and turns their items into
 * content operators, Dokument collects the numbered objects and their byte offsets, and Schrift
 * gathers the glyphs that each font contributes. Glyph numbers are given out while the pages are
 * drawn, so pages can be written at once, while the font subsets and the shared resource
 * dictionary have to wait until the last page is done. Whatever this path cannot express throws
 * Unpassend, which abandons the whole document and reaches the caller as an empty optional.
 */
#include "platform/report/ReportPdf.h"

#include "platform/report/ReportOutput.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>
#include <zlib.h>

namespace {

// Thrown where a page holds what only the painter's PDF engine draws.
struct Unpassend {};

// Device units of the content: 1/1200 inch, as the painter's PDF device at its resolution.
constexpr double kDpi = 1200;
// Converts the millimetres of the page items into content units: 1 mm is about 47.24 units, so an
// item 10 mm from the edge lies at 472.44.
constexpr double kProMm = kDpi / 25.4;

// ---- bytes -----------------------------------------------------------------------------------------

// A number with at most `stellen` (0..4) decimals, no trailing zeros.
void zahl(QByteArray& out, double v, int stellen = 2) {
    // Indexed by `stellen`. The value is rounded once as an integer and then split: 12.5 with two
    // decimals becomes 1250, whole part 12, rest 50, and loses one zero to give 12.5.
    static constexpr qint64 kFaktor[] = {1, 10, 100, 1000, 10000};
    // Keeps std::llround in range: 1e12 times the largest factor is 1e16, which still fits a
    // qint64. Infinities, NaN and larger values are written as 0.
    if (!std::isfinite(v) || std::abs(v) > 1e12) v = 0;
    qint64 n = std::llround(v * static_cast<double>(kFaktor[stellen]));
    // The sign is written separately, because the whole part of -0.5 is 0 and would lose it. A
    // value that rounds to zero, such as -0.001 with two decimals, gets no minus.
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n / kFaktor[stellen]);
    out.append(buf, end - buf);
    qint64 rest = n % kFaktor[stellen];
    if (rest == 0) return;
    int k = stellen;
    // Ends because `rest` is not 0 here. `k` shrinks with each zero removed and is then the number
    // of decimals to write.
    while (rest % 10 == 0) {
        rest /= 10;
        --k;
    }
    char nach[5];
    // Filled from the back so that leading zeros survive: 0.05 leaves rest 5 with k = 2 and gives
    // the digits 05.
    for (int i = k - 1; i >= 0; --i) {
        nach[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    out += '.';
    out.append(nach, k);
}

void ganz(QByteArray& out, qint64 v) {
    // The longest qint64 takes 20 characters with its sign, so the conversion cannot run out of
    // room and `ec` needs no check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end - buf);
}

// Appends the low 16 bits as four hex digits, zero padded, so 0x1F becomes 001F. Glyph codes
// depend on the fixed length, since a reader splits them every four digits.
void hex4(QByteArray& out, unsigned v) {
    static const char ziffern[] = "0123456789ABCDEF";
    const char b[4] = {ziffern[(v >> 12) & 15], ziffern[(v >> 8) & 15], ziffern[(v >> 4) & 15],
                       ziffern[v & 15]};
    out.append(b, 4);
}

QByteArray packen(const QByteArray& roh, int stufe) {
    // The bound is the worst case for this input, so one call is enough. compress2 then overwrites
    // `n` with the real length, to which the buffer is cut. The zlib format it produces is what
    // FlateDecode expects.
    uLongf n = compressBound(static_cast<uLong>(roh.size()));
    QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(roh.constData()),
                  static_cast<uLong>(roh.size()), stufe) != Z_OK)
        throw Unpassend{};
    out.resize(static_cast<qsizetype>(n));
    return out;
}

// A text string of the document information: UTF-16BE with its byte order mark.
QByteArray textString(const QString& s) {
    // The hexadecimal form needs no escaping of parentheses or backslashes in a title. The letter
    // A gives <FEFF0041>, and characters beyond 16 bits go out as their two surrogates.
    QByteArray out = "<FEFF";
    for (const QChar c : s)
        hex4(out, c.unicode());
    out += '>';
    return out;
}

QString xmlText(QString s) {
    // The ampersand goes first: replaced later, it would also hit the ampersands of the entities
    // just inserted for the other characters.
    return s.replace('&', QLatin1String("&amp;"))
        .replace('<', QLatin1String("&lt;"))
        .replace('>', QLatin1String("&gt;"))
        .replace('"', QLatin1String("&quot;"));
}

quint16 u16(const QByteArray& t, qsizetype at) {
    // Font tables are big-endian. s16 and u32 read through this check too, so a truncated table or
    // an offset pointing outside it ends in Unpassend instead of a read past the end.
    if (at < 0 || at + 2 > t.size()) throw Unpassend{};
    return static_cast<quint16>(static_cast<uchar>(t[at]) << 8 | static_cast<uchar>(t[at + 1]));
}
qint16 s16(const QByteArray& t, qsizetype at) {
    return static_cast<qint16>(u16(t, at));
}
quint32 u32(const QByteArray& t, qsizetype at) {
    return static_cast<quint32>(u16(t, at)) << 16 | u16(t, at + 2);
}
void put16(QByteArray& t, qsizetype at, quint16 v) {
    // There is no range check here, so callers must pass a place known to exist. Writing through
    // the non-const operator detaches a shared QByteArray, which lets teilmenge change its copies
    // of the tables while the loaded ones stay as they are.
    t[at] = static_cast<char>(v >> 8);
    t[at + 1] = static_cast<char>(v & 0xff);
}
void put32(QByteArray& t, qsizetype at, quint32 v) {
    put16(t, at, static_cast<quint16>(v >> 16));
    put16(t, at + 2, static_cast<quint16>(v & 0xffff));
}
void append16(QByteArray& t, quint16 v) {
    t += static_cast<char>(v >> 8);
    t += static_cast<char>(v & 0xff);
}
void append32(QByteArray& t, quint32 v) {
    append16(t, static_cast<quint16>(v >> 16));
    append16(t, static_cast<quint16>(v & 0xffff));
}

quint32 tabellenSumme(const QByteArray& t) {
    // Adds the table up as big-endian 32-bit words, wrapping on overflow. A short last word counts
    // as if filled with zeros, matching the padding written between the tables: the bytes 00 00 00
    // 01 02 give 0x02000001.
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 w = 0;
        for (int k = 0; k < 4; ++k)
            w = w << 8 | (i + k < t.size() ? static_cast<uchar>(t[i + k]) : 0);
        sum += w;
    }
    return sum;
}

// ---- fonts -----------------------------------------------------------------------------------------

// One TrueType font of the document: the glyphs used, numbered in the order of first use (0 stays
// the missing glyph), written as a subset whose glyph numbers are those numbers.
struct Schrift {
    QRawFont raw;
    int nr = 0; // resource name /F<nr>
    QByteArray psName;
    double upem = 1000;
    QByteArray head, hhea, maxp, hmtx, loca, glyf;
    int numGlyphs = 0, numHMetrics = 0;
    bool longLoca = false;
    std::vector<int> cidVon;             // glyph → number in the subset (0: not yet used)
    std::vector<quint16> glyphVon = {0}; // number → glyph
    // The character for each number, parallel to glyphVon, from the glyph's first use. 0 means no
    // text of its own; such glyphs are left out of the ToUnicode map.
    std::vector<char16_t> zeichenVon = {0};

    explicit Schrift(const QRawFont& r, int n) : raw(r), nr(n) {
        head = raw.fontTable("head");
        hhea = raw.fontTable("hhea");
        maxp = raw.fontTable("maxp");
        hmtx = raw.fontTable("hmtx");
        loca = raw.fontTable("loca");
        glyf = raw.fontTable("glyf");
        // The minimum sizes cover the fixed offsets read below and later, such as 50 in head and
        // 34 in hhea. Fonts without a glyf table, for instance those with CFF outlines, are turned
        // away here.
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.isEmpty() || loca.isEmpty() ||
            glyf.isEmpty())
            throw Unpassend{}; // no TrueType outlines
        upem = u16(head, 18);
        // Chooses how loca is read: 32-bit byte offsets when set, otherwise 16-bit values holding
        // half the offset.
        longLoca = s16(head, 50) == 1;
        numGlyphs = u16(maxp, 4);
        numHMetrics = u16(hhea, 34);
        // Without any horizontal metrics advance() would compute index -1, and a zero upem would
        // be divided by.
        if (upem <= 0 || numHMetrics == 0) throw Unpassend{};
        cidVon.assign(numGlyphs, 0);
        psName = postscriptName();
    }

    double advance(quint16 g) const {
        // hmtx starts with numHMetrics pairs of advance and left side bearing, four bytes each.
        // Later glyphs share the last advance: with 3 pairs, glyph 7 uses pair 2 at byte 8.
        const int i = std::min<int>(g, numHMetrics - 1);
        return u16(hmtx, 4 * i);
    }
    qint16 lsb(quint16 g) const {
        // Past the pairs hmtx holds bare bearings of two bytes. With 3 pairs, glyph 7 is the fifth
        // of these, at byte 12 + 2 * 4 = 20.
        if (g < numHMetrics) return s16(hmtx, 4 * g + 2);
        return s16(hmtx, 4 * numHMetrics + 2 * (g - numHMetrics));
    }
    std::pair<quint32, quint32> bereich(quint16 g) const {
        // The result is the start and end of the outline in glyf. The end is the next loca entry,
        // and equal values mean a glyph without an outline, such as a space. In the short format
        // an entry of 16 stands for byte 32.
        if (g >= numGlyphs) throw Unpassend{};
        if (longLoca) return {u32(loca, 4 * g), u32(loca, 4 * g + 4)};
        return {2u * u16(loca, 2 * g), 2u * u16(loca, 2 * g + 2)};
    }

    int cid(quint16 g, char16_t zeichen) {
        if (g >= numGlyphs) throw Unpassend{};
        // A glyph gets its number at the first use and keeps it, so codes already written into
        // page content stay valid however many glyphs follow. Glyph 0 keeps number 0 and adds no
        // entry.
        int& c = cidVon[g];
        if (c == 0 && g != 0) {
            c = static_cast<int>(glyphVon.size());
            glyphVon.push_back(g);
            zeichenVon.push_back(zeichen);
        }
        return c;
    }
    // Width in thousandths of the em, the unit of PDF font widths: an advance of 1229 at 2048
    // units per em is about 600.1. The /W array and the pen position tracked in zeileSetzen both
    // come from here and have to agree.
    double breite1000(int cid) const { return advance(glyphVon[cid]) * 1000.0 / upem; }

    QByteArray postscriptName() const {
        const QByteArray name = raw.fontTable("name");
        QByteArray best;
        if (name.size() >= 6) {
            const int count = u16(name, 2), strings = u16(name, 4);
            // Records are 12 bytes long and start at byte 6. The first non-empty one with name id
            // 6, the PostScript name, is taken; a truncated table just ends the search.
            for (int i = 0; i < count && 6 + 12 * i + 12 <= name.size(); ++i) {
                const qsizetype r = 6 + 12 * i;
                const int platform = u16(name, r), id = u16(name, r + 6);
                const int len = u16(name, r + 8), off = u16(name, r + 10);
                if (id != 6 || strings + off + len > name.size()) continue;
                QByteArray s;
                // These platforms store UTF-16, big-endian. Keeping the low seven bits of each
                // unit is enough, as a PostScript name is ASCII; platform 1 has single bytes that
                // can be copied.
                if (platform == 3 || platform == 0) {
                    for (int k = 0; k + 1 < len; k += 2)
                        s += static_cast<char>(u16(name, strings + off + k) & 0x7f);
                } else if (platform == 1) {
                    s = name.mid(strings + off, len);
                }
                if (!s.isEmpty()) {
                    best = s;
                    break;
                }
            }
        }
        if (best.isEmpty()) best = (raw.familyName() + QLatin1Char('-') + raw.styleName()).toLatin1();
        // Spaces, PDF delimiters and the # escape are dropped, so that the name can follow a slash
        // without escaping. If nothing is left, a fixed name stands in, because the font objects
        // need one.
        QByteArray out;
        for (const char c : best)
            if (c > 32 && c < 127 && !QByteArray("()<>[]{}/%#").contains(c)) out += c;
        return out.isEmpty() ? QByteArray("Schrift") : out;
    }

    // Calls `f` with the place of each part's glyph number in the composite glyph at `glyph`.
    template <class F> static void teileDurchgehen(const QByteArray& t, qsizetype glyph, F f) {
        // Skips the glyph header: the contour count and four bounding box values, two bytes each.
        qsizetype p = glyph + 10;
        for (;;) {
            const quint16 flags = u16(t, p);
            f(p + 2);
            // Moves past flags, glyph number and the two arguments, which are words or bytes
            // depending on bit 0x1, then past an optional scale of 2, 4 or 8 bytes. With flags
            // 0x23 the next part starts 8 bytes on; bit 0x20 says that there is one.
            p += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                p += 2;
            else if (flags & 0x40)
                p += 4;
            else if (flags & 0x80)
                p += 8;
            if (!(flags & 0x20)) break;
        }
    }

    // The subset as a TrueType font: glyphs in their new numbers, composite glyphs' parts included.
    QByteArray teilmenge() {
        // Parts of composite glyphs join the subset (they may add further composites).
        for (size_t i = 1; i < glyphVon.size(); ++i) {
            // The loop reads glyphVon.size() anew on each pass because cid() below may append to
            // it, which is how nested composites are reached. It ends because a glyph that already
            // has a number is not added again.
            const auto [von, bis] = bereich(glyphVon[i]);
            // A range too short for a header has no parts, and a contour count of 0 or more marks
            // a simple glyph.
            if (bis - von < 10 || s16(glyf, von) >= 0) continue;
            teileDurchgehen(glyf, von, [&](qsizetype at) { cid(u16(glyf, at), 0); });
        }
        const int n = static_cast<int>(glyphVon.size());
        QByteArray neuGlyf, neuLoca, neuHmtx;
        for (int c = 0; c < n; ++c) {
            // Each glyph's start goes in before its data and one more entry follows the loop,
            // giving n + 1 offsets. A glyph without outline gets the same start as its successor.
            append32(neuLoca, static_cast<quint32>(neuGlyf.size()));
            const quint16 g = glyphVon[c];
            const auto [von, bis] = bereich(g);
            if (bis > von) {
                if (bis > static_cast<quint32>(glyf.size())) throw Unpassend{};
                QByteArray daten = glyf.mid(von, bis - von);
                if (daten.size() >= 10 && s16(daten, 0) < 0)
                    teileDurchgehen(daten, 0, [&](qsizetype at) {
                        // Composite data name their parts by the old glyph numbers. These are
                        // replaced in the copy: a part that was glyph 812 and has number 5 in the
                        // subset now reads 5.
                        put16(daten, at, static_cast<quint16>(cidVon[u16(daten, at)]));
                    });
                neuGlyf += daten;
                while (neuGlyf.size() % 4)
                    neuGlyf += '\0';
            }
            // Every glyph gets a full advance and bearing pair, even if it shared the last advance
            // in the source. That is why hhea's metric count is set to `n` below.
            append16(neuHmtx, static_cast<quint16>(advance(g)));
            append16(neuHmtx, static_cast<quint16>(lsb(g)));
        }
        append32(neuLoca, static_cast<quint32>(neuGlyf.size()));
        QByteArray neuHead = head, neuHhea = hhea, neuMaxp = maxp;
        // The checksum field must be 0 while the sums are taken; its value is filled in at the
        // very end.
        put32(neuHead, 8, 0);
        // neuLoca holds 32-bit offsets whatever format the source used, so head has to announce
        // the long one.
        put16(neuHead, 50, 1);
        put16(neuHhea, 34, static_cast<quint16>(n));
        put16(neuMaxp, 4, static_cast<quint16>(n));

        // The map keeps the tags in ascending order, as the table directory requires, and both
        // loops below rely on seeing the same order.
        std::map<QByteArray, QByteArray> tabellen = {{"glyf", neuGlyf}, {"head", neuHead}, {"hhea", neuHhea},
                                                     {"hmtx", neuHmtx}, {"loca", neuLoca}, {"maxp", neuMaxp}};
        // The hinting tables are copied unchanged, since the instructions inside the glyphs may
        // call on them. A font without them simply gets a smaller directory.
        for (const char* tag : {"cvt ", "fpgm", "prep"}) {
            const QByteArray t = raw.fontTable(tag);
            if (!t.isEmpty()) tabellen[tag] = t;
        }
        const int anzahl = static_cast<int>(tabellen.size());
        // The directory header wants the largest power of two not above the table count, to help
        // binary search. Nine tables give 8 and 3, hence the values 128, 3 and 16; six give 64, 2
        // and 32.
        int potenz = 1, log2 = 0;
        while (potenz * 2 <= anzahl) {
            potenz *= 2;
            ++log2;
        }
        QByteArray out;
        append32(out, 0x00010000);
        append16(out, static_cast<quint16>(anzahl));
        append16(out, static_cast<quint16>(potenz * 16));
        append16(out, static_cast<quint16>(log2));
        append16(out, static_cast<quint16>(anzahl * 16 - potenz * 16));
        // The first table follows the 12 header bytes and 16 bytes per entry, so at 156 with nine
        // tables. The directory records the true length while the offset moves to the next
        // multiple of four: a head of 54 bytes takes up 56.
        quint32 offset = 12 + 16 * anzahl;
        qsizetype headAt = 0;
        for (const auto& [tag, daten] : tabellen) {
            out += tag;
            append32(out, tabellenSumme(daten));
            append32(out, offset);
            append32(out, static_cast<quint32>(daten.size()));
            if (tag == "head") headAt = offset;
            offset += static_cast<quint32>((daten.size() + 3) / 4 * 4);
        }
        for (const auto& [tag, daten] : tabellen) {
            out += daten;
            while (out.size() % 4)
                out += '\0';
        }
        // Has to be the last step, because the sum runs over the finished font with the field
        // still 0. The stored value brings the checksum of the whole font to the constant that
        // TrueType prescribes.
        put32(out, headAt + 8, 0xB1B0AFBAu - tabellenSumme(out));
        return out;
    }
};

// ---- the document ----------------------------------------------------------------------------------

class Dokument {
public:
    // After the header line has been set this may only grow at the end: `offsets` holds positions
    // in it, and anything inserted earlier would shift them.
    QByteArray out;

    int neu() {
        // Reserves a number without writing anything, so that objects can refer to others that
        // come later. The -1 stays until beginne() records the position, and abschliessen()
        // refuses a document where one is left.
        offsets.push_back(-1);
        return static_cast<int>(offsets.size()) - 1;
    }
    void beginne(int nr) {
        offsets[nr] = out.size();
        ganz(out, nr);
        out += " 0 obj\n";
    }
    void objekt(int nr, const QByteArray& inhalt) {
        beginne(nr);
        out += inhalt;
        out += "\nendobj\n";
    }
    void strom(int nr, const QByteArray& daten, const QByteArray& eintraege = {}, bool gepackt = true,
               int stufe = Z_BEST_SPEED) {
        // Packed first because /Length, which precedes the data, counts the bytes as stored.
        // `eintraege` is inserted into the dictionary as it is and brings its own leading space.
        const QByteArray s = gepackt ? packen(daten, stufe) : daten;
        beginne(nr);
        out += "<< /Length ";
        ganz(out, s.size());
        if (gepackt) out += " /Filter /FlateDecode";
        out += eintraege;
        out += " >>\nstream\n";
        out += s;
        out += "\nendstream\nendobj\n";
    }
    void abschliessen(int root, int info, const QByteArray& id) {
        // Taken before the table is written, as startxref must point at the word xref itself.
        const qint64 xref = out.size();
        out += "xref\n0 ";
        ganz(out, static_cast<qint64>(offsets.size()));
        out += "\n0000000000 65535 f \n";
        for (size_t i = 1; i < offsets.size(); ++i) {
            if (offsets[i] < 0) throw Unpassend{};
            // Entries have a fixed length of 20 bytes, which lets readers jump to any of them:
            // position 1234 becomes 0000001234, followed by generation, type and a two-byte line
            // end.
            out += QByteArray::number(offsets[i]).rightJustified(10, '0');
            out += " 00000 n \n";
        }
        out += "trailer\n<< /Size ";
        ganz(out, static_cast<qint64>(offsets.size()));
        out += " /Root ";
        ganz(out, root);
        out += " 0 R /Info ";
        ganz(out, info);
        // Both halves of the identifier are equal in a file that has not been updated since its
        // creation.
        out += " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n";
        ganz(out, xref);
        out += "\n%%EOF\n";
    }

private:
    // Byte position by object number. Entry 0 is the head of the free list that every
    // cross-reference table starts with, so real objects begin at 1.
    std::vector<qint64> offsets = {0};
};

// A text line laid out once: its glyph operators from the line's start, its width for alignment,
// its underline or strike-out lines (from the line's start: height, thickness, start, end).
struct Zeile {
    // Positions are relative to the line's start, so the same operators serve at any place on any
    // page; text() puts the position in front.
    QByteArray ops;
    double breite = 0;
    struct Strich {
        double y, dicke, von, bis;
    };
    std::vector<Strich> striche;
};

class Schreiber {
public:
    Schreiber(const TReportPages& pages, const TSeitenFortschritt& fortschritt)
        : m_pages(pages), m_fortschritt(fortschritt), m_geraet(&m_puffer) {
        // With the device at the content's resolution, glyph positions and widths from the layout
        // are already in content units.
        m_geraet.setResolution(static_cast<int>(kDpi));
    }

    QByteArray schreiben() {
        QFile icc(QStringLiteral(":/qpdf/sRGB2014.icc"));
        if (!icc.open(QIODevice::ReadOnly)) throw Unpassend{};
        // Byte 8 of the 128-byte ICC header is the major version. Only a version 2 profile is
        // accepted for the output intent.
        const QByteArray profil = icc.readAll();
        if (profil.size() < 128 || profil[8] != 2) throw Unpassend{};

        const QRect papier = ReportPageLayout(m_pages).fullRectPoints();
        // The height in whole points is needed by seiteZeichnen() to turn the y axis, so it is set
        // before the first page is drawn.
        m_hoehe = papier.height();
        const int katalog = d.neu(), seitenbaum = d.neu(), meta = d.neu(), intent = d.neu(), iccNr = d.neu(),
                  info = d.neu();
        // Reserved now because every page refers to the one resource dictionary, whose contents
        // are known only after the last page.
        m_ressourcen = d.neu();
        // Replaces whatever `out` held, so it must come before the first object. The four bytes
        // above 127 in the comment line mark the file as binary for transfer tools.
        d.out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";

        // One moment serves the XMP packet, the document information and the file identifier;
        // PDF/A expects the first two to agree.
        const QDateTime jetzt = QDateTime::currentDateTimeUtc();
        d.objekt(katalog, "<< /Type /Catalog /Pages " + QByteArray::number(seitenbaum) + " 0 R /Metadata " +
                              QByteArray::number(meta) + " 0 R /OutputIntents [" +
                              QByteArray::number(intent) + " 0 R] >>");
        const QString xmpDatum = jetzt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        // Title and date go in with a single arg() call, which replaces both markers in one pass,
        // so a title that itself contains %2 stays as it is.
        const QString xmp =
            QStringLiteral(
                "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">\n"
                "      <dc:title>\n        <rdf:Alt>\n"
                "          <rdf:li xml:lang=\"x-default\">%1</rdf:li>\n"
                "        </rdf:Alt>\n      </dc:title>\n    </rdf:Description>\n"
                "    <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" "
                "xmp:CreatorTool=\"Tarvion\" xmp:CreateDate=\"%2\" xmp:ModifyDate=\"%2\"/>\n"
                "    <rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" rdf:about=\"\" "
                "pdf:Producer=\"Tarvion\"/>\n"
                "    <rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" "
                "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n"
                "  </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>")
                .arg(xmlText(m_pages.title), xmpDatum);
        // Left unpacked because PDF/A-1 does not allow a filter on the metadata stream.
        d.strom(meta, xmp.toUtf8(), " /Type /Metadata /Subtype /XML", false);
        d.objekt(intent, "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier "
                         "(sRGB_IEC61966-2-1_black_scaled) /Info (sRGB IEC61966 v2.1 with black scaling) "
                         "/RegistryName (http://www.color.org) /DestOutputProfile " +
                             QByteArray::number(iccNr) + " 0 R >>");
        d.strom(iccNr, profil, " /N 3 /Alternate /DeviceRGB", true, Z_DEFAULT_COMPRESSION);
        d.objekt(info, "<< /Title " + textString(m_pages.title) + " /Creator " +
                           textString(QStringLiteral("Tarvion")) + " /Producer " +
                           textString(QStringLiteral("Tarvion")) + " /CreationDate (D:" +
                           jetzt.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>");

        QByteArray kids;
        const QByteArray mediaBox =
            "[0 0 " + QByteArray::number(papier.width()) + ' ' + QByteArray::number(papier.height()) + ']';
        // A report without pages still produces one blank page, for which nothing is drawn and no
        // progress is reported.
        const int anzahl = std::max(1, m_pages.PageCount());
        for (int i = 0; i < anzahl; ++i) {
            const int seite = d.neu(), inhalt = d.neu();
            QByteArray ops;
            // Drawing may write image objects straight into the document. The page's own operators
            // collect in `ops` meanwhile and become an object only afterwards, so the two never
            // interleave.
            if (i < m_pages.PageCount()) seiteZeichnen(m_pages.pages[i], ops);
            d.strom(inhalt, ops);
            d.objekt(seite, "<< /Type /Page /Parent " + QByteArray::number(seitenbaum) + " 0 R /MediaBox " +
                                mediaBox + " /Resources " + QByteArray::number(m_ressourcen) +
                                " 0 R /Contents " + QByteArray::number(inhalt) + " 0 R >>");
            kids += QByteArray::number(seite) + " 0 R ";
            if (m_fortschritt && i < m_pages.PageCount()) m_fortschritt(i + 1, m_pages.PageCount());
        }
        d.objekt(seitenbaum,
                 "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(anzahl) + " >>");

        QByteArray fonts, bilder;
        // Comes after all pages, as the subsets need every glyph used in the document.
        for (auto& s : m_schriften) {
            const int nr = schriftSchreiben(*s);
            fonts += "/F" + QByteArray::number(s->nr) + ' ' + QByteArray::number(nr) + " 0 R ";
        }
        for (const auto& [name, nr] : m_bildNr)
            bilder += "/Im" + QByteArray::number(name) + ' ' + QByteArray::number(nr) + " 0 R ";
        d.objekt(m_ressourcen, "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font << " + fonts +
                                   ">> /XObject << " + bilder + ">> >>");

        // MD5 merely condenses title, time and size into the 16 bytes of the file identifier.
        QCryptographicHash h(QCryptographicHash::Md5);
        h.addData(m_pages.title.toUtf8());
        h.addData(jetzt.toString(Qt::ISODateWithMs).toUtf8());
        h.addData(QByteArray::number(d.out.size()));
        d.abschliessen(katalog, info, h.result().toHex().toUpper());
        // Moves the bytes out of the member instead of copying them, so a Schreiber can produce
        // its document only once.
        return std::move(d.out);
    }

private:
    // Both are references, so the report and the callback have to outlive this object.
    const TReportPages& m_pages;
    const TSeitenFortschritt& m_fortschritt;
    // Never painted on: fonts are resolved and lines laid out for it as on the painter's PDF device.
    QBuffer m_puffer;
    // Declared after the buffer it writes to, so it is built later and destroyed earlier.
    QPdfWriter m_geraet;
    Dokument d;
    int m_hoehe = 842;
    int m_ressourcen = 0;
    // Owns the fonts through pointers, so that the addresses in m_schriftVon and the references
    // returned by schrift() stay valid when the vector grows.
    std::vector<std::unique_ptr<Schrift>> m_schriften;
    QHash<QString, Schrift*> m_schriftVon; // raw font identity → font
    // Name number and object number of each embedded image, kept for the resource dictionary at
    // the end.
    std::vector<std::pair<qint64, int>> m_bildNr;
    QHash<qint64, int> m_bildVon; // image cache key → name
    int m_bilder = 0;

    struct FontSlot {
        QFont font;
        std::unique_ptr<QHash<QString, Zeile>> zeilen = std::make_unique<QHash<QString, Zeile>>();
    };
    std::vector<FontSlot> m_fonts;
    // Slot of the previous text item, tried first: runs of items in one font then need no search.
    int m_letzterFont = -1;

    // page state
    QColor m_fuell, m_strich;
    // Mirrors the line width in the content stream, as the colours above do for fill and stroke,
    // so that unchanged values are not repeated. -1 equals no real width and forces the first one
    // to be written.
    double m_linie = -1;

    Schrift& schrift(const QRawFont& raw) {
        // The size is left out of the key on purpose: one face used at 9 and at 12 points is
        // embedded once, and the Tf operator supplies the size.
        const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                            QString::number(raw.weight()) + QLatin1Char('\n') + QString::number(raw.style());
        if (Schrift* s = m_schriftVon.value(key)) return *s;
        m_schriften.push_back(std::make_unique<Schrift>(raw, static_cast<int>(m_schriften.size()) + 1));
        m_schriftVon.insert(key, m_schriften.back().get());
        return *m_schriften.back();
    }

    static void farbe(QByteArray& ops, const QColor& c, const char* op) {
        // Components run from 0 to 1; four decimals are enough to tell the 256 steps apart, for
        // example 128 becomes 0.502.
        zahl(ops, c.redF(), 4);
        ops += ' ';
        zahl(ops, c.greenF(), 4);
        ops += ' ';
        zahl(ops, c.blueF(), 4);
        ops += ' ';
        ops += op;
        ops += '\n';
    }
    void fuellfarbe(QByteArray& ops, const QColor& c) {
        // An invalid colour also reports black, so validity is tested as well. After the reset at
        // the start of a page the first fill therefore writes its colour even when that is black.
        if (c.rgb() == m_fuell.rgb() && m_fuell.isValid()) return;
        m_fuell = c;
        farbe(ops, c, "rg");
    }
    void strichfarbe(QByteArray& ops, const QColor& c, double breite) {
        if (!(c.rgb() == m_strich.rgb() && m_strich.isValid())) {
            m_strich = c;
            farbe(ops, c, "RG");
        }
        if (breite != m_linie) {
            m_linie = breite;
            zahl(ops, breite);
            ops += " w\n";
        }
    }
    static void rechteck(QByteArray& ops, const QRectF& r) {
        zahl(ops, r.x());
        ops += ' ';
        zahl(ops, r.y());
        ops += ' ';
        zahl(ops, r.width());
        ops += ' ';
        zahl(ops, r.height());
        ops += " re\n";
    }
    static void punkt(QByteArray& ops, double x, double y, const char* op) {
        zahl(ops, x);
        ops += ' ';
        zahl(ops, y);
        ops += ' ';
        ops += op;
        ops += '\n';
    }
    static void kurve(QByteArray& ops, double x1, double y1, double x2, double y2, double x3, double y3) {
        for (double v : {x1, y1, x2, y2, x3, y3}) {
            zahl(ops, v);
            ops += ' ';
        }
        ops += "c\n";
    }
    // A rectangle with rounded corners of radii rx, ry (an ellipse when they are half its sides).
    static void rund(QByteArray& ops, const QRectF& r, double rx, double ry) {
        // The usual control point distance for drawing a quarter circle as one cubic curve: with a
        // radius of 100 the control points lie 55.2 along the tangents.
        constexpr double k = 0.5522847498;
        // Radii beyond half a side would make the corners overlap. At exactly half, the straight
        // pieces shrink to nothing and an ellipse remains.
        rx = std::min(rx, r.width() / 2);
        ry = std::min(ry, r.height() / 2);
        const double l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
        punkt(ops, l + rx, t, "m");
        punkt(ops, rr - rx, t, "l");
        kurve(ops, rr - rx + k * rx, t, rr, t + ry - k * ry, rr, t + ry);
        punkt(ops, rr, b - ry, "l");
        kurve(ops, rr, b - ry + k * ry, rr - rx + k * rx, b, rr - rx, b);
        punkt(ops, l + rx, b, "l");
        kurve(ops, l + rx - k * rx, b, l, b - ry + k * ry, l, b - ry);
        punkt(ops, l, t + ry, "l");
        kurve(ops, l, t + ry - k * ry, l + rx - k * rx, t, l + rx, t);
        ops += "h\n";
    }

    int fontSlot(const QFont& f) {
        if (m_letzterFont >= 0 && m_fonts[m_letzterFont].font == f) return m_letzterFont;
        for (size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i].font == f) return m_letzterFont = static_cast<int>(i);
        // Callers get an index because this append may move the slots.
        m_fonts.push_back({f});
        return m_letzterFont = static_cast<int>(m_fonts.size()) - 1;
    }

    static bool schlicht(const QString& text) {
        for (const QChar c : text) {
            // Passes text in which one UTF-16 unit can be expected to give one glyph, left to
            // right. Control characters, soft hyphens, surrogates, combining marks, right-to-left
            // characters and spaces other than the plain one are refused; a no-break space already
            // fails.
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad || u == 0x2028 || u == 0x2029 ||
                c.isSurrogate() || (c.isSpace() && u != ' '))
                return false;
            const QChar::Direction dir = c.direction();
            if (dir == QChar::DirR || dir == QChar::DirAL || dir == QChar::DirRLE || dir == QChar::DirRLO ||
                dir == QChar::DirRLI || dir == QChar::DirNSM)
                return false;
        }
        return true;
    }

    // The line as the painter lays out a single line of text for a PDF device of 1200 dpi.
    Zeile zeileSetzen(const QFont& itemFont, const QString& text) {
        QTextLayout layout(text, itemFont, &m_geraet);
        QTextOption opt;
        opt.setTextDirection(Qt::LeftToRight);
        // Alignment is left to text(), so that a cached line does not depend on the width of its
        // rectangle.
        opt.setAlignment(Qt::AlignLeft);
        opt.setWrapMode(QTextOption::ManualWrap);
        layout.setTextOption(opt);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) throw Unpassend{};
        // About 16.8 million units or 355 m, so that the width does not break the line. Should a
        // second line still come about, the text is refused just below.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        if (layout.createLine().isValid()) throw Unpassend{};
        layout.endLayout();

        Zeile z;
        z.breite = line.horizontalAdvance();
        const QList<QGlyphRun> runs = line.glyphRuns();
        qsizetype zeichen = 0;
        for (const QGlyphRun& run : runs)
            zeichen += run.glyphIndexes().size();
        // The loop below pairs glyph `i` with character `i` for the ToUnicode map. If "fi" became
        // a single glyph, all characters after it would be assigned wrongly.
        if (zeichen != text.size()) throw Unpassend{}; // shaped into ligatures or parts
        qsizetype i = 0;
        double ursprungX = 0, ursprungY = 0; // of the text line (Td)
        Schrift* aktuell = nullptr;
        double groesse = 0;
        for (const QGlyphRun& run : runs) {
            const QRawFont raw = run.rawFont();
            // The layout may settle for a face without the bold or italic asked for. The embedded
            // outlines alone would then lack that look, so such lines are left to the painter's
            // engine.
            if ((itemFont.bold() && raw.weight() < QFont::DemiBold) ||
                (itemFont.italic() && raw.style() == QFont::StyleNormal) || run.isRightToLeft())
                throw Unpassend{};
            Schrift& s = schrift(raw);
            const double px = raw.pixelSize();
            // A new line starts without a font, so its operators always begin with Tf and never
            // rely on what was drawn before it.
            if (&s != aktuell || px != groesse) {
                z.ops += "/F";
                ganz(z.ops, s.nr);
                z.ops += ' ';
                zahl(z.ops, px);
                z.ops += " Tf ";
                aktuell = &s;
                groesse = px;
            }
            const QList<quint32> glyphen = run.glyphIndexes();
            const QList<QPointF> pos = run.positions();
            bool offen = false;
            double x = 0; // where the viewer puts the next glyph, from the line's origin
            double y = 0;
            for (qsizetype k = 0; k < glyphen.size(); ++k, ++i) {
                const quint32 g = glyphen[k];
                // 0 is the missing glyph, and codes are written with 16 bits.
                if (g == 0 || g > 0xffff) throw Unpassend{};
                const int c = s.cid(static_cast<quint16>(g), text[i].unicode());
                const QPointF p = pos[k];
                if (!offen || std::abs(p.y() - y) > 0.01) {
                    if (offen) z.ops += "] TJ ";
                    // Td moves relative to the previous Td, hence the differences. Text space has
                    // y pointing up, unlike the layout, so the vertical one is reversed: a first
                    // baseline 40 units down gives 0 -40 Td.
                    zahl(z.ops, p.x() - ursprungX);
                    z.ops += ' ';
                    zahl(z.ops, ursprungY - p.y());
                    z.ops += " Td [<";
                    ursprungX = x = p.x();
                    ursprungY = y = p.y();
                    offen = true;
                } else if (std::abs(p.x() - x) > 0.5) {
                    // A number inside TJ is subtracted from the position, in thousandths of the
                    // font size. If the viewer would stand at 500 and the layout wants 490 at size
                    // 100, it is 100, which moves back 10 units. Deviations up to half a unit
                    // stay, but as `x` follows the viewer they cannot add up unnoticed.
                    z.ops += "> ";
                    zahl(z.ops, (x - p.x()) * 1000.0 / px, 1);
                    z.ops += " <";
                    x = p.x();
                }
                hex4(z.ops, static_cast<unsigned>(c));
                x += s.breite1000(c) * px / 1000.0;
            }
            if (offen) z.ops += ">] TJ ";
        }
        // As the painter decorates a line: the underline below the baseline at the font's position
        // (rounded up, kept within the descent), the strike-out a third of the ascent above it.
        if (itemFont.underline() || itemFont.strikeOut()) {
            const QFontMetricsF fm(itemFont, &m_geraet);
            const double basis = line.ascent(), dicke = fm.lineWidth();
            const double von = 0, bis = std::floor(line.horizontalAdvance());
            if (itemFont.underline()) {
                double versatz = std::ceil(fm.underlinePos()) + 0.5;
                // Applies when the font's position lies within the descent: position 12.3 with a
                // descent of 13 rounds up to 13.5 and is pulled back to 12.5.
                if (fm.underlinePos() <= fm.descent()) versatz = std::min(versatz, fm.descent() - 0.5);
                z.striche.push_back({basis + versatz, dicke, von, bis});
            }
            if (itemFont.strikeOut()) z.striche.push_back({basis - fm.ascent() / 3.0, dicke, von, bis});
        }
        return z;
    }

    void text(QByteArray& ops, const TPageItem& it, const QRectF& r) {
        if (it.text.isEmpty()) return;
        if (it.font.overline() || !schlicht(it.text)) throw Unpassend{};
        // The reference stays valid while the line is set, because zeileSetzen() adds no font
        // slots.
        FontSlot& slot = m_fonts[fontSlot(it.font)];
        auto found = slot.zeilen->constFind(it.text);
        if (found == slot.zeilen->constEnd()) {
            // Bounds the memory for long reports. Clearing happens before the insertion, so
            // `found` refers to an entry that still exists.
            if (slot.zeilen->size() >= 8192) slot.zeilen->clear();
            found = slot.zeilen->insert(it.text, zeileSetzen(it.font, it.text));
        }
        // Anything but right or centre stays at the left edge. In a rectangle 1000 units wide, a
        // line of 300 moves by 700 when aligned right and by 350 when centred.
        Qt::Alignment a = it.alignment & Qt::AlignHorizontal_Mask;
        double x = r.x();
        if (a == Qt::AlignRight)
            x += r.width() - found->breite;
        else if (a == Qt::AlignHCenter)
            x += (r.width() - found->breite) / 2;
        fuellfarbe(ops, it.color);
        // The page matrix points y downwards, which would put glyphs on their heads; the -1 turns
        // them upright again.
        ops += "BT 1 0 0 -1 ";
        zahl(ops, x);
        ops += ' ';
        zahl(ops, r.y());
        ops += " Tm ";
        ops += found->ops;
        ops += "ET\n";
        for (const Zeile::Strich& st : found->striche) {
            // Saving and restoring keeps colour and width local to this stroke. That is why
            // farbe() is called directly: strichfarbe() would record values that no longer hold
            // after Q.
            ops += "q ";
            farbe(ops, it.color, "RG");
            zahl(ops, st.dicke);
            ops += " w ";
            punkt(ops, std::floor(x) + st.von, r.y() + st.y, "m");
            punkt(ops, std::floor(x) + st.bis, r.y() + st.y, "l");
            ops += "S Q\n";
        }
    }

    void bild(QByteArray& ops, const TPageItem& it, const QRectF& r) {
        if (it.image.isNull()) return;
        // Images sharing the same data have the same key, so a picture repeated on many pages is
        // embedded once and drawn by name.
        const qint64 key = it.image.cacheKey();
        int name = m_bildVon.value(key, -1);
        if (name < 0) {
            name = ++m_bilder;
            m_bildVon.insert(key, name);
            // On white: PDF/A has no transparency.
            QImage rgb(it.image.size(), QImage::Format_RGB888);
            rgb.fill(Qt::white);
            {
                QPainter p(&rgb);
                p.drawImage(0, 0, it.image);
            }
            QByteArray roh;
            // QImage pads its rows to four bytes, while PDF wants them without gaps, so they are
            // copied one by one: 5 pixels are 15 bytes out of a row of 16.
            roh.reserve(static_cast<qsizetype>(rgb.width()) * rgb.height() * 3);
            for (int y = 0; y < rgb.height(); ++y)
                roh.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            const int nr = d.neu();
            d.strom(nr, roh,
                    " /Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) +
                        " /Height " + QByteArray::number(rgb.height()) +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    true, Z_DEFAULT_COMPRESSION);
            m_bildNr.push_back({name, nr});
        }
        ops += "q ";
        // An image fills the unit square with y pointing up. The matrix stretches it to the
        // rectangle, and the negative height together with the origin at the lower edge keeps it
        // upright on a page whose y points down.
        zahl(ops, r.width());
        ops += " 0 0 ";
        zahl(ops, -r.height());
        ops += ' ';
        zahl(ops, r.x());
        ops += ' ';
        zahl(ops, r.y() + r.height());
        ops += " cm /Im";
        ganz(ops, name);
        ops += " Do Q\n";
    }

    void seiteZeichnen(const TReportPage& page, QByteArray& ops) {
        // Every content stream starts with a fresh graphics state, so what the previous page had
        // set no longer counts.
        m_fuell = m_strich = QColor();
        m_linie = -1;
        // 72 / 1200 = 0.06 scales units to points, and the negative y factor with the page height
        // puts the origin at the top left. On a page 842 points high, 10 mm from the top, or
        // 472.44 units, lands at 842 - 28.35 = 813.65.
        ops += "0.06 0 0 -0.06 0 ";
        ganz(ops, m_hoehe);
        ops += " cm 0 J 0 j\n";
        const double k = kProMm;
        for (const TPageItem& it : page.items) {
            const QRectF r(it.rect.left() * k, it.rect.top() * k, it.rect.width() * k, it.rect.height() * k);
            switch (it.kind) {
            case TPageItem::Kind::Fill:
                if (!it.fill.isValid()) break;
                fuellfarbe(ops, it.fill);
                rechteck(ops, r);
                ops += "f\n";
                break;
            case TPageItem::Kind::Text:
                text(ops, it, r);
                break;
            case TPageItem::Kind::Line:
                // Unlike the shapes below, a line with width 0 is still drawn; PDF renders that
                // width as the thinnest line the device has.
                strichfarbe(ops, it.color, std::max(0.0, it.penWidth) * k);
                punkt(ops, r.left(), r.top(), "m");
                punkt(ops, r.right(), r.bottom(), "l");
                ops += "S\n";
                break;
            case TPageItem::Kind::Rect:
            case TPageItem::Kind::RoundRect:
            case TPageItem::Kind::Ellipse: {
                const bool strich = it.penWidth > 0, fuell = it.fill.isValid();
                if (!strich && !fuell) break;
                if (strich) strichfarbe(ops, it.color, it.penWidth * k);
                if (fuell) fuellfarbe(ops, it.fill);
                // A stroke lies half on each side of its path. Moving the path inwards by half the
                // pen keeps the outer edge on the item's rectangle: a pen of 0.2 mm is 9.45 units,
                // so the inset is 4.72.
                const double hw = it.penWidth * k / 2;
                const QRectF inner = r.adjusted(hw, hw, -hw, -hw);
                if (it.kind == TPageItem::Kind::Rect)
                    rechteck(ops, inner);
                else if (it.kind == TPageItem::Kind::RoundRect)
                    rund(ops, inner, it.radius * k, it.radius * k);
                else
                    rund(ops, inner, inner.width() / 2, inner.height() / 2);
                ops += strich && fuell ? "B\n" : strich ? "S\n" : "f\n";
                break;
            }
            case TPageItem::Kind::Image:
                bild(ops, it, r);
                break;
            case TPageItem::Kind::RichText:
                // A single rich text item gives up the whole document, including the pages already
                // drawn.
                throw Unpassend{};
            }
        }
    }

    int schriftSchreiben(Schrift& s) {
        // Must run before glyphVon is counted, as it may add the parts of composite glyphs. Those
        // need widths and CIDSet bits like the others.
        const QByteArray programm = s.teilmenge();
        const int n = static_cast<int>(s.glyphVon.size());
        // Six capitals naming the subset, from the font's number and its glyphs.
        QCryptographicHash h(QCryptographicHash::Md5);
        h.addData(s.psName);
        h.addData(QByteArray::number(s.nr));
        for (quint16 g : s.glyphVon)
            h.addData(QByteArrayView(reinterpret_cast<const char*>(&g), sizeof g));
        const QByteArray hash = h.result();
        QByteArray tag;
        for (int i = 0; i < 6; ++i)
            tag += static_cast<char>('A' + static_cast<uchar>(hash[i]) % 26);
        const QByteArray name = tag + '+' + s.psName;

        const int datei = d.neu(), cidset = d.neu(), deskriptor = d.neu(), cidFont = d.neu(),
                  unicode = d.neu(), font = d.neu();
        d.strom(datei, programm, " /Length1 " + QByteArray::number(programm.size()), true,
                Z_DEFAULT_COMPRESSION);
        // One bit per glyph number, highest bit first. The numbers have no gaps, so 10 glyphs give
        // the bytes FF C0.
        QByteArray bits((n + 7) / 8, '\0');
        for (int c = 0; c < n; ++c)
            bits[c / 8] = static_cast<char>(bits[c / 8] | (0x80 >> (c % 8)));
        d.strom(cidset, bits);

        // Brings font units to thousandths of the em: an ascent of 1900 at 2048 units per em
        // becomes about 927.7.
        const double e = 1000.0 / s.upem;
        const QByteArray os2 = s.raw.fontTable("OS/2"), post = s.raw.fontTable("post");
        const double ascent = s16(s.hhea, 4) * e, descent = s16(s.hhea, 6) * e;
        double cap = ascent;
        // The capital height exists from version 2 of the OS/2 table on, at byte 88. Otherwise the
        // ascent takes its place.
        if (os2.size() >= 90 && u16(os2, 0) >= 2) cap = s16(os2, 88) * e;
        double winkel = 0;
        // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -12 degrees. The cast to a
        // signed type has to come before the division.
        if (post.size() >= 8) winkel = static_cast<qint32>(u32(post, 4)) / 65536.0;
        // 4 marks the font as symbolic, meaning its glyphs are not tied to the standard Latin set;
        // 64 adds italic.
        int flags = 4;
        if (winkel != 0) flags |= 64;
        QByteArray fd = "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                        QByteArray::number(flags) + " /FontBBox [";
        for (int off : {36, 38, 40, 42}) {
            zahl(fd, s16(s.head, off) * e, 3);
            fd += ' ';
        }
        fd += "] /ItalicAngle ";
        zahl(fd, winkel, 3);
        fd += " /Ascent ";
        zahl(fd, ascent, 3);
        fd += " /Descent ";
        zahl(fd, descent, 3);
        fd += " /CapHeight ";
        zahl(fd, cap, 3);
        fd += " /StemV 80 /FontFile2 " + QByteArray::number(datei) + " 0 R /CIDSet " +
              QByteArray::number(cidset) + " 0 R >>";
        d.objekt(deskriptor, fd);

        // A single run of widths starting at 0, which works because the numbers are consecutive.
        // The subset's glyphs carry the same numbers, so the identity map is enough to find them.
        QByteArray w = "[0 [";
        for (int c = 0; c < n; ++c) {
            zahl(w, s.breite1000(c), 3);
            w += ' ';
        }
        w += "]]";
        d.objekt(cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                              "/FontDescriptor " +
                              QByteArray::number(deskriptor) + " 0 R /CIDToGIDMap /Identity /W " + w + " >>");

        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<int> mitZeichen;
        // Maps codes back to characters for searching and copying text. Number 0 and the parts of
        // composite glyphs have no character and are skipped.
        for (int c = 1; c < n; ++c)
            if (s.zeichenVon[c] != 0) mitZeichen.push_back(c);
        // A bfchar block may hold at most 100 entries, so 250 characters are written as blocks of
        // 100, 100 and 50.
        for (size_t i = 0; i < mitZeichen.size(); i += 100) {
            const size_t bis = std::min(mitZeichen.size(), i + 100);
            ganz(cmap, static_cast<qint64>(bis - i));
            cmap += " beginbfchar\n";
            for (size_t k = i; k < bis; ++k) {
                cmap += '<';
                hex4(cmap, static_cast<unsigned>(mitZeichen[k]));
                cmap += "> <";
                // One UTF-16 unit per glyph suffices, because schlicht() has refused surrogates.
                hex4(cmap, s.zeichenVon[mitZeichen[k]]);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        d.strom(unicode, cmap);
        d.objekt(font, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                           " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cidFont) +
                           " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
        // The number of the Type0 font, the one that the resource dictionary must name; the other
        // objects are reached through it.
        return font;
    }
};

} // namespace

std::optional<QByteArray> ReportPdfDirekt(const TReportPages& pages, const TSeitenFortschritt& fortschritt) {
    // Either the complete file comes back or nothing, never a partial one. Progress may already
    // have been reported for some pages when nothing comes back. An empty callback is allowed, and
    // exceptions other than Unpassend pass through to the caller.
    try {
        Schreiber s(pages, fortschritt);
        return s.schreiben();
    } catch (const Unpassend&) {
        return std::nullopt;
    }
}
