/*
 * Loads a report definition from XML into a TReport and writes it back. FromFile reads the bytes
 * and hands them to FromXml, where Reader fills the object in one forward pass, validate() then
 * checks the references between bands, datasets and elements, and the caller's hook runs last.
 * Faults are thrown as EReportError carrying the report's ident. ToXml is the counterpart: it
 * shares the name tables with Reader and leaves out many values that equal Reader's defaults, so a
 * default changed on one side must be changed on the other.
 */
#include "platform/report/ReportModel.h"

#include "platform/db/SqlScript.h"

#include "platform/report/ReportExpr.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The name tables below serve both directions: Reader looks up the enum value by name, ToXml the
// name by enum value. lookup() relies on the members being called kind and name.
struct KindName {
    TBandKind kind;
    const char* name;
};
// A band kind missing here could not be loaded, and ToXml would write its band without the kind
// attribute that readBand demands.
const KindName kBandKinds[] = {{TBandKind::Title, "title"},
                               {TBandKind::PageHeader, "pageheader"},
                               {TBandKind::ColumnHeader, "columnheader"},
                               {TBandKind::Detail, "detail"},
                               {TBandKind::SubDetail, "subdetail"},
                               {TBandKind::SubDetailHeader, "subdetailheader"},
                               {TBandKind::SubDetailFooter, "subdetailfooter"},
                               {TBandKind::GroupHeader, "groupheader"},
                               {TBandKind::GroupFooter, "groupfooter"},
                               {TBandKind::Child, "child"},
                               {TBandKind::Summary, "summary"},
                               {TBandKind::PageFooter, "pagefooter"}};

struct ElementName {
    TElementKind kind;
    const char* name;
};
// These names are the tags inside a band, not attribute values; readBand compares each child
// element with them.
const ElementName kElementKinds[] = {{TElementKind::Label, "label"},
                                     {TElementKind::Field, "field"},
                                     {TElementKind::Expression, "expression"},
                                     {TElementKind::SysData, "sysdata"},
                                     {TElementKind::Memo, "memo"},
                                     {TElementKind::Shape, "shape"},
                                     {TElementKind::Image, "image"},
                                     {TElementKind::RichText, "richtext"}};

struct SysName {
    TSysData kind;
    const char* name;
};
const SysName kSysData[] = {{TSysData::Date, "date"},           {TSysData::Time, "time"},
                            {TSysData::DateTime, "datetime"},   {TSysData::PageNumber, "pagenumber"},
                            {TSysData::PageCount, "pagecount"}, {TSysData::PageOfCount, "pageofcount"},
                            {TSysData::Title, "title"},         {TSysData::DetailNo, "detailno"}};

struct ShapeName {
    TShapeKind kind;
    const char* name;
};
const ShapeName kShapes[] = {{TShapeKind::HorLine, "hline"},
                             {TShapeKind::VertLine, "vline"},
                             {TShapeKind::Rectangle, "rectangle"},
                             {TShapeKind::RoundRect, "roundrect"},
                             {TShapeKind::Ellipse, "ellipse"}};

struct ParamTypeName {
    TReportParameter::Type kind;
    const char* name;
};
const ParamTypeName kParamTypes[] = {{TReportParameter::Type::Integer, "integer"},
                                     {TReportParameter::Type::Number, "number"},
                                     {TReportParameter::Type::Text, "text"},
                                     {TReportParameter::Type::Date, "date"}};

// Formats with three decimals and a dot, then trims: 12.5 goes "12.500", "12.5"; 20 goes "20.000",
// "20.", "20". The zeros stop at the dot, so 100 keeps its own.
QString num(double v) {
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    // A tiny negative such as -0.0001 rounds to "-0.000" and would be left as "-0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

// Writes #rrggbb without alpha, the one form that Reader::color() accepts.
QString colorName(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Any alignment without one of the three tested flags counts as left, which ToXml then omits.
QString alignName(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    if (a & Qt::AlignJustify) return QStringLiteral("justify");
    return QStringLiteral("left");
}

// Writes text so that CR survives the XML line-end normalisation.
void writeText(QXmlStreamWriter& w, const QString& text) {
    // start marks the first character not yet written. "a\r\nb" goes out as "a", the reference for
    // CR, then "\nb".
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i > start) w.writeCharacters(text.mid(start, i - start));
            w.writeEntityReference(QStringLiteral("#13"));
            start = i + 1;
        }
    }
    if (start < text.size()) w.writeCharacters(text.mid(start));
}

// Pull parser over the XML text. Each read method is entered on a start tag and must leave the
// stream on the matching end tag; the loops over readNextStartElement depend on that.
class Reader {
public:
    Reader(TReport& r, const QString& xml) : m_r(r), m_x(xml) {}

    // Skips whatever precedes the first element, reads the report and stops there.
    void read() {
        while (!m_x.atEnd()) {
            m_x.readNext();
            if (m_x.isStartElement()) {
                if (m_x.name() != QLatin1String("report"))
                    fail(QStringLiteral("das Wurzelelement ist nicht <report>"));
                readReport();
                break;
            }
        }
        // When the XML breaks, the nested loops simply end, because readNextStartElement returns
        // false. This check turns that quiet end into a fault.
        if (m_x.hasError()) failXml();
        if (!m_seenReport) fail(QStringLiteral("kein <report>-Element"));
    }

private:
    // The message contains the report's ident, so that must be set before reading starts.
    [[noreturn]] void fail(const QString& why) { throw m_r.Fault(why); }
    // The reader's own text (English) is the detail; the fault names the kind and the place.
    [[noreturn]] void failXml() {
        QString was;
        switch (m_x.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            was = QStringLiteral("der Text endet, bevor alle Elemente geschlossen sind");
            break;
        case QXmlStreamReader::UnexpectedElementError:
            was = QStringLiteral("ein Element steht an einer Stelle, an der keines stehen darf");
            break;
        default:
            was = QStringLiteral("der Text ist kein gültiges XML");
            break;
        }
        throw m_r.Fault(QStringLiteral("XML-Fehler in Zeile %1, Spalte %2: %3")
                            .arg(m_x.lineNumber())
                            .arg(m_x.columnNumber())
                            .arg(was),
                        m_x.errorString());
    }

    // Refuses unknown attributes, so a misspelt name is reported instead of silently leaving the
    // default in place. It needs the stream on the start tag, so it has to run before the children
    // are read.
    void checkAttributes(const QStringList& allowed) {
        for (const auto& a : m_x.attributes()) {
            if (!allowed.contains(a.name().toString()))
                fail(QStringLiteral("unbekanntes Attribut „%1“ an <%2> (Zeile %3)")
                         .arg(a.name().toString(), m_x.name().toString())
                         .arg(m_x.lineNumber()));
        }
    }
    // Returns def just for a missing attribute; one that is present but empty gives an empty
    // string. The typed helpers below treat both cases as "use the default".
    QString str(const char* name, const QString& def = {}) {
        const auto a = m_x.attributes();
        return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toString() : def;
    }
    double dbl(const char* name, double def) {
        const QString s = str(name);
        if (s.isEmpty()) return def;
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("„%1“ ist keine Zahl (Attribut %2, Zeile %3)")
                     .arg(s, QLatin1String(name))
                     .arg(m_x.lineNumber()));
        return v;
    }
    bool boolean(const char* name, bool def) {
        const QString s = str(name);
        if (s.isEmpty()) return def;
        if (s == QLatin1String("true")) return true;
        if (s == QLatin1String("false")) return false;
        // The spelling is strict: "True" or "1" ends here.
        fail(QStringLiteral("„%1“ ist weder true noch false (Attribut %2, Zeile %3)")
                 .arg(s, QLatin1String(name))
                 .arg(m_x.lineNumber()));
    }
    QColor color(const char* name, const QColor& def) {
        const QString s = str(name);
        if (s.isEmpty()) return def;
        QColor c(s);
        // QColor by itself also understands names such as "red" and short forms such as "#f00".
        // The extra tests limit files to the seven characters that colorName() writes.
        if (!c.isValid() || !s.startsWith('#') || s.size() != 7)
            fail(QStringLiteral("„%1“ ist keine Farbe #rrggbb (Zeile %2)").arg(s).arg(m_x.lineNumber()));
        return c;
    }
    // Finds the enum value for an attribute in one of the name tables. The comparison is
    // case-sensitive, and an unknown name is a fault, not the default.
    template <typename Table, typename T> T lookup(const Table& table, const char* attr, T def) {
        const QString s = str(attr);
        if (s.isEmpty()) return def;
        for (const auto& e : table)
            if (s == QLatin1String(e.name)) return e.kind;
        fail(QStringLiteral("unbekannter Wert „%1“ für %2 (Zeile %3)")
                 .arg(s, QLatin1String(attr))
                 .arg(m_x.lineNumber()));
    }

    void readReport() {
        m_seenReport = true;
        checkAttributes({"name", "title"});
        m_r.name = str("name");
        m_r.title = str("title");
        // The children may come in any order, as references between them are checked by validate()
        // after everything is read.
        while (m_x.readNextStartElement()) {
            const QString n = m_x.name().toString();
            if (n == "page") {
                checkAttributes({"width", "height", "left", "top", "right", "bottom", "firstPageHeader",
                                 "lastPageFooter"});
                // ToXml writes the page sizes and margins in full, so these defaults matter for
                // files that leave them out.
                m_r.pageWidth = dbl("width", 210);
                m_r.pageHeight = dbl("height", 297);
                m_r.marginLeft = dbl("left", 20);
                m_r.marginTop = dbl("top", 15);
                m_r.marginRight = dbl("right", 15);
                m_r.marginBottom = dbl("bottom", 15);
                m_r.firstPageHeader = boolean("firstPageHeader", true);
                m_r.lastPageFooter = boolean("lastPageFooter", true);
                // Something must remain between the margins. The defaults leave 210 - 20 - 15 =
                // 175 across and 297 - 15 - 15 = 267 down; a remainder of exactly 0 is refused
                // too.
                if (m_r.pageWidth <= m_r.marginLeft + m_r.marginRight ||
                    m_r.pageHeight <= m_r.marginTop + m_r.marginBottom)
                    fail(QStringLiteral("die Ränder sind größer als die Seite"));
                // Moves to the end tag. Without this the loop's next readNextStartElement would
                // meet that end tag, return false and drop the rest of the report.
                m_x.skipCurrentElement();
            } else if (n == "font") {
                checkAttributes({"family", "size"});
                // The value already in the report is the default, so a missing attribute changes
                // nothing.
                m_r.fontFamily = str("family", m_r.fontFamily);
                m_r.fontSize = dbl("size", m_r.fontSize);
                m_x.skipCurrentElement();
            } else if (n == "parameter") {
                checkAttributes({"name", "type", "default", "caption"});
                TReportParameter p;
                p.name = str("name");
                if (p.name.isEmpty()) fail(QStringLiteral("ein Parameter ohne Namen"));
                // A parameter without a type is taken as text.
                p.type = lookup(kParamTypes, "type", TReportParameter::Type::Text);
                p.defaultValue = str("default");
                p.caption = str("caption");
                m_r.parameters.push_back(p);
                m_x.skipCurrentElement();
            } else if (n == "dataset") {
                readDataset();
            } else if (n == "band") {
                readBand();
            } else {
                fail(QStringLiteral("unbekanntes Element <%1> (Zeile %2)").arg(n).arg(m_x.lineNumber()));
            }
        }
    }

    void readDataset() {
        checkAttributes({"name"});
        TReportDatasetDef d;
        d.name = str("name");
        if (d.name.isEmpty()) fail(QStringLiteral("eine Datenmenge ohne Namen"));
        while (m_x.readNextStartElement()) {
            if (m_x.name() == QLatin1String("sql")) {
                checkAttributes({});
                // A second sql element would replace the first. A child element inside the text
                // puts the stream into an error state, which read() reports once the loops have
                // ended.
                d.sql = m_x.readElementText();
            } else if (m_x.name() == QLatin1String("param")) {
                checkAttributes({"name"});
                TReportDatasetDef::Param p;
                p.name = str("name");
                p.expression = m_x.readElementText();
                // The parameters keep the order of the file.
                d.params.push_back(p);
            } else {
                fail(QStringLiteral("unbekanntes Element <%1> (Zeile %2)")
                         .arg(m_x.name().toString())
                         .arg(m_x.lineNumber()));
            }
        }
        m_r.datasets.push_back(d);
    }

    void readBand() {
        checkAttributes({"kind", "name", "height", "enabled", "newPageBefore", "newPageAfter", "keepTogether",
                         "stretch", "printIfEmpty", "repeatHeader", "dataset", "master", "link", "expression",
                         "header", "footer", "parent"});
        auto b = std::make_unique<TReportBand>();
        // Tested separately because lookup() would quietly turn a missing kind into a detail band.
        if (str("kind").isEmpty())
            fail(QStringLiteral("ein Band ohne kind (Zeile %1)").arg(m_x.lineNumber()));
        b->kind = lookup(kBandKinds, "kind", TBandKind::Detail);
        b->name = str("name");
        b->height = dbl("height", 10);
        b->enabled = boolean("enabled", true);
        b->newPageBefore = boolean("newPageBefore", false);
        b->newPageAfter = boolean("newPageAfter", false);
        b->keepTogether = boolean("keepTogether", false);
        b->stretch = boolean("stretch", false);
        b->printIfEmpty = boolean("printIfEmpty", false);
        b->repeatHeader = boolean("repeatHeader", false);
        // This and the following references are stored as plain names; the band meant may come
        // later in the file, so validate() resolves them.
        b->dataset = str("dataset");
        b->master = str("master");
        b->link = str("link");
        b->expression = str("expression");
        b->header = str("header");
        b->footer = str("footer");
        b->parent = str("parent");
        while (m_x.readNextStartElement()) {
            const QString n = m_x.name().toString();
            bool known = false;
            // The tag decides the element kind. readElement has to consume the element completely
            // before the loop asks for the next child.
            for (const auto& k : kElementKinds) {
                if (n == QLatin1String(k.name)) {
                    b->elements.push_back(readElement(k.kind));
                    known = true;
                    break;
                }
            }
            if (!known)
                fail(QStringLiteral("unbekanntes Element <%1> (Zeile %2)").arg(n).arg(m_x.lineNumber()));
        }
        m_r.bands.push_back(std::move(b));
    }

    std::unique_ptr<TReportElement> readElement(TElementKind kind) {
        // Attributes common to all kinds; the switch adds those of the given kind. A mask on a
        // label is thus a fault, not ignored.
        QStringList allowed{"name",        "left",        "top",         "width",  "height",
                            "font-family", "font-size",   "font-style",  "color",  "background",
                            "frame",       "frame-width", "frame-color", "align",  "wordwrap",
                            "autosize",    "stretch",     "enabled",     "visible"};
        switch (kind) {
        case TElementKind::Label:
            allowed << "caption";
            break;
        case TElementKind::Field:
            allowed << "dataset"
                    << "field"
                    << "mask";
            break;
        case TElementKind::Expression:
            allowed << "expression"
                    << "mask"
                    << "reset"
                    << "over";
            break;
        case TElementKind::SysData:
            allowed << "data"
                    << "caption";
            break;
        case TElementKind::Shape:
            allowed << "shape"
                    << "pen"
                    << "radius";
            break;
        case TElementKind::Image:
            allowed << "dataset"
                    << "field"
                    << "keepAspect";
            break;
        case TElementKind::RichText:
            allowed << "dataset"
                    << "field";
            break;
        // A memo has no attributes of its own, since its text is the content of the element.
        default:
            break;
        }
        checkAttributes(allowed);
        auto e = std::make_unique<TReportElement>();
        e->kind = kind;
        e->name = str("name");
        e->left = dbl("left", 0);
        e->top = dbl("top", 0);
        e->width = dbl("width", 30);
        e->height = dbl("height", 5);
        // A size of 0 is allowed.
        if (e->width < 0 || e->height < 0) fail(QStringLiteral("negative Größe bei „%1“").arg(e->name));
        e->font.family = str("font-family");
        // Size 0 and an empty family mean "as the report"; ElementFont() fills them in.
        e->font.size = dbl("font-size", 0);
        // A list separated by spaces, in any order: "bold italic" sets two flags. An empty
        // attribute sets none.
        for (const QString& s : str("font-style").split(' ', Qt::SkipEmptyParts)) {
            if (s == "bold")
                e->font.bold = true;
            else if (s == "italic")
                e->font.italic = true;
            else if (s == "underline")
                e->font.underline = true;
            else if (s == "strikeout")
                e->font.strikeOut = true;
            else
                fail(QStringLiteral("unbekannter Schriftstil „%1“ (Zeile %2)").arg(s).arg(m_x.lineNumber()));
        }
        e->color = color("color", Qt::black);
        // An invalid colour stands for "no background", and ToXml leaves the attribute out in that
        // case.
        e->background = color("background", QColor());
        for (const QString& s : str("frame").split(' ', Qt::SkipEmptyParts)) {
            if (s == "left")
                e->frame.left = true;
            else if (s == "top")
                e->frame.top = true;
            else if (s == "right")
                e->frame.right = true;
            else if (s == "bottom")
                e->frame.bottom = true;
            else
                fail(QStringLiteral("unbekannte Rahmenseite „%1“ (Zeile %2)").arg(s).arg(m_x.lineNumber()));
        }
        e->frame.width = dbl("frame-width", 0.2);
        e->frame.color = color("frame-color", Qt::black);
        // Unlike the attributes read through the typed helpers, an empty align is refused: str()
        // returns the empty string, which matches none of the names.
        const QString al = str("align", QStringLiteral("left"));
        if (al == "left")
            e->alignment = Qt::AlignLeft;
        else if (al == "center")
            e->alignment = Qt::AlignHCenter;
        else if (al == "right")
            e->alignment = Qt::AlignRight;
        else if (al == "justify")
            e->alignment = Qt::AlignJustify;
        else
            fail(QStringLiteral("unbekannte Ausrichtung „%1“ (Zeile %2)").arg(al).arg(m_x.lineNumber()));
        e->wordWrap = boolean("wordwrap", false);
        e->autoSize = boolean("autosize", false);
        e->stretch = boolean("stretch", false);
        e->enabled = boolean("enabled", true);
        e->visible = boolean("visible", true);
        // From here on attributes are read for every kind. checkAttributes has already refused
        // those that do not belong to the kind, so the others end up with their defaults.
        e->caption = str("caption");
        e->dataset = str("dataset");
        e->field = str("field");
        e->mask = str("mask");
        e->expression = str("expression");
        e->resetBand = str("reset");
        e->overBand = str("over");
        if (kind == TElementKind::SysData) {
            // Without this test lookup() would turn a missing data attribute into the page number.
            if (str("data").isEmpty()) fail(QStringLiteral("Systemfeld „%1“ ohne data").arg(e->name));
            e->sysData = lookup(kSysData, "data", TSysData::PageNumber);
        }
        e->shape = lookup(kShapes, "shape", TShapeKind::Rectangle);
        // ToXml compares with the same 0.2 and the radius 2 to decide whether to write these
        // attributes.
        e->penWidth = dbl("pen", 0.2);
        e->radius = dbl("radius", 2);
        e->keepAspect = boolean("keepAspect", true);
        // A field needs both names. Images and rich text may omit them, as they can carry their
        // content in the element itself.
        if (kind == TElementKind::Field && (e->dataset.isEmpty() || e->field.isEmpty()))
            fail(QStringLiteral("Datenfeld „%1“ ohne Datenmenge oder Feld").arg(e->name));
        if (kind == TElementKind::Memo || kind == TElementKind::RichText || kind == TElementKind::Image) {
            // Reads up to the end tag. Nested tags are an error, so the HTML of a rich text has to
            // be escaped or stand in a CDATA section.
            const QString text = m_x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            // Checked at once, before the text is used; otherwise a broken file could be reported
            // as a bad picture.
            if (m_x.hasError()) failXml();
            if (kind == TElementKind::Memo) e->lines = text;
            if (kind == TElementKind::RichText) e->html = text;
            if (kind == TElementKind::Image) {
                // fromBase64 skips characters outside its alphabet, so line breaks do no harm, but
                // junk is not noticed either. The test that the bytes decode to an image catches
                // that.
                e->imageData = QByteArray::fromBase64(text.toLatin1());
                // An empty element is fine: the picture may come from a dataset field.
                if (!text.trimmed().isEmpty() && QImage::fromData(e->imageData).isNull())
                    fail(QStringLiteral("Grafik „%1“ ist kein PNG- oder JPEG-Bild").arg(e->name));
            }
        } else {
            // Kinds without content still have to be moved to their end tag for the loop in
            // readBand.
            m_x.skipCurrentElement();
        }
        return e;
    }

    TReport& m_r;
    QXmlStreamReader m_x;
    bool m_seenReport = false;
};

// Checks what the bands and elements refer to.
void validate(TReport& r) {
    // Collected in upper case because FindBand ignores case: "Kopf" and "KOPF" would be the same
    // band to it, and just the first could be found.
    QSet<QString> names;
    for (const auto& b : r.bands) {
        if (b->name.isEmpty()) throw r.Fault(QStringLiteral("ein Band ohne Namen"));
        if (names.contains(b->name.toUpper()))
            throw r.Fault(QStringLiteral("der Bandname „%1“ kommt doppelt vor").arg(b->name));
        names.insert(b->name.toUpper());
    }
    QSet<QString> dsNames;
    for (const auto& d : r.datasets) {
        if (dsNames.contains(d.name.toUpper()))
            throw r.Fault(QStringLiteral("die Datenmenge „%1“ ist doppelt angelegt").arg(d.name));
        dsNames.insert(d.name.toUpper());
        // A dataset without SQL is accepted and skips the checks on the statement.
        if (!d.sql.isEmpty()) {
            // The engine checks the statement type again when it prepares the query.
            QString t = d.sql.trimmed();
            // Strips leading comments, one per pass, so that the first real word can be tested.
            while (t.startsWith(QLatin1String("--")) || t.startsWith(QLatin1String("/*"))) {
                const int end =
                    t.startsWith(QLatin1String("--")) ? t.indexOf('\n') : t.indexOf(QLatin1String("*/"));
                t = end < 0 ? QString() : t.mid(end + (t.startsWith(QLatin1String("--")) ? 1 : 2)).trimmed();
            }
            // A parenthesis ends the word as well as white space, so "SELECT(1)" is recognised.
            const QString first = t.section(QRegularExpression(QStringLiteral("\\s|\\(")), 0, 0).toUpper();
            if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
                throw r.Fault(QStringLiteral("die Abfrage „%1“ ist keine SELECT-Abfrage").arg(d.name));
            // A ';' in a string literal, a quoted name or a comment ends nothing.
            if (SplitSqlScript(t).size() > 1)
                throw r.Fault(QStringLiteral("die Abfrage „%1“ enthält mehr als eine Anweisung").arg(d.name));
        }
    }
    // Returns a band or throws, so callers can use the result without a null test. An empty
    // reference fails as well, because bands without a name were refused above.
    auto needBand = [&](const TReportBand& b, const QString& ref, const char* what) -> TReportBand* {
        TReportBand* t = r.FindBand(ref);
        if (!t)
            throw r.Fault(
                QStringLiteral("Band „%1“: %2 „%3“ gibt es nicht").arg(b.name, QLatin1String(what), ref));
        return t;
    };
    auto needDataset = [&](const QString& owner, const QString& ds) {
        if (!r.FindDataset(ds))
            throw r.Fault(QStringLiteral("„%1“: Datenmenge „%2“ ist nicht angelegt").arg(owner, ds));
    };
    // Runs after the names are known to be unique, so each reference has one possible target.
    for (const auto& b : r.bands) {
        switch (b->kind) {
        case TBandKind::Detail:
            if (b->dataset.isEmpty())
                throw r.Fault(QStringLiteral("Detailband „%1“ ohne Datenmenge").arg(b->name));
            needDataset(b->name, b->dataset);
            break;
        case TBandKind::SubDetail: {
            if (b->dataset.isEmpty())
                throw r.Fault(QStringLiteral("Unterband „%1“ ohne Datenmenge").arg(b->name));
            needDataset(b->name, b->dataset);
            TReportBand* m = needBand(*b, b->master, "Hauptband");
            // Subdetails may hang below other subdetails, which permits nesting of more than two
            // levels.
            if (m->kind != TBandKind::Detail && m->kind != TBandKind::SubDetail)
                throw r.Fault(
                    QStringLiteral("Band „%1“: das Hauptband „%2“ ist kein Datenband").arg(b->name, m->name));
            // The link is a list such as "ID=KUNDE;NR=NR", and each pair needs exactly one "=":
            // "A=B=C" is refused. An empty link passes. Whether the fields exist is not checked
            // here.
            for (const QString& pair : b->link.split(';', Qt::SkipEmptyParts))
                if (pair.count('=') != 1)
                    throw r.Fault(
                        QStringLiteral("Band „%1“: Verknüpfung „%2“ ist nicht FELD=FELD").arg(b->name, pair));
            // Header and footer are optional, but once named they must exist and be of the
            // matching kind.
            if (!b->header.isEmpty() &&
                needBand(*b, b->header, "Kopfband")->kind != TBandKind::SubDetailHeader)
                throw r.Fault(
                    QStringLiteral("Band „%1“: „%2“ ist kein Unterband-Kopf").arg(b->name, b->header));
            if (!b->footer.isEmpty() &&
                needBand(*b, b->footer, "Fußband")->kind != TBandKind::SubDetailFooter)
                throw r.Fault(
                    QStringLiteral("Band „%1“: „%2“ ist kein Unterband-Fuß").arg(b->name, b->footer));
            break;
        }
        case TBandKind::GroupHeader: {
            TReportBand* m = needBand(*b, b->master, "Datenband");
            if (m->kind != TBandKind::Detail && m->kind != TBandKind::SubDetail)
                throw r.Fault(QStringLiteral("Band „%1“: „%2“ ist kein Datenband").arg(b->name, m->name));
            // Checks just that there is an expression; unlike those of the elements below, it is
            // not compiled here.
            if (b->expression.trimmed().isEmpty())
                throw r.Fault(QStringLiteral("Gruppe „%1“ ohne Ausdruck").arg(b->name));
            if (!b->footer.isEmpty()) {
                TReportBand* f = needBand(*b, b->footer, "Fußband");
                if (f->kind != TBandKind::GroupFooter)
                    throw r.Fault(
                        QStringLiteral("Gruppe „%1“: „%2“ ist kein Gruppenfuß").arg(b->name, f->name));
            }
            break;
        }
        case TBandKind::Child: {
            TReportBand* p = needBand(*b, b->parent, "Vorgängerband");
            // Climbs from parent to parent until a band that is no child. A chain with more steps
            // than there are bands must repeat itself: with two bands naming each other, depth
            // reaches 3 and the fault is thrown.
            for (int depth = 0; p && p->kind == TBandKind::Child; ++depth) {
                if (depth > static_cast<int>(r.bands.size()))
                    throw r.Fault(QStringLiteral("die Kindbänder von „%1“ bilden einen Kreis").arg(b->name));
                // Null here means that a band further up names a parent that does not exist; the
                // loop ends, and needBand reports it when that band has its own turn.
                p = r.FindBand(p->parent);
            }
            break;
        }
        default:
            break;
        }
        for (const auto& e : b->elements) {
            // Elements may be unnamed; messages then name the band instead.
            const QString owner = e->name.isEmpty() ? b->name : e->name;
            if (!e->dataset.isEmpty()) needDataset(owner, e->dataset);
            if (!e->resetBand.isEmpty()) needBand(*b, e->resetBand, "Rücksetzband");
            if (!e->overBand.isEmpty()) needBand(*b, e->overBand, "Summenband");
            if (e->kind == TElementKind::Expression) {
                // Syntax and names now; fields are bound when the datasets are open.
                const TFieldResolver check = [&](const QString& ds,
                                                 const QString&) -> std::function<TReportValue()> {
                    // "Param" is accepted as a prefix although no dataset has that name. The
                    // reader returned is a dummy: it just has to be non-empty for the parser to
                    // take the field as known.
                    if (ds.compare(QLatin1String("Param"), Qt::CaseInsensitive) == 0 || r.FindDataset(ds))
                        return [] { return TReportValue(); };
                    return {};
                };
                try {
                    // The compiled expression is thrown away; what counts is whether Compile
                    // throws. Blank text passes, as it compiles to an empty expression.
                    TExpression::Compile(e->expression, check);
                } catch (const EReportError& err) {
                    // Wraps the parser's message so that the user also sees the report and the
                    // element.
                    throw r.Fault(QStringLiteral("„%1“: %2").arg(owner, err.Message()));
                }
            }
        }
    }
}

} // namespace

// Names equal but for case are as long as each other (case folds one character into one): the
// lookups compare lengths first, as handlers look names up on every row.
TReportElement* TReportBand::FindElement(const QString& n) const {
    // The first match wins, as element names are not checked for duplicates. The band keeps
    // ownership of the result.
    for (const auto& e : elements)
        if (e->name.size() == n.size() && e->name.compare(n, Qt::CaseInsensitive) == 0) return e.get();
    return nullptr;
}

TReport::TReport() = default;
TReport::~TReport() = default;

// Builds the exception without throwing it, so each caller writes the throw itself and the
// compiler sees that the path ends there.
EReportError TReport::Fault(const QString& reason, const QString& detail) const {
    return EReportError(QStringLiteral("Bericht %1 ist fehlerhaft: %2").arg(ident, reason), detail);
}

std::unique_ptr<TReport> TReport::FromXml(const QString& xml, const QString& ident,
                                          const std::function<void(TReport&)>& afterLoad) {
    auto r = std::make_unique<TReport>();
    // Must come before reading, since Fault() puts ident into each message.
    r->ident = ident;
    Reader(*r, xml).read();
    // Needs the complete report, because bands and elements may refer to bands further down.
    validate(*r);
    // The hook receives a report that has passed the checks; what it changes is not checked again.
    if (afterLoad) afterLoad(*r);
    return r;
}

std::unique_ptr<TReport> TReport::FromFile(const QString& path,
                                           const std::function<void(TReport&)>& afterLoad) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        const QFileInfo fi(path);
        // Goes from the most specific cause to the most general. Existence comes first because a
        // missing file is not readable either and would be blamed on missing rights.
        const QString grund = !fi.exists()       ? QStringLiteral("Die Datei ist nicht vorhanden.")
                              : fi.isDir()       ? QStringLiteral("Das ist ein Ordner, keine Datei.")
                              : !fi.isReadable() ? QStringLiteral("Es fehlt das Recht, die Datei zu lesen.")
                                                 : QStringLiteral("Die Datei lässt sich nicht öffnen.");
        throw EReportError(
            QStringLiteral("Die Berichtsvorlage %1 kann nicht gelesen werden: %2").arg(path, grund),
            f.errorString());
    }
    // The bytes are decoded as UTF-8 whatever the XML declaration says. The file name without its
    // folder becomes the ident used in messages.
    return FromXml(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName(), afterLoad);
}

// Returns null when there is no such band; the report keeps ownership.
TReportBand* TReport::FindBand(const QString& n) const {
    for (const auto& b : bands)
        if (b->name.size() == n.size() && b->name.compare(n, Qt::CaseInsensitive) == 0) return b.get();
    return nullptr;
}

TReportElement* TReport::FindElement(const QString& n) const {
    return FindElement(n, nullptr);
}

// Searches the bands in report order, so with equal element names the one in the earlier band is
// found. band is set on a hit and left untouched otherwise.
TReportElement* TReport::FindElement(const QString& n, TReportBand** band) const {
    for (const auto& b : bands) {
        if (TReportElement* e = b->FindElement(n)) {
            if (band) *band = b.get();
            return e;
        }
    }
    return nullptr;
}

TReportDatasetDef* TReport::FindDataset(const QString& n) {
    for (auto& d : datasets)
        if (d.name.size() == n.size() && d.name.compare(n, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

const TReportParameter* TReport::FindParameter(const QString& n) const {
    for (const auto& p : parameters)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QStringList TReport::BandNames() const {
    QStringList l;
    for (const auto& b : bands)
        l << b->name;
    return l;
}

// Combines the element's font with the report's: an empty family or a size of 0 falls back to the
// report, while the style flags come from the element alone.
QFont TReport::ElementFont(const TReportElement& e) const {
    QFont f(e.font.family.isEmpty() ? fontFamily : e.font.family);
    f.setPointSizeF(e.font.size > 0 ? e.font.size : fontSize);
    f.setBold(e.font.bold);
    f.setItalic(e.font.italic);
    f.setUnderline(e.font.underline);
    f.setStrikeOut(e.font.strikeOut);
    // Unhinted glyphs keep their proportions at any scale, so text measured at one resolution also
    // fits at another.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning the advance of a character does not depend on its neighbour.
    f.setKerning(false);
    return f;
}

// Writes the report in the form that Reader accepts. An attribute added here must also be added to
// the allowed list there, or the result could not be loaded again.
QString TReport::ToXml() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    if (!name.isEmpty()) w.writeAttribute(QStringLiteral("name"), name);
    if (!title.isEmpty()) w.writeAttribute(QStringLiteral("title"), title);

    // An element opened this way still takes the attributes written next; it is closed when
    // something else follows and needs no writeEndElement.
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), num(pageWidth));
    w.writeAttribute(QStringLiteral("height"), num(pageHeight));
    w.writeAttribute(QStringLiteral("left"), num(marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(marginTop));
    w.writeAttribute(QStringLiteral("right"), num(marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(marginBottom));
    // Written just when they differ from the default true.
    if (!firstPageHeader) w.writeAttribute(QStringLiteral("firstPageHeader"), QStringLiteral("false"));
    if (!lastPageFooter) w.writeAttribute(QStringLiteral("lastPageFooter"), QStringLiteral("false"));
    w.writeEmptyElement(QStringLiteral("font"));
    w.writeAttribute(QStringLiteral("family"), fontFamily);
    w.writeAttribute(QStringLiteral("size"), num(fontSize));

    for (const auto& p : parameters) {
        w.writeEmptyElement(QStringLiteral("parameter"));
        w.writeAttribute(QStringLiteral("name"), p.name);
        // Searches the table backwards, from the enum value to its name.
        for (const auto& t : kParamTypes)
            if (t.kind == p.type) w.writeAttribute(QStringLiteral("type"), QLatin1String(t.name));
        if (!p.defaultValue.isEmpty()) w.writeAttribute(QStringLiteral("default"), p.defaultValue);
        if (!p.caption.isEmpty()) w.writeAttribute(QStringLiteral("caption"), p.caption);
    }
    for (const auto& d : datasets) {
        // A dataset with neither SQL nor parameters becomes a single empty tag.
        if (d.sql.isEmpty() && d.params.empty()) {
            w.writeEmptyElement(QStringLiteral("dataset"));
            w.writeAttribute(QStringLiteral("name"), d.name);
            continue;
        }
        w.writeStartElement(QStringLiteral("dataset"));
        w.writeAttribute(QStringLiteral("name"), d.name);
        if (!d.sql.isEmpty()) {
            w.writeStartElement(QStringLiteral("sql"));
            writeText(w, d.sql);
            w.writeEndElement();
        }
        for (const auto& p : d.params) {
            w.writeStartElement(QStringLiteral("param"));
            w.writeAttribute(QStringLiteral("name"), p.name);
            writeText(w, p.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    for (const auto& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        for (const auto& k : kBandKinds)
            if (k.kind == b->kind) w.writeAttribute(QStringLiteral("kind"), QLatin1String(k.name));
        w.writeAttribute(QStringLiteral("name"), b->name);
        w.writeAttribute(QStringLiteral("height"), num(b->height));
        // Writes a flag just when it differs from def, so def must be the default that Reader
        // passes to boolean() for the same attribute.
        auto flag = [&](const char* n, bool v, bool def) {
            if (v != def)
                w.writeAttribute(QLatin1String(n), v ? QStringLiteral("true") : QStringLiteral("false"));
        };
        // Leaves out empty text, which Reader's str() returns for a missing attribute anyway.
        auto text = [&](const char* n, const QString& v) {
            if (!v.isEmpty()) w.writeAttribute(QLatin1String(n), v);
        };
        flag("enabled", b->enabled, true);
        flag("newPageBefore", b->newPageBefore, false);
        flag("newPageAfter", b->newPageAfter, false);
        flag("keepTogether", b->keepTogether, false);
        flag("stretch", b->stretch, false);
        flag("printIfEmpty", b->printIfEmpty, false);
        flag("repeatHeader", b->repeatHeader, false);
        text("dataset", b->dataset);
        text("master", b->master);
        text("link", b->link);
        text("expression", b->expression);
        text("header", b->header);
        text("footer", b->footer);
        text("parent", b->parent);
        for (const auto& e : b->elements) {
            // Decides between an open and an empty tag, and again at the end whether a closing tag
            // is due. Both places must agree: an end tag too many would close the band instead.
            const bool hasBody = (e->kind == TElementKind::Memo && !e->lines.isEmpty()) ||
                                 (e->kind == TElementKind::RichText && !e->html.isEmpty()) ||
                                 (e->kind == TElementKind::Image && !e->imageData.isEmpty());
            for (const auto& k : kElementKinds) {
                if (k.kind != e->kind) continue;
                if (hasBody)
                    w.writeStartElement(QLatin1String(k.name));
                else
                    w.writeEmptyElement(QLatin1String(k.name));
            }
            text("name", e->name);
            w.writeAttribute(QStringLiteral("left"), num(e->left));
            w.writeAttribute(QStringLiteral("top"), num(e->top));
            w.writeAttribute(QStringLiteral("width"), num(e->width));
            w.writeAttribute(QStringLiteral("height"), num(e->height));
            text("font-family", e->font.family);
            // Size 0 means "as the report" and is left out, so it loads as 0 again.
            if (e->font.size > 0) w.writeAttribute(QStringLiteral("font-size"), num(e->font.size));
            QStringList style;
            if (e->font.bold) style << "bold";
            if (e->font.italic) style << "italic";
            if (e->font.underline) style << "underline";
            if (e->font.strikeOut) style << "strikeout";
            text("font-style", style.join(' '));
            // Black is what Reader assumes for text and frames.
            if (e->color != QColor(Qt::black)) w.writeAttribute(QStringLiteral("color"), colorName(e->color));
            if (e->background.isValid())
                w.writeAttribute(QStringLiteral("background"), colorName(e->background));
            QStringList sides;
            if (e->frame.left) sides << "left";
            if (e->frame.top) sides << "top";
            if (e->frame.right) sides << "right";
            if (e->frame.bottom) sides << "bottom";
            text("frame", sides.join(' '));
            // An exact comparison is enough here: the default and a 0.2 read from a file are the
            // same double.
            if (e->frame.width != 0.2) w.writeAttribute(QStringLiteral("frame-width"), num(e->frame.width));
            if (e->frame.color != QColor(Qt::black))
                w.writeAttribute(QStringLiteral("frame-color"), colorName(e->frame.color));
            if (alignName(e->alignment) != QLatin1String("left"))
                w.writeAttribute(QStringLiteral("align"), alignName(e->alignment));
            flag("wordwrap", e->wordWrap, false);
            flag("autosize", e->autoSize, false);
            flag("stretch", e->stretch, false);
            flag("enabled", e->enabled, true);
            flag("visible", e->visible, true);
            // Writes just attributes that readElement allows for this kind; one too many would
            // make the file unreadable. Members that do not belong to the kind are therefore not
            // saved.
            switch (e->kind) {
            case TElementKind::Label:
                text("caption", e->caption);
                break;
            case TElementKind::Field:
                text("dataset", e->dataset);
                text("field", e->field);
                text("mask", e->mask);
                break;
            case TElementKind::Expression:
                text("expression", e->expression);
                text("mask", e->mask);
                text("reset", e->resetBand);
                text("over", e->overBand);
                break;
            case TElementKind::SysData:
                for (const auto& s : kSysData)
                    if (s.kind == e->sysData) w.writeAttribute(QStringLiteral("data"), QLatin1String(s.name));
                text("caption", e->caption);
                break;
            case TElementKind::Shape:
                for (const auto& s : kShapes)
                    if (s.kind == e->shape) w.writeAttribute(QStringLiteral("shape"), QLatin1String(s.name));
                if (e->penWidth != 0.2) w.writeAttribute(QStringLiteral("pen"), num(e->penWidth));
                // The radius is kept for rounded rectangles alone; any other shape loads again
                // with the default of 2.
                if (e->shape == TShapeKind::RoundRect && e->radius != 2)
                    w.writeAttribute(QStringLiteral("radius"), num(e->radius));
                break;
            case TElementKind::Image:
                text("dataset", e->dataset);
                text("field", e->field);
                flag("keepAspect", e->keepAspect, true);
                break;
            case TElementKind::RichText:
                text("dataset", e->dataset);
                text("field", e->field);
                break;
            case TElementKind::Memo:
                break;
            }
            // Has to follow the last attribute, because the writer closes the start tag as soon as
            // content is written.
            if (hasBody) {
                // Goes through writeText so that CR LF line ends come back unchanged; the base64
                // text below contains no CR and can be written directly.
                if (e->kind == TElementKind::Memo) writeText(w, e->lines);
                if (e->kind == TElementKind::RichText) writeText(w, e->html);
                if (e->kind == TElementKind::Image)
                    w.writeCharacters(QString::fromLatin1(e->imageData.toBase64()));
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The stream writer encodes its output to the byte array as UTF-8, so it is decoded the same
    // way.
    return QString::fromUtf8(out);
}
