/*
 * Turns the records of a dataset into letters, either as a semicolon-separated data file for a
 * merge elsewhere or by merging them straight into an OpenDocument template. Both ways take their
 * values from mFeldText, so a field reads the same in either. The direct merge splits the
 * template's body into declarations and one letter, clones the letter for each record, replaces
 * its fields and gives later letters unique names and a page break. Both ways move the dataset's
 * cursor and do not put it back.
 */
#include "output/uAnschreiben.h"

#include "core/mGlobvars.h"
#include "platform/wordproc/OdfXml.h"
#include "platform/wordproc/OdtPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <cerrno>

// Null is handled by type: a decimal gives "0,00" and a time "00:00", while an integer or a date
// gives an empty string. Callers that treat empty values specially depend on this difference.
QString mFeldText(TField& f) {
    switch (f.DataType()) {
    case TFieldType::String:
    case TFieldType::Memo:
        return f.AsString();
    case TFieldType::Blob:
        // The bytes are taken as UTF-8 text.
        return QString::fromUtf8(f.AsBytes());
    case TFieldType::Integer:
        return f.IsNull() ? QString() : QString::number(f.AsLargeInt());
    case TFieldType::Float:
    case TFieldType::Numeric:
        return f.IsNull() ? QStringLiteral("0,00") : f.AsCurrency().ToString(2);
    case TFieldType::Date:
        return f.IsNull() ? QString() : f.AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    case TFieldType::Time:
        return f.IsNull() ? QStringLiteral("00:00") : f.AsDateTime().time().toString(QStringLiteral("HH:mm"));
    default:
        return {};
    }
}

namespace {

QString ordnerMitTrenner(const QString& sOrdner) {
    return sOrdner.endsWith(QLatin1Char('/')) ? sOrdner : sOrdner + QLatin1Char('/');
}

// A value of the data file: text without line breaks and double quotes, in double quotes; empty
// numbers and dates without quotes; other types as an empty quoted value.
QString csvWert(TField& f) {
    static const QString q = QStringLiteral("\"");
    switch (f.DataType()) {
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Blob: {
        QString s = mFeldText(f);
        // Each of these characters becomes one blank, so a CR LF leaves two. Semicolons may stay,
        // because the quotes around the value keep them from ending the field.
        for (QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'"'), QChar(0x201C), QChar(0x201D)})
            s.replace(c, QLatin1Char(' '));
        return q + s + q;
    }
    case TFieldType::Integer:
    case TFieldType::Date:
        // Null is tested here because mFeldText returns an empty string for it, which would
        // otherwise come out as a pair of quotes.
        return f.IsNull() ? QString() : q + mFeldText(f) + q;
    case TFieldType::Float:
    case TFieldType::Numeric:
    case TFieldType::Time:
        // These types have a text even for null ("0,00" or "00:00"), so they are quoted without a
        // test.
        return q + mFeldText(f) + q;
    default:
        return q + q;
    }
}

} // namespace

// The whole text is built in memory before the file is opened. A closed dataset still gives a
// file, holding only the heading line.
bool mWriteMergeCsv(TDataSet& aTable, const QString& sDateiName, const QString& sOrdner) {
    const QString ordner = ordnerMitTrenner(sOrdner);
    QStringList zeilen;
    QStringList werte;
    // The visible columns are picked once, so that the heading and each row have the same columns
    // in the same order.
    std::vector<int> sichtbar;
    for (int i = 0; i < aTable.FieldCount(); ++i)
        if (aTable.Fields(i).Visible()) {
            sichtbar.push_back(i);
            werte << aTable.Fields(i).DisplayLabel();
        }
    zeilen << werte.join(QLatin1Char(';'));
    if (aTable.Active()) {
        aTable.First();
        while (!aTable.Eof()) {
            werte.clear();
            for (int i : sichtbar)
                werte << csvWert(aTable.Fields(i));
            zeilen << werte.join(QLatin1Char(';'));
            aTable.Next();
        }
    }
    // The byte-order mark tells the reading program that the text is UTF-8.
    QByteArray text("\xEF\xBB\xBF");
    for (const QString& z : zeilen)
        text += z.toUtf8() + "\r\n";

    QSaveFile f(ordner + sDateiName);
    // A successful call does not reset errno, so an old value could be taken for the cause of a
    // failure here.
    errno = 0;
    bool ok = f.open(QIODevice::WriteOnly);
    // Saved at once, as later calls may overwrite errno.
    int fehler = errno;
    if (ok) {
        ok = f.write(text) == text.size();
        if (!ok) fehler = errno;
        // Only the commit puts the new file in the place of the old one; until then an existing
        // data file is untouched.
        if (ok) ok = f.commit();
        if (!ok && fehler == 0) fehler = errno;
        if (!ok) f.cancelWriting();
    }
    if (ok) return true;
    if (fehler == EACCES || fehler == EPERM || fehler == EROFS ||
        f.error() == QFileDevice::PermissionsError) {
        Vars->MyMessageDlg(QStringLiteral("Sie haben keine Schreibrechte für den Datenordner:\r") + sOrdner +
                               QStringLiteral("\rBitte stellen Sie die erforderlichen Schreibrechte ein "
                                              "(Administrator verständigen) oder wählen Sie einen anderen "
                                              "Ordner aus."),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    if (fehler == EBUSY || fehler == ETXTBSY) {
        Vars->MyMessageDlg(QStringLiteral("Die Datei \r") + sDateiName +
                               QStringLiteral("\rwird gerade von einer anderen Anwendung oder einem anderen "
                                              "Benutzer verwendet."),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // Other failures, such as a full disk, reach the caller as an exception, so a caller has to
    // expect both false and a throw.
    throw EDatabaseError(f.errorString());
}

bool mCopyLetterTemplate(const QString& sName) {
    const QString ziel = ordnerMitTrenner(IniPfad) + sName;
    if (QFileInfo::exists(ziel)) return true;
    const QString quelle = EXEPfad + QStringLiteral("Vorlagen/") + sName;
    // A missing shipped template also counts as success. True therefore does not promise that the
    // working copy exists.
    if (!QFileInfo::exists(quelle)) return true;
    QString fehler;
    if (!QDir().mkpath(IniPfad))
        fehler = QStringLiteral("Der Ordner kann nicht angelegt werden.");
    else {
        QFile q(quelle);
        // QFile::copy does not overwrite; that the target is absent was checked above.
        if (!q.copy(ziel)) fehler = q.errorString();
    }
    if (fehler.isEmpty()) {
        // The copy takes over the permissions of its source. A template installed read-only would
        // give a working copy the user cannot edit, so the owner's write right is added.
        QFile::setPermissions(ziel, QFile::permissions(ziel) | QFileDevice::WriteOwner);
        return true;
    }
    Vars->MyMessageDlg(QStringLiteral("Die Vorlage ") + quelle + QStringLiteral(" konnte nicht nach ") +
                           ziel + QStringLiteral(" kopiert werden.\r\r") + fehler,
                       TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

// ---- merge -------------------------------------------------------------------------------------------

namespace {

using odf::TNode;

// Makes sure the root declares `prefix` for `uri` (the elements added below use these prefixes).
void prefixSichern(TNode& root, const QString& prefix, const QString& uri) {
    // A prefix that is already declared is left alone, since a second declaration of it on the
    // same element would make the XML malformed.
    for (const auto& d : root.nsDecl)
        if (d.first == prefix) return;
    root.nsDecl.append({prefix, uri});
}

// The value as ODF inline content: line breaks, tabs and runs of blanks as their elements.
void wertEinfuegen(std::vector<std::unique_ptr<TNode>>& out, const QString& wert) {
    // Plain characters gather in lauf, and textAus puts them out as one text node before each
    // special element, which keeps text and elements in order. An empty run adds no node.
    QString lauf;
    const auto textAus = [&] {
        if (!lauf.isEmpty()) out.push_back(odf::Text(lauf));
        lauf.clear();
    };
    for (qsizetype i = 0; i < wert.size(); ++i) {
        const QChar c = wert.at(i);
        if (c == u'\r' || c == u'\n') {
            // CR LF counts as one break: "a\r\nb" gives a, one line break, b.
            if (c == u'\r' && i + 1 < wert.size() && wert.at(i + 1) == u'\n') ++i;
            textAus();
            out.push_back(odf::Element(QStringLiteral("text:line-break"), odf::NsText));
        } else if (c == u'\t') {
            textAus();
            out.push_back(odf::Element(QStringLiteral("text:tab"), odf::NsText));
        } else if (c == u' ' && i + 1 < wert.size() && wert.at(i + 1) == u' ') {
            // ODF readers collapse runs of blanks into one. The first blank therefore stays as
            // text and the others are counted into a text:s element: three blanks give " " and
            // text:c="2". The inner loop leaves i on the last blank of the run.
            qsizetype n = 0;
            while (i + 1 < wert.size() && wert.at(i + 1) == u' ') {
                ++n;
                ++i;
            }
            lauf += QLatin1Char(' ');
            textAus();
            auto s = odf::Element(QStringLiteral("text:s"), odf::NsText);
            s->SetAttr(odf::NsText, QStringLiteral("c"), QStringLiteral("text:c"), QString::number(n));
            out.push_back(std::move(s));
        } else
            lauf += c;
    }
    // Puts out what follows the last special character.
    textAus();
}

// Compares the style name written on the span itself. A span with an automatic style derived from
// that style is not recognised, so the template has to use the style directly.
bool istSpan(const TNode& n, const QLatin1String stil) {
    return !n.isText && n.Is(odf::NsText, QStringLiteral("span")) &&
           n.Attr(odf::NsText, QStringLiteral("style-name")) == stil;
}

// Whether the fields below `n` are all empty (false without fields).
bool felderLeer(const TNode& n, const std::function<QString(const QString&)>& wert, bool& bFeld) {
    // The result is true also when there is no field at all; bFeld tells the two cases apart. It
    // is only ever set to true here, so the caller must pass it in as false. The search stops at
    // the first field whose value is more than blanks.
    for (const auto& c : n.children) {
        if (c->isText) continue;
        if (c->Is(odf::NsText, QStringLiteral("database-display"))) {
            bFeld = true;
            if (!wert(c->Attr(odf::NsText, QStringLiteral("column-name"))).trimmed().isEmpty()) return false;
        } else if (!felderLeer(*c, wert, bFeld)) {
            return false;
        }
    }
    return true;
}

// Parts of a line (spans "TvTeil") whose fields are all empty are left out, and a separator (span
// "TvTrenner") stays only between two parts that are printed.
void leereTeileWeglassen(TNode& n, const std::function<QString(const QString&)>& wert) {
    // With parts A, B, C, separators between them and B empty: A is kept, the first separator is
    // held, B is dropped, the second separator replaces the first, and C brings it out. The line
    // reads A, separator, C.
    std::vector<std::unique_ptr<TNode>> neu;
    std::unique_ptr<TNode> trenner;
    bool bTeilDavor = false;
    for (auto& c : n.children) {
        if (istSpan(*c, QLatin1String("TvTrenner"))) {
            trenner = std::move(c);
            // A separator is only held back here. One that no printed part follows is never put
            // out.
            continue;
        }
        if (istSpan(*c, QLatin1String("TvTeil"))) {
            bool bFeld = false;
            // A part without fields is fixed text and stays. When a part is dropped, the held
            // separator is kept for the next one.
            if (felderLeer(*c, wert, bFeld) && bFeld) continue;
            if (trenner && bTeilDavor) neu.push_back(std::move(trenner));
            // Also discards a separator that stood before the first printed part.
            trenner.reset();
            bTeilDavor = true;
        }
        // Other content is put out at once, so what stands between a separator and the next part
        // ends up in front of that separator.
        neu.push_back(std::move(c));
    }
    n.children = std::move(neu);
}

// Replaces the database fields below `n` by the record's values (`wert` gives them by column).
void felderErsetzen(TNode& n, const std::function<QString(const QString&)>& wert, int iNr) {
    // Has to run before the fields are replaced, because it recognises empty parts by the field
    // elements. The recursion below repeats it on each level, where the deeper fields are still in
    // place.
    leereTeileWeglassen(n, wert);
    std::vector<std::unique_ptr<TNode>> neu;
    for (auto& c : n.children) {
        if (c->Is(odf::NsText, QStringLiteral("database-display"))) {
            // The field element is not kept, so the placeholder text inside it disappears as well.
            wertEinfuegen(neu, wert(c->Attr(odf::NsText, QStringLiteral("column-name"))));
        } else if (c->Is(odf::NsText, QStringLiteral("database-row-number"))) {
            neu.push_back(odf::Text(QString::number(iNr)));
        } else if (c->Is(odf::NsText, QStringLiteral("database-next")) ||
                   c->Is(odf::NsText, QStringLiteral("database-row-select"))) {
        } else {
            // The two elements named above are dropped without replacement, since the loop over
            // the records moves on by itself. Anything else stays and is searched in turn.
            felderErsetzen(*c, wert, iNr);
            neu.push_back(std::move(c));
        }
    }
    n.children = std::move(neu);
}

// Names that must be unique in a document get the letter's number (the first letter keeps them).
void namenEindeutig(TNode& n, int iNr) {
    // An xml:id may occur only once in a document, so the clones lose theirs. Bookmarks are
    // renamed instead: "Ort" becomes "Ort_2" in the second letter, and as start and end elements
    // get the same suffix, they still belong together.
    static const QString nsXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");
    for (auto it = n.attrs.begin(); it != n.attrs.end();) {
        if (it->ns == nsXml && it->local == QLatin1String("id"))
            it = n.attrs.erase(it);
        else
            ++it;
    }
    if (n.ns == odf::NsText && n.local.startsWith(QLatin1String("bookmark")))
        for (auto& a : n.attrs)
            if (a.ns == odf::NsText && a.local == QLatin1String("name"))
                a.value += QStringLiteral("_%1").arg(iNr);
    for (auto& c : n.children)
        if (!c->isText) namenEindeutig(*c, iNr);
}

// Picks out the elements that belong ahead of the text content. One that is missing here would be
// taken for a part of the letter and repeated for each record.
bool istVorspann(const TNode& n) {
    static const QSet<QString> text = {
        QStringLiteral("variable-decls"),   QStringLiteral("sequence-decls"),
        QStringLiteral("user-field-decls"), QStringLiteral("dde-connection-decls"),
        QStringLiteral("tracked-changes"),  QStringLiteral("alphabetical-index-auto-mark-file")};
    if (n.isText) return false;
    if (n.ns == odf::NsText) return text.contains(n.local);
    if (n.ns == odf::NsOffice) return n.local == QLatin1String("forms");
    if (n.ns == odf::NsTable)
        return n.local == QLatin1String("calculation-settings") ||
               n.local == QLatin1String("content-validations") || n.local == QLatin1String("label-ranges");
    return false;
}

// An automatic style like `basis` (or derived from it) that starts a new page.
QString umbruchStil(TNode& automatik, const QString& familie, const QString& basis, int& iZaehler) {
    // The counter belongs to the caller and runs on through all letters, so each call gives a new
    // name: TvUmbruch1, TvUmbruch2 and so on.
    const QString name = QStringLiteral("TvUmbruch%1").arg(++iZaehler);
    const QString propsName = familie == QLatin1String("table") ? QStringLiteral("table-properties")
                                                                : QStringLiteral("paragraph-properties");
    std::unique_ptr<TNode> stil;
    for (const auto& c : automatik.children)
        if (c->Is(odf::NsStyle, QStringLiteral("style")) &&
            c->Attr(odf::NsStyle, QStringLiteral("name")) == basis && !basis.isEmpty()) {
            // A clone keeps the formatting, while the original stays without a break for the other
            // blocks that use it.
            stil = c->Clone();
            break;
        }
    // No automatic style has this name, so it is taken as that of a common style, and the new
    // style inherits from it as its parent. Without a name the new style carries only the break.
    if (!stil) {
        stil = odf::Element(QStringLiteral("style:style"), odf::NsStyle);
        stil->SetAttr(odf::NsStyle, QStringLiteral("family"), QStringLiteral("style:family"), familie);
        if (!basis.isEmpty())
            stil->SetAttr(odf::NsStyle, QStringLiteral("parent-style-name"),
                          QStringLiteral("style:parent-style-name"), basis);
    }
    // Also replaces the name a clone brought along from its original.
    stil->SetAttr(odf::NsStyle, QStringLiteral("name"), QStringLiteral("style:name"), name);
    TNode* props = stil->Child(odf::NsStyle, propsName);
    if (!props) {
        // Goes in front, because the properties precede other children such as style:map.
        stil->children.insert(stil->children.begin(),
                              odf::Element(QStringLiteral("style:") + propsName, odf::NsStyle));
        props = stil->children.front().get();
    }
    props->SetAttr(odf::NsFo, QStringLiteral("break-before"), QStringLiteral("fo:break-before"),
                   QStringLiteral("page"));
    automatik.children.push_back(std::move(stil));
    return name;
}

// The first block of a letter starts a new page.
void seitenumbruch(std::vector<std::unique_ptr<TNode>>& brief, TNode& automatik, int& iZaehler) {
    // Only the first element counts. A paragraph, heading or table carries the break itself; with
    // any other element the loop ends and a paragraph is added.
    for (auto& c : brief) {
        if (c->isText) continue;
        if (c->Is(odf::NsText, QStringLiteral("p")) || c->Is(odf::NsText, QStringLiteral("h"))) {
            const QString s = umbruchStil(automatik, QStringLiteral("paragraph"),
                                          c->Attr(odf::NsText, QStringLiteral("style-name")), iZaehler);
            c->SetAttr(odf::NsText, QStringLiteral("style-name"), QStringLiteral("text:style-name"), s);
            return;
        }
        if (c->Is(odf::NsTable, QStringLiteral("table"))) {
            const QString s = umbruchStil(automatik, QStringLiteral("table"),
                                          c->Attr(odf::NsTable, QStringLiteral("style-name")), iZaehler);
            c->SetAttr(odf::NsTable, QStringLiteral("style-name"), QStringLiteral("table:style-name"), s);
            return;
        }
        break;
    }
    // Reached when the letter begins with something else, such as a list or section, or has no
    // element. An empty paragraph then carries the break and takes up a line at the top of the
    // page.
    auto p = odf::Element(QStringLiteral("text:p"), odf::NsText);
    p->SetAttr(odf::NsText, QStringLiteral("style-name"), QStringLiteral("text:style-name"),
               umbruchStil(automatik, QStringLiteral("paragraph"), QString(), iZaehler));
    brief.insert(brief.begin(), std::move(p));
}

} // namespace

bool mSerienbriefErstellen(TDataSet& aTable, const QString& sVorlage, const QString& sZiel,
                           QString& sFehler) {
    TOdtPackage pkg;
    if (!OdtLesen(sVorlage, pkg, sFehler)) return false;
    odf::TDocument content, styles;
    QString f;
    if (!odf::Parse(pkg.Entry(QStringLiteral("content.xml")), content, f)) {
        sFehler = QStringLiteral("Die Vorlage %1 ist fehlerhaft (content.xml, %2).")
                      .arg(QDir::toNativeSeparators(sVorlage), f);
        return false;
    }
    TNode* body = content.root->Child(odf::NsOffice, QStringLiteral("body"));
    TNode* text = body ? body->Child(odf::NsOffice, QStringLiteral("text")) : nullptr;
    if (!text) {
        sFehler =
            QStringLiteral("Die Vorlage %1 ist kein Textdokument.").arg(QDir::toNativeSeparators(sVorlage));
        return false;
    }
    TNode* automatik = content.root->Child(odf::NsOffice, QStringLiteral("automatic-styles"));
    if (!automatik) {
        auto a = odf::Element(QStringLiteral("office:automatic-styles"), odf::NsOffice);
        // The pointer stays valid after the move below, since only the ownership of the node
        // changes.
        automatik = a.get();
        auto& kinder = content.root->children;
        auto pos = kinder.begin();
        // The automatic styles have to stand ahead of the body.
        for (auto it = kinder.begin(); it != kinder.end(); ++it)
            if ((*it)->Is(odf::NsOffice, QStringLiteral("body"))) pos = it;
        kinder.insert(pos, std::move(a));
    }
    for (const auto& [p, u] : {std::pair{QStringLiteral("office"), odf::NsOffice},
                               {QStringLiteral("text"), odf::NsText},
                               {QStringLiteral("style"), odf::NsStyle},
                               {QStringLiteral("table"), odf::NsTable},
                               {QStringLiteral("fo"), odf::NsFo}})
        prefixSichern(*content.root, p, u);

    // Declarations stay once at the start; the rest is one letter.
    std::vector<std::unique_ptr<TNode>> vorspann, vorlage;
    // The nodes are moved out, which leaves null pointers in text->children until it is assigned
    // anew below. Nothing may walk through the body in between.
    for (auto& c : text->children)
        (istVorspann(*c) ? vorspann : vorlage).push_back(std::move(c));

    const auto wertVon = [&aTable](const QString& spalte) {
        // An unknown column gives an empty text and so also counts as empty when parts of a line
        // are left out.
        TField* fld = aTable.FindField(spalte);
        return fld ? mFeldText(*fld) : QString();
    };
    std::vector<std::unique_ptr<TNode>> neu = std::move(vorspann);
    int iZaehler = 0, iNr = 0;
    if (aTable.Active()) {
        aTable.First();
        while (!aTable.Eof()) {
            ++iNr;
            // A temporary parent for the blocks of one letter, so that the functions working on a
            // node's children also cover the top level.
            TNode brief;
            for (const auto& c : vorlage)
                brief.children.push_back(c->Clone());
            felderErsetzen(brief, wertVon, iNr);
            // The first letter already starts on a page and keeps the template's names.
            if (iNr > 1) {
                namenEindeutig(brief, iNr);
                seitenumbruch(brief.children, *automatik, iZaehler);
            }
            for (auto& c : brief.children)
                neu.push_back(std::move(c));
            aTable.Next();
        }
    }
    // Without records only the declarations remain, and the document has no text.
    text->children = std::move(neu);
    // Written only now, because seitenumbruch has been adding styles to the same tree.
    pkg.SetEntry(QStringLiteral("content.xml"), odf::Write(content));

    // Page headers and footers: the first record's values.
    if (pkg.HasEntry(QStringLiteral("styles.xml")) &&
        odf::Parse(pkg.Entry(QStringLiteral("styles.xml")), styles, f)) {
        // Page styles are shared by all letters, so they can show only one record. The loop above
        // left the cursor at the end, hence the return to the first. Without records the fields
        // become empty. If styles.xml cannot be parsed, the template's version is kept and no
        // error is reported.
        const bool erster = aTable.Active() && !aTable.IsEmpty();
        if (erster) aTable.First();
        felderErsetzen(
            *styles.root, [&](const QString& s) { return erster ? wertVon(s) : QString(); }, 1);
        pkg.SetEntry(QStringLiteral("styles.xml"), odf::Write(styles));
    }
    if (!OdtSchreiben(sZiel, pkg, sFehler)) {
        // sFehler holds the reason from OdtSchreiben and is wrapped into the full message.
        sFehler = QStringLiteral("Die Datei %1 kann nicht erstellt werden: %2")
                      .arg(QDir::toNativeSeparators(sZiel), sFehler);
        return false;
    }
    return true;
}

bool mStartWriter(const QString& sDatei) {
    if (DokumentOeffnen(sDatei)) return true;
    Vars->MyMessageDlg(
        QStringLiteral("Der Brief wurde in die Datei\r") + QDir::toNativeSeparators(sDatei) +
            QStringLiteral(
                "\rgeschrieben. Ein Textverarbeitungsprogramm, das ihn anzeigen kann (LibreOffice "
                "Writer mit Programmfenster), wurde nicht gefunden. Bitte öffnen Sie die Datei mit "
                "Ihrer Textverarbeitung."),
        TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    // The written letter stays in place; false only means that no program showed it.
    return false;
}
