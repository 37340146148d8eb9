/*
 * Lists, adds and deletes the umlageausnahme rows of one resident in one house. House and resident
 * are read from Vars->iAktObj and Vars->iAktKNR on each database call, so both must be set before
 * the dialog opens and stay unchanged while it is open. FormShow loads the list; both buttons
 * write through the shared Main_DM->TempIBSQL and then call mLaden, so the grid shows what the
 * database holds.
 */
#include "masterdata/mKostenAusnahmen.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "masterdata/mKtoAusw.h"
#include "platform/ui/DBGrid.h"

#include <QLabel>
#include <QToolButton>

TAusnahmenDlg::TAusnahmenDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("AusnahmenDlg"));
    setWindowTitle(QStringLiteral("Ausnahmen"));
    ZurueckBtn = mBarKnopf("ZurueckBtn", QStringLiteral("&Zurück"), {}, [this] { mSchliessen(mrOk); });
    HinzufuegenBtn = mBarKnopf("HinzufuegenBtn", QStringLiteral("&Hinzufügen"),
                               QKeySequence(Qt::CTRL | Qt::Key_N), [this] { HinzufuegenBtnClick(); });
    EntfernenBtn = mBarKnopf("EntfernenBtn", QStringLiteral("&Entfernen"), QKeySequence(Qt::CTRL | Qt::Key_L),
                             [this] { EntfernenBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();
    auto* hinweis = new QLabel(
        QStringLiteral(
            "Hinweis: Ist ein Bewohner von einer bestimmten Umlage  lt. Mietvertrag ausgeschlossen, fügen "
            "Sie diese Position hier als individuelle Ausnahme ein. Das hat zur Folge, dass die Kosten "
            "anhand des Umlageschlüssels zwar errechnet werden, später in der Abrechnung aber nicht "
            "erscheinen. Somit werden diese Kosten den anderen Einheiten nicht auferlegt, sondern vom "
            "Eigentümer getragen."),
        this);
    hinweis->setWordWrap(true);
    Inhalt->addWidget(hinweis);
    cxGrid1 = new TDBGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSet(&DM_2->IBQueryBewAusnahmen, {{QStringLiteral("KNR"), QStringLiteral("Konto")},
                                                     {QStringLiteral("BEZ"), QStringLiteral("Info")}});
    Inhalt->addWidget(cxGrid1, 1);
    resize(620, 420);
}

// Closing first lets the query run again with the current house and resident and pick up rows just
// written; the grid is reloaded only once the query is open again.
void TAusnahmenDlg::mLaden() {
    TIBQuery& q = DM_2->IBQueryBewAusnahmen;
    q.Close();
    q.ParamByName(QStringLiteral("ionr")).SetAsInteger(Vars->iAktObj);
    q.ParamByName(QStringLiteral("iknr")).SetAsInteger(Vars->iAktKNR);
    q.Open();
    cxGrid1->Reload();
}

void TAusnahmenDlg::FormShow() {
    mLaden();
}

void TAusnahmenDlg::HinzufuegenBtnClick() {
    // A fresh picker is built for each click and deleted below, so an iKNr from an earlier choice
    // cannot be taken again.
    if (!KtoAuswDlg) KtoAuswDlg = new TKtoAuswDlg(this);
    // An empty list returns no account: there is nothing to exclude from.
    if (KtoAuswDlg->exec() == mrOk && KtoAuswDlg->iKNr != 0) {
        TIBSQL& sql = Main_DM->TempIBSQL;
        try {
            sql.Close();
            sql.SetSQL(
                QStringLiteral("insert into umlageausnahme (ONR, BEKNR, KNR) values (:ONR, :BEKNR, :KNR)"));
            sql.ParamByName(QStringLiteral("ONR")).SetAsInteger(Vars->iAktObj);
            sql.ParamByName(QStringLiteral("BEKNR")).SetAsInteger(Vars->iAktKNR);
            sql.ParamByName(QStringLiteral("KNR")).SetAsInteger(KtoAuswDlg->iKNr);
            sql.ExecQuery();
        } catch (const EDatabaseError& e) {
            // Already an exception of the resident (the unique key refuses it): the list stays as it is.
            if (mDBUrsache(e) != TDBUrsache::Doppelt)
                Vars->MyMessageDlg(QStringLiteral("Die Ausnahme konnte nicht gespeichert werden.\r\r") +
                                       mDBFehlerText(e),
                                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        }
        // Reached after success and failure alike, so the list is reread either way.
        sql.Close();
        mLaden();
    }
    // Deleted only now because iKNr is read from the picker above; without the reset to nullptr
    // the next click would skip the creation and use a deleted object.
    delete KtoAuswDlg;
    KtoAuswDlg = nullptr;
}

void TAusnahmenDlg::EntfernenBtnClick() {
    TIBQuery& q = DM_2->IBQueryBewAusnahmen;
    if (!q.Active() || q.IsEmpty()) {
        Vars->MyMessageDlg(mListeLeerText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    TIBSQL& sql = Main_DM->TempIBSQL;
    sql.Close();
    sql.SetSQL(QStringLiteral("delete from umlageausnahme where ONR=:ONR and BEKNR=:BEKNR and KNR=:KNR"));
    sql.ParamByName(QStringLiteral("ONR")).SetAsInteger(Vars->iAktObj);
    sql.ParamByName(QStringLiteral("BEKNR")).SetAsInteger(Vars->iAktKNR);
    // The account comes from the query's current row, so it has to be read before mLaden closes
    // that query.
    sql.ParamByName(QStringLiteral("KNR")).SetAsInteger(q.FieldByName(QStringLiteral("KNR")).AsInteger());
    try {
        sql.ExecQuery();
    } catch (const EDatabaseError& e) {
        Vars->MyMessageDlg(QStringLiteral("Die Ausnahme konnte nicht entfernt werden.\r\r") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    sql.Close();
    mLaden();
}

// The query belongs to DM_2 and outlives the dialog, so it is closed here; the next FormShow opens
// it again through mLaden.
void TAusnahmenDlg::done(int r) {
    DM_2->IBQueryBewAusnahmen.Close();
    TStammDlg::done(r);
}
