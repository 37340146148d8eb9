/*
 * Holds the report being edited and carries out the editing commands on it: selecting, moving,
 * aligning, inserting, deleting, copying and undoing. A command that changes the report first
 * calls Merken, which stores a deep copy for undo, then edits the live objects and ends with
 * Aenderung, which sets the modified flag and signals listeners. The selection and the current
 * band are raw pointers into the live report, so code that replaces the report or removes objects
 * must reset them before it emits a signal. Clipboard and saving both go through the report's XML
 * form. The SQL check for dataset queries stands apart from this state.
 */
#include "output/designer/QRepDesigner.h"

#include "core/mGlobvars.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <cmath>

namespace {

// Kopieren writes the selection under this format, and Einfuegen prefers it to the plain text on
// the clipboard.
const char* const kMimeElemente = "application/x-tarvion-berichtselemente";

// Bands own their elements through unique_ptr, so the copy is made member by member and each
// element is cloned. A member added to TReportBand must be added here too, or undo and copying
// lose it. Links to other bands, such as the parent, are held as names and therefore stay valid in
// the copied report.
std::unique_ptr<TReportBand> kopieDesBands(const TReportBand& b) {
    auto n = std::make_unique<TReportBand>();
    n->kind = b.kind;
    n->name = b.name;
    n->height = b.height;
    n->enabled = b.enabled;
    n->newPageBefore = b.newPageBefore;
    n->newPageAfter = b.newPageAfter;
    n->keepTogether = b.keepTogether;
    n->stretch = b.stretch;
    n->printIfEmpty = b.printIfEmpty;
    n->repeatHeader = b.repeatHeader;
    n->dataset = b.dataset;
    n->master = b.master;
    n->link = b.link;
    n->expression = b.expression;
    n->header = b.header;
    n->footer = b.footer;
    n->parent = b.parent;
    for (const auto& e : b.elements)
        n->elements.push_back(std::make_unique<TReportElement>(*e));
    return n;
}

// Gives the German word for an element kind. It is visible to the user in two places: in the
// display name of unnamed elements and as the stem of the name a new element gets.
QString artName(TElementKind k) {
    switch (k) {
    case TElementKind::Label:
        return QStringLiteral("Label");
    case TElementKind::Field:
        return QStringLiteral("Datenfeld");
    case TElementKind::Expression:
        return QStringLiteral("Berechnet");
    case TElementKind::SysData:
        return QStringLiteral("Systemfeld");
    case TElementKind::Memo:
        return QStringLiteral("Memo");
    case TElementKind::Shape:
        return QStringLiteral("Form");
    case TElementKind::Image:
        return QStringLiteral("Grafik");
    case TElementKind::RichText:
        return QStringLiteral("Richtext");
    }
    return QString();
}

} // namespace

// Deep copy that shares no band or element with the original, so later edits cannot reach an undo
// snapshot. Bands and elements keep their order, and KopieText depends on that to match them by
// index. New members of TReport have to be added here.
std::unique_ptr<TReport> KopieDesBerichts(const TReport& r) {
    auto n = std::make_unique<TReport>();
    n->ident = r.ident;
    n->name = r.name;
    n->title = r.title;
    n->pageWidth = r.pageWidth;
    n->pageHeight = r.pageHeight;
    n->marginLeft = r.marginLeft;
    n->marginTop = r.marginTop;
    n->marginRight = r.marginRight;
    n->marginBottom = r.marginBottom;
    n->fontFamily = r.fontFamily;
    n->fontSize = r.fontSize;
    n->firstPageHeader = r.firstPageHeader;
    n->lastPageFooter = r.lastPageFooter;
    n->parameters = r.parameters;
    n->datasets = r.datasets;
    for (const auto& b : r.bands)
        n->bands.push_back(kopieDesBands(*b));
    return n;
}

// Returns an empty string when the query is acceptable, otherwise a German message for the user.
// The checks run from cheap to expensive: empty text, then the template parser's rule, then the
// database, so a text the parser refuses gets its answer without a connection.
QString mAbfragePruefen(TIBDatabase* db, const QString& name, const QString& sql) {
    if (sql.trimmed().isEmpty()) return QStringLiteral("Die Abfrage „%1“ ist leer.").arg(name);
    // The template format's own rule first: one SELECT (or WITH) statement.
    {
        // Writing a one-query report to XML and reading it back applies the same rule that a
        // stored template meets when it is loaded, so the two cannot drift apart.
        TReport probe;
        probe.datasets.push_back({QStringLiteral("Abfrage"), sql, {}});
        try {
            TReport::FromXml(probe.ToXml(), QStringLiteral("Abfrage"));
        } catch (const EReportError&) {
            return QStringLiteral(
                       "Die Abfrage „%1“ ist keine SELECT-Abfrage. Ein Bericht darf nur Daten lesen.")
                .arg(name);
        }
    }
    if (!db || !db->Connected())
        return QStringLiteral("Die Abfrage „%1“ kann nicht geprüft werden: keine Datenbank verbunden.")
            .arg(name);
    TIBTransaction tr(db);
    // A read-only transaction, so the server itself refuses writes. With rec_version it reads the
    // last committed record versions, and with nowait a lock conflict fails at once instead of
    // blocking the window.
    tr.Params = QStringList{QStringLiteral("read"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version"), QStringLiteral("nowait")};
    QString fehler;
    try {
        tr.EnsureStarted();
        TIBQuery q(db, &tr);
        q.SetSQL(sql);
        if (!q.IsSelect())
            fehler =
                QStringLiteral("Die Abfrage „%1“ ist keine SELECT-Abfrage. Ein Bericht darf nur Daten lesen.")
                    .arg(name);
    } catch (const EDatabaseError& e) {
        // Both values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a "%2" inside the query name would be taken for the next marker.
        fehler = QStringLiteral("Die Abfrage „%1“ ist fehlerhaft:\r%2").arg(name, e.Message());
    }
    // The query object has already gone out of scope here, so it is destroyed before its
    // transaction is rolled back. The rollback has its own try block so that its failure cannot
    // replace the answer in fehler.
    try {
        if (tr.InTransaction()) tr.Rollback();
    } catch (const EDatabaseError&) {
        // The check's answer stands; the transaction only read.
        mServiceLogAusnahme(QStringLiteral("Berichtsabfrage „%1“, Zurücksetzen nach der Prüfung").arg(name));
    }
    return fehler;
}

TQRepDesigner::TQRepDesigner(QObject* parent) : QObject(parent) {
    Neu();
}

TQRepDesigner::~TQRepDesigner() = default;

// Starts an empty report with three bands of height 15. Clearing m_text makes GeprueftenText
// serialise the report even though it counts as unmodified. The signals come last, when no pointer
// into the old report is left.
void TQRepDesigner::Neu() {
    m_report = std::make_unique<TReport>();
    m_report->name = QStringLiteral("Neuer Bericht");
    const std::pair<TBandKind, const char*> baender[] = {{TBandKind::PageHeader, "Seitenkopf"},
                                                         {TBandKind::Title, "Titel"},
                                                         {TBandKind::PageFooter, "Seitenfuss"}};
    for (const auto& [kind, name] : baender) {
        auto b = std::make_unique<TReportBand>();
        b->kind = kind;
        b->name = QString::fromLatin1(name);
        b->height = 15;
        m_report->bands.push_back(std::move(b));
    }
    m_auswahl.clear();
    m_band = nullptr;
    m_undo.clear();
    m_modified = false;
    m_text.clear();
    emit Geaendert();
    emit AuswahlGeaendert();
}

// Parses into a local first: if FromXml throws, the current report, selection and undo list stay
// as they were and the caller gets the exception. The source text is kept so that an unmodified
// report can be handed back unchanged.
void TQRepDesigner::LadeText(const QString& xml, const QString& ident) {
    auto r = TReport::FromXml(xml, ident);
    m_report = std::move(r);
    m_text = xml;
    m_auswahl.clear();
    m_band = nullptr;
    m_undo.clear();
    m_modified = false;
    emit Geaendert();
    emit AuswahlGeaendert();
}

// An unmodified report returns the loaded or last saved text character for character instead of a
// newly formatted one. Otherwise the new XML is parsed once as a test, and the exception from
// FromXml reaches the caller before anything is stored.
QString TQRepDesigner::GeprueftenText() const {
    if (!m_modified && !m_text.isEmpty()) return m_text;
    const QString text = Text();
    TReport::FromXml(text, m_report->ident);
    return text;
}

// To be called after the text has been stored; it becomes the text that GeprueftenText returns
// until the next change.
void TQRepDesigner::Gespeichert(const QString& text) {
    m_text = text;
    SetModified(false);
}

void TQRepDesigner::SetModified(bool b) {
    m_modified = b;
    emit Geaendert();
}

// ---- selection -----------------------------------------------------------------------------------

TReportBand* TQRepDesigner::BandVon(const TReportElement* e) const {
    for (const auto& b : m_report->bands)
        for (const auto& x : b->elements)
            if (x.get() == e) return b.get();
    return nullptr;
}

// With zusaetzlich an element that is already selected is toggled off; without it the element
// replaces the selection. The order of selection matters, because the first element is the
// reference for Ausrichten and Zentrieren. A null element leaves the current band as it is.
void TQRepDesigner::Waehle(TReportElement* e, bool zusaetzlich) {
    if (!zusaetzlich) m_auswahl.clear();
    if (e) {
        if (zusaetzlich && m_auswahl.contains(e))
            m_auswahl.removeAll(e);
        else
            m_auswahl.append(e);
        m_band = BandVon(e);
    }
    emit AuswahlGeaendert();
}

void TQRepDesigner::WaehleBand(TReportBand* b) {
    m_auswahl.clear();
    m_band = b;
    emit AuswahlGeaendert();
}

void TQRepDesigner::AuswahlLeeren() {
    m_auswahl.clear();
    emit AuswahlGeaendert();
}

// An unnamed element is numbered among those of its kind in its band, itself included: the second
// label in the band "Titel" becomes "Label 2 in Titel". That number depends on the order in the
// band, so such a name can change after reordering or deleting.
QString TQRepDesigner::Anzeigename(const TReportElement* e) const {
    if (!e) return QString();
    if (!e->name.isEmpty()) return e->name;
    const TReportBand* b = BandVon(e);
    int n = 0;
    if (b)
        for (const auto& x : b->elements) {
            if (x->kind == e->kind) ++n;
            if (x.get() == e) break;
        }
    return QStringLiteral("%1 %2 in %3").arg(artName(e->kind)).arg(n).arg(b ? b->name : QString());
}

QStringList TQRepDesigner::Elementnamen() const {
    QStringList l;
    for (const auto& b : m_report->bands)
        for (const auto& e : b->elements)
            l << Anzeigename(e.get());
    return l;
}

// Returns the first element with this display name, so for equal names the earlier one in band
// order wins.
TReportElement* TQRepDesigner::ElementNamens(const QString& anzeige) const {
    for (const auto& b : m_report->bands)
        for (const auto& e : b->elements)
            if (Anzeigename(e.get()) == anzeige) return e.get();
    return nullptr;
}

// Translates stored names back into pointers into the current m_report, which must already be the
// restored one. Names that are not found are left out.
void TQRepDesigner::auswahlNachNamen(const QStringList& namen, const QString& band) {
    m_auswahl.clear();
    for (const QString& n : namen)
        if (TReportElement* e = ElementNamens(n)) m_auswahl.append(e);
    m_band = m_report->FindBand(band);
}

// ---- undo ------------------------------------------------------------------------------------------

void TQRepDesigner::Merken() {
    // Has to run before the change, because the snapshot is the state that undo returns to. The
    // selection is stored as names, since pointers to live elements mean nothing in the copied
    // report.
    Stand s;
    s.report = KopieDesBerichts(*m_report);
    for (TReportElement* e : m_auswahl)
        s.auswahl << Anzeigename(e);
    s.band = m_band ? m_band->name : QString();
    // Takes the flag before it is set below, so undoing the first change to an unmodified report
    // makes it unmodified again.
    s.modified = m_modified;
    m_undo.push_back(std::move(s));
    // Drops the oldest steps beyond the limit. With a limit of 0 or less the snapshot just added
    // goes as well, which turns undo off.
    while (static_cast<int>(m_undo.size()) > std::max(Optionen.UndoStufen, 0))
        m_undo.pop_front();
    m_modified = true;
}

void TQRepDesigner::Rueckgaengig() {
    if (m_undo.empty()) return;
    Stand s = std::move(m_undo.back());
    m_undo.pop_back();
    m_report = std::move(s.report);
    m_modified = s.modified;
    // Must follow the exchange of m_report: the old pointers died with the old report, and the
    // names are looked up in the new one.
    auswahlNachNamen(s.auswahl, s.band);
    emit Geaendert();
    emit AuswahlGeaendert();
}

void TQRepDesigner::Aenderung() {
    m_modified = true;
    emit Geaendert();
}

// ---- geometry ------------------------------------------------------------------------------------

double TQRepDesigner::Einrasten(double v) const {
    // A grid of 0 or less switches snapping off and also keeps the division below valid. With a
    // grid of 4, the value 7 gives 1.75, is rounded to 2 and becomes 8.
    if (!Optionen.AmRaster || Optionen.Raster <= 0) return v;
    return std::round(v / Optionen.Raster) * Optionen.Raster;
}

void TQRepDesigner::Verschieben(double dx, double dy) {
    if (m_auswahl.isEmpty()) return;
    Merken();
    for (TReportElement* e : m_auswahl) {
        // Positions count from the band's left and top edge and are held at 0 for each element
        // separately: with lefts 2 and 10 and dx -5 the results are 0 and 5.
        e->left = std::max(0.0, e->left + dx);
        e->top = std::max(0.0, e->top + dy);
    }
    Aenderung();
}

namespace {
// Shrinking stops at the minimum; an element that is smaller already (a line) keeps its size.
double mitMinimum(double alt, double neu, double minimum) {
    // Growing is accepted even below the minimum. With a minimum of 5, shrinking from 10 to 3
    // stops at 5, while shrinking from 1 to 0.5 stays at 1.
    if (neu >= alt || neu >= minimum) return neu;
    return std::min(alt, minimum);
}
} // namespace

void TQRepDesigner::GroesseAendern(double dw, double dh) {
    if (m_auswahl.isEmpty()) return;
    Merken();
    for (TReportElement* e : m_auswahl) {
        e->width = mitMinimum(e->width, e->width + dw, Optionen.MinBreite);
        e->height = mitMinimum(e->height, e->height + dh, Optionen.MinHoehe);
    }
    Aenderung();
}

void TQRepDesigner::SetzeGeometrie(TReportElement* e, double left, double top, double width, double height) {
    // Takes left and top as given, without snapping; a caller that wants the grid applies
    // Einrasten first.
    if (!e) return;
    Merken();
    e->left = std::max(0.0, left);
    e->top = std::max(0.0, top);
    e->width = mitMinimum(e->width, width, Optionen.MinBreite);
    e->height = mitMinimum(e->height, height, Optionen.MinHoehe);
    Aenderung();
}

void TQRepDesigner::Ausrichten(TAusrichtung a) {
    if (m_auswahl.size() < 2) return;
    Merken();
    // The element selected first stays put as the reference. For Rechts, a reference at 20 with
    // width 40 puts an element of width 10 at 20 + 40 - 10 = 50. Elements of different bands are
    // compared by their positions within their own bands.
    const TReportElement* r = m_auswahl.front();
    for (TReportElement* e : m_auswahl) {
        switch (a) {
        case TAusrichtung::Links:
            e->left = r->left;
            break;
        case TAusrichtung::Rechts:
            e->left = r->left + r->width - e->width;
            break;
        case TAusrichtung::Oben:
            e->top = r->top;
            break;
        case TAusrichtung::Unten:
            e->top = r->top + r->height - e->height;
            break;
        }
        e->left = std::max(0.0, e->left);
        e->top = std::max(0.0, e->top);
    }
    Aenderung();
}

void TQRepDesigner::Zentrieren(Qt::Orientation o) {
    if (m_auswahl.size() < 2) return;
    Merken();
    const TReportElement* r = m_auswahl.front();
    for (TReportElement* e : m_auswahl) {
        // Centres each element on the middle of the first selected one: a reference at 20 with
        // width 40 puts an element of width 10 at 20 + 15 = 35.
        if (o == Qt::Horizontal)
            e->left = std::max(0.0, r->left + (r->width - e->width) / 2);
        else
            e->top = std::max(0.0, r->top + (r->height - e->height) / 2);
    }
    Aenderung();
}

void TQRepDesigner::ZentrierenAufBand(Qt::Orientation o) {
    if (m_auswahl.isEmpty()) return;
    Merken();
    const double breite = m_report->pageWidth - m_report->marginLeft - m_report->marginRight;
    // The selection moves as one block.
    double l = 1e9, t = 1e9, r = -1e9, u = -1e9;
    for (const TReportElement* e : m_auswahl) {
        l = std::min(l, e->left);
        t = std::min(t, e->top);
        r = std::max(r, e->left + e->width);
        u = std::max(u, e->top + e->height);
    }
    const TReportBand* b = BandVon(m_auswahl.front());
    // With a printable width of 190 and a block from 10 to 50, dx is (190 - 40) / 2 - 10 = 65, so
    // the block runs from 75 to 115 with 75 free on both sides. The vertical shift uses the height
    // of the band that holds the first selected element.
    const double dx = (breite - (r - l)) / 2 - l;
    const double dy = ((b ? b->height : u) - (u - t)) / 2 - t;
    for (TReportElement* e : m_auswahl) {
        if (o == Qt::Horizontal)
            e->left = std::max(0.0, e->left + dx);
        else
            e->top = std::max(0.0, e->top + dy);
    }
    Aenderung();
}

void TQRepDesigner::GleicherAbstand(Qt::Orientation o) {
    // Fewer than three elements have no inner one to move, and the limit also keeps the divisor
    // below above zero.
    if (m_auswahl.size() < 3) return;
    Merken();
    // Sorts a copy, so m_auswahl keeps its order and with it the reference element for later
    // alignment.
    QList<TReportElement*> l = m_auswahl;
    const bool h = o == Qt::Horizontal;
    std::sort(l.begin(), l.end(), [h](const TReportElement* a, const TReportElement* b) {
        return h ? a->left < b->left : a->top < b->top;
    });
    double summe = 0;
    for (const TReportElement* e : l)
        summe += h ? e->width : e->height;
    const TReportElement* erstes = l.front();
    const TReportElement* letztes = l.back();
    const double spanne =
        h ? letztes->left + letztes->width - erstes->left : letztes->top + letztes->height - erstes->top;
    // Lefts 0, 30 and 80 with widths 10, 10 and 20 span 100 and fill 40, so the gap is 60 / 2 = 30
    // and the new lefts are 0, 40 and 80. When the elements need more than the span, the gap is
    // negative and they overlap evenly.
    const double luecke = (spanne - summe) / (l.size() - 1);
    double pos = h ? erstes->left : erstes->top;
    for (TReportElement* e : l) {
        (h ? e->left : e->top) = pos;
        pos += (h ? e->width : e->height) + luecke;
    }
    Aenderung();
}

void TQRepDesigner::NachHinten() {
    if (m_auswahl.isEmpty()) return;
    Merken();
    // Moves the selected elements to the start of their band's list. The partition is stable, so
    // the order within the selected and within the other elements is kept.
    for (const auto& b : m_report->bands)
        std::stable_partition(b->elements.begin(), b->elements.end(),
                              [this](const auto& e) { return m_auswahl.contains(e.get()); });
    Aenderung();
}

void TQRepDesigner::NachVorne() {
    if (m_auswahl.isEmpty()) return;
    Merken();
    // The opposite of NachHinten: the negated condition puts the selected elements at the end of
    // the list.
    for (const auto& b : m_report->bands)
        std::stable_partition(b->elements.begin(), b->elements.end(),
                              [this](const auto& e) { return !m_auswahl.contains(e.get()); });
    Aenderung();
}

void TQRepDesigner::Loeschen() {
    if (m_auswahl.isEmpty()) {
        // A selected band without elements selected goes, with its elements.
        if (!m_band) return;
        Merken();
        auto& bs = m_report->bands;
        bs.erase(std::remove_if(bs.begin(), bs.end(), [this](const auto& b) { return b.get() == m_band; }),
                 bs.end());
        // The band object has just been destroyed, so the pointer must not outlive it. The undo
        // snapshot holds its own copy.
        m_band = nullptr;
    } else {
        Merken();
        for (const auto& b : m_report->bands) {
            auto& es = b->elements;
            es.erase(std::remove_if(es.begin(), es.end(),
                                    [this](const auto& e) { return m_auswahl.contains(e.get()); }),
                     es.end());
        }
        m_auswahl.clear();
    }
    Aenderung();
    emit AuswahlGeaendert();
}

// ---- clipboard ------------------------------------------------------------------------------------

QString TQRepDesigner::KopieText() const {
    if (m_auswahl.isEmpty()) return QString();
    auto kopie = KopieDesBerichts(*m_report);
    // The same report with only the selected elements: its bands and datasets keep what they refer to.
    for (size_t i = 0; i < m_report->bands.size(); ++i) {
        const auto& orig = m_report->bands[i]->elements;
        auto& es = kopie->bands[i]->elements;
        std::vector<std::unique_ptr<TReportElement>> bleiben;
        // orig[k] and es[k] are the same element in the report and in its copy. The selection
        // knows the original's pointers, so the test uses orig while the clone is moved.
        for (size_t k = 0; k < orig.size(); ++k)
            if (m_auswahl.contains(orig[k].get())) bleiben.push_back(std::move(es[k]));
        es = std::move(bleiben);
    }
    return kopie->ToXml();
}

void TQRepDesigner::Kopieren() {
    const QString text = KopieText();
    if (text.isEmpty()) return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeElemente), text.toUtf8());
    // The plain text makes the XML available to programs that do not know the private format. The
    // clipboard takes ownership of mime in the next call.
    mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
}

void TQRepDesigner::Ausschneiden() {
    if (m_auswahl.isEmpty()) return;
    // Copying must come first, because Loeschen empties the selection. Only Loeschen takes a
    // snapshot, so a cut is one undo step.
    Kopieren();
    Loeschen();
}

bool TQRepDesigner::Einfuegen() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (!m) return false;
    const QString text = m->hasFormat(QString::fromLatin1(kMimeElemente))
                             ? QString::fromUtf8(m->data(QString::fromLatin1(kMimeElemente)))
                             : m->text();
    return EinfuegenAusText(text);
}

// Returns false and leaves the report and the undo list untouched when the text is no report, has
// no elements or no band can take them. Elements from all source bands go into one target: the
// current band, else the band of the first selected element, else the first band.
bool TQRepDesigner::EinfuegenAusText(const QString& xml) {
    std::unique_ptr<TReport> quelle;
    try {
        quelle = TReport::FromXml(xml, QStringLiteral("Zwischenablage"));
    } catch (const EReportError&) {
        return false;
    }
    TReportBand* ziel = m_band;
    if (!ziel && !m_auswahl.isEmpty()) ziel = BandVon(m_auswahl.front());
    if (!ziel && !m_report->bands.empty()) ziel = m_report->bands.front().get();
    if (!ziel) return false;
    std::vector<std::unique_ptr<TReportElement>> neu;
    for (const auto& b : quelle->bands)
        for (auto& e : b->elements)
            neu.push_back(std::move(e));
    if (neu.empty()) return false;
    Merken();
    m_auswahl.clear();
    for (auto& e : neu) {
        // Beside the original, one grid step further, under a free name.
        const double schritt = Optionen.Raster > 0 ? Optionen.Raster : 4;
        e->left += schritt;
        e->top += schritt;
        // Each pasted element joins the report before the next one is checked, so names that
        // repeat within the pasted set are also told apart.
        if (!e->name.isEmpty() && m_report->FindElement(e->name)) e->name = freierName(e->name);
        m_auswahl.append(e.get());
        ziel->elements.push_back(std::move(e));
    }
    m_band = ziel;
    Aenderung();
    emit AuswahlGeaendert();
    return true;
}

// ---- insert ----------------------------------------------------------------------------------------

QString TQRepDesigner::freierName(const QString& stamm) const {
    // Trailing digits are cut off before counting, so a copy of "Label1" becomes "Label2" and not
    // "Label11". A name made of digits alone falls back to "Element".
    QString basis = stamm;
    while (!basis.isEmpty() && basis.back().isDigit())
        basis.chop(1);
    if (basis.isEmpty()) basis = QStringLiteral("Element");
    for (int i = 1;; ++i) {
        const QString n = basis + QString::number(i);
        if (!m_report->FindElement(n)) return n;
    }
}

QString TQRepDesigner::freierBandname(const QString& stamm) const {
    for (int i = 1;; ++i) {
        const QString n = stamm + QString::number(i);
        if (!m_report->FindBand(n)) return n;
    }
}

// Returns the new element, already selected, or null without a band. The name is set before the
// switch because Label and Memo use it as their first text.
TReportElement* TQRepDesigner::ElementEinfuegen(TElementKind kind, TReportBand* band, QPointF pos) {
    if (!band) return nullptr;
    Merken();
    auto e = std::make_unique<TReportElement>();
    e->kind = kind;
    e->name = freierName(artName(kind));
    e->left = std::max(0.0, Einrasten(pos.x()));
    e->top = std::max(0.0, Einrasten(pos.y()));
    e->width = 40;
    e->height = 5;
    switch (kind) {
    case TElementKind::Label:
        e->caption = e->name;
        break;
    case TElementKind::Field:
    case TElementKind::Image:
    case TElementKind::RichText:
        // Prefers the dataset of the band, then the report's first dataset, and stays empty when
        // the report has none.
        e->dataset = !band->dataset.isEmpty()     ? band->dataset
                     : m_report->datasets.empty() ? QString()
                                                  : m_report->datasets.front().name;
        if (kind == TElementKind::Image) e->height = 20;
        break;
    case TElementKind::Expression:
        e->expression = QStringLiteral("''");
        break;
    case TElementKind::SysData:
        e->sysData = TSysData::Date;
        break;
    case TElementKind::Memo:
        e->lines = e->name;
        e->height = 10;
        e->wordWrap = true;
        break;
    case TElementKind::Shape:
        e->shape = TShapeKind::Rectangle;
        e->height = 10;
        break;
    }
    // Fits the element into what is left of the band, but not below the minimum height. In a band
    // of 15 with top 12 and a minimum of 2, a height of 5 becomes 3; below the band's end the
    // remainder is negative and the minimum applies.
    e->height = std::min(e->height, std::max(Optionen.MinHoehe, band->height - e->top));
    TReportElement* p = e.get();
    band->elements.push_back(std::move(e));
    m_auswahl = {p};
    m_band = band;
    Aenderung();
    emit AuswahlGeaendert();
    return p;
}

TReportElement* TQRepDesigner::DatenfeldEinfuegen(TReportBand* band, QPointF pos, const QString& dataset,
                                                  const QString& field) {
    // ElementEinfuegen has already taken the snapshot, so the changes below belong to the same
    // undo step. The signals are sent again because dataset, field and name change after its own
    // signals.
    TReportElement* e = ElementEinfuegen(TElementKind::Field, band, pos);
    if (!e) return nullptr;
    e->dataset = dataset;
    e->field = field;
    e->name = freierName(field.isEmpty() ? QStringLiteral("Datenfeld") : field);
    emit Geaendert();
    emit AuswahlGeaendert();
    return e;
}

TReportBand* TQRepDesigner::BandEinfuegen(TBandKind kind, TReportBand* nach) {
    Merken();
    auto b = std::make_unique<TReportBand>();
    b->kind = kind;
    b->height = 10;
    const QString ds = m_report->datasets.empty() ? QString() : m_report->datasets.front().name;
    TReportBand* datenband = nullptr;
    // Finds the first Detail or SubDetail band, which becomes the master of a new subdetail or
    // group band. The search runs before the new band is inserted, so a band cannot become its own
    // master.
    for (const auto& x : m_report->bands)
        if (!datenband && (x->kind == TBandKind::Detail || x->kind == TBandKind::SubDetail))
            datenband = x.get();
    switch (kind) {
    case TBandKind::Child:
        b->name = freierBandname(QStringLiteral("Childband"));
        // The link is stored as the name of the band it follows, and stays empty when no band was
        // given.
        b->parent = nach ? nach->name : QString();
        break;
    case TBandKind::SubDetail:
        b->name = freierBandname(QStringLiteral("Subdetail"));
        b->dataset = ds;
        b->master = datenband ? datenband->name : QString();
        break;
    case TBandKind::GroupHeader:
        b->name = freierBandname(QStringLiteral("Gruppe"));
        b->master = datenband ? datenband->name : QString();
        b->expression = QStringLiteral("''");
        break;
    case TBandKind::Detail:
        b->name = freierBandname(QStringLiteral("Detail"));
        b->dataset = ds;
        break;
    default:
        b->name = freierBandname(QStringLiteral("Band"));
        break;
    }
    TReportBand* p = b.get();
    auto& bs = m_report->bands;
    // Inserts directly behind nach. A null or unknown nach is not found, and the band then goes to
    // the end.
    auto it = std::find_if(bs.begin(), bs.end(), [nach](const auto& x) { return x.get() == nach; });
    bs.insert(it == bs.end() ? bs.end() : it + 1, std::move(b));
    m_auswahl.clear();
    m_band = p;
    Aenderung();
    emit AuswahlGeaendert();
    return p;
}
