/*
 * Lists the bank directory for one kind of account and copies the chosen row into the public
 * strings for the caller. The kind is taken from iArt of the editor BankOrtEDlg, which the
 * constructor creates, so a caller sets it between constructing and showing the list. Creating and
 * editing first put the shared dataset DM_2->BankOrteIBDataSet into insert or edit state and then
 * run the editor, which posts or cancels the row. Posted rows and deletes stay uncommitted until
 * done() commits them.
 */
#include "masterdata/mBANKORT.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "masterdata/mBANKORTE.h"
#include "platform/ui/DBGrid.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {
TIBDataSet& ort() {
    return DM_2->BankOrteIBDataSet;
}
} // namespace

TBankOrtDlg::TBankOrtDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("BankOrtDlg"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("Aus&wählen"), QKeySequence(QStringLiteral("Ctrl+W")),
                      [this] { OKBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    dxBarButtonBearbeiten = mBarKnopf("dxBarButtonBearbeiten", QStringLiteral("&Bearbeiten"),
                                      QKeySequence(QStringLiteral("Ctrl+B")), [this] { EditBitBtnClick(); });
    dxBarButtonNeu = mBarKnopf("dxBarButtonNeu", QStringLiteral("&Neu"),
                               QKeySequence(QStringLiteral("Ctrl+N")), [this] { NeuBitBtnClick(); });
    dxBarButtonLoeschen = mBarKnopf("dxBarButtonLoeschen", QStringLiteral("&Löschen"),
                                    QKeySequence(QStringLiteral("Ctrl+L")), [this] { DelBitBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();

    auto* kopf = new QHBoxLayout;
    kopf->addStretch();
    GridSetupBtn = mListenKnopf(kopf);
    Inhalt->addLayout(kopf);
    cxGridBankOrt = new TDBGrid(this);
    cxGridBankOrt->setObjectName(QStringLiteral("cxGridBankOrt"));
    cxGridBankOrt->SetDataSet(&DM_2->BankOrteIBDataSet,
                              {{QStringLiteral("BANK"), QStringLiteral("Bezeichnung")},
                               {QStringLiteral("BLZ"), QStringLiteral("BLZ")},
                               {QStringLiteral("BIC"), QStringLiteral("BIC")}});
    Inhalt->addWidget(cxGridBankOrt, 1);
    dxStatusBar1 = new QLabel(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    Inhalt->addWidget(dxStatusBar1);
    // The two gestures differ on purpose of use: a double click chooses the row and closes the
    // list, while Enter opens the row in the editor.
    connect(cxGridBankOrt, &QTableView::doubleClicked, this, [this](const QModelIndex&) { OKBtnClick(); });
    connect(cxGridBankOrt, &TDBGrid::enterPressed, this, [this](int) { EditBitBtnClick(); });
    connect(GridSetupBtn, &QToolButton::clicked, this, [this] {
        // Set first, so that AktListGrid already refers to this grid when the shared setup menu
        // opens.
        AktListGrid = cxGridBankOrt;
        if (QMenu* m = Vars->dxRibbonPopupMenuGridSetup()) m->popup(QCursor::pos());
    });
    const int dpi = PixelsPerInch();
    setMinimumSize(qRound(640.0 * dpi / 96), qRound(474.0 * dpi / 96));
    if (const QScreen* s = QGuiApplication::primaryScreen()) setMaximumSize(s->size());
    // The editor belongs to this dialog as its child but is reached through a global pointer. That
    // pointer holds one editor, so a second list created meanwhile would replace it.
    BankOrtEDlg = new TBankOrtEDlg(this);
}

TBankOrtDlg::~TBankOrtDlg() {
    // The child editor is deleted together with this dialog, so the global pointer must not
    // outlive it.
    BankOrtEDlg = nullptr;
}

// Expects an open dataset; its callers run after FormShow() has opened it.
void TBankOrtDlg::mZaehlen() {
    dxStatusBar1->setText(QStringLiteral("Anzahl: ") + QString::number(ort().RecordCount()));
}

void TBankOrtDlg::FormShow() {
    AktListGrid = cxGridBankOrt;
    // 1 means cash boxes, 2 asset accounts, and other values are treated as banks in the title.
    const int art = BankOrtEDlg->iArt;
    setWindowTitle(art == 1   ? QStringLiteral("Liste der Kassen")
                   : art == 2 ? QStringLiteral("Liste der Anlagekonten")
                              : QStringLiteral("Liste der Bankenbezeichnungen und BLZ"));
    TIBDataSet& o = ort();
    // Closing and reopening makes the query run with the new kind; the parameter is set in
    // between.
    o.Close();
    o.ParamByName(QStringLiteral("iART")).SetAsInteger(art);
    o.Open();
    // Columns count from 0, so 1 and 2 are BLZ and BIC, which are hidden for cash boxes. They are
    // set on each showing, because the same dialog may be shown again with another kind.
    cxGridBankOrt->setColumnHidden(1, art == 1);
    cxGridBankOrt->setColumnHidden(2, art == 1);
    cxGridBankOrt->Reload();
    mZaehlen();
    cxGridBankOrt->setFocus();
}

// The strings are copied before closing, since done() closes the dataset. On an empty list they
// keep their former values and the result is still mrOk.
void TBankOrtDlg::OKBtnClick() {
    TIBDataSet& o = ort();
    if (!o.IsEmpty()) {
        sBank = o.FieldByName(QStringLiteral("BANK")).AsString();
        sBLZ = o.FieldByName(QStringLiteral("BLZ")).AsString();
        sBIC = o.FieldByName(QStringLiteral("BIC")).AsString();
        sKurzBez = o.FieldByName(QStringLiteral("KURZBEZ")).AsString();
    }
    mSchliessen(mrOk);
}

void TBankOrtDlg::CancelBtnClick() {
    // Drops only a row still being edited. Entries already posted or deleted during this visit are
    // not taken back, as done() commits them whatever the result is.
    ort().Cancel();
    mSchliessen(mrCancel);
}

void TBankOrtDlg::EditBitBtnClick() {
    TIBDataSet& o = ort();
    if (o.IsEmpty()) {
        Vars->MyMessageDlg(mListeLeerText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // The editor does not start the edit itself: its fields and lookups write to the row that is
    // put into edit state here. Leaving it without saving cancels that state in its done().
    o.Edit();
    BankOrtEDlg->exec();
    cxGridBankOrt->Reload();
}

void TBankOrtDlg::NeuBitBtnClick() {
    TIBDataSet& o = ort();
    o.Append();
    // The kind is set before the editor opens, because the editor offers no field for it and does
    // not set it when saving. With iArt 1 the new row gets ART 1 and belongs to the cash boxes.
    o.FieldByName(QStringLiteral("ART")).SetAsInteger(BankOrtEDlg->iArt);
    BankOrtEDlg->exec();
    // If the editor was cancelled, the appended row is already gone, and reloading and counting
    // show the former list.
    cxGridBankOrt->Reload();
    mZaehlen();
}

void TBankOrtDlg::DelBitBtnClick() {
    TIBDataSet& o = ort();
    if (o.IsEmpty()) {
        Vars->MyMessageDlg(mListeLeerText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    if (Vars->MyMessageDlg(QStringLiteral("Möchten Sie den Eintrag ") +
                               o.FieldByName(QStringLiteral("BANK")).AsString() +
                               QStringLiteral(" wirklich löschen?"),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    // The delete is not committed here but together with the other changes in done().
    try {
        o.Delete();
    } catch (const EDatabaseError& e) {
        Vars->MyMessageDlg(QStringLiteral("Der Eintrag kann nicht gelöscht werden:\r\n\r\n") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    cxGridBankOrt->Reload();
    mZaehlen();
}

// Escape takes the way of the cancel button, so a pending edit is cancelled and the result is
// mrCancel. Other keys go on to the base class.
void TBankOrtDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        CancelBtnClick();
        e->accept();
        return;
    }
    TStammDlg::keyPressEvent(e);
}

void TBankOrtDlg::done(int r) {
    // The entries and deletes of this visit become durable here; a refused commit keeps the list open
    // with them for another try.
    try {
        Main_DM->mSpeichern();
    } catch (const EDatabaseError& e) {
        Vars->MyMessageDlg(QStringLiteral("Die Einträge konnten nicht gespeichert werden:\r\n\r\n") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // Closed only after the commit succeeded; the refused case above still needs the open rows for
    // the list.
    ort().Close();
    TStammDlg::done(r);
}
