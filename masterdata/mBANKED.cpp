/*
 * Creates and edits a cash, investment or bank account in the shared dataset. Neu appends a record
 * with defaults and Bearbeiten edits the current one; both run the dialog modally, and iArten
 * decides which fields are shown and checked. Leaving the account number or IBAN field completes
 * or checks the bank details through U1_DM. Saving goes through mSpeichern, which checks and posts
 * the record, renames the booking accounts of an edited account and commits. When the dialog ends
 * without mrOk, done cancels a record that is still pending.
 */
#include "masterdata/mBANKED.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU1_DM.h"
#include "core/uDBFehler.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
TIBDataSet& bank() {
    return DM_2->BankIBDataSet;
}
// Reads the dataset and not the input field, so typed text counts only once Binder has written it
// there.
QString feld(const char* name) {
    return bank().FieldByName(QString::fromLatin1(name)).AsString();
}
void setze(const char* name, const QString& v) {
    bank().FieldByName(QString::fromLatin1(name)).SetAsString(v);
}
// The text 0 (as a number) marks an account without bank data.
bool mOhneBankdaten(const QString& sIBAN) {
    bool ganz = false;
    // toInt fails on an empty text and on letters, so 0 and 000 match, while an empty field and
    // DE02 do not.
    const int wert = sIBAN.trimmed().toInt(&ganz);
    return ganz && wert == 0;
}
// Asked when the user leaves the IBAN field, perhaps typing on into the next one: those keys do not
// answer the question.
bool mIbanBerichtigen(const QString& sFehler) {
    TMsgDlgRequest frage =
        TMsgDlgRequest::Make(sFehler + QStringLiteral(" Eingabe berichtigen?"), TMsgDlgType::mtConfirmation,
                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
    frage.OhneVorlauf = true;
    return ShowMsgDlg(frage) == mrYes;
}
// Every type other than 1 and 2 counts as a bank account.
QString artText(int iArt) {
    return iArt == 1   ? QStringLiteral("Kasse")
           : iArt == 2 ? QStringLiteral("Anlagekonto")
                       : QStringLiteral("Bankkonto");
}
} // namespace

TBankEdDlg::TBankEdDlg(QWidget* parent) : TStammDlg(parent), Binder(&DM_2->BankIBDataSet) {
    setObjectName(QStringLiteral("BankEdDlg"));
    setWindowTitle(QStringLiteral("Bestandskonto"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), QKeySequence(QStringLiteral("Ctrl+S")),
                      [this] { OKBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();

    // Creates a field, stores it in the member passed by reference and binds it to its column.
    // Returning it lets the call stand directly in addRow.
    auto edit = [this](QLineEdit*& e, const char* name, const char* spalte) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        Binder.Bind(e, QString::fromLatin1(spalte));
        return e;
    };
    cxGroupBoxBank = new QGroupBox(this);
    cxGroupBoxBank->setObjectName(QStringLiteral("cxGroupBoxBank"));
    auto* f = new QFormLayout(cxGroupBoxBank);
    f->addRow(QStringLiteral("Kurzbezeichnung:"), edit(DBEditKURZBEZ, "DBEditKURZBEZ", "KURZBEZ"));
    f->addRow(QStringLiteral("Bezeichnung:"), edit(DBEditBEZEICHNUNG, "DBEditBEZEICHNUNG", "BEZEICHNUNG"));
    LabelBLZ = new QLabel(QStringLiteral("BLZ:"), this);
    f->addRow(LabelBLZ, edit(DBEditBLZ, "DBEditBLZ", "BLZ"));
    LabelKNR = new QLabel(QStringLiteral("Konto-Nr.:"), this);
    f->addRow(LabelKNR, edit(DBEditKNR, "DBEditKNR", "KONTO"));
    LabelBIC = new QLabel(QStringLiteral("BIC:"), this);
    f->addRow(LabelBIC, edit(DBEditBIC, "DBEditBIC", "BIC"));
    LabelIBAN = new QLabel(QStringLiteral("IBAN:"), this);
    f->addRow(LabelIBAN, edit(DBEditIBAN, "DBEditIBAN", "IBAN"));
    DBEditIBAN->setMinimumWidth(260);
    Inhalt->addWidget(cxGroupBoxBank);
    auto* inhaber = new QGroupBox(this);
    auto* fi = new QFormLayout(inhaber);
    fi->addRow(QStringLiteral("Inhaber:"), edit(DBEditINHABER, "DBEditINHABER", "INHABER"));
    Inhalt->addWidget(inhaber);
    // Statement number and sheet are kept by the bookkeeping; the dialog does not show them.
    edit(DBEditKAUSZUGNR, "DBEditKAUSZUGNR", "KAUSZUGNR")->hide();
    edit(DBEditKAUSZUGBLATT, "DBEditKAUSZUGBLATT", "KAUSZUGBLATT")->hide();
    cxCheckBoxInaktiv = new QCheckBox(
        QStringLiteral("Konto inaktiv (beim Buchen im Kontenauswahlfenster und in Listen nicht anzeigen)"),
        this);
    cxCheckBoxInaktiv->setObjectName(QStringLiteral("cxCheckBoxInaktiv"));
    cxCheckBoxInaktiv->hide();
    Inhalt->addWidget(cxCheckBoxInaktiv);
    Inhalt->addStretch();
    // These two fields do work when they lose the focus; eventFilter passes that on to their exit
    // methods.
    DBEditKNR->installEventFilter(this);
    DBEditIBAN->installEventFilter(this);
    resize(480, 380);
}

// The bank details belong to type 0 only. For the other types they are hidden together with their
// labels, and mSpeichern skips the IBAN checks to match.
void TBankEdDlg::mArtZeigen() {
    cxGroupBoxBank->setTitle(artText(iArten));
    const bool bank0 = iArten == 0;
    // The list type is spelled out because labels and line edits are different pointer types, from
    // which the loop could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{DBEditKNR, DBEditIBAN, LabelKNR, LabelBLZ, LabelBIC,
                                                      LabelIBAN, DBEditBLZ, DBEditBIC})
        w->setVisible(bank0);
}

bool TBankEdDlg::Neu(int& /*iNr*/, int& iArt) {
    m_bBearbeiten = false;
    iArten = iArt;
    TIBDataSet& b = bank();
    // Append needs an open dataset, and the shared one may not have been opened yet.
    if (!b.Active()) b.Open();
    b.Append();
    b.FieldByName(QStringLiteral("ART")).SetAsInteger(iArt);
    b.FieldByName(QStringLiteral("KSTAND")).SetAsCurrency(Currency());
    // The number is drawn before the user has saved, so a cancelled dialog can leave a gap in the
    // numbers.
    b.FieldByName(QStringLiteral("NR"))
        .SetAsInteger(Main_DM->mGetGenValue(QStringLiteral("BANKEN_NR_GEN"), 1));
    // The bank fields are hidden for a cash account, so the user cannot fill them; 0 is stored
    // instead.
    if (iArt == 1) {
        setze("BLZ", QStringLiteral("0"));
        setze("KONTO", QStringLiteral("0"));
    }
    b.FieldByName(QStringLiteral("DATEVKNR")).SetAsInteger(iArt == 0 ? 1800 : 1600);
    // Must be set before exec, because FormShow moves the focus to this field.
    m_fokus = DBEditKURZBEZ;
    return exec() == mrOk;
}

// The type is not read from the record here: the caller sets iArten and places the dataset on the
// account to be edited.
bool TBankEdDlg::Bearbeiten() {
    m_bBearbeiten = true;
    // A cash account hides its number field, so the focus goes to the holder instead.
    m_fokus = iArten == 1 ? DBEditINHABER : DBEditKNR;
    bank().Edit();
    return exec() == mrOk;
}

void TBankEdDlg::FormShow() {
    bOK = false;
    // The fields are shown or hidden first, since a hidden field cannot take the focus set at the
    // end.
    mArtZeigen();
    Binder.Load();
    cxCheckBoxInaktiv->setChecked(false);
    cxCheckBoxInaktiv->hide();
    bWarActiveInactive = false;
    if (m_fokus) m_fokus->setFocus();
}

// The checks stop at the first problem, name it and point to its field, leaving the record
// pending. Holder, short name and description are required for every type, the IBAN only for type
// 0.
bool TBankEdDlg::mSpeichern() {
    bOK = true;
    TIBDataSet& b = bank();
    if (feld("INHABER").isEmpty()) {
        mHinweisVista(QStringLiteral("Bitte geben Sie einen Inhaber ein."), QString(), DBEditINHABER);
        return false;
    }
    if (feld("KURZBEZ").isEmpty()) {
        mHinweisVista(QStringLiteral("Bitte geben Sie eine Kurzbezeichnung ein."), QString(), DBEditKURZBEZ);
        return false;
    }
    if (iArten == 0 && feld("IBAN").isEmpty()) {
        mHinweisVista(
            QStringLiteral("Bitte geben Sie eine IBAN ein."),
            QStringLiteral("Die IBAN steht auf Ihren Kontoauszügen oder IBAN bei Ihrer Bank erfragen."),
            DBEditIBAN);
        return false;
    }
    // An IBAN left uncorrected is not stored; the text 0 marks an account without bank data.
    if (iArten == 0 && !mOhneBankdaten(feld("IBAN"))) {
        // An empty result means that the IBAN passed; otherwise the text is the reason shown to
        // the user.
        const QString fehler = TU1_DM::mIBANFehler(feld("IBAN"));
        if (!fehler.isEmpty()) {
            mHinweisVista(fehler, QStringLiteral("Bitte berichtigen Sie die IBAN."), DBEditIBAN);
            return false;
        }
    }
    // The title set by mArtZeigen completes the sentence, and the article follows it: "eine
    // Kasse", but "ein Bankkonto".
    if (feld("BEZEICHNUNG").isEmpty()) {
        mHinweisVista(QStringLiteral("Bitte wählen Sie zuerst aus dem anschließeden Fenster ") +
                          (iArten == 1 ? QStringLiteral("eine ") : QStringLiteral("ein ")) +
                          cxGroupBoxBank->title() + QStringLiteral(" aus."),
                      QString(), DBEditBEZEICHNUNG);
        return false;
    }
    // The account and the names of its booking accounts are written together or not at all.
    TSicherungspunkt punkt(QStringLiteral("BANKED"));
    // Tells the handler below how far the save came: false means that a statement failed, true
    // that only the commit did.
    bool bGeschrieben = false;
    try {
        punkt.Setzen();
        const int nr = b.FieldByName(QStringLiteral("NR")).AsInteger();
        // A cash account with the short name Büro gives "Kasse (Büro)". Types 0 and 2 both give
        // the form "Bank (..., IBAN: ...)".
        const QString kbez = iArten == 1
                                 ? QStringLiteral("Kasse (") + feld("KURZBEZ") + QStringLiteral(")")
                                 : QStringLiteral("Bank (") + feld("KURZBEZ") + QStringLiteral(", IBAN: ") +
                                       feld("IBAN") + QStringLiteral(")");
        b.Post();
        // A new account is left out, as its number was only just drawn in Neu.
        if (m_bBearbeiten) {
            TIBSQL& q = Main_DM->TempIBSQL;
            q.Close();
            q.SetSQL(QStringLiteral("update konten set kbez=:kbez where banknr=:banknr"));
            // The name is cut to the column's length, because a longer text would make the update
            // fail and take the account's own changes back with it.
            q.ParamByName(QStringLiteral("kbez"))
                .SetAsString(kbez.left(
                    Vars->CheckDbTableFieldLength(QStringLiteral("KONTEN"), QStringLiteral("KBEZ"))));
            q.ParamByName(QStringLiteral("banknr")).SetAsInteger(nr);
            q.ExecQuery();
            q.Close();
        }
        // Must stand between the last statement and the commit. Set any later, a failed commit
        // would be handled as a failed statement.
        bGeschrieben = true;
        Main_DM->mSpeichern();
        punkt.Vergessen();
    } catch (const EDatabaseError& e) {
        // A failed statement is taken back; after a failed commit the rows stay in the open
        // transaction, so saving again writes them again.
        if (!bGeschrieben)
            punkt.Zurueck();
        else
            punkt.Freigeben();
        // After a failed commit, Post has already returned the dataset to browse state. It must be
        // in edit state again before the user can change the input and save once more.
        if (b.State() == TDataSetState::Browse) b.Edit();
        // The input kept is asked about when the window is closed.
        bOK = false;
        Vars->MyMessageDlg(QStringLiteral("Das Bestandskonto konnte nicht gespeichert werden:\r\n\r\n") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        setResult(mrNone);
        return false;
    }
    return true;
}

void TBankEdDlg::OKBtnClick() {
    if (mSpeichern()) mSchliessen(mrOk);
}

bool TBankEdDlg::mSpeichernBeimSchliessen() {
    if (!mSpeichern()) return false;
    // The window is already closing, so only the result is set and mSchliessen is not called as in
    // OKBtnClick. Neu and Bearbeiten compare this result with mrOk.
    setResult(mrOk);
    return true;
}

void TBankEdDlg::CancelBtnClick() {
    // Cancelled before the commit, so that the abandoned input is not part of it. Setting bOK
    // afterwards lets the window close without asking about unsaved input.
    bank().Cancel();
    Main_DM->mSpeichern();
    bOK = true;
    mSchliessen(mrCancel);
}

void TBankEdDlg::mAenderungenVerwerfen() {
    bank().Cancel();
}

void TBankEdDlg::done(int r) {
    // A record left unsaved is not kept pending in the shared dataset.
    if (r != mrOk && bank().State() != TDataSetState::Browse) bank().Cancel();
    TStammDlg::done(r);
}

void TBankEdDlg::DBEditKNRExit() {
    TIBDataSet& b = bank();
    // In browse state no record is being edited, for example after saving or cancelling, and
    // writing a field would raise an error.
    if (b.State() == TDataSetState::Browse) return;
    // Blanks go before the IBAN is built, so 12 345 678 is passed on as 12345678.
    setze("KONTO", feld("KONTO").remove(QLatin1Char(' ')));
    U1_DM->mGetFillIBAN(b.FieldByName(QStringLiteral("BLZ")), b.FieldByName(QStringLiteral("BIC")),
                        b.FieldByName(QStringLiteral("KONTO")), b.FieldByName(QStringLiteral("IBAN")));
    // The work above was done on the dataset's fields; loading brings the result into the input
    // fields.
    Binder.Load();
}

// A typed 0 fills the bank fields with zeros, and an accepted IBAN is stored in its formatted
// form. For a faulty one the user is asked: yes tries to build it from bank code and account
// number and otherwise returns to the field, no empties the field and returns to it.
void TBankEdDlg::DBEditIBANExit() {
    TIBDataSet& b = bank();
    // This copy keeps the typed IBAN, which the notice below still names after the field has been
    // overwritten.
    const QString iban = feld("IBAN");
    if (iban.isEmpty() || b.State() == TDataSetState::Browse) return;
    if (mOhneBankdaten(iban)) {
        // An account without bank data.
        setze("BLZ", QStringLiteral("00000000"));
        setze("KONTO", QStringLiteral("0"));
        setze("BIC", QStringLiteral("00000000000"));
    } else {
        const QString fehler = TU1_DM::mIBANFehler(iban);
        if (fehler.isEmpty()) {
            setze("IBAN", TU1_DM::mFormatIBAN_mit_Blanks(iban));
        } else if (mIbanBerichtigen(fehler)) {
            // An IBAN built from bank code and account number in place of the typed one is named.
            if (!feld("BLZ").isEmpty() && !feld("KONTO").isEmpty() &&
                U1_DM->mGetFillIBAN(
                    b.FieldByName(QStringLiteral("BLZ")), b.FieldByName(QStringLiteral("BIC")),
                    b.FieldByName(QStringLiteral("KONTO")), b.FieldByName(QStringLiteral("IBAN")))) {
                Binder.Load();
                Vars->MyMessageDlg(
                    QStringLiteral("Die IBAN ") + iban +
                        QStringLiteral(" wurde durch die aus BLZ und Konto-Nr. gebildete IBAN ") +
                        feld("IBAN") + QStringLiteral(" ersetzt."),
                    TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            } else
                DBEditIBAN->setFocus();
        } else {
            // The refused text is dropped. For a bank account the empty field then stops
            // mSpeichern until an IBAN or 0 is entered.
            b.FieldByName(QStringLiteral("IBAN")).Clear();
            DBEditIBAN->setFocus();
        }
    }
    Binder.Load();
}

bool TBankEdDlg::eventFilter(QObject* o, QEvent* e) {
    // The focus also leaves a field while the window is being hidden; the visibility test keeps
    // the exit methods and their questions from running then.
    if (e->type() == QEvent::FocusOut && isVisible()) {
        if (o == DBEditKNR) DBEditKNRExit();
        if (o == DBEditIBAN) DBEditIBANExit();
    }
    // The event is passed on in any case, so the field still handles its own loss of focus.
    return TStammDlg::eventFilter(o, e);
}
