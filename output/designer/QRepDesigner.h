#pragma once
// The report designer's working part: the template being edited, the selection, and every edit
// (move, size, align, centre, spacing, order, clipboard, insert, undo). The window and the design
// surface only call it. Lengths in millimetres.

#include "platform/report/ReportModel.h"

#include <QObject>
#include <QPointF>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class TIBDatabase;
class TDataSet;

struct TDesignerOptionen {
    double Raster = 4;        // grid, both directions
    bool AmRaster = true;     // snap to the grid
    double Tastenschritt = 1; // keyboard moves
    double MinBreite = 5, MinHoehe = 5;
    bool BandNamen = true;
    bool Rahmen = false; // component frames
    int UndoStufen = 3;
};

enum class TAusrichtung { Links, Rechts, Oben, Unten };

// A deep copy of a template (events are not copied).
std::unique_ptr<TReport> KopieDesBerichts(const TReport& r);

// Empty when `sql` is one statement that reads rows (SELECT, WITH …) and prepares on `db`;
// otherwise the German reason. Prepared in a read-only transaction of its own, never executed.
QString mAbfragePruefen(TIBDatabase* db, const QString& name, const QString& sql);

class TQRepDesigner : public QObject {
    Q_OBJECT
public:
    explicit TQRepDesigner(QObject* parent = nullptr);
    ~TQRepDesigner() override;

    TDesignerOptionen Optionen;

    TReport& Report() { return *m_report; }
    // A new report: A4 portrait, page header, detail band and page footer.
    void Neu();
    // Reads a template (throws EReportError); the report is then unchanged.
    void LadeText(const QString& xml, const QString& ident);
    QString Text() const { return m_report->ToXml(); }
    // The text as it will be stored, after the engine's check (throws EReportError). Unchanged since
    // it was loaded or saved: that text as it was (with its comments and layout).
    QString GeprueftenText() const;
    // The report was stored as `text`.
    void Gespeichert(const QString& text);
    bool Modified() const { return m_modified; }
    void SetModified(bool b);

    // ---- selection ----
    const QList<TReportElement*>& Auswahl() const { return m_auswahl; }
    TReportBand* AktBand() const { return m_band; }
    TReportBand* BandVon(const TReportElement* e) const;
    void Waehle(TReportElement* e, bool zusaetzlich = false);
    void WaehleBand(TReportBand* b);
    void AuswahlLeeren();
    // Name shown for an element: its name, else kind and band.
    QString Anzeigename(const TReportElement* e) const;
    QStringList Elementnamen() const;
    TReportElement* ElementNamens(const QString& anzeige) const;

    // ---- edits; each one can be undone ----
    // Records the state before a change (every edit below calls it itself).
    void Merken();
    bool KannRueckgaengig() const { return !m_undo.empty(); }
    void Rueckgaengig();
    // Tells the views that the report or the selection changed (after direct changes to elements).
    void Aenderung();

    double Einrasten(double v) const;
    void Verschieben(double dx, double dy);
    void GroesseAendern(double dw, double dh);
    // Sets position and size of one element, snapped when asked, with the minimum size.
    void SetzeGeometrie(TReportElement* e, double left, double top, double width, double height);
    void Ausrichten(TAusrichtung a);
    // Centres the selection as a block: on the selection's own centre line of the first element
    // (Zentrieren) or on the band (ZentrierenAufBand).
    void Zentrieren(Qt::Orientation o);
    void ZentrierenAufBand(Qt::Orientation o);
    void GleicherAbstand(Qt::Orientation o);
    void NachHinten();
    void NachVorne();
    void Loeschen();
    // The selection as template text (a report holding only the selected elements); empty: nothing.
    QString KopieText() const;
    void Kopieren();
    void Ausschneiden();
    // Pastes elements from the clipboard into the current band; false when it holds none.
    bool Einfuegen();
    bool EinfuegenAusText(const QString& xml);

    TReportElement* ElementEinfuegen(TElementKind kind, TReportBand* band, QPointF pos);
    TReportElement* DatenfeldEinfuegen(TReportBand* band, QPointF pos, const QString& dataset,
                                       const QString& field);
    TReportBand* BandEinfuegen(TBandKind kind, TReportBand* nach);

signals:
    void Geaendert();
    void AuswahlGeaendert();

private:
    QString freierName(const QString& stamm) const;
    QString freierBandname(const QString& stamm) const;
    void auswahlNachNamen(const QStringList& namen, const QString& band);
    std::unique_ptr<TReport> m_report;
    QList<TReportElement*> m_auswahl;
    TReportBand* m_band = nullptr;
    bool m_modified = false;
    QString m_text; // as loaded or last saved
    struct Stand {
        std::unique_ptr<TReport> report;
        QStringList auswahl;
        QString band;
        bool modified;
    };
    std::deque<Stand> m_undo;
};
