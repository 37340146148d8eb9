/*
 * Edits the cost accounts of one house in two grids on the single dataset KontenHdIBDataSet, each
 * showing one half of the accounts with its sum below. FormShow opens the dataset and sets a
 * savepoint; a change in either grid recomputes both sums and the total. Saving moves the
 * savepoint forward, and done rolls back to the latest one, so closing drops whatever was changed
 * after the last save.
 */
#include "masterdata/mKostenHD.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/uDBFehler.h"
#include "platform/ui/DBGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Inserts the points from right to left, so an insertion never shifts the positions still to come.
// The loop stops before the first digit, after a minus if there is one: -123456,00 gets a point at
// index 4 and stops at index 1, giving -123.456,00 € and not -.123.456,00 €.
QString mBetragText(Currency c) {
    QString s = c.ToString(2);
    const qsizetype komma = s.indexOf(QLatin1Char(','));
    const qsizetype anfang = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype i = komma - 3; i > anfang; i -= 3)
        s.insert(i, QLatin1Char('.'));
    return s + QStringLiteral(" €");
}

void mKostenSpalten(TDBGrid& g) {
    QHeaderView* h = g.horizontalHeader();
    h->setStretchLastSection(false);
    // Sets the mode of all columns, so the stretch for column 0 has to follow it.
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Accounts 40000 to 40012 give 1, 40013 to 40025 give 2, and anything else, including text that is
// not a number, gives 0. mSummeHDBerechnen uses the result as an index into three sums, so it must
// stay within 0 to 2.
int mKostenHaelfte(const QString& knrstr) {
    bool ok = false;
    const int n = knrstr.trimmed().toInt(&ok);
    if (!ok || n < 40000 || n > 40025) return 0;
    return n <= 40012 ? 1 : 2;
}

TKostenHdDlg::TKostenHdDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("KostenHdDlg"));
    setWindowTitle(QStringLiteral("Kosten HD"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("Speichern"), {}, [this] { OKBtnClick(); });
    OKBtn->setToolTip(QStringLiteral("Kosten speichern"));
    BtnCancel = mBarKnopf("BtnCancel", QStringLiteral("Abbruch"), {}, [this] { BtnCancelClick(); });
    // The visible help button carries F1.
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral(" &Hilfe"), {}, [] { Vars->mHilfeOeffnen(); });
    BtnHelp->hide();
    BtnHelp2 = mBarKnopf("BtnHelp2", QStringLiteral(" &Hilfe"), QKeySequence(Qt::Key_F1),
                         [] { Vars->mHilfeOeffnen(); });
    auto* zeile = new QGridLayout;
    // Raised while the object name is set, so after that it is 1 for the left grid and 2 for the
    // right.
    int n = 0;
    for (TDBGrid** g : {&cxGrid1, &cxGrid2}) {
        *g = new TDBGrid(this);
        (*g)->setObjectName(n++ == 0 ? QStringLiteral("cxGrid1") : QStringLiteral("cxGrid2"));
        (*g)->SetDataSet(
            &DM_2->KontenHdIBDataSet,
            {{QStringLiteral("KBEZ"), QStringLiteral("Kostenart")},
             {QStringLiteral("KUST"), QStringLiteral("Kosten HD"),
              [](TDataSet& k) { return mBetragText(k.FieldByName(QStringLiteral("KUST")).AsCurrency()); },
              true},
             {QStringLiteral("KUSCHLNR1"), QStringLiteral("Verteilerschlüssel"), [](TDataSet& k) {
                  TField& f = k.FieldByName(QStringLiteral("KUSCHLNR1"));
                  if (f.IsNull() || f.AsInteger() == -1) return QString();
                  const QVariant b = DM_2->BUschluIBDataSet.Active()
                                         ? DM_2->BUschluIBDataSet.Lookup(
                                               QStringLiteral("NR"), {f.AsInteger()}, QStringLiteral("BEZ"))
                                         : QVariant();
                  // Without a name from the key table, or with that table closed, the bare number
                  // is shown.
                  return b.isValid() ? b.toString() : QString::number(f.AsInteger());
              }}});
        (*g)->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        (*g)->setSelectionBehavior(QAbstractItemView::SelectItems);
        (*g)->Model()->OnDBError = [](const EDatabaseError& e) { mDBFehlerZeigen(e); };
        connect((*g)->Model(), &QAbstractItemModel::dataChanged, this, [this] { mSummeHDBerechnen(); });
        mKostenSpalten(**g);
        auto* footer = new QLabel(this);
        footer->setObjectName(n == 1 ? QStringLiteral("FooterHD1") : QStringLiteral("FooterHD2"));
        footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (n == 1 ? FooterHD1 : FooterHD2) = footer;
        zeile->addWidget(*g, 0, n - 1);
        zeile->addWidget(footer, 1, n - 1);
    }
    Inhalt->addLayout(zeile, 1);
    auto* summe = new QHBoxLayout;
    summe->addStretch(1);
    summe->addWidget(new QLabel(QStringLiteral("Summe Kosten:"), this));
    EditSummeKosten = new QLineEdit(this);
    EditSummeKosten->setObjectName(QStringLiteral("EditSummeKosten"));
    EditSummeKosten->setReadOnly(true);
    summe->addWidget(EditSummeKosten);
    Inhalt->addLayout(summe);
    resize(1000, 520);
}

void TKostenHdDlg::FormShow() {
    TIBDataSet& k = DM_2->KontenHdIBDataSet;
    k.Close();
    k.SetSelectSQL(QStringLiteral(
        "SELECT * FROM KONTEN WHERE ONR = :IONR AND KNR < 99999 AND KKLASSE = 1 AND EA = 1 ORDER BY KNR"));
    k.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    k.Open();
    // What is written until "Speichern" can be taken back.
    m_punkt.Setzen();
    // Both grids load every account and hide what is not in their half; an account outside both
    // halves is hidden in both. Hiding goes by row number, so it has to follow Reload.
    for (TDBGrid* g : {cxGrid1, cxGrid2}) {
        g->Model()->Reload();
        for (int r = 0; r < g->Model()->rowCount(); ++r)
            g->setRowHidden(r, mKostenHaelfte(g->Model()->ValueAt(r, QStringLiteral("KNRSTR")).toString()) !=
                                   (g == cxGrid1 ? 1 : 2));
    }
    mSummeHDBerechnen();
}

// Sum 0 collects accounts outside both halves and is left out: with 100 on 40003, 50 on 40015 and
// 20 on 40030 the footers show 100 and 50, the total 150.
void TKostenHdDlg::mSummeHDBerechnen() {
    TIBDataSet& k = DM_2->KontenHdIBDataSet;
    Currency summe[3];
    if (k.Active()) {
        // The walk moves the cursor of the dataset both grids share, so the position is kept and
        // restored.
        const int keep = k.RecNo();
        for (k.First(); !k.Eof(); k.Next())
            summe[mKostenHaelfte(k.FieldByName(QStringLiteral("KNRSTR")).AsString())] +=
                k.FieldByName(QStringLiteral("KUST")).AsCurrency();
        if (!k.IsEmpty()) k.SetRecNo(keep);
    }
    FooterHD1->setText(QStringLiteral("Summe Kosten HD: ") + mBetragText(summe[1]));
    FooterHD2->setText(QStringLiteral("Summe Kosten HD: ") + mBetragText(summe[2]));
    EditSummeKosten->setText(mBetragText(summe[1] + summe[2]));
}

void TKostenHdDlg::OKBtnClick() {
    TIBDataSet& k = DM_2->KontenHdIBDataSet;
    try {
        // Amounts the database refused when they were typed are written now.
        k.VorgemerktePosten();
        bGespeichert = true;
        // Releasing keeps what was written, and the new savepoint marks the state a later cancel
        // returns to: save 100, type 200, cancel, and 100 remains.
        m_punkt.Freigeben();
        m_punkt.Setzen();
    } catch (const EDatabaseError& e) {
        const bool bKonflikt = mDBKonflikt(e);
        Vars->MyMessageDlg(QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\n\r\n") +
                               (bKonflikt ? mDBKonfliktText(e) : mDBFehlerText(e)),
                           bKonflikt ? TMsgDlgType::mtWarning : TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

void TKostenHdDlg::BtnCancelClick() {
    bAbbruch = true;
    mSchliessen(mrCancel);
}

void TKostenHdDlg::done(int r) {
    TIBDataSet& k = DM_2->KontenHdIBDataSet;
    // A row still being edited is cancelled before the rollback, so no half-typed change is
    // pending when the dataset is closed.
    if (k.State() != TDataSetState::Browse && k.State() != TDataSetState::Inactive) k.Cancel();
    // Not saved: back to the last "Speichern".
    m_punkt.Zurueck();
    k.Close();
    TStammDlg::done(r);
}
