/*
 * Runs the main window: it builds navigation, house selector and lists, leads the program through
 * start and close, and carries out the commands on houses and tenants. Creation prepares folders,
 * crash report and credentials; once the window is shown, FormShow connects, updates the database
 * structure and fills the lists, and the online services follow last. Selector, grids and commands
 * share the current house and tenant in Vars->iAktObj and Vars->iBewNr, and reloads select their
 * rows by these. bDarfChange keeps the selector quiet while it is refilled. A start that fails
 * leaves bStartOK false and goes through mStartAbbrechen.
 */
#include "core/mcamain.h"

#include "Lib/Constants.h"
#include "core/AktuelleInfoAusdemWeb.h"
#include "core/mDM_2.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mNetzIniDlg.h"
#include "core/mSplashScreenForm.h"
#include "core/mU2_DM.h"
#include "core/uCrashReport.h"
#include "core/uDBFehler.h"
#include "core/uDialogAufrufe.h"
#include "core/uWeb.h"
#include "platform/db/TTransaktion.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Paths.h"
#include "platform/sys/ProcessFormats.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <ibase.h>

TMain* Main = nullptr;

// The next constant is built from this one, so this has to stay first: objects of one source file
// are initialised in the order in which they are written.
const QString sTarvionWebSeite = QStringLiteral("https://www.tarvion.de/");
const QString sTarvionHilfeDatenbank =
    sTarvionWebSeite + QStringLiteral("blog/allgemein/verbindung-datenbank/");

namespace {

const QString kStart = QStringLiteral("START");
const QString kGrpObjekte = QStringLiteral("Objektdaten");
const QString kGrpMieter = QStringLiteral("Mieter");
const QString kGrpHilfe = QStringLiteral("Hilfe / Service");

// Midnight is taken as "no time given": a value of 00:00 shows the date alone, one of 08:30 shows
// date and time. NULL gives an empty text.
QString datumText(const TField& f) {
    if (f.IsNull()) return QString();
    const QDateTime dt = f.AsDateTime();
    const tsys::TFormatSettings& fs = tsys::FormatSettings();
    if (dt.time() == QTime(0, 0)) return dt.date().toString(fs.ShortDateFormat);
    return dt.toString(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat);
}

// Runs a statement through Main_DM->TempIBSQL.
void execSql(const QString& sql) {
    // The statement object is shared, so it is closed before and after. Code that keeps a prepared
    // statement in it, as the split-booking delete does, must not call this function until it is
    // done.
    TIBSQL& q = Main_DM->TempIBSQL;
    q.Close();
    q.SetSQL(sql);
    q.ExecQuery();
    q.Close();
}

// First column of every row of a select.
QList<int> intColumn(const QString& sql, const QList<std::pair<QString, int>>& params = {}) {
    // The rows are read completely and the query closed before the function returns, so a caller
    // can change or delete rows of the same tables while it walks through the list.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    for (const auto& [name, value] : params)
        q.ParamByName(name).SetAsInteger(value);
    q.Open();
    QList<int> values;
    for (q.First(); !q.Eof(); q.Next())
        values << q.Fields(0).AsInteger();
    q.Close();
    return values;
}

// Runs an action on Return or Enter in the watched widget.
class TReturnFilter : public QObject {
public:
    TReturnFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                // The key counts as handled, so the watched widget does not act on it as well.
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_action;
};

// Disables a navigation command while it runs.
class TBefehlSperre {
public:
    // The destructor enables the command again on each way out, also on an early return or an
    // exception. navItemClicked ignores a disabled item, so the command cannot be started a second
    // time while its dialog is open. The item must not be null: NavItem returns null for a caption
    // it does not find, so the captions passed by the commands have to match those in buildUi.
    explicit TBefehlSperre(QTreeWidgetItem* item) : m_item(item) { m_item->setDisabled(true); }
    ~TBefehlSperre() { m_item->setDisabled(false); }

private:
    QTreeWidgetItem* m_item;
};

} // namespace

// ---------------------------------------------------------------- grid model

void TDataSetGridModel::SetDataSet(TDataSet* ds, std::vector<Column> columns) {
    // m_fields holds the upper-cased names of the columns that have a field. A purely computed
    // column is missing there, so a position in m_fields need not be the column number. Changing
    // the data set drops the rows; they come back with the next Reload.
    beginResetModel();
    m_ds = ds;
    m_columns = std::move(columns);
    m_fields.clear();
    for (const Column& c : m_columns)
        if (!c.FieldName.isEmpty()) m_fields << c.FieldName.toUpper();
    m_texts.clear();
    m_values.clear();
    endResetModel();
}

// Copies the data set into texts for display and raw values for searching, so painting does not
// move the cursor. The walk uses the data set's own cursor and puts it back afterwards. Model row
// r is record r + 1, on which selectHausRow and hausGridRowChanged rely. A closed or empty data
// set gives an empty model, and since the reset clears the view's current row, callers select it
// again.
void TDataSetGridModel::Reload() {
    beginResetModel();
    m_texts.clear();
    m_values.clear();
    if (m_ds && m_ds->Active() && !m_ds->IsEmpty()) {
        const int keep = m_ds->RecNo();
        for (m_ds->First(); !m_ds->Eof(); m_ds->Next()) {
            QStringList texts;
            QVariantList values;
            for (const Column& c : m_columns) {
                // A Text function takes precedence over the field, which is how BKVON and BKBIS
                // appear as formatted dates while their raw values stay available.
                if (c.Text)
                    texts << c.Text(*m_ds);
                else
                    texts << m_ds->FieldByName(c.FieldName).AsString();
            }
            for (const QString& f : m_fields)
                values << m_ds->FieldByName(f).Value();
            m_texts.push_back(texts);
            m_values.push_back(values);
        }
        m_ds->SetRecNo(keep);
    }
    endResetModel();
}

int TDataSetGridModel::FindRow(const QString& field, const QVariant& value) const {
    // Field names are matched without regard to case, because m_fields is stored in upper case.
    // Both an unknown field and a value that is not found give -1.
    const int col = static_cast<int>(m_fields.indexOf(field.toUpper()));
    if (col < 0) return -1;
    for (int r = 0; r < static_cast<int>(m_values.size()); ++r)
        if (m_values[r][col] == value) return r;
    return -1;
}

QVariant TDataSetGridModel::ValueAt(int row, const QString& field) const {
    const int col = static_cast<int>(m_fields.indexOf(field.toUpper()));
    // A view without a current row asks with row -1 and gets an invalid value; the row handlers
    // test for that and then do nothing.
    if (col < 0 || row < 0 || row >= static_cast<int>(m_values.size())) return {};
    return m_values[row][col];
}

int TDataSetGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_texts.size());
}

int TDataSetGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TDataSetGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return m_texts[index.row()][index.column()];
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return {};
    return m_columns[section].Caption;
}

// ---------------------------------------------------------------- creation

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main"));
    buildUi();
    FormCreate();
}

TMain::~TMain() {
    FormDestroy();
    // The global is cleared only when it points to this window, so that the end of another
    // instance leaves it as it is.
    if (Main == this) Main = nullptr;
}

void TMain::buildUi() {
    setWindowTitle(QStringLiteral("Tarvion 26"));
    resize(1200, 800);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);

    // Ribbon: house selector and help buttons.
    auto* ribbon = new QHBoxLayout;
    auto* hausBar = new QGroupBox(QStringLiteral("Objekt  wählen "), central);
    hausBar->setObjectName(QStringLiteral("dxRibbonBarObjekt"));
    auto* hausLayout = new QHBoxLayout(hausBar);
    hausLayout->addWidget(new QLabel(QStringLiteral("Objekt:"), hausBar));
    HausCBox = new QComboBox(hausBar);
    HausCBox->setObjectName(QStringLiteral("HausCBox"));
    HausCBox->setToolTip(QStringLiteral("Objekt wählen"));
    HausCBox->setMinimumWidth(420);
    hausLayout->addWidget(HausCBox);
    dxBarButtonHausAuswahl = new QToolButton(hausBar);
    dxBarButtonHausAuswahl->setObjectName(QStringLiteral("dxBarButtonHausAuswahl"));
    dxBarButtonHausAuswahl->setText(QStringLiteral("Auswahl"));
    dxBarButtonHausAuswahl->setToolTip(QStringLiteral("Ein anderes Objekt auswählen"));
    hausLayout->addWidget(dxBarButtonHausAuswahl);
    ribbon->addWidget(hausBar);
    auto* hilfeBar = new QGroupBox(QStringLiteral("Hilfe"), central);
    hilfeBar->setObjectName(QStringLiteral("dxRibbonBarHilfe"));
    auto* hilfeLayout = new QHBoxLayout(hilfeBar);
    mSvcHilfestellungBtn = new QToolButton(hilfeBar);
    mSvcHilfestellungBtn->setObjectName(QStringLiteral("mSvcHilfestellungBtn"));
    mSvcHilfestellungBtn->setText(QStringLiteral("Häufige Fragen zur Software"));
    mSvcSupportBtn = new QToolButton(hilfeBar);
    mSvcSupportBtn->setObjectName(QStringLiteral("mSvcSupportBtn"));
    mSvcSupportBtn->setText(QStringLiteral("Ich benötige Support"));
    hilfeLayout->addWidget(mSvcHilfestellungBtn);
    hilfeLayout->addWidget(mSvcSupportBtn);
    ribbon->addWidget(hilfeBar);
    ribbon->addStretch();
    outer->addLayout(ribbon);

    auto* split = new QSplitter(Qt::Horizontal, central);
    dxNavBarMain = new QTreeWidget(split);
    dxNavBarMain->setObjectName(QStringLiteral("dxNavBarMain"));
    dxNavBarMain->setHeaderHidden(true);
    dxNavBarMain->setRootIsDecorated(false);
    dxNavBarMain->setMinimumWidth(240);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    PanelMieterListeHinweis = new QWidget(right);
    PanelMieterListeHinweis->setObjectName(QStringLiteral("PanelMieterListeHinweis"));
    auto* hinweisLayout = new QHBoxLayout(PanelMieterListeHinweis);
    auto* hinweisText =
        new QLabel(QStringLiteral("In dieser Übersicht sehen Sie Ihre aktuellen Wohnungen. "
                                  "Hinweis: Frühere Mieter finden Sie unter „Mieter bearbeiten“."),
                   PanelMieterListeHinweis);
    hinweisText->setWordWrap(true);
    MieterListeHinweisBtn = new QPushButton(QStringLiteral("Nicht mehr anzeigen"), PanelMieterListeHinweis);
    MieterListeHinweisBtn->setObjectName(QStringLiteral("MieterListeHinweisBtn"));
    hinweisLayout->addWidget(hinweisText, 1);
    hinweisLayout->addWidget(MieterListeHinweisBtn);
    PanelMieterListeHinweis->hide();
    rightLayout->addWidget(PanelMieterListeHinweis);

    cxGrid1 = new QStackedWidget(right);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGridDBTableViewObjekte = new QTableView(cxGrid1);
    cxGridDBTableViewObjekte->setObjectName(QStringLiteral("cxGridDBTableViewObjekte"));
    cxGridDBTableViewMieter = new QTableView(cxGrid1);
    cxGridDBTableViewMieter->setObjectName(QStringLiteral("cxGridDBTableViewMieter"));
    for (QTableView* v : {cxGridDBTableViewObjekte, cxGridDBTableViewMieter}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->verticalHeader()->hide();
        v->horizontalHeader()->setStretchLastSection(true);
        cxGrid1->addWidget(v);
    }
    rightLayout->addWidget(cxGrid1, 1);
    StatusLabel = new QLabel(right);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    rightLayout->addWidget(StatusLabel);
    split->addWidget(dxNavBarMain);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    outer->addWidget(split, 1);
    setCentralWidget(central);

    // Status bar: date, version, unit count.
    statusBar()->setObjectName(QStringLiteral("dxStatusBar1"));
    dxStatusBar1Datum = new QLabel(this);
    dxStatusBar1Datum->setObjectName(QStringLiteral("dxStatusBar1Datum"));
    dxStatusBar1Version = new QLabel(this);
    dxStatusBar1Version->setObjectName(QStringLiteral("dxStatusBar1Version"));
    dxStatusBar1Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dxStatusBar1Einheiten = new QLabel(this);
    dxStatusBar1Einheiten->setObjectName(QStringLiteral("dxStatusBar1Einheiten"));
    dxStatusBar1Einheiten->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dxStatusBar1Einheiten->hide();
    statusBar()->addWidget(dxStatusBar1Datum, 1);
    statusBar()->addPermanentWidget(dxStatusBar1Version);
    statusBar()->addPermanentWidget(dxStatusBar1Einheiten);

    // Lists.
    ObjekteModel = new TDataSetGridModel(this);
    MieterModel = new TDataSetGridModel(this);
    cxGridDBTableViewObjekte->setModel(ObjekteModel);
    cxGridDBTableViewMieter->setModel(MieterModel);
    // BEWNR is the integer among these fields; it is the key by which rows of the tenant grid are
    // found again.
    for (const char* f : {"BEWNR", "MIETERNR", "BNAME", "BVNAME", "BSTR", "BPLZORT", "BTEL"})
        MieterListeMemData.AddField(QString::fromLatin1(f),
                                    f == std::string("BEWNR") ? TFieldType::Integer : TFieldType::String);
    MieterListeMemData.AddField(QStringLiteral("EBEZ"), TFieldType::String);
    // BEWNR has to stay the last column, because mMieterListeFuellen hides the last one. It
    // remains in the model since selectMieterRow and mieterGridRowChanged search and read it
    // there.
    MieterModel->SetDataSet(&MieterListeMemData,
                            {{QStringLiteral("MIETERNR"), QStringLiteral("Mieter Nr."), {}},
                             // "Mieter Name 1" and "Mieter Name 2" of the resident dialog.
                             {QStringLiteral("BVNAME"), QStringLiteral("Name"), {}},
                             {QStringLiteral("BNAME"), QStringLiteral("Name Mitbewohner"), {}},
                             {QStringLiteral("EBEZ"), QStringLiteral("Wohnung"), {}},
                             {QStringLiteral("BSTR"), QStringLiteral("Straße"), {}},
                             {QStringLiteral("BPLZORT"), QStringLiteral("PLZ / Ort"), {}},
                             {QStringLiteral("BTEL"), QStringLiteral("Telefon"), {}},
                             {QStringLiteral("BEWNR"), QStringLiteral("Adress-Nr."), {}}});

    // Navigation: only commands whose dialogs and services exist.
    addNavGroup(kGrpObjekte, [this] { ObjektdatenGroupClick(); });
    // A command finds its group by caption, so the group has to be added before its commands. The
    // captions also serve as keys later, when a command locks its own item.
    addNavCommand(kGrpObjekte, QStringLiteral("Neu"), [this] { HausDialogClick(0); });
    addNavCommand(kGrpObjekte, QStringLiteral("Bearbeiten"), [this] { HausDialogClick(1); });
    addNavCommand(kGrpObjekte, QStringLiteral("Kopieren"), [this] { HausDialogClick(2); });
    addNavCommand(kGrpObjekte, QStringLiteral("Löschen"), [this] { HausLoeschenClick(); });
    addNavGroup(kGrpMieter, [this] { MieterGroupClick(); });
    addNavCommand(kGrpMieter, QStringLiteral("Neu"), [this] { MieterDialogClick(true); });
    addNavCommand(kGrpMieter, QStringLiteral("Bearbeiten"), [this] { MieterDialogClick(false); });
    addNavCommand(kGrpMieter, QStringLiteral("Löschen"), [this] { MieterLoeschenClick(); });
    addNavGroup(QStringLiteral("Abrechnung"), {});
    addNavCommand(QStringLiteral("Abrechnung"), QStringLiteral("Abrechnung erstellen"),
                  [this] { AbrechnungErstellenClick(); });
    addNavCommand(QStringLiteral("Abrechnung"),
                  QStringLiteral("§35a - Haushaltsnahe Dienstleistungen erstellen"),
                  [this] { HDBescheinigungClick(); });
    addNavGroup(kGrpHilfe, {});
    addNavCommand(kGrpHilfe, QStringLiteral("Hilfestellung"), [this] { HilfestellungClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Ich benötige Support"), [this] { SupportClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Internet Update"), [] { Vars->mSvcUpdateLink(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Aktuelle Service-Datei herunterladen"),
                  [this] { ServiceDateiClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Software-Service-Vertrag"), [] { Vars->mSvcVertragLink(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Fernwartung"), [this] { FernwartungClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Datenimport aus älteren Versionen"),
                  [this] { DatenimportClick(2); });
    addNavCommand(kGrpHilfe, QStringLiteral("Datenimport aus Testversion"), [this] { DatenimportClick(1); });
    addNavCommand(kGrpHilfe, QStringLiteral("Datensicherung"), [this] { DatensicherungClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Datenwiederherstellung"),
                  [this] { DatenwiederherstellungClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Datenbank Reorganisation"), [this] { ReorganisationClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Datenbank bereinigen"), [this] { DatenbankBereinigenClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Netzwerkeinstellungen"),
                  [this] { NetzwerkeinstellungenClick(); });
    // Stays hidden until FormShow has connected and brought the database structure up to date.
    NavItem(kGrpHilfe, QStringLiteral("Netzwerkeinstellungen"))->setHidden(true);
    addNavCommand(kGrpHilfe, QStringLiteral("Nutzerliste"), [this] { NutzerlisteClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Einstellungen"), [this] { EinstellungenClick(); });
    addNavCommand(kGrpHilfe, QStringLiteral("Info"), [this] { InfoClick(); });
    mListenBefehleAnlegen();
    dxNavBarMain->expandAll();
    // Wide enough for the longest command shown.
    {
        // A command text of 300 pixels with an indentation of 20 asks for 300 + 20 + 24 = 344
        // pixels; 240 is the least width. Frame and scroll bar are added at the end, so the
        // longest text is not cut when the bar appears.
        const QFontMetrics fm(dxNavBarMain->font());
        int breit = 240;
        for (int i = 0; i < dxNavBarMain->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = dxNavBarMain->topLevelItem(i);
            breit = std::max(breit, fm.horizontalAdvance(g->text(0)) + 24);
            for (int k = 0; k < g->childCount(); ++k)
                breit = std::max(breit, fm.horizontalAdvance(g->child(k)->text(0)) +
                                            dxNavBarMain->indentation() + 24);
        }
        dxNavBarMain->setMinimumWidth(breit + 2 * dxNavBarMain->frameWidth() +
                                      dxNavBarMain->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }

    connect(dxNavBarMain, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { navItemClicked(item); });
    // Return on a command runs it as a click does.
    dxNavBarMain->installEventFilter(
        new TReturnFilter(dxNavBarMain, [this] { navItemClicked(dxNavBarMain->currentItem()); }));
    connect(HausCBox, &QComboBox::currentIndexChanged, this, [this](int) { HausCBoxChange(); });
    connect(dxBarButtonHausAuswahl, &QToolButton::clicked, this, [this] { HausAuswahlClick(); });
    connect(mSvcHilfestellungBtn, &QToolButton::clicked, this, [this] { HilfestellungClick(); });
    connect(mSvcSupportBtn, &QToolButton::clicked, this, [this] { SupportClick(); });
    connect(MieterListeHinweisBtn, &QPushButton::clicked, this, [this] { MieterListeHinweisBtnClick(); });
    connect(cxGridDBTableViewObjekte, &QTableView::doubleClicked, this, [this] { HausDialogClick(1); });
    // setModel gives a view a new selection model, so the connections to selectionModel() have to
    // come after it; made earlier, they would hang on the replaced one.
    connect(cxGridDBTableViewObjekte->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { hausGridRowChanged(); });
    connect(cxGridDBTableViewMieter->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { mieterGridRowChanged(); });
    connect(cxGridDBTableViewMieter, &QTableView::clicked, this,
            [this](const QModelIndex&) { MieterGridCellClick(); });
    connect(cxGridDBTableViewMieter, &QTableView::doubleClicked, this, [this] { MieterDialogClick(false); });
    connect(cxGridDBTableViewMieter->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) {
                // The column is recognised by its caption, not its position, so moving it does no
                // harm, but a new caption has to be entered here too.
                if (MieterModel->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() ==
                    QLatin1String("Mieter Nr."))
                    MieterNrHeaderClick();
            });
}

void TMain::addNavGroup(const QString& caption, std::function<void()> onClick) {
    auto* item = new QTreeWidgetItem(dxNavBarMain, QStringList{caption});
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    // A group without an action gets no entry in the map, and navItemClicked then does nothing on
    // a click.
    if (onClick) m_navActions[item] = std::move(onClick);
}

void TMain::addNavCommand(const QString& group, const QString& caption, std::function<void()> action) {
    // The group must already exist: with a null parent the new item would belong to no tree and
    // not appear.
    QTreeWidgetItem* g = NavItem(group);
    auto* item = new QTreeWidgetItem(g, QStringList{caption});
    m_navActions[item] = std::move(action);
}

// An empty caption returns the group itself. Captions are compared exactly, and nullptr means that
// there is no such group or command.
QTreeWidgetItem* TMain::NavItem(const QString& group, const QString& caption) const {
    for (int i = 0; i < dxNavBarMain->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = dxNavBarMain->topLevelItem(i);
        if (g->text(0) != group) continue;
        if (caption.isEmpty()) return g;
        for (int j = 0; j < g->childCount(); ++j)
            if (g->child(j)->text(0) == caption) return g->child(j);
    }
    return nullptr;
}

void TMain::navItemClicked(QTreeWidgetItem* item) {
    if (!item || item->isDisabled()) return;
    const auto it = m_navActions.find(item);
    if (it == m_navActions.end()) return;
    // The counter is remembered before the command because the connection state alone tells
    // nothing: the database can be open before and after although it was closed and opened in
    // between. Only a changed counter shows that the lists must be loaded again.
    const int verbindungen = Main_DM ? Main_DM->iVerbindungen : 0;
    it->second();
    // A command that opened the database anew (reorganisation, restore, import, network set-up) closed
    // every data set the window and its commands work on.
    if (Main_DM && Main_DM->iVerbindungen != verbindungen && Main_DM->IBDatabase1.Connected() && !m_closing)
        mListenNeuLaden();
}

// ---------------------------------------------------------------- create, show, close

void TMain::FormCreate() {
    // 1: skin and screen
    sSkinName = IniDefaults::START_Skin;
    if (const QScreen* s = QGuiApplication::primaryScreen()) iPixelsPerInch = qRound(s->logicalDotsPerInch());

    // 2: file date of the executable
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // This date becomes Vars->dtProgrammVersion in FormShow, where it is shown as the version and
    // decides whether this is the first start of a new build.
    dtExeDatei = exe.exists() ? exe.lastModified() : QDateTime::currentDateTime();
    sExeDatum = dtExeDatei.toString(tsys::FormatSettings().ShortDateFormat);
    sBuildYear = dtExeDatei.toString(QStringLiteral("yyyy"));

    // 3: user folders
    UserDir = tsys::DocumentsDir();
    IniPfad = UserDir + QStringLiteral("/Tarvion/");
    DsPfad = IniPfad + QStringLiteral("Datensicherungen/");

    // 4: crash report
    tsys::TCrashReporter& reporter = tsys::TCrashReporter::instance();
    const QString bericht = IniPfad + QStringLiteral("Tarvion26_Statusbericht.txt");
    // The reporter is set up this early so that failures in the following steps of the start are
    // already reported. The folder for the report is created in step 6.
    reporter.SetReportFile(bericht);
    reporter.SetTitle(mStatusberichtTitel(dtExeDatei));
    reporter.ExceptMsg = QStringLiteral("Ein Ausnahmefall\r\n\r\n\"%exceptMsg%\"\r\n\r\n"
                                        "ist aufgetreten. Ein Bericht zum aktuellen Status wurde unter \"") +
                         QDir::toNativeSeparators(bericht) + QStringLiteral("\" abgelegt.");
    reporter.ExceptMsgNoReport = QStringLiteral("Ein Ausnahmefall\r\n\r\n\"%exceptMsg%\"\r\n\r\n"
                                                "ist aufgetreten. Ein Bericht zum aktuellen Status konnte "
                                                "nicht abgelegt werden.");
    reporter.OnException = [this](const tsys::TExceptInfo& e, bool& handled) {
        MadExceptionHandler1Exception(e, handled);
    };
    reporter.ShowMessage = [this](const QString& text) {
        mMeldung(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    };

    // 5: the previous edition's user folder and settings file
    if (QFileInfo(UserDir + QStringLiteral("/Tarvion24")).isDir()) {
        // This has to run before step 6: once the new folder exists, the old one is no longer
        // moved, only mentioned in a notice.
        mAltVersionUebernehmen(QStringLiteral("Ordner_Tarvion24"), UserDir + QStringLiteral("/Tarvion24"),
                               true, UserDir + QStringLiteral("/Tarvion"));
        // The settings file is looked for in the new folder, because the step before has just
        // moved it there together with the old folder.
        mAltVersionUebernehmen(QStringLiteral("INI_TARVION2024"),
                               UserDir + QStringLiteral("/Tarvion/TARVION2024.INI"), false,
                               UserDir + QStringLiteral("/Tarvion/TARVION.INI"));
    }

    // 6
    QDir().mkpath(IniPfad);
    QDir().mkpath(DsPfad);

    // 7: font
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    QFont f(QStringLiteral("Segoe UI"));
    f.setStyleHint(QFont::SansSerif);
    // At 96 dots per inch 9 points are 9 * 96 / 72 = 12 pixels, so both branches mean the same
    // size and only the unit differs.
    if (PixelsPerInch() == 96)
        f.setPixelSize(12);
    else
        f.setPointSize(9);
    setFont(f);

    // 8: database credentials
    bool failed = false;
    if (QFileInfo(IniPfad).isDir()) {
        try {
            sFBUsrNm = TConstants::FirebirdUsername();
            sFBUsrKy = TConstants::FirebirdPasswordBK();
            sFBPort = TConstants::FirebirdPort();
            // the port as written, when it is no port number (FirebirdPort() then gives the default)
            const QString sPort =
                TConstants::Setting(QStringLiteral("Netzwerk"), QStringLiteral("Port"), QString()).trimmed();
            bool ok = false;
            const int iPort = sPort.toInt(&ok);
            // An empty entry and a number from 1 to 65535 leave this text empty; "70000" or "abc"
            // is kept as written. It is only remembered here, because FormShow objects to it just
            // when the data are reached through the port.
            sPortUngueltig = sPort.isEmpty() || (ok && iPort > 0 && iPort < 65536) ? QString() : sPort;
            bServerPC = TConstants::ServerPC();
        } catch (const std::exception& e) {
            mMeldung(
                QStringLiteral("Die Zugangsdaten für die Datenbank konnten nicht ermittelt werden:\r\n\r\n") +
                    QString::fromUtf8(e.what()) +
                    QStringLiteral("\r\n\r\nDer Start von Tarvion wird abgebrochen."),
                TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            failed = true;
        }
    } else {
        mMeldung(QStringLiteral("Der Start von Tarvion wird jetzt abgebrochen."), TMsgDlgType::mtInformation,
                 {TMsgDlgBtn::mbOK});
        failed = true;
    }

    // 9: program folders and the previous edition's database files
    if (!failed) {
        // The database files are renamed only when the credentials could be read; a start that has
        // already failed leaves them under their old names.
        EXEPfad = tsys::ProgramDir();
        DatenPfad = tsys::DataDir();
        BackupPfad = DatenPfad + QStringLiteral("Backup/");
        mAltVersionUebernehmen(QStringLiteral("FDB_Daten"), DatenPfad + QStringLiteral("TARVION2024.FDB"),
                               false, DatenPfad + QStringLiteral("TARVION.FDB"));
        mAltVersionUebernehmen(QStringLiteral("FDB_Backup"), BackupPfad + QStringLiteral("TARVION2024.FDB"),
                               false, BackupPfad + QStringLiteral("TARVION.FDB"));
        mAltVersionUebernehmen(QStringLiteral("FDB_ALTVERS"),
                               DatenPfad + QStringLiteral("ALTVERS/TARVION2024.FDB"), false,
                               DatenPfad + QStringLiteral("ALTVERS/TARVION.FDB"));
        bStartOK = true;
    } else {
        // The window is still being constructed, so the failure is only noted. FormShow reads the
        // flag and ends the program.
        bStartOK = false;
    }

    // 10: German texts of Qt's own dialogs
    if (auto* app = QCoreApplication::instance()) {
        auto* tr = new QTranslator(app);
        // If the text file is missing, the translator is discarded and Qt's dialogs keep their
        // built-in texts; the start goes on.
        if (tr->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(tr);
        else
            delete tr;
    }
}

// Takes over a file or folder of the previous edition by moving it to its new name. If both exist,
// nothing is moved or overwritten; instead a notice is stored as "sName=text" for
// mStartHinweiseAnzeigen. sName must contain no equals sign, since the notice is split there, and
// it has to stay the same over time, because the settings file remembers under it that the notice
// was shown.
void TMain::mAltVersionUebernehmen(const QString& sName, const QString& sAlt, bool bOrdner,
                                   const QString& sNeu) {
    const QFileInfo alt(sAlt);
    const QFileInfo neu(sNeu);
    const bool altDa = bOrdner ? alt.isDir() : alt.isFile();
    const bool neuDa = bOrdner ? neu.isDir() : neu.isFile();
    if (!altDa) return;
    if (!neuDa) {
        if (bOrdner)
            tsys::MoveFolder(sAlt, sNeu);
        else
            tsys::MoveFile(sAlt, sNeu);
        return;
    }
    const QString q = QStringLiteral("\"");
    QString text;
    if (bOrdner) {
        text = QStringLiteral("Der Ordner ") + q + QDir::toNativeSeparators(sAlt) + q +
               QStringLiteral(" aus Tarvion 24 wurde nicht übernommen, weil der Ordner ") + q +
               QDir::toNativeSeparators(sNeu) + q +
               QStringLiteral(" bereits vorhanden ist. Tarvion arbeitet mit ") + q +
               QDir::toNativeSeparators(sNeu) + q + QStringLiteral(". ") +
               QStringLiteral(
                   "Der alte Ordner wird nur noch für eine Datenübernahme benötigt; wenden Sie sich dazu "
                   "bitte an den Support.");
    } else {
        text = QStringLiteral("Im Ordner ") + q + QDir::toNativeSeparators(alt.absolutePath()) + q +
               QStringLiteral(" liegt noch die Datei ") + q + alt.fileName() + q +
               QStringLiteral(" aus Tarvion 24. Sie wurde nicht übernommen, weil dort bereits ") + q +
               neu.fileName() + q + QStringLiteral(" vorhanden ist. Tarvion arbeitet mit ") + q +
               neu.fileName() + q + QStringLiteral(". ") +
               QStringLiteral(
                   "Die alte Datei wird nur noch für eine Datenübernahme benötigt; wenden Sie sich dazu "
                   "bitte an den Support.");
    }
    if (!FStartHinweise) FStartHinweise = std::make_unique<QStringList>();
    FStartHinweise->append(sName + QLatin1Char('=') + text);
}

void TMain::mStartHinweiseAnzeigen() {
    if (!FStartHinweise) return;
    QString msg;
    {
        // The block around this object ends it before the message box opens, so the settings file
        // is not in use while the user reads.
        TIniFile ini(TarvionIniDatei());
        for (const QString& pair : *FStartHinweise) {
            // The split is at the first equals sign; further ones belong to the text.
            const int eq = static_cast<int>(pair.indexOf(QLatin1Char('=')));
            const QString name = pair.left(eq);
            const QString text = pair.mid(eq + 1);
            Vars->mServiceLog(QStringLiteral("Start: ") + text);
            const QString key = QStringLiteral("AltdatenHinweis_") + name;
            // The notice goes to the service log at each start, but the user sees it once: the key
            // written below suppresses it from the next start on.
            if (ini.ValueExists(kStart, key)) continue;
            if (!msg.isEmpty()) msg += QStringLiteral("\r\n\r\n");
            msg += text;
            ini.WriteDateTime(kStart, key, QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
    }
    // The list is dropped after use; without a list the method returns at once.
    FStartHinweise.reset();
    if (!msg.isEmpty()) mMeldung(msg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void TMain::mSkinSetzen() {
    pSkinAnwenden(sSkinName);
}

void TMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // A window gets further show events, for example after it was hidden and shown again, but the
    // start must run once.
    if (m_shownOnce) return;
    m_shownOnce = true;
    // In the message loop the window is painted first and the start sequence follows, so that the
    // window is on screen while the start runs; shown outside a loop, the start runs at once.
    QWindow* w = windowHandle();
    if (!w || QThread::currentThread()->loopLevel() == 0) {
        FormShow();
        return;
    }
    // The stored place before the window is mapped, so that it appears there.
    ReadFormPositionFrom(TarvionIniDatei(), QStringLiteral("Main"), this);
    // Two triggers are set: the first exposure of the window, and a timer of half a second in case
    // none arrives.
    w->installEventFilter(this);
    // A window system that reports no exposure does not hold the start up.
    QTimer::singleShot(500, this, [this] { mStartNachAnzeige(); });
}

bool TMain::eventFilter(QObject* obj, QEvent* e) {
    // The widgets paint while the window's exposure is handled; the start follows it.
    if (e->type() == QEvent::Expose && obj == windowHandle())
        QMetaObject::invokeMethod(
            this, [this] { mStartNachAnzeige(); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(obj, e);
}

void TMain::mStartNachAnzeige() {
    // Exposure events can come several times and the timer fires as well; the first of them runs
    // the start, the others end here. The event filter is no longer needed then.
    if (m_startGelaufen) return;
    m_startGelaufen = true;
    if (QWindow* w = windowHandle()) w->removeEventFilter(this);
    FormShow();
}

void TMain::closeEvent(QCloseEvent* e) {
    // Set before anything else, so that work still pending, such as the online services or a list
    // reload after a command, sees it and stops.
    m_closing = true;
    FormClose();
    e->accept();
}

// An aborted start ends the program with exit code 1 and without the close handler, so that the settings
// file stays as it was.
static void mStartAbbrechen() {
    // Outside an event loop (the start driven by hand) there is nothing to end; a call would make every
    // later event loop of the thread return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(1);
}

// Runs the start in a fixed order: notices, local or server data, port, connection, database
// structure, lists, and last the online check. A step that fails shows its cause, ends the start
// and returns, so the later steps can rely on an open connection. m_startDone stays false in that
// case, and FormClose then saves nothing.
void TMain::FormShow() {
    if (!bStartOK) {
        mStartAbbrechen();
        return;
    }
    mStartHinweiseAnzeigen();
    // The flag can be set while a message or dialog of the start is open, so it is tested again
    // after the steps that may show one.
    if (m_startBeenden) {
        bStartOK = false;
        mStartAbbrechen();
        return;
    }

    // Connection: the data lie below the program folder, or on a server PC.
    Vars->sDatabaseName = DatenPfad + QStringLiteral("TARVION.FDB");
    // bServer is true on a workstation, that is when no database file lies below this program
    // folder. bServerPC, in contrast, marks the PC that serves the others.
    Vars->bServer = !QFileInfo::exists(Vars->sDatabaseName);
    QString sFehler;
    // The first check handles a missing database, the second an own database next to settings that
    // name a server. When mFehlendeDatenbank has restored a backup, bServer has turned false and
    // the second check runs too; no server address is stored in that case, so it passes.
    if ((Vars->bServer && !mFehlendeDatenbank()) || (!Vars->bServer && !mEigeneDatenAmArbeitsplatz())) {
        bStartOK = false;
        mStartAbbrechen();
        return;
    }
    // A server PC and a workstation reach the data through the port.
    if ((Vars->bServer || bServerPC) && !sPortUngueltig.isEmpty()) {
        mMeldung(
            QStringLiteral("Die Einstellung \"Port=") + sPortUngueltig +
                QStringLiteral("\" in der Datei \"") +
                QDir::toNativeSeparators(TConstants::DeploymentFile()) +
                QStringLiteral("\" (Abschnitt [Netzwerk]) ist ungültig: der Port des Firebird-Servers ist "
                               "eine Zahl von 1 bis 65535. Bitte tragen Sie dort den Port "
                               "ein, auf dem der Firebird-Server des Server-PCs arbeitet.\r\rDer Start "
                               "von Tarvion wird abgebrochen."),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        bStartOK = false;
        mStartAbbrechen();
        return;
    }
    if (!Vars->bServer) {
        const QString sLokal = QStringLiteral("127.0.0.1");
        const QString sOrdner =
            bServerPC ? sLokal + QLatin1Char('/') + sFBPort + QLatin1Char(':') + DatenPfad : DatenPfad;
        if (Vars->mConnectToDataBase(false, sOrdner, sLokal, sFBPort, sFehler) != 1) {
            mMeldung(sFehler, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
            bStartOK = false;
        }
    } else {
        QString sIP, sPath;
        Vars->ReadWriteDBIPPath(0, kStart, sIP, sPath);
        // A connection that is already open is used as it is, and the set-up dialog is skipped.
        if (!Main_DM->IBDatabase1.Connected()) {
            Vars->mBuildPath(sIP, sPath);
            if (Vars->mConnectToDataBase(Vars->bServer, Vars->sDatabaseName, sIP, sFBPort, sFehler) == 1) {
                bStartOK = true;
            } else {
                // First set-up of the workstation; on OK the dialog has connected.
                TmNetzIniDlg dlg(this);
                // With an empty path this workstation has not been set up yet, so the text of the
                // failed attempt is not passed on to the dialog.
                if (dlg.mNeu(!sPath.isEmpty(), sPath.isEmpty() ? QString() : sFehler) != mrOk) {
                    if (!m_startBeenden)
                        mMeldung(QStringLiteral("Start von Tarvion wird abgebrochen."),
                                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
                    bStartOK = false;
                }
            }
        }
    }
    if (!bStartOK || m_startBeenden) {
        bStartOK = false;
        mStartAbbrechen();
        return;
    }

    // A database that fails on the way (a cut-off file, a user without rights) ends the start with its
    // cause; the program does not run on with an empty window.
    bool bNeuerBuild = false;
    try {
        // The structure is updated before the first list is read, so the queries below already
        // work on the current tables.
        if (!Main_DM->mAktualisiereDatenbankStruktur() || m_startBeenden) {
            bStartOK = false;
            mStartAbbrechen();
            return;
        }
        NavItem(kGrpHilfe, QStringLiteral("Netzwerkeinstellungen"))->setHidden(false);
        // A house that a program ended before its first save left behind goes as a whole.
        Vars->mUnfertigeHaeuserEntfernen();

        // A single PC on the embedded engine serves no one: its title has no suffix.
        if (Vars->bServer)
            setWindowTitle(windowTitle() + QStringLiteral(" : Netzarbeitsplatz"));
        else if (bServerPC)
            setWindowTitle(windowTitle() + QStringLiteral(" : Server"));
        Vars->dtProgrammVersion = dtExeDatei;
        tsys::TCrashReporter::instance().SetTitle(mStatusberichtTitel(Vars->dtProgrammVersion));

        // Defaults.
        Vars->iAlleObjekteZeigen = 1;
        Vars->iPreviewFormSize = QSize(1024, 768);
        Vars->bPreviewFormMaximized = true;

        // Last house, lists, settings row.
        Vars->ReadWriteObjNum(0, kStart, Vars->iAktObj);
        // The selector and house list are built around the house number just read; without a house
        // the number is set to 0 here.
        mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
        Vars->StatusLoad();
        if (RegistriereBerichtsvorschau) RegistriereBerichtsvorschau();

        // House list and context, status bar, window position and skin.
        mObjekteAktualisieren();
        const QDate heute = QDate::currentDate();
        dxStatusBar1Datum->setText(
            QLatin1Char(' ') + QLocale(QLocale::German).toString(heute, QStringLiteral("dddd")) +
            QStringLiteral(", ") + heute.toString(tsys::FormatSettings().ShortDateFormat));
        dxStatusBar1Version->setText(
            QStringLiteral(" Version vom: ") +
            Vars->dtProgrammVersion.toString(tsys::FormatSettings().ShortDateFormat));
        Vars->ReadFormPosition(QStringLiteral("Main"), this);
        mSkinSetzen();

        // The first start of a new build imports the shipped report templates.
        bNeuerBuild = Vars->dtProgrammVersion.date() > Vars->dtExeIniDate.date();
        // Only days count: a build of 5 March is new against a stored 4 March, while a second
        // build on the same day is not.
        if (bNeuerBuild) Main_DM->mNeueService();
    } catch (const std::exception& e) {
        mMeldung(QStringLiteral("Der Start von Tarvion wird abgebrochen.\r\r") +
                     mDBFehlerText(e, Vars->sDatabaseName),
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        bStartOK = false;
        mStartAbbrechen();
        return;
    }

    // The database engine may have reset the crash report's signal handlers while connecting.
    tsys::TCrashReporter::instance().EnsureSignalHandlers();
    // From here on closing the window saves the current house and the window position; the returns
    // above all leave the flag false.
    m_startDone = true;
    emit startAbgeschlossen();
    // The new-version check and the news window follow once the window is up: the start never waits
    // on the network.
    if (TWebAdressen::Online())
        QTimer::singleShot(0, this, [this, bNeuerBuild] { mOnlineDienste(bNeuerBuild); });
}

// Decides what to do without a local database file. True lets the start go on, either as a
// workstation or with a restored backup; false ends it. The question comes back after a cancelled
// file choice or a failed restore, so the user can pick another file or another way.
bool TMain::mFehlendeDatenbank() {
    QString sIP, sPath;
    Vars->ReadWriteDBIPPath(0, kStart, sIP, sPath);
    if (!sIP.isEmpty() || !sPath.isEmpty()) return true; // a workstation
    const QString datei = DatenPfad + QStringLiteral("TARVION.FDB");
    for (;;) {
        const int r = Vars->MyMessageDlg(
            QStringLiteral("Die Datenbank \"") + QDir::toNativeSeparators(datei) +
                QStringLiteral("\" wurde nicht gefunden, und auf diesem PC ist keine Verbindung zu einem "
                               "Server-PC eingerichtet.\r\rSie können eine Sicherung der Datenbankdatei "
                               "zurückspielen oder diesen PC als Arbeitsplatz einrichten, der mit den Daten "
                               "eines Server-PCs arbeitet."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0,
            {QStringLiteral("Sicherung zurückspielen"), QStringLiteral("Arbeitsplatz einrichten"),
             QStringLiteral("Abbrechen")});
        // Here the user wants a workstation. bServer stays true, so FormShow takes the network
        // branch and opens the set-up dialog if the connection fails.
        if (r == mrNo) return true;
        // Besides the cancel button this also covers closing the question by other means.
        if (r != mrYes) {
            if (!m_startBeenden)
                mMeldung(QStringLiteral("Start von Tarvion wird abgebrochen."), TMsgDlgType::mtInformation,
                         {TMsgDlgBtn::mbOK});
            return false;
        }
        // A function set in SicherungWaehlen replaces the file dialog.
        const QString quelle =
            SicherungWaehlen
                ? SicherungWaehlen()
                : QFileDialog::getOpenFileName(this, QStringLiteral("Sicherung der Datenbank wählen"),
                                               BackupPfad, QStringLiteral("Datenbankdateien (*.fdb *.FDB)"));
        if (quelle.isEmpty()) continue;
        QString sFehler;
        if (Vars->mDatenbankDateiZurueckspielen(quelle, datei, sFehler)) {
            // The database now lies below the program folder, so FormShow has to take the local
            // branch.
            Vars->bServer = false;
            return true;
        }
        mMeldung(sFehler, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    }
}

// Returns false when this PC has its own database but the settings name a different PC as server,
// since it is then unclear which data are meant. Without an address, or with one of this PC, the
// start goes on with the own database.
bool TMain::mEigeneDatenAmArbeitsplatz() {
    QString sIP, sPath;
    Vars->ReadWriteDBIPPath(0, kStart, sIP, sPath);
    sIP = sIP.trimmed();
    if (sIP.isEmpty()) return true;
    // The server PC may name itself.
    const QHostAddress adresse(sIP);
    if (sIP.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || adresse.isLoopback() ||
        QNetworkInterface::allAddresses().contains(adresse))
        return true;
    const QString q = QStringLiteral("\"");
    mMeldung(
        QStringLiteral("Dieser Programmordner enthält eine eigene Datenbank (") + q +
            QDir::toNativeSeparators(DatenPfad + QStringLiteral("TARVION.FDB")) + q +
            QStringLiteral("), die Einstellungen nennen aber einen Server-PC (IP-Adresse ") + sIP +
            (sPath.isEmpty() ? QString() : QStringLiteral(", Installationsordner ") + q + sPath + q) +
            QStringLiteral("). Tarvion öffnet keine der beiden Datenbanken, damit nicht an der falschen "
                           "weitergearbeitet wird.\r\r") +
            QStringLiteral("Der Programmordner eines Arbeitsplatzes enthält keinen Ordner \"Daten\": die "
                           "Daten liegen nur auf dem Server-PC. Soll dieser PC als Arbeitsplatz arbeiten, "
                           "benennen Sie bitte den Ordner ") +
            q + QDir::toNativeSeparators(QDir::cleanPath(DatenPfad)) + q +
            QStringLiteral(" um (z. B. in \"Daten_alt\") oder verschieben Sie ihn. Soll dieser PC mit seiner "
                           "eigenen Datenbank arbeiten, entfernen Sie in der Datei ") +
            q + QDir::toNativeSeparators(TarvionIniDatei()) + q +
            QStringLiteral(
                " im Abschnitt [START] die Einträge DBIP und DBPath.\r\rDer Start von Tarvion wird "
                "abgebrochen."),
        TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return false;
}

void TMain::FormClose() {
    // Only a complete start has a context worth keeping.
    if (!m_startDone) return;
    // Work not yet committed is stored first, as long as the connection is still there.
    if (Main_DM && Main_DM->IBDatabase1.Connected()) Main_DM->mSpeichern();
    if (!Vars) return;
    // The first argument 1 writes the house number that the start reads back with 0.
    Vars->ReadWriteObjNum(1, kStart, Vars->iAktObj);
    Vars->WriteFormPosition(QStringLiteral("Main"), this);
}

void TMain::FormDestroy() {
    FStartHinweise.reset();
}

// ---------------------------------------------------------------- house selector and lists

void TMain::SetGesamtAnzahlEinheiten(int n) {
    FGesamtAnzahlEinheiten = n;
    dxStatusBar1Einheiten->setText(QStringLiteral("Einheiten gesamt: ") + QString::number(n));
    dxStatusBar1Einheiten->show();
}

void TMain::mSetCBoxHausWhg(int, int, bool) {
    // Clearing, filling and selecting all change the selector's index. Without this lock
    // HausCBoxChange would take each intermediate entry as the user's choice and load that house.
    bDarfChange = false;
    QStringList items;
    QList<int> onrs;
    const int index = DM_2->mGetHausList(items, Vars->iAktObj, -1, &onrs);
    HausCBox->clear();
    // Each entry carries its house number: the text's first digits do not tell 100 from 1000.
    for (int i = 0; i < items.size(); ++i)
        HausCBox->addItem(items[i], onrs[i]);
    HausCBox->setCurrentIndex(index);

    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    QString sql = QStringLiteral("select count(ONR) as ANZ from objekte where ONR <> 0");
    // When not all houses are shown, only those of the current manager count.
    if (Vars->iAlleObjekteZeigen == 0)
        sql += QStringLiteral("\nand VERWNR = ") + QString::number(Vars->iAktVerw);
    q.SetSQL(sql);
    q.Open();
    Vars->iAnzObj = q.Eof() ? 0 : q.FieldByName(QStringLiteral("ANZ")).AsInteger();
    q.Close();
    // With no house counted the current number becomes 0, a number the lists leave out, so nothing
    // is selected.
    if (Vars->iAnzObj == 0) Vars->iAktObj = 0;

    TIBQuery& obj = U2_DM->ObjekteIBQuery;
    obj.Close();
    obj.Open();
    mObjekteModelEinrichten();
    ObjekteModel->Reload();
    cxGridDBTableViewObjekte->resizeColumnsToContents();
    selectHausRow(Vars->iAktObj);
    bDarfChange = true;
    mEinheitenZaehlen();
}

// Sets the house list back to all managers and both archive states, and reopens it. Unlike
// mSetCBoxHausWhg it also loads the current house's data into Vars, but it leaves the selector's
// entries as they are; a full reload such as mListenNeuLaden therefore calls both.
void TMain::mObjekteAktualisieren() {
    TIBQuery& obj = U2_DM->ObjekteIBQuery;
    obj.Close();
    obj.ParamByName(QStringLiteral("IVERWVON")).SetAsInteger(0);
    obj.ParamByName(QStringLiteral("IVERWBIS")).SetAsInteger(100000);
    obj.ParamByName(QStringLiteral("SARCHIV1")).SetAsString(QStringLiteral("J"));
    obj.ParamByName(QStringLiteral("SARCHIV2")).SetAsString(QStringLiteral("N"));
    obj.Open();
    mObjekteModelEinrichten();
    ObjekteModel->Reload();
    cxGridDBTableViewObjekte->resizeColumnsToContents();
    selectHausRow(Vars->iAktObj);
    mAktuellesHausLaden();
    mEinheitenZaehlen();
}

void TMain::mListenNeuLaden() {
    // The tenant number is saved before the reload and searched again afterwards, because
    // mMieterListeFuellen takes the current record of the tenant list as the current tenant.
    const int bewnr = Vars->iBewNr;
    mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
    mObjekteAktualisieren();
    Vars->UpdateBewListe(0, iMieterSortierung);
    if (bewnr > 0) Main_DM->BewAdrIBDataSet.Locate(QStringLiteral("BEWNR"), bewnr);
    mMieterListeFuellen();
}

void TMain::mObjekteModelEinrichten() {
    // The columns are set up once; later calls find them and only the rows are loaded again.
    if (ObjekteModel->columnCount() > 0) return;
    TIBQuery& obj = U2_DM->ObjekteIBQuery;
    {
        auto datum = [](const char* field) {
            return
                [name = QString::fromLatin1(field)](TDataSet& ds) { return datumText(ds.FieldByName(name)); };
        };
        ObjekteModel->SetDataSet(
            &obj, {{QStringLiteral("ONR"), QStringLiteral("Nr."), {}},
                   {QStringLiteral("OBEZ"), QStringLiteral("Bezeichnung"), {}},
                   {QStringLiteral("OSTRASSE"), QStringLiteral("Straße"), {}},
                   {QStringLiteral("OPLZORT"), QStringLiteral("PLZ / Ort"), {}},
                   {QStringLiteral("ART"), QStringLiteral("Art"), {}},
                   {QStringLiteral("BKVON"), QStringLiteral("Abrechnung von"), datum("BKVON")},
                   {QStringLiteral("BKBIS"), QStringLiteral("Abrechnung bis"), datum("BKBIS")},
                   {QString(), QStringLiteral("Abrechnungszeitraum"), [](TDataSet& ds) {
                        try {
                            return datumText(ds.FieldByName(QStringLiteral("BKVON"))) +
                                   QStringLiteral(" - ") + datumText(ds.FieldByName(QStringLiteral("BKBIS")));
                        } catch (const std::exception&) {
                            // A data set without these fields gives an empty cell here; otherwise
                            // the exception would break off Reload in the middle.
                            return QString();
                        }
                    }}});
    }
}

// Moves the query's cursor and the grid to the house. Records count from 1 and rows from 0, hence
// row + 1. A house missing from the list leaves both where they are.
void TMain::selectHausRow(int onr) {
    const int row = ObjekteModel->FindRow(QStringLiteral("ONR"), onr);
    if (row >= 0) {
        U2_DM->ObjekteIBQuery.SetRecNo(row + 1);
        // Changing the grid's row calls hausGridRowChanged, which sets the selector, and that can
        // lead back here through HausCBoxChange. By then the row already matches, and this test
        // ends the circle.
        if (cxGridDBTableViewObjekte->currentIndex().row() != row)
            cxGridDBTableViewObjekte->setCurrentIndex(ObjekteModel->index(row, 0));
    }
}

void TMain::hausGridRowChanged() {
    const int row = cxGridDBTableViewObjekte->currentIndex().row();
    const QVariant onr = ObjekteModel->ValueAt(row, QStringLiteral("ONR"));
    // While the model is being reset the view has no current row, and the value is invalid; the
    // current house must not change then.
    if (!onr.isValid()) return;
    U2_DM->ObjekteIBQuery.SetRecNo(row + 1);
    Vars->iAktObj = onr.toInt();
    // Selecting the entry also loads the house, through HausCBoxChange. A house missing from the
    // selector gives -1, which becomes the first entry.
    HausCBox->setCurrentIndex(std::max(0, HausCBox->findData(Vars->iAktObj)));
}

void TMain::mAktuellesHausLaden() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select ONR,OBEZ,OStrasse,BelNR,BSONST, RECHNR, RECHNRSTR, USTID, VERWNR, LEVBANKNR, "
                       "LEVBANKNR2, BKVON, BKBIS, SteuerNummer, Finanzamt,SEPA_CI,SEPA_MANDAT_STD,SEPA_CI2 "
                       "from objekte where ONR=") +
        QString::number(Vars->iAktObj));
    q.Open();
    if (!q.Eof()) {
        // A text of more than 30 characters is cut to 30 and gets three dots, so a long name does
        // not push the street out of sight.
        auto cut = [](const QString& s) { return s.size() > 30 ? s.left(30) + QStringLiteral("...") : s; };
        // The number is filled up to three places: house 7 gives "007", while 1234 stays as it is.
        Vars->sHausName = QStringLiteral("%1").arg(q.FieldByName(QStringLiteral("ONR")).AsInteger(), 3, 10,
                                                   QLatin1Char('0')) +
                          QStringLiteral("  ") + cut(q.FieldByName(QStringLiteral("OBEZ")).AsString()) +
                          QLatin1Char(' ') + cut(q.FieldByName(QStringLiteral("OSTRASSE")).AsString());
        Vars->iAktVerw = q.FieldByName(QStringLiteral("VERWNR")).AsInteger();
        Vars->iAktBank = q.FieldByName(QStringLiteral("LEVBANKNR")).AsInteger();
    }
    q.Close();
    // Has to follow the first query, which supplies iAktBank for this house. If no house was
    // found, the bank read before is still in place.
    Vars->iKNR = Vars->mGetAktObjBankKNR(Vars->iAktObj, Vars->iAktBank);
    Vars->UpdateUSchlList(Vars->iAktObj, false);

    // Tax number, tax office and VAT id come from the manager of the house, not from the house
    // itself.
    q.SetSQL(
        QStringLiteral("select NR, USTID, SteuerNummer, Finanzamt from Verwalter where NR = (select verwnr "
                       "from Objekte where ONR=") +
        QString::number(Vars->iAktObj) + QLatin1Char(')'));
    q.Open();
    if (!q.Eof()) {
        Vars->sUstId = q.FieldByName(QStringLiteral("USTID")).AsString();
        Vars->sObjSteuerNr = q.FieldByName(QStringLiteral("STEUERNUMMER")).AsString();
        Vars->sObjFinanzamt = q.FieldByName(QStringLiteral("FINANZAMT")).AsString();
    }
    q.Close();
}

void TMain::mEinheitenZaehlen() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select count(*) as ANZ from wohnung"));
    q.Open();
    const int n = q.Eof() ? 0 : q.FieldByName(QStringLiteral("ANZ")).AsInteger();
    q.Close();
    SetGesamtAnzahlEinheiten(n);
}

// Finds the nearest number to iNr among the houses, or among the units of the current house: the
// next smaller one, otherwise the next greater one, otherwise -1. With houses 3, 5 and 8, the
// neighbour of 5 is 3 and that of 3 is 5. iNr itself need not exist any more, which is why
// HausLoeschenClick can ask after the delete.
int TMain::mNachbarNr(int iNr, bool bObjekt) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    const QString kleiner = bObjekt ? QStringLiteral("select onr as nr from objekte where ONR<:IONR")
                                    : QStringLiteral("select enr as nr from wohnung where ONR=") +
                                          QString::number(Vars->iAktObj) + QStringLiteral(" and ENR<:ENR");
    const QString groesser = bObjekt ? QStringLiteral("select onr as nr from objekte where ONR>:IONR")
                                     : QStringLiteral("select enr as nr from wohnung where ONR=") +
                                           QString::number(Vars->iAktObj) + QStringLiteral(" and ENR>:ENR");
    const QString param = bObjekt ? QStringLiteral("IONR") : QStringLiteral("ENR");
    int result = -1;
    for (const QString& sql : {kleiner, groesser}) {
        q.Close();
        q.SetSQL(sql + QStringLiteral(" order by 1"));
        q.ParamByName(param).SetAsInteger(iNr);
        q.Open();
        if (!q.IsEmpty()) {
            // Both lists are sorted upwards, so the nearest number is the last of the smaller ones
            // and the first of the greater ones.
            if (sql == kleiner)
                q.Last();
            else
                q.First();
            result = q.FieldByName(QStringLiteral("NR")).AsInteger();
        }
        q.Close();
        if (result != -1) break;
    }
    return result;
}

void TMain::HausCBoxChange() {
    // An emptied selector reports index -1, which is no house.
    if (!bDarfChange || HausCBox->currentIndex() < 0) return;
    Vars->iAktObj = HausCBox->currentData().toInt();
    mAktuellesHausLaden();
    selectHausRow(Vars->iAktObj);
    // The tenant list is refilled only while it is on screen; otherwise MieterGroupClick loads it
    // when it is opened.
    if (cxGrid1->currentWidget() == cxGridDBTableViewMieter) {
        Vars->UpdateBewListe(0, iMieterSortierung);
        mMieterListeFuellen();
    }
}

void TMain::HausAuswahlClick() {
    const auto& auswahl = DialogAufrufe().HausAuswahl;
    if (!auswahl) return;
    int iONr = Vars->iAktObj;
    if (!auswahl(iONr)) return;
    Vars->iAktObj = iONr;
    QStringList items;
    for (int i = 0; i < HausCBox->count(); ++i)
        items << HausCBox->itemText(i);
    // The change of entry loads the chosen house through HausCBoxChange.
    HausCBox->setCurrentIndex(DM_2->mGetCBoxIndex(items, iONr));
}

void TMain::HausDialogClick(int iArt) {
    const auto& dialog = DialogAufrufe().HausDialog;
    // Editing without a house ends silently; copying without one gets a message below. iArt is 0
    // for a new house, 1 for editing and 2 for copying.
    if (!dialog || (iArt == 1 && Vars->iAnzObj < 1)) return;
    if (iArt == 2) {
        if (Vars->iAnzObj < 1) {
            Vars->MyMessageDlg(QStringLiteral("Noch kein Haus angelegt."), TMsgDlgType::mtInformation,
                               {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        if (Vars->MyMessageDlg(QStringLiteral("Sind Sie sicher, dass Sie dieses Objekt kopieren wollen?"),
                               TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                               0) != mrYes)
            return;
    }
    int iNeuNr = 1;
    if (Vars->iAnzObj >= 1) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select max(ONR) as ONR from objekte where ONR>0"));
        q.Open();
        // The new number is one above the highest: with houses 1, 2 and 7 it is 8, so gaps are not
        // filled. Without a house it stays 1.
        iNeuNr = q.Fields(0).AsInteger() + 1;
        q.Close();
    }
    // The dialog reports through this flag, so a value left from earlier must not remain. Only a
    // new house that was not saved skips the refill; after editing or copying the lists are loaded
    // in either case.
    Vars->bOk = false;
    dialog(iArt, iNeuNr);
    if (iArt == 0 && !Vars->bOk) return;
    mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
}

void TMain::mHausGridZeigen() {
    cxGrid1->setCurrentWidget(cxGridDBTableViewObjekte);
    PanelMieterListeHinweis->hide();
}

void TMain::ObjektdatenGroupClick() {
    mHausGridZeigen();
    mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
}

// Copies the open tenant list into a memory table, adds the unit names through SetEBEZ and
// rebuilds the grid from it. The walk moves the tenant list's cursor, so its record number is kept
// and set again; that record then becomes the selected row and the current tenant.
void TMain::mMieterListeFuellen() {
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    const int keep = adr.Active() ? adr.RecNo() : 0;
    // Reopened so that the filling starts from an empty table and no row appears twice.
    MieterListeMemData.Close();
    MieterListeMemData.Open();
    if (adr.Active()) {
        for (adr.First(); !adr.Eof(); adr.Next()) {
            MieterListeMemData.Append();
            for (const char* f : {"BEWNR", "MIETERNR", "BNAME", "BVNAME", "BSTR", "BPLZORT", "BTEL"})
                MieterListeMemData.FieldByName(QString::fromLatin1(f))
                    .Assign(adr.FieldByName(QString::fromLatin1(f)).value());
            MieterListeMemData.Post();
        }
        if (keep > 0) adr.SetRecNo(keep);
    }
    Vars->SetEBEZ(MieterListeMemData, QStringLiteral("BEWNR"), QStringLiteral("EBEZ"));
    MieterModel->Reload();
    cxGridDBTableViewMieter->setColumnHidden(MieterModel->columnCount() - 1, true);
    cxGridDBTableViewMieter->resizeColumnsToContents();
    if (adr.Active() && !adr.IsEmpty()) selectMieterRow(adr.FieldByName(QStringLiteral("BEWNR")).AsInteger());
    // The highlighted row after the refill is the current tenant.
    mMieterKontextUebernehmen();
    // Selecting the row above can set this flag through mieterGridRowChanged. The context has just
    // been taken over, so the next click has nothing left to do.
    FocusChanged = false;
}

void TMain::selectMieterRow(int bewnr) {
    const int row = MieterModel->FindRow(QStringLiteral("BEWNR"), bewnr);
    if (row >= 0) cxGridDBTableViewMieter->setCurrentIndex(MieterModel->index(row, 0));
}

// Takes the current record of the tenant list as the current tenant and derives the matching KNR
// and unit for the current house. Callers have to position the tenant list first. With a closed or
// empty list the previous values stay.
void TMain::mMieterKontextUebernehmen() {
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    if (!adr.Active() || adr.IsEmpty()) return;
    const int bewnr = adr.FieldByName(QStringLiteral("BEWNR")).AsInteger();
    Vars->iBewNr = bewnr;
    Vars->iAktKNR = Vars->mGetAktKNR(Vars->iAktObj, bewnr);
    Vars->iAktEinh = Vars->mGetAktEinh(Vars->iAktObj, bewnr);
}

void TMain::MieterGroupClick() {
    // Opening the group sets the sort setting back to 1, and later reloads of the list use the
    // same value.
    iMieterSortierung = 1;
    Vars->UpdateBewListe(0, 1);
    mMieterListeFuellen();
    mMieterKontextUebernehmen();
    cxGrid1->setCurrentWidget(cxGridDBTableViewMieter);
    // The notice appears until MieterListeHinweisBtnClick sets the value to 0.
    PanelMieterListeHinweis->setVisible(Vars->iMLHinweis == 1);
}

void TMain::mieterGridRowChanged() {
    const int row = cxGridDBTableViewMieter->currentIndex().row();
    const QVariant bewnr = MieterModel->ValueAt(row, QStringLiteral("BEWNR"));
    if (!bewnr.isValid()) return;
    // The tenant commands work on the row the user sees, however it became the current one.
    Main_DM->BewAdrIBDataSet.Locate(QStringLiteral("BEWNR"), bewnr);
    mMieterKontextUebernehmen();
    FocusChanged = true;
}

void TMain::MieterGridCellClick() {
    // The context is taken over once after a change of row; further clicks on the same row save
    // the two lookups.
    if (!FocusChanged) return;
    mMieterKontextUebernehmen();
    FocusChanged = false;
}

void TMain::MieterNrHeaderClick() {
    Vars->SetMieterOrder();
    Vars->UpdateBewListe(0, iMieterSortierung);
    mMieterListeFuellen();
}

void TMain::MieterListeHinweisBtnClick() {
    PanelMieterListeHinweis->hide();
    Vars->iMLHinweis = 0;
    // The variable holds for this run; the entry in the settings file outlasts it.
    TIniFile(TarvionIniDatei()).WriteInteger(kStart, QStringLiteral("MieterListeHinweis"), 0);
}

// ---------------------------------------------------------------- commands

void TMain::MieterLoeschenClick() {
    if (!Vars->mMieterLoeschenEx(false)) return;
    // Reached only after a real delete, since mMieterLoeschenEx returning false leaves everything
    // as it is.
    mEinheitenZaehlen();
    Vars->UpdateBewListe(0, iMieterSortierung);
    mMieterListeFuellen();
}

void TMain::MieterDialogClick(bool bNeu) {
    const auto& dialog = DialogAufrufe().BewDialog;
    if (!dialog) return;
    // Holds the command disabled until the method ends, including the list reload after the
    // dialog.
    TBefehlSperre sperre(NavItem(kGrpMieter, bNeu ? QStringLiteral("Neu") : QStringLiteral("Bearbeiten")));
    Vars->UpdateBewListe(2, iMieterSortierung);
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    if (bNeu) {
        TIBDataSet& o = Main_DM->ObjekteIBDataset;
        o.Close();
        // A new tenant's dialog is given the billing period of the current house. An empty date
        // arrives as an empty text.
        o.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        o.Open();
        auto text = [&o](const char* f) {
            const TField& d = o.FieldByName(QString::fromLatin1(f));
            // A fixed format, independent of the system's date setting used in the lists.
            return d.IsNull() ? QString() : d.AsDate().toString(QStringLiteral("dd.MM.yyyy"));
        };
        dialog(true, text("BKVON"), text("BKBIS"));
    } else if (adr.Active() && !adr.IsEmpty()) {
        // The resident of the list's current row.
        if (Vars->iBewNr > 0) adr.Locate(QStringLiteral("BEWNR"), Vars->iBewNr);
        mMieterKontextUebernehmen();
        dialog(false, {}, {});
    } else {
        Vars->MyMessageDlg(Vars->sListLeer, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    mEinheitenZaehlen();
    Vars->UpdateBewListe(0, iMieterSortierung);
    // The reload can leave the list on another record, so the tenant is searched again before the
    // grid takes over the current one.
    if (Vars->iBewNr > 0) Main_DM->BewAdrIBDataSet.Locate(QStringLiteral("BEWNR"), Vars->iBewNr);
    mMieterListeFuellen();
    cxGrid1->setCurrentWidget(cxGridDBTableViewMieter);
}

void TMain::HausLoeschenClick() {
    // The number is fixed at the beginning, because the current house changes after the delete
    // while messages and statements still need the deleted one.
    const int n = Vars->iAktObj;
    if (Vars->iAnzObj < 1) {
        mMeldung(QStringLiteral("Noch kein Haus angelegt."), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        return;
    }
    TBefehlSperre sperre(NavItem(kGrpObjekte, QStringLiteral("Löschen")));

    if (mMeldung(QStringLiteral("Die Stammdaten des Objektes ") + QString::number(n) +
                     QStringLiteral(", der Wohnungen und die eingetragenen Kosten werden gelöscht."),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
        return;
    QString sFrage = QStringLiteral("Haus ") + QString::number(n);
    {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select OBEZ from objekte where ONR=:IONR"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(n);
        q.Open();
        const QString sName = q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
        q.Close();
        if (!sName.isEmpty()) sFrage += QStringLiteral(" „") + sName + QStringLiteral("“");
    }
    if (Vars->MyMessageDlg(sFrage + QStringLiteral(" wirklich löschen?"), TMsgDlgType::mtWarning,
                           {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, {}, mrNo) != mrYes)
        return;

    // One transaction: earlier work is made durable first, so that a failed delete rolls back exactly
    // the delete and leaves the house whole.
    TIBTransaction& tr = Main_DM->IBTransaction1;
    try {
        Main_DM->mSpeichern();
        // Without the Commit below, leaving this block undoes the whole delete, also when one of
        // the many statements throws.
        TTransaktion loeschen(tr);
        mHausZeilenLoeschen(n);
        loeschen.Commit();
    } catch (const std::exception& e) {
        // The delete went back with `loeschen`.
        Main_DM->TempIBSQL.Close();
        Main_DM->ObjekteTmpIBDataset.Close();
        const QString sGrund = mDBFehlerText(e);
        QString sText = QStringLiteral("Das Objekt wurde nicht gelöscht.\r\r");
        // A conflict with another user gets advice to try again; other failures show the
        // database's cause.
        if (mDBKonflikt(e))
            sText += QStringLiteral("Ein anderer Benutzer bearbeitet gerade Daten dieses Objekts. Bitte "
                                    "versuchen Sie es später erneut.");
        else
            sText += sGrund;
        mMeldung(sText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }

    // Kept for the final message, since loading the next house overwrites sHausName.
    const QString sAlterName = Vars->sHausName;
    bDarfChange = false;
    Vars->iAnzObj -= 1;
    if (Vars->iAnzObj > 0) {
        // The delete is already committed, so the neighbour is one of the remaining houses: after
        // deleting 5 of 3, 5 and 8 it is 3.
        Vars->iAktObj = mNachbarNr(n, true);
    } else {
        Vars->iAktEinh = 0;
        Vars->iAnzEinh = 0;
        Vars->sHausName.clear();
        // With the last house gone, the unit query is reopened for house 0, so that it no longer
        // holds the deleted house's units.
        U2_DM->EinhIBQuery.Close();
        U2_DM->EinhIBQuery.ParamByName(QStringLiteral("IONR")).SetAsInteger(0);
        U2_DM->EinhIBQuery.Open();
        U2_DM->ObjekteIBQuery.Close();
        U2_DM->ObjekteIBQuery.Open();
    }
    mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
    mAktuellesHausLaden();
    bDarfClick = false;
    mEinheitenZaehlen();
    mMeldung(QStringLiteral("Haus ") + sAlterName + QStringLiteral(" wurde gelöscht."),
             TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    bDarfChange = true;
}

// Deletes the rows of house n and finally the house itself. It runs inside the transaction of
// HausLoeschenClick and lets exceptions pass, so a failure takes back everything. The order
// matters: bookings and residents are read first to find the linked rows, and the house row goes
// last, because the database removes its dependent rows along with it.
void TMain::mHausZeilenLoeschen(int n) {
    const QString whereOnr = QStringLiteral(" where ONR=") + QString::number(n);

    // Direct-debit links of the house's bookings.
    for (int lbnr : intColumn(QStringLiteral("select distinct lbnr from buchung where lbnr is not null and "
                                             "(onrsoll=:IONR or onrhaben=:IONR1)"),
                              {{QStringLiteral("IONR"), n}, {QStringLiteral("IONR1"), n}})) {
        // The reference is cleared before the rows it points to are deleted, so no booking is left
        // with a number that no longer exists. The update covers each booking with this number,
        // not only those of the house.
        execSql(QStringLiteral("update buchung set lbnr = null where lbnr = ") + QString::number(lbnr));
        execSql(QStringLiteral("delete from slevbuch where lbnr = ") + QString::number(lbnr));
    }

    // Split bookings.
    const QList<int> split =
        intColumn(QStringLiteral("select distinct splitbuch.bnr from splitbuch, buchung where "
                                 "splitbuch.bnr = buchung.splitnr and (buchung.onrsoll=:ONR1 "
                                 "or buchung.onrhaben=:ONR2)"),
                  {{QStringLiteral("ONR1"), n}, {QStringLiteral("ONR2"), n}});
    {
        // The statement is set once and run for each number with a new parameter value. Until the
        // loop ends, execSql must not be called, as it uses the same object.
        TIBSQL& del = Main_DM->TempIBSQL;
        del.Close();
        del.SetSQL(QStringLiteral("delete from splitbuch where BNR=:BNR"));
        for (int bnr : split) {
            del.ParamByName(QStringLiteral("BNR")).SetAsInteger(bnr);
            del.ExecQuery();
        }
        del.Close();
    }

    // The house's rows of the tables without rules of their own.
    for (const char* t :
         {"A_EXP", "HK_KOSTEN", "SET_D", "SET_A", "SET_W", "SET_B", "HK_WOHN", "abranteile", "bghumstell",
          "buchvorl", "hddetail", "kontaktonr", "nkdetail", "nkarchiv", "nkmaster"})
        execSql(QStringLiteral("delete from ") + QString::fromLatin1(t) + whereOnr);
    auto deleteWipl = [&] {
        // These two tables need not exist in a database, and deleting from a missing table would
        // end the whole delete.
        if (Main_DM->mFindTableInDataBase(QStringLiteral("NKMASTER_WIPL")))
            execSql(QStringLiteral("delete from nkmaster_wipl where ONR = ") + QString::number(n));
        if (Main_DM->mFindTableInDataBase(QStringLiteral("NKDETAIL_WIPL")))
            execSql(QStringLiteral("delete from nkdetail_wipl where ONR = ") + QString::number(n));
    };
    deleteWipl();
    for (const char* t : {"nkgutna", "slevbuch", "zaehlerstamm"})
        execSql(QStringLiteral("delete from ") + QString::fromLatin1(t) + whereOnr);
    // This table names the house in the column HAUS, so the common condition on ONR does not fit.
    execSql(QStringLiteral("delete from ztermin where HAUS=") + QString::number(n));
    execSql(QStringLiteral("delete from fotos where ONR=") + QString::number(n));

    // Addresses used by no other house.
    for (int bewnr : intColumn(QStringLiteral("select distinct bewnr from bewohner where onr = ") +
                               QString::number(n) + QStringLiteral(" and BEWNR <> -1"))) {
        // An address that a resident of another house uses is skipped, together with its link to
        // this house.
        if (!intColumn(QStringLiteral("select onr from bewohner where bewnr = ") + QString::number(bewnr) +
                       QStringLiteral(" and onr <> ") + QString::number(n))
                 .isEmpty())
            continue;
        // The residents of this house are detached first, so they no longer refer to the address
        // when it is deleted. The value -1 stands for no address, and the query above leaves it
        // out.
        execSql(QStringLiteral("update bewohner set bewnr = -1 where onr = ") + QString::number(n) +
                QStringLiteral(" and BEWNR = ") + QString::number(bewnr));
        // An address another user has open stays (the failed statement is undone on its own); any
        // other failure ends the delete.
        try {
            execSql(QStringLiteral("delete from bewadr where BEWNR = ") + QString::number(bewnr));
        } catch (const EIBError& e) {
            if (!mDBKonflikt(e)) throw;
        }
    }

    for (const char* t : {"ONLBLERN", "BAUSZUG940", "NKMASTER", "NKDETAIL"})
        execSql(QStringLiteral("delete from ") + QString::fromLatin1(t) + whereOnr);
    deleteWipl();
    execSql(QStringLiteral("delete from AUFTRAG") + whereOnr);

    // The house row; the database's rules remove what belongs to it.
    TIBDataSet& obj = Main_DM->ObjekteTmpIBDataset;
    obj.Close();
    obj.ParamByName(QStringLiteral("IONR")).SetAsInteger(n);
    obj.Open();
    // A house row that is already gone is no error; there is just nothing left to delete.
    if (!obj.IsEmpty()) obj.Delete();
    obj.Close();
}

void TMain::HilfestellungClick() {
    Vars->mHilfeOeffnen();
}

void TMain::SupportClick() {
    Vars->mSeiteOeffnen(TWebAdressen::Support());
}

void TMain::ServiceDateiClick() {
    Vars->mServiceDateiOeffnen(TWebAdressen::ServiceDatei(), false);
}

bool TMain::mNeuesAusDemWebZeigen(bool bNeuerBuild) {
    bool bUnterdrueckt = Vars->ReadWriteNeuesAusDemWeb(1);
    if (bUnterdrueckt) {
        Vars->ReadWriteNeuesAusDemWeb(2);
        // A suppression lasts seven days: set on 1 March, it still holds on 7 March (6 days) and
        // ends on 8 March (7 days).
        if (Vars->dtNeuesAusDemWebDatum.date().daysTo(QDate::currentDate()) >= 7) {
            Vars->ReadWriteNeuesAusDemWeb(3);
            bUnterdrueckt = false;
        }
    }
    // A new build shows the news even while they are suppressed.
    return !bUnterdrueckt || bNeuerBuild;
}

// Starts the downloaded setup and ends the program. False means that nothing was started and the
// program goes on; true means that it is ending. The checks come before the database is closed,
// because after that there is no way back to normal work.
bool TMain::mSetupStarten() {
    // A setup this system cannot use (one for Windows) is never started.
    if (!TWebAdressen::ServiceDateiNichtVerwendbar(SplashScreenForm->FDownloadUrl).isEmpty()) return false;
    const QString setup = SplashScreenForm->SetupDatei();
    QString sFehler;
    // The file is verified here once more, directly before it runs, since it lies on disk between
    // download and start.
    if (!SplashScreenForm->mSetupPruefen(sFehler)) {
        Vars->mServiceLog(
            QStringLiteral("Programmaktualisierung: Setup nicht gestartet, Prüfung fehlgeschlagen (") +
            sFehler + QStringLiteral("): ") + setup);
        mMeldung(
            QStringLiteral("Die heruntergeladene Programmversion ist beschädigt oder nicht vom Hersteller "
                           "signiert und wird nicht installiert."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return false;
    }
    // If the database cannot be closed, the setup is not started and the program stays open.
    if (!Vars->MainDBDisconnect()) return false;
    // The setup gets its arguments as a list; no shell reads them.
    if (!QProcess::startDetached(setup, {QStringLiteral("/SILENT"), QStringLiteral("/DIR=") + EXEPfad},
                                 EXEPfad)) {
        Vars->mServiceLog(QStringLiteral("Programmaktualisierung: Setup konnte nicht gestartet werden: ") +
                          setup);
        mMeldung(
            QStringLiteral("Die neue Programmversion konnte nicht gestartet werden. Tarvion wird beendet; "
                           "bitte starten Sie Tarvion erneut."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    }
    // The program ends even if the setup did not start, because its database connection is already
    // closed.
    TerminateProgram(0);
    return true;
}

// Offers the new version first and shows the news only if no setup was started. The dialogs and
// network calls in between can let the user close the window, so m_closing is tested again after
// each of them and nothing new is opened over a closing window.
void TMain::mOnlineDienste(bool bNeuerBuild) {
    if (m_closing || !TWebAdressen::Online()) return;
    if (SplashScreenForm && SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion) &&
        !m_closing && mSetupStarten())
        return;
    if (m_closing || !mNeuesAusDemWebZeigen(bNeuerBuild)) return;
    if (!Vars->fCheckLink(TWebAdressen::Neuigkeiten(), false) || m_closing) return;
    TAktuelleInfoAusdemWebForm news(this);
    news.exec();
}

void TMain::InfoClick() {
    Vars->AppTerm(QStringLiteral("Tarvion\r\nVersion 26.0 vom ") + sExeDatum +
                      QStringLiteral("\r\nRelease 1.0\r\n") + QStringLiteral("Internet ") + sTarvionWebSeite,
                  TWebAdressen::ServiceDatei(), {QStringLiteral("Ok"), QStringLiteral("Service-Datei")}, 1,
                  true);
}

void TMain::EinstellungenClick() {
    if (!EinstellungenDlg) return;
    if (EinstellungenDlg->exec() != QDialog::Accepted) return;
    // The skin is stored and applied only after the dialog was accepted; a cancelled dialog leaves
    // the settings file and the window's look alone.
    TIniFile(TarvionIniDatei()).WriteString(kStart, QStringLiteral("Skin"), sSkinName);
    mSkinSetzen();
}

void TMain::NetzwerkeinstellungenClick() {
    TBefehlSperre sperre(NavItem(kGrpHilfe, QStringLiteral("Netzwerkeinstellungen")));
    TmNetzIniDlg dlg(this);
    // No reload is needed here: if the dialog opened the database anew, navItemClicked notices the
    // changed counter and loads the lists.
    dlg.mBearbeiten();
}
