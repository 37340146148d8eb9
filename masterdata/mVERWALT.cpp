/*
 * Edits the landlord row at the cursor of the shared VerwalterIBDataSet through line edits bound
 * by column name. TVerwListDlg puts the row into Insert or Edit state before it runs this dialog;
 * FormShow then loads the edits and sets a savepoint. Saving adds fixed mail settings, posts and
 * commits, while leaving with a result other than mrOk goes back to the savepoint.
 */
#include "masterdata/mVERWALT.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {
// One edit row of the form. Spalte is the bound field, the key in Edits and the end of the object
// name at once, so a new entry in the tables below is enough to get a working edit.
struct TFeld {
    const char* Spalte;
    const char* Label;
};
const TFeld kAnschrift[] = {{"VERWNAME", "Name:"},          {"VERWFIRMA", "Firma:"},
                            {"VERWSTR", "Straße:"},         {"VERWORT", "PLZ Ort:"},
                            {"SONSTIGES", "Aktenzeichen:"}, {"USTID", "Ust-IdNr.:"},
                            {"FINANZAMT", "Finanzamt:"}};
const TFeld kTelefon[] = {{"VERWTEL", "Telefon:"},
                          {"VERWFAX", "Fax:"},
                          {"VERWMOB", "Mobil:"},
                          {"VERWMAIL", "E-Mail:"},
                          {"VERWWWW", "Internet:"}};
} // namespace

// Main_DM has to exist before this dialog is built, since Binder takes the address of its dataset.
TVerwDatenDlg::TVerwDatenDlg(QWidget* parent) : TStammDlg(parent), Binder(&Main_DM->VerwalterIBDataSet) {
    setObjectName(QStringLiteral("VerwDatenDlg"));
    setWindowTitle(QStringLiteral("Stammdaten Vermieter"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), {}, [this] { OKBtnClick(); });
    BtnCancel = mBarKnopf("BtnCancel", QStringLiteral("&Abbruch"), {}, [this] { BtnCancelClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* seite = new QWidget(PageControl1);
    seite->setObjectName(QStringLiteral("TabSheetVermieter"));
    auto* zeile = new QHBoxLayout(seite);
    // Builds one group box from the half-open range von to bis, in table order.
    auto gruppe = [this, seite](const QString& titel, const TFeld* von, const TFeld* bis) {
        auto* g = new QGroupBox(titel, seite);
        auto* f = new QFormLayout(g);
        for (const TFeld* p = von; p != bis; ++p) {
            auto* e = new QLineEdit(g);
            const QString spalte = QString::fromLatin1(p->Spalte);
            e->setObjectName(QStringLiteral("DBEdit") + spalte);
            f->addRow(QString::fromUtf8(p->Label), e);
            Edits.insert(spalte, e);
            Binder.Bind(e, spalte);
        }
        return g;
    };
    zeile->addWidget(
        gruppe(QStringLiteral("Name und Anschrift"), std::begin(kAnschrift), std::end(kAnschrift)));
    zeile->addWidget(gruppe(QStringLiteral("Tel./Fax/E-Mail"), std::begin(kTelefon), std::end(kTelefon)));
    PageControl1->addTab(seite, QStringLiteral("Vermieter"));
    Inhalt->addWidget(PageControl1);
    resize(760, 360);
}

void TVerwDatenDlg::FormShow() {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    PageControl1->setCurrentIndex(0);
    // The list dialog reuses one instance for different rows, so the edits are loaded on showing
    // and not in the constructor.
    Binder.Load();
    // QMap::value gives a null pointer for an unknown key, so VERWNAME has to stay in kAnschrift.
    Edits.value(QStringLiteral("VERWNAME"))->setFocus();
    // A new landlord in Insert state counts as a row even when the table holds none yet.
    if (v.Active() && (!v.IsEmpty() || v.State() == TDataSetState::Insert)) {
        Vars->iVerwalterMailUseSSL = v.FieldByName(QStringLiteral("USETLS")).AsInteger();
        Vars->iVerwalterMailSSLMODE = v.FieldByName(QStringLiteral("SSLMODE")).AsString();
    }
    m_punkt.Setzen();
}

bool TVerwDatenDlg::mVerwalterSpeichern() {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    try {
        // A row already in Edit or Insert keeps its pending input; only a browsing dataset has to
        // be switched first, as fields can't be set in Browse state.
        if (v.State() == TDataSetState::Browse) v.Edit();
        v.FieldByName(QStringLiteral("MAILOUTLOOK")).SetAsString(QStringLiteral("N"));
        v.FieldByName(QStringLiteral("MAILOUTLOOKTMS")).SetAsString(QStringLiteral("N"));
        v.FieldByName(QStringLiteral("MAILLOGIN")).SetAsString(QStringLiteral("N"));
        v.FieldByName(QStringLiteral("MAILPORT")).SetAsInteger(25);
        v.FieldByName(QStringLiteral("ALLEOBJEKTEZEIGEN")).SetAsInteger(1);
        // The copies in Vars are set along with the fields, so the running program works with the
        // values of the row. With 1 here, for example, THausAuswDlg no longer restricts its list
        // to one landlord.
        Vars->iAlleObjekteZeigen = 1;
        v.FieldByName(QStringLiteral("USETLS")).SetAsInteger(0);
        Vars->iVerwalterMailUseSSL = 0;
        v.FieldByName(QStringLiteral("SSLMODE")).SetAsString(QStringLiteral("E"));
        Vars->iVerwalterMailSSLMODE = QStringLiteral("E");
        v.Post();
        Vars->bVerwEMail_Ja = !v.FieldByName(QStringLiteral("VERWMAIL")).AsString().isEmpty();
        Main_DM->mSpeichern();
        // Follows the commit on purpose: if mSpeichern throws, the savepoint is still there for
        // done() to return to.
        m_punkt.Vergessen();
    } catch (const EDatabaseError& e) {
        // The row stays written in the open transaction: a second save updates it, "Abbruch"
        // takes it back.
        if (v.Active() && v.State() == TDataSetState::Browse) v.Edit();
        Vars->MyMessageDlg(
            QStringLiteral("Die Daten des Vermieters konnten nicht gespeichert werden:\r\n\r\n") +
                mDBFehlerText(e),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        // Clears the dialog result so that a failed save can't read as mrOk; the false returned
        // below keeps OKBtnClick from closing.
        setResult(mrNone);
        return false;
    }
    return true;
}

void TVerwDatenDlg::OKBtnClick() {
    if (mVerwalterSpeichern()) mSchliessen(mrOk);
}

// Cancel drops input that was not posted. A row already posted by a failed save is taken back by
// the savepoint in done(), because mrCancel is not mrOk.
void TVerwDatenDlg::BtnCancelClick() {
    Main_DM->VerwalterIBDataSet.Cancel();
    Main_DM->ObjekteIBDataset.Cancel();
    mSchliessen(mrCancel);
}

void TVerwDatenDlg::done(int r) {
    // Left without saving: only what was written since the dialog was shown is taken back.
    if (r != mrOk) m_punkt.Zurueck();
    TStammDlg::done(r);
}

// Edit state alone is no reason to ask, since the list dialog calls Edit before it opens this one.
// Modified() tells whether there is something to lose.
bool TVerwDatenDlg::mFrageBeimSchliessen() const {
    const TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    return v.State() != TDataSetState::Browse && v.State() != TDataSetState::Inactive && v.Modified();
}

void TVerwDatenDlg::mAenderungenVerwerfen() {
    Main_DM->VerwalterIBDataSet.Cancel();
}
