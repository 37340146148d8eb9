/*
 * Reads XML into a tree of element and text nodes and writes such a tree back as UTF-8. Parse
 * follows a stream reader with a stack of the open elements; Write descends recursively from the
 * root. Lookups compare namespace address and local name, while the prefixes are kept just for
 * writing. Comments, processing instructions and a document type are not kept in the tree.
 */
#include "platform/wordproc/OdfXml.h"

#include <QXmlStreamReader>

namespace odf {

// Looks at direct children only. The node stays owned by this one, so the pointer is good as long
// as that child is neither removed nor destroyed.
TNode* TNode::Child(const QString& nsUri, const QString& localName) const {
    for (const auto& c : children)
        if (c->Is(nsUri, localName)) return c.get();
    return nullptr;
}

QString TNode::Attr(const QString& nsUri, const QString& localName) const {
    for (const auto& a : attrs)
        if (a.ns == nsUri && a.local == localName) return a.value;
    return {};
}

// An existing attribute keeps its own qualified name; `qn` counts only for a new one. No namespace
// declaration is added, so the prefix in `qn` must already be declared on this element or an
// ancestor.
void TNode::SetAttr(const QString& nsUri, const QString& localName, const QString& qn, const QString& value) {
    for (auto& a : attrs)
        if (a.ns == nsUri && a.local == localName) {
            a.value = value;
            return;
        }
    attrs.append({qn, nsUri, localName, value});
}

// A deep copy. It carries the namespace declarations of the copied nodes but not those of their
// ancestors, which matters when the copy goes into another document.
std::unique_ptr<TNode> TNode::Clone() const {
    auto n = std::make_unique<TNode>();
    n->isText = isText;
    n->text = text;
    n->qname = qname;
    n->ns = ns;
    n->local = local;
    n->nsDecl = nsDecl;
    n->attrs = attrs;
    for (const auto& c : children)
        n->children.push_back(c->Clone());
    return n;
}

std::unique_ptr<TNode> Element(const QString& qname, const QString& nsUri) {
    auto n = std::make_unique<TNode>();
    n->qname = qname;
    n->ns = nsUri;
    // "text:p" has its colon at 4 and gives "p"; without a colon indexOf returns -1 and the whole
    // name is taken.
    n->local = qname.mid(qname.indexOf(QLatin1Char(':')) + 1);
    return n;
}

std::unique_ptr<TNode> Text(const QString& text) {
    auto n = std::make_unique<TNode>();
    n->isText = true;
    n->text = text;
    return n;
}

bool Parse(const QByteArray& data, TDocument& doc, QString& sFehler) {
    // The old content goes first, and after an error part way through, doc may hold an incomplete
    // tree.
    doc.root.reset();
    doc.prolog.clear();
    QXmlStreamReader r(data);
    std::vector<TNode*> stack;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            // UTF-8 is named whatever encoding the input had, because Write encodes that way.
            doc.prolog =
                QStringLiteral("<?xml version=\"%1\" encoding=\"UTF-8\"%2?>")
                    .arg(r.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                       : r.documentVersion().toString(),
                         r.isStandaloneDocument() ? QStringLiteral(" standalone=\"yes\"") : QString());
            break;
        case QXmlStreamReader::StartElement: {
            auto n = std::make_unique<TNode>();
            n->qname = r.qualifiedName().toString();
            n->ns = r.namespaceUri().toString();
            n->local = r.name().toString();
            // The reader does not list declarations among the attributes; without this copy the
            // written prefixes would be unbound.
            for (const auto& d : r.namespaceDeclarations())
                n->nsDecl.append({d.prefix().toString(), d.namespaceUri().toString()});
            for (const auto& a : r.attributes())
                n->attrs.append({a.qualifiedName().toString(), a.namespaceUri().toString(),
                                 a.name().toString(), a.value().toString()});
            // The raw pointer is taken before the move empties n. It stays valid when the children
            // vector grows, since the nodes themselves do not move.
            TNode* raw = n.get();
            if (stack.empty())
                doc.root = std::move(n);
            else
                stack.back()->children.push_back(std::move(n));
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Characters outside the root element are dropped. CDATA sections arrive here too and
            // are written back as escaped text.
            if (!stack.empty()) stack.back()->children.push_back(Text(r.text().toString()));
            break;
        default:
            break;
        }
    }
    if (r.hasError() || !doc.root) {
        sFehler = r.hasError() ? QStringLiteral("Zeile %1: %2").arg(r.lineNumber()).arg(r.errorString())
                               : QStringLiteral("leeres Dokument");
        return false;
    }
    return true;
}

namespace {

// In attribute values a parser turns a literal tab or line break into a blank, so these are
// written as character references. A carriage return is written so in text too, because a parser
// would read it as a line feed.
void escape(QString& out, const QString& s, bool attr) {
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attr ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\t':
            out += attr ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        case '\n':
            out += attr ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
}

void write(QString& out, const TNode& n) {
    if (n.isText) {
        escape(out, n.text, false);
        return;
    }
    out += QLatin1Char('<') + n.qname;
    for (const auto& [prefix, uri] : n.nsDecl) {
        out += prefix.isEmpty() ? QStringLiteral(" xmlns=\"")
                                : QStringLiteral(" xmlns:") + prefix + QStringLiteral("=\"");
        escape(out, uri, true);
        out += QLatin1Char('"');
    }
    for (const auto& a : n.attrs) {
        out += QLatin1Char(' ') + a.qname + QStringLiteral("=\"");
        escape(out, a.value, true);
        out += QLatin1Char('"');
    }
    // An element read as a start and end tag without content comes back in the short form, which
    // means the same in XML.
    if (n.children.empty()) {
        out += QStringLiteral("/>");
        return;
    }
    out += QLatin1Char('>');
    // No indentation is added between children: it would be read back as text.
    for (const auto& c : n.children)
        write(out, *c);
    out += QStringLiteral("</") + n.qname + QLatin1Char('>');
}

} // namespace

QByteArray Write(const TDocument& doc) {
    QString out =
        doc.prolog.isEmpty() ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") : doc.prolog;
    // This line break lies outside the root, where Parse drops it, so repeated reading and writing
    // does not pile up blank lines.
    out += QLatin1Char('\n');
    if (doc.root) write(out, *doc.root);
    return out.toUtf8();
}

} // namespace odf
