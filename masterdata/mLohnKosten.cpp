/*
 * Shows the memory table dxMemDataLohnKosten of DM_2 in an editable grid with the gross sum below
 * it. Edits go into that table, a change reported by the grid's model recomputes the sum, and
 * done() settles a row still being edited before the dialog closes. Nothing here writes to the
 * database.
 */
#include "masterdata/mLohnKosten.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "platform/ui/DBGrid.h"

#include <QLabel>
#include <QToolButton>

namespace {
QString mEuro(TDataSet& d, const char* f) {
    return d.FieldByName(QString::fromLatin1(f)).AsCurrency().ToString(2) + QStringLiteral(" €");
}
} // namespace

TLohnkostenDlg::TLohnkostenDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("LohnkostenDlg"));
    setWindowTitle(QStringLiteral("Lohnkosten"));
    ZurueckBtn = mBarKnopf("ZurueckBtn", QStringLiteral("&Zurück"), {}, [this] { mSchliessen(mrOk); });
    AbbruchBtn = mBarKnopf("AbbruchBtn", QStringLiteral("&Abbruch"), QKeySequence(Qt::CTRL | Qt::Key_L),
                           [this] { CancelBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();
    cxGrid1 = new TDBGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSet(&DM_2->dxMemDataLohnKosten,
                        {{QStringLiteral("FName"), QStringLiteral("Bezeichnung"), {}, true},
                         {QStringLiteral("SValueB"), QStringLiteral("Brutto"),
                          [](TDataSet& d) { return mEuro(d, "SValueB"); }, true},
                         {QStringLiteral("SValueN"), QStringLiteral("Netto"), {}, false, false},
                         {QStringLiteral("KNR"), QStringLiteral("Konto"), {}, false, false}});
    // Cells can be overwritten by simply typing. Selecting single cells rather than rows shows
    // which value the typed key will replace.
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->Model()->OnError = [](const QString& s) {
        Vars->MyMessageDlg(s, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    };
    connect(cxGrid1->Model(), &QAbstractItemModel::dataChanged, this, [this] { mSumme(); });
    Inhalt->addWidget(cxGrid1, 1);
    FooterSumme = new QLabel(this);
    FooterSumme->setObjectName(QStringLiteral("FooterSumme"));
    FooterSumme->setAlignment(Qt::AlignRight);
    Inhalt->addWidget(FooterSumme);
    resize(520, 300);
}

// The table can have been filled anew since the constructor ran, so grid and sum are read again on
// showing.
void TLohnkostenDlg::FormShow() {
    cxGrid1->Reload();
    mSumme();
}

void TLohnkostenDlg::mSumme() {
    FooterSumme->setText(mSpaltenSummeText(DM_2->dxMemDataLohnKosten, QStringLiteral("SValueB")));
}

// An amount typed but not yet posted is still in Edit or Insert state here. It is posted unless
// CancelBtnClick has set bAbbruch; Cancel drops just that pending row, while rows posted earlier
// keep their values. This comes before the base call so that the table is out of edit state once
// the dialog has ended.
void TLohnkostenDlg::done(int r) {
    TdxMemData& m = DM_2->dxMemDataLohnKosten;
    if (m.State() == TDataSetState::Edit || m.State() == TDataSetState::Insert) {
        if (bAbbruch)
            m.Cancel();
        else
            m.Post();
    }
    TStammDlg::done(r);
}
