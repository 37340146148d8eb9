/*
 * Runs the master data dialog of one house: it edits the house row, its landlord, its bank link,
 * its billing texts and its cost accounts. A caller first lets mNeu, mKopieren or mBearbeiten set
 * iONr, then FormShow opens the dependent datasets and takes the snapshot that mGeaendert later
 * compares with. Cost edits are posted at once into the shared transaction and remembered in
 * bKostenMod, while the house row stays in edit state between saves. OKBtnClick checks the input
 * and mSpeichern writes it under a savepoint and commits. Closing goes through done to mFormClose,
 * which discards unsaved work, deletes an unsaved new house and puts the shared datasets and
 * globals back.
 */
#include "masterdata/mHSTAMM.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU1_DM.h"
#include "core/mU2_DM.h"
#include "core/uDBFehler.h"
#include "core/uLeereBank.h"
#include "masterdata/mBANKLIST.h"
#include "masterdata/mKostenHD.h"
#include "masterdata/mVERWALT.h"
#include "masterdata/mverwlist.h"
#include "masterdata/uHausKopie.h"
#include "masterdata/uHausNeu.h"
#include "platform/db/TTransaktion.h"
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The fixed order by KNR gives both cost grids the same row numbers: row r in either grid is
// record r + 1 of this result. cxButton3Click and mKostenGeaendert depend on that, so a filter
// belongs in mHalbenFiltern, which hides rows, and not here per grid.
const QString kKostenSql = QStringLiteral(
    "SELECT * FROM KONTEN WHERE ONR = :IONR AND KNR < 99999 AND KKLASSE = 1 AND EA = 1 ORDER BY KNR");
// The IN list alone decides which keys are offered; NR >= 2 excludes none of them. A key number
// outside the list has no description here, so mSchluesselText shows its bare number.
const QString kSchluesselSql =
    QStringLiteral("select * from BUSCHLU where ONR = :iONR and NR >= 2 and NR in (2,3,4,5,6,7,8,30,47)");

// Cents of an amount scaled by num/den, half away from zero.
Currency mSkaliert(Currency c, int64_t num, int64_t den) {
    // The calculation stays in whole cents, without floating point. Adding den to the doubled
    // value before dividing by 2 * den rounds to the nearest cent: 0.50 scaled by 119/100 gives 50
    // * 119 = 5950, then (11900 + 100) / 200 = 60, so 0.60.
    const int64_t cent = c.ToScaled(2) * num;
    // The rounding runs on the absolute value and the sign returns afterwards, because integer
    // division truncates toward zero. That way -0.50 scaled by 119/100 becomes -0.60, the mirror
    // image of the positive case.
    const int64_t q = (2 * (cent < 0 ? -cent : cent) + den) / (2 * den);
    return Currency::FromScaled(cent < 0 ? -q : q, 2);
}

// The allocation key of a cost row as a choice among the offered keys.
class TSchluesselDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fills the choice from the key dataset each time a cell is opened, with the key number as
    // item data. The loop leaves that dataset's cursor at the end, so code that reads it
    // afterwards has to position it itself.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* cb = new QComboBox(parent);
        cb->setObjectName(QStringLiteral("SchluesselAuswahl"));
        TIBDataSet& b = DM_2->BUschluIBDataSet;
        // The blank entry comes first and carries -1, the value mSchluesselText displays as empty.
        // setEditorData relies on its position at index 0.
        cb->addItem(QString(), -1);
        // With the key dataset closed, the list holds just the blank entry.
        if (b.Active())
            for (b.First(); !b.Eof(); b.Next())
                cb->addItem(b.FieldByName(QStringLiteral("BEZ")).AsString(),
                            b.FieldByName(QStringLiteral("NR")).AsInteger());
        cb->setMaxVisibleItems(9);
        return cb;
    }
    // Preselects the row's stored key by number, not by the text in the cell. The cast requires
    // the grid's model to be a TDBTableModel, so the delegate can't be used behind a proxy model.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* cb = static_cast<QComboBox*>(editor);
        auto* m = static_cast<const TDBTableModel*>(index.model());
        const QVariant v = m->ValueAt(index.row(), QStringLiteral("KUSCHLNR1"));
        // findData returns -1 when the stored number is not among the offered keys, and max lifts
        // that to 0, the blank entry. A NULL key is looked up as -1 and lands on the same entry.
        cb->setCurrentIndex(std::max(0, cb->findData(v.isValid() ? v.toInt() : -1)));
    }
    // Hands the model the key number as text, for example "5", and not the description the user
    // picked, because the column stores KUSCHLNR1.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentData().toString(), Qt::EditRole);
    }
};

// A cost change that failed; one that another user's work refused stays marked in its row.
void mKostenFehler(const std::exception& e) {
    mDBFehlerZeigen(e);
}

// Posts the cost row in edit; a row whose edit is marked, or whose post another user's work refuses,
// keeps it marked for the save.
void mKostenPosten(TIBDataSet& k, bool bMarkiert) {
    // A marked row still waits for another user's work, so it is not posted here; marking it again
    // takes the new values along until VorgemerktePosten writes them.
    if (bMarkiert) {
        k.Vormerken();
        return;
    }
    // A conflict with another user keeps the typed values as a marked edit. With other errors the
    // edit is cancelled and the row falls back to its former values. The message appears in both
    // cases, after the row has its final state.
    try {
        k.Post();
    } catch (const std::exception& e) {
        if (mDBKonflikt(e))
            k.Vormerken();
        else
            k.Cancel();
        mKostenFehler(e);
    }
}
// What the commit after a new booking account of the house's bank stored: the account and its link,
// and with them the cost changes posted before (not those another user's work still holds).
QString mBankKontoGespeichertText(const QString& sKurz, int iKNR, const QString& sKBez, bool bKosten,
                                  bool bGesperrt) {
    QString s = QStringLiteral("Das Bestandskonto \"%1\" ist diesem Haus mit dem Buchungskonto %2 \"%3\" "
                               "zugeordnet; beides ist gespeichert")
                    .arg(sKurz, QString::number(iKNR), sKBez);
    // Cost changes are mentioned when some were posted before the commit, because that commit
    // stored them too. bGesperrt matters just within this case and excepts the marked rows from
    // the statement.
    if (bKosten)
        s += bGesperrt ? QStringLiteral(", ebenso die Änderungen an den Kosten, die Sie vorher in diesem "
                                        "Fenster eingegeben hatten, außer den markierten, die ein anderer "
                                        "Benutzer gerade sperrt")
                       : QStringLiteral(", ebenso die Änderungen an den Kosten, die Sie vorher in diesem "
                                        "Fenster eingegeben hatten");
    return s + QStringLiteral(".\r\n\r\n");
}

// The house row refused the bank as its direct-debit bank after that commit.
QString mBankNichtEingetragenText(const std::exception& e, bool bNeuesHaus) {
    // The kind of failure shapes two places of the text: the reason given, and the condition that
    // the next save has to wait for the other user. bNeuesHaus then decides what "Abbruch" means,
    // since mFormClose deletes an unsaved new house but can't undo a commit for an existing one.
    const bool bKonflikt = mDBKonflikt(e);
    return QStringLiteral("Als Bankverbindung des Hauses konnte es noch nicht eingetragen werden: ") +
           (bKonflikt ? QStringLiteral("Ein anderer Benutzer bearbeitet dieses Haus gerade oder hat es "
                                       "inzwischen geändert.")
                      : mDBFehlerText(e)) +
           QStringLiteral("\r\n\r\nDiese Auswahl und Ihre übrigen Eingaben im Haus sind noch nicht "
                          "gespeichert und bleiben erhalten; sie werden mit dem nächsten Speichern "
                          "übernommen") +
           (bKonflikt ? QStringLiteral(", sobald der andere Benutzer fertig ist. ") : QStringLiteral(". ")) +
           (bNeuesHaus ? QStringLiteral("Mit \"Abbruch\" wird das neue Haus mit allem Gespeicherten "
                                        "wieder entfernt.")
                       : QStringLiteral("\"Abbruch\" nimmt das Gespeicherte nicht zurück."));
}
} // namespace

// Takes the net part out of a gross amount at 119 to 100: 119.00 becomes 100.00, and 1.00 becomes
// 0.84 (10000 / 119 = 84.03 cents).
Currency mNettoAusBrutto(Currency brutto) {
    return brutto.Raw() == 0 ? Currency() : mSkaliert(brutto, 100, 119);
}
// Adds the 19 percent to a net amount: 0.84 becomes 1.00. It is not an exact inverse of
// mNettoAusBrutto: 0.03 gross gives 0.03 net, and that gives 0.04 gross. Deriving each value from
// the other in turn could therefore shift a typed amount by a cent.
Currency mBruttoAusNetto(Currency netto) {
    return netto.Raw() == 0 ? Currency() : mSkaliert(netto, 119, 100);
}

// Builds the widgets, binds them to the shared datasets and connects the buttons. No house data is
// read here; the datasets are opened later by mBearbeiten, mKopieren and FormShow. The binders
// hold pointers to datasets that belong to the data modules, so those must exist before the
// dialog.
THStammDlg::THStammDlg(QWidget* parent)
    : TStammDlg(parent), HausBinder(&Main_DM->ObjekteIBDataset), VerwBinder(&Main_DM->VerwalterIBDataSet),
      BankBinder(&Main_DM->HausBankIBQuery) {
    setObjectName(QStringLiteral("HStammDlg"));
    // Keeps the dataset's own select statement, because mHausZeileOeffnen may replace it;
    // mFormClose puts this one back.
    m_objSql = Main_DM->ObjekteIBDataset.SelectSQL();
    setWindowTitle(QStringLiteral("Objektdaten"));
    sIniName = QStringLiteral("Haus");
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), {}, [this] { OKBtnClick(); });
    OKCloseBtn =
        mBarKnopf("OKCloseBtn", QStringLiteral("Speichern und Schließen"), {}, [this] { OKCloseBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ScrollBox = new QScrollArea(PageControl1);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFocusPolicy(Qt::NoFocus); // it scrolls to the field Tab moves to
    TabSheetHaus = new QWidget;
    TabSheetHaus->setObjectName(QStringLiteral("TabSheetHaus"));
    ScrollBox->setWidget(TabSheetHaus);
    // Wheel events reach the viewport and not the scroll area itself, so the filter sits there;
    // eventFilter turns them into its own scroll steps.
    ScrollBox->viewport()->installEventFilter(this);
    PageControl1->addTab(ScrollBox, QStringLiteral("Haus"));
    auto* haus = new QGridLayout(TabSheetHaus);

    // Makes a line edit whose object name matters beyond lookup: for the bound fields, the part
    // after the six characters "DBEdit" is the column name. A maxLen of 0 sets no limit.
    auto zeile = [](QWidget* parent, const char* name, int maxLen = 0, bool nurLesen = false) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        if (maxLen > 0) e->setMaxLength(maxLen);
        e->setReadOnly(nurLesen);
        return e;
    };

    auto* gHaus = new QGroupBox(QStringLiteral("Objekt"), TabSheetHaus);
    gHaus->setObjectName(QStringLiteral("GroupBoxHaus"));
    auto* fHaus = new QFormLayout(gHaus);
    DBEditOBEZ = zeile(gHaus, "DBEditOBEZ", 100);
    DBEditOSTRASSE = zeile(gHaus, "DBEditOSTRASSE", 100);
    DBEditOPLZORT = zeile(gHaus, "DBEditOPLZORT", 35);
    fHaus->addRow(QStringLiteral("Bezeichnung:"), DBEditOBEZ);
    fHaus->addRow(QStringLiteral("Straße:"), DBEditOSTRASSE);
    fHaus->addRow(QStringLiteral("PLZ Ort:"), DBEditOPLZORT);
    auto* bk = new QWidget(gHaus);
    auto* bkl = new QHBoxLayout(bk);
    bkl->setContentsMargins(0, 0, 0, 0);
    DBEditBKVON = zeile(bk, "DBEditBKVON", 10);
    DBEditBKBIS = zeile(bk, "DBEditBKBIS", 10);
    bkl->addWidget(new QLabel(QStringLiteral("Vom:"), bk));
    bkl->addWidget(DBEditBKVON);
    bkl->addWidget(new QLabel(QStringLiteral("Bis zum:"), bk));
    bkl->addWidget(DBEditBKBIS);
    fHaus->addRow(QStringLiteral("Betriebskosten (BK):"), bk);
    // The box is not bound by HausBinder. FormShow reads INKLGEW into it, mSpeichern writes it
    // back as 1 or 0, and mGeaendert compares it on its own.
    InklGewCBox = new QCheckBox(QStringLiteral("Inkl. Gewerbe mit Umsatzsteuer"), gHaus);
    InklGewCBox->setObjectName(QStringLiteral("InklGewCBox"));
    InklGewCBox->setProperty("dbField", QStringLiteral("INKLGEW"));
    fHaus->addRow(QString(), InklGewCBox);
    // mid(6) cuts "DBEdit", so DBEditBKVON is bound to BKVON. Renaming one of these widgets
    // changes the column it edits.
    for (QLineEdit* e : {DBEditOBEZ, DBEditOSTRASSE, DBEditOPLZORT, DBEditBKVON, DBEditBKBIS})
        HausBinder.Bind(e, e->objectName().mid(6));
    haus->addWidget(gHaus, 0, 0);

    GroupBoxVermieter = new QGroupBox(QStringLiteral("Vermieter"), TabSheetHaus);
    GroupBoxVermieter->setObjectName(QStringLiteral("GroupBoxVermieter"));
    auto* fVerw = new QFormLayout(GroupBoxVermieter);
    const std::pair<const char*, const char*> verw[] = {
        {"VERWNAME", "Name:"},          {"VERWSTR", "Straße:"}, {"VERWORT", "PLZ Ort:"},
        {"SONSTIGES", "Aktenzeichen:"}, {"USTID", "Ust-IdNr."}, {"FINANZAMT", "Finanzamt:"},
        {"VERWTEL", "Telefon:"},        {"VERWFAX", "Fax:"},    {"VERWMAIL", "E-Mail:"}};
    // These names carry the longer prefix "DBEditVerw", so the column is passed to Bind explicitly
    // instead of being cut out of the object name. The fields are read-only; landlord data changes
    // through the dialogs behind the two buttons.
    for (const auto& [spalte, label] : verw) {
        QLineEdit* e = zeile(GroupBoxVermieter, (QByteArray("DBEditVerw") + spalte).constData(), 0, true);
        fVerw->addRow(QString::fromUtf8(label), e);
        VerwBinder.Bind(e, QString::fromLatin1(spalte));
    }
    auto* vKnoepfe = new QHBoxLayout;
    VerwAuswahlBitBtn = new QToolButton(GroupBoxVermieter);
    VerwAuswahlBitBtn->setObjectName(QStringLiteral("VerwAuswahlBitBtn"));
    VerwAuswahlBitBtn->setText(QStringLiteral("Bearbeiten"));
    VerwAuswahlBitBtn->setToolTip(QStringLiteral("Vermieterdaten dieses Objekts bearbeiten"));
    cxButtonVerwNeuZuordnen = new QToolButton(GroupBoxVermieter);
    cxButtonVerwNeuZuordnen->setObjectName(QStringLiteral("cxButtonVerwNeuZuordnen"));
    cxButtonVerwNeuZuordnen->setText(QStringLiteral("Neu zuordnen"));
    cxButtonVerwNeuZuordnen->setToolTip(QStringLiteral("Dieses Objekt einem anderen Verwalter zuordnen"));
    vKnoepfe->addWidget(VerwAuswahlBitBtn);
    vKnoepfe->addWidget(cxButtonVerwNeuZuordnen);
    fVerw->addRow(vKnoepfe);
    haus->addWidget(GroupBoxVermieter, 0, 1, 2, 1);

    auto* gBank = new QGroupBox(QStringLiteral("Daten zur Bankverbindung"), TabSheetHaus);
    gBank->setObjectName(QStringLiteral("GroupBoxBank"));
    auto* fBank = new QFormLayout(gBank);
    DBEditINHABER = zeile(gBank, "DBEditINHABER", 0, true);
    DBEditIBAN = zeile(gBank, "DBEditIBAN", 0, true);
    DBEditBEZEICHNUNG = zeile(gBank, "DBEditBEZEICHNUNG", 0, true);
    fBank->addRow(QStringLiteral("Inhaber:"), DBEditINHABER);
    fBank->addRow(QStringLiteral("IBAN:"), DBEditIBAN);
    fBank->addRow(QStringLiteral("Bank:"), DBEditBEZEICHNUNG);
    for (QLineEdit* e : {DBEditINHABER, DBEditIBAN, DBEditBEZEICHNUNG})
        BankBinder.Bind(e, e->objectName().mid(6));
    cxButton1 = new QToolButton(gBank);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setText(QStringLiteral("Auswählen"));
    cxButton1->setToolTip(QStringLiteral("Bankverbindung auswählen"));
    fBank->addRow(QString(), cxButton1);
    haus->addWidget(gBank, 1, 0);

    // The cost types: two halves over the same accounts.
    auto* gKosten = new QGroupBox(QStringLiteral("Kosten"), TabSheetHaus);
    gKosten->setObjectName(QStringLiteral("GroupBoxKosten"));
    auto* kl = new QGridLayout(gKosten);
    auto schluessel = [this](TDataSet& k) { return mSchluesselText(k); };
    // Builds a fresh column list for each grid. The order is relied on by number elsewhere: 2 is
    // the net column that follows InklGewCBox, 3 is the hidden KUST column and 4 gets the key
    // delegate, so inserting a column means adjusting those numbers.
    auto spalten = [schluessel] {
        return std::vector<TDBTableModel::Column>{
            {QStringLiteral("KBEZ"), QStringLiteral("Kostenart"), {}, true},
            {QStringLiteral("KWBRUTTOALT"), QStringLiteral("Kosten"),
             [](TDataSet& k) {
                 return mBetragText(k.FieldByName(QStringLiteral("KWBRUTTOALT")).AsCurrency());
             },
             true},
            {QStringLiteral("KWBRUTTO"), QStringLiteral("Netto"),
             [](TDataSet& k) { return mBetragText(k.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency()); },
             true},
            {QStringLiteral("KUST"), QStringLiteral("HD Kosten"),
             [](TDataSet& k) { return mBetragText(k.FieldByName(QStringLiteral("KUST")).AsCurrency()); },
             true, false},
            {QStringLiteral("KUSCHLNR1"), QStringLiteral("Verteilerschlüssel"), schluessel, true}};
    };
    int spalte = 0;
    for (TDBGrid** g : {&cxGrid1, &cxGrid2}) {
        *g = new TDBGrid(gKosten);
        TDBGrid* grid = *g;
        grid->setObjectName(spalte == 0 ? QStringLiteral("cxGrid1") : QStringLiteral("cxGrid2"));
        // Both grids get a model of their own over the same dataset. They have equal row numbers,
        // but each holds the values of its last reload, which mKostenGeaendert uses to find what
        // was changed.
        grid->SetDataSet(&DM_2->KontenIBDataSet, spalten());
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Column 4 is KUSCHLNR1; the delegate replaces free typing by a choice among the keys.
        grid->setItemDelegateForColumn(4, new TSchluesselDelegate(grid));
        grid->setColumnHidden(3, true);
        mKostenSpalten(*grid);
        grid->Model()->OnDBError = [](const EDatabaseError& e) { mKostenFehler(e); };
        // The filter notes which cost grid last received the focus, so cxButton3Click can tell
        // which selection is meant.
        grid->installEventFilter(this);
        // The first index of the changed range is passed on, so the handler treats a change as one
        // row. Its reload can emit the signal again, which the guard in mKostenGeaendert absorbs.
        connect(
            grid->Model(), &QAbstractItemModel::dataChanged, this,
            [this, grid](const QModelIndex& a, const QModelIndex&) { mKostenGeaendert(grid, a.row(), 0); });
        kl->addWidget(grid, 0, spalte);
        auto* footer = new QLabel(gKosten);
        footer->setObjectName(spalte == 0 ? QStringLiteral("FooterKosten1")
                                          : QStringLiteral("FooterKosten2"));
        kl->addWidget(footer, 1, spalte);
        (spalte == 0 ? FooterKosten1 : FooterKosten2) = footer;
        ++spalte;
    }
    auto* summen = new QHBoxLayout;
    EditSummeKosten = zeile(gKosten, "EditSummeKosten", 0, true);
    EditSummeNetto = zeile(gKosten, "EditSummeNetto", 0, true);
    LabelSummeNetto = new QLabel(QStringLiteral("Summe Netto:"), gKosten);
    summen->addWidget(new QLabel(QStringLiteral("Summe Kosten:"), gKosten));
    summen->addWidget(EditSummeKosten);
    summen->addWidget(LabelSummeNetto);
    summen->addWidget(EditSummeNetto);
    cxButton3 = new QToolButton(gKosten);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton3->setText(QStringLiteral("Kostenposition löschen"));
    cxButton3->setToolTip(QStringLiteral("Kostenposition löschen"));
    KostenHDBtn = new QToolButton(gKosten);
    KostenHDBtn->setObjectName(QStringLiteral("KostenHDBtn"));
    KostenHDBtn->setText(QStringLiteral("§35a - Haushaltsnahe Dienstleistungen eingeben"));
    KostenHDBtn->setToolTip(QStringLiteral("Kosten HD eingeben"));
    summen->addStretch(1);
    summen->addWidget(cxButton3);
    summen->addWidget(KostenHDBtn);
    kl->addLayout(summen, 2, 0, 1, 2);
    haus->addWidget(gKosten, 2, 0, 1, 2);

    TabSheetTexte = new QWidget(PageControl1);
    TabSheetTexte->setObjectName(QStringLiteral("TabSheetTexte"));
    auto* tl = new QVBoxLayout(TabSheetTexte);
    auto* gInfo =
        new QGroupBox(QStringLiteral("Information zur Abrechnung (max. 500 Zeichen)"), TabSheetTexte);
    auto* il = new QVBoxLayout(gInfo);
    DBMemoWIPLABSCHLTEXT = new QPlainTextEdit(gInfo);
    DBMemoWIPLABSCHLTEXT->setObjectName(QStringLiteral("DBMemoWIPLABSCHLTEXT"));
    il->addWidget(DBMemoWIPLABSCHLTEXT);
    tl->addWidget(gInfo);
    tl->addWidget(new QLabel(QStringLiteral("Notiz:"), TabSheetTexte));
    DBMemoABRNOTIZ = new QPlainTextEdit(TabSheetTexte);
    DBMemoABRNOTIZ->setObjectName(QStringLiteral("DBMemoABRNOTIZ"));
    tl->addWidget(DBMemoABRNOTIZ);
    for (QPlainTextEdit* m : {DBMemoWIPLABSCHLTEXT, DBMemoABRNOTIZ}) {
        // Tab moves on to the next field instead of entering a tab character into the text.
        m->setTabChangesFocus(true);
        // At most 500 characters; longer input is cut before it reaches the field.
        connect(m, &QPlainTextEdit::textChanged, this, [m] {
            // setPlainText fires textChanged once more, but the text then has exactly 500
            // characters and the condition ends the recursion.
            if (m->toPlainText().size() > 500) m->setPlainText(m->toPlainText().left(500));
        });
        HausBinder.Bind(m, m->objectName().mid(6));
    }
    PageControl1->addTab(TabSheetTexte, QStringLiteral("Texte"));
    Inhalt->addWidget(PageControl1, 1);

    auto fehler = [](const QString& s) {
        Vars->MyMessageDlg(s, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    };
    HausBinder.OnError = fehler;

    connect(cxButton1, &QToolButton::clicked, this, [this] { cxButton1Click(); });
    connect(VerwAuswahlBitBtn, &QToolButton::clicked, this, [this] { VerwAuswahlBitBtnClick(); });
    connect(cxButtonVerwNeuZuordnen, &QToolButton::clicked, this, [this] { cxButtonVerwNeuZuordnenClick(); });
    connect(InklGewCBox, &QCheckBox::clicked, this, [this] { InklGewCBoxClick(); });
    connect(cxButton3, &QToolButton::clicked, this, [this] { cxButton3Click(); });
    connect(KostenHDBtn, &QToolButton::clicked, this, [this] { KostenHDBtnClick(); });
    resize(1180, 860);
}

// Gives the display text of a cost row's key. NULL and -1 both mean no key and show as empty; a
// number without a match, or a closed key dataset, shows the number itself so that the assignment
// stays visible.
QString THStammDlg::mSchluesselText(TDataSet& k) {
    TField& f = k.FieldByName(QStringLiteral("KUSCHLNR1"));
    if (f.IsNull() || f.AsInteger() == -1) return QString();
    const QVariant bez =
        DM_2->BUschluIBDataSet.Active()
            ? DM_2->BUschluIBDataSet.Lookup(QStringLiteral("NR"), {f.AsInteger()}, QStringLiteral("BEZ"))
            : QVariant();
    return bez.isValid() ? bez.toString() : QString::number(f.AsInteger());
}

// Creates the new house and reports its number through iNeuNr. On failure bNeu is taken back,
// since a set bNeu would make mFormClose delete the house numbered iONr.
bool THStammDlg::mNeu(int& iNeuNr) {
    bNeu = true;
    // Remembered before the new house becomes current, so that mFormClose can return to this house
    // when the new one is discarded.
    iAltOnr = Vars->iAktObj;
    if (!mNeuesHausAnlegen(iNeuNr)) {
        bNeu = false;
        return false;
    }
    iNeuNr_lokal = iONr = iNeuNr;
    setWindowTitle(QStringLiteral("Neues Haus ") + QString::number(iNeuNr));
    return true;
}

// Copies the current house and opens the copy for editing. bKopieren is set last, once the copy
// exists: from then on, closing without a save deletes the house iONr.
bool THStammDlg::mKopieren(int& iNeuNr) {
    iAltOnr = Vars->iAktObj;
    if (!mHausKopieren(iAltOnr, iNeuNr)) return false;
    iNeuNr_lokal = iONr = iNeuNr;
    setWindowTitle(QStringLiteral("Neues Haus ") + QString::number(iNeuNr));
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    mHausZeileOeffnen(iNeuNr);
    if (!o.IsEmpty()) o.Edit();
    // The copy becomes the current house before its first save; mFormClose sets iAltOnr again if
    // it is discarded.
    Vars->iAktObj = iNeuNr;
    bKopieren = true;
    return true;
}

// The house row with its direct-debit bank; a house without that bank link gets its row alone.
void THStammDlg::mHausZeileOeffnen(int onr) {
    // The dataset's present statement is tried first. When it returns no row, the house is read
    // again with outer joins, which keep the house row and leave the bank columns NULL where no
    // bank or link matches.
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    o.Close();
    o.ParamByName(QStringLiteral("IONR")).SetAsInteger(onr);
    o.Open();
    if (!o.IsEmpty()) return;
    o.Close();
    // The replacement stays in force for the rest of the dialog, including later reopenings of the
    // dataset, until mFormClose restores m_objSql.
    o.SetSelectSQL(QStringLiteral("select objekte.*, banken.inhaber, banken.bezeichnung, banken.iban, "
                                  "objbanken.knr from objekte left join banken on banken.nr = "
                                  "objekte.LEVBankNr left join objbanken on objbanken.onr = objekte.onr "
                                  "and objbanken.banknr = objekte.LEVBankNr where objekte.ONR=:IONR"));
    o.ParamByName(QStringLiteral("IONR")).SetAsInteger(onr);
    o.Open();
}

// Opens the current house for editing and keeps its name and address as read. mSpeichern compares
// against these copies to decide about CPSTATUS, so they must be taken before the user can type.
void THStammDlg::mBearbeiten() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    iONr = Vars->iAktObj;
    setWindowTitle(QStringLiteral("Stammdaten Haus ") + Vars->sHausName);
    mHausZeileOeffnen(iONr);
    dtAlt = o.FieldByName(QStringLiteral("BKVON")).AsDate();
    o.Edit();
    iAltTyp = o.FieldByName(QStringLiteral("BSONST")).AsInteger();
    sWarStr = o.FieldByName(QStringLiteral("OSTRASSE")).AsString();
    sWarBez = o.FieldByName(QStringLiteral("OBEZ")).AsString();
    sWarPLZOrt = o.FieldByName(QStringLiteral("OPLZORT")).AsString();
    bNeu = false;
    bBearbeiten = true;
}

// Opens the landlords: every one for the choice in cxButtonVerwNeuZuordnenClick, otherwise just
// the one named by the house row. The house row must be open and must already hold the wanted
// VERWNR. An empty result tells VerwAuswahlBitBtnClick that a landlord has to be created.
void THStammDlg::mVerwalterOeffnen(bool bAlle) {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    v.Close();
    if (bAlle) {
        v.SetSelectSQL(QStringLiteral("select * from verwalter"));
    } else {
        v.SetSelectSQL(QStringLiteral("select * from verwalter where NR=:INR"));
        v.ParamByName(QStringLiteral("INR"))
            .SetAsInteger(Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("VERWNR")).AsInteger());
    }
    v.Open();
    VerwBinder.Load();
}

// Reads the bank link for this house and Vars->iAktBank and shows it. The global is the input
// here, so callers have to set or restore it before the call.
void THStammDlg::mHausBankOeffnen() {
    TIBQuery& q = Main_DM->HausBankIBQuery;
    q.Close();
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
    q.ParamByName(QStringLiteral("INR")).SetAsInteger(Vars->iAktBank);
    q.Open();
    BankBinder.Load();
}

// Fills the dialog when it is shown. The order matters: the house row supplies the landlord and
// bank numbers for the next queries, the accounts must be open before the grids are split and
// totalled, and the snapshot comes last.
void THStammDlg::FormShow() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    PageControl1->setCurrentWidget(ScrollBox);
    {
        const QSignalBlocker b(InklGewCBox);
        InklGewCBox->setChecked(o.FieldByName(QStringLiteral("INKLGEW")).AsInteger() == 1);
    }
    HausBinder.Load();
    mVerwalterOeffnen(false);
    Vars->iAktVerw = o.FieldByName(QStringLiteral("VERWNR")).AsInteger();
    iAltVerw = Vars->iAktVerw;
    if (!o.FieldByName(QStringLiteral("LEVBANKNR")).IsNull())
        Vars->iAktBank = o.FieldByName(QStringLiteral("LEVBANKNR")).AsInteger();
    // The starting values of the globals this dialog changes; mFormClose puts them back when
    // changes to an existing house are discarded.
    iAltBank = Vars->iAktBank;
    iAltKNR = Vars->iKNR;

    TIBDataSet& k = DM_2->KontenIBDataSet;
    k.Close();
    k.SetSelectSQL(kKostenSql);
    k.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
    k.Open();
    TIBDataSet& b = DM_2->BUschluIBDataSet;
    b.Close();
    b.SetSelectSQL(kSchluesselSql);
    b.ParamByName(QStringLiteral("iONR")).SetAsInteger(iONr);
    b.Open();
    mHausBankOeffnen();
    DBEditOBEZ->setFocus();
    mHalbenFiltern();
    const bool netto = InklGewCBox->isChecked();
    for (TDBGrid* g : {cxGrid1, cxGrid2})
        g->setColumnHidden(2, !netto);
    LabelSummeNetto->setVisible(netto);
    EditSummeNetto->setVisible(netto);
    mSummenBerechnen();
    // The reference for mGeaendert. Values placed in the row before this point, such as defaults
    // of a new house, don't count as user input.
    m_hausStand = mHausStand();
}

// Reloads both grids and shows in each the accounts of its half, chosen from KNRSTR by
// mKostenHaelfte. Rows are hidden and not removed, so the row numbers keep matching the records.
// The reload also discards the old values that mKostenGeaendert compares with, so it has to come
// after that comparison.
void THStammDlg::mHalbenFiltern() {
    for (TDBGrid* g : {cxGrid1, cxGrid2}) {
        g->Model()->Reload();
        const int haelfte = g == cxGrid1 ? 1 : 2;
        for (int r = 0; r < g->Model()->rowCount(); ++r)
            g->setRowHidden(r, mKostenHaelfte(g->Model()->ValueAt(r, QStringLiteral("KNRSTR")).toString()) !=
                                   haelfte);
    }
}

// Totals gross and net per half by walking the whole dataset, not the visible rows. mKostenHaelfte
// must return 0, 1 or 2 for the arrays; amounts under index 0 appear in no total.
void THStammDlg::mSummenBerechnen() {
    TIBDataSet& k = DM_2->KontenIBDataSet;
    Currency kosten[3], netto[3];
    if (k.Active() && !k.IsEmpty()) {
        // The walk moves the cursor that the grids share. The record number is kept and set again,
        // and the controls are off meanwhile so that they don't follow each step.
        const int keep = k.RecNo();
        k.DisableControls();
        for (k.First(); !k.Eof(); k.Next()) {
            const int h = mKostenHaelfte(k.FieldByName(QStringLiteral("KNRSTR")).AsString());
            kosten[h] += k.FieldByName(QStringLiteral("KWBRUTTOALT")).AsCurrency();
            netto[h] += k.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency();
        }
        k.SetRecNo(keep);
        k.EnableControls();
    }
    const bool n = InklGewCBox->isChecked();
    FooterKosten1->setText(mBetragText(kosten[1]) +
                           (n ? QStringLiteral("   Netto: ") + mBetragText(netto[1]) : QString()));
    FooterKosten2->setText(mBetragText(kosten[2]) +
                           (n ? QStringLiteral("   Netto: ") + mBetragText(netto[2]) : QString()));
    EditSummeKosten->setText(mBetragText(kosten[1] + kosten[2]));
    EditSummeNetto->setText(mBetragText(netto[1] + netto[2]));
}

void THStammDlg::mKostenGeaendert(TDBGrid* grid, int row, int) {
    // Which cell changed: the model's row against the values read before the edit.
    static thread_local bool aktiv = false;
    // Posting and reloading below can report changes again. The static guard stops that nested
    // call for both grids, since they share one dataset.
    if (aktiv) return;
    aktiv = true;
    TIBDataSet& k = DM_2->KontenIBDataSet;
    const QString knr = grid->Model()->ValueAt(row, QStringLiteral("KNR")).toString();
    TDBGrid* andere = grid == cxGrid1 ? cxGrid2 : cxGrid1;
    // The other grid has not been reloaded since the edit, so its row of the same number still
    // holds the old amounts. If gross goes from 100.00 to 119.00, this reads 100.00 and the
    // difference shows which column was typed.
    const QVariant altB = andere->Model()->ValueAt(row, QStringLiteral("KWBRUTTOALT"));
    const QVariant altN = andere->Model()->ValueAt(row, QStringLiteral("KWBRUTTO"));
    if (grid == cxGrid1 && k.Locate(QStringLiteral("KNR"), knr.toInt())) {
        const QVariant neuB = grid->Model()->ValueAt(row, QStringLiteral("KWBRUTTOALT"));
        const QVariant neuN = grid->Model()->ValueAt(row, QStringLiteral("KWBRUTTO"));
        // Asked before Edit, because mKostenPosten has to know whether the row was already waiting
        // for another user before this change.
        const bool bMarkiert = k.Vorgemerkt();
        // Gross is checked first and wins if both amounts differ. Just the other amount is
        // derived, so the typed one stays as entered: 119.00 gross sets net to 100.00.
        if (neuB != altB) {
            k.Edit();
            k.FieldByName(QStringLiteral("KWBRUTTO"))
                .SetAsCurrency(mNettoAusBrutto(k.FieldByName(QStringLiteral("KWBRUTTOALT")).AsCurrency()));
            mKostenPosten(k, bMarkiert);
        } else if (neuN != altN) {
            k.Edit();
            k.FieldByName(QStringLiteral("KWBRUTTOALT"))
                .SetAsCurrency(mBruttoAusNetto(k.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency()));
            mKostenPosten(k, bMarkiert);
        }
    }
    // The change may already be posted, and then the row no longer shows that it is unsaved. This
    // flag carries it to mGeaendert and mFormClose until a save clears it.
    bKostenMod = true;
    // The reload in mHalbenFiltern can lose the current cell, so its position is taken now and set
    // again afterwards. A row of -1 means there was none and nothing is restored.
    const int zeile = grid->currentIndex().row();
    const int spalte = grid->currentIndex().column();
    // The reload shows every row again before the halves hide theirs: each half keeps the row at its
    // top, so the next click lands where the user sees it.
    const int oben1 = cxGrid1->rowAt(0), oben2 = cxGrid2->rowAt(0);
    mHalbenFiltern();
    if (zeile >= 0) grid->setCurrentIndex(grid->Model()->index(zeile, std::max(0, spalte)));
    for (const auto& [g, oben] : {std::pair{cxGrid1, oben1}, std::pair{cxGrid2, oben2}})
        if (oben >= 0) g->scrollTo(g->Model()->index(oben, 0), QAbstractItemView::PositionAtTop);
    mSummenBerechnen();
    aktiv = false;
}

// Shows or hides the net amounts and recalculates them for the accounts. Ticking derives net from
// gross, so 238.00 becomes 200.00; unticking sets each net amount to zero, and ticking again
// derives it anew from gross.
void THStammDlg::InklGewCBoxClick() {
    const bool netto = InklGewCBox->isChecked();
    for (TDBGrid* g : {cxGrid1, cxGrid2})
        g->setColumnHidden(2, !netto);
    LabelSummeNetto->setVisible(netto);
    EditSummeNetto->setVisible(netto);
    TIBDataSet& k = DM_2->KontenIBDataSet;
    if (k.Active()) {
        for (k.First(); !k.Eof(); k.Next()) {
            const Currency b = k.FieldByName(QStringLiteral("KWBRUTTOALT")).AsCurrency();
            // When the box is ticked, a row without a gross amount is left alone, which spares a
            // needless post. When it is unticked, such rows are processed too, so that a net
            // amount left in them is cleared.
            if (netto && b.Raw() == 0) continue;
            const bool bMarkiert = k.Vorgemerkt();
            k.Edit();
            k.FieldByName(QStringLiteral("KWBRUTTO")).SetAsCurrency(netto ? mNettoAusBrutto(b) : Currency());
            mKostenPosten(k, bMarkiert);
        }
        k.First();
    }
    mHalbenFiltern();
    mSummenBerechnen();
}

void THStammDlg::cxButton3Click() {
    TIBDataSet& k = DM_2->KontenIBDataSet;
    if (!k.Active() || k.IsEmpty()) return;
    TDBGrid* g = sActiveGrid == QLatin1String("cxGrid1")   ? cxGrid1
                 : sActiveGrid == QLatin1String("cxGrid2") ? cxGrid2
                                                           : nullptr;
    // Grid rows count from 0 and records from 1, so row 4 is record 5. This holds because hidden
    // rows keep their number in the model.
    if (g && g->currentIndex().isValid()) k.SetRecNo(g->currentIndex().row() + 1);
    const int knr = k.FieldByName(QStringLiteral("KNR")).AsInteger();
    const bool bMarkiert = k.Vorgemerkt();
    if (g) {
        k.Edit();
        k.FieldByName(QStringLiteral("KBEZ")).Clear();
        // -1 stands for no key, as in the blank entry of the delegate.
        k.FieldByName(QStringLiteral("KUSCHLNR1")).SetAsInteger(-1);
        k.FieldByName(QStringLiteral("KWBRUTTOALT")).SetAsCurrency(Currency());
    }
    Vars->mKostenpositionLoeschen(Vars->iAktObj, knr);
    if (g) {
        mKostenPosten(k, bMarkiert);
        bKostenMod = true;
        mHalbenFiltern();
        mSummenBerechnen();
    }
}

void THStammDlg::KostenHDBtnClick() {
    {
        // The dialog lives in its own block, so it is destroyed before the accounts are posted and
        // read again below.
        TKostenHdDlg dlg(this);
        dlg.exec();
        // Saved amounts are the house dialog's to commit or roll back.
        if (dlg.bGespeichert) bKostenMod = true;
    }
    // The cost rows as "Kosten HD" left them; marked costs are written first, as long as another
    // user's work refuses them the rows stay as they are.
    TIBDataSet& k = DM_2->KontenIBDataSet;
    try {
        k.VorgemerktePosten();
    } catch (const std::exception& e) {
        mKostenFehler(e);
        return;
    }
    // Reached once no marked edit is left, since reading the rows again would otherwise replace
    // values that are still waiting to be written.
    k.Refresh();
    mHalbenFiltern();
    mSummenBerechnen();
}

// Notes the focused cost grid without consuming the event, and takes over wheel scrolling of the
// house page. Other events go on to the base class.
bool THStammDlg::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        if (o == cxGrid1) sActiveGrid = QStringLiteral("cxGrid1");
        if (o == cxGrid2) sActiveGrid = QStringLiteral("cxGrid2");
    }
    if (o == ScrollBox->viewport() && e->type() == QEvent::Wheel) {
        QScrollBar* sb = ScrollBox->verticalScrollBar();
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        // One usual wheel notch is 120 units and moves the page by 12: turning down from position
        // 100 gives 100 + 12 = 112. The clamp keeps the result between the top and the end of the
        // page.
        sb->setValue(std::clamp(sb->value() - delta / 10, 0, sb->maximum()));
        return true;
    }
    return TStammDlg::eventFilter(o, e);
}

// Transfers the two period dates from their fields into the house row, whatever the binder has
// already taken over, and stops at the first one that is no valid date. An empty field becomes
// NULL, which OKBtnClick then reports as an incomplete period.
bool THStammDlg::mEingabenUebernehmen() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    if (o.State() == TDataSetState::Browse) o.Edit();
    for (QLineEdit* e : {DBEditBKVON, DBEditBKBIS}) {
        const QString spalte = e->objectName().mid(6);
        try {
            if (e->text().trimmed().isEmpty())
                o.FieldByName(spalte).Clear();
            else
                o.FieldByName(spalte).SetAsString(e->text());
        } catch (const EDatabaseError& err) {
            // The user may be on the "Texte" tab, so the page with the date field comes to the
            // front before the hint points to it.
            PageControl1->setCurrentWidget(ScrollBox);
            mHinweis(mDBFehlerText(err), e);
            return false;
        }
    }
    return true;
}

// Checks the input in sequence and stops at the first problem with a hint at the field, then hands
// over to mSpeichern. False means nothing was saved and the dialog has to stay open;
// OKCloseBtnClick depends on that.
bool THStammDlg::OKBtnClick() {
    if (!mEingabenUebernehmen()) return false;
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    // Fields holding just blanks count as empty.
    if (DBEditOBEZ->text().trimmed().isEmpty() || DBEditOSTRASSE->text().trimmed().isEmpty() ||
        DBEditOPLZORT->text().trimmed().isEmpty()) {
        PageControl1->setCurrentWidget(ScrollBox);
        mHinweis(QStringLiteral("Bitte Hausbezeichnung, Straße und Ort eingeben."), DBEditOBEZ);
        return false;
    }
    TField& von = o.FieldByName(QStringLiteral("BKVON"));
    TField& bis = o.FieldByName(QStringLiteral("BKBIS"));
    if (von.IsNull() || bis.IsNull()) {
        mHinweis(QStringLiteral("Bitte Betriebs-Abrechnungszeiträume vollständig eingeben."),
                 von.IsNull() ? DBEditBKVON : DBEditBKBIS);
        return false;
    }
    // Equal dates pass, so a period of a single day is accepted.
    if (von.AsDate() > bis.AsDate()) {
        PageControl1->setCurrentWidget(ScrollBox);
        mHinweis(QStringLiteral("Ungültiger Zeitraum eingegeben (\"Vom:\" größer als \"Bis zum:\")."),
                 DBEditBKVON);
        return false;
    }
    if (o.FieldByName(QStringLiteral("VERWNR")).IsNull() ||
        o.FieldByName(QStringLiteral("VERWNR")).AsInteger() <= 0) {
        mHinweis(QStringLiteral("Bitte den Verwalter des Objekts auswählen."), VerwAuswahlBitBtn);
        return false;
    }
    // Asked for a new house that has not been saved yet, as soon as one of the three bank fields
    // is empty. Yes leads to a save that also creates an empty bank link; otherwise the dialog
    // stays open.
    if (bNeu && (DBEditINHABER->text().isEmpty() || DBEditIBAN->text().isEmpty() ||
                 DBEditBEZEICHNUNG->text().isEmpty())) {
        const int a =
            Vars->MyMessageDlg(QStringLiteral("Sie haben keine Bankverbindung für das Objekt "
                                              "eingegeben,\r\nmöchten Sie das Objekt ohne Bank "
                                              "abspeichern?"),
                               TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0);
        if (a != mrYes) {
            DBEditINHABER->setFocus();
            setResult(mrNone);
            return false;
        }
        return mSpeichern(true);
    }
    return mSpeichern();
}

// Writes the house and cost rows and commits. Everything up to the commit runs under a savepoint,
// so a database error takes back this save alone and keeps what the dialog had posted earlier in
// the transaction. The row states and the saved globals are then put back, so the user can correct
// the input and save again.
bool THStammDlg::mSpeichern(bool bLeereBank) {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    TIBDataSet& k = DM_2->KontenIBDataSet;
    auto setze = [&o](const char* f, const QString& v) {
        o.FieldByName(QString::fromLatin1(f)).SetAsString(v);
    };
    const int nr = iONr;
    TSicherungspunkt punkt(QStringLiteral("HAUS_SPEICHERN"));
    // What the save changes besides the database, set again when it fails.
    const int altAnz = Vars->iAnzObj, altObj = Vars->iAktObj, altBank = Vars->iAktBank;
    const bool altOk = Vars->bOk;
    // The house row and the cost rows as they are before the save, for a save that fails.
    const TDataSet::TStand standO = o.Stand(), standK = k.Stand();
    try {
        punkt.Setzen();
        if (bLeereBank) {
            // Saved with the house or not at all: a failure keeps the dialog open with the input.
            QString sGrund;
            // The failure is thrown as a database error so that it takes the same path as a failed
            // post: rollback, restored state and one message.
            if (!mLeereBankNeu(0, iNeuNr_lokal, sGrund))
                throw EDatabaseError(
                    QStringLiteral("Die leere Bankverbindung konnte nicht angelegt werden.\r\n\r\n") +
                    sGrund);
            mHausBankOeffnen();
        }
        // The number is padded to three digits, so house 7 starts with "007". Name and street are
        // filled in by one call with two arguments, so a "%3" typed in the name is not taken for a
        // placeholder.
        Vars->sHausName = QStringLiteral("%1  %2, %3")
                              .arg(nr, 3, 10, QLatin1Char('0'))
                              .arg(o.FieldByName(QStringLiteral("OBEZ")).AsString(),
                                   o.FieldByName(QStringLiteral("OSTRASSE")).AsString());
        TIBDataSet& v = Main_DM->VerwalterIBDataSet;
        Vars->sVerwName =
            v.Active() && !v.IsEmpty() ? v.FieldByName(QStringLiteral("VERWNAME")).AsString() : QString();
        if (o.State() == TDataSetState::Browse) o.Edit();
        o.FieldByName(QStringLiteral("BSONST")).SetAsInteger(0);
        iObjektArt = TObjektArt::Mietshaus;
        // Just noted while writing; the message comes after the commit, so a failed save does not
        // claim that the sample data were restored.
        bool musterMeldung = false;
        if (nr == 997) {
            const std::pair<const char*, QString> muster[] = {{"OBEZ", QStringLiteral("Muster-Mietshaus")},
                                                              {"OSTRASSE", QStringLiteral("Veilchenstr. 10")},
                                                              {"OPLZORT", QStringLiteral("80200 München")}};
            // House 997 keeps fixed texts. A differing value is overwritten in the row before the
            // post, whatever the user typed.
            for (const auto& [f, wert] : muster)
                if (o.FieldByName(QString::fromLatin1(f)).AsString() != wert) {
                    setze(f, wert);
                    musterMeldung = true;
                }
        }
        // The heating columns up to HFREI20 get the same values at each save, so anything a copied
        // or older house held in them is replaced.
        setze("HEIZEXTERN", QStringLiteral("J"));
        setze("FERNWAERME", QStringLiteral("N"));
        o.FieldByName(QStringLiteral("BRENNSTOFFART")).SetAsInteger(0);
        setze("HEIZEINH", QStringLiteral("Liter"));
        o.FieldByName(QStringLiteral("EXTHEIZART")).SetAsInteger(11);
        for (int i = 1; i <= 20; ++i)
            o.FieldByName(QStringLiteral("HFREI%1").arg(i)).SetAsString(QStringLiteral("Frei"));
        // Only NULL becomes -1; a number already stored is kept.
        for (const char* f : {"EIGNR", "EIGNR2", "EIGNR3"})
            if (o.FieldByName(QString::fromLatin1(f)).IsNull())
                o.FieldByName(QString::fromLatin1(f)).SetAsInteger(-1);
        // A status of 6 falls back to 2 when name, street or town differs from the values read on
        // opening or stored by the last save. Other statuses are left untouched.
        if (o.FieldByName(QStringLiteral("CPSTATUS")).AsInteger() == 6 &&
            (o.FieldByName(QStringLiteral("OSTRASSE")).AsString() != sWarStr ||
             o.FieldByName(QStringLiteral("OBEZ")).AsString() != sWarBez ||
             o.FieldByName(QStringLiteral("OPLZORT")).AsString() != sWarPLZOrt))
            o.FieldByName(QStringLiteral("CPSTATUS")).SetAsInteger(2);
        o.FieldByName(QStringLiteral("INKLGEW")).SetAsInteger(InklGewCBox->isChecked() ? 1 : 0);
        // Saved once: no longer a house being made.
        o.FieldByName(QStringLiteral("IN_ANLAGE")).Clear();
        o.Post();
        // The house is counted at its first successful save. Both flags are cleared further down,
        // so a second save in the same dialog does not raise iAnzObj again.
        if (bNeu || bKopieren) {
            Vars->iAnzObj += 1;
            Vars->iAktObj = iNeuNr_lokal;
        }
        Vars->bOk = true;
        Vars->SetKontenKKSTNR(Vars->iAktObj);
        // A cost row still in edit is posted first, then the marked rows are tried again. If
        // another user still holds one of them, the exception fails the whole save and not just
        // that row.
        if (k.State() == TDataSetState::Edit || k.State() == TDataSetState::Insert) k.Post();
        k.VorgemerktePosten();
        Main_DM->mSpeichern();
        punkt.Vergessen();
        if (musterMeldung)
            Vars->MyMessageDlg(
                QStringLiteral("Das Haus 997 ist Musterhaus. Die Bezeichnung, Straße und PLZ Ort "
                               "kann nicht geändert werden. Die ursprünglichen Daten wurden "
                               "wiederhergestellt."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    } catch (const EDatabaseError& e) {
        // The rollback comes before the datasets get their states back, because those states
        // describe edits that are pending against the database as it was before the save.
        punkt.Zurueck();
        Vars->iAnzObj = altAnz;
        Vars->iAktObj = altObj;
        Vars->iAktBank = altBank;
        Vars->bOk = altOk;
        // What the rollback undid is pending again, for the next save.
        o.StandZurueck(standO);
        k.StandZurueck(standK);
        // The house row has to be editable again, as it was before the attempt, so that further
        // typing reaches it.
        if (o.Active() && o.State() == TDataSetState::Browse) o.Edit();
        // The query reads Vars->iAktBank, so this must follow the restoring of that global; it
        // removes the rolled-back empty bank from the display.
        if (bLeereBank) mHausBankOeffnen();
        const bool bKonflikt = mDBKonflikt(e);
        Vars->MyMessageDlg(QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\n\r\n") +
                               (bKonflikt ? mDBKonfliktText(e) : mDBFehlerText(e)),
                           bKonflikt ? TMsgDlgType::mtWarning : TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        setResult(mrNone);
        return false;
    }
    if (bNeu) bNeuSaved = true;
    // From here on mFormClose no longer deletes the house, even if the user abandons later
    // changes.
    bNeu = bKopieren = false;
    bBearbeiten = true;
    bKostenMod = false;
    // The saved address becomes the new reference for the CPSTATUS comparison of the next save.
    sWarBez = o.FieldByName(QStringLiteral("OBEZ")).AsString();
    sWarStr = o.FieldByName(QStringLiteral("OSTRASSE")).AsString();
    sWarPLZOrt = o.FieldByName(QStringLiteral("OPLZORT")).AsString();
    // Further input goes to the row again.
    o.Edit();
    // New reference for mGeaendert; without it the values just saved would still count as unsaved
    // input.
    m_hausStand = mHausStand();
    HausBinder.Load();
    mHalbenFiltern();
    mSummenBerechnen();
    return true;
}

// Closes with mrCancel even after a successful save, so this result does not signal success to a
// caller; mSpeichern records it in Vars->bOk.
void THStammDlg::OKCloseBtnClick() {
    if (OKBtnClick()) mSchliessen(mrCancel);
}

// Lets the user pick a bank for the house. A bank already linked to the house brings its booking
// account along. For another one, an account and a link are inserted and committed at once,
// independently of the dialog's own save. Afterwards the house row gets Vars->iAktBank and the
// display is read again.
void THStammDlg::cxButton1Click() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    iAltBank = Vars->iAktBank;
    iAltKNR = Vars->iKNR;
    // What the commit of a new booking account stored, for a later failure to say so.
    QString sGespeichert;
    {
        TBankListDlg dlg(this);
        // The global pointer is valid while the dialog runs; it is cleared right after exec
        // because dlg is a local object.
        BankListDlg = &dlg;
        dlg.bUebNeu = false;
        dlg.sBLZUeb = QStringLiteral("0");
        dlg.iNeuBankNr = Vars->iAktBank;
        dlg.OKBtn->setText(QStringLiteral("&Auswahl"));
        if (v.Active() && !v.IsEmpty())
            Vars->sVerwName = v.FieldByName(QStringLiteral("VERWNAME")).AsString();
        const int r = dlg.exec();
        BankListDlg = nullptr;
        if (r == mrOk) {
            if (dlg.iNeuBankNr == -1) {
                Vars->MyMessageDlg(QStringLiteral("Kein Bestandskonto ausgewählt."),
                                   TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            } else {
                const int bankNr = dlg.iNeuBankNr;
                TIBQuery& hb = Main_DM->HausBankIBQuery;
                // Looks for an existing link of exactly this house and bank. If there is one, its
                // account number is reused and nothing is inserted.
                hb.Close();
                hb.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
                hb.ParamByName(QStringLiteral("INR")).SetAsInteger(bankNr);
                hb.Open();
                if (!hb.IsEmpty()) {
                    Vars->iAktBank = hb.FieldByName(QStringLiteral("BANKNR")).AsInteger();
                    Vars->iKNR = hb.FieldByName(QStringLiteral("KNR")).AsInteger();
                } else if (const int knr = Vars->mGetNewObjBankKNR(iONr, 0); knr > 0) {
                    try {
                        // A failure takes back only the bank's two rows; once they are in, the commit
                        // below stores them together with everything the dialog posted before.
                        TTransaktion konto(Main_DM->IBTransaction1, TTransaktion::Schritt);
                        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
                        q.SetSQL(QStringLiteral("select KURZBEZ, IBAN, ART from BANKEN where NR = :NR"));
                        q.ParamByName(QStringLiteral("NR")).SetAsInteger(bankNr);
                        q.Open();
                        const QString kurz = q.FieldByName(QStringLiteral("KURZBEZ")).AsString();
                        const QString iban = q.FieldByName(QStringLiteral("IBAN")).AsString();
                        const int art = q.FieldByName(QStringLiteral("ART")).AsInteger();
                        q.Close();
                        TIBSQL& s = Main_DM->TempIBSQL;
                        s.Close();
                        // KKLASSE 20 and EA 4 keep this account out of kKostenSql, which asks for
                        // 1 in both, so it does not appear among the costs.
                        s.SetSQL(QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, "
                                                "KNRSTR, KKLASSE, EA, NEUTRAL, "
                                                "BANKNR, KBEW, BEW) values (:ONR, :KNR, :KBEZ, 'N', 3, "
                                                ":KNRSTR, 20, 4, 0, :BANKNR, "
                                                "null, 1)"));
                        s.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
                        s.ParamByName(QStringLiteral("KNR")).SetAsInteger(knr);
                        // A bank with ART other than 0 is named "Kasse (...)" without an IBAN;
                        // otherwise the name holds the short name and the IBAN. The message after
                        // the commit builds the same text again, so both places have to change
                        // together.
                        s.ParamByName(QStringLiteral("KBEZ"))
                            .SetAsString(art != 0 ? QStringLiteral("Kasse (%1)").arg(kurz)
                                                  : QStringLiteral("Bank (%1, IBAN: %2)").arg(kurz, iban));
                        s.ParamByName(QStringLiteral("KNRSTR")).SetAsString(kurz);
                        s.ParamByName(QStringLiteral("BANKNR")).SetAsInteger(bankNr);
                        s.ExecQuery();
                        s.Close();
                        // The link needs the account number inserted just before. Both inserts
                        // belong to the step konto, so an account without its link can't remain.
                        s.SetSQL(QStringLiteral(
                            "insert into OBJBANKEN (ONR, BANKNR, KNR) values (:ONR, :BANKNR, :KNR)"));
                        s.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
                        s.ParamByName(QStringLiteral("BANKNR")).SetAsInteger(bankNr);
                        s.ParamByName(QStringLiteral("KNR")).SetAsInteger(knr);
                        s.ExecQuery();
                        s.Close();
                        konto.Commit();
                        // Both values are read before the commit and describe what it will
                        // include: cost changes posted so far, and marked ones that are still held
                        // back.
                        const bool bKosten = bKostenMod;
                        const bool bGesperrt = DM_2->KontenIBDataSet.HatVorgemerkte();
                        // Commits the shared transaction, not just the two new rows. Cost changes
                        // posted earlier become permanent too, and a later "Abbruch" can't roll
                        // them back; sGespeichert exists to tell the user so.
                        Main_DM->mSpeichern();
                        // Set after the commit succeeded. On a failure the globals still name the
                        // former bank, and the code below then writes that one into the house row.
                        Vars->iAktBank = bankNr;
                        Vars->iKNR = knr;
                        sGespeichert = mBankKontoGespeichertText(
                            kurz, knr,
                            art != 0 ? QStringLiteral("Kasse (%1)").arg(kurz)
                                     : QStringLiteral("Bank (%1, IBAN: %2)").arg(kurz, iban),
                            bKosten, bGesperrt);
                    } catch (const EDatabaseError& e) {
                        // A duplicate number has two causes with different advice. If the query
                        // finds the account, it is already stored; if it finds nothing although
                        // the insert was refused, another transaction holds it uncommitted and
                        // waiting helps.
                        if (mDBUrsache(e) == TDBUrsache::Doppelt) {
                            mServiceLogAusnahme(QStringLiteral("Bankverbindung zuordnen"));
                            // Not visible here: another PC's account of that number is not yet stored.
                            TIBQuery k(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
                            k.SetSQL(QStringLiteral("select 1 from KONTEN where ONR = :ONR and KNR = :KNR"));
                            k.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
                            k.ParamByName(QStringLiteral("KNR")).SetAsInteger(knr);
                            k.Open();
                            const bool bAnderer = k.Eof();
                            k.Close();
                            Vars->MyMessageDlg(
                                bAnderer
                                    ? QStringLiteral(
                                          "Die Kontonummer %1, die Tarvion für diese Bankverbindung "
                                          "vorsieht, belegt gerade ein anderer Arbeitsplatz mit einem noch "
                                          "nicht gespeicherten Konto. Bitte warten Sie, bis dort gespeichert "
                                          "ist, und klicken Sie dann erneut auf „Auswählen“.")
                                          .arg(knr)
                                    : QStringLiteral("Konto %1 ist bereits vorhanden. Bitte eine "
                                                     "andere Kontonummer eingeben.")
                                          .arg(knr),
                                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
                        } else {
                            Vars->MyMessageDlg(
                                QStringLiteral("Das Konto %1 der Bankverbindung konnte nicht angelegt "
                                               "werden.\r\n\r\n")
                                        .arg(knr) +
                                    (mDBKonflikt(e) ? mDBKonfliktText(e) : mDBFehlerText(e)),
                                mDBKonflikt(e) ? TMsgDlgType::mtWarning : TMsgDlgType::mtError,
                                {TMsgDlgBtn::mbOK}, 0);
                        }
                    }
                }
            }
        }
    }
    // The bank number is posted at once and not left for the save, so a refusal shows here, where
    // the message can still say what was already stored. Edit then reopens the row for further
    // input.
    try {
        if (o.State() == TDataSetState::Browse) o.Edit();
        o.FieldByName(QStringLiteral("LEVBANKNR2")).SetAsInteger(Vars->iAktBank);
        o.FieldByName(QStringLiteral("LEVBANKNR")).SetAsInteger(Vars->iAktBank);
        o.Post();
        o.Edit();
    } catch (const EDatabaseError& e) {
        // After a refusal the row must be in edit state again; the chosen number and the other
        // input wait there for the next save.
        if (o.State() == TDataSetState::Browse) o.Edit();
        if (!sGespeichert.isEmpty())
            Vars->MyMessageDlg(sGespeichert + mBankNichtEingetragenText(e, bNeu || bKopieren),
                               mDBKonflikt(e) ? TMsgDlgType::mtWarning : TMsgDlgType::mtError,
                               {TMsgDlgBtn::mbOK}, 0);
        else
            Vars->MyMessageDlg(mDBFehlerText(e), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    mHausBankOeffnen();
}

// Opens the landlord of the house for editing, or creates one if the house has none. The house row
// takes the new number after mrOk, so an abandoned dialog leaves no reference to a missing
// landlord.
void THStammDlg::VerwAuswahlBitBtnClick() {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    if (!v.Active()) return;
    // A house without a landlord gets a new one of its own, filled in the dialog.
    const bool bNeuerVerwalter = v.IsEmpty();
    int iNr = 0;
    if (bNeuerVerwalter) {
        iNr = Main_DM->mGetGenValue(QStringLiteral("VERWALTER_NR_GEN"), 1);
        v.Append();
        v.FieldByName(QStringLiteral("NR")).SetAsInteger(iNr);
        v.FieldByName(QStringLiteral("ALLEOBJEKTEZEIGEN")).SetAsInteger(0);
        v.FieldByName(QStringLiteral("BGRUPPE_NR")).SetAsInteger(0);
    } else {
        v.Edit();
    }
    int r = mrCancel;
    {
        TVerwDatenDlg dlg(this);
        r = dlg.exec();
    }
    // What the dialog has not posted is dropped here, including the row appended above. A landlord
    // therefore stays only if the dialog itself posted it.
    if (v.State() != TDataSetState::Browse) v.Cancel();
    if (bNeuerVerwalter && r == mrOk) {
        if (o.State() == TDataSetState::Browse) o.Edit();
        // Must come before mVerwalterOeffnen, which reads VERWNR from the house row to find the
        // landlord to show.
        o.FieldByName(QStringLiteral("VERWNR")).SetAsInteger(iNr);
        Vars->iAktVerw = iNr;
        mVerwalterOeffnen(false);
        return;
    }
    VerwBinder.Load();
}

// Assigns the house to another existing landlord. The landlord dataset is opened with all rows for
// the choice and is narrowed again at the end in either case, so a cancelled choice also returns
// to the house's own landlord.
void THStammDlg::cxButtonVerwNeuZuordnenClick() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    mVerwalterOeffnen(true);
    {
        TVerwListDlg dlg(this);
        dlg.liVerwNr = o.FieldByName(QStringLiteral("VERWNR")).AsInteger();
        dlg.OKBtn->setText(QStringLiteral("&Auswahl"));
        dlg.dxBarLargeButtonCancel->show();
        iAltVerw = dlg.liVerwNr;
        if (dlg.exec() == mrOk) {
            if (o.State() == TDataSetState::Browse) o.Edit();
            if (dlg.liVerwNr != iAltVerw) {
                o.FieldByName(QStringLiteral("VERWNR")).SetAsInteger(dlg.liVerwNr);
                GroupBoxVermieter->setTitle(QStringLiteral("Vermieter: "));
            }
            TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
            q.SetSQL(QStringLiteral("select USTID, FINANZAMT, STEUERNUMMER from VERWALTER where NR = :NR"));
            q.ParamByName(QStringLiteral("NR")).SetAsInteger(dlg.liVerwNr);
            q.Open();
            if (!q.IsEmpty())
                for (const char* f : {"USTID", "FINANZAMT", "STEUERNUMMER"}) {
                    TField& h = o.FieldByName(QString::fromLatin1(f));
                    // Just the tax fields left blank in the house are taken from the landlord: a
                    // house with its own USTID keeps it, while an empty FINANZAMT is filled.
                    if (h.AsString().trimmed().isEmpty())
                        h.Assign(q.FieldByName(QString::fromLatin1(f)).value());
                }
            q.Close();
            Vars->iAktVerw = dlg.liVerwNr;
        }
    }
    mVerwalterOeffnen(false);
}

// Takes each field of the house row as text, in column order. mGeaendert compares two such lists,
// so a new column is covered without any change here; a closed dataset gives an empty list.
QStringList THStammDlg::mHausStand() {
    QStringList s;
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    if (o.Active())
        for (int i = 0; i < o.FieldCount(); ++i)
            s << o.Fields(i).AsString();
    return s;
}

// Gathers the places where unsaved work can sit: the house row, input the binder has not passed
// on, posted or marked cost changes, a cost row in edit, and the check box, which reaches the row
// at the save.
bool THStammDlg::mGeaendert() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    TIBDataSet& k = DM_2->KontenIBDataSet;
    // Against the row as shown or last saved: a new house's proposed period, set before it is shown, is
    // no input of the user.
    if (mHausStand() != m_hausStand) return true;
    if (HausBinder.HatOffene() || bKostenMod || k.HatVorgemerkte()) return true;
    if (k.State() == TDataSetState::Edit || k.State() == TDataSetState::Insert) return true;
    return o.Active() && !o.IsEmpty() &&
           InklGewCBox->isChecked() != (o.FieldByName(QStringLiteral("INKLGEW")).AsInteger() == 1);
}

void THStammDlg::mEscape() {
    // The callback offers saving as an alternative to losing the input; it runs the same checks as
    // the button and leaves the dialog open when one of them fails.
    mEscMitFrage(mGeaendert(), [this] { OKCloseBtnClick(); });
}

void THStammDlg::closeEvent(QCloseEvent* e) {
    // The window's close box throws the unsaved work away.
    if (e->spontaneous()) Vars->bAbbruch = true;
    TStammDlg::closeEvent(e);
}

// The clean-up runs before the base class ends the dialog and just once, even if done is called
// again; a second run would act on datasets already closed and flags already reset.
void THStammDlg::done(int r) {
    if (!m_geschlossen) {
        m_geschlossen = true;
        mFormClose();
    }
    TStammDlg::done(r);
}

// Ends the work with the house. Unsaved changes are rolled back, an unsaved new house is deleted,
// and the shared datasets are closed with their usual statements for the next user. The closing
// part also runs after a database error, which is reported and not passed on.
void THStammDlg::mFormClose() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    // A row only put into edit state for the edits holds no change.
    if (o.State() == TDataSetState::Edit && !o.Modified()) o.Cancel();
    const bool modified = Vars->DataIsModified() || bKostenMod;
    bBearbeiten = modified;
    const bool abbruch = Vars->bAbbruch || ((bNeu || bKopieren || modified) && !bNeuSaved);
    TIBTransaction& t = Main_DM->IBTransaction1;
    try {
        if (abbruch) {
            if (t.InTransaction()) {
                // Open edits are cancelled before the rollback, so that no dataset keeps a pending
                // row from the abandoned work.
                Main_DM->BewAdrIBDataSet.Cancel();
                DM_2->KontenIBDataSet.Cancel();
                o.Cancel();
                Main_DM->mVerwerfen();
            }
            if (bNeu || bKopieren) {
                // The house and the addresses of its copy go as one unit.
                TTransaktion loeschen(t);
                // The house row is closed before it is deleted. The rollback alone does not
                // suffice here, because cxButton1Click may already have committed parts of the new
                // house.
                o.Close();
                Vars->mHausMitAdressenLoeschen(iONr);
                loeschen.Commit();
                // The deleted house must not stay the current one, so the program returns to the
                // house that was open before.
                Vars->bOk = false;
                Vars->iAktObj = iAltOnr;
            } else if (modified) {
                Vars->bOk = false;
                Vars->iAktVerw = iAltVerw;
                Vars->iAktBank = iAltBank;
                Vars->iKNR = iAltKNR;
            }
        }
    } catch (const EDatabaseError& e) {
        Vars->MyMessageDlg(QStringLiteral("Das Haus konnte nicht verworfen werden.\r\n\r\n") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    Main_DM->VerwalterIBDataSet.Close();
    // The dialog ran this dataset with its own statements; the next opening gets the whole list by
    // name again.
    Main_DM->VerwalterIBDataSet.SetSelectSQL(QStringLiteral("select * from verwalter order by verwname"));
    U1_DM->FotosIBDataSet.Close();
    Main_DM->VorauszIBDataSet.Close();
    Main_DM->HausBankIBQuery.Close();
    U2_DM->VerwVergIBDataSet.Close();
    if (o.State() != TDataSetState::Browse && o.State() != TDataSetState::Inactive) o.Cancel();
    o.Close();
    // Undoes the statement mHausZeileOeffnen may have put in, so other users of the shared dataset
    // find the original one.
    o.SetSelectSQL(m_objSql);
    DM_2->KontenIBDataSet.Close();
    DM_2->BUschluIBDataSet.Close();
    // The flag is global; left set, it would make the next house dialog discard its work on
    // closing.
    Vars->bAbbruch = false;
}
