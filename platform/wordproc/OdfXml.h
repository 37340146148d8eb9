#pragma once
// The XML of an OpenDocument entry as a small tree that reads and writes back every character,
// white space included (ODF text keeps single blanks between elements).

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace odf {

inline const QString NsOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
inline const QString NsText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
inline const QString NsStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
inline const QString NsTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
inline const QString NsFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

struct TAttr {
    QString qname, ns, local, value;
};

struct TNode {
    bool isText = false;
    QString text;                          // text node: its characters
    QString qname, ns, local;              // element: qualified name, namespace, local name
    QList<QPair<QString, QString>> nsDecl; // element: prefix, namespace declared on it
    QList<TAttr> attrs;
    std::vector<std::unique_ptr<TNode>> children;

    bool Is(const QString& nsUri, const QString& localName) const {
        return !isText && ns == nsUri && local == localName;
    }
    // First child element with that name; null when none.
    TNode* Child(const QString& nsUri, const QString& localName) const;
    // Attribute value by namespace and local name; empty when missing.
    QString Attr(const QString& nsUri, const QString& localName) const;
    // Sets an attribute; a new one is written with `qname`.
    void SetAttr(const QString& nsUri, const QString& localName, const QString& qname, const QString& value);
    std::unique_ptr<TNode> Clone() const;
};

std::unique_ptr<TNode> Element(const QString& qname, const QString& nsUri);
std::unique_ptr<TNode> Text(const QString& text);

struct TDocument {
    QString prolog;              // the XML declaration as read
    std::unique_ptr<TNode> root; // the document element
};

// Parses `data`; false and the reason in sFehler when it is not well-formed.
bool Parse(const QByteArray& data, TDocument& doc, QString& sFehler);
QByteArray Write(const TDocument& doc);

} // namespace odf
