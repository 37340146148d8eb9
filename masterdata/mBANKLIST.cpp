/*
 * Shows the accounts of BANKEN with ART 0 in a grid and either hands the chosen one back to the
 * caller or serves as a maintenance list for creating, changing and deleting them. The text of
 * OKBtn at FormShow() decides between the two modes. The grid, the button handlers and the editor
 * TBankEdDlg share the cursor of DM_2->BankIBDataSet, so the selected row is the one that gets
 * edited or deleted. mBankListeLaden() builds the query from the caller's filters, which have to
 * be set before the dialog is shown, and done() puts the plain query back.
 */
#include "masterdata/mBANKLIST.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "masterdata/mBANKED.h"
#include "platform/ui/DBGrid.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

TBankListDlg* BankListDlg = nullptr;

namespace {
// Ends inside the where clause because mBankListeLaden() appends its conditions with a leading
// "and". A group by or order by added here would break those longer queries.
const QString kGrundSql = QStringLiteral("select * from banken\nwhere ART = :iart");

TIBDataSet& bank() {
    return DM_2->BankIBDataSet;
}

// What still uses a balance account besides the houses' account links.
const QList<TVerweis> kVerweise = {
    {"select lpad(ONR, 3, '0') || ' ' || coalesce(OBEZ, '') from OBJEKTE where LEVBANKNR = :NR or LEVBANKNR2 "
     "= :NR "
     "order by ONR",
     "Lastschriftkonto von Haus", true},
    {"select KNR from KONTEN where BANKNR = :NR", "Buchungskonten"},
    {"select BNR from BUCHUNG where BANKNRSOLL = :NR or BANKNRHABEN = :NR", "Buchungen"},
    {"select ONR from SEVERTRAG where EIGBANKNR = :NR or HGBANKNR = :NR or SEVBANKNR = :NR", "SE-Verträge"},
    {"select ONR from VERWVERG where BANKNR = :NR", "Verwaltervergütungen"},
    {"select ANR from AUFTRAG where BANKNR = :NR", "Aufträge"},
};
} // namespace

TBankListDlg::TBankListDlg(QWidget* parent) : TStammDlg(parent) {
    // Blocks mBankListeLaden() while the widgets are still being built; the end of the constructor
    // releases it.
    bDarfChange = false;
    setObjectName(QStringLiteral("BankListDlg"));
    setWindowTitle(QStringLiteral("Bestandskonten"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("Aus&wahl"), QKeySequence(QStringLiteral("Ctrl+W")),
                      [this] { OKBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    // Stays hidden unless FormShow() finds the dialog in choosing mode.
    CancelBtn->hide();
    NeuBitBtn = mBarKnopf("NeuBitBtn", QStringLiteral("&Neu   "), QKeySequence(QStringLiteral("Ctrl+N")),
                          [this] { NeuBitBtnClick(); });
    EditBitBtn = mBarKnopf("EditBitBtn", QStringLiteral("&Bearbeiten"),
                           QKeySequence(QStringLiteral("Ctrl+B")), [this] { EditBitBtnClick(); });
    DelBitBtn = mBarKnopf("DelBitBtn", QStringLiteral("&Löschen"), QKeySequence(QStringLiteral("Ctrl+L")),
                          [this] { DelBitBtnClick(); });
    DruckBtn = mBarKnopf("DruckBtn", QStringLiteral("&Drucken"), {}, [] {});
    DruckBtn->hide();
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();

    cxGridBankList = new TDBGrid(this);
    cxGridBankList->setObjectName(QStringLiteral("cxGridBankList"));
    cxGridBankList->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGridBankList->SetDataSet(&DM_2->BankIBDataSet,
                               {{QStringLiteral("KURZBEZ"), QStringLiteral("B-Konto")},
                                {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
                                {QStringLiteral("BIC"), QStringLiteral("BIC")},
                                {QStringLiteral("IBAN"), QStringLiteral("IBAN")},
                                {QStringLiteral("INHABER"), QStringLiteral("Inhaber")},
                                {QStringLiteral("KSTAND"), QStringLiteral("Kontostand"), {}, false, false},
                                {QStringLiteral("BLZ"), QStringLiteral("BLZ"), {}, false, false},
                                {QStringLiteral("KONTO"), QStringLiteral("Konto"), {}, false, false}});
    Inhalt->addWidget(cxGridBankList, 1);
    dxStatusBar1 = new QLabel(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    Inhalt->addWidget(dxStatusBar1);
    connect(cxGridBankList, &TDBGrid::rowActivated, this, [this](int) { GridDblClick(); });
    // AktListGrid is set before the menu opens, because the setup menu comes from Vars and is used
    // by other lists too.
    connect(cxGridBankList, &QWidget::customContextMenuRequested, this, [this] {
        AktListGrid = cxGridBankList;
        if (QMenu* m = Vars->dxRibbonPopupMenuGridSetup()) m->popup(QCursor::pos());
    });
    // The minimum size is given for 96 dpi and scaled: at 120 dpi 919 x 495 becomes 1148.75 x
    // 618.75, rounded to 1149 x 619.
    const int dpi = PixelsPerInch();
    setMinimumSize(qRound(919.0 * dpi / 96), qRound(495.0 * dpi / 96));
    if (const QScreen* s = QGuiApplication::primaryScreen()) setMaximumSize(s->size());
    bDarfChange = true;
}

void TBankListDlg::FormShow() {
    AktListGrid = cxGridBankList;
    // The button text is the mode switch. The comparison is exact, including the place of the
    // ampersand, so "Aus&wahl" does not count as choosing mode. GridDblClick() makes the same
    // comparison, and both have to change together.
    const bool auswahl = OKBtn->text() == QLatin1String("&Auswahl");
    OKBtn->setIcon(style()->standardIcon(auswahl ? QStyle::SP_DialogApplyButton : QStyle::SP_ArrowBack));
    CancelBtn->setVisible(auswahl);
    // The list is loaded anew on each showing, so filters changed since the last one take effect.
    // An iNeuBankNr of -1 leaves the cursor where the load puts it.
    mBankListeLaden(iNeuBankNr);
}

// Builds the query, opens it and positions the grid on account iNr. Each optional condition brings
// its own parameter, so the tests that append a condition have to match the tests that set its
// value further down.
void TBankListDlg::mBankListeLaden(int iNr) {
    if (!bDarfChange) return;
    QString sql = kGrundSql;
    if (bUebNeu) sql += QStringLiteral("\nand BIC = :SBLZUEB");
    // Without the "show all" setting an account is listed if at least one of its houses belongs to
    // iAktVerw, or if it has no house at all. An account linked only to houses with another VERWNR
    // drops out, while a newly created one without links stays visible.
    if (Vars->iAlleObjekteZeigen == 0)
        sql += QStringLiteral(
            "\nand (exists (select 1 from OBJBANKEN ob join OBJEKTE o on o.ONR = ob.ONR where ob.BANKNR = "
            "banken.NR and o.VERWNR = :IVERWNR) or not exists (select 1 from OBJBANKEN ob where ob.BANKNR = "
            "banken.NR))");
    TIBDataSet& b = bank();
    // The order matters: the dataset is closed before its SQL is exchanged, and the parameters are
    // filled only afterwards because their names come from the new text.
    b.Close();
    b.SetSelectSQL(sql);
    b.ParamByName(QStringLiteral("iart")).SetAsInteger(0);
    if (bUebNeu) b.ParamByName(QStringLiteral("SBLZUEB")).SetAsString(sBLZUeb);
    if (Vars->iAlleObjekteZeigen == 0) b.ParamByName(QStringLiteral("IVERWNR")).SetAsInteger(Vars->iAktVerw);
    b.Open();
    cxGridBankList->Reload();
    // Locating needs the rows in the grid, so it follows Reload().
    if (iNr != -1) cxGridBankList->Locate(QStringLiteral("NR"), iNr);
    mStatusZeile();
    cxGridBankList->setFocus();
}

void TBankListDlg::mStatusZeile() {
    TIBDataSet& b = bank();
    // A closed dataset counts as 0 rows instead of being asked for its count.
    dxStatusBar1->setText(QLatin1Char(' ') + QString::number(b.Active() ? b.RecordCount() : 0) +
                          QStringLiteral(" Bestandskonten"));
}

// Copies the chosen row into the public fields while the dataset is still open, since done()
// closes it. With an empty list the result is still mrOk and only iNeuBankNr becomes -1; sKurzBez,
// sIBAN and bKasse keep their former values, so the caller has to test iNeuBankNr first.
void TBankListDlg::OKBtnClick() {
    TIBDataSet& b = bank();
    if (!b.Active() || b.IsEmpty()) {
        iNeuBankNr = -1;
    } else {
        sKurzBez = b.FieldByName(QStringLiteral("KURZBEZ")).AsString();
        iNeuBankNr = b.FieldByName(QStringLiteral("NR")).AsInteger();
        sIBAN = b.FieldByName(QStringLiteral("IBAN")).AsString();
        bKasse = b.FieldByName(QStringLiteral("ART")).AsInteger() != 0;
    }
    mSchliessen(mrOk);
}

// Runs the main action of the current mode: take the account when choosing, open the editor
// otherwise.
void TBankListDlg::GridDblClick() {
    if (OKBtn->text() == QLatin1String("&Auswahl"))
        OKBtnClick();
    else
        EditBitBtnClick();
}

void TBankListDlg::NeuBitBtnClick() {
    TBankEdDlg dlg(this);
    // Neu() takes both by reference. Kind 0 is a bank account, the kind this list shows; the
    // number is not used afterwards.
    int nr = 0, art = 0;
    dlg.Neu(nr, art);
    // Runs whether or not the editor saved, so that the grid again agrees with the shared dataset.
    cxGridBankList->Reload();
    mStatusZeile();
}

void TBankListDlg::EditBitBtnClick() {
    TIBDataSet& b = bank();
    if (!b.Active() || b.IsEmpty()) {
        Vars->MyMessageDlg(mListeLeerText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    TBankEdDlg dlg(this);
    // The editor works on the row at the shared cursor; only the kind has to be passed to it.
    dlg.iArten = 0;
    dlg.Bearbeiten();
    cxGridBankList->Reload();
    mStatusZeile();
}

// Deletes the selected account after a confirmation and two lookups: first the house links in
// OBJBANKEN, then the tables named in kVerweise. A hit in either ends the attempt with a message
// before anything is changed.
void TBankListDlg::DelBitBtnClick() {
    TIBDataSet& b = bank();
    if (!b.Active() || b.IsEmpty()) return;
    if (Vars->MyMessageDlg(QStringLiteral("Ausgewähltes Bestandskonto \"") +
                               b.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString() +
                               QStringLiteral("\" wirklich löschen?"),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    // The number is read once, before the lookups, and serves both of them.
    const int nr = b.FieldByName(QStringLiteral("NR")).AsInteger();
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select * from objbanken where BANKNR=:BANKNR"));
    q.ParamByName(QStringLiteral("BANKNR")).SetAsInteger(nr);
    q.Open();
    const bool verknuepft = !q.IsEmpty();
    q.Close();
    if (verknuepft) {
        Vars->MyMessageDlg(
            QStringLiteral("Das Bestandskonto kann nicht gelöscht werden, da es für mindestens ein "
                           "Objekt (siehe Register Listen -> Bereich Buchhaltung -> Finanzstatus) "
                           "ausgewählt wurde."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        cxGridBankList->setFocus();
        return;
    }
    const QString sNein = QStringLiteral(
        "Das Bestandskonto kann nicht gelöscht werden, da es für mindestens ein bestehendes Haus (siehe "
        "Register "
        "Listen -> Bereich Buchhaltung -> Finanzstatus) ausgewählt oder noch Buchungen vorhanden sind oder "
        "SE-Verträge mit dieser Bank vorhanden sind.");
    // The schema has no references to BANKEN: what still uses the account is looked up first.
    const QStringList verweise = mVerweise(kVerweise, nr);
    if (!verweise.isEmpty()) {
        Vars->MyMessageDlg(sNein + QStringLiteral("\r\n\r\nVerwendet: ") +
                               verweise.join(QStringLiteral("; ")),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        cxGridBankList->setFocus();
        return;
    }
    // The savepoint is set before the delete, so that a refused delete or a refused commit can be
    // taken back to the state before it. Delete and commit share one try block and therefore one
    // way back.
    TSicherungspunkt punkt(QStringLiteral("BANKLOESCHEN"));
    try {
        punkt.Setzen();
        b.Delete();
        Main_DM->mSpeichern();
    } catch (const EDatabaseError& e) {
        punkt.Zurueck();
        // The fixed text names what still uses the account; a lock or another cause is named as such.
        Vars->MyMessageDlg(
            (mDBAbgelehnt(e) ? sNein : QStringLiteral("Das Bestandskonto kann nicht gelöscht werden.")) +
                QStringLiteral("\r\n\r\n") + mDBFehlerText(e),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    // Reached after success and failure alike; in both cases the grid is brought back in line with
    // the dataset.
    cxGridBankList->Reload();
    mStatusZeile();
    cxGridBankList->setFocus();
}

// Leaves the shared dataset closed and with its plain query. Otherwise its next user would inherit
// the extra conditions along with the parameters SBLZUEB and IVERWNR, which it does not fill.
void TBankListDlg::done(int r) {
    TIBDataSet& b = bank();
    b.Close();
    b.SetSelectSQL(kGrundSql);
    TStammDlg::done(r);
}
