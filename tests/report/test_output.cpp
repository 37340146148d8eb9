// Output of the pages: PDF/A-1b checked by tools/check-pdfa1b.sh, text by pdftotext, PNG pages,
// failed writes, and the command-line renderer on the probe template of house 997.

#include "platform/db/IBQuery.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportPdf.h"
#include "tests/report/ReportTestSupport.h"
#include "tests/support/Warten.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

using namespace reporttest;

namespace {

struct ProcResult {
    // Stays -1 when the program did not start, ran out of time or crashed, so it can't be mistaken
    // for a result of 0 or 1.
    int code = -1;
    QString out, err;
};

// Starts a program, waits for its end and collects both output streams as UTF-8 text. The bytes
// are decoded, so it does not suit programs that write binary data to standard output.
ProcResult run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ProcResult r;
    // False covers a failed start as well as the time limit; the result then keeps -1 and empty
    // texts, and the destructor of QProcess ends a program still running.
    if (!p.waitForFinished(testsupport::kWarteGrenzeMs)) return r;
    // After a crash exitCode() has no meaning, hence the -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Ends with 0 when the file passes and 1 when it is refused, with the reason on standard error.
// The script is handed to bash, so it needs no execute permission.
ProcResult checkPdfA(const QString& file) {
    return run(QStringLiteral("bash"), {TARVION_SOURCE_DIR "/tools/check-pdfa1b.sh", file});
}

// "-" sends the text to standard output and -layout keeps columns side by side. Pages end in a
// form feed, at which callers split. If pdftotext fails the text is empty.
QString pdfText(const QString& file) {
    return run(QStringLiteral("pdftotext"), {"-layout", file, "-"}).out;
}

// Reads the count from the "Pages:" line of pdfinfo; -1 when the program failed or printed no such
// line, which no expected count equals.
int pdfPages(const QString& file) {
    const QString info = run(QStringLiteral("pdfinfo"), {file}).out;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A red square with alpha 80 of 255, as PNG in base64 for an image element. PDF/A-1 forbids
// transparency, so a report with this picture passes the check only if the writer has blended it.
QString transparentPngBase64() {
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0, 80));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QString::fromLatin1(png.toBase64());
}

TEST(ReportOutput, PdfIsPdfA1bWithEmbeddedFontsAndTheText) {
    // The database of the test support; its table KOPF supplies Anna, Bert and Cora in the order
    // of their ID.
    auto db = FixtureDb();
    const QString xml = QStringLiteral(R"~(<report title="Prüfbericht „Größe“">
  <dataset name="K"><sql>select ID, NAME from KOPF order by ID</sql></dataset>
  <band kind="pageheader" name="PH" height="8"><sysdata name="PN" width="60" data="pageofcount" caption="Seite "/></band>
  <band kind="title" name="T" height="30">
    <label name="L" width="120" font-style="bold" caption="Größe: 1.234,56 € – äöüß"/>
    <label name="LS" top="6" width="120" font-family="DejaVu Sans" font-style="italic" color="#336699" background="#eeeeee" frame="left top right bottom" caption="Zweite Schrift"/>
    <shape top="12" width="40" height="10" shape="ellipse" background="#ccddee"/>
    <shape left="50" top="12" width="40" height="10" shape="roundrect"/>
    <image left="100" top="12" width="10" height="10">%1</image>
    <richtext left="120" top="12" width="50" height="10">&lt;p&gt;&lt;b&gt;Fett&lt;/b&gt; und &lt;i&gt;kursiv&lt;/i&gt;&lt;/p&gt;</richtext>
  </band>
  <band kind="detail" name="D" height="120" dataset="K"><field name="DN" dataset="K" field="NAME"/></band>
</report>)~")
                            .arg(transparentPngBase64());
    auto r = TReport::FromXml(xml, "7");
    auto pages = Generate(*r, db->db());
    // Page 1: header 15–23, title –53, Anna –173; Bert would end at 293 > 282: page 2 with Bert
    // (23–143) and Cora (–263).
    ASSERT_EQ(pages->PageCount(), 2);
    QTemporaryDir dir;
    const QString file = dir.filePath("bericht.pdf");
    // Title, two font families, shapes, a picture with alpha and rich text go into one file, so a
    // single check covers them together.
    WriteReportPdf(*pages, file);
    const ProcResult check = checkPdfA(file);
    EXPECT_EQ(check.code, 0) << check.err.toStdString();
    EXPECT_EQ(pdfPages(file), 2);
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains("Größe: 1.234,56 € – äöüß")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zweite Schrift"));
    EXPECT_TRUE(text.contains("Fett und kursiv"));
    // pdftotext also ends the last page with a form feed, so two pages give three parts, the last
    // one empty.
    const QStringList perPage = text.split('\f');
    // ASSERT, since both parts are indexed below.
    ASSERT_GE(perPage.size(), 2);
    // Bert must be absent here: the detail band that does not fit moves to page 2 as a whole.
    EXPECT_TRUE(perPage[0].contains("Seite 1 von 2") && perPage[0].contains("Anna") &&
                !perPage[0].contains("Bert"))
        << perPage[0].toStdString();
    EXPECT_TRUE(perPage[1].contains("Seite 2 von 2") && perPage[1].contains("Bert") &&
                perPage[1].contains("Cora"))
        << perPage[1].toStdString();
    // The title attribute must arrive in the document information, with its umlauts and quotation
    // marks.
    const QString info = run("pdfinfo", {file}).out;
    EXPECT_TRUE(info.contains(QStringLiteral("Prüfbericht „Größe“"))) << info.toStdString();
    // The same pages as text and by search.
    EXPECT_EQ(pages->Search("cora", Qt::CaseInsensitive), QList<int>{2});
    // Search returns page numbers counted from 1, not indexes.
    EXPECT_EQ(pages->Search("Anna", Qt::CaseSensitive), QList<int>{1});
    EXPECT_TRUE(pages->Search("cora", Qt::CaseSensitive).isEmpty());
    // The header is repeated, so its text is found on both pages.
    EXPECT_EQ(pages->Search("Seite", Qt::CaseSensitive), (QList<int>{1, 2}));
}

// Counterpart to the passing reports: without it a script that accepts any file would go
// unnoticed.
TEST(ReportOutput, CheckScriptRejectsAPlainPdf) {
    QTemporaryDir dir;
    const QString file = dir.filePath("plain.pdf");
    {
        // The writer is declared before the painter, so the painter ends first; the block closes
        // both, and the file is complete before the script reads it.
        QPdfWriter w(file);
        QPainter p(&w);
        p.drawText(100, 100, "kein PDF/A");
    }
    const ProcResult check = checkPdfA(file);
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(check.err.contains("PDF/A-1b nicht erfüllt")) << check.err.toStdString();
    // A file that does not exist is refused with the same code, not passed.
    EXPECT_EQ(checkPdfA(dir.filePath("fehlt.pdf")).code, 1);
}

// One rule of PDF/A-1b broken in a copy of a report PDF, in qpdf's QDF form (objects as text,
// streams uncompressed); fix-qdf mends the lengths and the cross-reference table afterwards.
struct Bruch {
    // Names the case in the trace of a failure.
    const char* name;
    std::function<bool(QByteArray&)> brechen; // false: the place to break was not found
    const char* meldung;                      // part of the refusal, empty: the copy passes
};

// Offset of the data of the stream object nr, -1 when there is none.
qsizetype streamDaten(const QByteArray& q, const QByteArray& nr) {
    // The line break before the number keeps object 1 from being found inside "11 0 obj". An empty
    // number, as referenz returns it on a miss, finds nothing and gives -1.
    const qsizetype o = q.indexOf("\n" + nr + " 0 obj\n");
    if (o < 0) return -1;
    const qsizetype s = q.indexOf("\nstream\n", o);
    // The search for "stream" may run on into a later object. If "endobj" comes first, the object
    // has no stream of its own.
    const qsizetype e = q.indexOf("\nendobj\n", o);
    // 8 is the length of "\nstream\n", so the result points at the first byte of the data.
    return s < 0 || (e >= 0 && e < s) ? -1 : s + 8;
}
// The number of the first reference of key in q ("/Key N 0 R").
QByteArray referenz(const QByteArray& q, const char* key) {
    // Empty when the key has no reference, for instance because its value stands directly in the
    // dictionary.
    const auto m = QRegularExpression(QStringLiteral("/%1 (\\d+) 0 R").arg(QLatin1String(key)))
                       .match(QString::fromLatin1(q));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}
// Inserts a line into the dictionary of the catalog.
bool inDenKatalog(QByteArray& q, const QByteArray& zeile) {
    // The new line goes in front of /Type and so lies inside the dictionary. It shifts the bytes
    // behind it, which is allowed here because the copy passes through fix-qdf afterwards.
    const qsizetype t = q.indexOf("  /Type /Catalog\n");
    if (t < 0) return false;
    q.insert(t, "  " + zeile + "\n");
    return true;
}

// Takes a report PDF that passes, breaks one rule per copy and expects the script to refuse it
// with the matching reason. The steps for a case are: change the bytes, mend the offsets with
// fix-qdf, run the check.
TEST(ReportOutput, CheckScriptRefusesEachBrokenRule) {
    auto db = FixtureDb();
    auto r = TReport::FromXml(QStringLiteral(R"~(<report title="Prüfbericht">
  <band kind="title" name="T" height="30">
    <label name="L" width="120" font-style="bold" caption="Größe: 1.234,56 €"/>
    <label name="LS" top="6" width="120" caption="Zweite Zeile"/>
  </band>
</report>)~"),
                              "7");
    auto pages = Generate(*r, db->db());
    QTemporaryDir dir;

    // A link annotation in the line layout of QDF; %1 takes the line with its flags, or nothing.
    const QByteArray annotation = "[\n  <<\n    /Border [ 0 0 0 ]\n    /Rect [ 10 10 50 20 ]\n"
                                  "    /Subtype /Link\n%1  >>\n]";
    // Builds the change for one set of flags. The flags are captured by value because the
    // parameter is gone when the returned function runs; annotation lives in the test and may be
    // held by reference.
    auto link = [&](const QByteArray& flags) {
        return [&, flags](QByteArray& q) {
            // The page may refer to an array of annotations or have none, depending on how the PDF
            // was written; both forms are handled.
            const QByteArray nr = referenz(q, "Annots");
            if (nr.isEmpty()) {
                // A page without annotations: the array goes into its dictionary.
                const qsizetype p = q.indexOf("  /Type /Page\n");
                if (p < 0) return false;
                // replace changes the array it is called on, so a copy of the template is filled
                // in.
                q.insert(p, "  /Annots " + QByteArray(annotation).replace("%1", flags) + "\n");
                return true;
            }
            // Matches only an empty array, that is "[" and "]" on lines of their own. An array
            // with content gives false and so stops the test instead of being overwritten.
            const qsizetype o = q.indexOf("\n" + nr + " 0 obj\n[\n]\n");
            if (nr.isEmpty() || o < 0) return false;
            // The line break, the number and the seven characters of " 0 obj\n" make nr.size() +
            // 8, where the array starts; its three characters "[\n]" are replaced.
            q.replace(o + nr.size() + 8, 3, QByteArray(annotation).replace("%1", flags));
            return true;
        };
    };
    // The first case changes nothing and must pass: it shows that the trip through qpdf and
    // fix-qdf causes no refusal by itself. Apart from it and the printed link, the cases must be
    // refused.
    const Bruch faelle[] = {
        {"unverändert", [](QByteArray&) { return true; }, ""},
        {"Metadaten komprimiert",
         [](QByteArray& q) {
             const qsizetype t = q.indexOf("  /Type /Metadata\n");
             const qsizetype s = q.indexOf("\nstream\n", t), e = q.indexOf("\nendstream", t);
             if (t < 0 || s < 0 || e < 0) return false;
             const QByteArray z = qCompress(q.mid(s + 8, e - s - 8)).mid(4); // zlib without Qt's length
             // The data is replaced before the filter line is inserted. The insertion lies further
             // forward in the file and would shift s and e if it came first.
             q.replace(s + 8, e - s - 8, z);
             q.insert(t, "  /Filter /FlateDecode\n");
             return true;
         },
         "Metadaten-Stream ist komprimiert"},
        {"ICC-Profil Version 4",
         [](QByteArray& q) {
             const qsizetype d = streamDaten(q, referenz(q, "DestOutputProfile"));
             if (d < 0) return false;
             // Byte 8 of an ICC profile is its major version. One byte is overwritten, so the
             // length stays the same.
             q[d + 8] = 4;
             return true;
         },
         "ICC-Profil der Version 4"},
        {"ICC-Profil eines Scanners",
         [](QByteArray& q) {
             const qsizetype d = streamDaten(q, referenz(q, "DestOutputProfile"));
             if (d < 0) return false;
             // The device class is four characters from byte 12 of the profile; four replace four.
             q.replace(d + 12, 4, "scnr");
             return true;
         },
         "Geräteklasse „scnr“"},
        {"Titel verschieden",
         [](QByteArray& q) {
             // The title in this form, between tags, is the one in the XMP metadata. The document
             // information keeps the old title, so the two then differ.
             const qsizetype t = q.indexOf(">Prüfbericht</rdf:li>");
             if (t < 0) return false;
             // The size is taken in bytes: "ü" has two in UTF-8, so the title is 12 bytes long and
             // not 11. t + 1 skips the ">".
             q.replace(t + 1, QByteArray("Prüfbericht").size(), "Anderer Bericht");
             return true;
         },
         "Titel der Dokumentinformation („Prüfbericht“) und der XMP-Metadaten („Anderer Bericht“)"},
        {"CMYK unter RGB",
         [](QByteArray& q) {
             // qpdf writes this comment in front of the content stream of the first page, which
             // makes the stream easy to find.
             const qsizetype c = q.indexOf("%% Contents for page 1");
             const qsizetype e = q.indexOf("\nendstream", c);
             if (c < 0 || e < 0) return false;
             // "k" sets a CMYK fill colour and "re f" fills a rectangle with it. Placed before
             // "endstream", it joins the end of the page's own content.
             q.insert(e, "\n0 0 0 1 k 10 10 50 50 re f");
             return true;
         },
         "CMYK-Farbe bei RGB-OutputIntent"},
        // The same colour followed by much more of the page: the check reads past the first match.
        {"CMYK unter RGB vor viel Inhalt",
         [](QByteArray& q) {
             const qsizetype c = q.indexOf("%% Contents for page 1");
             const qsizetype e = q.indexOf("\nendstream", c);
             if (c < 0 || e < 0) return false;
             // The repeated operator is 8 bytes long, so about 800,000 bytes follow the colour.
             q.insert(e, "\n0 0 0 1 k 10 10 50 50 re f" + QByteArray("\n10 10 m").repeated(100000));
             return true;
         },
         "CMYK-Farbe bei RGB-OutputIntent"},
        {"Link ohne Druck-Flag", link(""), "Annotation Link ohne Druck-Flag (/F fehlt)"},
        {"Link verborgen", link("    /F 6\n"), "Annotation Link unsichtbar oder verborgen (/F 6)"},
        {"Link gedruckt", link("    /F 4\n"), ""},
        {"JavaScript",
         [](QByteArray& q) {
             // The doubled backslashes reach the file as single ones and escape the brackets
             // inside the PDF string.
             return inDenKatalog(q, "/OpenAction << /S /JavaScript /JS (app.alert\\(1\\)) >>");
         },
         "JavaScript"},
        {"Teilmenge ohne CIDSet",
         [](QByteArray& q) {
             const auto m =
                 QRegularExpression(QStringLiteral("\n  /CIDSet \\d+ 0 R\n")).match(QString::fromLatin1(q));
             if (!m.hasMatch()) return false;
             // The match begins and ends with a line break. Keeping the first and removing the
             // second takes out exactly one line. Latin-1 maps each byte to one character, so
             // positions in the text are positions in the bytes.
             q.remove(m.capturedStart() + 1, m.capturedLength() - 1);
             return true;
         },
         "Schrift-Teilmenge ohne CIDSet"},
        {"eingebettete Datei",
         [](QByteArray& q) {
             // Adds a name tree with one file to the catalog; the entry alone is enough for the
             // refusal, as the file specification has no stream behind it.
             return inDenKatalog(q,
                                 "/Names << /EmbeddedFiles << /Names [ (a.txt) << /Type /Filespec /F (a.txt) "
                                 ">> ] >> >>");
         },
         "eingebettete Datei"},
        {"optionale Inhalte",
         [](QByteArray& q) { return inDenKatalog(q, "/OCProperties << /OCGs [ ] /D << /Order [ ] >> >>"); },
         "optionale Inhalte"},
        {"ohne /ID",
         [](QByteArray& q) {
             // The search for /ID starts at the trailer, so an equal key further forward is not
             // touched.
             const qsizetype t = q.lastIndexOf("\ntrailer <<");
             const auto m =
                 QRegularExpression(QStringLiteral("\n  /ID \\[[^\\]]*\\]")).match(QString::fromLatin1(q), t);
             if (t < 0 || !m.hasMatch()) return false;
             // The match starts with the line break before /ID and ends at the bracket, so the
             // line break after it closes the previous line.
             q.remove(m.capturedStart(), m.capturedLength());
             return true;
         },
         "Trailer ohne /ID"},
    };
    // Both writers: the direct one and the painter's PDF engine.
    for (const bool mitMaler : {false, true}) {
        SCOPED_TRACE(mitMaler ? "Maler" : "direkt");
        const QString pdf = dir.filePath("bericht.pdf");
        // The flag true forces the painter's engine. The two engines lay out the file differently,
        // so the changes must find their places in both.
        WriteReportPdf(*pages, pdf, mitMaler);
        // QDF form with object streams disabled puts the objects into the file as plain text;
        // otherwise the searches above would find nothing in compressed ones.
        ASSERT_EQ(run("qpdf", {"--qdf", "--object-streams=disable", pdf, dir.filePath("q.pdf")}).code, 0);
        QFile qf(dir.filePath("q.pdf"));
        ASSERT_TRUE(qf.open(QIODevice::ReadOnly));
        const QByteArray original = qf.readAll();
        for (const Bruch& f : faelle) {
            SCOPED_TRACE(f.name);
            // A fresh copy for each case, so that one broken rule does not carry over into the
            // next.
            QByteArray q = original;
            // A place that was not found ends the test. Otherwise an unchanged copy would be
            // checked and the failure would point at the script.
            ASSERT_TRUE(f.brechen(q));
            const QString roh = dir.filePath("roh.pdf"), kopie = dir.filePath("kopie.pdf");
            QFile out(roh);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(q);
            // Closed before fix-qdf starts, so that the buffered bytes are in the file.
            out.close();
            // Not started through run(): the output is a PDF, and decoding it as UTF-8 would
            // damage its binary streams. It goes straight into the file.
            QProcess fix;
            fix.setStandardOutputFile(kopie, QIODevice::Truncate);
            fix.start(QStringLiteral("fix-qdf"), {roh});
            ASSERT_TRUE(fix.waitForFinished(testsupport::kWarteGrenzeMs));
            ASSERT_EQ(fix.exitCode(), 0);
            const ProcResult check = checkPdfA(kopie);
            // An empty message stands for a case that must pass.
            if (*f.meldung) {
                EXPECT_EQ(check.code, 1) << check.err.toStdString();
                // The reason is compared as well as the code, so a refusal for some other defect
                // does not count as a hit.
                EXPECT_TRUE(check.err.contains(QString::fromUtf8(f.meldung))) << check.err.toStdString();
            } else {
                EXPECT_EQ(check.code, 0) << check.err.toStdString();
            }
        }
    }
}

TEST(ReportOutput, PngPerPageAndFailedWrites) {
    auto db = FixtureDb();
    auto r = TReport::FromXml(R"~(<report>
  <dataset name="K"><sql>select NAME from KOPF order by ID</sql></dataset>
  <band kind="detail" name="D" height="100" dataset="K"><field name="DN" dataset="K" field="NAME"/>
    <sysdata name="DP" left="50" data="pagenumber" caption="S. "/></band>
</report>)~",
                              "7");
    auto pages = Generate(*r, db->db());
    // Anna 15–115, Bert –215, Cora would end at 315 > 282: page 2, with her page number.
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(Texts(*pages, "DP"), (QStringList{"S. 1", "S. 1", "S. 2"}));
    QTemporaryDir dir;
    // The last argument is the resolution, 50 dots per inch. The page number is set between name
    // and suffix, so s.png yields s-1.png and s-2.png and no s.png.
    const QStringList files = WriteReportPng(*pages, dir.filePath("s.png"), 50);
    EXPECT_EQ(files, (QStringList{dir.filePath("s-1.png"), dir.filePath("s-2.png")}));
    const QImage img(files[0]);
    // An A4 page at this resolution: 210 mm give 413.4 and so 413 pixels, 297 mm give 584.6 and so
    // 585.
    EXPECT_EQ(img.width(), qRound(210 * 50 / 25.4));
    EXPECT_EQ(img.height(), qRound(297 * 50 / 25.4));
    // A corner lies outside the printed content and must be white, not transparent or black.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));

    // The folder "fehlt" is not there, so the write fails at opening.
    const QString missing = dir.filePath("fehlt/x.pdf");
    try {
        WriteReportPdf(*pages, missing);
        ADD_FAILURE() << "written";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().startsWith("Die Datei " + missing + " kann nicht geschrieben werden"))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));
    // The trailing star also catches names that continue after .pdf, such as those of temporary
    // files left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.pdf*"}, QDir::Files).isEmpty());
}

// Text lines in every alignment and font, with lines the cache must leave to drawText.
TReportPage textPage() {
    // Builds 5 fonts × 11 texts × 4 alignments, 220 items in four columns. The tests for the cache
    // and for the direct writer both use this page, and their expected counts depend on it.
    TReportPage page;
    // spaced and under are copies of plain and differ from it in one property each, so a
    // difference in the result points at that property.
    QFont plain("DejaVu Sans", 9), bold("DejaVu Sans", 11), serif("DejaVu Serif", 8), spaced = plain,
                                                                                      under = plain;
    bold.setBold(true);
    serif.setItalic(true);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    under.setUnderline(true);
    const QStringList texts = {"Summe der Kosten",
                               "1.234,56 €",
                               "Größe: äöüß – „x“",
                               "-0,75",
                               "Heizung & Warmwasser",
                               "Seite 1 von 2",
                               "a  b",
                               " vorn",
                               "hinten ",
                               "mit\tTab",
                               "ﬁ Wasser ﬂ"};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    double y = 8;
    for (const QFont& f : {plain, bold, serif, spaced, under})
        for (const QString& t : texts) {
            for (int a = 0; a < 4; ++a) {
                TPageItem it;
                it.text = t;
                it.font = f;
                it.alignment = aligns[a];
                // The centred column is coloured, so colour has to be carried along with the
                // cached line.
                it.color = a == 2 ? QColor("#336699") : QColor(Qt::black);
                // Widths not a whole number of device units, one narrower than its text.
                it.rect = QRectF(8.3 + a * 49.7, y, a == 3 ? 10.1 : 47.35, 4.1);
                page.items.push_back(it);
            }
            // Boxes are 4.1 high and rows 5 apart, so neighbouring lines do not overlap. The 55
            // rows end at about 282 and fit an A4 page.
            y += 5;
        }
    return page;
}

// Paints a page at 150 dots per inch on white. With a null cache the text is drawn directly, which
// gives the picture to compare with.
QImage paintedPage(const TReportPage& page, TReportTextCache* texts) {
    QImage img(qRound(210 * 150 / 25.4), qRound(297 * 150 / 25.4), QImage::Format_RGB32);
    // The image must carry the same resolution as is passed below, as Qt scales point sizes by
    // that of the device. 150 dpi are 5905.5 dots per metre, rounded to 5906.
    img.setDotsPerMeterX(qRound(150 / 0.0254));
    img.setDotsPerMeterY(qRound(150 / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    // The offset has fractions, so the lines start between whole pixels, where a cached line could
    // be rounded differently from a direct one.
    PaintReportPage(p, page, 150, QPointF(0.4, 0.7), texts);
    return img;
}

TEST(ReportOutput, CachedTextLinesPaintAsDrawTextDoes) {
    const TReportPage page = textPage();
    TReportTextCache cache;
    const QImage direct = paintedPage(page, nullptr);
    // An exact comparison of all pixels; this first run with the cache also fills it.
    EXPECT_EQ(paintedPage(page, &cache), direct);
    // The expected number is 4 fonts × 8 texts × 3 alignments = 96 of the 220 items. The font left
    // out is the underlined one; the texts left out are the two with outer spaces and the one with
    // a tab.
    const size_t cached = cache.size();
    // Everything but the lines with outer spaces, tabs or underline, each alignment but justify
    // (painted left).
    EXPECT_EQ(cached, size_t(4 * (11 - 3) * 3));
    // Drawn again from the cache: the same pixels, nothing laid out anew.
    EXPECT_EQ(paintedPage(page, &cache), direct);
    EXPECT_EQ(cache.size(), cached);

    // In the PDF: the same text and the same rendered page as without the cache.
    TReportPages pages;
    // The same page twice, so the second page repeats lines already written on the first.
    pages.pages.push_back(page);
    pages.pages.push_back(page);
    QTemporaryDir dir;
    const QString cachedPdf = dir.filePath("cache.pdf"), directPdf = dir.filePath("direkt.pdf");
    WriteReportPdf(pages, cachedPdf);
    {
        // The reference file: the same two pages painted without a cache. The block ends painter
        // and writer before the file is read below.
        QPdfWriter w(directPdf);
        // Resolution and page layout are set before the painter starts, since it takes over the
        // metrics of the device at that point.
        w.setResolution(1200);
        w.setPageLayout(ReportPageLayout(pages));
        QPainter p(&w);
        PaintReportPage(p, pages.pages[0], w.logicalDpiX());
        w.newPage();
        PaintReportPage(p, pages.pages[1], w.logicalDpiX());
    }
    const QString text = pdfText(cachedPdf);
    EXPECT_TRUE(text.contains("Größe: äöüß – „x“")) << text.toStdString();
    // The extracted texts must be the same too, as equal pictures alone would not show text that
    // can no longer be searched or copied.
    EXPECT_EQ(text, pdfText(directPdf));
    for (const QString& f : {cachedPdf, directPdf})
        ASSERT_EQ(run("pdftoppm", {"-r", "150", "-png", "-singlefile", f, f}).code, 0);
    // With -singlefile pdftoppm renders the first page and appends .png to the name it is given,
    // here the PDF's own.
    const QImage fromCache(cachedPdf + ".png"), fromDrawText(directPdf + ".png");
    // Two images that failed to load would compare equal, so one of them must be shown to exist.
    ASSERT_FALSE(fromCache.isNull());
    EXPECT_EQ(fromCache, fromDrawText);
}

// Words of a PDF with their boxes (pdftotext -bbox), in reading order.
struct Wort {
    QString text;
    QRectF box;
};
std::vector<Wort> pdfWorte(const QString& file) {
    // The output is HTML and the words keep their entities, such as &amp; for "&". That does no
    // harm, because words are compared with words read the same way.
    const QString html = run(QStringLiteral("pdftotext"), {"-bbox", file, "-"}).out;
    // Static, so the pattern is compiled once. Its groups are the two corners of the box, in
    // points from the top left of the page, and the word.
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Wort> worte;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        worte.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return worte;
}

// Pixels of two page images whose grey differs by more than a third.
int abweichendePixel(const QImage& a, const QImage& b) {
    // Pages of different size count as wholly different, which is far above the limit the caller
    // sets. A null first image would count as 0, so the caller has to rule that out.
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 85) ++n;
    return n;
}

// Writes the same two pages with both engines and compares word boxes and rendered pictures. The
// painter's engine serves as the measure.
TEST(ReportOutput, DirectPdfPlacesTextAndShapesAsThePaintersEngine) {
    // Page 1: every text line of the text page but the one with a tab (spaces inside and at either
    // end, letter spacing, underline, four alignments, narrow boxes). Page 2: kerned pairs in the
    // program's fonts, struck out and coloured text, shapes, a fill and a half-transparent picture.
    TReportPage eins = textPage();
    // A tab makes the direct writer give up the whole document, so the line must go before the two
    // can be compared. 200 items remain.
    std::erase_if(eins.items, [](const TPageItem& it) { return it.text.contains('\t'); });
    TReportPage zwei;
    QFont sans("Liberation Sans", 10), fett("Liberation Sans", 14), mono("Liberation Mono", 9),
        quer("Liberation Sans", 10);
    fett.setBold(true);
    quer.setStrikeOut(true);
    double y = 10;
    // Four fonts × three alignments give 12 lines, 7 apart, which end at 93, above the shapes that
    // start at 110.
    for (const QFont& f : {sans, fett, mono, quer})
        for (const Qt::Alignment a : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}) {
            TPageItem it;
            it.text = QStringLiteral("AVATAR Tee Vo Wähler Straße 1.234,56 € Ärger");
            it.font = f;
            it.alignment = a;
            it.color = QColor(0x1f, 0x3a, 0x5f);
            it.rect = QRectF(12, y, 180, 6);
            zwei.items.push_back(it);
            y += 7;
        }
    // Adds a shape with the given pen and fill to page 2. An empty colour argument is an invalid
    // QColor and stands for no fill.
    auto form = [&](TPageItem::Kind k, QRectF r, double stift, QColor fuell) {
        TPageItem it;
        it.kind = k;
        it.rect = r;
        it.penWidth = stift;
        it.fill = fuell;
        it.color = QColor("#aa2200");
        it.radius = 3;
        zwei.items.push_back(it);
    };
    form(TPageItem::Kind::Line, QRectF(12, 110, 180, 0), 0.5, {});
    // A line runs across its rectangle: this one is a slope, while the one before has height 0 and
    // is level.
    form(TPageItem::Kind::Line, QRectF(12, 115, 60, 20), 0, {});
    form(TPageItem::Kind::Rect, QRectF(12, 140, 40, 20), 0.8, QColor("#ccddee"));
    form(TPageItem::Kind::RoundRect, QRectF(60, 140, 40, 20), 1.2, {});
    form(TPageItem::Kind::Ellipse, QRectF(108, 140, 40, 20), 0, QColor("#336699"));
    form(TPageItem::Kind::Fill, QRectF(156, 140, 30, 20), 0, QColor("#eeeeee"));
    TPageItem bild;
    bild.kind = TPageItem::Kind::Image;
    bild.rect = QRectF(12, 170, 40, 30);
    bild.image = QImage(40, 30, QImage::Format_ARGB32);
    // PDF/A-1 allows no alpha, so the writers must blend the picture. Red at 128 of 255 on white
    // gives about 255, 127, 127.
    bild.image.fill(QColor(255, 0, 0, 128));
    zwei.items.push_back(bild);

    TReportPages pages;
    pages.title = QStringLiteral("Prüfbericht „direkt“");
    pages.pages.push_back(eins);
    pages.pages.push_back(zwei);
    // Without this the test could pass for nothing: where the direct writer returns no value,
    // WriteReportPdf uses the painter's engine, and that engine would be compared with itself.
    ASSERT_TRUE(ReportPdfDirekt(pages).has_value());
    QTemporaryDir dir;
    const QString direkt = dir.filePath("direkt.pdf"), maler = dir.filePath("maler.pdf");
    // Both writers tell of each page as it is written.
    QList<QPair<int, int>> seitenDirekt, seitenMaler;
    // The callback receives the page number, counted from 1, and the number of pages. A caller can
    // show progress from it, so both writers must report the same sequence.
    WriteReportPdf(pages, direkt, false, [&](int s, int n) { seitenDirekt << qMakePair(s, n); });
    WriteReportPdf(pages, maler, true, [&](int s, int n) { seitenMaler << qMakePair(s, n); });
    const QList<QPair<int, int>> beide{{1, 2}, {2, 2}};
    EXPECT_EQ(seitenDirekt, beide);
    EXPECT_EQ(seitenMaler, beide);
    // Only the direct file is checked here; the other tests put files of the painter's engine
    // through the script.
    const ProcResult check = checkPdfA(direkt);
    EXPECT_EQ(check.code, 0) << check.err.toStdString();
    EXPECT_EQ(pdfPages(direkt), 2);
    EXPECT_TRUE(run("pdfinfo", {direkt}).out.contains(QStringLiteral("Prüfbericht „direkt“")));
    // Subsets of the fonts, not the whole font files.
    const QString fonts = run("pdffonts", {direkt}).out;
    // A font subset carries a tag of six capital letters and a plus sign in front of its name.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("[A-Z]{6}\\+LiberationSans-Bold "))))
        << fonts.toStdString();
    EXPECT_LT(QFileInfo(direkt).size(), 120 * 1024);

    // Every word where the painter's engine puts it (within 0.05 pt), in the same order.
    const std::vector<Wort> a = pdfWorte(direkt), b = pdfWorte(maler);
    // ASSERT, since the loop uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    // Two empty lists would also be equal, for instance if pdftotext failed, so a minimum is
    // required.
    ASSERT_GT(a.size(), 500u);
    for (size_t i = 0; i < a.size(); ++i) {
        // Shows the expected word with any failure inside the loop.
        SCOPED_TRACE(b[i].text.toStdString());
        EXPECT_EQ(a[i].text, b[i].text);
        for (const auto& [x, y] : {std::pair{a[i].box.left(), b[i].box.left()},
                                   {a[i].box.right(), b[i].box.right()},
                                   {a[i].box.top(), b[i].box.top()},
                                   {a[i].box.bottom(), b[i].box.bottom()}})
            EXPECT_NEAR(x, y, 0.05);
    }
    // The same pages to the eye: underlines, strike-outs, shapes and the picture (on white).
    for (const QString& f : {direkt, maler})
        ASSERT_EQ(run("pdftoppm", {"-r", "100", "-png", f, f}).code, 0);
    // Without -singlefile pdftoppm numbers the pages, so the two pictures of a file end in -1.png
    // and -2.png.
    for (const char* seite : {"-1.png", "-2.png"}) {
        SCOPED_TRACE(seite);
        const QImage x(direkt + seite), y(maler + seite);
        ASSERT_FALSE(x.isNull());
        // One pixel in a thousand may differ, since edges are smoothed differently. An A4 page at
        // 100 dpi has about 967,000 pixels, which allows some 960.
        EXPECT_LT(abweichendePixel(x, y), x.width() * x.height() / 1000);
    }
}

TEST(ReportOutput, DirectPdfLeavesWhatItDoesNotDrawToThePaintersEngine) {
    // Tells whether the direct writer takes a page with this single item. It returns no value as
    // soon as something on the page is beyond it.
    const auto seite = [](const QString& text, QFont f, TPageItem::Kind kind = TPageItem::Kind::Text) {
        TReportPages pages;
        TReportPage page;
        TPageItem it;
        it.kind = kind;
        it.text = text;
        it.font = f;
        it.rect = QRectF(10, 10, 100, 10);
        page.items.push_back(it);
        pages.pages.push_back(page);
        return ReportPdfDirekt(pages).has_value();
    };
    QFont sans("Liberation Sans", 10), oben = sans;
    oben.setOverline(true);
    // The plain line must be taken; that shows the refusals below come from the one feature added
    // to each and not from the set-up.
    EXPECT_TRUE(seite("Summe 1.234,56 €", sans));
    EXPECT_FALSE(seite("mit\tTab", sans));
    EXPECT_FALSE(seite("Zeile\nZwei", sans));
    EXPECT_FALSE(seite(QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"), sans)); // right to left
    EXPECT_FALSE(seite("Strich", oben));
    EXPECT_FALSE(seite("<p><b>Fett</b></p>", sans, TPageItem::Kind::RichText));
    // Written all the same, by the painter's engine.
    TReportPages pages;
    TReportPage page;
    TPageItem it;
    it.text = "mit\tTab";
    it.font = sans;
    it.rect = QRectF(10, 10, 100, 10);
    page.items.push_back(it);
    pages.pages.push_back(page);
    QTemporaryDir dir;
    // Called without the flag for the painter, so the choice of the engine is left to the
    // function.
    WriteReportPdf(pages, dir.filePath("t.pdf"));
    EXPECT_EQ(checkPdfA(dir.filePath("t.pdf")).code, 0);
    // The producer names Qt when the painter's engine wrote the file, which proves the switch took
    // place. The spaces follow the column layout of pdfinfo.
    EXPECT_TRUE(run("pdfinfo", {dir.filePath("t.pdf")}).out.contains("Producer:        Qt"));
}

// The renderer on a data folder of its own: fresh copies of the shipped databases.
class ReportToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the body of the test from running, so no test works on an
        // incomplete folder.
        ASSERT_TRUE(m_dir.isValid());
        m_data = m_dir.filePath("Daten");
        QDir().mkpath(m_data);
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(f), m_data + "/" + f));
            // QFile::copy takes over the permissions of the source. Tests add rows to these
            // copies, so the owner must be able to write even when the source is read-only.
            QFile::setPermissions(m_data + "/" + f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // Runs the built program with its "render" command and returns what a user would see on the
    // command line.
    ProcResult tool(const QStringList& args) {
        return run(TARVION_BUILD_DIR "/tarvion-report", QStringList{"render"} + args);
    }
    // Belongs to the fixture, which is new for each test, so changes to the databases do not reach
    // the next one.
    QTemporaryDir m_dir;
    QString m_data;
};

TEST_F(ReportToolTest, ProbeShowsEveryResidentOfHouse997WithTheSumOfTheirBookings) {
    const QString out = m_dir.filePath("p.pdf");
    const ProcResult r = tool({"--template", TARVION_SOURCE_DIR "/reports/probe.xml", "--db", m_data,
                               "--param", "IONR=997", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const int n = pdfPages(out);
    ASSERT_GE(n, 2);
    // The program reports one line per page with the number and the target; the lines must match
    // the page count read from the file itself.
    QStringList expectedLines;
    for (int i = 1; i <= n; ++i)
        expectedLines << QStringLiteral("Seite %1: %2").arg(i).arg(out);
    EXPECT_EQ(r.out.trimmed().split('\n'), expectedLines);
    EXPECT_EQ(checkPdfA(out).code, 0) << checkPdfA(out).err.toStdString();

    const QString text = pdfText(out);
    // Empty parts are skipped because of the form feed after the last page. The count must still
    // be n, so that no page is without text.
    const QStringList pagesText = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pagesText.size(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(pagesText[i].contains(QStringLiteral("Seite %1 von %2").arg(i + 1).arg(n)))
            << "page " << i + 1;
    // Debit positions and payments of 2025: monthly advances × months of the tenancy.
    struct Resident {
        const char* name;
        const char* account;
        const char* sum;
    } residents[] = {
        {"Thomas und Anna Becker", "100100", "2.100,00 €"},   // 12 × 175
        {"Elisabeth Wagner", "100200", "1.320,00 €"},         // 12 × 110
        {"Jonas Hoffmann", "100301", "840,00 €"},             // 6 × 140
        {"Lea Schulz, Max Richter", "100300", "900,00 €"},    // 6 × 150
        {"Murat Yilmaz", "100400", "1.380,00 €"},             // 12 × 115
        {"Sabine und Peter Neumann", "100500", "2.280,00 €"}, // 12 × 190
    };
    // Start of the next search. It moves behind the sum line just read, so a name is not found in
    // an earlier block.
    qsizetype pos = 0;
    // Two amounts in a row: the columns for debits and for payments, each captured with its euro
    // sign.
    const QRegularExpression sumLine(QStringLiteral("Summe der Buchungen\\s+(\\S+ €)\\s+(\\S+ €)"));
    for (const Resident& res : residents) {
        const qsizetype at = text.indexOf(QString::fromUtf8(res.name), pos);
        ASSERT_GE(at, 0) << res.name;
        // The account must stand within 200 characters of the name, that is in the same heading
        // and not in a later block.
        EXPECT_TRUE(text.mid(at, 200).contains(QStringLiteral("Konto %1").arg(res.account))) << res.name;
        // Searching from the name takes the next sum line, the one that closes this resident's
        // block.
        const auto m = sumLine.match(text, at);
        ASSERT_TRUE(m.hasMatch()) << res.name;
        EXPECT_EQ(m.captured(1), QString::fromUtf8(res.sum)) << res.name;
        // The payments equal the debits, so both columns show the same sum.
        EXPECT_EQ(m.captured(2), QString::fromUtf8(res.sum)) << res.name;
        pos = m.capturedEnd();
    }
    EXPECT_TRUE(text.contains("6 Bewohnerkonten"));
    // The total of the six sums: 2,100 + 1,320 + 840 + 900 + 1,380 + 2,280 = 8,820.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Summe des Hauses\\s+8\\.820,00 €\\s+8\\.820,00 €"))
                    .match(text)
                    .hasMatch());
    EXPECT_TRUE(text.contains("Muster-Mietshaus, Veilchenstr. 10, 80200 München"));
}

// The same template read from the database instead of a file, with PNG pages as output.
TEST_F(ReportToolTest, StoredTemplateByNumberAndPngPages) {
    QFile f(TARVION_SOURCE_DIR "/reports/probe.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    {
        // The block ends the query, the transaction and the connection before the renderer opens
        // the same database file.
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = m_data + "/BERICHTE.FDB";
        // UTF8 as connection character set keeps the umlauts and the euro sign of the template
        // intact on their way into the memo.
        db.Params << "user_name=SYSDBA"
                  << "lc_ctype=UTF8";
        db.Open();
        TIBQuery q(&db);
        q.SetSQL(
            "insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (:NR, :TYP, :NAME, :REPORT, :DATUM)");
        // The number under which the template is requested by --report below.
        q.ParamByName("NR").SetAsInteger(900);
        q.ParamByName("TYP").SetAsString("TProbe");
        q.ParamByName("NAME").SetAsString("Probe");
        q.ParamByName("REPORT").SetAsMemo(QString::fromUtf8(f.readAll()));
        q.ParamByName("DATUM").SetAsDate(QDate(2025, 1, 1));
        q.ExecSQL();
        // The renderer is another process and sees the row only once it is committed.
        tr.Commit();
    }
    const QString out = m_dir.filePath("s.png");
    const ProcResult r = tool({"--report", "900", "--db", m_data, "--param", "IONR=997", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The number of pages is taken from the lines printed; each must name a picture that can be
    // loaded.
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i < lines.size(); ++i) {
        const QString png = m_dir.filePath(QStringLiteral("s-%1.png").arg(i + 1));
        EXPECT_EQ(lines[i], QStringLiteral("Seite %1: %2").arg(i + 1).arg(png));
        EXPECT_FALSE(QImage(png).isNull()) << png.toStdString();
    }
    // No picture beyond the last page reported.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("s-%1.png").arg(lines.size() + 1))));
}

// A template's query reads as in the program's preview: one that moves a generator is refused and the
// generator stays; one that only reads is rendered.
TEST_F(ReportToolTest, QueriesThatMoveAGeneratorAreRefused) {
    // Reads the generator over a connection of its own, opened and closed within the call, so no
    // connection is open while the renderer runs. A step of 0 returns the value without moving it.
    const auto generator = [this] {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = m_data + "/TARVION.FDB";
        db.Params << "user_name=SYSDBA"
                  << "lc_ctype=UTF8";
        db.Open();
        const qint64 g = db.GenId("BUCHUNG_BNR_GEN", 0);
        tr.Commit();
        db.Close();
        return g;
    };
    const qint64 vorher = generator();
    // Both spellings that move the generator are refused. A step of 0 is refused as well, though
    // it would change nothing: the use of gen_id decides, not its argument. The last query only
    // reads and must pass.
    const struct {
        const char* sql;
        int code;
    } faelle[] = {
        {"select gen_id(BUCHUNG_BNR_GEN, 1000) as G from rdb$database", 1},
        {"select next value for BUCHUNG_BNR_GEN as G from rdb$database", 1},
        {"select gen_id(BUCHUNG_BNR_GEN, 0) as G from rdb$database", 1},
        {"select count(*) as G from BUCHUNG", 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sql);
        const QString vorlage = m_dir.filePath("g.xml");
        QFile x(vorlage);
        ASSERT_TRUE(x.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The SQL goes into the XML without escaping, so a query added to the table must not
        // contain "<" or "&".
        x.write(QStringLiteral("<report title=\"G\"><dataset name=\"Q\"><sql>%1</sql></dataset>"
                               "<band kind=\"detail\" name=\"D\" height=\"10\" dataset=\"Q\">"
                               "<field name=\"F\" dataset=\"Q\" field=\"G\"/></band></report>")
                    .arg(QString::fromLatin1(f.sql))
                    .toUtf8());
        x.close();
        const QString out = m_dir.filePath("g.pdf");
        // The name is shared by all cases; a file from an earlier one would spoil the check that a
        // refusal writes nothing.
        QFile::remove(out);
        const ProcResult r = tool({"--template", vorlage, "--db", m_data, "--out", out});
        EXPECT_EQ(r.code, f.code) << r.err.toStdString();
        if (f.code != 0)
            EXPECT_TRUE(r.err.contains("Abfrage „Q“: Ein Bericht darf nur Daten lesen.")) << r.err.toStdString();
        EXPECT_EQ(QFile::exists(out), f.code == 0);
        // Generators stand outside transactions, so a rollback would not undo a step. An unchanged
        // value shows that the query was stopped before it ran.
        EXPECT_EQ(generator(), vorher);
    }
}

// Runs the renderer with wrong arguments, broken templates and missing files and checks the exit
// code and the German text of each.
TEST_F(ReportToolTest, ErrorsInGerman) {
    const QString probe = TARVION_SOURCE_DIR "/reports/probe.xml";
    const QString out = m_dir.filePath("x.pdf");
    // Templates the XML reader or the engine refuses: the cause in German, no English text of theirs.
    const auto vorlage = [this](const char* name, const QString& text) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    };
    const auto abfrage = [](const char* sql) {
        return QStringLiteral("<report><dataset name=\"Q\"><sql>%1</sql></dataset>"
                              "<band kind=\"detail\" name=\"D\" dataset=\"Q\"/></report>")
            .arg(QString::fromLatin1(sql));
    };
    // The band is not closed. The reader notices it at the end of "</report>", the 45th character,
    // which is the column in the expected message.
    const QString kaputt = vorlage("kaputt.xml", "<report><band kind=\"title\" name=\"T\"></report>");
    const QString sperre = vorlage("sperre.xml", abfrage("select ONR from OBJEKTE with lock"));
    const QString tabelle = vorlage("tabelle.xml", abfrage("select ONR from GIBTSNICHT"));
    const QString syntax = vorlage("syntax.xml", abfrage("select ONR from OBJEKTE where ONR = = 1"));
    // Code 2 stands for a command line that is wrong in itself, code 1 for a report that could not
    // be produced. Messages that end in a line break also prove that nothing follows the German
    // cause, such as text of the database engine.
    struct Case {
        QStringList args;
        int code;
        QString message;
    } cases[] = {
        {{"--template", probe, "--db", m_data, "--out", out},
         1,
         "Für den Bericht probe.xml fehlt der Parameter „IONR“."},
        {{"--template", kaputt, "--db", m_data, "--out", out},
         1,
         "Bericht kaputt.xml ist fehlerhaft: XML-Fehler in Zeile 1, Spalte 45: der Text ist kein gültiges "
         "XML\n"},
        {{"--template", sperre, "--db", m_data, "--out", out},
         1,
         "Bericht sperre.xml ist fehlerhaft: Abfrage „Q“: Ein Bericht darf nur Daten lesen.\n"},
        {{"--template", tabelle, "--db", m_data, "--out", out},
         1,
         "Bericht tabelle.xml ist fehlerhaft: Abfrage „Q“: Sie nennt eine Tabelle, die es in der Datenbank "
         "nicht "
         "gibt.\n"},
        {{"--template", probe, "--db", m_data, "--param", "IONR=997", "--out", m_dir.filePath("fehlt/x.pdf")},
         1,
         "Die Datei " + m_dir.filePath("fehlt/x.pdf") +
             " kann nicht geschrieben werden: Der Ordner ist nicht vorhanden.\n"},
        {{"--template", probe, "--db", m_data, "--param", "IONR=997", "--out", m_dir.filePath("fehlt/x.txt")},
         1,
         "Die Datei " + m_dir.filePath("fehlt/x.txt") +
             " kann nicht geschrieben werden: Der Ordner ist nicht vorhanden.\n"},
        {{"--template", syntax, "--db", m_data, "--out", out},
         1,
         "Bericht syntax.xml ist fehlerhaft: Abfrage „Q“: Ihr SQL-Text ist fehlerhaft.\n"},
        {{"--template", probe, "--db", m_data, "--param", "IONR=abc", "--out", out},
         1,
         "Parameter „IONR“ des Berichts probe.xml: „abc“ ist keine ganze Zahl."},
        {{"--report", "999", "--db", m_data, "--out", out}, 1, "Bericht 999 ist nicht vorhanden."},
        {{"--template", m_dir.filePath("fehlt.xml"), "--db", m_data, "--out", out},
         1,
         "Die Berichtsvorlage " + m_dir.filePath("fehlt.xml") +
             " kann nicht gelesen werden: Die Datei ist nicht vorhanden."},
        {{"--template", m_dir.path(), "--db", m_data, "--out", out},
         1,
         "Die Berichtsvorlage " + m_dir.path() +
             " kann nicht gelesen werden: Das ist ein Ordner, keine Datei."},
        {{"--template", probe, "--db", m_dir.filePath("nichts"), "--param", "IONR=997", "--out", out},
         1,
         "Der Datenordner " + m_dir.filePath("nichts") + " ist nicht vorhanden."},
        {{"--template", probe, "--report", "1", "--db", m_data, "--out", out}, 2, "Genau eine der Angaben"},
        {{"--template", probe, "--db", m_data, "--out", m_dir.filePath("x.doc")},
         2,
         "--out muss auf .pdf oder .png enden"},
        {{"--template", probe, "--db", m_data, "--param", "IONR", "--out", out},
         2,
         "--param erwartet NAME=WERT."},
    };
    // Words typical of English messages from Qt and the database. The word boundaries keep German
    // words that merely contain one of them from matching.
    const QRegularExpression englisch(
        QStringLiteral("\\b(error|mismatch|expected|unexpected|premature|document|token|table|column|unknown|"
                       "attempted|update|transaction|lock|permission|file|directory)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const Case& c : cases) {
        const ProcResult r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        // The message may stand anywhere in the output, as other notes can come before it.
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // (Qt's own notes on the environment are no refusal)
        for (const QString& zeile : r.err.split('\n'))
            if (c.code == 1 && !zeile.startsWith("QStandardPaths:"))
                EXPECT_FALSE(englisch.match(zeile).hasMatch()) << zeile.toStdString();
        // None of the cases may leave a file at the shared target, whatever the reason for the
        // refusal.
        EXPECT_FALSE(QFile::exists(out));
    }
}

} // namespace

#include <zip.h>

namespace {

// Returns one file of a ZIP archive, which an XLSX workbook is. The result is empty if the archive
// can't be opened or has no such entry, so the checks on its content then fail.
QByteArray zipEntry(const QString& file, const char* name) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    zip_stat_t st;
    // The entry's uncompressed size is needed first, to make the buffer large enough for a single
    // read.
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            out.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// Two pages: Anna and Bert on the first, Cora on the second.
const char* const kZweiSeiten = R"~(<report title="Export">
  <dataset name="K"><sql>select ID, NAME from KOPF order by ID</sql></dataset>
  <band kind="pageheader" name="PH" height="8"><sysdata name="PN" width="60" data="pageofcount" caption="Seite "/></band>
  <band kind="detail" name="D" height="100" dataset="K">
    <field name="DN" dataset="K" field="NAME"/>
    <expression name="DB" left="100" expression="K.ID * 1000.5" mask="#,##0.00 €"/>
    <shape top="10" width="50" height="1" shape="hline"/>
  </band>
</report>)~";

TEST(ReportExport, EveryFormatOfATwoPageReport) {
    auto db = FixtureDb();
    auto r = TReport::FromXml(QString::fromUtf8(kZweiSeiten), "7");
    auto pages = Generate(*r, db->db());
    ASSERT_EQ(pages->PageCount(), 2); // Anna, Bert | Cora
    QTemporaryDir dir;
    // Derives the format from the ending of the name, as for a name chosen by the user, and
    // returns the files written.
    auto exportAs = [&](const QString& name) {
        TExportFormat f;
        EXPECT_TRUE(ExportFormatOf(name, f)) << name.toStdString();
        return ExportReportPages(*pages, f, dir.filePath(name));
    };
    // PDF/A-1b.
    exportAs("b.pdf");
    EXPECT_EQ(checkPdfA(dir.filePath("b.pdf")).code, 0);
    // Text: the pages' lines, one form feed between the two pages.
    exportAs("b.txt");
    QFile t(dir.filePath("b.txt"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    // The form feed separates the pages: there is one for two pages and none after the last. The
    // last line before it has no line break of its own.
    EXPECT_EQ(text.count('\f'), 1);
    EXPECT_EQ(text,
              "Seite 1 von 2\r\nAnna 1.000,50 €\r\nBert 2.001,00 €\fSeite 2 von 2\r\nCora 3.001,50 €\r\n");
    // HTML and XHTML (well-formed XML).
    exportAs("b.htm");
    // The name has both endings; the longer one selects XHTML, which then has to pass an XML
    // parser, unlike the plain HTML above.
    exportAs("b.xhtml.htm");
    EXPECT_EQ(run("xmllint", {"--noout", dir.filePath("b.xhtml.htm")}).code, 0);
    for (const char* f : {"b.htm", "b.xhtml.htm"}) {
        QFile h(dir.filePath(f));
        ASSERT_TRUE(h.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(h.readAll());
        // The amount keeps its mask in HTML, and the second page has an anchor of its own.
        EXPECT_TRUE(html.contains("<title>Export</title>") && html.contains(">Cora<") &&
                    html.contains(">3.001,50 €<") && html.contains("id=\"seite2\""))
            << f;
    }
    // XLSX read back: texts as shared strings, amounts as numbers in their own column.
    exportAs("b.xlsx");
    // A sheet refers to its texts by index into a shared table, so names are looked up there and
    // numbers in the sheet itself.
    const QString strings = QString::fromUtf8(zipEntry(dir.filePath("b.xlsx"), "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zipEntry(dir.filePath("b.xlsx"), "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(strings.contains("<t>Anna</t>") && strings.contains("<t>Seite 2 von 2</t>"))
        << strings.toStdString();
    // The cells hold the bare numbers, 1 × 1000.5 and 3 × 1000.5, with a dot and without the mask,
    // so a spreadsheet can calculate with them.
    EXPECT_TRUE(sheet.contains("<v>1000.5</v>") && sheet.contains("<v>3001.5</v>")) << sheet.toStdString();
    // JPEG: one file per page.
    EXPECT_EQ(exportAs("b.jpg"), (QStringList{dir.filePath("b-1.jpg"), dir.filePath("b-2.jpg")}));
    // The pictures are made at 150 dots per inch, so 210 mm give 1240 pixels.
    EXPECT_EQ(QImage(dir.filePath("b-2.jpg")).width(), qRound(210 * 150 / 25.4));
    // RTF needs LibreOffice: without it a German message and no file.
    qputenv("TARVION_SOFFICE", "/nicht/vorhanden/soffice");
    try {
        exportAs("b.rtf");
        ADD_FAILURE() << "written";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().startsWith("Für den RTF-Export wird LibreOffice Writer benötigt"))
            << e.Message().toStdString();
    }
    // Removed again, as the variable holds for the whole process and the RTF test below needs the
    // real program.
    qunsetenv("TARVION_SOFFICE");
    EXPECT_FALSE(QFile::exists(dir.filePath("b.rtf")));
    // An unwritable target: nothing under the chosen name, no temporary file left.
    for (const char* f : {"fehlt/c.pdf", "fehlt/c.txt", "fehlt/c.htm", "fehlt/c.xlsx", "fehlt/c.jpg"}) {
        EXPECT_THROW(exportAs(f), EReportError) << f;
    }
    // The export must not create the missing folder on its own.
    EXPECT_FALSE(QDir(dir.filePath("fehlt")).exists());
    // The temporary names start with a dot, so they appear in the list only with QDir::Hidden.
    EXPECT_TRUE(QDir(dir.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

// RTF through LibreOffice: the pages' lines with a page break between the pages. A converter that
// fails leaves the file under the chosen name as it was.
TEST(ReportExport, RtfThroughLibreOffice) {
    // The rest needs the real converter, so without it the test is reported as skipped and not as
    // failed.
    if (ReportOfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    auto db = FixtureDb();
    auto r = TReport::FromXml(QString::fromUtf8(kZweiSeiten), "7");
    auto pages = Generate(*r, db->db());
    QTemporaryDir dir;
    const QString rtf = dir.filePath("b.rtf");
    EXPECT_EQ(ExportReportPages(*pages, TExportFormat::Rtf, rtf), QStringList{rtf});
    QFile f(rtf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.startsWith("{\\rtf1"));
    EXPECT_TRUE(text.contains("Anna") && text.contains("Cora") && text.contains("Seite 2 von 2"));
    // One page break for two pages; the next two lines make sure it falls between Bert and Cora.
    EXPECT_EQ(text.count("\\pagebb"), 1);
    EXPECT_LT(text.indexOf("Bert"), text.indexOf("\\pagebb"));
    EXPECT_GT(text.indexOf("Cora"), text.indexOf("\\pagebb"));
    f.close();

    // A converter that ends with an error: a German message, the old file stays, no leftovers.
    QFile alt(rtf);
    // Opening for writing empties the file, so "alt" is its whole content and any later change
    // would show.
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
    alt.close();
    const QString falsch = dir.filePath("soffice");
    QFile skript(falsch);
    ASSERT_TRUE(skript.open(QIODevice::WriteOnly));
    // Stands in for a converter that starts but fails: it ends with code 3 and writes nothing.
    skript.write("#!/bin/sh\nexit 3\n");
    // Closed before it is run, because Linux refuses to execute a file that is still open for
    // writing.
    skript.close();
    // New files have no execute permission; without it the start itself would fail and a different
    // path would be tested.
    skript.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("TARVION_SOFFICE", QFile::encodeName(falsch));
    try {
        ExportReportPages(*pages, TExportFormat::Rtf, rtf);
        ADD_FAILURE() << "written";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().startsWith("LibreOffice konnte den Bericht nicht nach RTF umwandeln"))
            << e.Message().toStdString();
    }
    qunsetenv("TARVION_SOFFICE");
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    // The old content proves that the target is replaced only after a successful conversion.
    EXPECT_EQ(alt.readAll(), "alt");
    // Hidden files are counted too, so a temporary file with a leading dot would raise the number
    // above two.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // b.rtf, soffice
}

} // namespace
