/*
 * Edits the residents of one house: address, tenancy period, key shares, advance payments, direct
 * and wage costs and meter readings, with the resident list beside the page. Binders tie most
 * fields to the shared datasets, while the cost rows live in memory tables that are filled from
 * the share row and written back by the save. Loading ends with a snapshot of the inputs, and
 * later comparisons with it tell whether something is unsaved. Choosing another resident saves the
 * one being left first. A tenant change runs under a temporary account number until a save gives
 * the new tenant the unit's own number or a discard rolls everything back.
 */
#include "masterdata/mBewedit.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/uDBFehler.h"
#include "masterdata/Eanzpers.h"
#include "masterdata/mKostenAusnahmen.h"
#include "masterdata/mLohnKosten.h"
#include "platform/db/TTransaktion.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/numedit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Default names of the five wage cost rows, joined the way LKBEZ stores them: mLohnkostenLaden
// splits the text at the semicolons. A new unit gets this text, and so does the new tenant's share
// row in a tenant change.
const QString kLohnNamen = QStringLiteral("Lohnkosten1;Lohnkosten2;Lohnkosten3;Lohnkosten4;Lohnkosten5");
// Account number the new tenant carries while a tenant change is unsaved. Accounts are built as
// 100000 + unit * 100, so unit 1 starts at 100100 and 100099 lies below the numbers of units
// counted from 1. mWechselKontoFestschreiben swaps it for the unit's real number before the
// commit.
constexpr int kWechselKNR = 100099;

TIBDataSet& adr() {
    return Main_DM->BewAdrIBDataSet;
}
TIBDataSet& bew() {
    return Main_DM->BewohnerIBDataSet;
}
TIBDataSet& whg() {
    return Main_DM->WohnungIBDataSet;
}
TIBDataSet& ant() {
    return Main_DM->AnteileIBDataSet;
}
// Both states mean pending input. The helpers below rest on this test, so they can be called on a
// dataset that is closed or just browsing and then do nothing.
bool bearbeitet(const TDataSet& ds) {
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}
void verwerfen(TDataSet& ds) {
    if (bearbeitet(ds)) ds.Cancel();
}
void posten(TDataSet& ds) {
    if (bearbeitet(ds)) ds.Post();
}
QString datumText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
// Removes leading and trailing blanks and control characters.
QString getrimmt(const QString& s) {
    // The text kept is the half-open range from a to b. For a text of blanks alone a runs up to b,
    // the second loop does not start and the result is empty.
    int a = 0, b = s.size();
    while (a < b && (s[a].isSpace() || s[a].category() == QChar::Other_Control))
        ++a;
    while (b > a && (s[b - 1].isSpace() || s[b - 1].category() == QChar::Other_Control))
        --b;
    return s.mid(a, b - a);
}
// Runs one statement on the shared Temp2IBSQL; params fills in the parameters after the SQL text
// is set. The callback must not call ausfuehren itself, since that would replace the statement
// being prepared. Nothing is committed or caught here: an exception goes to the caller, whose
// savepoint, step or rollback takes the rows back.
void ausfuehren(const QString& sql, const std::function<void(TIBSQL&)>& params) {
    TIBSQL& q = Main_DM->Temp2IBSQL;
    q.Close();
    q.SetSQL(sql);
    params(q);
    q.ExecQuery();
    q.Close();
}
QString euro(TDataSet& d, const char* f) {
    return d.FieldByName(QString::fromLatin1(f)).AsCurrency().ToString(2) + QStringLiteral(" €");
}
QString stand(TDataSet& d, const char* f) {
    return FormatFloat(QStringLiteral(",0.000;-,0.000"), d.FieldByName(QString::fromLatin1(f)).AsFloat());
}

// The meter name is the meter's own: an edit of the cell renames it at once for every account.
class TZaehlerNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void(int row, const QString&)> OnName;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o,
                          const QModelIndex& i) const override {
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, o, i));
        if (e) e->setMaxLength(30);
        return e;
    }
    // The model is left out on purpose of the signature: the name belongs to the meter table and
    // not to the reading row, so the text goes to OnName, which updates the meter and reloads the
    // grid. Without a handler the edit has no effect.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (auto* e = qobject_cast<QLineEdit*>(editor); e && OnName) OnName(index.row(), e->text());
    }
};

// "Stand alt" and "Stand neu": an emptied cell is the reading 0; a negative reading is refused with a
// message and the cell keeps what it held.
class TZaehlerStandDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& index) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e) return;
        const QString t = e->text().trimmed();
        if (t.contains(QLatin1Char('-'))) {
            Vars->MyMessageDlg(QStringLiteral("„%1“ ist negativ. Ein Zählerstand ist 0 oder größer.").arg(t),
                               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        m->setData(index, t.isEmpty() ? QStringLiteral("0") : t, Qt::EditRole);
    }
};

// The resident's name cut so that name, blank and floor fit the account name.
QString nameNebenGeschoss(const QString& sName, const QString& sEBez) {
    // One character is kept free for the blank between name and floor. With a floor text of 5
    // characters the name may use kKontoBezLaenge - 6 characters, so a long name is shortened and
    // the floor stays complete.
    return sName.left(kKontoBezLaenge - 1 - sEBez.size());
}

} // namespace

// Builds the line under the advance payments. A date that cannot be read, or an end before the
// start, gives an empty text. For 1200 and 600 from 01.01.2024 to 31.12.2024 the sum is 1800, the
// period has 12 months and the line adds 150 per month.
QString mVZSummeText(double rBK, double rHK, const QDate& dtVon, const QDate& dtBis) {
    if (!dtVon.isValid() || !dtBis.isValid() || dtBis < dtVon) return QString();
    const double r = rBK + rHK;
    QString s = QStringLiteral("Vorauszahlungen im Zeitraum %1 – %2: %3 €")
                    .arg(datumText(dtVon), datumText(dtBis), FormatFloat(QStringLiteral(",0.00"), r));
    // Whole months: the amount per month beside the period's total.
    const int iMonate = (dtBis.year() - dtVon.year()) * 12 + dtBis.month() - dtVon.month() + 1;
    // The month part appears when the period starts on a first and the day after its end is a
    // first again, which covers months of any length. 15.03. to 14.05. fails the test, since a
    // monthly amount would not divide evenly there.
    if (dtVon.day() == 1 && dtBis.addDays(1).day() == 1)
        s += QStringLiteral(" (%1 %2, je Monat %3 €)")
                 .arg(iMonate)
                 .arg(iMonate == 1 ? QStringLiteral("Monat") : QStringLiteral("Monate"),
                      FormatFloat(QStringLiteral(",0.00"), r / iMonate));
    return s;
}

// Reads the dates from the edits and not from the dataset, so the line follows what is typed
// before it is stored. While a date is incomplete fromString gives an invalid date and the line is
// empty.
void TBewEditDlg::mVZSummeZeigen() {
    const QDate von = QDate::fromString(DBEditVBEGINN->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
    const QDate bis = QDate::fromString(DBEditVENDE->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
    LabelVZSumme->setText(mVZSummeText(DBEditZ3->Value(), DBEditZ4->Value(), von, bis));
}

// Joins name and floor for the account name, both trimmed: " Meier " and "EG" give "Meier EG", an
// empty name gives "Unbelegt EG". A result longer than kKontoBezLaenge is cut at the end, so here
// the floor is what gets shortened, unlike with nameNebenGeschoss.
QString mBewKontoName(const QString& sName, const QString& sEBez) {
    QString s = getrimmt(sName);
    if (s.isEmpty()) s = QStringLiteral("Unbelegt");
    s += QLatin1Char(' ') + getrimmt(sEBez);
    if (s.size() > kKontoBezLaenge) s = s.left(kKontoBezLaenge - 1);
    return s;
}

// Builds the page once; the values come later through mOpenBewEinhData. Binders and grids are
// given the datasets of Main_DM, DM_2 and U2_DM by address, so these modules must exist before the
// dialog is created and must outlive it.
TBewEditDlg::TBewEditDlg(QWidget* parent)
    : TStammDlg(parent), AdrBinder(&adr()), BewBinder(&bew()), WhgBinder(&whg()), AntBinder(&ant()) {
    setObjectName(QStringLiteral("BewEditDlg"));
    setWindowTitle(QStringLiteral("Stammdaten Mieter"));
    sIniName = QStringLiteral("Bew");
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), {}, [this] { OKBtnClick(); });
    OKCloseBtn =
        mBarKnopf("OKCloseBtn", QStringLiteral("Speichern und Schließen"), {}, [this] { OKCloseBtnClick(); });
    MieterLoeschenBtn =
        mBarKnopf("MieterLoeschenBtn", QStringLiteral("Löschen"), {}, [this] { MieterLoeschenBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    MieterNeuBtn =
        mBarKnopf("MieterNeuBtn", QStringLiteral("Miet&erwechsel"), {}, [this] { MieterNeuBtnClick(); });
    RueckgangBtn = mBarKnopf("RueckgangBtn", QStringLiteral("Mieterwechsel rückgängig"), {},
                             [this] { RueckgangBtnClick(); });
    PersZahlBtn =
        mBarKnopf("PersZahlBtn", QStringLiteral("&Personenzahl ändern"), {}, [this] { PersZahlBtnClick(); });
    AusnahmenBtn =
        mBarKnopf("AusnahmenBtn", QStringLiteral("Kosten Ausnahmen"), {}, [this] { AusnahmenBtnClick(); });
    dxBarLargeButton1 = mBarKnopf("dxBarLargeButton1", QStringLiteral("Lohnkosten"), {},
                                  [this] { dxBarLargeButton1Click(); });
    MieterdatenAusdruckBtn =
        mBarKnopf("MieterdatenAusdruckBtn", QStringLiteral("Mieterdaten Ausdruck"), {}, [] {});
    MieterdatenAusdruckBtn->hide();

    auto* teiler = new QSplitter(Qt::Horizontal, this);
    auto* gListe = new QGroupBox(QStringLiteral("Mieter Liste"), teiler);
    auto* ll = new QVBoxLayout(gListe);
    cxGridKtoAuswDBTableView2 = new TDBGrid(gListe);
    cxGridKtoAuswDBTableView2->setObjectName(QStringLiteral("cxGridKtoAuswDBTableView2"));
    cxGridKtoAuswDBTableView2->SetDataSet(
        &adr(),
        {{QStringLiteral("MIETERNR"), QStringLiteral("Mieter Nr.")},
         {QString(), QStringLiteral("Whg."),
          [this](TDataSet& d) { return m_ebez.value(d.FieldByName(QStringLiteral("BEWNR")).AsInteger()); }},
         {QStringLiteral("BANREDE"), QStringLiteral("Anrede")},
         {QStringLiteral("BVNAME"), QStringLiteral("Name")},
         {QStringLiteral("BNAME"), QStringLiteral("Name Mitbewohner")},
         {QStringLiteral("BEWNR"), QStringLiteral("BEWNR"), {}, false, false}});
    ll->addWidget(cxGridKtoAuswDBTableView2);
    teiler->addWidget(gListe);

    cxScrollBox1 = new QScrollArea(teiler);
    cxScrollBox1->setObjectName(QStringLiteral("cxScrollBox1"));
    cxScrollBox1->setWidgetResizable(true);
    cxScrollBox1->setFocusPolicy(Qt::NoFocus); // it scrolls to the field Tab moves to
    TabSheetMieter = new QWidget;
    TabSheetMieter->setObjectName(QStringLiteral("TabSheetMieter"));
    TabSheetMieter->setFocusPolicy(Qt::ClickFocus); // takes the focus from an editor, no Tab stop
    cxScrollBox1->setWidget(TabSheetMieter);
    // Wheel events reach the viewport and not the scroll area itself, so eventFilter has to watch
    // the viewport to set its own scrolling step.
    cxScrollBox1->viewport()->installEventFilter(this);
    teiler->addWidget(cxScrollBox1);
    teiler->setStretchFactor(1, 2);
    teiler->setSizes({420, 980});
    Inhalt->addWidget(teiler, 1);
    auto* seite = new QGridLayout(TabSheetMieter);

    auto zeile = [](QWidget* p, const char* name, int maxLen = 0) {
        auto* e = new QLineEdit(p);
        e->setObjectName(QString::fromLatin1(name));
        if (maxLen > 0) e->setMaxLength(maxLen);
        return e;
    };
    auto zahl = [](QWidget* p, const char* name, const QString& format = QString()) {
        auto* e = new TNumberEdit(p);
        e->setObjectName(QString::fromLatin1(name));
        if (!format.isEmpty()) e->SetDisplayFormat(format);
        return e;
    };
    const QString kBetrag = QStringLiteral(",0.00;-,0.00");

    // Resident and address.
    auto* gAdr = new QGroupBox(QStringLiteral("Mieter und Anschrift"), TabSheetMieter);
    auto* fa = new QFormLayout(gAdr);
    DBEditMIETERNR = zeile(gAdr, "DBEditMIETERNR");
    DBEditABRMIETERNR = zeile(gAdr, "DBEditABRMIETERNR");
    // Tab passes over the two resident numbers; a click, or setFocus as in FormShow for a new
    // resident, still reaches them.
    for (QLineEdit* e : {DBEditMIETERNR, DBEditABRMIETERNR})
        e->setFocusPolicy(Qt::ClickFocus);
    fa->addRow(QStringLiteral("Mieternummer:"), DBEditMIETERNR);
    fa->addRow(QStringLiteral("Mieternummer für Abrechnung:"), DBEditABRMIETERNR);
    IstLeerCBox = new QCheckBox(QStringLiteral("leer"), gAdr);
    IstLeerCBox->setObjectName(QStringLiteral("IstLeerCBox"));
    fa->addRow(QString(), IstLeerCBox);
    cxDBTextEdit14 = zeile(gAdr, "cxDBTextEdit14");
    DBEditBVNAME = zeile(gAdr, "DBEditBVNAME");
    DBEditBNAME = zeile(gAdr, "DBEditBNAME");
    DBEditBSTR = zeile(gAdr, "DBEditBSTR");
    DBEditBPLZORT = zeile(gAdr, "DBEditBPLZORT");
    DBEditBBRIEFANREDE_BK = zeile(gAdr, "DBEditBBRIEFANREDE_BK");
    fa->addRow(QStringLiteral("Anrede:"), cxDBTextEdit14);
    fa->addRow(QStringLiteral("Mieter Name 1:"), DBEditBVNAME);
    fa->addRow(QStringLiteral("Mieter Name 2:"), DBEditBNAME);
    fa->addRow(QStringLiteral("Straße:"), DBEditBSTR);
    fa->addRow(QStringLiteral("PLZ Ort:"), DBEditBPLZORT);
    fa->addRow(QStringLiteral("Briefanrede:"), DBEditBBRIEFANREDE_BK);
    AdrBinder.Bind(DBEditMIETERNR, QStringLiteral("MIETERNR"));
    AdrBinder.Bind(DBEditABRMIETERNR, QStringLiteral("ABRMIETERNR"));
    AdrBinder.Bind(cxDBTextEdit14, QStringLiteral("BANREDE"));
    // The field name is the object name without its first six characters: "DBEditBSTR" is bound to
    // BSTR. Renaming one of these widgets therefore changes the column it reads and writes.
    for (QLineEdit* e : {DBEditBVNAME, DBEditBNAME, DBEditBSTR, DBEditBPLZORT, DBEditBBRIEFANREDE_BK})
        AdrBinder.Bind(e, e->objectName().mid(6));
    seite->addWidget(gAdr, 0, 0, 2, 1);

    // Tenancy.
    auto* gZeit = new QGroupBox(QStringLiteral("Abrechnungszeitraum des Mieters:"), TabSheetMieter);
    auto* fz = new QGridLayout(gZeit);
    fz->addWidget(new QLabel(QStringLiteral("Betriebskosten-Abrechnungszeitraum (BK):"), gZeit), 0, 0, 1, 4);
    DBEditVBEGINN = zeile(gZeit, "DBEditVBEGINN", 10);
    DBEditVENDE = zeile(gZeit, "DBEditVENDE", 10);
    fz->addWidget(new QLabel(QStringLiteral("Vom:"), gZeit), 1, 0);
    fz->addWidget(DBEditVBEGINN, 1, 1);
    fz->addWidget(new QLabel(QStringLiteral("Bis zum:"), gZeit), 1, 2);
    fz->addWidget(DBEditVENDE, 1, 3);
    cxButtonZeitraumAusObjekt = new QToolButton(gZeit);
    cxButtonZeitraumAusObjekt->setObjectName(QStringLiteral("cxButtonZeitraumAusObjekt"));
    cxButtonZeitraumAusObjekt->setText(QStringLiteral("Aus Objektdaten"));
    fz->addWidget(cxButtonZeitraumAusObjekt, 2, 3);
    BewBinder.Bind(DBEditVBEGINN, QStringLiteral("VBEGINN"));
    BewBinder.Bind(DBEditVENDE, QStringLiteral("VENDE"));
    seite->addWidget(gZeit, 0, 1);

    auto* gSonst = new QWidget(TabSheetMieter);
    auto* fs = new QFormLayout(gSonst);
    UStEdit = zahl(gSonst, "UStEdit", QStringLiteral(",0.00 %;-,0.00 %"));
    DBEditRECHNRSTR = zeile(gSonst, "DBEditRECHNRSTR");
    fs->addRow(QStringLiteral("Umsatzsteuer:"), UStEdit);
    fs->addRow(QStringLiteral("Rechnungs-Nr.:"), DBEditRECHNRSTR);
    AdrBinder.Bind(DBEditRECHNRSTR, QStringLiteral("RECHNRSTR"));
    seite->addWidget(gSonst, 1, 1);

    auto* gText = new QGroupBox(QStringLiteral("Mitteilung an den Mieter (max. 500 Zeichen, Fliesstext)"),
                                TabSheetMieter);
    auto* tl = new QVBoxLayout(gText);
    DBMemoFLIESSTEXT = new QPlainTextEdit(gText);
    DBMemoFLIESSTEXT->setObjectName(QStringLiteral("DBMemoFLIESSTEXT"));
    tl->addWidget(DBMemoFLIESSTEXT);
    auto* gNotiz = new QGroupBox(QStringLiteral("Notiz"), TabSheetMieter);
    auto* nl = new QVBoxLayout(gNotiz);
    DBMemoNOTIZ = new QPlainTextEdit(gNotiz);
    DBMemoNOTIZ->setObjectName(QStringLiteral("DBMemoNOTIZ"));
    nl->addWidget(DBMemoNOTIZ);
    // setPlainText raises textChanged again, but the text then has 500 characters and the
    // condition fails, so the nested call ends at once.
    connect(DBMemoFLIESSTEXT, &QPlainTextEdit::textChanged, this, [this] {
        if (DBMemoFLIESSTEXT->toPlainText().size() > 500)
            DBMemoFLIESSTEXT->setPlainText(DBMemoFLIESSTEXT->toPlainText().left(500));
    });
    BewBinder.Bind(DBMemoFLIESSTEXT, QStringLiteral("FLIESSTEXT"));
    BewBinder.Bind(DBMemoNOTIZ, QStringLiteral("NOTIZ"));
    for (QPlainTextEdit* m : {DBMemoFLIESSTEXT, DBMemoNOTIZ}) {
        m->setMaximumHeight(80);
        m->setTabChangesFocus(true);
    }
    seite->addWidget(gText, 2, 0);
    seite->addWidget(gNotiz, 2, 1);

    // Unit and key shares.
    auto* gWhg =
        new QGroupBox(QStringLiteral("Angaben zur Wohnung und Verteilung von Nebenkosten"), TabSheetMieter);
    auto* fw = new QFormLayout(gWhg);
    DBEditEBEZ = zeile(gWhg, "DBEditEBEZ");
    DBEditEBEZ->setAlignment(Qt::AlignRight);
    WhgBinder.Bind(DBEditEBEZ, QStringLiteral("EBEZ"));
    fw->addRow(QStringLiteral("Geschosslage:"), DBEditEBEZ);
    DBEditS3 = zahl(gWhg, "DBEditS3");
    fw->addRow(QStringLiteral("Wohnfläche (m2):"), DBEditS3);
    auto* pers = new QHBoxLayout;
    // The number of persons has no binder. mOpenBewEinhData and PersZahlBtnClick write it from the
    // first row of the person records, and changes go through the separate dialog.
    DBEditANZ = zeile(gWhg, "DBEditANZ");
    DBEditANZ->setReadOnly(true);
    DBEditANZ->setFocusPolicy(Qt::ClickFocus); // changed through "ändern"
    PZahlBtn = new QToolButton(gWhg);
    PZahlBtn->setObjectName(QStringLiteral("PZahlBtn"));
    PZahlBtn->setText(QStringLiteral("ändern"));
    pers->addWidget(DBEditANZ);
    pers->addWidget(PZahlBtn);
    fw->addRow(QStringLiteral("Anzahl Personen:"), pers);
    LabelPersHinweis =
        new QLabel(QStringLiteral("In dieser Einheit gab es eine Änderung der Personenzahl."), gWhg);
    LabelPersHinweis->setObjectName(QStringLiteral("LabelPersHinweis"));
    LabelPersHinweis->setStyleSheet(QStringLiteral("color: red"));
    LabelPersHinweis->hide();
    fw->addRow(LabelPersHinweis);
    DBEditS4 = zahl(gWhg, "DBEditS4");
    fw->addRow(QStringLiteral("Anzahl Einheiten:"), DBEditS4);
    DBEditS8 = zahl(gWhg, "DBEditS8");
    LabelS8 = new QLabel(QStringLiteral("Anzahl Personen + Räume:"), gWhg);
    fw->addRow(LabelS8, DBEditS8);
    DBEditS5 = zahl(gWhg, "DBEditS5");
    DBEditS6 = zahl(gWhg, "DBEditS6");
    DBEditS30 = zahl(gWhg, "DBEditS30");
    fw->addRow(QStringLiteral("Anzahl Punkte:"), DBEditS5);
    fw->addRow(QStringLiteral("Prozentanteile:"), DBEditS6);
    fw->addRow(QStringLiteral("x Tage:"), DBEditS30);
    // The same naming rule as for the address: "DBEditS30" is bound to S30 of the share row.
    // mBewohnerSpeichern derives its field names from these object names as well.
    for (TNumberEdit* e : {DBEditS3, DBEditS4, DBEditS8, DBEditS5, DBEditS6, DBEditS30})
        AntBinder.Bind(e, e->objectName().mid(6));
    seite->addWidget(gWhg, 3, 0);

    // Advance payments, heating and direct costs.
    auto* gVz =
        new QGroupBox(QStringLiteral("Vorauszahlungen, Heizkosten und direkte Kosten"), TabSheetMieter);
    auto* fv = new QFormLayout(gVz);
    DBEditZ3 = zahl(gVz, "DBEditZ3", kBetrag);
    DBEditZ4 = zahl(gVz, "DBEditZ4", kBetrag);
    DBEditS9 = zahl(gVz, "DBEditS9", kBetrag);
    fv->addRow(QStringLiteral("Vorauszahlungen Betriebskosten (Summe des Zeitraums):"), DBEditZ3);
    fv->addRow(QStringLiteral("Vorauszahlungen Heizkosten (Summe des Zeitraums):"), DBEditZ4);
    LabelVZSumme = new QLabel(gVz);
    LabelVZSumme->setObjectName(QStringLiteral("LabelVZSumme"));
    LabelVZSumme->setWordWrap(true);
    fv->addRow(LabelVZSumme);
    fv->addRow(QStringLiteral("Heizkosten nach Abrechnung:"), DBEditS9);
    BewBinder.Bind(DBEditZ3, QStringLiteral("Z3"));
    BewBinder.Bind(DBEditZ4, QStringLiteral("Z4"));
    AntBinder.Bind(DBEditS9, QStringLiteral("S9"));
    // Areas, counts, shares and amounts paid or owed are never negative.
    for (TNumberEdit* e :
         {DBEditS3, DBEditS4, DBEditS8, DBEditS5, DBEditS6, DBEditS30, DBEditZ3, DBEditZ4, DBEditS9})
        e->SetMinimum(0);
    LabelNettoHinweis = new QLabel(
        QStringLiteral("Bei gewerblichen Mietern die Vorauszahlungen / Heizkosten immer Netto eingeben."),
        gVz);
    LabelNettoHinweis->setObjectName(QStringLiteral("LabelNettoHinweis"));
    LabelNettoHinweis->setStyleSheet(QStringLiteral("color: red"));
    LabelNettoHinweis->setWordWrap(true);
    LabelNettoHinweis->hide();
    fv->addRow(LabelNettoHinweis);
    fv->addRow(new QLabel(QStringLiteral("Direkte Kosten (Bezeichnung):"), gVz));
    cxGridDirKosten = new TDBGrid(gVz);
    cxGridDirKosten->setObjectName(QStringLiteral("cxGridDirKosten"));
    // The grid edits rows in memory. They reach the database through mKostenSpeichern, which maps
    // them back by the hidden KNR column, so that column has to stay in the list although it is
    // not shown.
    cxGridDirKosten->SetDataSet(&DM_2->dxMemDataDirKosten,
                                {{QStringLiteral("FName"), QStringLiteral("Bezeichnung"), {}, true},
                                 {QStringLiteral("SValueN"), QStringLiteral("Netto"),
                                  [](TDataSet& d) { return euro(d, "SValueN"); }, true},
                                 {QStringLiteral("SValueB"), QStringLiteral("Brutto"),
                                  [](TDataSet& d) { return euro(d, "SValueB"); }, true},
                                 {QStringLiteral("KNR"), QStringLiteral("Konto"), {}, false, false}});
    cxGridDirKosten->setMinimumHeight(200);
    FooterDirKosten = new QLabel(gVz);
    FooterDirKosten->setObjectName(QStringLiteral("FooterDirKosten"));
    FooterDirKosten->setAlignment(Qt::AlignRight);
    fv->addRow(cxGridDirKosten);
    fv->addRow(FooterDirKosten);
    seite->addWidget(gVz, 3, 1);

    // Intermediate meters.
    auto* gZ = new QGroupBox(QStringLiteral("Zwischenzähler Wasseruhren"), TabSheetMieter);
    auto* zl = new QVBoxLayout(gZ);
    cxGridZaehler = new TDBGrid(gZ);
    cxGridZaehler->setObjectName(QStringLiteral("cxGridZaehler"));
    cxGridZaehler->SetDataSet(&U2_DM->IBDataSetZaehlerstand,
                              {{QStringLiteral("ZNAME"), QStringLiteral("Zähler"), {}, true},
                               {QStringLiteral("ZANF"), QStringLiteral("Stand alt"),
                                [](TDataSet& d) { return stand(d, "ZANF"); }, true},
                               {QStringLiteral("ZENDE"), QStringLiteral("Stand neu"),
                                [](TDataSet& d) { return stand(d, "ZENDE"); }, true},
                               {QStringLiteral("ZVERBRAUCH"), QStringLiteral("Verbrauch"),
                                [](TDataSet& d) { return stand(d, "ZVERBRAUCH"); }},
                               {QStringLiteral("ID_ZAEHLER"), QStringLiteral("ID_ZAEHLER"), {}, false, false},
                               {QStringLiteral("ABLESEART"), QStringLiteral("ABLESEART"), {}, false, false},
                               {QStringLiteral("ZDANF"), QStringLiteral("ZDANF"), {}, false, false},
                               {QStringLiteral("ZDENDE"), QStringLiteral("ZDENDE"), {}, false, false}});
    cxGridZaehler->setMinimumHeight(240);
    auto* nameDelegate = new TZaehlerNameDelegate(cxGridZaehler);
    // Takes the meter's number from the hidden ID_ZAEHLER cell of the row and updates the meter
    // directly, without waiting for the save button. An empty name is stored as null. The
    // statement does not commit, so it stays part of the running transaction and a rollback takes
    // the new name back as well.
    nameDelegate->OnName = [this](int row, const QString& s) {
        const QVariant id = cxGridZaehler->Model()->ValueAt(row, QStringLiteral("ID_ZAEHLER"));
        ausfuehren(QStringLiteral("update zaehlerstamm set ZAEHLNAM = :IZNAM where id = :IID"),
                   [&](TIBSQL& q) {
                       if (s.isEmpty())
                           q.ParamByName(QStringLiteral("IZNAM")).Clear();
                       else
                           q.ParamByName(QStringLiteral("IZNAM")).SetAsString(s.left(30));
                       q.ParamByName(QStringLiteral("IID")).SetAsInteger(id.toInt());
                   });
        U2_DM->IBDataSetZaehlerStamm.Refresh();
        // The names are looked up when the rows are read; readings the database refused stay typed.
        if (!U2_DM->IBDataSetZaehlerstand.HatVorgemerkte()) U2_DM->IBDataSetZaehlerstand.Refresh();
        mZaehlerNamen();
    };
    // The column numbers refer to the list given to SetDataSet above: 0 is the name, 1 "Stand alt"
    // and 2 "Stand neu". Moving a column there requires moving the delegates too.
    cxGridZaehler->setItemDelegateForColumn(0, nameDelegate);
    for (int c : {1, 2})
        cxGridZaehler->setItemDelegateForColumn(c, new TZaehlerStandDelegate(cxGridZaehler));
    for (TDBGrid* g : {cxGridDirKosten, cxGridZaehler}) {
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
        g->setSelectionBehavior(QAbstractItemView::SelectItems);
        g->Model()->OnDBError = [](const EDatabaseError& e) { mDBFehlerZeigen(e); };
    }
    // The readings are typed in any order (a column at a time as well): the pairs are checked by the
    // save, not when a row is left.
    connect(cxGridZaehler->Model(), &QAbstractItemModel::dataChanged, this, [this] { mZaehlerSummen(); });
    connect(cxGridDirKosten->Model(), &QAbstractItemModel::dataChanged, this, [this] { mDirKostenSumme(); });
    zl->addWidget(cxGridZaehler);
    auto* zk = new QHBoxLayout;
    FooterZaehler = new QLabel(gZ);
    FooterZaehler->setObjectName(QStringLiteral("FooterZaehler"));
    ZaehlUmszBitBtn = new QToolButton(gZ);
    ZaehlUmszBitBtn->setObjectName(QStringLiteral("ZaehlUmszBitBtn"));
    ZaehlUmszBitBtn->setText(QStringLiteral("Stand neu wird alt"));
    ZaehlUmszBitBtn->setToolTip(QStringLiteral("Stand neu wird alt"));
    ZaehlDelBitBtn = new QToolButton(gZ);
    ZaehlDelBitBtn->setObjectName(QStringLiteral("ZaehlDelBitBtn"));
    ZaehlDelBitBtn->setText(QStringLiteral("Zählerstände löschen"));
    ZaehlDelBitBtn->setToolTip(QStringLiteral("Zählerstände löschen"));
    zk->addWidget(ZaehlUmszBitBtn);
    zk->addWidget(ZaehlDelBitBtn);
    zk->addStretch(1);
    zk->addWidget(FooterZaehler);
    zl->addLayout(zk);
    seite->addWidget(gZ, 4, 0, 1, 2);

    for (TDBBinder* b : {&AdrBinder, &BewBinder, &WhgBinder, &AntBinder}) {
        b->bAutoEdit = true;
        b->OnError = [](const QString& s) {
            Vars->MyMessageDlg(s, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        };
    }
    // textEdited is raised by typing and not by setText, so loading a long stored form of address
    // brings up no message. This is just a hint while typing; mAdressePruefen refuses the save
    // when the text has more than 20 characters.
    connect(cxDBTextEdit14, &QLineEdit::textEdited, this, [](const QString& s) {
        if (s.size() > 20)
            Vars->MyMessageDlg(
                QStringLiteral(
                    "Die eingegebene Anrede ist zu lang. Hier können Sie z.B. Frau, Herrn,\r\nFamilie, "
                    "Eheleute, Erbengemeinschaft, Mehrfamilienhaus oder ähnliches eintragen.\r\nFür die "
                    "Briefanrede gibt es das separate Feld \"Briefanrede\"."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    });
    // The total depends on four inputs. The amounts refresh it with each change of value, the
    // dates when editing of the field ends.
    for (TNumberEdit* e : {DBEditZ3, DBEditZ4})
        connect(e, &TNumberEdit::valueChanged, this, [this] { mVZSummeZeigen(); });
    for (QLineEdit* e : {DBEditVBEGINN, DBEditVENDE})
        connect(e, &QLineEdit::editingFinished, this, [this] { mVZSummeZeigen(); });
    connect(IstLeerCBox, &QCheckBox::toggled, this, [this](bool b) { mIstLeerGeaendert(b); });
    connect(PZahlBtn, &QToolButton::clicked, this, [this] { PersZahlBtnClick(); });
    connect(cxButtonZeitraumAusObjekt, &QToolButton::clicked, this,
            [this] { cxButtonZeitraumAusObjektClick(); });
    connect(ZaehlUmszBitBtn, &QToolButton::clicked, this, [this] { ZaehlUmszBitBtnClick(); });
    connect(ZaehlDelBitBtn, &QToolButton::clicked, this, [this] { ZaehlDelBitBtnClick(); });
    // Without VAT net and gross need not be told apart, so column 1, the net amount, is hidden at
    // a rate of 0. mUStAnzeigen applies the same rule when a resident is loaded.
    connect(UStEdit, &TNumberEdit::valueChanged, this,
            [this](double v) { cxGridDirKosten->setColumnHidden(1, v == 0); });
    connect(cxGridKtoAuswDBTableView2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c == 0) cxGridKtoAuswDBTableView2MIETERNRHeaderClick();
    });
    // Each move of the current row arrives here, including moves made by the program.
    // mListeWechsel tells them apart by bInFocusChange and bFormReady, so code that reloads or
    // repositions the list has to set the flag first.
    connect(cxGridKtoAuswDBTableView2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& neu, const QModelIndex& alt) { mListeWechsel(neu.row(), alt.row()); });
    // A mouse press selects the clicked row after this handler ran; the press's signal comes after
    // that, and the row kept is marked again.
    connect(cxGridKtoAuswDBTableView2, &QAbstractItemView::pressed, this, [this] {
        if (!m_bZeileHalten) return;
        m_bZeileHalten = false;
        TDBGrid* g = cxGridKtoAuswDBTableView2;
        g->selectionModel()->select(g->currentIndex(),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });

    // FormCreate: the house stays open while the dialog lives.
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    o.Close();
    o.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    o.Open();
    resize(1400, 900);
}

TBewEditDlg::~TBewEditDlg() = default;

// ---------------------------------------------------------------- new unit and resident

void TBewEditDlg::mNeu(const QString& sDatumVon, const QString& sDatumBis) {
    // Writes the rows of a new resident. Without a tenant change it also creates the unit and
    // fills in the owner, the shares and ten meters; with Mwechsel set the unit exists already and
    // just the address and the resident row are written. The rows are posted but not committed
    // here, so they remain provisional until OKBtnClick saves.
    bIsNeu = true;
    setResult(mrNone);
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    TIBDataSet& a = adr();
    if (!a.Active()) Vars->UpdateBewListe(2, iMieterSortierung);
    // The generated number links the address row with the resident row: it is written to BEWNR in
    // both and becomes the current resident at the end.
    const int iBewNr = Main_DM->mGetGenValue(QStringLiteral("BEWEIG_ID_GEN"), 1);
    a.Append();
    a.FieldByName(QStringLiteral("BEWNR")).SetAsInteger(iBewNr);
    for (const char* f : {"BNAME", "BVNAME", "BNAME2", "BVNAME2"})
        a.FieldByName(QString::fromLatin1(f)).SetAsString(QString());
    a.FieldByName(QStringLiteral("EINWILLIGUNG")).SetAsString(QStringLiteral("NNNNNN"));
    a.FieldByName(QStringLiteral("BSTR")).SetAsString(o.FieldByName(QStringLiteral("OSTRASSE")).AsString());
    a.FieldByName(QStringLiteral("BPLZORT")).SetAsString(o.FieldByName(QStringLiteral("OPLZORT")).AsString());
    a.FieldByName(QStringLiteral("ADR_NR_POSTANSCHRIFT")).SetAsInteger(0);
    a.FieldByName(QStringLiteral("POSTANSCHRIFT_ART")).Clear();
    a.FieldByName(QStringLiteral("BFIRMA")).SetAsString(QStringLiteral("N"));
    a.FieldByName(QStringLiteral("ANONYM")).SetAsString(QStringLiteral("N"));
    a.FieldByName(QStringLiteral("KOMMUNIKATIONSKANAL")).SetAsInteger(0);
    a.Post();

    const int iONr = Vars->iAktObj;
    if (!Mwechsel) {
        const int iENr = Vars->mGetNeueEinhNr(iONr);
        // Unit 3 gets the resident account 100300 and the owner account 200300. The last two
        // digits leave room for former tenants, which mKontoAuslagern numbers upwards from 100301.
        iBKNr = 100000 + iENr * 100;
        iEKNr = 200000 + iENr * 100;
        ausfuehren(
            QStringLiteral("insert into wohnung (ONR, ENR, BKNR, EKNR, ART) values (:IONR, :IENR, :IBKNR, "
                           ":IEKNR, 'Wohnung')"),
            [&](TIBSQL& s) {
                s.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
                s.ParamByName(QStringLiteral("IENR")).SetAsInteger(iENr);
                s.ParamByName(QStringLiteral("IBKNR")).SetAsInteger(iBKNr);
                s.ParamByName(QStringLiteral("IEKNR")).SetAsInteger(iEKNr);
            });
        ++Vars->iAnzEinh;
        Vars->iAktEinh = iENr;
        // The openings below select their rows by iAktKNR. In a tenant change the caller has
        // already set it to kWechselKNR, so the same code then fills the temporary account.
        Vars->iAktKNR = iBKNr;
    }

    TIBDataSet& b = bew();
    b.Close();
    b.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
    b.ParamByName(QStringLiteral("IKNR")).SetAsInteger(Vars->iAktKNR);
    b.Open();
    // The row is edited and not appended, so it must exist by now: for a new unit after the insert
    // into wohnung, for a tenant change after mSetDatenNeuerMieter has run.
    b.Edit();
    b.FieldByName(QStringLiteral("BEWNR")).SetAsInteger(iBewNr);
    for (const char* f : {"BSTR", "BPLZORT", "BSTR2", "BPLZORT2", "BNAME2", "BVNAME2"})
        b.FieldByName(QString::fromLatin1(f)).SetAsString(QString());
    for (const char* f : {"BEWWARTE", "STAFFEL", "IM_ISINDEXMIETE", "BLASTJA", "BMAHNSPERRE", "BMWSTAUSW",
                          "DAUERAUFTRAG", "PFAENDUNG"})
        b.FieldByName(QString::fromLatin1(f)).SetAsString(QStringLiteral("N"));
    b.FieldByName(QStringLiteral("SOLLTAG")).SetAsInteger(1);
    b.FieldByName(QStringLiteral("BMWSTSATZ")).SetAsInteger(0);
    b.FieldByName(QStringLiteral("MIETEINNAHME_ART")).SetAsInteger(0);
    b.FieldByName(QStringLiteral("SEPA_LS_TEXTSCHL")).SetAsInteger(5);
    b.FieldByName(QStringLiteral("EINWILLIGUNG")).SetAsString(QStringLiteral("NNNNNN"));
    b.FieldByName(QStringLiteral("BEWSTATUS")).SetAsInteger(0);
    b.FieldByName(QStringLiteral("VBEGINN")).SetAsString(sDatumVon);
    b.FieldByName(QStringLiteral("VENDE")).SetAsString(sDatumBis);
    for (int i = 1; i <= 8; ++i)
        b.FieldByName(QStringLiteral("Z%1").arg(i)).SetAsInteger(0);
    b.Post();

    // A tenant change leaves the owner as he is and takes over shares and readings from the former
    // tenant in separate steps, so these defaults are for a new unit.
    if (!Mwechsel) {
        TIBDataSet& e = Main_DM->EigentuemerIBDataSet;
        e.Close();
        e.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
        e.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iEKNr);
        e.Open();
        e.Edit();
        e.FieldByName(QStringLiteral("EIGNR")).SetAsInteger(-1);
        for (const char* f : {"ELASTJA", "EMAHNSPERRE", "EMWSTAUSW", "DAUERAUFTRAG", "PFAENDUNG"})
            e.FieldByName(QString::fromLatin1(f)).SetAsString(QStringLiteral("N"));
        e.FieldByName(QStringLiteral("SEPA_LS_TEXTSCHL")).SetAsInteger(5);
        for (int i = 1; i <= 48; ++i)
            e.FieldByName(QStringLiteral("Z%1").arg(i)).SetAsInteger(0);
        e.Post();

        TIBDataSet& s = ant();
        s.Close();
        s.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
        s.ParamByName(QStringLiteral("IKNR")).SetAsInteger(Vars->iAktKNR);
        s.Open();
        s.Edit();
        s.FieldByName(QStringLiteral("S3")).SetAsInteger(0);
        // A new unit starts with one under "Anzahl Einheiten", while area, points, percent and
        // persons start at 0 and have to be entered.
        s.FieldByName(QStringLiteral("S4")).SetAsInteger(1);
        s.FieldByName(QStringLiteral("S5")).SetAsInteger(0);
        s.FieldByName(QStringLiteral("S6")).SetAsInteger(0);
        s.FieldByName(QStringLiteral("S8")).SetAsInteger(0);
        s.FieldByName(QStringLiteral("S47")).SetAsInteger(1);
        s.FieldByName(QStringLiteral("LKBEZ")).SetAsString(kLohnNamen);
        s.Post();

        mZaehlerAnlegen(iONr, Vars->iAktKNR, Vars->iAktEinh);
    }
    // Set last, so that an exception further up leaves the previous resident number in place.
    Vars->iBewNr = iBewNr;
}

// Gives a unit ten meters with one zero reading each. A meter belongs to the unit (ENR) and a
// reading to the account (KNR), joined by the generated id. This is why a tenant change adds
// readings for the new account and leaves the meters alone.
void TBewEditDlg::mZaehlerAnlegen(int iONr, int iKNr, int iENr) {
    TIBDataSet& zs = U2_DM->IBDataSetZaehlerStamm;
    TIBDataSet& zd = U2_DM->IBDataSetZaehlerstand;
    zs.Close();
    zs.ParamByName(QStringLiteral("onr")).SetAsInteger(iONr);
    zs.ParamByName(QStringLiteral("enr")).SetAsInteger(iENr);
    zs.Open();
    zd.Close();
    zd.ParamByName(QStringLiteral("onr")).SetAsInteger(iONr);
    zd.ParamByName(QStringLiteral("knr")).SetAsInteger(iKNr);
    zd.Open();
    for (int i = 1; i <= 10; ++i) {
        const int id = Main_DM->mGetGenValue(QStringLiteral("ZAEHLERSTAMM_ID_GEN"), 1);
        zs.Append();
        zs.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        zs.FieldByName(QStringLiteral("ONR")).SetAsInteger(iONr);
        zs.FieldByName(QStringLiteral("ENR")).SetAsInteger(iENr);
        zs.FieldByName(QStringLiteral("ZAEHLNAM")).SetAsString(QStringLiteral("Freier Zähler"));
        // Meters 1, 2 and 4 get the unit m³ and meter 3 gets "Einh"; for 5 to 10 the unit is left
        // unset.
        if (i <= 4)
            zs.FieldByName(QStringLiteral("ZAEHLEINH"))
                .SetAsString(i == 3 ? QStringLiteral("Einh") : QStringLiteral("m³"));
        zs.FieldByName(QStringLiteral("SORTIERUNG")).SetAsInteger(i);
        zs.FieldByName(QStringLiteral("ZUMRECH")).SetAsInteger(1);
        zs.FieldByName(QStringLiteral("USCHLU1")).SetAsInteger(7);
        zs.FieldByName(QStringLiteral("SAMMEL_ID")).SetAsInteger(i);
        zs.Post();
        // mZaehlerstandAnlegen: one empty reading of the account.
        zd.Append();
        zd.FieldByName(QStringLiteral("ONR")).SetAsInteger(iONr);
        zd.FieldByName(QStringLiteral("KNR")).SetAsInteger(iKNr);
        zd.FieldByName(QStringLiteral("ID_ZAEHLER")).SetAsInteger(id);
        zd.FieldByName(QStringLiteral("ABLESEART")).SetAsInteger(0);
        zd.FieldByName(QStringLiteral("ZANF")).SetAsInteger(0);
        zd.FieldByName(QStringLiteral("ZENDE")).SetAsInteger(0);
        zd.Post();
    }
    zs.Close();
    zd.Close();
}

// ---------------------------------------------------------------- open and close

void TBewEditDlg::mOpenBewEinhData() {
    // Loads the current resident into the page. The order matters: the datasets are opened first,
    // then the house's accounts, because the direct cost rows look up their names there, then the
    // binders show the fields. The snapshot comes last, since it reads the check box, the VAT
    // rate, the cost rows and the meter grid after they have been filled.
    Vars->mOpenBewEinhDataG();
    // Two or more person records mean that the number of persons changed at some time, which is
    // what the red hint says.
    LabelPersHinweis->setVisible(Main_DM->PersonenIBDataSet.RecordCount() >= 2);
    TIBDataSet& k = DM_2->KontenIBDataSet;
    k.Close();
    k.SetSelectSQL(
        QStringLiteral("SELECT * FROM KONTEN WHERE ONR = :IONR AND KNR < 99999 AND KKLASSE = 1 AND EA = 1"));
    k.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    k.Open();
    mUStAnzeigen();
    // setChecked raises toggled when the state changes. The flag makes mIstLeerGeaendert return at
    // once, so loading a vacant unit does not ask whether to replace the name.
    bLeerProgrammatisch = true;
    IstLeerCBox->setChecked(bew().Active() &&
                            bew().FieldByName(QStringLiteral("BEWSTATUS")).AsInteger() == 1);
    bLeerProgrammatisch = false;
    mDirekteKostenLaden();
    mLohnkostenLaden();
    for (TDBBinder* b : {&AdrBinder, &BewBinder, &WhgBinder, &AntBinder})
        b->Load();
    mVZSummeZeigen();
    TIBDataSet& p = Main_DM->PersonenIBDataSet;
    if (!p.IsEmpty()) p.First();
    DBEditANZ->setText(p.IsEmpty() ? QString()
                                   : QString::number(qRound(p.FieldByName(QStringLiteral("ANZ")).AsFloat())));
    cxGridDirKosten->Reload();
    mDirKostenSumme();
    mZaehlerNamen();
    // Keeps the readings as they were loaded, by meter id. mZaehlerGetippt compares with them to
    // tell a pair typed in this window from one that was stored before.
    m_zaehlerGelesen.clear();
    const TDBTableModel* z = cxGridZaehler->Model();
    for (int r = 0; r < z->rowCount(); ++r)
        m_zaehlerGelesen.insert(z->ValueAt(r, QStringLiteral("ID_ZAEHLER")).toInt(),
                                {z->ValueAt(r, QStringLiteral("ZANF")).toDouble(),
                                 z->ValueAt(r, QStringLiteral("ZENDE")).toDouble()});
    // From here on a difference between mEingabeStand and this text counts as an unsaved change. A
    // new step that fills inputs belongs above this line, otherwise the dialog would look changed
    // right after opening.
    sGespeicherterStand = mEingabeStand();
}

// Counterpart of mOpenBewEinhData. The memory tables are closed too and are later filled anew from
// the share row, so typed costs must have been written by mKostenSpeichern or be meant to go.
void TBewEditDlg::mCloseBewEinhData() {
    Vars->CloseDataSets();
    DM_2->KontenIBDataSet.Close();
    DM_2->dxMemDataDirKosten.Close();
    DM_2->dxMemDataLohnKosten.Close();
}

// BMWSTSATZ holds an index from 1 to 8 into the rate table and not the rate itself. A table value
// of 0.19 is shown as 19,00 %. Without "J" in BMWSTAUSW, or with an index outside the table range,
// the field shows 0. mBewohnerSpeichern turns the rate back into the index.
void TBewEditDlg::mUStAnzeigen() {
    double v = 0;
    if (bew().Active() && bew().FieldByName(QStringLiteral("BMWSTAUSW")).AsString() == QLatin1String("J")) {
        const int n = bew().FieldByName(QStringLiteral("BMWSTSATZ")).AsInteger();
        if (n >= 1 && n <= 8) v = Vars->Mwst_Saetze[n] * 100;
    }
    UStEdit->SetValue(v);
    cxGridDirKosten->setColumnHidden(1, v == 0);
}

void TBewEditDlg::mZaehlerNamen() {
    cxGridZaehler->Model()->Reload();
    mZaehlerSummen();
}

// Adds up the consumption over all reading rows and restores the record number afterwards, since
// the grid and the buttons work on the same dataset. A closed dataset gives a sum of 0.
void TBewEditDlg::mZaehlerSummen() {
    TIBDataSet& z = U2_DM->IBDataSetZaehlerstand;
    double s = 0;
    if (z.Active()) {
        const int keep = z.RecNo();
        for (z.First(); !z.Eof(); z.Next())
            s += z.FieldByName(QStringLiteral("ZVERBRAUCH")).AsFloat();
        if (!z.IsEmpty()) z.SetRecNo(keep);
    }
    FooterZaehler->setText(QStringLiteral("Summe: ") + FormatFloat(QStringLiteral(",0.000;-,0.000"), s));
}

// Gives an empty text when the pair is in order; equal readings are accepted as no consumption.
// For 120.5 and 118 it names the meter, the row counted from 1 and both values. It judges what the
// grid holds, which includes readings not yet written to the database.
QString TBewEditDlg::mZaehlerZeileFehler(int iZeile) const {
    const TDBTableModel* m = cxGridZaehler->Model();
    const double alt = m->ValueAt(iZeile, QStringLiteral("ZANF")).toDouble();
    const double neu = m->ValueAt(iZeile, QStringLiteral("ZENDE")).toDouble();
    if (alt <= neu) return QString();
    const auto f = [](double v) { return FormatFloat(QStringLiteral(",0.000;-,0.000"), v); };
    return QStringLiteral(
               "Stand alt größer als Stand neu: Zähler „%1“ (Zeile %2), Stand alt %3, Stand neu %4.")
        .arg(m->data(m->index(iZeile, 0), Qt::DisplayRole).toString())
        .arg(iZeile + 1)
        .arg(f(alt), f(neu));
}

// A pair counts as typed when either reading differs from the loaded one. A meter that was not
// there when the page was loaded counts as typed as well.
bool TBewEditDlg::mZaehlerGetippt(int iZeile) const {
    const TDBTableModel* m = cxGridZaehler->Model();
    const auto gelesen = m_zaehlerGelesen.constFind(m->ValueAt(iZeile, QStringLiteral("ID_ZAEHLER")).toInt());
    return gelesen == m_zaehlerGelesen.constEnd() ||
           gelesen->first != m->ValueAt(iZeile, QStringLiteral("ZANF")).toDouble() ||
           gelesen->second != m->ValueAt(iZeile, QStringLiteral("ZENDE")).toDouble();
}

void TBewEditDlg::mZaehlerZeileSetzen(int iZeile) {
    // Column 1 is "Stand alt", the cell where a correction of a wrong pair begins.
    cxGridZaehler->setCurrentIndex(cxGridZaehler->Model()->index(iZeile, 1));
}

// Collects the wrong pairs in two lists and shows them in one message. If row 2 was stored wrong
// and row 5 was typed wrong, both are named, iErste becomes 4 (counted from 0), the cursor goes to
// that row and the save stops. With row 2 alone the message appears and the save goes on, so old
// data do not block work on other fields.
bool TBewEditDlg::mZaehlerPruefen() {
    QStringList getippt, gespeichert;
    int iErste = -1;
    for (int r = 0; r < cxGridZaehler->Model()->rowCount(); ++r) {
        const QString sFehler = mZaehlerZeileFehler(r);
        if (sFehler.isEmpty()) continue;
        if (mZaehlerGetippt(r)) {
            getippt << sFehler;
            if (iErste < 0) iErste = r;
        } else {
            gespeichert << sFehler;
        }
    }
    if (getippt.isEmpty() && gespeichert.isEmpty()) return true;
    // A wrong pair stored before (e.g. by an import) is named; only what was typed here stops the save.
    QString sText = getippt.join(QLatin1Char('\r'));
    if (!gespeichert.isEmpty())
        sText += (sText.isEmpty() ? QString() : QStringLiteral("\r\r")) +
                 QStringLiteral("Gespeicherte Zählerstände, nicht in diesem Fenster eingegeben:\r") +
                 gespeichert.join(QLatin1Char('\r'));
    Vars->MyMessageDlg(sText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    if (iErste < 0) return true;
    mZaehlerZeileSetzen(iErste);
    cxGridZaehler->setFocus();
    // Positions from a layout still pending would scroll to the wrong place.
    if (QLayout* l = cxScrollBox1->widget()->layout()) l->activate();
    cxScrollBox1->ensureWidgetVisible(cxGridZaehler);
    return false;
}

void TBewEditDlg::ZaehlUmszBitBtnClick() {
    TIBDataSet& z = U2_DM->IBDataSetZaehlerstand;
    if (!z.Active()) return;
    try {
        // All readings or none: a refused row takes back the rows before it.
        TTransaktion umsetzen(Main_DM->IBTransaction1, TTransaktion::Schritt);
        // The end reading becomes the start reading and itself stays, so a meter at 100 and 140
        // then stands at 140 and 140 with no consumption until the next reading is typed.
        for (z.First(); !z.Eof(); z.Next()) {
            z.Edit();
            z.FieldByName(QStringLiteral("ABLESEART")).SetAsInteger(0);
            z.FieldByName(QStringLiteral("ZANF")).Assign(z.FieldByName(QStringLiteral("ZENDE")).value());
            z.Post();
        }
        umsetzen.Commit();
    } catch (const EDatabaseError& e) {
        // The refused row is still in edit state and has to be cancelled before the dataset is
        // read again. The rows posted before it were taken back when the step was left without its
        // Commit, and Refresh brings the grid in line with that.
        if (bearbeitet(z)) z.Cancel();
        z.Refresh();
        Vars->MyMessageDlg(QStringLiteral("Die Zählerstände konnten nicht umgesetzt werden.\r\r") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    mZaehlerNamen();
}

// Resets the row under the cursor to 0 and leaves the other meters as they are. Without a focused
// row or an open dataset nothing happens.
void TBewEditDlg::ZaehlDelBitBtnClick() {
    TIBDataSet& z = U2_DM->IBDataSetZaehlerstand;
    const int row = cxGridZaehler->FocusedRow();
    if (!z.Active() || z.IsEmpty() || row < 0) return;
    // Grid rows count from 0 and records from 1, so row 3 of the grid is record 4.
    z.SetRecNo(row + 1);
    try {
        z.Edit();
        z.FieldByName(QStringLiteral("ABLESEART")).SetAsInteger(0);
        z.FieldByName(QStringLiteral("ZANF")).SetAsInteger(0);
        z.FieldByName(QStringLiteral("ZENDE")).SetAsInteger(0);
        z.Post();
    } catch (const EDatabaseError& e) {
        if (bearbeitet(z)) z.Cancel();
        Vars->MyMessageDlg(QStringLiteral("Die Zählerstände konnten nicht gelöscht werden.\r\r") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    mZaehlerNamen();
    // mZaehlerNamen reloaded the grid, so the cursor is set back to the row that was cleared.
    cxGridZaehler->FocusRow(row);
}

// ---------------------------------------------------------------- direct and wage costs

void TBewEditDlg::mDirekteKostenLaden() {
    // Fills ten rows from one share row. Row i stands for account 40027 + i with the net amount in
    // S(20 + i) and the gross amount in S(10 + i): for i = 3 that is account 40030, S23 and S13.
    // mKostenSpeichern uses the same mapping in reverse, so both must change together. Without a
    // share row the amounts are 0.
    TdxMemData& m = DM_2->dxMemDataDirKosten;
    m.Close();
    m.Open();
    TIBDataSet& k = DM_2->KontenIBDataSet;
    const bool bAnt = ant().Active() && !ant().IsEmpty();
    for (int i = 0; i < 10; ++i) {
        m.Append();
        m.FieldByName(QStringLiteral("KNR")).SetAsInteger(40027 + i);
        // The name of a direct cost is the account name in the house's chart of accounts. If the
        // account is not found the cell stays empty.
        const QVariant bez =
            k.Active() ? k.Lookup(QStringLiteral("KNR"), {40027 + i}, QStringLiteral("KBEZ")) : QVariant();
        m.FieldByName(QStringLiteral("FName")).SetAsString(bez.isValid() ? bez.toString() : QString());
        m.FieldByName(QStringLiteral("SValueN"))
            .SetAsCurrency(bAnt ? ant().FieldByName(QStringLiteral("S%1").arg(20 + i)).AsCurrency()
                                : Currency());
        m.FieldByName(QStringLiteral("SValueB"))
            .SetAsCurrency(bAnt ? ant().FieldByName(QStringLiteral("S%1").arg(10 + i)).AsCurrency()
                                : Currency());
        m.Post();
    }
    m.First();
}

void TBewEditDlg::mLohnkostenLaden() {
    // Makes one row for each name in LKBEZ, with the amount from S31 on: the first name gets S31,
    // the fifth S35. Names and amounts are matched by position alone. An empty LKBEZ is replaced
    // by five default names, so the rows exist before anything was entered.
    TdxMemData& m = DM_2->dxMemDataLohnKosten;
    m.Close();
    m.Open();
    const bool bAnt = ant().Active() && !ant().IsEmpty();
    const QString lk = bAnt ? ant().FieldByName(QStringLiteral("LKBEZ")).AsString() : QString();
    QStringList namen = lk.isEmpty() ? QStringList() : lk.split(QLatin1Char(';'));
    if (namen.isEmpty())
        namen =
            QStringLiteral("Direkte Lohnkosten1;Direkte Lohnkosten2;Direkte Lohnkosten3;Direkte Lohnkosten4;"
                           "Direkte Lohnkosten5")
                .split(QLatin1Char(';'));
    // The share row has room for five amounts (S31 to S35).
    for (int i = 0; i < namen.size() && i < kLohnkostenZeilen; ++i) {
        m.Append();
        m.FieldByName(QStringLiteral("ONR")).SetAsInteger(Vars->iAktObj);
        m.FieldByName(QStringLiteral("KNR")).SetAsInteger(Vars->iAktKNR);
        m.FieldByName(QStringLiteral("FName")).SetAsString(namen[i]);
        m.FieldByName(QStringLiteral("SValueB"))
            .SetAsCurrency(bAnt ? ant().FieldByName(QStringLiteral("S%1").arg(31 + i)).AsCurrency()
                                : Currency());
        m.Post();
    }
    m.First();
}

// Writes both memory tables back into the share row. It edits and posts that row itself, which is
// why mBewohnerSpeichern calls it after the pending edits of the share row have been written.
// Without a share row it does nothing.
void TBewEditDlg::mKostenSpeichern() {
    TIBDataSet& s = ant();
    if (!s.Active() || s.IsEmpty()) return;
    s.Edit();
    TdxMemData& d = DM_2->dxMemDataDirKosten;
    TIBDataSet& k = DM_2->KontenIBDataSet;
    if (d.Active()) {
        // A cell still being edited is stored into its row first; otherwise the loop below would
        // not be sure to see the typed amount.
        posten(d);
        for (d.First(); !d.Eof(); d.Next()) {
            const int knr = d.FieldByName(QStringLiteral("KNR")).AsInteger();
            if (knr < 40027 || knr > 40036) continue;
            const int n = knr - 40027;
            // The typed name goes back to the house's account, so renaming a direct cost for one
            // resident renames it for the other residents of the house as well.
            if (k.Active() && k.Locate(QStringLiteral("KNR"), knr)) {
                k.Edit();
                k.FieldByName(QStringLiteral("KBEZ"))
                    .SetAsString(d.FieldByName(QStringLiteral("FName")).AsString());
                k.Post();
            }
            s.FieldByName(QStringLiteral("S%1").arg(20 + n))
                .SetAsCurrency(d.FieldByName(QStringLiteral("SValueN")).AsCurrency());
            s.FieldByName(QStringLiteral("S%1").arg(10 + n))
                .SetAsCurrency(d.FieldByName(QStringLiteral("SValueB")).AsCurrency());
        }
    }
    TdxMemData& l = DM_2->dxMemDataLohnKosten;
    if (l.Active()) {
        posten(l);
        // The five amounts are cleared before the rows are written. If two rows are left, S31 and
        // S32 receive them and S33 to S35 stay 0 instead of keeping amounts of rows that are gone.
        for (int i = 31; i <= 35; ++i)
            s.FieldByName(QStringLiteral("S%1").arg(i)).SetAsInteger(0);
        QStringList namen;
        int k1 = 0;
        for (l.First(); !l.Eof() && k1 < kLohnkostenZeilen; l.Next()) {
            ++k1;
            const QString n = l.FieldByName(QStringLiteral("FName")).AsString();
            // A blank name is replaced by a numbered one, so the second row becomes "Direkte
            // Lohnkosten2". Names and amounts are matched by position, so each row needs its part
            // in the joined text.
            namen << (getrimmt(n).isEmpty() ? QStringLiteral("Direkte Lohnkosten") + QString::number(k1) : n);
            s.FieldByName(QStringLiteral("S%1").arg(30 + k1))
                .SetAsCurrency(l.FieldByName(QStringLiteral("SValueB")).AsCurrency());
        }
        s.FieldByName(QStringLiteral("LKBEZ")).SetAsString(namen.join(QLatin1Char(';')));
    }
    s.Post();
}

void TBewEditDlg::mDirKostenSumme() {
    FooterDirKosten->setText(mSpaltenSummeText(DM_2->dxMemDataDirKosten, QStringLiteral("SValueB")));
}

// Writes the inputs whose changes a dataset state would not show into one text: the vacant box,
// the VAT rate, the cost rows and the meter readings. Tabs and line ends keep neighbouring values
// apart, so 1 and 23 differ from 12 and 3. Two texts are compared to find changes; the text itself
// is not stored. The record pointers of the cost tables are put back.
QString TBewEditDlg::mEingabeStand() {
    QString s = (IstLeerCBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('\t') +
                QString::number(UStEdit->Value()) + QLatin1Char('\n');
    for (TdxMemData* m : {&DM_2->dxMemDataDirKosten, &DM_2->dxMemDataLohnKosten}) {
        if (!m->Active()) continue;
        const int keep = m->RecNo();
        for (m->First(); !m->Eof(); m->Next()) {
            s += m->FieldByName(QStringLiteral("FName")).AsString() + QLatin1Char('\t');
            // The wage cost rows are loaded with a gross amount alone, so the net amount is read
            // from the direct costs.
            if (m == &DM_2->dxMemDataDirKosten)
                s += m->FieldByName(QStringLiteral("SValueN")).AsString() + QLatin1Char('\t');
            s += m->FieldByName(QStringLiteral("SValueB")).AsString() + QLatin1Char('\t') + QLatin1Char('\n');
        }
        if (!m->IsEmpty()) m->SetRecNo(keep);
    }
    // The meter readings: a row left is posted at once, so only its values show that it changed.
    if (cxGridZaehler && U2_DM->IBDataSetZaehlerstand.Active()) {
        const TDBTableModel* z = cxGridZaehler->Model();
        for (int r = 0; r < z->rowCount(); ++r)
            for (const char* f : {"ID_ZAEHLER", "ZANF", "ZENDE"})
                s += z->ValueAt(r, QString::fromLatin1(f)).toString() + QLatin1Char('\t');
    }
    return s;
}

// Answers whether something is unsaved, in two steps: first a dataset in edit or insert state,
// then the comparison with the snapshot. The second step is needed for cost rows and readings that
// were posted already and left their dataset browsing.
bool TBewEditDlg::mCheckTableEditState() {
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&DM_2->dxMemDataDirKosten, &DM_2->dxMemDataLohnKosten, &adr(),
                                          &bew(), &whg(), &Main_DM->EigentuemerIBDataSet, &ant(),
                                          &U2_DM->IBDataSetZaehlerStamm, &U2_DM->IBDataSetZaehlerstand})
        if (bearbeitet(*ds)) return true;
    return mEingabeStand() != sGespeicherterStand;
}

// ---------------------------------------------------------------- show and list

void TBewEditDlg::FormShow() {
    // A house that contains commercial tenants (INKLGEW = 1) shows the reminder to enter net
    // amounts.
    LabelNettoHinweis->setVisible(
        Main_DM->ObjekteIBDataset.Active() &&
        Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("INKLGEW")).AsInteger() == 1);
    mOpenBewEinhData();
    mListeLaden();
    if (bIsNeu) {
        // The new address row was posted by mNeu. It is put into edit state again so that the
        // first input goes into it; mListeLaden has run before, because it does not move or reload
        // the list while the address is being edited.
        if (!adr().IsEmpty()) adr().Edit();
        DBEditMIETERNR->setFocus();
    } else {
        // The first field of the resident shown; Tab goes on through the page, then the list.
        IstLeerCBox->setFocus(Qt::TabFocusReason);
    }
    mKnoepfeSetzen();
    // The field for persons and rooms is shown when CheckAnteil finds key 8 for the house, that
    // is, returns something other than -1.
    const bool b8 = Vars->CheckAnteil(Vars->iAktObj, 8) != -1;
    LabelS8->setVisible(b8);
    DBEditS8->setVisible(b8);
    // Set last: until now row changes caused by loading and focusing the list were ignored by
    // mListeWechsel instead of starting a save.
    bFormReady = true;
}

void TBewEditDlg::mListeLaden() {
    // Reads the floor names of the house, places the address dataset on the current resident and
    // reloads the list. While the address is in edit or insert state it is neither moved nor
    // reloaded, because that would touch the pending input.
    m_ebez.clear();
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select b.BEWNR, w.EBEZ from BEWOHNER b join WOHNUNG w on w.ONR = b.ONR and w.ENR = "
                       "b.ENR where b.ONR = :IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        m_ebez.insert(q.Fields(0).AsInteger(), q.Fields(1).AsString());
    q.Close();
    // The old value of the flag is kept and put back, because this method also runs inside
    // mListeWechsel and the header click, by way of the save, where the flag is set already and
    // has to stay set.
    const bool alt = bInFocusChange;
    bInFocusChange = true;
    TIBDataSet& a = adr();
    if (a.Active() && !a.IsEmpty() && !bearbeitet(a)) a.Locate(QStringLiteral("BEWNR"), Vars->iBewNr);
    if (!bearbeitet(a)) cxGridKtoAuswDBTableView2->Reload();
    // Grid rows count from 0 and records from 1; -1 stands for an empty or closed list and tells
    // mNeuLesen not to move.
    m_listeZeile = a.Active() && !a.IsEmpty() ? a.RecNo() - 1 : -1;
    bInFocusChange = alt;
}

// While a tenant change is pending a second one cannot be started and the list is locked, since
// leaving the row would save or lose the half-finished change.
void TBewEditDlg::mKnoepfeSetzen() {
    MieterNeuBtn->setEnabled(Vars->CheckWechsel(Vars->iAktKNR) && !Mwechsel);
    RueckgangBtn->setEnabled(mRueckgangMoeglich());
    cxGridKtoAuswDBTableView2->setEnabled(!Mwechsel);
}

// Checks that the percent shares of the house stay within 100. Accounts whose number does not end
// in 0 are passed over: 100300 is checked, the former tenant 100301 and the temporary 100099 are
// not. With 85 from GetProzentSumme and 20 in the field the sum is 105 and a message appears. The
// save passes true and goes on after the message, the change of resident passes false and is
// stopped.
bool TBewEditDlg::mProzentPruefen(bool bNurWarnen) {
    if (!bew().Active() || bew().IsEmpty() || bew().FieldByName(QStringLiteral("KNR")).AsInteger() % 10 != 0)
        return true;
    // Takes typed text into the value first, so the sum uses what the user sees even when the
    // field still has the focus.
    DBEditS6->mTextUebernehmen();
    const double summe = Vars->GetProzentSumme(Vars->iAktObj, Vars->iAktKNR, false) +
                         std::max(0.0, DBEditS6->text().trimmed().isEmpty() ? 0.0 : DBEditS6->Value());
    if (summe <= 100) return true;
    Vars->MyMessageDlg(
        QStringLiteral("Bitte überprüfen Sie die Prozente der Wohnungen.\rDie Summe der Prozent-Angabe "
                       "darf 100% nicht überschreiten. (") +
            QString::number(qRound(summe)) + QStringLiteral("%)"),
        TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return bNurWarnen;
}

void TBewEditDlg::mListeWechsel(int iNeu, int iAlt) {
    // Lets through real changes made by the user: not during loading or closing, not while the
    // program moves the row, and not without a row before or after.
    if (bInFocusChange || !bFormReady || !isVisible() || iNeu < 0 || iAlt < 0 || iNeu == iAlt) return;
    TIBDataSet& a = adr();
    bInFocusChange = true;
    // Moves the cursor back to the resident being left. In a mouse press the grid still selects
    // the clicked row afterwards, so m_bZeileHalten asks the pressed handler to mark the kept row
    // again. The dataset is moved back when it has no pending input; an edited row is left alone,
    // because moving would affect its edit.
    auto zurueck = [&] {
        TDBGrid* g = cxGridKtoAuswDBTableView2;
        g->setCurrentIndex(g->Model()->index(iAlt, 0));
        m_bZeileHalten = true;
        if (!bearbeitet(a)) a.SetRecNo(iAlt + 1);
    };
    // The resident being left: the percent shares of the house must not exceed 100.
    sMieterName = DBEditBVNAME->text();
    if (!mProzentPruefen(false)) {
        zurueck();
        bInFocusChange = false;
        return;
    }
    // The grid is on the new row, but the save has to write the resident being left, so the
    // dataset goes back to the old record. The target is kept in m_listeZeile, and mNeuLesen moves
    // there once the save is through. Changing this order would store the fields under the wrong
    // resident.
    if (!bearbeitet(a)) a.SetRecNo(iAlt + 1);
    m_listeZeile = iNeu;
    bool ok = true;
    try {
        if (bew().Active() && whg().Active()) ok = OKBtnClick();
    } catch (const std::exception& e) {
        // What fails after the save's own handling is shown as every failed save is.
        Vars->MyMessageDlg(QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    // A save that was refused keeps the resident left, with what was typed.
    if (!ok) {
        m_listeZeile = iAlt;
        zurueck();
    }
    bInFocusChange = false;
}

// "Mieter Nr.": saves, then lists the residents in the other order.
void TBewEditDlg::cxGridKtoAuswDBTableView2MIETERNRHeaderClick() {
    // Sorting rebuilds the list and would drop pending input, so the current resident is saved
    // first. The flag is set around the save, because the reload inside it moves the current row
    // and would otherwise start a second save. During a tenant change the click is ignored.
    if (Mwechsel) return;
    if (Main_DM->IBTransaction1.InTransaction() && bew().Active()) {
        bInFocusChange = true;
        const bool ok = OKBtnClick();
        bInFocusChange = false;
        // A refused save keeps the resident and what was typed; the list stays as it is.
        if (!ok) return;
    }
    Vars->SetMieterOrder();
    Vars->UpdateBewListe(2, iMieterSortierung);
    mListeLaden();
    mKnoepfeSetzen();
}

// ---------------------------------------------------------------- save

bool TBewEditDlg::mAdressePruefen() {
    // Checks the address and the period, then fills in defaults and posts the address row. The
    // checks come before the first write to the row, except for the name, which is tested last
    // because a vacant unit gets its name here. After a refusal OKBtnClick brings the datasets
    // back to their state before the save.
    TIBDataSet& a = adr();
    if (cxDBTextEdit14->text().size() > 20) {
        mHinweis(QStringLiteral(
                     "Die eingegebene Anrede ist zu lang. Hier können Sie z.B. Frau, Herrn,\r\nFamilie, "
                     "Eheleute, Erbengemeinschaft, Mehrfamilienhaus oder ähnliches eintragen.\r\nFür die "
                     "Briefanrede gibt es das separate Feld \"Briefanrede\"."),
                 cxDBTextEdit14);
        return false;
    }
    // A vacant unit receives no letter, so the salutation is required for an occupied one alone.
    if (!IstLeerCBox->isChecked() && DBEditBBRIEFANREDE_BK->text().trimmed().isEmpty()) {
        mHinweis(QStringLiteral("Geben Sie bitte die Briefanrede."), DBEditBBRIEFANREDE_BK);
        return false;
    }
    const TField& von = bew().FieldByName(QStringLiteral("VBEGINN"));
    const TField& bis = bew().FieldByName(QStringLiteral("VENDE"));
    const QDate dVon = von.IsNull() ? kNullDatum : von.AsDate();
    const QDate dBis = bis.IsNull() ? kNullDatum : bis.AsDate();
    // An empty date is named as such before the two are compared.
    if (von.IsNull()) {
        mHinweis(QStringLiteral("Ungültiger Zeitraum eingegeben - Vom.\")."), DBEditVBEGINN);
        return false;
    }
    if (bis.IsNull()) {
        mHinweis(QStringLiteral("Ungültiger Zeitraum eingegeben - Bis zum.\")."), DBEditVENDE);
        return false;
    }
    if (dVon > dBis) {
        mHinweis(QStringLiteral("Ungültiger Zeitraum eingegeben (\"Vom:\" größer als \"Bis zum:\")."),
                 DBEditVBEGINN);
        return false;
    }
    a.Edit();
    a.FieldByName(QStringLiteral("BFIRMANAME")).Clear();
    // The resident number used in the statement falls back to the resident's own number when it
    // was left blank.
    if (a.FieldByName(QStringLiteral("ABRMIETERNR")).AsString().trimmed().isEmpty())
        a.FieldByName(QStringLiteral("ABRMIETERNR"))
            .Assign(a.FieldByName(QStringLiteral("MIETERNR")).value());
    if (a.FieldByName(QStringLiteral("ANONYM")).IsNull())
        a.FieldByName(QStringLiteral("ANONYM")).SetAsString(QStringLiteral("N"));
    if (a.FieldByName(QStringLiteral("BVNAME")).AsString().isEmpty()) {
        // A vacant unit may be saved without a name and is then called "Leerstand".
        // mIstLeerGeaendert knows the same word and does not ask about replacing it.
        if (IstLeerCBox->isChecked()) {
            a.FieldByName(QStringLiteral("BVNAME")).SetAsString(QStringLiteral("Leerstand"));
        } else {
            mHinweis(QStringLiteral("Bitte einen Namen eingeben."), DBEditBVNAME);
            return false;
        }
    }
    posten(a);
    return true;
}

// Writes the account name, the resident row, the pending rows of the other datasets and the costs,
// in this order. It runs after mAdressePruefen and inside the savepoint of OKBtnClick. A false
// result or an exception makes the caller take back the rows written up to that point.
bool TBewEditDlg::mBewohnerSpeichern() {
    // Shares left empty are stored as 0. The field name again comes from the object name,
    // "DBEditS3" giving S3.
    for (TNumberEdit* e : {DBEditS3, DBEditS6, DBEditS4, DBEditS8, DBEditS5}) {
        TField& f = ant().FieldByName(e->objectName().mid(6));
        if (f.IsNull()) {
            ant().Edit();
            f.SetAsInteger(0);
        }
    }
    // The result is not used: with true the method informs and lets the save go on.
    mProzentPruefen(true);
    if (whg().FieldByName(QStringLiteral("EBEZ")).AsString().trimmed().isEmpty()) {
        mHinweis(QStringLiteral("Bitte das Feld \"Geschosslage\" der Einheit eingeben."), DBEditEBEZ);
        return false;
    }
    const QString sEBez = whg().FieldByName(QStringLiteral("EBEZ")).AsString();
    if (iTempHausTyp != 1) {
        // After a change in the list sMieterName holds the name taken from the page of the
        // resident being left; for a plain save it is empty and the address row supplies the name.
        if (sMieterName.isEmpty()) sMieterName = adr().FieldByName(QStringLiteral("BVNAME")).AsString();
        sBew = mBewKontoName(sMieterName, sEBez);
        const int iONr = bew().FieldByName(QStringLiteral("ONR")).AsInteger();
        const int iKNr = bew().FieldByName(QStringLiteral("KNR")).AsInteger();
        ausfuehren(
            bIsNeu ? QStringLiteral("update konten set INAKTIV = 'N', KBEZ = :KBEZ, EA = 6 where ONR = :IONR "
                                    "and KNR = :IKNR")
                   : QStringLiteral(
                         "update konten set INAKTIV = 'N', KBEZ = :KBEZ where ONR = :IONR and KNR = :IKNR"),
            [&](TIBSQL& q) {
                q.ParamByName(QStringLiteral("KBEZ")).SetAsString(sBew);
                q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
                q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNr);
            });
    }
    TIBDataSet& b = bew();
    // Posts what the binders put into the row, then opens it again for the VAT and vacancy
    // columns, which have no bound field.
    posten(b);
    b.Edit();
    const double ust = UStEdit->Value();
    // The page shows a rate and the row stores an index, so 19 is translated by mGetMwStIndex. A
    // rate of 0 switches the VAT off and clears the index, matching what mUStAnzeigen reads.
    if (ust > 0) {
        b.FieldByName(QStringLiteral("BMWSTSATZ")).SetAsInteger(Vars->mGetMwStIndex(ust));
        b.FieldByName(QStringLiteral("BMWSTAUSW")).SetAsString(QStringLiteral("J"));
    } else {
        b.FieldByName(QStringLiteral("BMWSTSATZ")).SetAsInteger(0);
        b.FieldByName(QStringLiteral("BMWSTAUSW")).SetAsString(QStringLiteral("N"));
    }
    b.FieldByName(QStringLiteral("BEWSTATUS")).SetAsInteger(IstLeerCBox->isChecked() ? 1 : 0);
    b.Post();
    // The account name was written above (cut to the column); the owners' association house names
    // its accounts here only.
    if (!Mwechsel && iTempHausTyp == 1)
        Vars->mSetBewKontoBez(Vars->iAktObj, Vars->iAktKNR, sEBez, nameNebenGeschoss(sMieterName, sEBez));
    // Readings the database refused when they were typed are written now.
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&Main_DM->EigentuemerIBDataSet, &whg(), &ant(),
                                          &U2_DM->IBDataSetZaehlerStamm, &U2_DM->IBDataSetZaehlerstand})
        ds->VorgemerktePosten();
    // Comes last because it edits the share row itself; the shares typed on the page have been
    // written by the loop above.
    mKostenSpeichern();
    return true;
}

// Saves the resident in fixed stages: number fields, meter pairs and bound fields are checked
// before the database is touched, then the writes run behind a savepoint, then the commit, then
// the page is read anew. It returns true once the data are committed. A false result leaves the
// dialog on the same resident with the input as typed; bSpeichernFehlgeschlagen is set in addition
// when the database refused and not one of the checks.
bool TBewEditDlg::OKBtnClick() {
    bSpeichernFehlgeschlagen = false;
    // A number field whose text is not a number keeps the save from running; its box says why.
    for (TNumberEdit* n : findChildren<TNumberEdit*>())
        if (!n->mTextUebernehmen()) return false;
    // Readings whose "Stand alt" is above "Stand neu" are kept as typed and keep the save from running.
    if (!mZaehlerPruefen()) return false;
    // Taking the focus away from a grid cell or field ends its editing, so the last typed value is
    // part of the save. The page accepts the focus for this purpose.
    TabSheetMieter->setFocus();
    if (QWidget* f = BewBinder.Uebernehmen()) {
        f->setFocus();
        return false;
    }
    TIBTransaction& tr = Main_DM->IBTransaction1;
    TSicherungspunkt punkt(QStringLiteral("BEWSPEICHERN"));
    bool ok = false;
    // What the datasets hold before the save, for a save that another user's work stops.
    std::vector<std::pair<TDataSet*, TDataSet::TStand>> stand;
    // Taken before the first write: the savepoint restores the rows in the database, but not the
    // edit state and field values of the datasets. Both together bring back the situation before
    // the click.
    for (TDataSet* ds : mGespeicherteDaten())
        stand.emplace_back(ds, ds->Stand());
    const QString sNameVorher = sMieterName;
    const int iKNRVorher = Vars->iAktKNR;
    // A refused check or write: nothing of this save is stored, and what was typed is pending in the
    // datasets again for the next save, the dialog open on it.
    auto eingabenBehalten = [&] {
        // The database goes back first, then the datasets. The account number is restored as well,
        // because mWechselKontoFestschreiben has already changed it when the commit of a tenant
        // change is refused.
        punkt.Zurueck();
        for (const auto& [ds, s] : stand)
            ds->StandZurueck(s);
        sMieterName = sNameVorher;
        Vars->iAktKNR = iKNRVorher;
    };
    // A write or the commit refused: the transaction stays open, only this save is taken back.
    auto abgelehnt = [&](const std::exception& e) {
        bSpeichernFehlgeschlagen = true;
        eingabenBehalten();
        // A row changed by another user is told apart from other errors and shown as a warning
        // with its own text.
        const bool bKonflikt = mDBKonflikt(e);
        Vars->MyMessageDlg(QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r") +
                               (bKonflikt ? mDBKonfliktText(e) : mDBFehlerText(e)),
                           bKonflikt ? TMsgDlgType::mtWarning : TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    };
    try {
        // A savepoint can be set within a running transaction only, so the transaction is started
        // first if need be.
        tr.EnsureStarted();
        punkt.Setzen();
        ok = mAdressePruefen();
        if (ok) ok = mBewohnerSpeichern();
    } catch (const std::exception& e) {
        return abgelehnt(e);
    }
    if (!ok) {
        eingabenBehalten();
        return false;
    }
    try {
        // The temporary number has to be replaced before the commit, so that a committed account
        // does not carry 100099.
        if (Mwechsel) mWechselKontoFestschreiben();
        Main_DM->mSpeichern();
        punkt.Vergessen();
        // The flags change after the commit. If it is refused, the resident still counts as new
        // and the tenant change as pending, so the next save or the closing handles them properly.
        if (bIsNeu) {
            bIsNeu = false;
            bNeuSaved = true;
        }
        if (Mwechsel) {
            Mwechsel = false;
            cxGridKtoAuswDBTableView2->setEnabled(true);
        }
    } catch (const std::exception& e) {
        // A tenant change stays pending as it was before the save.
        return abgelehnt(e);
    }
    mNeuLesen();
    return true;
}

// Shows the stored data after a save. When the save was started by a change in the list,
// m_listeZeile names the new row and the dataset moves there; otherwise it is the row already
// shown. Account and unit are derived from the resident found at that row, and closing and opening
// the datasets also renews the snapshot.
void TBewEditDlg::mNeuLesen() {
    TIBDataSet& a = adr();
    if (m_listeZeile >= 0 && !bearbeitet(a) && m_listeZeile < a.RecordCount()) a.SetRecNo(m_listeZeile + 1);
    if (a.Active() && !a.IsEmpty()) {
        Vars->iBewNr = a.FieldByName(QStringLiteral("BEWNR")).AsInteger();
        Vars->iAktKNR = Vars->mGetAktKNR(Vars->iAktObj, Vars->iBewNr);
        Vars->iAktEinh = Vars->mGetAktEinh(Vars->iAktObj, Vars->iBewNr);
    }
    mCloseBewEinhData();
    mOpenBewEinhData();
    mListeLaden();
    mKnoepfeSetzen();
    // Cleared so that the next save takes the name from the address row and not from the resident
    // saved here.
    sMieterName.clear();
}

void TBewEditDlg::OKCloseBtnClick() {
    // A refused check keeps the dialog open as a failed save does.
    if (!OKBtnClick() || bSpeichernFehlgeschlagen || (bIsNeu && !bNeuSaved)) return;
    close();
}

std::vector<TDataSet*> TBewEditDlg::mGespeicherteDaten() const {
    // The one list behind the snapshot of the save, the search for pending edits and the
    // discarding. A further dataset that this dialog edits has to be added here, otherwise a
    // refused save would not restore it and a discard would leave it in edit state.
    return {&adr(),
            &bew(),
            &whg(),
            &Main_DM->EigentuemerIBDataSet,
            &ant(),
            &DM_2->KontenIBDataSet,
            &U2_DM->IBDataSetZaehlerStamm,
            &U2_DM->IBDataSetZaehlerstand,
            &DM_2->dxMemDataDirKosten,
            &DM_2->dxMemDataLohnKosten};
}

// Unsaved edits of every panel are dropped.
std::vector<TDataSet*> TBewEditDlg::mBearbeiteteDaten() const {
    std::vector<TDataSet*> out;
    for (TDataSet* ds : mGespeicherteDaten())
        if (bearbeitet(*ds)) out.push_back(ds);
    return out;
}

void TBewEditDlg::mAlleVerwerfen() {
    for (TDataSet* ds : mBearbeiteteDaten())
        verwerfen(*ds);
}

// ---------------------------------------------------------------- delete, close

void TBewEditDlg::MieterLoeschenBtnClick() {
    // While a tenant change is pending there is no stored new tenant to delete, so the button
    // offers to discard the change instead. Yes rolls back to the former tenant, No leaves
    // everything as it is.
    if (Mwechsel) {
        if (Vars->MyMessageDlg(
                QStringLiteral("Der Mieterwechsel ist noch nicht gespeichert.\rMöchten Sie den "
                               "Mieterwechsel verwerfen? Der bisherige Mieter ist dann wieder der "
                               "aktuelle Mieter."),
                TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes)
            mMieterwechselVerwerfen(true);
        return;
    }
    mAlleVerwerfen();
    // The last two digits tell the kind of account: 100300 gives 0 and is the current tenant,
    // 100301 gives 1 and is a former one.
    const bool bFrueher = Vars->iAktKNR % 100 != 0;
    if (!Vars->mMieterLoeschenEx(bFrueher)) return;
    mCloseBewEinhData();
    Vars->UpdateBewListe(2, iMieterSortierung);
    TIBDataSet& a = adr();
    // Without a resident left there is nothing to show and the dialog closes. bIsNeu is cleared
    // first, because mFormClose would take it for an entry that was broken off.
    if (a.IsEmpty()) {
        bIsNeu = false;
        mSchliessen(mrOk);
        return;
    }
    // The record the refreshed list stands on becomes the current resident. Account and unit have
    // to follow before the datasets are opened, since they are selected by these numbers.
    Vars->iBewNr = a.FieldByName(QStringLiteral("BEWNR")).AsInteger();
    Vars->iAktKNR = Vars->mGetAktKNR(Vars->iAktObj, Vars->iBewNr);
    Vars->iAktEinh = Vars->mGetAktEinh(Vars->iAktObj, Vars->iBewNr);
    bIsNeu = false;
    mOpenBewEinhData();
    mListeLaden();
    mKnoepfeSetzen();
}

void TBewEditDlg::CancelBtnClick() {
    close();
}

void TBewEditDlg::mEscape() {
    // A new resident or a tenant change has the question of the close.
    if ((bIsNeu && !bNeuSaved) || Mwechsel) {
        CancelBtnClick();
        return;
    }
    bool bGeaendert = false;
    // Text in the focused number field that cannot be taken over appears in no dataset or
    // snapshot, so it is counted as a change here and the question still comes up.
    if (auto* n = qobject_cast<TNumberEdit*>(focusWidget())) bGeaendert = !n->mTextUebernehmen(false);
    mEscMitFrage(bGeaendert || mCheckTableEditState(), [this] { OKCloseBtnClick(); });
}

// Asks about a new resident or tenant change that is still unsaved. The Yes button is labelled
// "Speichern" and the No button "Abbruch". If the save does not go through, the event is ignored
// and the window stays open; with "Abbruch" the closing goes on and mFormClose rolls the rows
// back.
void TBewEditDlg::closeEvent(QCloseEvent* e) {
    bFormReady = false;
    if ((bIsNeu && !bNeuSaved) || Mwechsel) {
        const int a = Vars->MyMessageDlg(
            QStringLiteral(
                "Die Daten des neu eingetragenen Mieters wurden noch nicht gespeichert.\rMöchten Sie die "
                "Eingabe hiermit abbrechen oder speichern?"),
            TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
            {QStringLiteral("Speichern"), QStringLiteral("Abbruch")});
        if (a == mrYes) {
            OKBtnClick();
            if (bSpeichernFehlgeschlagen || (bIsNeu && !bNeuSaved)) {
                // bFormReady was switched off at the start to silence the list during closing.
                // Since the dialog stays open the list must react again.
                bFormReady = true;
                e->ignore();
                return;
            }
        }
    }
    if (isVisible()) done(mrCancel);
    e->accept();
}

void TBewEditDlg::done(int r) {
    // Closing can come through closeEvent or directly through done. The flag makes the clean-up
    // run once for either way.
    if (!m_geschlossen) {
        m_geschlossen = true;
        bFormReady = false;
        mFormClose();
    }
    TStammDlg::done(r);
}

// Ends the work on the house. A pending tenant change is rolled back first, without reloading a
// page that is about to go. The comparison with the snapshot must come before the datasets are
// closed, because it reads them. The rollback is done for an abort with a transaction still
// running, and bAbbruch is reset afterwards so that it does not affect the next use.
void TBewEditDlg::mFormClose() {
    if (Mwechsel) mMieterwechselVerwerfen(false);
    bBearbeiten = Vars->DataIsModified() || mEingabeStand() != sGespeicherterStand;
    if ((bIsNeu || bBearbeiten) && !bNeuSaved) Vars->bAbbruch = true;
    if (Vars->bAbbruch && Main_DM->IBTransaction1.InTransaction()) {
        mAlleVerwerfen();
        Main_DM->mVerwerfen();
    }
    bIsNeu = false;
    mCloseBewEinhData();
    Main_DM->PersonenIBDataSet.Close();
    Main_DM->ObjekteIBDataset.Close();
    Vars->bAbbruch = false;
}

// ---------------------------------------------------------------- further commands

void TBewEditDlg::PersZahlBtnClick() {
    TEAnzPersDlg dlg(this);
    // The start date is read from the edit, so a date typed but not yet saved is used. Text that
    // is not a date gives an invalid date.
    dlg.dtBeginn = QDate::fromString(DBEditVBEGINN->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
    dlg.mNeu(Vars->iAktObj, Vars->iAktEinh, Vars->iAktKNR, true,
             adr().FieldByName(QStringLiteral("BVNAME")).AsString());
    TIBDataSet& p = Main_DM->PersonenIBDataSet;
    // The dialog works on the same person dataset, so hint and number are refreshed from it in the
    // way mOpenBewEinhData does when loading.
    LabelPersHinweis->setVisible(p.RecordCount() >= 2);
    if (!p.IsEmpty()) p.First();
    DBEditANZ->setText(p.IsEmpty() ? QString()
                                   : QString::number(qRound(p.FieldByName(QStringLiteral("ANZ")).AsFloat())));
}

void TBewEditDlg::AusnahmenBtnClick() {
    TAusnahmenDlg dlg(this);
    dlg.exec();
}

void TBewEditDlg::dxBarLargeButton1Click() {
    TLohnkostenDlg dlg(this);
    dlg.exec();
}

void TBewEditDlg::cxButtonZeitraumAusObjektClick() {
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    if (!o.Active() || o.IsEmpty()) return;
    // BKVON goes to the start and BKBIS to the end. The text is replaced in the focused edit;
    // moving the focus on to the end date ends the editing of the start date, which also refreshes
    // the total of the advance payments.
    for (auto [e, f] : {std::pair{DBEditVBEGINN, "BKVON"}, std::pair{DBEditVENDE, "BKBIS"}}) {
        e->setFocus();
        e->selectAll();
        e->insert(datumText(o.FieldByName(QString::fromLatin1(f)).AsDate()));
    }
}

// Reacts to the box being ticked by the user. No question is needed when the name is blank or
// already "Leerstand". Otherwise Yes overwrites the name and empties the related fields in the
// address row, and No takes the tick away again.
void TBewEditDlg::mIstLeerGeaendert(bool bAn) {
    if (bLeerProgrammatisch || !bAn || !adr().Active()) return;
    const QString name = adr().FieldByName(QStringLiteral("BVNAME")).AsString();
    if (name.trimmed().isEmpty() || name == QLatin1String("Leerstand")) return;
    const int a =
        Vars->MyMessageDlg(QStringLiteral("Soll „Mieter Name 1“ („") + name +
                               QStringLiteral("“) durch „Leerstand“ ersetzt werden?\rAnrede, „Mieter Name "
                                              "2“ und Briefanrede werden dabei geleert.\r\rBei „Nein“ wird "
                                              "„leer“ nicht gesetzt."),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0);
    if (a == mrYes) {
        TIBDataSet& d = adr();
        d.Edit();
        d.FieldByName(QStringLiteral("BVNAME")).SetAsString(QStringLiteral("Leerstand"));
        for (const char* f : {"BANREDE", "BNAME", "BBRIEFANREDE_BK"})
            d.FieldByName(QString::fromLatin1(f)).SetAsString(QString());
        // The fields were changed in the dataset and not in the edits, so the binder has to show
        // them again.
        AdrBinder.Load();
    } else {
        bLeerProgrammatisch = true;
        IstLeerCBox->setChecked(false);
        bLeerProgrammatisch = false;
    }
}

bool TBewEditDlg::eventFilter(QObject* o, QEvent* e) {
    // One notch of a usual mouse wheel reports 120, which moves the page by 12 pixels. Turning the
    // wheel away from the user gives a positive value and scrolls up. The result is kept between 0
    // and the maximum, and true stops the scroll area from scrolling a second time.
    if (o == cxScrollBox1->viewport() && e->type() == QEvent::Wheel) {
        QScrollBar* sb = cxScrollBox1->verticalScrollBar();
        sb->setValue(
            std::clamp(sb->value() - static_cast<QWheelEvent*>(e)->angleDelta().y() / 10, 0, sb->maximum()));
        return true;
    }
    return TStammDlg::eventFilter(o, e);
}

// ---------------------------------------------------------------- tenant change

bool TBewEditDlg::mRueckgangMoeglich() {
    // The undo is offered for the tenant who left last. With 100301 current, the number must have
    // six digits, must not end in 00, must be the highest of its unit, and 100300 must exist: the
    // first five digits "10030" with a 0 appended give that number.
    const QString s = QString::number(Vars->iAktKNR);
    if (s.size() != 6 || s.endsWith(QLatin1String("00"))) return false;
    if (Vars->iAktKNR != Vars->mGetMaxKNR(Vars->iAktObj, Vars->iAktEinh)) return false;
    return Vars->CheckKNR(Vars->iAktObj, (s.left(5) + QLatin1Char('0')).toInt());
}

void TBewEditDlg::MieterNeuBtnClick() {
    // Starts a tenant change: checks, commit, then the new tenant's rows under the temporary
    // number. For unit 3 the old account moves from 100300 to 100301 and the new one is 100099
    // until OKBtnClick saves it as 100300. Up to the commit an early return just reloads the page;
    // after it, leaving without a save goes through mMieterwechselVerwerfen.
    if (bIsNeu) return;
    // The last typed number is taken over and the focus moved away before the check for changes,
    // so that input still in an editor is noticed.
    if (QWidget* f = focusWidget())
        if (auto* n = qobject_cast<TNumberEdit*>(f)) n->mTextUebernehmen();
    TabSheetMieter->setFocus();
    if (mCheckTableEditState()) {
        Vars->MyMessageDlg(
            QStringLiteral("Es gibt noch ungespeicherte Änderungen.\rBitte klicken Sie zuerst auf "
                           "„Speichern“ und führen dann den Mieterwechsel durch."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    auto ende = [this] {
        mCloseBewEinhData();
        mOpenBewEinhData();
        mListeLaden();
        mKnoepfeSetzen();
    };
    if (Vars->MyMessageDlg(
            QStringLiteral("ACHTUNG - Sie führen einen Mieterwechsel durch.\rKlicken Sie nur auf OK, "
                           "wenn der Mieter TATSÄCHLICH aus der Wohnung ausgezogen ist.\rSonst wählen "
                           "Sie bitte Abbrechen."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk) {
        ende();
        return;
    }
    TIBDataSet& b = bew();
    const TField& fVon = b.FieldByName(QStringLiteral("VBEGINN"));
    const TField& fBis = b.FieldByName(QStringLiteral("VENDE"));
    if (fVon.IsNull() || fBis.IsNull()) {
        Vars->MyMessageDlg(
            QStringLiteral("Bitte geben Sie zuerst den Mietbeginn und das Mietende ein,\rklicken auf "
                           "„Speichern“ und führen dann den Mieterwechsel durch."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        (fVon.IsNull() ? DBEditVBEGINN : DBEditVENDE)->setFocus();
        ende();
        return;
    }
    const QDate dtVon = fVon.AsDate(), dtBis = fBis.AsDate();
    if (dtBis < dtVon) {
        Vars->MyMessageDlg(
            QStringLiteral("Wechsel nicht möglich. Muß das Datum \"Ende\" nach \"Beginn\" liegen."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        DBEditVBEGINN->setFocus();
        ende();
        return;
    }
    const QDate dtHausBis = Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("BKBIS")).AsDate();
    // The new tenancy runs from the day after the old one to the end of the house's period. With a
    // move-out on 30.06. and a house end of 31.12. it gets 01.07. to 31.12.; a tenancy that ends
    // with the house's period leaves no days for a successor.
    if (dtBis == dtHausBis) {
        Vars->MyMessageDlg(
            QStringLiteral("Wechsel nicht möglich. Bitte prüfen Sie das Mietende für die jetzigen Mieter."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        DBEditVENDE->setFocus();
        ende();
        return;
    }
    // Commits first, so that a later rollback returns to this point and takes back the tenant
    // change alone.
    Main_DM->mSpeichern();
    cxGridKtoAuswDBTableView2->setEnabled(false);
    // Must be set before mNeu runs: it makes mNeu skip the creation of unit, owner, shares and
    // meters.
    Mwechsel = true;
    bNeuSaved = false;
    const QDate dtNeuVon = dtBis.addDays(1);
    // These numbers are needed twice later: the discard makes them current again, and the save
    // gives the old account number to the new tenant.
    Vars->iAltBewNr = Vars->iBewNr;
    Vars->iAltKNR = Vars->iAktKNR;
    Vars->iAltEinh = Vars->iAktEinh;
    Vars->sGeschoss = whg().FieldByName(QStringLiteral("EBEZ")).AsString();
    const QString sFText = b.FieldByName(QStringLiteral("FLIESSTEXT")).AsString();
    Vars->iAktKNR = kWechselKNR;
    try {
        // The order is fixed: the old account first frees its number and gets the one that
        // readings and shares are copied from, then the temporary account is set up, then mNeu
        // fills it, and the copies come last because they need rows of both accounts. The floor
        // and message text were read above, before the datasets are closed.
        mKontoAuslagern();
        Vars->mSetDatenNeuerMieter(Vars->iAktObj, kWechselKNR, Vars->iAltEinh, sFText);
        mCloseBewEinhData();
        mNeu(datumText(dtNeuVon), datumText(dtHausBis));
        mZaehlerstaendeUebertragen(Vars->iAusGezKNR, kWechselKNR, dtVon, dtBis, dtNeuVon);
        mAnteileUebertragen(Vars->iAusGezKNR, kWechselKNR);
    } catch (const std::exception& e) {
        // Everything since the commit above goes back; the former resident is shown again.
        mMieterwechselVerwerfen(true);
        Vars->MyMessageDlg(QStringLiteral("Der Mieterwechsel konnte nicht durchgeführt werden und wurde "
                                          "verworfen.\rDer bisherige Mieter ist weiterhin der aktuelle "
                                          "Mieter.\r\r") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    ende();
}

// Moves the departing tenant to the next free number of the unit: with 100300 and 100301 in use he
// gets 100302. The statement changes the account table alone, while the following steps look for
// readings and shares under the new number, so these rows have to follow the account's key.
void TBewEditDlg::mKontoAuslagern() {
    const int iONr = Vars->iAktObj;
    Vars->iAusGezKNR = Vars->mGetMaxKNR(iONr, Vars->iAltEinh) + 1;
    ausfuehren(QStringLiteral("update konten set KNR = :IKNRNEU where ONR = :IONR and KNR = :IKNRALT"),
               [&](TIBSQL& q) {
                   q.ParamByName(QStringLiteral("IKNRNEU")).SetAsInteger(Vars->iAusGezKNR);
                   q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
                   q.ParamByName(QStringLiteral("IKNRALT")).SetAsInteger(100000 + Vars->iAltEinh * 100);
               });
    // The moved account is named after the departing tenant, whose address row is still the
    // current one here; mNeu switches to the new tenant later.
    Vars->mSetBewKontoBez(
        iONr, Vars->iAusGezKNR, Vars->sGeschoss,
        nameNebenGeschoss(adr().FieldByName(QStringLiteral("BVNAME")).AsString(), Vars->sGeschoss));
}

// Closes the old tenant's readings with his period and opens one reading per meter for the new
// tenant. A meter that ended at 140 starts at 140 for the new tenant, with the same value as end
// reading, so his consumption is 0 until the next reading. His start date is the day after the
// move-out; the end date is left unset.
void TBewEditDlg::mZaehlerstaendeUebertragen(int iAlt, int iNeu, const QDate& dtAltVon, const QDate& dtAltBis,
                                             const QDate& dtNeuVon) {
    TIBDataSet& z = U2_DM->IBDataSetZaehlerstand;
    z.Close();
    z.ParamByName(QStringLiteral("onr")).SetAsInteger(Vars->iAktObj);
    z.ParamByName(QStringLiteral("knr")).SetAsInteger(iAlt);
    z.Open();
    for (z.First(); !z.Eof(); z.Next()) {
        z.Edit();
        z.FieldByName(QStringLiteral("ZDANF")).SetAsDate(dtAltVon);
        z.FieldByName(QStringLiteral("ZDENDE")).SetAsDate(dtAltBis);
        z.Post();
        ausfuehren(
            QStringLiteral("insert into zaehlerstand (ABLESEART, ID_ZAEHLER, KNR, ONR, ZANF, ZDANF, ZENDE) "
                           "values (:ABLESEART, :ID_ZAEHLER, :KNR, :ONR, :ZANF, :ZDANF, :ZENDE)"),
            [&](TIBSQL& q) {
                q.ParamByName(QStringLiteral("ABLESEART"))
                    .Assign(z.FieldByName(QStringLiteral("ABLESEART")).value());
                q.ParamByName(QStringLiteral("ID_ZAEHLER"))
                    .Assign(z.FieldByName(QStringLiteral("ID_ZAEHLER")).value());
                q.ParamByName(QStringLiteral("KNR")).SetAsInteger(iNeu);
                q.ParamByName(QStringLiteral("ONR")).SetAsInteger(Vars->iAktObj);
                q.ParamByName(QStringLiteral("ZANF")).Assign(z.FieldByName(QStringLiteral("ZENDE")).value());
                q.ParamByName(QStringLiteral("ZDANF")).SetAsDate(dtNeuVon);
                q.ParamByName(QStringLiteral("ZENDE")).Assign(z.FieldByName(QStringLiteral("ZENDE")).value());
            });
    }
    z.Close();
}

// Copies the key shares to the new account, because they describe the unit and not the person.
// Direct and wage cost amounts are not copied, and the wage names are set to the defaults. It is
// an update, so the target row must exist already; without a source row nothing is changed.
void TBewEditDlg::mAnteileUebertragen(int iAlt, int iNeu) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select ONR, S3, S4, S5, S6, S8, S47 from anteile where ONR = :IONR and KNR = :IKNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iAlt);
    q.Open();
    if (!q.Eof())
        ausfuehren(
            QStringLiteral(
                "UPDATE ANTEILE SET s3 = :iS3, s4 = :iS4, s5 = :iS5, s6 = :iS6, s8 = :iS8, s47 = :iS47, "
                "LKBEZ = :sLKBEZ WHERE onr = :ionr AND knr = :iknr"),
            [&](TIBSQL& s) {
                for (const char* f : {"S3", "S4", "S5", "S6", "S8", "S47"})
                    s.ParamByName(QStringLiteral("i") + QString::fromLatin1(f))
                        .Assign(q.FieldByName(QString::fromLatin1(f)).value());
                s.ParamByName(QStringLiteral("sLKBEZ")).SetAsString(kLohnNamen);
                s.ParamByName(QStringLiteral("ionr")).Assign(q.FieldByName(QStringLiteral("ONR")).value());
                s.ParamByName(QStringLiteral("iknr")).SetAsInteger(iNeu);
            });
    q.Close();
}

// Gives the new tenant the unit's regular account number just before the commit: 100099 becomes
// 100300, which mKontoAuslagern had freed. If another number is current the exception stops the
// save before a wrong account is renumbered, and OKBtnClick reports it.
void TBewEditDlg::mWechselKontoFestschreiben() {
    if (Vars->iAktKNR != kWechselKNR)
        throw EDatabaseError(QStringLiteral("Mieterwechsel: Unerwartete Kontonummer ") +
                             QString::number(Vars->iAktKNR) + QStringLiteral(" statt ") +
                             QString::number(kWechselKNR) + QStringLiteral("."));
    ausfuehren(QStringLiteral("update konten set KNR=:IKNRNEU where ONR=:IONR and KNR=:IKNRALT"),
               [&](TIBSQL& q) {
                   q.ParamByName(QStringLiteral("IKNRNEU")).SetAsInteger(Vars->iAltKNR);
                   q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
                   q.ParamByName(QStringLiteral("IKNRALT")).SetAsInteger(kWechselKNR);
               });
    const QString sEBez =
        whg().Active() ? whg().FieldByName(QStringLiteral("EBEZ")).AsString() : Vars->sGeschoss;
    // Names the account again under its final number, with the name cut so that the floor still
    // fits.
    Vars->mSetBewKontoBez(Vars->iAktObj, Vars->iAltKNR, sEBez,
                          nameNebenGeschoss(adr().FieldByName(QStringLiteral("BVNAME")).AsString(), sEBez));
    Vars->iAktKNR = Vars->iAltKNR;
}

// Undoes an unsaved tenant change completely. Pending edits are dropped before the rollback, then
// flags and current numbers return to the former tenant. The callers that keep the dialog open
// pass true to have the page and list read again; mFormClose passes false because the window is
// closing.
void TBewEditDlg::mMieterwechselVerwerfen(bool bReload) {
    mAlleVerwerfen();
    Main_DM->mVerwerfen();
    Mwechsel = false;
    bIsNeu = false;
    bNeuSaved = false;
    sMieterName.clear();
    cxGridKtoAuswDBTableView2->setEnabled(true);
    Vars->iBewNr = Vars->iAltBewNr;
    Vars->iAktKNR = Vars->iAltKNR;
    Vars->iAktEinh = Vars->iAltEinh;
    if (bReload) {
        mCloseBewEinhData();
        Vars->UpdateBewListe(2, iMieterSortierung);
        mOpenBewEinhData();
        mListeLaden();
        mKnoepfeSetzen();
    }
}

void TBewEditDlg::RueckgangBtnClick() {
    if (Vars->MyMessageDlg(
            QStringLiteral("ACHTUNG - Sie machen einen Mieterwechsel rückgängig.\rKlicken Sie nur auf "
                           "OK, wenn Sie den Mieterwechsel aus VERSEHEN durchgeführt haben.\rSonst "
                           "wählen Sie bitte Abbrechen."),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk)
        return;
    if (Vars->MyMessageDlg(
            QStringLiteral("ALLE Daten dieses früheren Mieter werden wieder in die aktuelle Wohnung "
                           "übernommen. Dabei werden bereits eingegebene Daten (inkl. Buchungen) des "
                           "aktuellen Mieters der Wohnung ÜBERSCHRIEBEN. Fortfahren?"),
            TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    // The former tenant is the one shown, for example 100301, and the current account of the unit
    // is 100300. He will take over that number, so both are fixed here before the rows are
    // changed.
    const int iFrueher = Vars->iAktKNR;
    const int iAktuell = 100000 + Vars->iAktEinh * 100;
    mAlleVerwerfen();
    try {
        // A failure takes back only the undo's own rows; the stored data stay as they were. What the
        // dialog had pending was discarded before, as the question said.
        TTransaktion rueckgang(Main_DM->IBTransaction1, TTransaktion::Schritt);
        mMieterwechselZuruecknehmen(iAktuell, iFrueher);
        rueckgang.Commit();
        // The step's Commit ends just the inner step; this call makes the undo permanent in the
        // database.
        Main_DM->mSpeichern();
    } catch (const std::exception& e) {
        mCloseBewEinhData();
        mOpenBewEinhData();
        mListeLaden();
        mKnoepfeSetzen();
        Vars->MyMessageDlg(
            QStringLiteral("Der Mieterwechsel konnte nicht rückgängig gemacht werden; es wurde "
                           "nichts geändert.\r\r") +
                mDBFehlerText(e),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // The resident number stays the same while his account changes from 100301 to 100300, so the
    // account is looked up again and the list is placed on him by his number.
    const int iBewNr = Vars->iBewNr;
    Vars->iAktKNR = Vars->mGetAktKNR(Vars->iAktObj, iBewNr);
    mCloseBewEinhData();
    Vars->UpdateBewListe(2, iMieterSortierung);
    adr().Locate(QStringLiteral("BEWNR"), iBewNr);
    mOpenBewEinhData();
    mListeLaden();
    mKnoepfeSetzen();
    Vars->MyMessageDlg(QStringLiteral("Mieterwechsel wurde rückgängig gemacht."), TMsgDlgType::mtInformation,
                       {TMsgDlgBtn::mbOK}, 0);
}

void TBewEditDlg::mMieterwechselZuruecknehmen(int iAktuell, int iFrueher) {
    const int iONr = Vars->iAktObj;
    // Period, floor and name are read before mCloseBewEinhData closes the datasets they come from;
    // the statements below work with these copies.
    const QDate dtVon = bew().FieldByName(QStringLiteral("VBEGINN")).AsDate();
    const QDate dtBis = bew().FieldByName(QStringLiteral("VENDE")).AsDate();
    const QString sEBez = whg().FieldByName(QStringLiteral("EBEZ")).AsString();
    const QString sName = adr().FieldByName(QStringLiteral("BVNAME")).AsString();
    auto nrn = [&](TIBSQL& q, int iKNr) {
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
        q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNr);
    };
    mCloseBewEinhData();
    // The current tenant's account has to go first, since its number is given to the former
    // tenant's account in the next statement.
    ausfuehren(QStringLiteral("delete from konten where ONR = :IONR and KNR = :IKNR"),
               [&](TIBSQL& q) { nrn(q, iAktuell); });
    ausfuehren(QStringLiteral("update konten set KNR = :INEU where ONR = :IONR and KNR = :IKNR"),
               [&](TIBSQL& q) {
                   nrn(q, iFrueher);
                   q.ParamByName(QStringLiteral("INEU")).SetAsInteger(iAktuell);
               });
    // The resident row under the unit's number receives the former tenant's number and period, and
    // the row left under his old number is deleted after that. Reversing the two would not lose
    // these values, as they are held in variables, but the order keeps a row for the unit
    // throughout.
    ausfuehren(
        QStringLiteral(
            "update bewohner set BEWNR = :IBEWNR, VBEGINN = :DVON, VENDE = :DBIS where ONR = :IONR and "
            "KNR = :IKNR"),
        [&](TIBSQL& q) {
            nrn(q, iAktuell);
            q.ParamByName(QStringLiteral("IBEWNR")).SetAsInteger(Vars->iBewNr);
            q.ParamByName(QStringLiteral("DVON")).SetAsDate(dtVon);
            q.ParamByName(QStringLiteral("DBIS")).SetAsDate(dtBis);
        });
    ausfuehren(QStringLiteral("delete from bewohner where ONR = :IONR and KNR = :IKNR"),
               [&](TIBSQL& q) { nrn(q, iFrueher); });
    Vars->mSetBewKontoBez(iONr, iAktuell, sEBez, nameNebenGeschoss(sName, sEBez));
}
