/*
 * Edits one person count and its first day in the shared dataset. The caller fills the public
 * fields first; FormShow then puts the dataset into insert or edit state and loads the input
 * fields through Binder. OKBtnClick takes the input over, checks it and posts it, while cancelling
 * drops the pending record. Nothing is committed here, so a posted entry lasts only if the
 * surrounding transaction is committed later.
 */
#include "masterdata/Epersed.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "platform/ui/numedit.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
TIBDataSet& personen() {
    return Main_DM->PersonenIBDataSet;
}
// True while a record is pending. After a successful Post the dataset is back in browse state, so
// closing neither asks nor cancels.
bool bearbeitet(const TDataSet& ds) {
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}
// Account numbers from 200000 are owners, lower ones residents: 200013 reads eigentuemer, 100013
// reads bewohner. Both selects name the start first and the end second, so field index 0 or 1 fits
// either table.
QDate mVertragsdatum(int iO, int iK, bool bEnde) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(iK >= 200000 ? QStringLiteral("select EZBEGINN, EZENDE from eigentuemer where ONR=:O and KNR=:K")
                          : QStringLiteral("select VBEGINN, VENDE from bewohner where ONR=:O and KNR=:K"));
    q.ParamByName(QStringLiteral("O")).SetAsInteger(iO);
    q.ParamByName(QStringLiteral("K")).SetAsInteger(iK);
    q.Open();
    // A missing row is tested before the field is read; a missing row and a NULL date both give an
    // invalid date.
    const QDate d = q.Eof() || q.Fields(bEnde ? 1 : 0).IsNull() ? QDate() : q.Fields(bEnde ? 1 : 0).AsDate();
    q.Close();
    return d;
}
} // namespace

QDate mPersonenEnde(int iO, int iK) {
    return mVertragsdatum(iO, iK, true);
}

TEPersEditDlg::TEPersEditDlg(QWidget* parent) : TStammDlg(parent), Binder(&personen()) {
    setObjectName(QStringLiteral("EPersEditDlg"));
    setWindowTitle(QStringLiteral("Anzahl Personen"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S),
                      [this] { OKBtnClick(); });
    BtnCancel = mBarKnopf("BtnCancel", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();
    Inhalt->addWidget(new QLabel(QStringLiteral("Geben Sie bitte die Personenzahl ein."), this));
    auto* f = new QFormLayout;
    DBEditANZ = new TNumberEdit(this);
    DBEditANZ->setObjectName(QStringLiteral("DBEditANZ"));
    DBEditANZ->SetDisplayFormat(QStringLiteral("0.##"));
    f->addRow(QStringLiteral("Personenzahl:"), DBEditANZ);
    auto* datum = new QHBoxLayout;
    DBDateEditAB = new QLineEdit(this);
    DBDateEditAB->setObjectName(QStringLiteral("DBDateEditAB"));
    // Ten characters hold a full date such as 01.02.2025.
    DBDateEditAB->setMaxLength(10);
    DBDateEditAB->installEventFilter(this);
    HeuteBtn = new QToolButton(this);
    HeuteBtn->setObjectName(QStringLiteral("HeuteBtn"));
    HeuteBtn->setText(QStringLiteral("Heute"));
    connect(HeuteBtn, &QToolButton::clicked, this,
            [this] { DBDateEditAB->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))); });
    datum->addWidget(DBDateEditAB);
    datum->addWidget(HeuteBtn);
    f->addRow(QStringLiteral("Ab Datum:"), datum);
    Inhalt->addLayout(f);
    Binder.Bind(DBEditANZ, QStringLiteral("ANZ"));
    Binder.Bind(DBDateEditAB, QStringLiteral("AB"));
    Binder.OnError = [](const QString& s) {
        Vars->MyMessageDlg(s, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    };
}

void TEPersEditDlg::FormShow() {
    TIBDataSet& p = personen();
    if (bNeu) {
        // Worked out before Append, while IsEmpty still speaks of the existing entries. The first
        // entry starts with the tenancy, by the caller's date or else the stored one; later
        // entries start today. If no start is known, AB stays empty and OKBtnClick asks for it.
        const QDate ab = !p.IsEmpty()         ? QDate::currentDate()
                         : dtBeginn.isValid() ? dtBeginn
                                              : mVertragsdatum(iO, iK, false);
        p.Append();
        p.FieldByName(QStringLiteral("LFNR"))
            .SetAsInteger(Main_DM->mGetGenValue(QStringLiteral("PERSONEN_LFNR_GEN"), 1));
        p.FieldByName(QStringLiteral("ONR")).SetAsInteger(iO);
        p.FieldByName(QStringLiteral("KNR")).SetAsInteger(iK);
        p.FieldByName(QStringLiteral("PTNR")).SetAsInteger(iPTNR);
        if (ab.isValid()) p.FieldByName(QStringLiteral("AB")).SetAsDate(ab);
    } else {
        // Edit works on the current row, so the record must be located first.
        p.Locate(QStringLiteral("LFNR"), iNr);
        p.Edit();
    }
    // Loading comes last, so that the fields show the defaults set above.
    Binder.Load();
    DBEditANZ->setFocus();
}

bool TEPersEditDlg::OKBtnClick() {
    // Text that the number field refuses stops the save before Binder takes anything over.
    if (!DBEditANZ->mTextUebernehmen()) return false;
    DBDateEditAB->setFocus();
    // A returned widget is the field whose input was not accepted; null means that all input is in
    // the dataset and can be checked there.
    if (QWidget* f = Binder.Uebernehmen()) {
        f->setFocus();
        return false;
    }
    TIBDataSet& p = personen();
    TField& anz = p.FieldByName(QStringLiteral("ANZ"));
    TField& ab = p.FieldByName(QStringLiteral("AB"));
    if (anz.IsNull() || ab.IsNull()) {
        mHinweis(QStringLiteral("Bitte Daten vollständig eingeben."), anz.IsNull() ? DBEditANZ : nullptr);
        return false;
    }
    // 0 is a valid count, -1 is not.
    if (anz.AsFloat() < 0) {
        mHinweis(QStringLiteral("Bitte Eine Personenzahl größer/gleich Null eingeben."), DBEditANZ);
        return false;
    }
    // A count from a day after the tenancy's end would apply for a period that ends before it begins.
    const QDate ende = mPersonenEnde(iO, iK);
    // A tenancy without an end gives an invalid date and sets no limit. With an end of 31.03.2025
    // that day itself is accepted, and 01.04.2025 is refused.
    if (ende.isValid() && ab.AsDate() > ende) {
        mHinweis(
            QStringLiteral("Das Datum „Ab Datum“ liegt nach dem Ende des Zeitraums (%1).\rBitte geben Sie "
                           "ein Datum bis zum Ende des Zeitraums ein.")
                .arg(ende.toString(QStringLiteral("dd.MM.yyyy"))),
            DBDateEditAB);
        return false;
    }
    try {
        p.Post();
    } catch (const EDatabaseError& e) {
        mHinweis(QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r") + mDBFehlerText(e),
                 nullptr);
        // The dialog stays open with the input, so the user can correct it and save again.
        return false;
    }
    mSchliessen(mrOk);
    return true;
}

void TEPersEditDlg::CancelBtnClick() {
    // The record is dropped before closing, so mFrageBeimSchliessen finds nothing pending and no
    // question about saving appears.
    mAenderungenVerwerfen();
    mSchliessen(mrCancel);
}

bool TEPersEditDlg::mFrageBeimSchliessen() const {
    return bearbeitet(personen());
}

void TEPersEditDlg::mAenderungenVerwerfen() {
    if (bearbeitet(personen())) personen().Cancel();
}

bool TEPersEditDlg::eventFilter(QObject* o, QEvent* e) {
    if (o == DBDateEditAB && e->type() == QEvent::KeyPress)
        if (TVars::mNextTab(o, static_cast<QKeyEvent*>(e), this)) return true;
    return TStammDlg::eventFilter(o, e);
}
