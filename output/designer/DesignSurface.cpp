/*
 * Draws the bands of the designer's report as zoomed areas and turns mouse, keyboard and drops
 * into changes of it. Report positions are millimetres, and PxProMm converts them to pixels. The
 * band layout is not stored: lagen() computes it afresh for painting, hit tests and drops, so
 * these agree. Changes go into the report or through the designer, whose Geaendert signal resizes
 * and repaints the surface. A drag lives in m_modus, m_start and m_vorher from mouse press to
 * release.
 */
#include "output/designer/DesignSurface.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

// A drag must carry this format to be accepted; its data are two UTF-8 texts separated by a tab,
// taken apart in dropEvent.
const char* const kMimeDatenfeld = "application/x-tarvion-datenfeld";

namespace {
constexpr int kRand = 24;     // left of the page: room for the band names when rotated
constexpr int kLuecke = 4;    // between bands
constexpr int kGriff = 7;     // size handle
constexpr int kStreifen = 16; // band name strip

QString sysName(TSysData s) {
    switch (s) {
    case TSysData::Date:
        return QStringLiteral("Datum");
    case TSysData::Time:
        return QStringLiteral("Zeit");
    case TSysData::DateTime:
        return QStringLiteral("Datum/Zeit");
    case TSysData::PageNumber:
        return QStringLiteral("Seite");
    case TSysData::PageCount:
        return QStringLiteral("Seitenzahl");
    case TSysData::PageOfCount:
        return QStringLiteral("Seite n von m");
    case TSysData::Title:
        return QStringLiteral("Titel");
    case TSysData::DetailNo:
        return QStringLiteral("Detailnummer");
    }
    return QString();
}
} // namespace

TDesignSurface::TDesignSurface(TQRepDesigner& designer, QWidget* parent) : QWidget(parent), m_d(designer) {
    setObjectName(QStringLiteral("DesignSurface"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Move events then arrive only while a button is held, which is all a drag needs.
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xa0, 0xa0, 0xa0));
    setPalette(pal);
    // A changed report can have other band heights or margins, so the size is computed again
    // before repainting. A changed selection moves nothing and only needs the repaint below.
    connect(&m_d, &TQRepDesigner::Geaendert, this, [this] {
        groesseAnpassen();
        update();
    });
    connect(&m_d, &TQRepDesigner::AuswahlGeaendert, this, qOverload<>(&QWidget::update));
    groesseAnpassen();
}

// Based on 96 pixels per inch of 25.4 mm: 3.78 px per mm at 100 %, so 10 mm take about 38 px, and
// 7.56 px per mm at 200 %.
double TDesignSurface::PxProMm() const {
    return 96.0 / 25.4 * m_zoom / 100.0;
}

void TDesignSurface::SetZoom(int percent) {
    // Values outside the range are pulled to its ends: 10 becomes 25. The lower bound also keeps
    // PxProMm above zero, as BandBei and mouseMoveEvent divide by it.
    m_zoom = std::clamp(percent, 25, 400);
    groesseAnpassen();
    update();
}

void TDesignSurface::SetBandAnsicht(TBandAnsicht a) {
    m_ansicht = a;
    groesseAnpassen();
    update();
}

// At most one tool is active: choosing an element tool drops the band tool and the other way
// round. Called with nullopt it therefore clears both, which mousePressEvent relies on after a
// single insertion.
void TDesignSurface::SetElementWerkzeug(std::optional<TElementKind> kind, bool mehrfach) {
    m_elementWerkzeug = kind;
    m_bandWerkzeug.reset();
    m_mehrfach = mehrfach;
    setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TDesignSurface::SetBandWerkzeug(std::optional<TBandKind> kind, bool mehrfach) {
    m_bandWerkzeug = kind;
    m_elementWerkzeug.reset();
    m_mehrfach = mehrfach;
    setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

// Height of the horizontal name strip above a band. The rotated view needs none, because its names
// stand in the left margin.
int TDesignSurface::streifenHoehe() const {
    return m_d.Optionen.BandNamen && m_ansicht != TBandAnsicht::Rotiert ? kStreifen : 0;
}

int TDesignSurface::inhaltX() const {
    return kRand;
}

// Stacks the bands from top to bottom in report order. Example at 100 % with name strips and a
// first band of 20 mm: its strip starts at y 4, its area at 20 with a height of 76, and the next
// strip at 20 + 76 + 4 = 100.
QList<TDesignSurface::Lage> TDesignSurface::lagen() const {
    QList<Lage> l;
    const TReport& r = m_d.Report();
    const int breite = qRound((r.pageWidth - r.marginLeft - r.marginRight) * PxProMm());
    int y = kLuecke;
    for (const auto& b : r.bands) {
        Lage lage{b.get(), {}, {}};
        // In the hidden view the strip is all that remains of a band, so it is kept even when band
        // names are switched off.
        const int s = m_ansicht == TBandAnsicht::Versteckt ? kStreifen : streifenHoehe();
        lage.streifen = QRect(inhaltX(), y, breite, s);
        y += s;
        // The minimum of 2 px keeps a band of height 0 visible in the other views.
        const int h = m_ansicht == TBandAnsicht::Versteckt ? 0 : std::max(2, qRound(b->height * PxProMm()));
        lage.flaeche = QRect(inhaltX(), y, breite, h);
        // Replaces the empty strip with one beside the area, inside the left margin; y is not
        // affected.
        if (m_ansicht == TBandAnsicht::Rotiert) lage.streifen = QRect(2, y, kRand - 4, h);
        y += h + kLuecke;
        l << lage;
    }
    return l;
}

// The fixed size follows the layout and has to be set again after each change of zoom, view or
// report. The left margin is repeated on the right, and a report without bands still gets a height
// of 100.
void TDesignSurface::groesseAnpassen() {
    const auto l = lagen();
    const TReport& r = m_d.Report();
    const int breite = inhaltX() + qRound((r.pageWidth - r.marginLeft - r.marginRight) * PxProMm()) + kRand;
    const int hoehe = l.isEmpty() ? 100 : l.back().flaeche.bottom() + 2 * kLuecke;
    setFixedSize(breite, std::max(hoehe, 100));
}

QRect TDesignSurface::BandFlaeche(const TReportBand* b) const {
    for (const Lage& l : lagen())
        if (l.band == b) return l.flaeche;
    return {};
}

// Element positions count from the top left corner of their band. At 100 %, an element 10 mm from
// the left starts at x 24 + 38 = 62. At least 3 px are kept in both directions, so that thin lines
// can still be seen and grabbed. In the hidden view the result is empty.
QRect TDesignSurface::ElementFlaeche(const TReportElement* e) const {
    const TReportBand* b = m_d.BandVon(e);
    const QRect f = BandFlaeche(b);
    if (f.isEmpty() && m_ansicht == TBandAnsicht::Versteckt) return {};
    const double p = PxProMm();
    return QRect(f.left() + qRound(e->left * p), f.top() + qRound(e->top * p),
                 std::max(3, qRound(e->width * p)), std::max(3, qRound(e->height * p)));
}

// The name strip counts as part of its band, while the gaps between bands hit nothing. Then mm
// stays unchanged and the result is null. A point on a strip above the area would give a negative
// height and is set to the band's top edge.
TReportBand* TDesignSurface::BandBei(const QPoint& pt, QPointF* mm) const {
    for (const Lage& l : lagen()) {
        if (l.flaeche.contains(pt) || l.streifen.contains(pt)) {
            if (mm) {
                const double p = PxProMm();
                *mm = QPointF((pt.x() - l.flaeche.left()) / p, std::max(0, pt.y() - l.flaeche.top()) / p);
            }
            return const_cast<TReportBand*>(l.band);
        }
    }
    return nullptr;
}

TReportElement* TDesignSurface::ElementBei(const QPoint& pt) const {
    // The element painted last lies on top.
    const TReport& r = m_d.Report();
    // Both loops run backwards against the painting order. The extra 2 px on each side make narrow
    // elements easier to hit.
    for (auto b = r.bands.rbegin(); b != r.bands.rend(); ++b)
        for (auto e = (*b)->elements.rbegin(); e != (*b)->elements.rend(); ++e)
            if (ElementFlaeche(e->get()).adjusted(-2, -2, 2, 2).contains(pt)) return e->get();
    return nullptr;
}

// The design shows placeholders instead of data: field ONR of dataset Q reads [Q.ONR], an
// expression stands in braces. Shapes have no text, since paintEvent draws them directly.
QString TDesignSurface::elementText(const TReportElement& e) const {
    switch (e.kind) {
    case TElementKind::Label:
        return e.caption;
    case TElementKind::Field:
        return QStringLiteral("[%1.%2]").arg(e.dataset, e.field);
    case TElementKind::Expression:
        return QStringLiteral("{%1}").arg(e.expression);
    case TElementKind::SysData:
        return e.caption + QStringLiteral("<") + sysName(e.sysData) + QStringLiteral(">");
    case TElementKind::Memo:
        // Line ends of "\r\n" become plain "\n", which drawText breaks on.
        return QString(e.lines).replace(QLatin1Char('\r'), QString());
    case TElementKind::Image:
        return e.dataset.isEmpty() ? QStringLiteral("Grafik")
                                   : QStringLiteral("[%1.%2]").arg(e.dataset, e.field);
    case TElementKind::RichText:
        return e.dataset.isEmpty() ? QStringLiteral("Richtext")
                                   : QStringLiteral("[%1.%2]").arg(e.dataset, e.field);
    case TElementKind::Shape:
        return QString();
    }
    return QString();
}

void TDesignSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TReport& r = m_d.Report();
    const double ppm = PxProMm();
    for (const Lage& l : lagen()) {
        const TReportBand* b = l.band;
        // A band is highlighted only while no element is selected, so just one kind of selection
        // is shown at a time.
        const bool aktiv = b == m_d.AktBand() && m_d.Auswahl().isEmpty();
        if (!l.streifen.isEmpty()) {
            p.fillRect(l.streifen, aktiv ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xdc, 0xe6, 0xf0));
            p.setPen(Qt::black);
            QFont f = font();
            f.setPixelSize(11);
            p.setFont(f);
            if (m_ansicht == TBandAnsicht::Rotiert) {
                p.save();
                // The origin moves to the lower end of the strip and the text runs upwards from
                // there, which is why the strip's height serves as the width of the text.
                p.translate(l.streifen.left() + l.streifen.width() / 2 + 4, l.streifen.bottom());
                p.rotate(-90);
                p.drawText(QRect(0, -12, l.streifen.height(), 14), Qt::AlignLeft | Qt::AlignVCenter, b->name);
                p.restore();
            } else {
                p.drawText(l.streifen.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, b->name);
            }
        }
        if (l.flaeche.height() <= 0) continue;
        p.fillRect(l.flaeche, Qt::white);
        // Grid dots where they do not crowd.
        const double raster = m_d.Optionen.Raster * ppm;
        // A raster of 1 mm is 3.8 px at 100 % and is left out; its dots appear from 159 %. One of
        // 5 mm, with 18.9 px, shows at 100 %.
        if (raster >= 6) {
            p.setPen(QColor(0xc8, 0xc8, 0xc8));
            for (double x = l.flaeche.left(); x < l.flaeche.right(); x += raster)
                for (double y = l.flaeche.top(); y < l.flaeche.bottom(); y += raster)
                    p.drawPoint(QPointF(x, y));
        }
        p.setPen(QPen(aktiv ? QColor(0x1f, 0x5f, 0xa8) : QColor(0x80, 0x80, 0x80), 1));
        // An outline with a 1 px pen reaches one pixel past the rectangle's width and height,
        // hence the -1 here and below.
        p.drawRect(l.flaeche.adjusted(0, 0, -1, -1));
        p.save();
        // Elements that reach beyond their band are cut off at its edge. The restore after the
        // loop lifts the clipping again, which the next band and the selection marks need.
        p.setClipRect(l.flaeche);
        for (const auto& e : b->elements) {
            const QRect er = ElementFlaeche(e.get());
            if (e->background.isValid()) p.fillRect(er, e->background);
            if (e->kind == TElementKind::Shape) {
                p.setPen(QPen(e->color, std::max(1.0, e->penWidth * ppm)));
                p.setBrush(Qt::NoBrush);
                switch (e->shape) {
                case TShapeKind::HorLine:
                    p.drawLine(er.left(), er.center().y(), er.right(), er.center().y());
                    break;
                case TShapeKind::VertLine:
                    p.drawLine(er.center().x(), er.top(), er.center().x(), er.bottom());
                    break;
                case TShapeKind::Rectangle:
                    p.drawRect(er.adjusted(0, 0, -1, -1));
                    break;
                case TShapeKind::RoundRect:
                    p.drawRoundedRect(er.adjusted(0, 0, -1, -1), e->radius * ppm, e->radius * ppm);
                    break;
                case TShapeKind::Ellipse:
                    p.drawEllipse(er.adjusted(0, 0, -1, -1));
                    break;
                }
            } else {
                QFont f = r.ElementFont(*e);
                // Converts points to pixels at the current zoom: 12 pt give 16 px at 100 % and 8
                // px at 50 %. Below 4 px the text stops shrinking.
                f.setPixelSize(std::max(4, qRound(f.pointSizeF() / 72.0 * 96.0 * m_zoom / 100.0)));
                p.setFont(f);
                // Elements that will not be printed stay visible in grey, whatever their own
                // colour.
                p.setPen(e->Printed() ? e->color : QColor(0x90, 0x90, 0x90));
                int flags = Qt::AlignTop;
                if (e->alignment & Qt::AlignHCenter)
                    flags |= Qt::AlignHCenter;
                else if (e->alignment & Qt::AlignRight)
                    flags |= Qt::AlignRight;
                else
                    flags |= Qt::AlignLeft;
                if (e->wordWrap || e->kind == TElementKind::Memo) flags |= Qt::TextWordWrap;
                p.drawText(er, flags, elementText(*e));
                // Pictures and rich text show only a placeholder here, so their outline is drawn
                // even when the option is off.
                if (m_d.Optionen.Rahmen || e->kind == TElementKind::Image ||
                    e->kind == TElementKind::RichText) {
                    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
                    p.drawRect(er.adjusted(0, 0, -1, -1));
                }
            }
            if (e->frame.any()) {
                p.setPen(QPen(e->frame.color, std::max(1.0, e->frame.width * ppm)));
                if (e->frame.left) p.drawLine(er.topLeft(), er.bottomLeft());
                if (e->frame.top) p.drawLine(er.topLeft(), er.topRight());
                if (e->frame.right) p.drawLine(er.topRight(), er.bottomRight());
                if (e->frame.bottom) p.drawLine(er.bottomLeft(), er.bottomRight());
            }
        }
        p.restore();
    }
    // Selection on top of everything.
    for (const TReportElement* e : m_d.Auswahl()) {
        const QRect er = ElementFlaeche(e);
        // Elements have no area in the hidden view, so nothing is marked there.
        if (er.isEmpty()) continue;
        p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(er.adjusted(-1, -1, 0, 0));
        p.fillRect(QRect(er.right() - kGriff / 2, er.bottom() - kGriff / 2, kGriff, kGriff),
                   QColor(0x1f, 0x5f, 0xa8));
    }
}

// The order of the tests decides: an active tool inserts, then the size handles are tried, then
// elements, and last the band is selected.
void TDesignSurface::mousePressEvent(QMouseEvent* ev) {
    setFocus();
    if (ev->button() != Qt::LeftButton) return;
    const QPoint pt = ev->position().toPoint();
    QPointF mm;
    TReportBand* band = BandBei(pt, &mm);
    if (m_elementWerkzeug || m_bandWerkzeug) {
        // An element needs a band under the mouse. A band can also be inserted from a click beside
        // all bands and then refers to the current one.
        if (!band && !m_bandWerkzeug) return;
        if (m_elementWerkzeug) {
            if (TReportElement* e = m_d.ElementEinfuegen(*m_elementWerkzeug, band, mm)) emit Eingefuegt(e);
        } else {
            m_d.BandEinfuegen(*m_bandWerkzeug, band ? band : m_d.AktBand());
        }
        // A tool for single use is put away even if nothing was inserted; the signal lets the
        // owner of the tool buttons follow.
        if (!m_mehrfach) {
            SetElementWerkzeug(std::nullopt);
            emit WerkzeugFertig();
        }
        return;
    }
    m_modus = Modus::Nichts;
    m_bewegt = false;
    m_start = pt;
    // The size handle of a selected element.
    for (TReportElement* e : m_d.Auswahl()) {
        const QRect er = ElementFlaeche(e);
        // The sensitive area is 14 px wide, twice the size of the painted handle. It is tested
        // before ElementBei, so the handle wins over an element lying on top of it.
        if (QRect(er.right() - kGriff, er.bottom() - kGriff, 2 * kGriff, 2 * kGriff).contains(pt)) {
            m_modus = Modus::Groesse;
            // Only the element whose handle was taken is resized, even if several are selected.
            m_vorher = {{e, e->left, e->top, e->width, e->height}};
            return;
        }
    }
    TReportElement* e = ElementBei(pt);
    if (!e) {
        m_d.WaehleBand(band);
        return;
    }
    // A plain click on an element that is already selected leaves the selection alone, so that a
    // group can be dragged by any of its members.
    const bool shift = ev->modifiers() & Qt::ShiftModifier;
    if (shift)
        m_d.Waehle(e, true);
    else if (!m_d.Auswahl().contains(e))
        m_d.Waehle(e);
    m_modus = Modus::Ziehen;
    m_vorher.clear();
    // Start rectangles of the whole selection, from which mouseMoveEvent computes every new
    // position.
    for (TReportElement* x : m_d.Auswahl())
        m_vorher << Rechteck{x, x->left, x->top, x->width, x->height};
}

void TDesignSurface::mouseMoveEvent(QMouseEvent* ev) {
    if (m_modus == Modus::Nichts || !(ev->buttons() & Qt::LeftButton)) return;
    const QPoint d = ev->position().toPoint() - m_start;
    // Less than 3 px of movement still counts as a click, so selecting an element does not shift
    // it or create an undo step.
    if (!m_bewegt && d.manhattanLength() < 3) return;
    if (!m_bewegt) {
        // One undo step for the whole drag, taken from the state before it.
        for (const Rechteck& r : m_vorher) {
            r.e->left = r.l;
            r.e->top = r.t;
            r.e->width = r.w;
            r.e->height = r.h;
        }
        m_d.Merken();
        m_bewegt = true;
    }
    // Measured from the press, not from the last event, and added to the start rectangles.
    // Rounding to the raster therefore cannot add up during a long drag.
    const double dx = d.x() / PxProMm(), dy = d.y() / PxProMm();
    const TDesignerOptionen& o = m_d.Optionen;
    for (const Rechteck& r : m_vorher) {
        if (m_modus == Modus::Ziehen) {
            r.e->left = std::max(0.0, m_d.Einrasten(r.l + dx));
            r.e->top = std::max(0.0, m_d.Einrasten(r.t + dy));
        } else {
            // The right and lower edges are what snaps; width and height follow from them.
            const double w = m_d.Einrasten(r.l + r.w + dx) - r.l;
            const double h = m_d.Einrasten(r.t + r.h + dy) - r.t;
            // The minimum stops shrinking but never enlarges an element that began smaller. With a
            // minimum of 5, a width of 20 dragged to 2 ends at 5, and one of 3 dragged to 2 stays
            // 3.
            r.e->width = w >= r.w || w >= o.MinBreite ? w : std::min(r.w, o.MinBreite);
            r.e->height = h >= r.h || h >= o.MinHoehe ? h : std::min(r.h, o.MinHoehe);
        }
    }
    m_d.Aenderung();
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent*) {
    if (m_bewegt) emit m_d.AuswahlGeaendert(); // the position panel follows
    m_modus = Modus::Nichts;
    m_bewegt = false;
}

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent* ev) {
    if (ElementBei(ev->position().toPoint())) emit EigenschaftenBearbeiten();
}

// Arrow keys move the selection by one step, with Shift they change its size. Without a selection
// they go to the base class, which leaves them to the parent widget.
void TDesignSurface::keyPressEvent(QKeyEvent* ev) {
    const double s = m_d.Optionen.Tastenschritt;
    const bool shift = ev->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (ev->key()) {
    case Qt::Key_Left:
        dx = -s;
        break;
    case Qt::Key_Right:
        dx = s;
        break;
    case Qt::Key_Up:
        dy = -s;
        break;
    case Qt::Key_Down:
        dy = s;
        break;
    case Qt::Key_Delete:
        m_d.Loeschen();
        return;
    default:
        QWidget::keyPressEvent(ev);
        return;
    }
    if (m_d.Auswahl().isEmpty()) {
        QWidget::keyPressEvent(ev);
        return;
    }
    if (shift)
        m_d.GroesseAendern(dx, dy);
    else
        m_d.Verschieben(dx, dy);
    emit m_d.AuswahlGeaendert();
}

void TDesignSurface::wheelEvent(QWheelEvent* ev) {
    if (ev->modifiers() & Qt::ControlModifier) {
        // Only asks for one zoom step up or down; the receiver picks the new percentage and calls
        // SetZoom.
        emit ZoomWunsch(ev->angleDelta().y() > 0 ? 1 : -1);
        ev->accept();
        return;
    }
    ev->ignore(); // the scroll area scrolls
}

// Checks the format only; whether a band lies under the mouse is decided anew in each
// dragMoveEvent.
void TDesignSurface::dragEnterEvent(QDragEnterEvent* ev) {
    if (ev->mimeData()->hasFormat(QString::fromLatin1(kMimeDatenfeld))) ev->acceptProposedAction();
}

void TDesignSurface::dragMoveEvent(QDragMoveEvent* ev) {
    if (ev->mimeData()->hasFormat(QString::fromLatin1(kMimeDatenfeld)) && BandBei(ev->position().toPoint()))
        ev->acceptProposedAction();
    else
        ev->ignore();
}

void TDesignSurface::dropEvent(QDropEvent* ev) {
    QPointF mm;
    TReportBand* band = BandBei(ev->position().toPoint(), &mm);
    const QStringList teile =
        QString::fromUtf8(ev->mimeData()->data(QString::fromLatin1(kMimeDatenfeld))).split(QLatin1Char('\t'));
    // Empty data split into one empty part and are refused here as well.
    if (!band || teile.size() != 2) {
        ev->ignore();
        return;
    }
    // The drop is accepted only if the designer really created an element.
    if (TReportElement* e = m_d.DatenfeldEinfuegen(band, mm, teile[0], teile[1])) {
        ev->acceptProposedAction();
        emit Eingefuegt(e);
    }
}
