/*
 * Edits one row of the bank directory in DM_2->BankOrteIBDataSet. The caller has already put the
 * row into edit or insert state and set iArt; the dialog adapts its fields to that kind, and
 * Binder connects them with the dataset. Leaving the BLZ or BIC field starts a lookup that fills
 * in the related fields. mSpeichern() checks and posts the row but does not commit it, which is
 * left to the calling list, and done() cancels whatever was not posted.
 */
#include "masterdata/mBANKORTE.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU1_DM.h"
#include "core/uDBFehler.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Set by the constructor of TBankOrtDlg and reset by its destructor, so it is null while no such
// list exists.
TBankOrtEDlg* BankOrtEDlg = nullptr;

namespace {
TIBDataSet& ort() {
    return DM_2->BankOrteIBDataSet;
}
// True when the query returns at least one row for the single text parameter. It runs in
// IBTransaction1, so rows posted there but not yet committed count as well.
bool vorhanden(const QString& sql, const QString& param, const QString& wert) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ParamByName(param).SetAsString(wert);
    q.Open();
    const bool da = !q.IsEmpty();
    q.Close();
    return da;
}
} // namespace

// True only for a length of 8 or 11, the signal that a lookup by BIC makes sense. An empty field
// gives false without a message. With 10 characters the user is asked: Yes returns to the field
// with the text kept, No empties it, and both give false.
bool mBICLaengePruefen(QLineEdit* edit, TField& aBIC) {
    const QString t = edit->text();
    if (t.isEmpty()) return false;
    if (t.size() == 8 || t.size() == 11) return true;
    if (Vars->MyMessageDlg(QStringLiteral("Die BIC muss 8 oder 11 Stellen lang sein. Eingabe berichtigen?"),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes) {
        edit->setFocus();
    } else {
        // Edit and field are cleared together; otherwise the next Binder.Load() would bring the
        // old value back from the dataset.
        edit->clear();
        aBIC.Clear();
    }
    return false;
}

TBankOrtEDlg::TBankOrtEDlg(QWidget* parent) : TStammDlg(parent), Binder(&DM_2->BankOrteIBDataSet) {
    setObjectName(QStringLiteral("BankOrtEDlg"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), QKeySequence(QStringLiteral("Ctrl+S")),
                      [this] { OKBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();
    auto* f = new QFormLayout;
    LabelBank = new QLabel(QStringLiteral("Kreditinstitut:"), this);
    DBEditBank = new QLineEdit(this);
    DBEditBank->setObjectName(QStringLiteral("DBEditBank"));
    Binder.Bind(DBEditBank, QStringLiteral("BANK"));
    f->addRow(LabelBank, DBEditBank);
    Inhalt->addLayout(f);
    // BLZ and BIC sit on a panel of their own, so that FormShow() can hide them with their labels
    // in one step.
    PanelBLZ = new QWidget(this);
    PanelBLZ->setObjectName(QStringLiteral("PanelBLZ"));
    auto* fp = new QFormLayout(PanelBLZ);
    fp->setContentsMargins(0, 0, 0, 0);
    DBEditBLZ = new QLineEdit(PanelBLZ);
    DBEditBLZ->setObjectName(QStringLiteral("DBEditBLZ"));
    Binder.Bind(DBEditBLZ, QStringLiteral("BLZ"));
    DBEditBIC = new QLineEdit(PanelBLZ);
    DBEditBIC->setObjectName(QStringLiteral("DBEditBIC"));
    Binder.Bind(DBEditBIC, QStringLiteral("BIC"));
    fp->addRow(QStringLiteral("BLZ:"), DBEditBLZ);
    fp->addRow(QStringLiteral("BIC:"), DBEditBIC);
    Inhalt->addWidget(PanelBLZ);
    Inhalt->addStretch();
    // Leaving these two fields is noticed in eventFilter(), which starts the lookups.
    DBEditBLZ->installEventFilter(this);
    DBEditBIC->installEventFilter(this);
    resize(420, 220);
}

void TBankOrtEDlg::FormShow() {
    // German codes are entered as 3-3-2 digits and kept with their two blanks.
    DBEditBLZ->setInputMask(
        iLand == TLand::Oesterreich || iLand == TLand::Schweiz ? QString() : QStringLiteral("999 999 99;_"));
    // Only kind 0 has bank codes; cash boxes and asset accounts are reduced to their name.
    PanelBLZ->setVisible(iArt == 0);
    setWindowTitle(iArt == 1   ? QStringLiteral("Kasse")
                   : iArt == 2 ? QStringLiteral("Anlagekonto")
                               : QStringLiteral("Bank"));
    LabelBank->setText(iArt == 0 ? QStringLiteral("Kreditinstitut:") : QStringLiteral("Bezeichnung:"));
    TIBDataSet& o = ort();
    // An entry with a BLZ but no BIC is completed before Binder.Load(), so the fields open with
    // the values found. The BLZ is trimmed for the test because the blanks of an empty input mask
    // do not make a code.
    if (iArt == 0 && !o.FieldByName(QStringLiteral("BLZ")).AsString().trimmed().isEmpty() &&
        o.FieldByName(QStringLiteral("BIC")).AsString().isEmpty())
        U1_DM->mGetFillBankName(o.FieldByName(QStringLiteral("BLZ")), o.FieldByName(QStringLiteral("BANK")),
                                o.FieldByName(QStringLiteral("BIC")), true);
    Binder.Load();
    (iArt == 0 ? DBEditBLZ : DBEditBank)->setFocus();
}

// Checks the dataset fields in the order of the messages, stops at the first problem with the
// focus on its field, and posts at the end. False means the row is still unsaved and the dialog
// should stay open.
bool TBankOrtEDlg::mSpeichern() {
    TIBDataSet& o = ort();
    // Read before Post(), which ends the insert state. The duplicate checks depend on it: an
    // existing entry would find itself and could not be saved again.
    const bool neu = o.State() == TDataSetState::Insert;
    const QString bank = o.FieldByName(QStringLiteral("BANK")).AsString();
    if (bank.trimmed().isEmpty()) {
        mHinweis(QStringLiteral("Bitte geben Sie das Kreditinstitut ein."), DBEditBank);
        return false;
    }
    // The query does not restrict ART, so a name used for one kind is also taken for the others.
    if (neu && vorhanden(QStringLiteral("select bank from bankort where bank=:bank"), QStringLiteral("bank"),
                         bank)) {
        mHinweis(QStringLiteral("Das Kreditinstitut ist im System schon vorhanden."), DBEditBank);
        return false;
    }
    // Required for banks only, as the other kinds do not show the field.
    if (iArt == 0 && o.FieldByName(QStringLiteral("BIC")).AsString().isEmpty()) {
        mHinweis(QStringLiteral(
                     "Bitte geben Sie eine BIC ein. Die BIC steht auf Ihren Kontoauszügen oder kann bei "
                     "Ihrer Bank erfragt werden."),
                 DBEditBIC);
        return false;
    }
    const QString blz = o.FieldByName(QStringLiteral("BLZ")).AsString();
    // A new entry may go without a BLZ; only a filled one has to be unique.
    if (neu && !blz.trimmed().isEmpty() &&
        vorhanden(QStringLiteral("select blz from bankort where blz=:blz"), QStringLiteral("blz"), blz)) {
        mHinweis(QStringLiteral("Die BLZ ist im System schon vorhanden und muss nicht mehr angelegt werden.\r"
                                "Bitte wählen Sie diese aus, oder geben Sie eine andere ein."),
                 DBEditBLZ);
        return false;
    }
    try {
        o.Post();
    } catch (const EDatabaseError& e) {
        Vars->MyMessageDlg(QStringLiteral("Der Eintrag konnte nicht gespeichert werden:\r\n\r\n") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        // Clears the result, so that a failed save does not look like an answer of the dialog.
        setResult(mrNone);
        return false;
    }
    return true;
}

void TBankOrtEDlg::OKBtnClick() {
    if (mSpeichern()) mSchliessen(mrOk);
}

// Saves like the button but does not close the dialog itself; it only sets the result that a saved
// entry has.
bool TBankOrtEDlg::mSpeichernBeimSchliessen() {
    if (!mSpeichern()) return false;
    setResult(mrOk);
    return true;
}

void TBankOrtEDlg::CancelBtnClick() {
    // Cancelling before closing takes the dataset out of edit state, so mFrageBeimSchliessen()
    // finds nothing left to ask about.
    ort().Cancel();
    mSchliessen(mrCancel);
}

// Asks only if a row is being edited or inserted and was modified. Opening an entry and closing it
// unchanged brings no question.
bool TBankOrtEDlg::mFrageBeimSchliessen() const {
    const TIBDataSet& o = DM_2->BankOrteIBDataSet;
    return o.State() != TDataSetState::Browse && o.State() != TDataSetState::Inactive && o.Modified();
}

void TBankOrtEDlg::mAenderungenVerwerfen() {
    ort().Cancel();
}

void TBankOrtEDlg::done(int r) {
    // After a successful Post() the state is Browse and the row is left alone. On the other ways
    // out the pending edit or insert ends here, so the list does not get back a half-finished row.
    if (ort().State() != TDataSetState::Browse) ort().Cancel();
    TStammDlg::done(r);
}

void TBankOrtEDlg::DBEditBLZExit() {
    TIBDataSet& o = ort();
    // The focus can also be lost after the row was posted or cancelled; the lookup writes to the
    // fields and needs a row in edit or insert state.
    if (o.State() == TDataSetState::Browse) return;
    U1_DM->mGetFillBankName(o.FieldByName(QStringLiteral("BLZ")), o.FieldByName(QStringLiteral("BANK")),
                            o.FieldByName(QStringLiteral("BIC")), true);
    // The lookup changes the dataset fields, not the edits, so they are loaded again to show the
    // result.
    Binder.Load();
}

void TBankOrtEDlg::DBEditBICExit() {
    TIBDataSet& o = ort();
    if (o.State() == TDataSetState::Browse) return;
    // The last argument is false here and true after a BLZ entry, which tells the lookup that the
    // BIC was the one entered. It is skipped for an empty BIC or one of the wrong length.
    if (mBICLaengePruefen(DBEditBIC, o.FieldByName(QStringLiteral("BIC"))))
        U1_DM->mGetFillBankName(o.FieldByName(QStringLiteral("BLZ")), o.FieldByName(QStringLiteral("BANK")),
                                o.FieldByName(QStringLiteral("BIC")), false);
    Binder.Load();
}

bool TBankOrtEDlg::eventFilter(QObject* o, QEvent* e) {
    // Focus changes while the dialog is hidden start no lookup. The event is still passed to the
    // base class afterwards, so the fields handle it as usual.
    if (e->type() == QEvent::FocusOut && isVisible()) {
        if (o == DBEditBLZ) DBEditBLZExit();
        if (o == DBEditBIC) DBEditBICExit();
    }
    return TStammDlg::eventFilter(o, e);
}
