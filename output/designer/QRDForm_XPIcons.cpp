/*
 * Builds the designer window around a TQRepDesigner, which holds the report being edited, and a
 * TDesignSurface, which shows it. Menus, bars and dialogs call the designer, and its signals
 * AuswahlGeaendert and Geaendert come back to refill the editor line, the font controls and the
 * property table. A property is a name with a read and a write function over a raw pointer into
 * the report; a write checks the input first, then calls Merken, changes the value and calls
 * Aenderung, in that order. The flag m_fuellt is shared by these paths and keeps a programmatic
 * fill from being taken for user input. A template comes from a database field, a stream or a
 * file, in that order of precedence, and saving goes back to the same place after the template and
 * its queries have been checked. Closing runs through closeEvent, which asks about unsaved changes
 * and sets the dialog result.
 */
#include "output/designer/QRDForm_XPIcons.h"

#include "core/mGlobvars.h"
#include "platform/db/DataSet.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The ini section shared by the designer options, the file history and the links of the help menu.
const QString sDesignerSektion = QStringLiteral("Berichtsdesigner");

namespace {

// These three links are fallbacks: the help menu reads GrundlagenLink, HandbuchLink and HilfeLink
// from the ini file and uses the constants when no entry is there.
const QString kGrundlagen = QStringLiteral("https://www.tarvion.de/handbuch/berichtsdesigner-grundlagen.pdf");
const QString kHandbuch = QStringLiteral("https://www.tarvion.de/handbuch/berichtsdesigner-handbuch.pdf");
const QString kHilfe = QStringLiteral("https://www.tarvion.de/hilfe/berichtsdesigner");
// Serves as the cap of OpenFileHistory and as the number of DateiN entries read and written, so
// both sides must keep using the same constant.
constexpr int kVerlaufMax = 5;

// ---- property rows ----

QString zahl(double v) {
    // Two decimals are written first, so there is a point at which the stripping of zeros stops:
    // 12.5 gives "12.50" and then "12,5", and 100 gives "100.00", "100." and "100" without losing
    // the zeros of the integer part. Further decimals are rounded away in the display only;
    // 3.14159 shows as "3,14" while the stored value stays as it is until the cell is edited.
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    // With both decimals gone the point is left at the end and has to go too, or 4 would show as
    // "4,".
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Reads what zahl writes, and takes a point as well as a comma: "12,5" and " 12.5 " both give
// 12.5. A thousands separator makes the text fail, since "1.234,5" turns into "1.234.5". Empty
// text and negative numbers are refused too. v is overwritten even when the result is false, so
// callers must test the result before they use it.
bool leseZahl(const QString& text, double& v) {
    bool ok = false;
    v = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && v >= 0;
}

QString janein(bool b) {
    return b ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

// %1 takes the input as the user typed it, untrimmed, so that the message shows exactly what was
// refused.
const QString kKeineZahl = QStringLiteral("„%1“ ist keine Länge in Millimetern (Zahl ab 0).");

// The simplest of the property builders and the pattern for the others: the first function reads,
// the second writes and returns an error text, empty when the value was taken. Both hold a pointer
// to the member itself, so a list must be thrown away or rebuilt before the element, band or
// report it points into goes.
TEigenschaft text(TQRepDesigner& d, const QString& name, QString* feld) {
    return {name, [feld] { return *feld; },
            [&d, feld](const QString& v) {
                // Merken has to run while the field still holds its old value; called after the
                // assignment it would see the new one.
                d.Merken();
                *feld = v;
                // Aenderung follows the assignment so that whatever reacts to it finds the new
                // value in place.
                d.Aenderung();
                return QString();
            }};
}

// A length row with a lower bound. Both checks come before Merken, so refused input leaves neither
// a changed value nor a remembered state. With a minimum of 10 the input "9,5" is read as 9.5 and
// answered with "Der Wert muss mindestens 10 sein."
TEigenschaft laenge(TQRepDesigner& d, const QString& name, double* feld, double minimum = 0) {
    return {name, [feld] { return zahl(*feld); },
            [&d, feld, minimum](const QString& v) {
                double x;
                // x is unset until leseZahl has filled it, so this test must stay ahead of the
                // comparison with the minimum.
                if (!leseZahl(v, x)) return kKeineZahl.arg(v);
                if (x < minimum)
                    return QStringLiteral("Der Wert muss mindestens %1 sein.").arg(zahl(minimum));
                d.Merken();
                *feld = x;
                d.Aenderung();
                return QString();
            }};
}

// A yes or no row. It shows "Ja" or "Nein" but also accepts "j", "n", "true" and "false" in either
// case and with blanks around them; the table then reads the value back, so "j" turns into "Ja" in
// the cell.
TEigenschaft schalter(TQRepDesigner& d, const QString& name, bool* feld) {
    return {name, [feld] { return janein(*feld); },
            [&d, feld](const QString& v) {
                const QString t = v.trimmed().toLower();
                bool b;
                if (t == QLatin1String("ja") || t == QLatin1String("j") || t == QLatin1String("true"))
                    b = true;
                else if (t == QLatin1String("nein") || t == QLatin1String("n") || t == QLatin1String("false"))
                    b = false;
                else
                    return QStringLiteral("Bitte „Ja“ oder „Nein“ eingeben, nicht „%1“.").arg(v);
                d.Merken();
                *feld = b;
                d.Aenderung();
                return QString();
            }};
}

// A row with a fixed set of values, each paired with the name shown for it. The pairs are captured
// by value, because callers pass temporary lists that are gone by the time the functions run.
template <typename T>
TEigenschaft auswahl(TQRepDesigner& d, const QString& name, T* feld,
                     const QList<std::pair<T, QString>>& werte) {
    return {name,
            [feld, werte] {
                for (const auto& [w, t] : werte)
                    if (w == *feld) return t;
                // A value without a pair shows as an empty cell instead of a wrong name, for
                // instance an alignment that combines a horizontal with a vertical flag.
                return QString();
            },
            [&d, feld, werte](const QString& v) {
                QStringList erlaubt;
                for (const auto& [w, t] : werte) {
                    // Names are compared without regard to case and outer blanks, so " Date "
                    // finds "date". Merken is called only once a match is found.
                    if (t.compare(v.trimmed(), Qt::CaseInsensitive) == 0) {
                        d.Merken();
                        *feld = w;
                        d.Aenderung();
                        return QString();
                    }
                    // The names passed over are collected on the way; when the loop ends without a
                    // match the list is complete and goes into the refusal as the permitted
                    // values.
                    erlaubt << t;
                }
                return QStringLiteral("„%1“ ist nicht möglich; erlaubt: %2.")
                    .arg(v, erlaubt.join(QStringLiteral(", ")));
            }};
}

// A colour row in the form #rrggbb. With leerErlaubt an empty cell stands for no colour, which is
// stored as an invalid QColor and reads back as an empty text.
TEigenschaft farbe(TQRepDesigner& d, const QString& name, QColor* feld, bool leerErlaubt) {
    return {name, [feld] { return feld->isValid() ? feld->name(QColor::HexRgb) : QString(); },
            [&d, feld, leerErlaubt](const QString& v) {
                const QString t = v.trimmed();
                QColor c;
                if (!t.isEmpty()) {
                    c = QColor(t);
                    // QColor alone accepts more than this row does, such as "red", "#fff" or
                    // "#ff102030". The leading # and the length of 7 limit the input to the form
                    // that the read function writes, and the validity test refuses "#12345g".
                    if (!c.isValid() || !t.startsWith(QLatin1Char('#')) || t.size() != 7)
                        return QStringLiteral("„%1“ ist keine Farbe der Form #rrggbb.").arg(v);
                } else if (!leerErlaubt) {
                    return QStringLiteral("Bitte eine Farbe der Form #rrggbb eingeben.");
                }
                d.Merken();
                *feld = c;
                d.Aenderung();
                return QString();
            }};
}

// The names offered by the row "Art" of a band. A kind missing here would show as an empty cell
// and could not be chosen.
const QList<std::pair<TBandKind, QString>> kBandArten = {
    {TBandKind::Title, QStringLiteral("title")},
    {TBandKind::PageHeader, QStringLiteral("pageheader")},
    {TBandKind::ColumnHeader, QStringLiteral("columnheader")},
    {TBandKind::Detail, QStringLiteral("detail")},
    {TBandKind::SubDetail, QStringLiteral("subdetail")},
    {TBandKind::SubDetailHeader, QStringLiteral("subdetailheader")},
    {TBandKind::SubDetailFooter, QStringLiteral("subdetailfooter")},
    {TBandKind::GroupHeader, QStringLiteral("groupheader")},
    {TBandKind::GroupFooter, QStringLiteral("groupfooter")},
    {TBandKind::Child, QStringLiteral("child")},
    {TBandKind::Summary, QStringLiteral("summary")},
    {TBandKind::PageFooter, QStringLiteral("pagefooter")}};

QString artText(TElementKind k) {
    switch (k) {
    case TElementKind::Label:
        return QStringLiteral("Label");
    case TElementKind::Field:
        return QStringLiteral("Datenfeld");
    case TElementKind::Expression:
        return QStringLiteral("berechnetes Feld");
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
    // Reached only by a value outside the enumeration. The switch has no default branch, so a
    // compiler can warn when a new kind is not handled.
    return QString();
}

// The text the element's editor line edits.
QString* editorText(TReportElement& e) {
    // Returns a pointer into the element, so the caller can both read and write through it; it is
    // valid as long as the element is. Null means the kind has no text to edit, and auswahlZeigen
    // then disables the editor line.
    switch (e.kind) {
    case TElementKind::Label:
    case TElementKind::SysData:
        return &e.caption;
    case TElementKind::Field:
        return &e.field;
    case TElementKind::Expression:
        return &e.expression;
    case TElementKind::Memo:
        return &e.lines;
    case TElementKind::RichText:
        // A rich text without a dataset carries its own HTML; with a dataset the line edits the
        // name of the field that supplies the text.
        return e.dataset.isEmpty() ? &e.html : &e.field;
    case TElementKind::Image:
        return &e.field;
    case TElementKind::Shape:
        return nullptr;
    }
    return nullptr;
}

// The field list: a drag carries "DATASET\tFIELD".
class TFeldListe : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        // Only a field below a dataset can be dragged. For a dataset line, which has no parent,
        // null is returned, and Qt then starts no drag.
        if (items.isEmpty() || !items.front()->parent()) return nullptr;
        // The caller takes over the object. Just the first item is carried, since the format has
        // room for one dataset and one field.
        auto* m = new QMimeData;
        const QString v = items.front()->parent()->text(0) + QLatin1Char('\t') + items.front()->text(0);
        m->setData(QString::fromLatin1(kMimeDatenfeld), v.toUtf8());
        // The plain text form, with a point instead of the tab, serves drop targets that know
        // nothing of the designer's own format.
        m->setText(items.front()->parent()->text(0) + QLatin1Char('.') + items.front()->text(0));
        return m;
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(kMimeDatenfeld)}; }
};

// The element chooser lists the element names each time it opens.
class TElementChooser : public QComboBox {
public:
    std::function<QStringList()> Namen;
    using QComboBox::QComboBox;
    // Refills the list and keeps the current text if it is still among the names; otherwise
    // findText gives -1 and nothing is selected. Signals are blocked because clear and addItems
    // change the current index, which listeners would take for a change of the choice.
    void fuellen() {
        const QString jetzt = currentText();
        blockSignals(true);
        clear();
        if (Namen) addItems(Namen());
        setCurrentIndex(findText(jetzt));
        blockSignals(false);
    }
    void showPopup() override {
        // Filling just before the popup opens makes the names current without having to follow
        // each insertion, deletion or renaming.
        fuellen();
        QComboBox::showPopup();
    }
};

// One button of the element panel. The number in werkzeug keeps element and band tools apart:
// element kinds are stored as they are, band kinds with 100 added, so the handler in leistenBauen
// subtracts 100 again. This holds while element kinds stay below 100.
struct TKnopf {
    const char* name;
    const char* hint;
    const char* glyphe;
    int werkzeug; // -1 select; 0..7 element kinds; 100 + band kind
    bool daten;   // element bound to a dataset field
};

// The order is the order on the panel. The select button must stay first, because
// ElementButtons.front() is checked at the start and again when a one-time tool has finished. The
// names become the object names of the buttons, and hints and glyphs are read as UTF-8.
const TKnopf kKnoepfe[] = {
    {"SelectBtn", "Element verschieben/editieren", "⇖", -1, false},
    {"BandBtn", "Band einfügen", "▭", 100 + static_cast<int>(TBandKind::Detail), false},
    {"ChildBandBtn", "Childband einfügen", "↳", 100 + static_cast<int>(TBandKind::Child), false},
    {"SubDetailBandBtn", "Subdetailband einfügen", "⇊", 100 + static_cast<int>(TBandKind::SubDetail), false},
    {"GroupBandBtn", "Groupband einfügen", "[G", 100 + static_cast<int>(TBandKind::GroupHeader), false},
    {"LabelBtn", "Label einfügen", "A", static_cast<int>(TElementKind::Label), false},
    {"MemoBtn", "Memo einfügen", "¶", static_cast<int>(TElementKind::Memo), false},
    {"ImageBtn", "Grafik einfügen", "▣", static_cast<int>(TElementKind::Image), false},
    {"ShapeBtn", "Form einfügen", "◯", static_cast<int>(TElementKind::Shape), false},
    {"SysDataBtn", "Systemfeld einfügen", "#", static_cast<int>(TElementKind::SysData), false},
    {"DBTextBtn", "Datenfeld einfügen", "[a]", static_cast<int>(TElementKind::Field), true},
    {"DBImageBtn", "Grafik aus Datenbank einfügen", "[▣]", static_cast<int>(TElementKind::Image), true},
    {"ExprBtn", "berechnetes Feld einfügen", "Σ", static_cast<int>(TElementKind::Expression), false},
    {"RichTextBtn", "Richtext einfügen", "R", static_cast<int>(TElementKind::RichText), false},
    {"DBRichTextBtn", "Richtext-Datenfeld einfügen", "[R]", static_cast<int>(TElementKind::RichText), true},
};

} // namespace

// ---- property lists ------------------------------------------------------------------------------

QList<TEigenschaft> ElementEigenschaften(TQRepDesigner& d, TReportElement* e) {
    // The rows for one element: name and position first, then what its kind adds, then font rows
    // where there is text, then the rows common to the kinds. The pointers lead into the element,
    // so eigenschaftenFuellen builds the list anew when the selection changes. A null element
    // gives an empty list.
    QList<TEigenschaft> l;
    if (!e) return l;
    // The minimum for width and height is the smaller of the present size and the option, taken
    // when the list is built. With MinBreite 5 an element 20 wide cannot go below 5, while one
    // that is already 3 wide may keep its 3 instead of being refused its own value.
    l << text(d, QStringLiteral("Name"), &e->name) << laenge(d, QStringLiteral("Links"), &e->left)
      << laenge(d, QStringLiteral("Oben"), &e->top)
      << laenge(d, QStringLiteral("Breite"), &e->width, std::min(e->width, d.Optionen.MinBreite))
      << laenge(d, QStringLiteral("Höhe"), &e->height, std::min(e->height, d.Optionen.MinHoehe));
    switch (e->kind) {
    case TElementKind::Label:
        l << text(d, QStringLiteral("Text"), &e->caption);
        break;
    case TElementKind::Field:
        l << text(d, QStringLiteral("Datenmenge"), &e->dataset) << text(d, QStringLiteral("Feld"), &e->field)
          << text(d, QStringLiteral("Maske"), &e->mask);
        break;
    case TElementKind::Expression:
        l << text(d, QStringLiteral("Ausdruck"), &e->expression) << text(d, QStringLiteral("Maske"), &e->mask)
          << text(d, QStringLiteral("Rücksetzband"), &e->resetBand)
          << text(d, QStringLiteral("Summenband"), &e->overBand);
        break;
    case TElementKind::SysData:
        l << auswahl<TSysData>(d, QStringLiteral("Systemfeld"), &e->sysData,
                               {{TSysData::Date, QStringLiteral("date")},
                                {TSysData::Time, QStringLiteral("time")},
                                {TSysData::DateTime, QStringLiteral("datetime")},
                                {TSysData::PageNumber, QStringLiteral("pagenumber")},
                                {TSysData::PageCount, QStringLiteral("pagecount")},
                                {TSysData::PageOfCount, QStringLiteral("pageofcount")},
                                {TSysData::Title, QStringLiteral("title")},
                                {TSysData::DetailNo, QStringLiteral("detailno")}})
          << text(d, QStringLiteral("Text"), &e->caption);
        break;
    case TElementKind::Memo:
        l << text(d, QStringLiteral("Text"), &e->lines);
        break;
    case TElementKind::Shape:
        l << auswahl<TShapeKind>(d, QStringLiteral("Form"), &e->shape,
                                 {{TShapeKind::HorLine, QStringLiteral("hline")},
                                  {TShapeKind::VertLine, QStringLiteral("vline")},
                                  {TShapeKind::Rectangle, QStringLiteral("rectangle")},
                                  {TShapeKind::RoundRect, QStringLiteral("roundrect")},
                                  {TShapeKind::Ellipse, QStringLiteral("ellipse")}})
          << laenge(d, QStringLiteral("Linienstärke"), &e->penWidth);
        break;
    case TElementKind::Image:
        l << text(d, QStringLiteral("Datenmenge"), &e->dataset) << text(d, QStringLiteral("Feld"), &e->field)
          << schalter(d, QStringLiteral("Seitenverhältnis"), &e->keepAspect);
        break;
    case TElementKind::RichText:
        l << text(d, QStringLiteral("Datenmenge"), &e->dataset) << text(d, QStringLiteral("Feld"), &e->field)
          << text(d, QStringLiteral("HTML"), &e->html);
        break;
    }
    // Shapes and images show no text of their own, so font, alignment, word wrap and automatic
    // size are left out for them. A font size of 0 is permitted here; auswahlZeigen shows the
    // report's size in that case.
    if (e->kind != TElementKind::Shape && e->kind != TElementKind::Image) {
        l << text(d, QStringLiteral("Schriftart"), &e->font.family)
          << laenge(d, QStringLiteral("Schriftgröße"), &e->font.size)
          << schalter(d, QStringLiteral("Fett"), &e->font.bold)
          << schalter(d, QStringLiteral("Kursiv"), &e->font.italic)
          << schalter(d, QStringLiteral("Unterstrichen"), &e->font.underline)
          << auswahl<Qt::Alignment>(d, QStringLiteral("Ausrichtung"), &e->alignment,
                                    {{Qt::AlignLeft, QStringLiteral("links")},
                                     {Qt::AlignHCenter, QStringLiteral("zentriert")},
                                     {Qt::AlignRight, QStringLiteral("rechts")},
                                     {Qt::AlignJustify, QStringLiteral("Blocksatz")}})
          << schalter(d, QStringLiteral("Zeilenumbruch"), &e->wordWrap)
          << schalter(d, QStringLiteral("Autogröße"), &e->autoSize);
    }
    // The text or line colour must be given, while the background may be empty, which means none.
    l << schalter(d, QStringLiteral("Dehnen"), &e->stretch)
      << farbe(d, QStringLiteral("Farbe"), &e->color, false)
      << farbe(d, QStringLiteral("Hintergrund"), &e->background, true)
      << schalter(d, QStringLiteral("Rahmen links"), &e->frame.left)
      << schalter(d, QStringLiteral("Rahmen oben"), &e->frame.top)
      << schalter(d, QStringLiteral("Rahmen rechts"), &e->frame.right)
      << schalter(d, QStringLiteral("Rahmen unten"), &e->frame.bottom)
      << schalter(d, QStringLiteral("Aktiviert"), &e->enabled)
      << schalter(d, QStringLiteral("Sichtbar"), &e->visible);
    return l;
}

QList<TEigenschaft> BandEigenschaften(TQRepDesigner& d, TReportBand* b) {
    // The rows for one band. The name has its own write function because other bands and elements
    // refer to a band by name; the remaining rows use the common builders.
    QList<TEigenschaft> l;
    if (!b) return l;
    // A new band name: what refers to the band follows it.
    l << TEigenschaft{QStringLiteral("Name"), [b] { return b->name; },
                      [&d, b](const QString& v) {
                          const QString n = v.trimmed();
                          if (n.isEmpty()) return QStringLiteral("Ein Band braucht einen Namen.");
                          TReportBand* x = d.Report().FindBand(n);
                          // Finding the band itself is no conflict, so the same name can be
                          // entered again or changed in case only, such as "kopf" to "Kopf".
                          if (x && x != b) return QStringLiteral("Ein Band „%1“ gibt es schon.").arg(n);
                          d.Merken();
                          // The old name is copied before anything is changed, since the
                          // references below are compared with it and b->name is overwritten at
                          // the end.
                          const QString alt = b->name;
                          // References are matched without regard to case, so one written "KOPF"
                          // follows the band "Kopf" and takes over the new spelling. References to
                          // other bands stay untouched.
                          auto folgen = [&](QString& ref) {
                              if (ref.compare(alt, Qt::CaseInsensitive) == 0) ref = n;
                          };
                          // The loop runs over the band itself too, so its own elements that reset
                          // or total on it follow the name as well.
                          for (const auto& o : d.Report().bands) {
                              folgen(o->master);
                              folgen(o->parent);
                              folgen(o->header);
                              folgen(o->footer);
                              for (const auto& e : o->elements) {
                                  folgen(e->resetBand);
                                  folgen(e->overBand);
                              }
                          }
                          b->name = n;
                          d.Aenderung();
                          return QString();
                      }}
      << auswahl<TBandKind>(d, QStringLiteral("Art"), &b->kind, kBandArten)
      << laenge(d, QStringLiteral("Höhe"), &b->height) << text(d, QStringLiteral("Datenmenge"), &b->dataset)
      << text(d, QStringLiteral("Hauptband"), &b->master) << text(d, QStringLiteral("Verknüpfung"), &b->link)
      << text(d, QStringLiteral("Ausdruck"), &b->expression)
      << text(d, QStringLiteral("Kopfband"), &b->header) << text(d, QStringLiteral("Fußband"), &b->footer)
      << text(d, QStringLiteral("Vorgängerband"), &b->parent)
      << schalter(d, QStringLiteral("Neue Seite davor"), &b->newPageBefore)
      << schalter(d, QStringLiteral("Neue Seite danach"), &b->newPageAfter)
      << schalter(d, QStringLiteral("Zusammenhalten"), &b->keepTogether)
      << schalter(d, QStringLiteral("Dehnen"), &b->stretch)
      << schalter(d, QStringLiteral("Auch ohne Daten drucken"), &b->printIfEmpty)
      << schalter(d, QStringLiteral("Kopf wiederholen"), &b->repeatHeader)
      << schalter(d, QStringLiteral("Aktiviert"), &b->enabled);
    return l;
}

QList<TEigenschaft> BerichtEigenschaften(TQRepDesigner& d) {
    // The rows for the whole report, with pointers into the object that Report() refers to. The
    // page must measure at least 10 in each direction and the font at least 1; margins may be 0.
    TReport& r = d.Report();
    return {text(d, QStringLiteral("Name"), &r.name),
            text(d, QStringLiteral("Titel"), &r.title),
            laenge(d, QStringLiteral("Seitenbreite"), &r.pageWidth, 10),
            laenge(d, QStringLiteral("Seitenhöhe"), &r.pageHeight, 10),
            laenge(d, QStringLiteral("Rand links"), &r.marginLeft),
            laenge(d, QStringLiteral("Rand oben"), &r.marginTop),
            laenge(d, QStringLiteral("Rand rechts"), &r.marginRight),
            laenge(d, QStringLiteral("Rand unten"), &r.marginBottom),
            text(d, QStringLiteral("Schriftart"), &r.fontFamily),
            laenge(d, QStringLiteral("Schriftgröße"), &r.fontSize, 1),
            schalter(d, QStringLiteral("Seitenkopf auf der ersten Seite"), &r.firstPageHeader),
            schalter(d, QStringLiteral("Seitenfuß auf der letzten Seite"), &r.lastPageFooter)};
}

namespace {

// A property table over a list of rows; a value that is refused is named in a message and restored.
void tabelleFuellen(QTableWidget* t, const QList<TEigenschaft>& l, bool& fuellt) {
    // Filling emits cellChanged for the items set, and that signal leads to tabelleUebernehmen.
    // The flag stops it there; without it each fill would write the shown texts back into the
    // report.
    fuellt = true;
    t->setRowCount(static_cast<int>(l.size()));
    for (int i = 0; i < l.size(); ++i) {
        auto* n = new QTableWidgetItem(l[i].Name);
        // With nothing but ItemIsEnabled the name cell can be neither selected nor edited, so
        // edits by the user come from the value column.
        n->setFlags(Qt::ItemIsEnabled);
        t->setItem(i, 0, n);
        t->setItem(i, 1, new QTableWidgetItem(l[i].Lesen()));
    }
    fuellt = false;
}

void tabelleUebernehmen(QTableWidget* t, const QList<TEigenschaft>& l, int row, bool& fuellt) {
    // Leaves at once for changes made by tabelleFuellen or by the setText below, and for a row
    // outside the list.
    if (fuellt || row < 0 || row >= l.size()) return;
    // A copy: the views may rebuild the list while the value is written.
    const TEigenschaft e = l[row];
    // The flag is raised during the write as well: the handler for Geaendert then skips its
    // refill, so the table item is still there when its text is set afterwards.
    fuellt = true;
    const QString fehler = e.Schreiben(t->item(row, 1)->text());
    // The value is read back whether or not it was accepted. An accepted "12.50" turns into
    // "12,5", and a refused input is replaced by the old value.
    t->item(row, 1)->setText(e.Lesen());
    fuellt = false;
    // The message comes last, when the cell shows a valid value again and the flag is down,
    // because it is modal and events keep running under it.
    if (!fehler.isEmpty()) mMeldung(fehler, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

QTableWidget* neueTabelle(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(0, 2, parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels({QStringLiteral("Eigenschaft"), QStringLiteral("Wert")});
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    // Typing on a selected value cell starts editing, besides double click and the edit key.
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    return t;
}

} // namespace

// ---- the window ----------------------------------------------------------------------------------

std::function<bool(const QString&, bool)>& TReportDesignerForm::LinkPruefung() {
    // A replaceable link check. The function-local static is created on first use, and the
    // reference returned lets a caller assign its own function. As long as it is empty,
    // mLinkErreichbar asks Vars.
    static std::function<bool(const QString&, bool)> f;
    return f;
}

TReportDesignerForm::TReportDesignerForm(TReportDesignerDialog* dialog, QWidget* parent)
    : QDialog(parent), m_dialog(dialog) {
    // Without a dialog from the caller the window creates its own and keeps it in m_eigenerDialog,
    // so m_dialog is set from here on and the other methods use it without a test. A dialog passed
    // in stays with the caller and must outlive the window.
    if (!m_dialog) {
        m_eigenerDialog = std::make_unique<TReportDesignerDialog>();
        m_dialog = m_eigenerDialog.get();
    }
    setObjectName(QStringLiteral("ReportDesignerForm"));
    setWindowTitle(QStringLiteral("Report"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The designer comes first: einstellungenLesen writes into its options, and the menus and bars
    // built afterwards take its address.
    QRepDesigner1 = new TQRepDesigner(this);
    QRepDesigner1->setObjectName(QStringLiteral("QRepDesigner1"));
    einstellungenLesen();
    bauen();
    // The maximised state is set before ElementPanelAnordnen, which reads it to choose between
    // window height and screen height. auswahlZeigen runs last, since it needs the finished
    // controls.
    setWindowState(windowState() | Qt::WindowMaximized);
    ElementPanelAnordnen();
    auswahlZeigen();
}

TReportDesignerForm::~TReportDesignerForm() = default;

void TReportDesignerForm::bauen() {
    // Three areas lie below each other: m_oben for bars, m_mitte for the work area, which takes
    // the spare height, and m_unten for a font bar moved down. They must exist before
    // leistenBauen, which puts its bars into them. The menu and bar handlers may name
    // DesignSurface1 although it is created later, as they reach it through this and run only on
    // user action.
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);
    menuesBauen();
    haupt->setMenuBar(MainMenu1);
    m_oben = new QVBoxLayout;
    m_oben->setSpacing(0);
    haupt->addLayout(m_oben);
    m_mitte = new QHBoxLayout;
    m_mitte->setSpacing(0);
    haupt->addLayout(m_mitte, 1);
    m_unten = new QVBoxLayout;
    m_unten->setSpacing(0);
    haupt->addLayout(m_unten);

    leistenBauen();

    DesignSurface1 = new TDesignSurface(*QRepDesigner1, this);
    DesignScrollBox = new QScrollArea(this);
    DesignScrollBox->setObjectName(QStringLiteral("DesignScrollBox"));
    DesignScrollBox->setWidget(DesignSurface1);
    DesignScrollBox->setBackgroundRole(QPalette::Dark);
    auto* rechts = new QSplitter(Qt::Vertical, this);
    DatenfelderListe = new TFeldListe(rechts);
    DatenfelderListe->setObjectName(QStringLiteral("DatenfelderListe"));
    DatenfelderListe->setHeaderLabel(QStringLiteral("Datenfelder"));
    DatenfelderListe->setDragEnabled(true);
    DatenfelderListe->setDragDropMode(QAbstractItemView::DragOnly);
    PropertyTable = neueTabelle(rechts, "PropertyTable");
    rechts->addWidget(DatenfelderListe);
    rechts->addWidget(PropertyTable);
    auto* teilung = new QSplitter(Qt::Horizontal, this);
    teilung->setObjectName(QStringLiteral("DesignSplitter"));
    teilung->addWidget(DesignScrollBox);
    teilung->addWidget(rechts);
    // Only the design area has a stretch factor, so a wider window gives its extra width to the
    // surface and the right column keeps its size.
    teilung->setStretchFactor(0, 1);
    teilung->setSizes({700, 260});
    m_mitte->addWidget(teilung, 1);

    // Status line: zoom, element chooser, position.
    StatusBar1 = new QWidget(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto* sl = new QHBoxLayout(StatusBar1);
    sl->setContentsMargins(4, 2, 4, 2);
    auto knopf = [&](const char* name, const QString& t, std::function<void()> f) {
        auto* b = new QToolButton(StatusBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(t);
        connect(b, &QToolButton::clicked, this, f);
        sl->addWidget(b);
    };
    knopf("ZoomGroesserBtn", QStringLiteral("Größer"), [this] { mZoom(1); });
    knopf("ZoomKleinerBtn", QStringLiteral("Kleiner"), [this] { mZoom(-1); });
    knopf("Zoom100Btn", QStringLiteral("100%"), [this] { mZoom(0); });
    auto* chooser = new TElementChooser(StatusBar1);
    chooser->Namen = [this] { return QRepDesigner1->Elementnamen(); };
    ElementChooser = chooser;
    ElementChooser->setObjectName(QStringLiteral("ElementChooser"));
    ElementChooser->setMinimumWidth(220);
    sl->addWidget(ElementChooser);
    PositionLabel = new QLabel(StatusBar1);
    PositionLabel->setObjectName(QStringLiteral("PositionLabel"));
    // A QLabel has no signal for a double click; eventFilter picks it up and moves to the property
    // table.
    PositionLabel->installEventFilter(this);
    sl->addWidget(PositionLabel, 1);
    // Added after m_unten, so the status line stays at the very bottom even when the font bar is
    // moved down.
    haupt->addWidget(StatusBar1);

    // textActivated is emitted for a choice by the user only. The index that auswahlZeigen sets
    // therefore does not select the element a second time.
    connect(ElementChooser, &QComboBox::textActivated, this, [this](const QString& t) {
        if (TReportElement* e = QRepDesigner1->ElementNamens(t)) QRepDesigner1->Waehle(e);
    });
    connect(QRepDesigner1, &TQRepDesigner::AuswahlGeaendert, this, &TReportDesignerForm::auswahlZeigen);
    // A change made outside the table, such as dragging on the surface, refreshes the rows. During
    // a write from the table m_fuellt is set and the refill is skipped, as it would replace the
    // cell being written.
    connect(QRepDesigner1, &TQRepDesigner::Geaendert, this, [this] {
        if (!m_fuellt) eigenschaftenFuellen();
    });
    // The list is looked up when the signal arrives, so the handler works with the rows last
    // stored by eigenschaftenFuellen.
    connect(PropertyTable, &QTableWidget::cellChanged, this,
            [this](int row, int) { tabelleUebernehmen(PropertyTable, m_eigenschaften, row, m_fuellt); });
    connect(DesignSurface1, &TDesignSurface::ZoomWunsch, this, &TReportDesignerForm::mZoom);
    // setChecked moves the check mark back to the select button, and the exclusive group clears
    // the tool's mark. It does not emit pressed, so the surface is not told to change its tool
    // again.
    connect(DesignSurface1, &TDesignSurface::WerkzeugFertig, this,
            [this] { ElementButtons.front()->setChecked(true); });
    connect(DesignSurface1, &TDesignSurface::EigenschaftenBearbeiten, this, [this] {
        PropertyTable->setFocus();
        if (PropertyTable->rowCount() > 0) PropertyTable->setCurrentCell(0, 1);
    });
    // Editing starts after an element is inserted: its text in the editor line.
    connect(DesignSurface1, &TDesignSurface::Eingefuegt, this, [this](TReportElement*) {
        ElementTextEdit->setFocus();
        ElementTextEdit->selectAll();
    });
    // Horizontal scrolling: the band name strips scroll with the surface, nothing else to follow.
}

void TReportDesignerForm::menuesBauen() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // With a parent menu it makes a submenu, with null an entry in the menu bar. The object name
    // is set so that the menu can be found by name.
    auto menue = [&](QMenu* in, const char* name, const QString& t) {
        QMenu* m = in ? in->addMenu(t) : MainMenu1->addMenu(t);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto eintrag = [&](QMenu* m, const char* name, const QString& t, std::function<void()> f,
                       const QKeySequence& k = {}) {
        QAction* a = m->addAction(t);
        a->setObjectName(QString::fromLatin1(name));
        if (!k.isEmpty()) a->setShortcut(k);
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    TQRepDesigner* d = QRepDesigner1;
    DateiMenu = menue(nullptr, "DateiMenu", QStringLiteral("&Datei"));
    NeuItem = eintrag(DateiMenu, "NeuItem", QStringLiteral("&Neu"), [this] { mNeu(); });
    LadenItem = eintrag(DateiMenu, "LadenItem", QStringLiteral("&Laden"), [this] { mLaden(); });
    SpeichernItem = eintrag(
        DateiMenu, "SpeichernItem", QStringLiteral("&Speichern"), [this] { mSpeichern(); },
        QKeySequence::Save);
    SpeichernUnterItem = eintrag(DateiMenu, "SpeichernUnterItem", QStringLiteral("Speichern &unter..."),
                                 [this] { mSpeichernUnter(); });
    DateiMenu->addSeparator();
    VorschauItem = eintrag(DateiMenu, "VorschauItem", QStringLiteral("&Vorschau"), [this] { mVorschau(); });
    DruckenItem = eintrag(DateiMenu, "DruckenItem", QStringLiteral("&Drucken"), [this] { mDrucken(); });
    DruckereinrichtungItem = eintrag(DateiMenu, "DruckereinrichtungItem",
                                     QStringLiteral("Druckereinrichtung"), [this] { mDruckereinrichtung(); });
    DateiMenu->addSeparator();
    EndeItem = eintrag(DateiMenu, "EndeItem", QStringLiteral("&Ende"), [this] { close(); });

    BearbeitenMenu = menue(nullptr, "BearbeitenMenu", QStringLiteral("&Bearbeiten"));
    RueckgaengigItem = eintrag(BearbeitenMenu, "RueckgaengigItem", QStringLiteral("Rückgängig machen"),
                               [d] { d->Rueckgaengig(); });
    RueckgaengigItem->setVisible(false);
    // Undo stays on its key while its menu entry is hidden.
    auto* undoTaste = new QAction(this);
    undoTaste->setShortcut(QKeySequence::Undo);
    connect(undoTaste, &QAction::triggered, d, &TQRepDesigner::Rueckgaengig);
    // The action has to belong to the window for its shortcut to work. A second action is needed
    // because Qt disables a hidden one together with its shortcut.
    addAction(undoTaste);
    AusschneidenItem = eintrag(
        BearbeitenMenu, "AusschneidenItem", QStringLiteral("Ausschneiden"), [d] { d->Ausschneiden(); },
        QKeySequence::Cut);
    KopierenItem = eintrag(
        BearbeitenMenu, "KopierenItem", QStringLiteral("Kopieren"), [d] { d->Kopieren(); },
        QKeySequence::Copy);
    EinfuegenItem = eintrag(
        BearbeitenMenu, "EinfuegenItem", QStringLiteral("Einfügen"), [d] { d->Einfuegen(); },
        QKeySequence::Paste);
    LoeschenItem = eintrag(BearbeitenMenu, "LoeschenItem", QStringLiteral("Löschen"), [d] { d->Loeschen(); });
    BearbeitenMenu->addSeparator();
    QMenu* ausr = menue(BearbeitenMenu, "AusrichtenMenu", QStringLiteral("&Ausrichten"));
    eintrag(ausr, "AusrLinksItem", QStringLiteral("&Links"), [d] { d->Ausrichten(TAusrichtung::Links); });
    eintrag(ausr, "AusrRechtsItem", QStringLiteral("&Rechts"), [d] { d->Ausrichten(TAusrichtung::Rechts); });
    eintrag(ausr, "AusrObenItem", QStringLiteral("&Oben"), [d] { d->Ausrichten(TAusrichtung::Oben); });
    eintrag(ausr, "AusrUntenItem", QStringLiteral("&Unten"), [d] { d->Ausrichten(TAusrichtung::Unten); });
    QMenu* zentr = menue(BearbeitenMenu, "ZentrierenMenu", QStringLiteral("&Zentrieren"));
    eintrag(zentr, "ZentrHorItem", QStringLiteral("&Horizontal"), [d] { d->Zentrieren(Qt::Horizontal); });
    eintrag(zentr, "ZentrVertItem", QStringLiteral("&Vertikal"), [d] { d->Zentrieren(Qt::Vertical); });
    QMenu* zband = menue(BearbeitenMenu, "ZentrBandMenu", QStringLiteral("Zen&trieren auf Band"));
    eintrag(zband, "ZentrBandHorItem", QStringLiteral("&Horizontal"),
            [d] { d->ZentrierenAufBand(Qt::Horizontal); });
    eintrag(zband, "ZentrBandVertItem", QStringLiteral("&Vertikal"),
            [d] { d->ZentrierenAufBand(Qt::Vertical); });
    QMenu* abst = menue(BearbeitenMenu, "AbstandMenu", QStringLiteral("&Gleicher Abstand"));
    eintrag(abst, "AbstandHorItem", QStringLiteral("&Horizontal"),
            [d] { d->GleicherAbstand(Qt::Horizontal); });
    eintrag(abst, "AbstandVertItem", QStringLiteral("&Vertikal"), [d] { d->GleicherAbstand(Qt::Vertical); });
    BearbeitenMenu->addSeparator();
    eintrag(BearbeitenMenu, "NachHintenItem", QStringLiteral("nach &hinten schicken"),
            [d] { d->NachHinten(); });
    eintrag(BearbeitenMenu, "NachVorneItem", QStringLiteral("nach &vorne bringen"), [d] { d->NachVorne(); });

    AnsichtMenu = menue(nullptr, "AnsichtMenu", QStringLiteral("&Ansicht"));
    // Entries that show or hide a part of the window. They start checked because the parts start
    // visible. The handlers hang on triggered, not toggled, so a setChecked from the popup menus
    // only corrects the mark and does not call back.
    auto haken = [&](const char* name, const QString& t, std::function<void(bool)> f) {
        QAction* a = AnsichtMenu->addAction(t);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    WerkzeugleisteItem = haken("WerkzeugleisteItem", QStringLiteral("Werkzeugleiste"),
                               [this](bool b) { ToolBar1->setVisible(b); });
    SchriftWerkzeugleisteItem =
        haken("SchriftWerkzeugleisteItem", QStringLiteral("Schrift-Werkzeugleiste"), [this](bool b) {
            if (b) fontBarSetzen(true); // back to the top edge
            FontBar->setVisible(b);
            FontBarSichtbar->setChecked(b);
        });
    ElementWerkzeugleisteItem =
        haken("ElementWerkzeugleisteItem", QStringLiteral("Element-Werkzeugleiste"), [this](bool b) {
            // Switching the panel on again also puts it back to the top, wherever it was before;
            // the mark in its own popup is kept in step.
            if (b) ElementPanelSetzen(true);
            ElementPanel->setVisible(b);
            ElementPanelSichtbar->setChecked(b);
        });
    StatuszeileItem = haken("StatuszeileItem", QStringLiteral("Statuszeile"),
                            [this](bool b) { StatusBar1->setVisible(b); });
    DatenfelderItem = haken("DatenfelderItem", QStringLiteral("Datenfelder"),
                            [this](bool b) { DatenfelderListe->setVisible(b); });
    QMenu* zoom = menue(AnsichtMenu, "ZoomfaktorMenu", QStringLiteral("Zoomfaktor"));
    NormalgroesseItem = eintrag(
        zoom, "NormalgroesseItem", QStringLiteral("Normalgröße"), [this] { mZoom(0); },
        QKeySequence(Qt::CTRL | Qt::Key_0));
    VergroessernItem = eintrag(
        zoom, "VergroessernItem", QStringLiteral("Vergrößern"), [this] { mZoom(1); },
        QKeySequence(Qt::CTRL | Qt::Key_Plus));
    VerkleinernItem = eintrag(
        zoom, "VerkleinernItem", QStringLiteral("Verkleinern"), [this] { mZoom(-1); },
        QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // The three band entries choose one of the exclusive views of the surface; the last of them
    // returns to the normal one.
    BaenderRotierenItem =
        eintrag(AnsichtMenu, "BaenderRotierenItem", QStringLiteral("Bänder rotieren"),
                [this] { DesignSurface1->SetBandAnsicht(TDesignSurface::TBandAnsicht::Rotiert); });
    BaenderVersteckenItem =
        eintrag(AnsichtMenu, "BaenderVersteckenItem", QStringLiteral("Bänder verstecken"),
                [this] { DesignSurface1->SetBandAnsicht(TDesignSurface::TBandAnsicht::Versteckt); });
    BaenderZuruecksetzenItem =
        eintrag(AnsichtMenu, "BaenderZuruecksetzenItem", QStringLiteral("Bänder zurücksetzen"),
                [this] { DesignSurface1->SetBandAnsicht(TDesignSurface::TBandAnsicht::Normal); });
    AnsichtMenu->addSeparator();
    AnsichtOptionenItem = eintrag(AnsichtMenu, "AnsichtOptionenItem", QStringLiteral("&Optionen"),
                                  [this] { mAnsichtOptionen(); });
    connect(AnsichtMenu, &QMenu::aboutToShow, this, [this] {
        // The mark is taken from the list itself each time the menu opens, so it also fits when
        // the list has become visible or hidden in some other way.
        DatenfelderItem->setChecked(DatenfelderListe->isVisible());
        DatenfelderListe->setVisible(DatenfelderItem->isChecked());
    });

    ReportMenu = menue(nullptr, "ReportMenu", QStringLiteral("&Report"));
    ReportOptionenItem =
        eintrag(ReportMenu, "ReportOptionenItem", QStringLiteral("&Optionen"), [this] { mReportOptionen(); });
    DatenbankenItem =
        eintrag(ReportMenu, "DatenbankenItem", QStringLiteral("&Datenbanken..."), [this] { mDatenbanken(); });

    HilfeMenu = menue(nullptr, "HilfeMenu", QStringLiteral("&Hilfe"));
    HilfeItem = eintrag(
        HilfeMenu, "HilfeItem", QStringLiteral("&Hilfe"),
        [this] {
            // The link is read from the ini file on each call, so a changed entry takes effect
            // without reopening the window. This page is opened directly, whereas the two manuals
            // go through mHandbuch, which checks first whether the link can be reached.
            OpenUrlInBrowser(TIniFile(TarvionIniDatei())
                                 .ReadString(sDesignerSektion, QStringLiteral("HilfeLink"), kHilfe));
        },
        QKeySequence(Qt::Key_F1));
    GrundlagenItem =
        eintrag(HilfeMenu, "GrundlagenItem", QStringLiteral("Berichtsdesigner-Grundlagen"), [this] {
            mHandbuch(TIniFile(TarvionIniDatei())
                          .ReadString(sDesignerSektion, QStringLiteral("GrundlagenLink"), kGrundlagen));
        });
    HandbuchItem = eintrag(HilfeMenu, "HandbuchItem", QStringLiteral("Berichtsdesigner-Handbuch"), [this] {
        mHandbuch(TIniFile(TarvionIniDatei())
                      .ReadString(sDesignerSektion, QStringLiteral("HandbuchLink"), kHandbuch));
    });
    InformationItem = eintrag(HilfeMenu, "InformationItem", QStringLiteral("Information"), [] {
        mMeldung(QStringLiteral("Tarvion Berichtsdesigner\rVorlagenformat: XML, Maße in Millimetern\rQt %1")
                     .arg(QString::fromLatin1(qVersion())),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    });
}

void TReportDesignerForm::leistenBauen() {
    // Builds the three bars: commands, font and elements. It runs after menuesBauen and, in its
    // handlers, uses menu entries made there to keep check marks equal.
    TQRepDesigner* d = QRepDesigner1;
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto werkzeug = [&](QToolBar* bar, const char* name, const QString& t, const QString& hint,
                        std::function<void()> f) {
        QAction* a = bar->addAction(t);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        // The button by the same name, for a click on it.
        if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(QString::fromLatin1(name));
        // An empty function means that the caller connects the action itself, as stil does because
        // it needs the checked state.
        if (f) connect(a, &QAction::triggered, this, f);
        return a;
    };
    werkzeug(ToolBar1, "PrintBtn", QStringLiteral("Drucken"), QStringLiteral("Drucken"),
             [this] { mDrucken(); });
    werkzeug(ToolBar1, "PreviewBtn", QStringLiteral("Vorschau"), QStringLiteral("Vorschau"),
             [this] { mVorschau(); });
    werkzeug(ToolBar1, "SaveBtn", QStringLiteral("Speichern"), QStringLiteral("Speichern"),
             [this] { mSpeichern(); });
    werkzeug(ToolBar1, "LoadBtn", QStringLiteral("Laden"), QStringLiteral("Laden"), [this] { mLaden(); });
    werkzeug(ToolBar1, "NewBtn", QStringLiteral("Neu"), QStringLiteral("Neu"), [this] { mNeu(); });
    ToolBar1->addSeparator();
    werkzeug(ToolBar1, "CutBtn", QStringLiteral("✂"), QStringLiteral("Ausschneiden"),
             [d] { d->Ausschneiden(); });
    werkzeug(ToolBar1, "CopyBtn", QStringLiteral("Kop."), QStringLiteral("Kopieren"), [d] { d->Kopieren(); });
    werkzeug(ToolBar1, "PasteBtn", QStringLiteral("Einf."), QStringLiteral("Einfügen"),
             [d] { d->Einfuegen(); });
    ToolBar1->addSeparator();
    werkzeug(ToolBar1, "AlignLeftBtn", QStringLiteral("⇤"), QStringLiteral("Links ausrichten"),
             [d] { d->Ausrichten(TAusrichtung::Links); });
    werkzeug(ToolBar1, "AlignRightBtn", QStringLiteral("⇥"), QStringLiteral("Rechts ausrichten"),
             [d] { d->Ausrichten(TAusrichtung::Rechts); });
    werkzeug(ToolBar1, "AlignTopBtn", QStringLiteral("⤒"), QStringLiteral("Oben ausrichten"),
             [d] { d->Ausrichten(TAusrichtung::Oben); });
    werkzeug(ToolBar1, "AlignBottomBtn", QStringLiteral("⤓"), QStringLiteral("Unten ausrichten"),
             [d] { d->Ausrichten(TAusrichtung::Unten); });
    ToolBar1->addSeparator();
    werkzeug(ToolBar1, "ExitBtn", QStringLiteral("Reportdesigner verlassen"),
             QStringLiteral("Reportdesigner verlassen"), [this] { close(); });
    m_oben->addWidget(ToolBar1);

    // Font bar.
    FontBar = new QToolBar(this);
    FontBar->setObjectName(QStringLiteral("FontBar"));
    // A checkable style button. The new state of the button is applied to the whole selection, so
    // bold on a mixed selection makes everything bold instead of flipping each element. Connecting
    // to triggered means that the marks set by auswahlZeigen change no element.
    auto stil = [&](const char* name, const QString& t, const QString& hint,
                    std::function<void(TReportElement&, bool)> f) {
        QAction* a = werkzeug(FontBar, name, t, hint, {});
        a->setCheckable(true);
        connect(a, &QAction::triggered, this,
                [this, f](bool b) { schriftAnwenden([&](TReportElement& e) { f(e, b); }); });
        return a;
    };
    QAction* fett = stil("BoldBtn", QStringLiteral("F"), QStringLiteral("Fett"),
                         [](TReportElement& e, bool b) { e.font.bold = b; });
    QAction* kursiv = stil("ItalicBtn", QStringLiteral("K"), QStringLiteral("Kursiv"),
                           [](TReportElement& e, bool b) { e.font.italic = b; });
    QAction* unter = stil("UnderlineBtn", QStringLiteral("U"), QStringLiteral("Unterstrichen"),
                          [](TReportElement& e, bool b) { e.font.underline = b; });
    // One QFont is reused for the three button faces, so each attribute is switched off before the
    // next is set; otherwise the underlined button would be bold and italic as well.
    QFont f = FontBar->font();
    f.setBold(true);
    fett->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    kursiv->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    unter->setFont(f);
    FontBar->addSeparator();
    werkzeug(FontBar, "AlignTextLeftBtn", QStringLiteral("≡←"), QStringLiteral("Linksbündig"),
             [this] { schriftAnwenden([](TReportElement& e) { e.alignment = Qt::AlignLeft; }); });
    werkzeug(FontBar, "AlignTextCenterBtn", QStringLiteral("≡"), QStringLiteral("Zentriert"),
             [this] { schriftAnwenden([](TReportElement& e) { e.alignment = Qt::AlignHCenter; }); });
    werkzeug(FontBar, "AlignTextRightBtn", QStringLiteral("→≡"), QStringLiteral("Rechtsbündig"),
             [this] { schriftAnwenden([](TReportElement& e) { e.alignment = Qt::AlignRight; }); });
    werkzeug(FontBar, "FrameBtn", QStringLiteral("□"), QStringLiteral("Rahmen"), [this] {
        schriftAnwenden([](TReportElement& e) {
            // Decided for each element by itself: if it has a line on any side, all four go,
            // otherwise all four come. An element framed only on the left therefore loses that
            // line first, and a second click gives it the full frame.
            const bool an = !e.frame.any();
            e.frame.left = e.frame.top = e.frame.right = e.frame.bottom = an;
        });
    });
    werkzeug(FontBar, "FontColorBtn", QStringLiteral("A▾"), QStringLiteral("Schriftfarbe"), [this] {
        // The first selected element supplies the starting colour, so an empty selection must
        // leave before front() is called.
        if (QRepDesigner1->Auswahl().isEmpty()) return;
        const QColor c = QColorDialog::getColor(QRepDesigner1->Auswahl().front()->color, this);
        // A cancelled colour dialog returns an invalid colour, and then nothing is changed or
        // remembered.
        if (c.isValid()) schriftAnwenden([c](TReportElement& e) { e.color = c; });
    });
    FontBar->addSeparator();
    ElementTypLabel = new QLabel(FontBar);
    ElementTypLabel->setObjectName(QStringLiteral("ElementTypLabel"));
    ElementTypLabel->setMinimumWidth(90);
    FontBar->addWidget(ElementTypLabel);
    ElementTextEdit = new QLineEdit(FontBar);
    ElementTextEdit->setObjectName(QStringLiteral("ElementTextEdit"));
    ElementTextEdit->setMinimumWidth(200);
    FontBar->addWidget(ElementTextEdit);
    // editingFinished comes with Return and also when the line loses the focus. The comparison
    // with the stored text keeps merely passing through the line from calling Merken and
    // Aenderung. Kinds without an editor text are left out through the null pointer.
    connect(ElementTextEdit, &QLineEdit::editingFinished, this, [this] {
        const auto& a = QRepDesigner1->Auswahl();
        if (a.size() != 1) return;
        QString* t = editorText(*a.front());
        if (!t || *t == ElementTextEdit->text()) return;
        QRepDesigner1->Merken();
        *t = ElementTextEdit->text();
        QRepDesigner1->Aenderung();
    });
    FontNameCombo = new QFontComboBox(FontBar);
    FontNameCombo->setObjectName(QStringLiteral("FontNameCombo"));
    FontBar->addWidget(FontNameCombo);
    connect(FontNameCombo, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        // currentFontChanged is also emitted when auswahlZeigen sets the font of a newly selected
        // element; without this test that display would count as an edit.
        if (m_fuellt) return;
        schriftAnwenden([&](TReportElement& e) { e.font.family = f.family(); });
    });
    FontSizeCombo = new QComboBox(FontBar);
    FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
    FontSizeCombo->setEditable(true);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24})
        FontSizeCombo->addItem(QString::number(s));
    FontBar->addWidget(FontSizeCombo);
    // The listed sizes are suggestions, as the box is editable: "10,5" is accepted through
    // leseZahl. Unreadable text and sizes below 1 are ignored without a message, and v is used
    // only after leseZahl has succeeded.
    connect(FontSizeCombo, &QComboBox::textActivated, this, [this](const QString& t) {
        double v;
        if (m_fuellt || !leseZahl(t, v) || v < 1) return;
        schriftAnwenden([v](TReportElement& e) { e.font.size = v; });
    });
    FontBar->setContextMenuPolicy(Qt::CustomContextMenu);
    FontBarPopup = new QMenu(this);
    FontBarPopup->setObjectName(QStringLiteral("FontBarPopup"));
    FontBarOben = FontBarPopup->addAction(QStringLiteral("Oben"));
    FontBarUnten = FontBarPopup->addAction(QStringLiteral("Unten"));
    FontBarSichtbar = FontBarPopup->addAction(QStringLiteral("Sichtbar"));
    FontBarSichtbar->setCheckable(true);
    FontBarSichtbar->setChecked(true);
    connect(FontBarOben, &QAction::triggered, this, [this] { fontBarSetzen(true); });
    connect(FontBarUnten, &QAction::triggered, this, [this] { fontBarSetzen(false); });
    // The popup entry and the entry in the view menu show the same state, so the one that was
    // clicked corrects the other.
    connect(FontBarSichtbar, &QAction::triggered, this, [this](bool b) {
        FontBar->setVisible(b);
        SchriftWerkzeugleisteItem->setChecked(b);
    });
    connect(FontBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FontBarPopup->popup(FontBar->mapToGlobal(p)); });
    m_oben->addWidget(FontBar);

    // Element panel: one button per element kind, placed by hand (top or left).
    ElementPanel = new QWidget(this);
    ElementPanel->setObjectName(QStringLiteral("ElementPanel"));
    ElementPanel->setAutoFillBackground(true);
    // The exclusive group keeps exactly one tool button checked once the first is set.
    ElementGroup = new QButtonGroup(this);
    ElementGroup->setExclusive(true);
    for (const TKnopf& k : kKnoepfe) {
        auto* b = new QToolButton(ElementPanel);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setText(QString::fromUtf8(k.glyphe));
        b->setToolTip(QString::fromUtf8(k.hint));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(27, 27);
        ElementGroup->addButton(b);
        ElementButtons << b;
        // The number is copied for the handler, which runs long after the loop has ended.
        const int w = k.werkzeug;
        const bool daten = k.daten;
        connect(b, &QToolButton::pressed, this, [this, w, daten] {
            // Shift held: several elements of the kind in a row.
            const bool mehrfach = QApplication::keyboardModifiers() & Qt::ShiftModifier;
            // Undoes the numbering of kKnoepfe: -1 clears the element tool, which leaves selecting
            // and moving; 100 and above is a band kind plus 100; the rest are element kinds. Band
            // numbers must be tested before the element branch, or they would be cast to an
            // element kind that does not exist.
            if (w < 0) {
                DesignSurface1->SetElementWerkzeug(std::nullopt);
            } else if (w >= 100) {
                TBandKind kind = static_cast<TBandKind>(w - 100);
                // A detail band prints the records of a dataset. In a report without datasets the
                // band button therefore inserts a title band instead.
                if (kind == TBandKind::Detail && QRepDesigner1->Report().datasets.empty())
                    kind = TBandKind::Title;
                DesignSurface1->SetBandWerkzeug(kind, mehrfach);
            } else {
                DesignSurface1->SetElementWerkzeug(static_cast<TElementKind>(w), mehrfach);
            }
            Q_UNUSED(daten);
        });
    }
    // Marks the select tool at the start. No pressed signal results, which matters because the
    // surface has not been created yet at this point.
    ElementButtons.front()->setChecked(true);
    ElementPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    ElementPanelPopup = new QMenu(this);
    ElementPanelPopup->setObjectName(QStringLiteral("ElementPanelPopup"));
    ElementPanelOben = ElementPanelPopup->addAction(QStringLiteral("Oben"));
    ElementPanelLinks = ElementPanelPopup->addAction(QStringLiteral("Links"));
    ElementPanelSichtbar = ElementPanelPopup->addAction(QStringLiteral("Sichtbar"));
    for (QAction* a : {ElementPanelOben, ElementPanelLinks, ElementPanelSichtbar})
        a->setCheckable(true);
    ElementPanelSichtbar->setChecked(true);
    connect(ElementPanelOben, &QAction::triggered, this, [this] { ElementPanelSetzen(true); });
    connect(ElementPanelLinks, &QAction::triggered, this, [this] { ElementPanelSetzen(false); });
    connect(ElementPanelSichtbar, &QAction::triggered, this, [this](bool b) {
        ElementPanel->setVisible(b);
        ElementWerkzeugleisteItem->setChecked(b);
    });
    connect(ElementPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ElementPanelPopup->popup(ElementPanel->mapToGlobal(p)); });
}

bool TReportDesignerForm::ElementPanelNachOben(int sichtbareKnoepfe, bool maximiert, int fensterHoehe,
                                               int bildschirmHoehe) {
    // Estimates the height of the panel standing at the left. With the 15 buttons of kKnoepfe it
    // needs 20 + 29 * 15 = 455 pixels, and 120 more are allowed for the other parts, which makes
    // 575. A height of 574 puts the panel on top, 575 leaves it at the left. When maximised the
    // screen height counts instead of the window height.
    const int noetig = 20 + 29 * sichtbareKnoepfe;
    return maximiert ? bildschirmHoehe < noetig + 120 : fensterHoehe < noetig + 120;
}

void TReportDesignerForm::ElementPanelAnordnen() {
    // Picks the place of the panel from the room available. isHidden is asked rather than
    // isVisible, because before the window is first shown none of the buttons is visible, while
    // only those hidden on purpose are hidden.
    int sichtbar = 0;
    for (QToolButton* b : ElementButtons)
        if (!b->isHidden()) ++sichtbar;
    // Without a screen for the window the primary one is used; if there is none either, the height
    // is 0 and a maximised window gets the panel on top.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const bool max = windowState() & Qt::WindowMaximized;
    ElementPanelSetzen(
        ElementPanelNachOben(sichtbar, max, height(), s ? s->availableGeometry().height() : 0));
}

void TReportDesignerForm::ElementPanelSetzen(bool oben) {
    // Moves the panel between the top and the left edge and lays out its buttons by hand. It is
    // taken out of both layouts first, since it may be in either of them and removing a widget
    // that is not there does nothing.
    m_panelOben = oben;
    m_oben->removeWidget(ElementPanel);
    m_mitte->removeWidget(ElementPanel);
    int i = 0;
    for (QToolButton* b : ElementButtons) {
        // Hidden buttons take no place: i counts only those shown, so the row closes up without
        // gaps.
        if (b->isHidden()) continue;
        // The buttons are 27 pixels square and stand 29 apart in a row and 28 apart in a column.
        // The third shown button, i = 2, lies at x = 66 on top and at y = 64 on the left.
        if (oben)
            b->move(8 + 29 * i, 6);
        else
            b->move(6, 8 + 28 * i);
        ++i;
    }
    if (oben) {
        // setFixedSize raises the minimum width to the maximum too, so the next line must bring it
        // down to what the buttons need, which is 16 + 29 * 15 = 451 for all 15. Without that the
        // panel would force the window to an enormous width.
        ElementPanel->setFixedSize(QWIDGETSIZE_MAX, 38);
        ElementPanel->setMinimumWidth(16 + 29 * i);
        m_oben->addWidget(ElementPanel);
    } else {
        // Both limits are set anew, as the 38 pixels of height from the top position would
        // otherwise still hold.
        ElementPanel->setMinimumSize(39, 16 + 28 * i);
        ElementPanel->setMaximumSize(39, QWIDGETSIZE_MAX);
        // Index 0 puts the panel left of the splitter.
        m_mitte->insertWidget(0, ElementPanel);
    }
    ElementPanelOben->setChecked(oben);
    ElementPanelLinks->setChecked(!oben);
}

void TReportDesignerForm::fontBarSetzen(bool oben) {
    // Moves the font bar to the top or the bottom edge. It always ends up visible, whatever it was
    // before, so both check marks are set to match.
    m_oben->removeWidget(FontBar);
    m_unten->removeWidget(FontBar);
    // Position 1 is directly below ToolBar1, which was added first, and so above an element panel
    // lying on top.
    if (oben)
        m_oben->insertWidget(1, FontBar);
    else
        m_unten->addWidget(FontBar); // above the status line
    FontBar->setVisible(true);
    FontBarSichtbar->setChecked(true);
    SchriftWerkzeugleisteItem->setChecked(true);
}

void TReportDesignerForm::schriftAnwenden(const std::function<void(TReportElement&)>& f) {
    // Applies one change to the whole selection. Merken runs once before the loop and Aenderung
    // once after it, so several elements count as one change; an empty selection triggers neither.
    if (QRepDesigner1->Auswahl().isEmpty()) return;
    QRepDesigner1->Merken();
    for (TReportElement* e : QRepDesigner1->Auswahl())
        f(*e);
    QRepDesigner1->Aenderung();
}

// ---- selection display -----------------------------------------------------------------------------

void TReportDesignerForm::auswahlZeigen() {
    // Shows the selection in the editor line, the font controls, the position and the chooser. The
    // details need exactly one element; with none or several, e is null and the controls are
    // emptied, and for several the position label gives their number.
    const auto& a = QRepDesigner1->Auswahl();
    TReportElement* e = a.size() == 1 ? a.front() : nullptr;
    // Must be up before the font box is set, because that emits currentFontChanged, whose handler
    // would write the font into the element.
    m_fuellt = true;
    ElementTypLabel->setText(e ? artText(e->kind) : QString());
    QString* t = e ? editorText(*e) : nullptr;
    ElementTextEdit->setText(t ? *t : QString());
    ElementTextEdit->setEnabled(t != nullptr);
    if (e) {
        FontNameCombo->setCurrentFont(QRepDesigner1->Report().ElementFont(*e));
        // An element size of 0 or less shows the font size of the report, as such an element has
        // no size of its own.
        FontSizeCombo->setEditText(zahl(e->font.size > 0 ? e->font.size : QRepDesigner1->Report().fontSize));
        // The style actions are not kept as members, so they are found by the names given in
        // leistenBauen; renaming one there means changing it here too.
        for (QAction* x : FontBar->actions()) {
            if (x->objectName() == QLatin1String("BoldBtn")) x->setChecked(e->font.bold);
            if (x->objectName() == QLatin1String("ItalicBtn")) x->setChecked(e->font.italic);
            if (x->objectName() == QLatin1String("UnderlineBtn")) x->setChecked(e->font.underline);
        }
        PositionLabel->setText(QStringLiteral("Links: %1  Oben: %2  Breite: %3  Höhe: %4 mm")
                                   .arg(zahl(e->left), zahl(e->top), zahl(e->width), zahl(e->height)));
    } else {
        FontNameCombo->setCurrentIndex(-1);
        FontSizeCombo->setEditText(QString());
        PositionLabel->setText(a.size() > 1 ? QStringLiteral("%1 Elemente gewählt").arg(a.size())
                                            : QString());
    }
    m_fuellt = false;
    // The chooser shows the selected element.
    auto* c = static_cast<TElementChooser*>(ElementChooser);
    c->fuellen();
    // The refill kept the old text, so the entry is set afterwards to the selected element, or to
    // none.
    c->setCurrentIndex(e ? c->findText(QRepDesigner1->Anzeigename(e)) : -1);
    eigenschaftenFuellen();
}

void TReportDesignerForm::eigenschaftenFuellen() {
    // Chooses whose rows are shown: the single selected element, or the current band when no
    // element is selected, or none for several elements. The stored list is replaced before the
    // table is filled, so that row numbers and list belong together when the next edit arrives.
    const auto& a = QRepDesigner1->Auswahl();
    if (a.size() == 1)
        m_eigenschaften = ElementEigenschaften(*QRepDesigner1, a.front());
    else if (a.isEmpty() && QRepDesigner1->AktBand())
        m_eigenschaften = BandEigenschaften(*QRepDesigner1, QRepDesigner1->AktBand());
    else
        m_eigenschaften.clear();
    tabelleFuellen(PropertyTable, m_eigenschaften, m_fuellt);
    // Repeated here because Geaendert leads to this method and not to auswahlZeigen; the numbers
    // thus follow an element whose place or size has changed.
    if (a.size() == 1)
        PositionLabel->setText(QStringLiteral("Links: %1  Oben: %2  Breite: %3  Höhe: %4 mm")
                                   .arg(zahl(a.front()->left), zahl(a.front()->top), zahl(a.front()->width),
                                        zahl(a.front()->height)));
}

bool TReportDesignerForm::eventFilter(QObject* o, QEvent* e) {
    if (o == PositionLabel && e->type() == QEvent::MouseButtonDblClick) {
        PropertyTable->setFocus();
        if (PropertyTable->rowCount() > 0) PropertyTable->setCurrentCell(0, 1);
        // The double click counts as handled and goes no further to the label.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- field list --------------------------------------------------------------------------------------

QStringList TReportDesignerForm::felderVon(const TReportDatasetDef& def) const {
    // Finds the field names of a dataset in one of two ways: a definition with SQL is asked
    // through a query of its own, one without is looked up by name in the program. Whatever cannot
    // be determined, including a failure with an exception, ends in an empty list, so the dataset
    // line stays in the tree without fields.
    const TReportContext& ctx = m_dialog->Context;
    try {
        if (!def.sql.isEmpty()) {
            if (!ctx.database || !ctx.database->Connected()) return {};
            // A transaction of its own keeps the inquiry apart from the program's work. It is read
            // only, sees committed data and does not wait for locks. The parameters must be set
            // before it is started.
            TIBTransaction tr(ctx.database);
            tr.Params = QStringList{QStringLiteral("read"), QStringLiteral("read_committed"),
                                    QStringLiteral("rec_version"), QStringLiteral("nowait")};
            tr.EnsureStarted();
            TIBQuery q(ctx.database, &tr);
            q.SetSQL(def.sql);
            // Only the output names are asked for; no records are fetched. The query is then
            // released before its transaction is rolled back.
            const QStringList l = q.OutputNames();
            q.Unprepare();
            tr.Rollback();
            return l;
        }
        TDataSet* ds = ctx.resolveDataset ? ctx.resolveDataset(def.name) : nullptr;
        if (!ds) return {};
        // An open dataset knows its fields. A closed one is not opened for this: if it is a
        // TIBQuery its output names serve, otherwise the list stays empty.
        if (ds->Active()) return ds->FieldNames();
        if (auto* q = dynamic_cast<TIBQuery*>(ds)) return q->OutputNames();
    } catch (const std::exception& e) {
        // A query that does not prepare shows no fields; the database dialog names the fault.
        qDebug("Berichtsfelder von %s: %s", qPrintable(def.name), e.what());
    }
    return {};
}

void TReportDesignerForm::mFelderAktualisieren() {
    // Rebuilds the tree from the datasets of the report. It has to be called after each step that
    // replaces them, as mNeu, mLaden, mDatenbanken and EditReport do, since no signal triggers it.
    DatenfelderListe->clear();
    for (const TReportDatasetDef& def : QRepDesigner1->Report().datasets) {
        auto* item = new QTreeWidgetItem(DatenfelderListe, {def.name});
        // Enabled only, so a dataset line can be neither selected nor dragged; its fields keep the
        // default flags and can.
        item->setFlags(Qt::ItemIsEnabled);
        for (const QString& f : felderVon(def)) // unsorted, as the dataset gives them
            new QTreeWidgetItem(item, {f});
        item->setExpanded(true);
    }
}

// ---- settings --------------------------------------------------------------------------------------

void TReportDesignerForm::einstellungenLesen() {
    try {
        const TIniFile ini(TarvionIniDatei());
        // The options are changed in place, and their present values are the defaults for entries
        // that are absent.
        TDesignerOptionen& o = QRepDesigner1->Optionen;
        o.Raster = ini.ReadFloat(sDesignerSektion, QStringLiteral("Raster"), o.Raster);
        // A value outside the range above 0 up to 50 is replaced and not clipped: 60 gives 4, not
        // 50. The keyboard step is handled alike with 1.
        if (o.Raster <= 0 || o.Raster > 50) o.Raster = 4;
        o.AmRaster = ini.ReadBool(sDesignerSektion, QStringLiteral("AmRasterAusrichten"), o.AmRaster);
        o.Tastenschritt = ini.ReadFloat(sDesignerSektion, QStringLiteral("Tastenschritt"), o.Tastenschritt);
        if (o.Tastenschritt <= 0 || o.Tastenschritt > 50) o.Tastenschritt = 1;
        o.BandNamen = ini.ReadBool(sDesignerSektion, QStringLiteral("BandnamenZeigen"), o.BandNamen);
        o.Rahmen = ini.ReadBool(sDesignerSektion, QStringLiteral("KomponentenrahmenZeigen"), o.Rahmen);
        OpenFileHistory.clear();
        // The entries are numbered from Datei1 to Datei5, newest first. Empty ones are skipped, so
        // a gap in the file closes up in the list.
        for (int i = 1; i <= kVerlaufMax; ++i) {
            const QString f = ini.ReadString(sDesignerSektion, QStringLiteral("Datei%1").arg(i), QString());
            if (!f.isEmpty()) OpenFileHistory << f;
        }
    } catch (...) {
        // Unreadable settings: the defaults.
        mServiceLogAusnahme(QStringLiteral("Einstellungen des Berichtsdesigners nicht gelesen"));
    }
}

void TReportDesignerForm::einstellungenSchreiben() {
    try {
        TIniFile ini(TarvionIniDatei());
        const TDesignerOptionen& o = QRepDesigner1->Optionen;
        ini.WriteFloat(sDesignerSektion, QStringLiteral("Raster"), o.Raster);
        ini.WriteBool(sDesignerSektion, QStringLiteral("AmRasterAusrichten"), o.AmRaster);
        ini.WriteFloat(sDesignerSektion, QStringLiteral("Tastenschritt"), o.Tastenschritt);
        ini.WriteBool(sDesignerSektion, QStringLiteral("BandnamenZeigen"), o.BandNamen);
        ini.WriteBool(sDesignerSektion, QStringLiteral("KomponentenrahmenZeigen"), o.Rahmen);
        // All five entries are written each time. value returns an empty text beyond the end of
        // the list, so with two files in the history Datei3 to Datei5 are emptied and old names do
        // not linger.
        for (int i = 1; i <= kVerlaufMax; ++i)
            ini.WriteString(sDesignerSektion, QStringLiteral("Datei%1").arg(i), OpenFileHistory.value(i - 1));
    } catch (...) {
        // A settings file that cannot be written keeps its old values.
        mServiceLogAusnahme(QStringLiteral("Einstellungen des Berichtsdesigners nicht gespeichert"));
    }
}

void TReportDesignerForm::verlaufMerken(const QString& datei) {
    // With a database field or a stream m_datei holds a caption and not a path, so it does not
    // belong in the file history.
    if (datei.isEmpty() || ActiveBlobField || ActiveStream) return;
    // Removing the name before it is put in front keeps it from appearing twice; a file used again
    // moves to the top. Beyond five the oldest drops out.
    OpenFileHistory.removeAll(datei);
    OpenFileHistory.prepend(datei);
    while (OpenFileHistory.size() > kVerlaufMax)
        OpenFileHistory.removeLast();
}

// ---- commands ----------------------------------------------------------------------------------------

QString TReportDesignerForm::ident() const {
    // Yields the name given to the engine along with a template. If the caption contains "Bericht:
    // ", the rest after its last occurrence counts, nine characters further on: "Vorlage, Bericht:
    // Rechnung" gives "Rechnung". Otherwise m_datei is taken as a path, and "/a/Liste.QR2" gives
    // "Liste.QR2".
    const int i = static_cast<int>(m_datei.lastIndexOf(QStringLiteral("Bericht: ")));
    return i >= 0 ? m_datei.mid(i + 9).trimmed() : QFileInfo(m_datei).fileName();
}

bool TReportDesignerForm::weiterTrotzAenderung() {
    // True means the caller may discard the current state; without changes no question is asked.
    if (!QRepDesigner1->Modified()) return true;
    return mMeldung(QStringLiteral("Der aktuelle Report wurde noch nicht gespeichert! Trotzdem fortfahren?"),
                    TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}

void TReportDesignerForm::mNeu() {
    // Tag 99 marks the call from showEvent. The question, the history and the title are then
    // skipped, because the user has not asked for anything yet and the caption set by the caller
    // must remain.
    const bool beiAktivierung = Tag == 99;
    if (!beiAktivierung && !weiterTrotzAenderung()) return;
    if (!beiAktivierung) {
        verlaufMerken(m_datei);
        // For a field or a stream the caption stays, since the new, empty report will still be
        // saved to the same place. For a file the name is cleared, so the next save asks for one.
        if (!ActiveBlobField && !ActiveStream) {
            m_datei.clear();
            setWindowTitle(QStringLiteral("Report"));
        }
    }
    QRepDesigner1->Neu();
    mFelderAktualisieren();
}

void TReportDesignerForm::mLaden() {
    // Loads from the place the window is bound to: the field or the stream is read again, and only
    // without either is a file chosen. If the template is faulty, a message appears and the field
    // list is still rebuilt from the report as it then is.
    if (!weiterTrotzAenderung()) return;
    try {
        if (ActiveBlobField) {
            QRepDesigner1->LadeText(ActiveBlobField->AsString(), ident());
        } else if (ActiveStream) {
            // Reading starts at the beginning, as an earlier load or save leaves the position at
            // the end.
            ActiveStream->seek(0);
            QRepDesigner1->LadeText(QString::fromUtf8(ActiveStream->readAll()), ident());
        } else {
            const QString datei = QFileDialog::getOpenFileName(
                this, QStringLiteral("Report laden"), QString(), QStringLiteral("Reports (*.QR2 *.qr2)"));
            if (datei.isEmpty()) return;
            QFile f(datei);
            if (!f.open(QIODevice::ReadOnly)) {
                mMeldung(QStringLiteral("Reportdatei %1 nicht gefunden!").arg(datei), TMsgDlgType::mtError,
                         {TMsgDlgBtn::mbOK});
                return;
            }
            QRepDesigner1->LadeText(QString::fromUtf8(f.readAll()), QFileInfo(datei).fileName());
            // The order matters: the file being left goes into the history before m_datei takes
            // the new name. Both happen only after LadeText has succeeded, because its exception
            // skips these lines and the window keeps its old name.
            verlaufMerken(m_datei);
            m_datei = datei;
            setWindowTitle(datei);
        }
    } catch (const EReportError& e) {
        mMeldung(QStringLiteral("Reportdatei fehlerhaft!\r") + e.Message(), TMsgDlgType::mtError,
                 {TMsgDlgBtn::mbOK});
    }
    mFelderAktualisieren();
}

bool TReportDesignerForm::mSpeichern() {
    // Checks, writes and then reports the state as saved; true is returned only when all of it has
    // worked. Without a field, a stream or a file name there is no target yet, and mSpeichernUnter
    // supplies one and calls back here.
    if (!ActiveBlobField && !ActiveStream && m_datei.isEmpty()) return mSpeichernUnter();
    const QString name = m_datei.isEmpty() ? windowTitle() : m_datei;
    // Always returns false, so that a failing step can show its message and leave the method in
    // one statement.
    auto fehler = [&](const QString& grund) {
        mMeldung(QStringLiteral("Fehler beim Schreiben von %1!").arg(name) +
                     (grund.isEmpty() ? QString() : QStringLiteral("\r") + grund),
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return false;
    };
    QString text;
    try {
        // Only a template the engine reads back is stored.
        text = QRepDesigner1->GeprueftenText();
    } catch (const EReportError& e) {
        return fehler(e.Message());
    }
    // The template's queries must prepare on the program's database before they are stored.
    if (TIBDatabase* db = m_dialog->Context.database; db && db->Connected())
        for (const TReportDatasetDef& d : QRepDesigner1->Report().datasets)
            if (!d.sql.isEmpty())
                if (const QString grund = mAbfragePruefen(db, d.name, d.sql); !grund.isEmpty())
                    return fehler(grund);
    try {
        if (ActiveBlobField) {
            ActiveBlobField->SetAsString(text);
        } else if (ActiveStream) {
            const QByteArray b = text.toUtf8();
            if (!ActiveStream->seek(0) || ActiveStream->write(b) != b.size())
                return fehler(ActiveStream->errorString());
        } else {
            // The previous version stays beside it as a backup.
            if (QFileInfo::exists(m_datei)) {
                // The extension is replaced and the rest of the name kept: "Liste.v2.QR2" gives
                // "Liste.v2.BAK" in the same folder.
                const QString bak = QFileInfo(m_datei).path() + QLatin1Char('/') +
                                    QFileInfo(m_datei).completeBaseName() + QStringLiteral(".BAK");
                // QFile::copy does not overwrite, so the older backup has to go first. If the copy
                // then fails, the save stops and the template file is still as it was.
                QFile::remove(bak);
                if (!QFile::copy(m_datei, bak))
                    return fehler(
                        QStringLiteral("Die Sicherungskopie %1 kann nicht angelegt werden.").arg(bak));
            }
            // QSaveFile writes to a temporary file and puts it in place only with commit. If
            // writing or commit fails, the existing template remains intact.
            QSaveFile f(m_datei);
            if (!f.open(QIODevice::WriteOnly)) return fehler(f.errorString());
            const QByteArray b = text.toUtf8();
            if (f.write(b) != b.size() || !f.commit()) return fehler(f.errorString());
            setWindowTitle(m_datei);
        }
    } catch (const EDatabaseError& e) {
        return fehler(e.Message());
    } catch (const std::exception& e) {
        return fehler(QString::fromLocal8Bit(e.what()));
    }
    // Reached only after the write has succeeded. m_gespeichert stays set for the life of the
    // window and decides the dialog result in closeEvent and the return value of EditReport.
    QRepDesigner1->Gespeichert(text);
    m_gespeichert = true;
    return true;
}

bool TReportDesignerForm::mSpeichernUnter() {
    TSaveDialogRequest req;
    req.Title = QStringLiteral("Report speichern unter");
    req.Filters = {QStringLiteral("Reports (*.QR2)")};
    req.DefaultExt = QStringLiteral("QR2");
    req.FileName = m_datei;
    const TSaveDialogResult res = ShowSaveDialog(req, this);
    // A cancelled dialog counts as not saved, which mSpeichern and closeEvent rely on to stop.
    if (!res.Accepted || res.FileName.isEmpty()) return false;
    // mSpeichern prefers a field or a stream to a file. Both are therefore set aside while it runs
    // and put back afterwards whatever the result, so that the file branch is taken. m_datei is
    // not empty at that point, so mSpeichern does not call back here.
    const QString alt = m_datei;
    TField* blob = ActiveBlobField;
    QIODevice* strom = ActiveStream;
    ActiveBlobField = nullptr;
    ActiveStream = nullptr;
    m_datei = res.FileName;
    const bool ok = mSpeichern();
    ActiveBlobField = blob;
    ActiveStream = strom;
    if (!ok) {
        // After a failed save the window stays with its former file, so that the next save does
        // not go to the name that failed.
        m_datei = alt;
        return false;
    }
    // The file left behind moves to the front of the history, not the new one, which is now open;
    // it enters the history when it is left in turn.
    OpenFileHistory.removeAll(alt);
    if (!alt.isEmpty()) OpenFileHistory.prepend(alt);
    while (OpenFileHistory.size() > kVerlaufMax)
        OpenFileHistory.removeLast();
    setWindowTitle(m_datei);
    return true;
}

void TReportDesignerForm::mVorschau() {
    // The preview loop shows the saved template once the window has closed.
    if (mSpeichern()) close();
}

void TReportDesignerForm::mDrucken() {
    try {
        // Prints the state in the window, saved or not, through the same check that a save uses. A
        // report without pages ends silently, as does a cancelled print dialog.
        m_dialog->LoadReport_FromText(QRepDesigner1->GeprueftenText(), ident());
        if (!m_dialog->Pages()) return;
        if (!ShowPrintDialog(m_dialog->Printer(), this)) return;
        m_dialog->PrintPages();
        // The printer belongs to m_dialog and is used again, so the number of copies chosen for
        // this print is not carried into the next one.
        m_dialog->Printer().setCopyCount(1);
    } catch (const EReportError& e) {
        mMeldung(e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    } catch (const EDatabaseError& e) {
        mMeldung(e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
}

void TReportDesignerForm::mDruckereinrichtung() {
    m_dialog->PrinterSetup();
}

void TReportDesignerForm::mZoom(int richtung) {
    // Zero resets to 100 percent, otherwise one step is 25 points: 100, 125, 150 upwards and 75
    // downwards. The wheel signal of the surface arrives here with +1 or -1 as well.
    const int z = DesignSurface1->Zoom();
    DesignSurface1->SetZoom(richtung == 0 ? 100 : richtung > 0 ? z + 25 : z - 25);
}

bool TReportDesignerForm::mLinkErreichbar(const QString& link, bool showMessage) {
    // An assigned check takes precedence over the program's own. If neither it nor Vars is there,
    // the link counts as unreachable and mHandbuch does not open it.
    if (LinkPruefung()) return LinkPruefung()(link, showMessage);
    return Vars && Vars->fCheckLink(link, showMessage);
}

void TReportDesignerForm::mHandbuch(const QString& link) {
    if (mLinkErreichbar(link, true)) OpenUrlInBrowser(link);
}

void TReportDesignerForm::keyPressEvent(QKeyEvent* e) {
    // Ctrl with the keypad's 0, + and -: the zoom entries.
    if ((e->modifiers() & Qt::ControlModifier) && (e->modifiers() & Qt::KeypadModifier)) {
        if (e->key() == Qt::Key_0 || e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus) {
            // Keys of the keypad carry an extra modifier, so they do not match the shortcuts of
            // the menu entries and are mapped here to the same steps.
            mZoom(e->key() == Qt::Key_0 ? 0 : e->key() == Qt::Key_Plus ? 1 : -1);
            e->accept();
            return;
        }
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept(); // Escape does not leave the designer past the close question
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TReportDesignerForm::reject() {
    // QDialog::reject would end the dialog at once. Going through close brings closeEvent into
    // play, with its question about unsaved changes and the saving of the settings.
    close();
}

void TReportDesignerForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window is shown again after it has been minimised, too, so the first-time steps run once
    // only. The entry for saving under another name is decided here and not in the constructor,
    // because EditReport sets the field after the window has been built.
    if (m_ersteAnzeige) {
        m_ersteAnzeige = false;
        SpeichernUnterItem->setVisible(!ActiveBlobField && !ActiveStream);
        DesignSurface1->setFocus(); // the arrow keys move the selection
    }
    if (Tag == 99) {
        // Pending events run first so that the window can appear. Tag is reset only after mNeu,
        // which reads the 99 to skip its question, and the reset keeps a later show from emptying
        // the report again.
        QCoreApplication::processEvents();
        mNeu();
        Tag = 0;
    }
}

void TReportDesignerForm::closeEvent(QCloseEvent* e) {
    // Decides whether the window may close. Yes needs a successful save that leaves nothing
    // modified, No drops the changes, and Cancel or a failed save keeps the window open.
    if (QRepDesigner1->Modified()) {
        const int r = mMeldung(m_datei.isEmpty() ? QStringLiteral("Report speichern?")
                                                 : QStringLiteral("Report %1 speichern?").arg(m_datei),
                               TMsgDlgType::mtConfirmation,
                               {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
        if (r == mrCancel || (r == mrYes && (!mSpeichern() || QRepDesigner1->Modified()))) {
            e->ignore();
            return;
        }
    }
    // The current file enters the history before the settings are written, since they carry the
    // history to the ini file.
    verlaufMerken(m_datei);
    einstellungenSchreiben();
    e->accept();
    // Accepted means that something was saved while the window was open, even if later changes
    // were then dropped with No.
    QDialog::done(m_gespeichert ? QDialog::Accepted : QDialog::Rejected);
}

// ---- dialogs -------------------------------------------------------------------------------------------

void TReportDesignerForm::mAnsichtOptionen() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DesignerOptionenDlg"));
    dlg.setWindowTitle(QStringLiteral("Optionen"));
    auto* form = new QFormLayout(&dlg);
    // The controls work on their own values; the options are changed only after OK, so Cancel
    // needs no undoing.
    TDesignerOptionen& o = QRepDesigner1->Optionen;
    auto* raster = new QDoubleSpinBox(&dlg);
    raster->setObjectName(QStringLiteral("RasterEdit"));
    // Both ranges lie within the limits checked in einstellungenLesen, so a value chosen here is
    // not replaced when it is read back.
    raster->setRange(0.5, 50);
    raster->setValue(o.Raster);
    auto* am = new QCheckBox(QStringLiteral("Am Raster ausrichten"), &dlg);
    am->setObjectName(QStringLiteral("AmRasterCheck"));
    am->setChecked(o.AmRaster);
    auto* schritt = new QDoubleSpinBox(&dlg);
    schritt->setObjectName(QStringLiteral("TastenschrittEdit"));
    schritt->setRange(0.1, 50);
    schritt->setValue(o.Tastenschritt);
    auto* namen = new QCheckBox(QStringLiteral("Bandnamen zeigen"), &dlg);
    namen->setObjectName(QStringLiteral("BandnamenCheck"));
    namen->setChecked(o.BandNamen);
    auto* rahmen = new QCheckBox(QStringLiteral("Komponentenrahmen zeigen"), &dlg);
    rahmen->setObjectName(QStringLiteral("RahmenCheck"));
    rahmen->setChecked(o.Rahmen);
    form->addRow(QStringLiteral("Raster (mm):"), raster);
    form->addRow(am);
    form->addRow(QStringLiteral("Tastenschritt (mm):"), schritt);
    form->addRow(namen);
    form->addRow(rahmen);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(knoepfe, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(knoepfe);
    if (dlg.exec() != QDialog::Accepted) return;
    o.Raster = raster->value();
    o.AmRaster = am->isChecked();
    o.Tastenschritt = schritt->value();
    o.BandNamen = namen->isChecked();
    o.Rahmen = rahmen->isChecked();
    einstellungenSchreiben();
    // The options are no part of the template, so Merken and Aenderung are not called; the signal
    // alone tells the views to take up the new settings.
    emit QRepDesigner1->Geaendert();
}

void TReportDesignerForm::mReportOptionen() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("ReportOptionenDlg"));
    dlg.setWindowTitle(QStringLiteral("Report-Optionen"));
    auto* l = new QVBoxLayout(&dlg);
    QTableWidget* t = neueTabelle(&dlg, "ReportOptionenTabelle");
    l->addWidget(t);
    // The rows write straight into the report, so the dialog has only a button to close and
    // nothing to cancel. The list and the flag are locals captured by reference, which works
    // because exec returns before they go.
    const QList<TEigenschaft> e = BerichtEigenschaften(*QRepDesigner1);
    bool fuellt = false;
    tabelleFuellen(t, e, fuellt);
    // Connected after the first fill; the flag of its own keeps the read-back in
    // tabelleUebernehmen from starting another write.
    connect(t, &QTableWidget::cellChanged, &dlg,
            [&](int row, int) { tabelleUebernehmen(t, e, row, fuellt); });
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    knoepfe->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(knoepfe, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    l->addWidget(knoepfe);
    dlg.resize(460, 420);
    dlg.exec();
}

// The template's datasets: the program's by name, or queries as SELECT text; every query is prepared
// before it is taken over.
void TReportDesignerForm::mDatenbanken() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DatenbankenDlg"));
    dlg.setWindowTitle(QStringLiteral("Datenbanken"));
    auto* haupt = new QHBoxLayout(&dlg);
    auto* links = new QVBoxLayout;
    haupt->addLayout(links);
    auto* liste = new QListWidget(&dlg);
    liste->setObjectName(QStringLiteral("DatenmengenListe"));
    links->addWidget(liste);
    auto* neu = new QPushButton(QStringLiteral("Neu"), &dlg);
    neu->setObjectName(QStringLiteral("NeuBtn"));
    auto* weg = new QPushButton(QStringLiteral("Löschen"), &dlg);
    weg->setObjectName(QStringLiteral("LoeschenBtn"));
    links->addWidget(neu);
    links->addWidget(weg);
    auto* rechts = new QFormLayout;
    haupt->addLayout(rechts, 1);
    auto* name = new QLineEdit(&dlg);
    name->setObjectName(QStringLiteral("NameEdit"));
    auto* sql = new QPlainTextEdit(&dlg);
    sql->setObjectName(QStringLiteral("SQLMemo"));
    sql->setPlaceholderText(QStringLiteral("leer: die Datenmenge des Programms dieses Namens"));
    rechts->addRow(QStringLiteral("Name:"), name);
    rechts->addRow(QStringLiteral("SELECT:"), sql);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    knoepfe->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    knoepfe->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    rechts->addRow(knoepfe);

    // Edits go to a copy, and the report is untouched until OK has passed all checks. aktuell is
    // the index whose values stand in the two input fields, or -1 when they belong to no entry;
    // defs and the list must keep the same order and length.
    std::vector<TReportDatasetDef> defs = QRepDesigner1->Report().datasets;
    int aktuell = -1;
    // Takes the input fields over into the entry they belong to. It must run before another entry
    // is shown or the entries are checked, or the last typing is lost. With aktuell at -1 it does
    // nothing.
    auto merken = [&] {
        if (aktuell < 0 || aktuell >= static_cast<int>(defs.size())) return;
        defs[aktuell].name = name->text().trimmed();
        defs[aktuell].sql = sql->toPlainText();
        liste->item(aktuell)->setText(defs[aktuell].name);
    };
    // Loads an entry into the input fields. An index outside the list, such as -1 after the last
    // deletion, empties and disables them.
    auto zeigen = [&](int i) {
        aktuell = i;
        const bool da = i >= 0 && i < static_cast<int>(defs.size());
        name->setText(da ? defs[i].name : QString());
        sql->setPlainText(da ? defs[i].sql : QString());
        name->setEnabled(da);
        sql->setEnabled(da);
    };
    for (const auto& d : defs)
        liste->addItem(d.name);
    connect(liste, &QListWidget::currentRowChanged, &dlg, [&](int row) {
        merken();
        zeigen(row);
    });
    connect(neu, &QPushButton::clicked, &dlg, [&] {
        merken();
        TReportDatasetDef d;
        // Looks for the first free number: with "Abfrage1" and "abfrage2" present, compared
        // without case, the new entry is called "Abfrage3".
        for (int i = 1;; ++i) {
            d.name = QStringLiteral("Abfrage%1").arg(i);
            if (std::none_of(defs.begin(), defs.end(),
                             [&](const auto& x) { return x.name.compare(d.name, Qt::CaseInsensitive) == 0; }))
                break;
        }
        d.sql = QStringLiteral("select ");
        // The entry goes into defs before the row is chosen, because the change of row shows it at
        // once through zeigen.
        defs.push_back(d);
        liste->addItem(d.name);
        // The typing has already been taken over above, so the fields are marked as belonging to
        // none before the row changes.
        aktuell = -1;
        liste->setCurrentRow(liste->count() - 1);
    });
    connect(weg, &QPushButton::clicked, &dlg, [&] {
        const int i = liste->currentRow();
        if (i < 0) return;
        // Cleared before the removal, because taking the item out can change the current row;
        // merken would then write the deleted entry's text into the one that moved up.
        aktuell = -1;
        defs.erase(defs.begin() + i);
        // takeItem hands the item over to the caller, so it has to be deleted here. zeigen then
        // runs with the row that is current once the list has settled.
        delete liste->takeItem(i);
        zeigen(liste->currentRow());
    });
    connect(knoepfe, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(knoepfe, &QDialogButtonBox::accepted, &dlg, [&] {
        merken();
        const TReportContext& ctx = m_dialog->Context;
        QStringList namen;
        // Checks the entries in order and stops at the first fault. Names are compared in upper
        // case, so "kunden" and "KUNDEN" count as the same. An entry with SQL must pass
        // mAbfragePruefen, one without must be known to the program, as far as it offers a lookup.
        for (int i = 0; i < static_cast<int>(defs.size()); ++i) {
            const TReportDatasetDef& d = defs[i];
            QString fehler;
            if (d.name.isEmpty())
                fehler = QStringLiteral("Jede Datenmenge braucht einen Namen.");
            else if (namen.contains(d.name.toUpper()))
                fehler = QStringLiteral("Die Datenmenge „%1“ ist doppelt angelegt.").arg(d.name);
            else if (!d.sql.trimmed().isEmpty())
                fehler = mAbfragePruefen(ctx.database, d.name, d.sql);
            else if (ctx.resolveDataset && !ctx.resolveDataset(d.name))
                fehler = QStringLiteral("Die Datenmenge „%1“ gibt es im Programm nicht.").arg(d.name);
            if (!fehler.isEmpty()) {
                mMeldung(fehler, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
                // Leads to the faulty entry. zeigen is called explicitly, because setCurrentRow
                // emits no signal when that row is already the current one.
                aktuell = -1;
                liste->setCurrentRow(i);
                zeigen(i);
                return; // the dialog stays open
            }
            namen << d.name.toUpper();
        }
        // Only now is the report changed: Merken first, with the old datasets still in place, then
        // the whole list as one change.
        QRepDesigner1->Merken();
        // SQL made up of blanks is cleared, because felderVon and mSpeichern tell a query from a
        // program dataset by whether the text is empty.
        for (auto& d : defs)
            if (d.sql.trimmed().isEmpty()) d.sql.clear();
        QRepDesigner1->Report().datasets = defs;
        QRepDesigner1->Aenderung();
        dlg.accept();
    });
    // Chosen after the connections have been made, so that the change of row fills the input
    // fields.
    if (!defs.empty()) liste->setCurrentRow(0);
    dlg.resize(720, 420);
    if (dlg.exec() == QDialog::Accepted) mFelderAktualisieren();
}

// ---- the program's designer window -----------------------------------------------------------------------

bool TReportDesignerForm::EditReport(TReportDesignerDialog& dialog, TField& field, const QString& caption) {
    // Edits the template in a database field and returns true if it was saved at least once. The
    // window is a local and exec is modal, so dialog and field need to live only as long as this
    // call.
    TReportDesignerForm f(&dialog, QApplication::activeWindow());
    f.ActiveBlobField = &field;
    // The caption takes the place of a file name: it appears in the messages and ident takes the
    // report name from it. It must be set before LadeText, which is given that name.
    f.m_datei = caption;
    f.setWindowTitle(caption);
    try {
        f.QRepDesigner1->LadeText(field.AsString(), f.ident());
    } catch (const EReportError& e) {
        // A faulty template is not opened: saving would replace it by what could be read of it.
        mMeldung(QStringLiteral("Reportdatei fehlerhaft!\r") + e.Message(), TMsgDlgType::mtError,
                 {TMsgDlgBtn::mbOK});
        return false;
    }
    // The constructor does not fill the field list, so it is done here once the template with its
    // datasets is loaded.
    f.mFelderAktualisieren();
    f.exec();
    return f.m_gespeichert;
}
