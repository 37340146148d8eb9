/*
 * Lists the person counts of one account and lets the user add, edit and delete entries in the
 * shared dataset. mNeu sets the account and the headings and runs the dialog; FormShow creates the
 * entry dialog, which mEintragDialog fills and runs for a new or the current row. The grid is
 * reloaded after each of these actions. Both done and closeEvent refuse to close while two entries
 * share a date. The dataset must already hold the account's rows, because no method here opens or
 * filters it.
 */
#include "masterdata/Eanzpers.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "masterdata/Epersed.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/numedit.h"

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TIBDataSet& personen() {
    return Main_DM->PersonenIBDataSet;
}
// FormShow searches this text for exactly 1.1.2025 and puts in the current year, so the date here
// and the one searched for there must be changed together. The same holds for 1.2.2025 in the
// second hint.
const QString kHinweis1 =
    QStringLiteral("Geben Sie die gültige Personenzahl ein, indem  Sie auf \"Neu\" klicken, "
                   "z.B. 2 Personen ab 1.1.2025.");
const QString kHinweis2 =
    QStringLiteral("Sollte sich die Personenzahl im Lauf der Zeit ändern, klicken Sie erneut "
                   "auf \"Neu\" und geben Sie die neue gültige Personenzahl ein, z.B. 3 "
                   "Personen ab 1.2.2025.");
} // namespace

TEAnzPersDlg::TEAnzPersDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("EAnzPersDlg"));
    setWindowTitle(QStringLiteral("Anzahl Personen"));
    // Leaving through done means that this button also runs the check for double dates.
    ZurueckBtn = mBarKnopf("ZurueckBtn", QStringLiteral("&Zurück"), {}, [this] { done(mrOk); });
    NeuBtn = mBarKnopf("NeuBtn", QStringLiteral("&Neu"), QKeySequence(Qt::CTRL | Qt::Key_N),
                       [this] { NeuBtnClick(); });
    BearbeitenBtn = mBarKnopf("BearbeitenBtn", QStringLiteral("&Bearbeiten"),
                              QKeySequence(Qt::CTRL | Qt::Key_B), [this] { BearbeitenBtnClick(); });
    LoeschenBtn = mBarKnopf("LoeschenBtn", QStringLiteral("&Löschen"), QKeySequence(Qt::CTRL | Qt::Key_L),
                            [this] { LoeschenBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();
    // Esc leaves without the common check.
    bEscAbbruch = false;
    LabelHaus = new QLabel(this);
    LabelHaus->setObjectName(QStringLiteral("LabelHaus"));
    LabelWohnung = new QLabel(this);
    LabelWohnung->setObjectName(QStringLiteral("LabelWohnung"));
    Inhalt->addWidget(LabelHaus);
    Inhalt->addWidget(LabelWohnung);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* seite = new QWidget(PageControl1);
    auto* sl = new QVBoxLayout(seite);
    LabelSchluessel = new QLabel(seite);
    LabelSchluessel->setObjectName(QStringLiteral("LabelSchluessel"));
    sl->addWidget(LabelSchluessel);
    auto* zeile = new QHBoxLayout;
    cxGrid1 = new TDBGrid(seite);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSet(&personen(), {{QStringLiteral("ANZ"), QStringLiteral("Anzahl"),
                                       [](TDataSet& d) {
                                           // A NULL count shows as blank, not as 0. Trailing zeros
                                           // are dropped: 2.0 shows as 2, while 0.25 keeps both
                                           // decimals.
                                           TField& f = d.FieldByName(QStringLiteral("ANZ"));
                                           return f.IsNull()
                                                      ? QString()
                                                      : FormatFloat(QStringLiteral("0.##"), f.AsFloat());
                                       }},
                                      {QStringLiteral("AB"), QStringLiteral("Ab Datum")}});
    // Activating a row uses the button's handler, so the check for an empty list applies here too.
    connect(cxGrid1, &TDBGrid::rowActivated, this, [this](int) { BearbeitenBtnClick(); });
    zeile->addWidget(cxGrid1, 1);
    auto* hinweise = new QVBoxLayout;
    LabelHinweis1 = new QLabel(kHinweis1, seite);
    LabelHinweis2 = new QLabel(kHinweis2, seite);
    for (QLabel* l : {LabelHinweis1, LabelHinweis2}) {
        l->setWordWrap(true);
        hinweise->addWidget(l);
    }
    LabelHinweis1->setObjectName(QStringLiteral("LabelHinweis1"));
    LabelHinweis2->setObjectName(QStringLiteral("LabelHinweis2"));
    hinweise->addStretch(1);
    zeile->addLayout(hinweise, 1);
    sl->addLayout(zeile);
    PageControl1->addTab(seite, QString());
    Inhalt->addWidget(PageControl1, 1);
    resize(640, 420);
}

// The entry dialog is also a Qt child of this window. Deleting it here takes it off the parent's
// child list, so it is not deleted twice; after done the pointer is null and nothing happens.
TEAnzPersDlg::~TEAnzPersDlg() {
    delete EPersEditDlg;
}

// iENr and sName only go into the heading, while iO and iK are kept for the entry dialog, which
// writes them into new records. dtBeginn is not touched, so a caller who wants it used sets it
// before this call.
int TEAnzPersDlg::mNeu(int iONr, int iENr, int iKNr, bool bBew, const QString& sName) {
    iO = iONr;
    iK = iKNr;
    // Residents use entry 2 of the key table and owners entry 51; the number appears on the tab
    // and in front of the key's name.
    const int k = bBew ? 2 : 51;
    PageControl1->setTabText(0, QStringLiteral("Schlüssel ") + QString::number(k));
    LabelSchluessel->setText(QString::number(k) + QStringLiteral(" - ") + Vars->USchlList[k].SBez);
    setWindowTitle(bBew ? QStringLiteral("Personenzahl Bewohner")
                        : QStringLiteral("Personenzahl Eigentümer"));
    LabelWohnung->setText(QStringLiteral("Wohnung ") + QString::number(iENr) + QStringLiteral("->") + sName);
    return exec();
}

void TEAnzPersDlg::FormShow() {
    LabelHaus->setText(QStringLiteral("Haus ") + Vars->sHausName);
    const QString jahr = QString::number(QDate::currentDate().year());
    // The replacement works on a copy, so the constant keeps its search text for the next showing.
    // In 2026 the hint ends with "ab 01.01.2026."
    LabelHinweis1->setText(
        QString(kHinweis1).replace(QStringLiteral("1.1.2025"), QStringLiteral("01.01.") + jahr));
    LabelHinweis2->setText(
        QString(kHinweis2).replace(QStringLiteral("1.2.2025"), QStringLiteral("01.02.") + jahr));
    // done deletes the entry dialog, so a further showing needs a new one.
    if (!EPersEditDlg) EPersEditDlg = new TEPersEditDlg(this);
    cxGrid1->Reload();
}

// All values must be handed over before exec, because the entry dialog's FormShow reads them to
// prepare the record.
void TEAnzPersDlg::mEintragDialog(bool bNeu) {
    EPersEditDlg->bNeu = bNeu;
    EPersEditDlg->iO = iO;
    EPersEditDlg->iK = iK;
    EPersEditDlg->dtBeginn = dtBeginn;
    // Tabs count from 0 and PTNR from 1, so the single tab gives PTNR 1.
    EPersEditDlg->iPTNR = PageControl1->currentIndex() + 1;
    // The dataset's current row is the selected entry; its LFNR lets the entry dialog find the
    // record again. A new entry draws its own number there.
    if (!bNeu) EPersEditDlg->iNr = personen().FieldByName(QStringLiteral("LFNR")).AsInteger();
    EPersEditDlg->exec();
    cxGrid1->Reload();
}

void TEAnzPersDlg::NeuBtnClick() {
    mEintragDialog(true);
}

void TEAnzPersDlg::BearbeitenBtnClick() {
    // mEintragDialog reads LFNR from the current row, so an empty list must be turned away first.
    if (personen().IsEmpty()) {
        Vars->MyMessageDlg(QStringLiteral("Kein Eintrag ausgewählt."), TMsgDlgType::mtInformation,
                           {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    mEintragDialog(false);
}

void TEAnzPersDlg::LoeschenBtnClick() {
    if (personen().IsEmpty()) {
        Vars->MyMessageDlg(QStringLiteral("Kein Eintrag ausgewählt."), TMsgDlgType::mtInformation,
                           {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    try {
        personen().Delete();
    } catch (const EDatabaseError& e) {
        Vars->MyMessageDlg(QStringLiteral("Der Eintrag konnte nicht gelöscht werden.\r\r") + mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    // Runs after a failed delete as well, so the grid shows what the dataset really holds.
    cxGrid1->Reload();
}

// Collects the dates of all rows in a set; a date already in it is a double. With 01.01., 01.02.
// and 01.01. the third row sets bDoppelt. The notice is shown here, so callers only have to stop
// closing. A dataset that is not active counts as having no doubles.
bool TEAnzPersDlg::mDatumDoppelt() {
    // Two entries of one day leave the count of that day open.
    QSet<QDate> tage;
    TIBDataSet& p = personen();
    bool bDoppelt = false;
    if (p.Active()) {
        // The loop moves the shared dataset's cursor, so the selected row is remembered and
        // restored; an empty dataset has no row to return to.
        const int keep = p.RecNo();
        for (p.First(); !p.Eof(); p.Next()) {
            const QDate d = p.FieldByName(QStringLiteral("AB")).AsDate();
            if (tage.contains(d)) bDoppelt = true;
            tage.insert(d);
        }
        if (!p.IsEmpty()) p.SetRecNo(keep);
    }
    if (bDoppelt)
        mHinweis(
            QStringLiteral("Es sind Einträge mit dem selben Datum vorhanden.  Bitte ändern Sie das Datum."),
            nullptr);
    return bDoppelt;
}

void TEAnzPersDlg::done(int r) {
    // This applies to every result, cancel included: the list must be put right before the dialog
    // ends.
    if (mDatumDoppelt()) return;
    delete EPersEditDlg;
    // The null pointer makes FormShow build a new dialog and keeps the destructor from deleting
    // this one again.
    EPersEditDlg = nullptr;
    TStammDlg::done(r);
}

void TEAnzPersDlg::closeEvent(QCloseEvent* e) {
    if (mDatumDoppelt()) {
        // Ignoring the event tells Qt to keep the window open.
        e->ignore();
        return;
    }
    TStammDlg::closeEvent(e);
}

void TEAnzPersDlg::keyPressEvent(QKeyEvent* e) {
    // Esc leaves with cancel through the close check, without the common question.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        done(mrCancel);
        return;
    }
    TStammDlg::keyPressEvent(e);
}
