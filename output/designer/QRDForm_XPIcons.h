#pragma once
// The report designer window: menus, tool bars, the element panel, the design surface, the field
// list of the template's datasets and the property table, around TQRepDesigner. It edits the
// template of a blob field (the preview loop's design state), a stream or a file.

#include "output/designer/DesignSurface.h"
#include "output/designer/QRepDesigner.h"

#include <QDialog>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QFontComboBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QHBoxLayout;
class TField;
class TReportDesignerDialog;

// Properties of an element, band or report as rows of text (for the property table).
struct TEigenschaft {
    QString Name;
    std::function<QString()> Lesen;
    // Empty on success, else the German reason (nothing changed).
    std::function<QString(const QString&)> Schreiben;
};
QList<TEigenschaft> ElementEigenschaften(TQRepDesigner& d, TReportElement* e);
QList<TEigenschaft> BandEigenschaften(TQRepDesigner& d, TReportBand* b);
QList<TEigenschaft> BerichtEigenschaften(TQRepDesigner& d);

// The settings section of the designer in the user's INI file.
extern const QString sDesignerSektion;

class TReportDesignerForm : public QDialog {
    Q_OBJECT
public:
    // `dialog` gives the datasets and the database of the template's queries (may be null).
    explicit TReportDesignerForm(TReportDesignerDialog* dialog, QWidget* parent = nullptr);
    ~TReportDesignerForm() override;

    // The program's designer window: edits the template of `field` modally; true when it was saved.
    static bool EditReport(TReportDesignerDialog& dialog, TField& field, const QString& caption);

    // Replaces the reachability check of web addresses (TVars::fCheckLink) that the window asks before
    // it opens a manual.
    static std::function<bool(const QString& link, bool showMessage)>& LinkPruefung();

    TField* ActiveBlobField = nullptr;
    QIODevice* ActiveStream = nullptr;
    QStringList OpenFileHistory; // at most 5, newest first
    int Tag = 0;                 // 99: start with a new report
    TQRepDesigner* QRepDesigner1;
    TDesignSurface* DesignSurface1;
    QScrollArea* DesignScrollBox;

    QMenuBar* MainMenu1;
    QMenu *DateiMenu, *BearbeitenMenu, *AnsichtMenu, *ReportMenu, *HilfeMenu;
    QAction *NeuItem, *LadenItem, *SpeichernItem, *SpeichernUnterItem, *VorschauItem, *DruckenItem,
        *DruckereinrichtungItem, *EndeItem;
    QAction *RueckgaengigItem, *AusschneidenItem, *KopierenItem, *EinfuegenItem, *LoeschenItem;
    QAction *WerkzeugleisteItem, *SchriftWerkzeugleisteItem, *ElementWerkzeugleisteItem, *StatuszeileItem,
        *DatenfelderItem, *NormalgroesseItem, *VergroessernItem, *VerkleinernItem, *BaenderRotierenItem,
        *BaenderVersteckenItem, *BaenderZuruecksetzenItem, *AnsichtOptionenItem;
    QAction *ReportOptionenItem, *DatenbankenItem;
    QAction *HilfeItem, *GrundlagenItem, *HandbuchItem, *InformationItem;

    QToolBar* ToolBar1;
    QToolBar* FontBar;
    QWidget* ElementPanel;
    QWidget* StatusBar1;
    QList<QToolButton*> ElementButtons; // in panel order
    QButtonGroup* ElementGroup;
    QMenu* FontBarPopup;
    QMenu* ElementPanelPopup;
    QAction *FontBarOben, *FontBarUnten, *FontBarSichtbar;
    QAction *ElementPanelOben, *ElementPanelLinks, *ElementPanelSichtbar;
    QLabel* ElementTypLabel;
    QLineEdit* ElementTextEdit;
    QFontComboBox* FontNameCombo;
    QComboBox* FontSizeCombo;
    QTreeWidget* DatenfelderListe;
    QTableWidget* PropertyTable;
    QComboBox* ElementChooser;
    QLabel* PositionLabel;

    // ---- commands ----
    void mNeu();
    void mLaden();
    // Saves into the blob field, the stream or the file; false (with the message) when it failed.
    bool mSpeichern();
    bool mSpeichernUnter();
    void mVorschau();
    void mDrucken();
    void mDruckereinrichtung();
    void mZoom(int richtung); // 0: 100 %
    void mHandbuch(const QString& link);
    bool mLinkErreichbar(const QString& link, bool showMessage);
    void mDatenbanken();
    void mReportOptionen();
    void mAnsichtOptionen();
    // The field list from the template's datasets.
    void mFelderAktualisieren();
    // The current file name (the caption when a blob field is edited).
    QString Dateiname() const { return m_datei; }

    // Element panel: top when the needed height (20 + 29 per visible button) plus 120 does not fit
    // into the window's height, or the screen's when maximized; else left.
    static bool ElementPanelNachOben(int sichtbareKnoepfe, bool maximiert, int fensterHoehe,
                                     int bildschirmHoehe);
    void ElementPanelAnordnen();
    void ElementPanelSetzen(bool oben);
    bool ElementPanelIstOben() const { return m_panelOben; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    void bauen();
    void menuesBauen();
    void leistenBauen();
    void einstellungenLesen();
    void einstellungenSchreiben();
    bool weiterTrotzAenderung();
    void auswahlZeigen();
    void eigenschaftenFuellen();
    void fontBarSetzen(bool oben);
    void schriftAnwenden(const std::function<void(TReportElement&)>& f);
    void verlaufMerken(const QString& datei);
    QString ident() const;
    QStringList felderVon(const TReportDatasetDef& def) const;

    TReportDesignerDialog* m_dialog;
    std::unique_ptr<TReportDesignerDialog> m_eigenerDialog;
    QString m_datei;
    bool m_gespeichert = false;
    bool m_panelOben = false;
    bool m_ersteAnzeige = true;
    bool m_fuellt = false;
    QList<TEigenschaft> m_eigenschaften;
    QVBoxLayout* m_oben = nullptr;  // tool bar, font bar and element panel at the top
    QHBoxLayout* m_mitte = nullptr; // element panel at the left, then the surface
    QVBoxLayout* m_unten = nullptr; // font bar at the bottom
};
