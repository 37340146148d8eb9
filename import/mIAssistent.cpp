/*
 * Lets the user choose which staged objects to import and settle the proposed unit numbers, then
 * starts the import. The tree is a view of the two data sets in ImpEx_DM: a refresh applies the
 * period filter, rebuilds the rows, expands them and counts the statuses, in that order. Single
 * clicks go the other way, being written to the staging tables at once and then shown without a
 * reload. The green and red counts live in ImpEx_DM and are shared with this dialog. Whichever way
 * the dialog is closed, it passes through done, which resets the selection.
 */
#include "import/mIAssistent.h"

#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "import/mImport.h"
#include "platform/ui/Benannt.h"

#include <QCheckBox>
#include <QDate>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRolleNr = Qt::UserRole; // ONR of an object row, MNR of a unit row
// Impstatus of a unit row as a number, kept beside the drawn sign so that the click handler and
// the counting need not interpret the text.
constexpr int kRolleStatus = Qt::UserRole + 1;

// The empty date (null or day 0, 30.12.1899) shows as an empty cell.
QString datumText(TField& f) {
    if (f.IsNull()) return QString();
    const QDate d = f.AsDate();
    return d == kNullDatum ? QString() : d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Impstatus 1 and 3 are a green tick, 2 a red X.
void statusZeigen(QTreeWidgetItem* w, int status) {
    // Anything but 2 is drawn as a tick. Setting data, text and colour each raises itemChanged,
    // which objektGeklickt ignores for unit rows.
    const bool ok = status != 2;
    w->setData(TIAssistentDlg::kStatusSpalte, kRolleStatus, status);
    w->setText(TIAssistentDlg::kStatusSpalte, ok ? QStringLiteral("✔") : QStringLiteral("✘"));
    w->setForeground(TIAssistentDlg::kStatusSpalte, ok ? Qt::darkGreen : Qt::red);
}

// Runs one statement with integer parameters, named without their colon ("I" for :I), and commits
// it at once, so a click survives even if the dialog is later cancelled. CommitRetaining makes the
// change permanent but keeps the transaction active.
void ausfuehren(const QString& sql, const std::vector<std::pair<QString, int>>& werte) {
    TIBQuery q(&ImpAllg_DM->ImpIBDatabase, &ImpAllg_DM->ImpIBTransaction);
    q.SetSQL(sql);
    for (const auto& [n, v] : werte)
        q.ParamByName(n).SetAsInteger(v);
    ImpAllg_DM->ImpIBTransaction.EnsureStarted();
    q.ExecSQL();
    q.Close();
    ImpAllg_DM->ImpIBTransaction.CommitRetaining();
}

} // namespace

// Only builds the widgets and connects them; no data is touched before the first showEvent. The
// start value of BisMEdit is set before the signals are connected and so triggers no refresh.
TIAssistentDlg::TIAssistentDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IAssistentDlg"));
    setWindowTitle(QStringLiteral("Import Assistent"));
    auto* lay = new QVBoxLayout(this);
    auto* leiste = new QHBoxLayout;
    OKBtn = Benannt<QPushButton>(this, "OKBtn", QStringLiteral("Importieren"));
    BtnCancel = Benannt<QPushButton>(this, "BtnCancel", QStringLiteral("Abbruch"));
    leiste->addWidget(OKBtn);
    leiste->addWidget(BtnCancel);
    leiste->addStretch();
    lay->addLayout(leiste);
    auto* text = new QLabel(
        QStringLiteral(
            "Kontrollieren Sie in der folgenden Auflistung die zu importierenden Wohneinheiten. Bei "
            "Einheiten mit einem roten X hat vermutlich ein Mieterwechsel statt gefunden. Wenn die "
            "vorgeschlagene Wohnungsnummer korrekt ist, ändern Sie das rote X in einen grünen Haken. "
            "Erst wenn alle Einheiten geprüft wurden, können diese auch alle importiert werden."),
        this);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* zeitraum = new QHBoxLayout;
    cbZeitraum = new QCheckBox(QStringLiteral("Nur Abrechnungszeitraum von"), this);
    cbZeitraum->setObjectName(QStringLiteral("cbZeitraum"));
    // Empty: the filter starts at the empty date (30.12.1899), i.e. takes every period from its start.
    VonMEdit = new QLineEdit(this);
    VonMEdit->setObjectName(QStringLiteral("VonMEdit"));
    BisMEdit = new QLineEdit(QStringLiteral("31.12.2100"), this);
    BisMEdit->setObjectName(QStringLiteral("BisMEdit"));
    zeitraum->addWidget(cbZeitraum);
    zeitraum->addWidget(VonMEdit);
    zeitraum->addWidget(new QLabel(QStringLiteral("bis"), this));
    zeitraum->addWidget(BisMEdit);
    zeitraum->addStretch();
    lay->addLayout(zeitraum);
    auto* knoepfe = new QHBoxLayout;
    GridAusBtn = Benannt<QPushButton>(this, "GridAusBtn", QStringLiteral("Ausklappen"));
    GridCheckBtn = Benannt<QPushButton>(this, "GridCheckBtn", QStringLiteral("Auswählen"));
    GridEinBtn = Benannt<QPushButton>(this, "GridEinBtn", QStringLiteral("Einklappen"));
    GridUnCheckBtn = Benannt<QPushButton>(this, "GridUnCheckBtn", QStringLiteral("Abwählen"));
    AlleWhgOkBtn = Benannt<QPushButton>(this, "AlleWhgOkBtn",
                                        QStringLiteral("Wohnungsnummern wie vorgeschlagen übernehmen"));
    for (QPushButton* b : {GridAusBtn, GridCheckBtn, GridEinBtn, GridUnCheckBtn, AlleWhgOkBtn})
        knoepfe->addWidget(b);
    knoepfe->addStretch();
    lay->addLayout(knoepfe);
    cxGridSource = new QTreeWidget(this);
    cxGridSource->setObjectName(QStringLiteral("cxGridSource"));
    cxGridSource->setColumnCount(8);
    cxGridSource->setHeaderLabels({QStringLiteral("Von"), QStringLiteral("Bis"),
                                   QStringLiteral("Objekt / Mieter"), QStringLiteral("Straße"),
                                   QStringLiteral("PLZ"), QStringLiteral("Geschoss"),
                                   QStringLiteral("Vorgeschlagene Whg.-Nr."), QStringLiteral("Status")});
    cxGridSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGridSource->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lay->addWidget(cxGridSource, 1);
    auto* zaehler = new QGridLayout;
    // Places a caption at (r, c) and its bold number, starting at 0, in the column to the right.
    // The pairs therefore use columns 0 and 1 or 2 and 3.
    auto zahl = [&](const char* name, const QString& text, int r, int c, const QColor& farbe) {
        zaehler->addWidget(new QLabel(text, this), r, c);
        auto* l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, farbe);
        l->setPalette(p);
        zaehler->addWidget(l, r, c + 1);
        return l;
    };
    lblObjGesamt = zahl("lblObjGesamt", QStringLiteral("Objekte gesamt:"), 0, 0, QColor(0, 0, 128));
    lblWhgGesamt = zahl("lblWhgGesamt", QStringLiteral("Einheiten gesamt:"), 1, 0, QColor(0, 0, 128));
    lblWhgBearbeitet = zahl("lblWhgBearbeitet", QStringLiteral("Einheiten bearbeitet:"), 0, 2, Qt::darkGreen);
    lblWhgNichtBearbeitet =
        zahl("lblWhgNichtBearbeitet", QStringLiteral("Einheiten nicht bearbeitet:"), 1, 2, Qt::red);
    lay->addLayout(zaehler);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->hide();
    lay->addWidget(pb);
    resize(1000, 640);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbZeitraum, &QCheckBox::toggled, this, [this] { mAktualisiere(); });
    for (QLineEdit* e : {VonMEdit, BisMEdit})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // The dates matter only while the filter is on; without this check each changed
            // character would reload the whole tree for nothing.
            if (cbZeitraum->isChecked()) mAktualisiere();
        });
    connect(GridAusBtn, &QPushButton::clicked, this, [this] {
        cxGridSource->expandAll();
        mZeigeZaehler(false);
    });
    // Passes false because a recount skips collapsed objects: right after collapseAll it would set
    // both counters to 0.
    connect(GridEinBtn, &QPushButton::clicked, this, [this] {
        cxGridSource->collapseAll();
        mZeigeZaehler(false);
    });
    // The ticks in the tree come from the IMP field, so after a change to the whole selection the
    // tree is rebuilt from the data instead of being ticked row by row.
    connect(GridCheckBtn, &QPushButton::clicked, this, [this] {
        ImpEx_DM->SetAllUnChecked(1);
        mAktualisiere();
    });
    connect(GridUnCheckBtn, &QPushButton::clicked, this, [this] {
        ImpEx_DM->SetAllUnChecked(0);
        mAktualisiere();
    });
    connect(AlleWhgOkBtn, &QPushButton::clicked, this, [this] {
        // The data sets are closed before the statuses change underneath them; mAktualisiere then
        // loads the new values.
        ImpEx_DM->IDataSetsClose();
        ImpEx_DM->UpdateStatusAllWhg();
        mAktualisiere();
    });
    connect(cxGridSource, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { objektGeklickt(item, column); });
    // a click on a unit's status turns a tick into an X and back
    connect(cxGridSource, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        // Object rows have no parent and are left out. A 2 becomes 1 and any other status becomes
        // 2, so a 3 clicked twice ends as 1 and not as 3 again.
        if (!item->parent() || column != kStatusSpalte) return;
        StatusAendern(item, item->data(kStatusSpalte, kRolleStatus).toInt() == 2 ? 1 : 2);
    });
}

// Qt may call this again whenever the window reappears, so position and data are loaded only the
// first time. Loading here instead of in the constructor gives the caller time to set iContinue,
// which the counters depend on.
void TIAssistentDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_gezeigt) return;
    m_gezeigt = true;
    ImpVars->impReadFormPosition(QStringLiteral("ImpAst"), this);
    mAktualisiere();
}

// QDialog leads accept, reject, Esc and the close button through here, so the clean-up runs for
// each of them. An error is caught and shown as a warning, so that the dialog still closes.
void TIAssistentDlg::done(int r) {
    try {
        ImpEx_DM->SetAllUnChecked(1);
        ImpEx_DM->IDataSetsClose();
    } catch (const std::exception& e) {
        // The marks stay as they are for the next run.
        ImpVars->impMyMessageDlg(
            QStringLiteral("Die Auswahl der Objekte konnte nicht zurückgesetzt werden:\r\n\r\n") +
                ImpFehlerText(e),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    }
    ImpVars->impWriteFormPosition(QStringLiteral("ImpAst"), this);
    QDialog::done(r);
}

// The order is binding: the rows must exist before they can be expanded, and they must be expanded
// before mZeigeZaehler counts them, because mZaehleStatus skips collapsed objects.
void TIAssistentDlg::mAktualisiere() {
    mSetzeZeitraum();
    cxGridSource->expandAll();
    mZeigeZaehler(true);
}

// Turns the date fields into conditions for the object and the unit query and reloads both. With
// the box off or either date unreadable, such as 31.04.2024, both conditions stay empty and
// everything is listed.
void TIAssistentDlg::mSetzeZeitraum() {
    const bool an = cbZeitraum->isChecked();
    // The fields are locked while the filter is on, so the user has to untick the box to change
    // the dates.
    VonMEdit->setEnabled(!an);
    BisMEdit->setEnabled(!an);
    QString obj, mieter;
    const QString sVon = VonMEdit->text().trimmed();
    const QDate von = sVon.isEmpty() ? kNullDatum : QDate::fromString(sVon, QStringLiteral("dd.MM.yyyy"));
    const QDate bis = QDate::fromString(BisMEdit->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (an && von.isValid() && bis.isValid()) {
        // the dates as parsed, never the typed text
        const QString v = QLatin1Char('\'') + von.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
        const QString b = QLatin1Char('\'') + bis.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
        // The period must lie wholly inside the range; overlapping it is not enough. With Von
        // empty and Bis unchanged this gives " AND EgZeitraumvon >= '30.12.1899' AND EgZeitraumbis
        // <= '31.12.2100'". The leading AND means the text can only be appended to an existing
        // WHERE clause.
        obj = QStringLiteral(" AND EgZeitraumvon >= ") + v + QStringLiteral(" AND EgZeitraumbis <= ") + b;
        mieter = QStringLiteral(" AND Zeitraumvon >= ") + v + QStringLiteral(" AND Zeitraumbis <= ") + b;
    }
    ImpEx_DM->TarvionDatenImportContinue(obj, mieter);
    mGridFuellen();
}

void TIAssistentDlg::mGridFuellen() {
    // Items belong to the tree from their creation, so each setter below raises itemChanged. The
    // flag keeps objektGeklickt from writing the check boxes just read straight back to the
    // database.
    m_fuellen = true;
    cxGridSource->clear();
    TDataSet& o = ImpEx_DM->IBDataSetIObjekte;
    TDataSet& m = ImpEx_DM->IBDataSetIMieter;
    // Finds the object row for a unit by ONR, so the objects have to be read before the units.
    std::map<int, QTreeWidgetItem*> objekte;
    for (o.First(); !o.Eof(); o.Next()) {
        auto* item = new QTreeWidgetItem(cxGridSource);
        item->setText(0, datumText(o.FieldByName("EgZeitraumvon")));
        item->setText(1, datumText(o.FieldByName("EgZeitraumbis")));
        item->setText(2, o.FieldByName("OBJEKTNUMMER").AsString());
        item->setData(0, kRolleNr, o.FieldByName("ONR").AsInteger());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a check state is what makes the box appear; unit rows get none and so show no
        // box.
        item->setCheckState(0, o.FieldByName("IMP").AsInteger() == 1 ? Qt::Checked : Qt::Unchecked);
        QFont f = item->font(2);
        f.setBold(true);
        item->setFont(2, f);
        objekte[o.FieldByName("ONR").AsInteger()] = item;
    }
    for (m.First(); !m.Eof(); m.Next()) {
        const auto it = objekte.find(m.FieldByName("ONR").AsInteger());
        // The two filters test different date fields, so a unit can be listed while its object is
        // not. Such a unit has no row to hang under and is left out.
        if (it == objekte.end()) continue;
        auto* w = new QTreeWidgetItem(it->second);
        w->setText(0, datumText(m.FieldByName("Zeitraumvon")));
        w->setText(1, datumText(m.FieldByName("Zeitraumbis")));
        w->setText(2, m.FieldByName("Nachname1").AsString());
        w->setText(3, m.FieldByName("Strasse").AsString());
        w->setText(4, m.FieldByName("PLZ").AsString());
        w->setText(5, m.FieldByName("Geschoss").AsString());
        w->setText(6, m.FieldByName("ENR").AsString());
        // Same role as in the object rows but a different key, MNR instead of ONR; whether the row
        // has a parent tells which of the two it holds.
        w->setData(0, kRolleNr, m.FieldByName("MNR").AsInteger());
        statusZeigen(w, m.FieldByName("Impstatus").AsInteger());
        w->setToolTip(kStatusSpalte, QStringLiteral("Klicken Sie auf das Zeichen, um es zu ändern."));
    }
    m_fuellen = false;
}

// Stores the check box of an object. itemChanged also comes for other columns, for unit rows and
// during filling, and only a change in column 0 of an object row is meant here. Ticking the object
// with ONR 12 sets IMP = 1 for ONR 12.
void TIAssistentDlg::objektGeklickt(QTreeWidgetItem* item, int column) {
    if (m_fuellen || item->parent() || column != 0) return;
    ausfuehren(QStringLiteral("UPDATE IOBJEKTE SET IMP = :I WHERE ONR = :O"),
               {{"I", item->checkState(0) == Qt::Checked ? 1 : 0}, {"O", item->data(0, kRolleNr).toInt()}});
}

// Writes to the database first, so if that fails the sign and the counters stay as they were. iNeu
// must differ from the current status: the counters move by one without comparing, and setting the
// same status twice would count the unit twice.
void TIAssistentDlg::StatusAendern(QTreeWidgetItem* whg, int iNeu) {
    ausfuehren(QStringLiteral("UPDATE IMIETER SET IMPSTATUS = :S WHERE MNR = :M"),
               {{"S", iNeu}, {"M", whg->data(0, kRolleNr).toInt()}});
    statusZeigen(whg, iNeu);
    TImpEx_DM& ex = *ImpEx_DM;
    // Adjusts instead of recounting, since a recount would lose the units of collapsed objects.
    // With 5 green and 2 red, a red X turned into a tick gives 6 and 1; neither count falls below
    // 0.
    if (iNeu == 1) {
        ++ex.GreenCnt;
        ex.RedCnt = std::max(0, ex.RedCnt - 1);
    } else {
        ex.GreenCnt = std::max(0, ex.GreenCnt - 1);
        ++ex.RedCnt;
    }
    mZeigeZaehler(false);
}

// With bGesamt the totals are renewed and the statuses counted again, which needs a filled and
// expanded tree. Without it only the two status labels are rewritten from the counters as they
// stand.
void TIAssistentDlg::mZeigeZaehler(bool bGesamt) {
    TImpEx_DM& ex = *ImpEx_DM;
    if (bGesamt) {
        // When continuing a pending import, the totals are the rows now listed, so they follow the
        // period filter. Otherwise the numbers already held in ImpEx_DM are shown.
        if (iContinue == 1) {
            ex.ObjProcessed = ex.IBDataSetIObjekte.RecordCount();
            ex.WhgProcessed = ex.IBDataSetIMieter.RecordCount();
        }
        lblObjGesamt->setText(QString::number(ex.ObjProcessed));
        lblWhgGesamt->setText(QString::number(ex.WhgProcessed));
        mZaehleStatus();
    }
    lblWhgBearbeitet->setText(QString::number(ex.GreenCnt));
    lblWhgNichtBearbeitet->setText(QString::number(ex.RedCnt));
}

void TIAssistentDlg::mZaehleStatus() {
    TImpEx_DM& ex = *ImpEx_DM;
    ex.GreenCnt = ex.RedCnt = 0;
    for (int i = 0; i < cxGridSource->topLevelItemCount(); ++i) {
        QTreeWidgetItem* o = cxGridSource->topLevelItem(i);
        // Units of a collapsed object are not counted at all, neither as green nor as red.
        if (!o->isExpanded()) continue;
        for (int k = 0; k < o->childCount(); ++k)
            (o->child(k)->data(kStatusSpalte, kRolleStatus).toInt() == 1 ? ex.GreenCnt : ex.RedCnt)++;
    }
}

// Refuses to start while CheckAlleWhgBearbeitet still finds open units and leaves the dialog open
// for the user to settle them. Otherwise it runs the import and closes the dialog.
void TIAssistentDlg::OKBtnClick() {
    if (ImpEx_DM->CheckAlleWhgBearbeitet() > 0) {
        ImpVars->impMyMessageDlg(
            QStringLiteral(
                "Sie haben Objekte markiert, welche nicht vollständig importiert werden können.\r\n"
                "Bitte überprüfen und bearbeiten Sie die dazugehörigen Wohneinheiten, welche mit einem "
                "roten X gekennzeichnet sind."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    QList<QWidget*> gesperrt;
    gesperrt << cxGridSource << cbZeitraum << VonMEdit << BisMEdit << OKBtn << BtnCancel << GridAusBtn
             << GridCheckBtn << GridEinBtn << GridUnCheckBtn << AlleWhgOkBtn;
    // Locks the controls so that neither selection, filter nor statuses can be changed from here
    // while ImportRun works on the same data, and so that a second click cannot start another run.
    for (QWidget* w : gesperrt)
        w->setEnabled(false);
    try {
        pb->show();
        ImpEx_DM->ImportRun(pb);
    } catch (const std::exception& e) {
        // The exception ends here, so the lines below run after a failure too: the bar is hidden,
        // the controls are released and the dialog closes.
        ImpAbbruchMelden(e);
    }
    pb->hide();
    for (QWidget* w : gesperrt)
        w->setEnabled(true);
    // Closes with Accepted after a failed run as well, so the result of exec only tells that a run
    // was started, not that it succeeded.
    accept();
}
