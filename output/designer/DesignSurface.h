#pragma once
// The design surface: one area per band, stacked as they print, with the elements at their places.
// Click selects (Shift adds), dragging moves, the handle at the lower right corner sizes, both on the
// grid; arrow keys move by the keyboard step, Shift+arrows size; a chosen element tool inserts where
// the band is clicked; a data field dragged from the field list becomes a data field element.

#include "output/designer/QRepDesigner.h"

#include <QWidget>
#include <optional>

// The drag format of the field list: "DATASET\tFIELD".
extern const char* const kMimeDatenfeld;

class TDesignSurface : public QWidget {
    Q_OBJECT
public:
    TDesignSurface(TQRepDesigner& designer, QWidget* parent = nullptr);

    enum class TBandAnsicht { Normal, Rotiert, Versteckt };

    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    void SetBandAnsicht(TBandAnsicht a);
    TBandAnsicht BandAnsicht() const { return m_ansicht; }

    // The insertion tool; none: select and move.
    void SetElementWerkzeug(std::optional<TElementKind> kind, bool mehrfach = false);
    void SetBandWerkzeug(std::optional<TBandKind> kind, bool mehrfach = false);
    bool WerkzeugAktiv() const { return m_elementWerkzeug || m_bandWerkzeug; }

    double PxProMm() const;
    // Pixel rectangle of a band's area and of an element; empty when not shown.
    QRect BandFlaeche(const TReportBand* b) const;
    QRect ElementFlaeche(const TReportElement* e) const;
    TReportBand* BandBei(const QPoint& p, QPointF* mm = nullptr) const;
    TReportElement* ElementBei(const QPoint& p) const;

signals:
    // An element was inserted (the window starts editing it).
    void Eingefuegt(TReportElement* e);
    // A one-time tool has done its work.
    void WerkzeugFertig();
    // Ctrl and the wheel: +1 larger, -1 smaller.
    void ZoomWunsch(int richtung);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

signals:
    void EigenschaftenBearbeiten();

private:
    struct Lage {
        const TReportBand* band;
        QRect streifen; // band name
        QRect flaeche;  // the band's area
    };
    QList<Lage> lagen() const;
    void groesseAnpassen();
    QString elementText(const TReportElement& e) const;
    int streifenHoehe() const;
    int inhaltX() const;

    TQRepDesigner& m_d;
    int m_zoom = 100;
    TBandAnsicht m_ansicht = TBandAnsicht::Normal;
    std::optional<TElementKind> m_elementWerkzeug;
    std::optional<TBandKind> m_bandWerkzeug;
    bool m_mehrfach = false;
    enum class Modus { Nichts, Ziehen, Groesse } m_modus = Modus::Nichts;
    QPoint m_start;
    bool m_bewegt = false;
    struct Rechteck {
        TReportElement* e;
        double l, t, w, h;
    };
    QList<Rechteck> m_vorher;
};
