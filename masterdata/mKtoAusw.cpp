/*
 * Lists the cost accounts in KONTEN that fit the current house and leaves the number of the picked
 * one in iKNr. Typing in the search field sets sFilter, and mKontenLaden turns that into a new
 * query, so the list follows the text edit by edit. The rows come from KontenAusIBDataSet, which
 * belongs to DM_2 and not to the dialog; its cursor decides which account OKBtnClick returns.
 */
#include "masterdata/mKtoAusw.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "platform/ui/DBGrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The leading blank belongs to the value: sFilter is compared with the whole string, and an equal
// text counts as no search.
const QString kSuchenPlatzhalter = QStringLiteral(" Suchen (hier klicken oder F4)");

TKtoAuswDlg::TKtoAuswDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("KtoAuswDlg"));
    setWindowTitle(QStringLiteral("Kosten Auswahl"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("Aus&wählen"), {}, [this] { OKBtnClick(); });
    BtnCancel = mBarKnopf("BtnCancel", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();
    auto* suche = new QHBoxLayout;
    suche->addWidget(new QLabel(QStringLiteral("Suche:"), this));
    EditSuche = new QLineEdit(this);
    EditSuche->setObjectName(QStringLiteral("EditSuche"));
    EditSuche->installEventFilter(this);
    suche->addWidget(EditSuche, 1);
    SucheResetBtn = new QToolButton(this);
    SucheResetBtn->setObjectName(QStringLiteral("SucheResetBtn"));
    SucheResetBtn->setText(QStringLiteral("X"));
    SucheResetBtn->hide();
    suche->addWidget(SucheResetBtn);
    Inhalt->addLayout(suche);
    auto euro = [](const char* f) {
        return [name = QString::fromLatin1(f)](TDataSet& d) {
            return d.FieldByName(name).AsCurrency().ToString(2) + QStringLiteral(" €");
        };
    };
    cxGrid1 = new TDBGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSet(
        &DM_2->KontenAusIBDataSet,
        {{QStringLiteral("KNRSTR"), QStringLiteral("Konto")},
         {QStringLiteral("KBEZ"), QStringLiteral("Bezeichnung")},
         {QStringLiteral("KKLASSE"), QStringLiteral("Art")},
         {QStringLiteral("KUSCHLNR1"), QStringLiteral("Info")},
         {QStringLiteral("BFREI1"), QStringLiteral("§35a")},
         {QStringLiteral("KBRUTTOWJ"), QStringLiteral("Saldo"), euro("KBRUTTOWJ")},
         {QStringLiteral("OPBETRAG"), QStringLiteral("Offen"), euro("OPBETRAG"), false, false},
         {QStringLiteral("KVERTEILUNG"), QStringLiteral("Verteilung"), {}, false, false}});
    connect(cxGrid1, &TDBGrid::rowActivated, this, [this](int) {
        if (!DM_2->KontenAusIBDataSet.IsEmpty()) OKBtnClick();
    });
    Inhalt->addWidget(cxGrid1, 1);
    // textEdited fires for user input only, not for setText. The reset button below therefore has
    // to call mKontenLaden itself after it has put the placeholder back.
    connect(EditSuche, &QLineEdit::textEdited, this, [this](const QString& s) {
        sFilter = s;
        mKontenLaden(false);
    });
    connect(SucheResetBtn, &QToolButton::clicked, this, [this] {
        EditSuche->setText(kSuchenPlatzhalter);
        SucheResetBtn->hide();
        mKontenLaden(true);
    });
    resize(860, 520);
}

void TKtoAuswDlg::FormShow() {
    sFilter.clear();
    mKontenLaden(false);
    EditSuche->setFocus();
}

// bDarfChange bars a nested call while the dataset is closed and rebuilt; such a call returns
// without loading anything.
void TKtoAuswDlg::mKontenLaden(bool bFilterAusFeld) {
    if (!bDarfChange) return;
    bDarfChange = false;
    TIBDataSet& k = DM_2->KontenAusIBDataSet;
    try {
        k.Close();
        if (bFilterAusFeld) sFilter = EditSuche->text();
        const bool bSuche = !sFilter.isEmpty() && sFilter != kSuchenPlatzhalter;
        SucheResetBtn->setVisible(bSuche);
        // The null tests are needed because a comparison with null is not true in SQL: without
        // them, rows with an empty SEV or KBEW would drop out. Accounts with ONR 0 appear for
        // every house.
        QString sql = QStringLiteral(
            "select * from KONTEN where KNR > 0 and (ONR = :IONR or ONR = 0) and (SEV <> 1 or SEV is null) "
            "and KNR <> 98000 and KNR <> 60190 and (KBEW = 'J' or KBEW is null) and ((KKLASSE = 19 and "
            "KKSTNR < 3) or (KKLASSE = 1 and KKSTNR = 1) or (KKLASSE = 1 and KKSTNR = 2 and KBEW = 'J'))");
        if (bSuche) sql += QStringLiteral(" and (KNRSTR like :MUSTER or upper(KBEZ) like :MUSTER2)");
        sql += QStringLiteral(" order by ONR, KNR");
        k.SetSelectSQL(sql);
        k.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        if (bSuche) {
            // Both parameters get the same upper-case pattern: typing "gas" looks for "%GAS%" in
            // the number and in the upper-cased name. They exist in the SQL only when bSuche added
            // the condition, hence the same test here.
            const QString muster = QLatin1Char('%') + sFilter.toUpper() + QLatin1Char('%');
            k.ParamByName(QStringLiteral("MUSTER")).SetAsString(muster);
            k.ParamByName(QStringLiteral("MUSTER2")).SetAsString(muster);
        }
        k.Open();
    } catch (...) {
        // Without this reset a failed query would leave the guard down, and later calls would
        // return without loading.
        bDarfChange = true;
        throw;
    }
    bDarfChange = true;
    cxGrid1->Reload();
}

void TKtoAuswDlg::OKBtnClick() {
    TIBDataSet& k = DM_2->KontenAusIBDataSet;
    // An inactive or empty list gives 0, and the dialog still closes with mrOk. The caller has to
    // check iKNr as well as the result.
    iKNr = k.Active() && !k.IsEmpty() ? k.FieldByName(QStringLiteral("KNR")).AsInteger() : 0;
    mSchliessen(mrOk);
}

bool TKtoAuswDlg::eventFilter(QObject* o, QEvent* e) {
    if (o == EditSuche && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With a search active, Enter moves to the hits so that one can be picked; without one
            // it takes the current row. Returning true keeps the key from the edit and from the
            // dialog's own key handling.
            if (!sFilter.isEmpty() && sFilter != kSuchenPlatzhalter)
                cxGrid1->setFocus();
            else
                OKBtnClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            CancelBtnClick();
            return true;
        }
    }
    return TStammDlg::eventFilter(o, e);
}
