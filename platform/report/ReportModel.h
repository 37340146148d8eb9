#pragma once
// The template model of the band report engine: a report with page settings, parameters, datasets,
// bands and printable elements. Read from and written to the XML template format (README.md).
// Units are millimetres.

#include "platform/report/ReportValue.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TReportBand;

enum class TBandKind {
    Title,
    PageHeader,
    ColumnHeader,
    Detail,
    SubDetail,
    SubDetailHeader,
    SubDetailFooter,
    GroupHeader,
    GroupFooter,
    Child,
    Summary,
    PageFooter
};

enum class TElementKind { Label, Field, Expression, SysData, Memo, Shape, Image, RichText };

enum class TSysData { Date, Time, DateTime, PageNumber, PageCount, PageOfCount, Title, DetailNo };

enum class TShapeKind { HorLine, VertLine, Rectangle, RoundRect, Ellipse };

struct TFontSpec {
    QString family;  // empty: the report's font
    double size = 0; // points; 0: the report's size
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const TFontSpec&) const = default;
};

struct TFrame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const TFrame&) const = default;
};

// One printable element of a band.
class TReportElement {
public:
    TElementKind kind = TElementKind::Label;
    QString name;
    double left = 0, top = 0, width = 30, height = 5;
    TFontSpec font;
    QColor color = Qt::black; // text or pen colour
    QColor background;        // invalid: transparent
    TFrame frame;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    bool autoSize = false;
    bool stretch = false; // grows downwards with its text, the band with it
    bool enabled = true;
    bool visible = true;

    QString caption; // label
    QString dataset; // field, image from a blob, rich text from a field
    QString field;
    QString mask;       // field, expression
    QString expression; // expression
    QString resetBand;  // aggregates start again after this band printed
    QString overBand;   // aggregates add up the rows of this data band
    TSysData sysData = TSysData::PageNumber;
    QString lines; // memo text (CR, LF, LF CR and CR LF break lines)
    TShapeKind shape = TShapeKind::Rectangle;
    double penWidth = 0.2;
    double radius = 2;    // rounded rectangle
    QByteArray imageData; // PNG or JPEG
    bool keepAspect = true;
    QString html; // rich text

    bool Printed() const { return enabled && visible; }
    void SetCaption(const QString& c) { caption = c; }
};

// A band: a horizontal strip printed once, per row or per page, with its elements.
class TReportBand {
public:
    TBandKind kind = TBandKind::Detail;
    QString name;
    double height = 10;
    bool enabled = true;
    bool newPageBefore = false;
    bool newPageAfter = false;
    bool keepTogether = false; // with its child bands on one page
    bool stretch = false;      // grows with stretched elements
    bool printIfEmpty = false; // sub-detail: header, band and footer also without rows
    bool repeatHeader = false; // sub-detail: its header band again on every new page
    QString dataset;           // detail, sub-detail
    QString master;            // sub-detail: master data band; group: data band it groups
    QString link;              // sub-detail: "DETAILFIELD=MASTERFIELD;…"
    QString expression;        // group header: break expression
    QString header, footer;    // sub-detail and group header: their header/footer bands
    QString parent;            // child: the band it follows
    std::vector<std::unique_ptr<TReportElement>> elements;

    TReportElement* FindElement(const QString& name) const;
    // Runs before the band prints; setting `print` false suppresses it (and its children).
    std::function<void(TReportBand&, bool& print)> BeforePrint;
    std::function<void(TReportBand&)> AfterPrint;
};

// A dataset the template uses: a query of its own (SELECT only) or, without SQL, one of the caller's.
struct TReportDatasetDef {
    QString name;
    QString sql;
    struct Param {
        QString name;
        QString expression; // bound value; empty: the report parameter of the same name
        bool operator==(const Param&) const = default;
    };
    std::vector<Param> params;
};

struct TReportParameter {
    enum class Type { Integer, Number, Text, Date };
    QString name;
    Type type = Type::Text;
    QString defaultValue;
    QString caption;
};

class TReport {
public:
    TReport();
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // Reads a template; `ident` names it in messages ("12" → "Bericht 12 ist fehlerhaft: …").
    // Throws EReportError on malformed text.
    // `afterLoad` runs on the loaded report (the program's adaptation finds elements by name there).
    static std::unique_ptr<TReport> FromXml(const QString& xml, const QString& ident,
                                            const std::function<void(TReport&)>& afterLoad = {});
    static std::unique_ptr<TReport> FromFile(const QString& path,
                                             const std::function<void(TReport&)>& afterLoad = {});
    QString ToXml() const;

    QString ident; // number or file name, for messages
    QString name;
    QString title;
    double pageWidth = 210, pageHeight = 297;
    double marginLeft = 20, marginTop = 15, marginRight = 15, marginBottom = 15;
    QString fontFamily = QStringLiteral("Liberation Sans");
    double fontSize = 10;
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    std::vector<TReportParameter> parameters;
    std::vector<TReportDatasetDef> datasets;
    std::vector<std::unique_ptr<TReportBand>> bands;

    // Case-insensitive lookups; null when the template has no such name.
    TReportBand* FindBand(const QString& name) const;
    TReportElement* FindElement(const QString& name) const;
    TReportElement* FindElement(const QString& name, TReportBand** band) const;
    TReportDatasetDef* FindDataset(const QString& name);
    const TReportParameter* FindParameter(const QString& name) const;
    QStringList BandNames() const;

    // The font of an element with the report's defaults filled in.
    QFont ElementFont(const TReportElement& e) const;

    // "Bericht <ident> ist fehlerhaft: <reason>"
    EReportError Fault(const QString& reason, const QString& detail = QString()) const;

    // ---- events ----
    // Before a generation run; setting `print` false cancels it.
    std::function<void(TReport&, bool& print)> BeforePrint;
    // Before a template query opens; the handler may change `sql` (it must stay a SELECT).
    std::function<void(TReport&, TReportDatasetDef& ds, QString& sql)> BeforeOpenDataset;
    // When a new page starts (1-based page number).
    std::function<void(TReport&, int page)> OnStartPage;
};
