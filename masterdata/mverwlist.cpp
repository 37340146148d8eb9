/*
 * Shows the landlords of the shared VerwalterIBDataSet and adds, edits or deletes the row at its
 * cursor. The grid and the editor TVerwDatenDlg work on the same dataset: this dialog puts the row
 * into Insert or Edit state, runs the editor, cancels what is still pending and reloads the grid.
 * OKBtnClick hands the chosen number over in liVerwNr, while a delete ends the dialog with mrNo.
 */
#include "masterdata/mverwlist.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "masterdata/mVERWALT.h"
#include "platform/ui/DBGrid.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

// Set by the constructor of TVerwListDlg, which owns the editor as its Qt parent. It is usable
// only while a list dialog exists.
TVerwDatenDlg* VerwDatenDlg = nullptr;

namespace {
// Houses that name the landlord.
const QList<TVerweis> kVerweise = {
    {"select lpad(ONR, 3, '0') || ' ' || coalesce(OBEZ, '') from OBJEKTE where VERWNR = :NR order by ONR",
     "Haus", true}};
} // namespace

TVerwListDlg::TVerwListDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("VerwListDlg"));
    setWindowTitle(QStringLiteral("Vermieterliste"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Zurück"), {}, [this] { OKBtnClick(); });
    dxBarLargeButtonCancel = mBarKnopf("dxBarLargeButtonCancel", QStringLiteral("&Abbruch"), {},
                                       [this] { mSchliessen(mrCancel); });
    dxBarLargeButtonCancel->hide();
    dxBarButtonNeu = mBarKnopf("dxBarButtonNeu", QStringLiteral("&Neu"), {}, [this] { NeuBitBtnClick(); });
    dxBarButtonNeu->setToolTip(QStringLiteral("Neue Verwaltung"));
    dxBarButtonBearbeiten =
        mBarKnopf("dxBarButtonBearbeiten", QStringLiteral("&Bearbeiten"), {}, [this] { EditBitBtnClick(); });
    dxBarButtonDel =
        mBarKnopf("dxBarButtonDel", QStringLiteral("&Löschen"), {}, [this] { DelBitBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();

    Inhalt->addWidget(new QLabel(QStringLiteral("Liste der Vermieter:"), this));
    cxGridVerwList = new TDBGrid(this);
    cxGridVerwList->setObjectName(QStringLiteral("cxGridVerwList"));
    cxGridVerwList->SetDataSet(&Main_DM->VerwalterIBDataSet,
                               {{QStringLiteral("VERWNAME"), QStringLiteral("Name")},
                                {QStringLiteral("VERWFIRMA"), QStringLiteral("Firma")},
                                {QStringLiteral("VERWSTR"), QStringLiteral("Str.")},
                                {QStringLiteral("VERWORT"), QStringLiteral("PLZ Ort")},
                                {QStringLiteral("VERWTEL"), QStringLiteral("Tel.")},
                                {QStringLiteral("VERWMOB"), QStringLiteral("Handy")}});
    Inhalt->addWidget(cxGridVerwList, 1);
    dxStatusBar1 = new QLabel(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    Inhalt->addWidget(dxStatusBar1);
    connect(cxGridVerwList, &TDBGrid::rowActivated, this, [this](int) { GridDblClick(); });

    const int dpi = PixelsPerInch();
    setMinimumSize(qRound(640.0 * dpi / 96), qRound(480.0 * dpi / 96));
    if (const QScreen* s = QGuiApplication::primaryScreen()) setMaximumSize(s->size());
    VerwDatenDlg = new TVerwDatenDlg(this);
}

// Qt deletes the editor as a child after this body has run; clearing the pointer first keeps it
// from dangling.
TVerwListDlg::~TVerwListDlg() {
    VerwDatenDlg = nullptr;
}

// liWarVerwalter keeps the number from before a new choice. mGotoKey comes before the status text
// because it may update the sVerwName shown there.
void TVerwListDlg::FormShow() {
    liWarVerwalter = liVerwNr;
    mGotoKey(Vars->iAktVerw);
    dxStatusBar1->setText(QStringLiteral(" Aktueller Vermieter: ") + Vars->sVerwName);
    cxGridVerwList->setFocus();
}

// With -1 the rows are queried afresh and the cursor stays where opening puts it. With another
// number an open dataset is used as it is: mGotoKey(7) runs no query and just moves to NR 7.
// sVerwName then takes the name of the row at the cursor.
void TVerwListDlg::mGotoKey(int liNr) {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    if (liNr == -1 || !v.Active()) {
        v.Close();
        v.SetSelectSQL(QStringLiteral("select * from verwalter"));
        v.Open();
    }
    cxGridVerwList->Reload();
    if (liNr != -1) cxGridVerwList->Locate(QStringLiteral("NR"), liNr);
    if (!v.IsEmpty()) Vars->sVerwName = v.FieldByName(QStringLiteral("VERWNAME")).AsString();
}

// With an empty list liVerwNr keeps its value, though the result is mrOk all the same.
void TVerwListDlg::OKBtnClick() {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    if (!v.IsEmpty()) liVerwNr = v.FieldByName(QStringLiteral("NR")).AsInteger();
    mSchliessen(mrOk);
}

// The caption of OKBtn decides what a double click does. The constructor sets "&Zurück", which
// means editing; once the caption is exactly "&Auswahl", ampersand included, the double click
// chooses the row. Rewording the button would change this.
void TVerwListDlg::GridDblClick() {
    if (OKBtn->text() == QLatin1String("&Auswahl"))
        OKBtnClick();
    else
        EditBitBtnClick();
}

void TVerwListDlg::NeuBitBtnClick() {
    if (Vars->MyMessageDlg(QStringLiteral("Möchten Sie einen neuen Verwalter eingeben?"),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    v.Append();
    // The number comes from the generator before the editor opens. Generators stand outside
    // transactions, so a cancelled entry leaves a gap in the numbers.
    v.FieldByName(QStringLiteral("NR"))
        .SetAsInteger(Main_DM->mGetGenValue(QStringLiteral("VERWALTER_NR_GEN"), 1));
    v.FieldByName(QStringLiteral("ALLEOBJEKTEZEIGEN")).SetAsInteger(0);
    v.FieldByName(QStringLiteral("BGRUPPE_NR")).SetAsInteger(0);
    v.FieldByName(QStringLiteral("MAILPORT")).SetAsInteger(587);
    v.FieldByName(QStringLiteral("USETLS")).SetAsInteger(1);
    VerwDatenDlg->exec();
    // After a successful save the row is posted and the dataset browses, so nothing happens here.
    // Otherwise the new row was not saved and is dropped before the grid reloads.
    if (v.State() != TDataSetState::Browse) v.Cancel();
    cxGridVerwList->Reload();
}

void TVerwListDlg::EditBitBtnClick() {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    if (!v.Active() || v.IsEmpty()) {
        Vars->MyMessageDlg(mListeLeerText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // Edit state has to be set before the editor runs: its question about unsaved changes is
    // skipped while the dataset browses.
    v.Edit();
    VerwDatenDlg->exec();
    if (v.State() != TDataSetState::Browse) v.Cancel();
    cxGridVerwList->Reload();
}

// Deletes in two stages: houses that still name the landlord stop it before anything is written,
// and only then is the row deleted and committed under a savepoint.
void TVerwListDlg::DelBitBtnClick() {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    if (!v.Active() || v.IsEmpty()) {
        Vars->MyMessageDlg(mListeLeerText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    if (Vars->MyMessageDlg(QStringLiteral("Möchten Sie den Vermieter ") +
                               v.FieldByName(QStringLiteral("VERWNAME")).AsString() + QLatin1Char(' ') +
                               v.FieldByName(QStringLiteral("VERWFIRMA")).AsString() +
                               QStringLiteral(" wirklich löschen?"),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    const QString sNein = QStringLiteral(
        "Der Vermieter kann nicht gelöscht werden, da dieser mindestens noch einem Haus zugeordnet ist.");
    // The schema has no reference from the houses: they are looked up before the delete.
    const QStringList verweise = mVerweise(kVerweise, v.FieldByName(QStringLiteral("NR")).AsInteger());
    // The message names the houses found, which the query formats with three digits: house 7
    // called Hof reads "007 Hof".
    if (!verweise.isEmpty()) {
        Vars->MyMessageDlg(sNein + QStringLiteral("\r\n\r\nZugeordnet: ") +
                               verweise.join(QStringLiteral("; ")),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // The savepoint limits a rollback to this delete; other work in the open transaction stays.
    TSicherungspunkt punkt(QStringLiteral("VERWLOESCHEN"));
    try {
        punkt.Setzen();
        v.Delete();
        Main_DM->mSpeichern();
    } catch (const EDatabaseError& e) {
        // The delete is undone first, so that the refreshed dataset and grid show the state after
        // the rollback.
        punkt.Zurueck();
        v.Refresh();
        cxGridVerwList->Reload();
        // The fixed text names a house; a lock or another cause is named as such.
        Vars->MyMessageDlg(
            (mDBAbgelehnt(e) ? sNein : QStringLiteral("Der Vermieter kann nicht gelöscht werden.")) +
                QStringLiteral("\r\n\r\n") + mDBFehlerText(e),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    Vars->MyMessageDlg(QStringLiteral("Der aktuelle Vermieter wurde gelöscht."), TMsgDlgType::mtInformation,
                       {TMsgDlgBtn::mbOK}, 0);
    // mrNo lets the caller tell a delete from a choice (mrOk) or an abort (mrCancel). With the
    // dataset closed, the next mGotoKey finds it inactive and queries the landlords again.
    mSchliessen(mrNo);
    v.Close();
}
