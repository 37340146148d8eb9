// The statement dialog: its window, the opening with the resident list, the options and the closing.

#include "output/mAbrechnung.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "platform/db/TTransaktion.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Benannt.h"
#include "platform/ui/Datumedit.h"
#include "platform/ui/Entedit.h"
#include "platform/ui/ListenAuswahl.h"
#include "platform/ui/numedit.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrechnung.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Lets the user choose the residents of one house for whom a statement is made, and prepares their
// accounts. The constructor builds the widgets and connects them; the first showEvent runs
// FormShow, which loads texts and options, fetches the period, has mBewohnerListeFuellen mark the
// accounts and fill the source list, and then has the bookings made. Period, list and bookings
// must keep this order, because each step reads members set by the one before. Closing goes
// through done, which has FormClose save texts and settings once and puts itself off while the
// opening still runs.
TAbrAuswDlg* AbrAuswDlg = nullptr;

namespace {

// Columns of the two lists.
// Column 6 keeps the account number of the row.
enum Spalte { BEZ = 0, Druck = 1, EMAIL = 2, EPOST = 3, ADRNR = 4, KOM = 5, KNR = 6, Spalten = 7 };

// The object name is set as well as the text, so the button can be found by name. The minimum size
// lets longer captions widen the button while short ones keep 120 by 36.
QToolButton* grossKnopf(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(120, 36);
    return b;
}

// Holds the wait cursor for the life of a local variable. Qt keeps override cursors on a stack, so
// every set needs its restore; doing that in the destructor covers an early return and an
// exception as well.
struct TSanduhrDlg {
    TSanduhrDlg() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSanduhrDlg() { QApplication::restoreOverrideCursor(); }
};

// An invalid date gives an empty string, so a label built from two of them shows just the word
// between them.
QString datum(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Builds all tabs, including the ones the user never sees, because other code reads and sets their
// fields as members. Widgets get a parent here or through their layout, so Qt deletes them with
// the dialog. FormCreate must come last: it uses Auswahl and cxPageControl1.
TAbrAuswDlg::TAbrAuswDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AbrAuswDlg"));
    setWindowTitle(QStringLiteral("Abrechnung"));
    setModal(true);
    resize(900, 640);
    // The engine is one shared global, created by the first dialog that finds none. The dialog's
    // destructor does not delete it, so a later dialog meets the same object.
    if (!AbrEngine) AbrEngine = new TAbrEngine();

    auto* haupt = new QVBoxLayout(this);

    // Tool bar.
    auto* leiste = new QHBoxLayout;
    OKBtn = grossKnopf(this, "OKBtn", QStringLiteral("Abrechnung erstellen"));
    OKBtn->setToolTip(QStringLiteral("Abrechnung erstellen"));
    BtnCancel = grossKnopf(this, "BtnCancel", QStringLiteral("Abbruch"));
    BtnHelp = grossKnopf(this, "BtnHelp", QStringLiteral("Hilfe"));
    leiste->addWidget(OKBtn);
    leiste->addWidget(BtnCancel);
    leiste->addStretch();
    leiste->addWidget(BtnHelp);
    haupt->addLayout(leiste);

    HausLabel = new QLabel(QStringLiteral("Haus "), this);
    HausLabel->setObjectName(QStringLiteral("HausLabel"));
    haupt->addWidget(HausLabel);

    // Period, date, place and options.
    auto* kopf = new QGridLayout;
    kopf->addWidget(new QLabel(QStringLiteral("Abrechnungszeitraum:"), this), 0, 0);
    BKZeitLabel = new QLabel(this);
    BKZeitLabel->setObjectName(QStringLiteral("BKZeitLabel"));
    QFont fett = BKZeitLabel->font();
    fett.setBold(true);
    BKZeitLabel->setFont(fett);
    kopf->addWidget(BKZeitLabel, 0, 1);
    kopf->addWidget(new QLabel(QStringLiteral("Abr. erstellt am:"), this), 1, 0);
    auto* datumZeile = new QHBoxLayout;
    HeuteMEdit = new TDatumEdit(this);
    HeuteMEdit->setObjectName(QStringLiteral("HeuteMEdit"));
    HeuteMEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    HeuteMEdit->setCalendarPopup(true);
    HeuteBtn = new QToolButton(this);
    HeuteBtn->setObjectName(QStringLiteral("HeuteBtn"));
    HeuteBtn->setText(QStringLiteral("Heute"));
    datumZeile->addWidget(HeuteMEdit);
    datumZeile->addWidget(HeuteBtn);
    datumZeile->addStretch();
    kopf->addLayout(datumZeile, 1, 1);
    auto* ortLabel = new QLabel(QStringLiteral("Abrechnungsort:"), this);
    OrtEdit = new TEnterEdit(this);
    OrtEdit->setObjectName(QStringLiteral("OrtEdit"));
    kopf->addWidget(ortLabel, 2, 0);
    kopf->addWidget(OrtEdit, 2, 1);
    // Label and field are hidden but still exist: FormShow fills OrtEdit from the ini file and
    // strips the postcode there, so the value can be read from the field although nobody can type
    // in it.
    ortLabel->hide();
    OrtEdit->hide();
    auto* optionen = new QVBoxLayout;
    BriefkopfCBox = Benannt<QCheckBox>(this, "BriefkopfCBox", QStringLiteral("Ohne Briefkopf"));
    NullCheckBox = Benannt<QCheckBox>(this, "NullCheckBox", QStringLiteral("Nullwerte unterdrücken"));
    cbNullWGKosten =
        Benannt<QCheckBox>(this, "cbNullWGKosten",
                           QStringLiteral("Positionen unterdrücken, deren Gesamtkosten und Anteil 0 sind"));
    ZaehlerCBox = Benannt<QCheckBox>(this, "ZaehlerCBox", QStringLiteral("Zählerstände ausweisen"));
    FestbetraegeCBox = Benannt<QCheckBox>(this, "FestbetraegeCBox", QStringLiteral("Festbeträge ausweisen"));
    for (QCheckBox* b : {BriefkopfCBox, NullCheckBox, cbNullWGKosten, ZaehlerCBox, FestbetraegeCBox})
        optionen->addWidget(b);
    // Row 0, column 2, spanning three rows: the options stand beside period, date and place
    // instead of below them.
    kopf->addLayout(optionen, 0, 2, 3, 1);
    kopf->setColumnStretch(1, 1);
    haupt->addLayout(kopf);

    // Info panel of the pre-check and the scaling panel.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    // The selector names the object, so the background applies to this frame and not to the label
    // inside it. It works only as long as the object name set above stays the same.
    Panel2->setStyleSheet(QStringLiteral("QFrame#Panel2 { background: palette(tool-tip-base); }"));
    auto* p2 = new QVBoxLayout(Panel2);
    auto* p2Text = new QLabel(
        QStringLiteral(
            "Beachten Sie bitte das Register \"Hinweise\": Hier werden Lücken oder Überschneidungen "
            "der Ein- und Auszugsdaten der Mieter sowie fehlende Anteile und Personenzahlen "
            "angezeigt. Bitte prüfen Sie diese vor Erstellung der Abrechnung, damit die Kosten "
            "richtig verteilt werden."),
        Panel2);
    p2Text->setWordWrap(true);
    p2->addWidget(p2Text);
    Panel2->hide();
    haupt->addWidget(Panel2);

    ScaleInfoPanel = new QFrame(this);
    ScaleInfoPanel->setObjectName(QStringLiteral("ScaleInfoPanel"));
    ScaleInfoPanel->setStyleSheet(QStringLiteral("QFrame#ScaleInfoPanel { background: #ffe4e1; }"));
    auto* sp = new QHBoxLayout(ScaleInfoPanel);
    auto* spText = new QLabel(
        QStringLiteral(
            "Ihre Bildschirmskalierung ist auf mehr als 100 % eingestellt. Dies könnte möglicherweise "
            "zu einem fehlerhaften Export in PDF führen. Bei Problemen nutzen Sie bitte den "
            "PDF-Export über den Druckdialog."),
        ScaleInfoPanel);
    spText->setWordWrap(true);
    cxButton1 = new QPushButton(QStringLiteral("Nicht mehr anzeigen"), ScaleInfoPanel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    sp->addWidget(spText, 1);
    sp->addWidget(cxButton1);
    ScaleInfoPanel->hide();
    haupt->addWidget(ScaleInfoPanel);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    haupt->addWidget(cxPageControl1, 1);

    // Tab "Abrechnen für ...".
    cxTabSheetAbrechnen = new QWidget(cxPageControl1);
    cxTabSheetAbrechnen->setObjectName(QStringLiteral("cxTabSheetAbrechnen"));
    auto* ab = new QGridLayout(cxTabSheetAbrechnen);
    // Spalten is the last value of the enum and so the number of columns, 7. A new column must go
    // before it, and mZeileHinzufuegen must then supply a value at the same position.
    Auswahl = new TListenAuswahl(Spalten, QStringLiteral("SrcGrid"), QStringLiteral("dstGrid"),
                                 cxTabSheetAbrechnen);
    // The grids and buttons belong to the chooser; these members are just shortcuts to them and
    // stay valid as long as Auswahl does.
    SrcGrid = Auswahl->SrcGrid;
    dstGrid = Auswahl->dstGrid;
    IncludeBtn = Auswahl->IncludeBtn;
    IncAllBtn = Auswahl->IncAllBtn;
    ExcludeBtn = Auswahl->ExcludeBtn;
    ExAllBtn = Auswahl->ExAllBtn;
    ab->addWidget(Auswahl, 0, 0, 1, 2);
    HDBescheinigungCBox = Benannt<QCheckBox>(
        cxTabSheetAbrechnen, "HDBescheinigungCBox",
        QStringLiteral("Bescheinigung nach § 35 a EStG \"Haushaltsnahe Dienstleistungen\" drucken"));
    DstCheckBox = Benannt<QCheckBox>(cxTabSheetAbrechnen, "DstCheckBox", QString());
    DstCheckBox->hide();
    ab->addWidget(HDBescheinigungCBox, 1, 0);
    ab->addWidget(DstCheckBox, 1, 1);
    cxPageControl1->addTab(cxTabSheetAbrechnen, QStringLiteral("Abrechnen für ..."));

    // Tab "Text für Bewohner".
    cxTabSheetTexte = new QWidget(cxPageControl1);
    cxTabSheetTexte->setObjectName(QStringLiteral("cxTabSheetTexte"));
    auto* tx = new QVBoxLayout(cxTabSheetTexte);
    BEinlMemo = Benannt<QPlainTextEdit>(cxTabSheetTexte, "BEinlMemo");
    BNachzMemo = Benannt<QPlainTextEdit>(cxTabSheetTexte, "BNachzMemo");
    BGuthMemo = Benannt<QPlainTextEdit>(cxTabSheetTexte, "BGuthMemo");
    tx->addWidget(new QLabel(QStringLiteral("Einleitender Text (max. 3 Zeilen):"), cxTabSheetTexte));
    tx->addWidget(BEinlMemo);
    tx->addWidget(
        new QLabel(QStringLiteral("Abschließender Text wenn sich eine Nachzahlung ergibt (max. 3 Zeilen):"),
                   cxTabSheetTexte));
    tx->addWidget(BNachzMemo);
    tx->addWidget(
        new QLabel(QStringLiteral("Abschließender Text wenn sich ein Guthaben ergibt (max. 3 Zeilen):"),
                   cxTabSheetTexte));
    tx->addWidget(BGuthMemo);
    cxPageControl1->addTab(cxTabSheetTexte, QStringLiteral("Text für Bewohner"));

    // Tab "Hinweise".
    cxTabSheetProbleme = new QWidget(cxPageControl1);
    cxTabSheetProbleme->setObjectName(QStringLiteral("cxTabSheetProbleme"));
    auto* hw = new QVBoxLayout(cxTabSheetProbleme);
    // Builds one titled list for the notes tab and adds it to the tab's layout. The list comes
    // back through the reference lb, which sets the member, while the return value is the
    // surrounding panel, so that title and list can be hidden together.
    auto panel = [&](const char* name, const char* liste, const QString& titel, QListWidget*& lb) {
        auto* p = new QWidget(cxTabSheetProbleme);
        p->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(titel, p));
        lb = new QListWidget(p);
        lb->setObjectName(QString::fromLatin1(liste));
        l->addWidget(lb, 1);
        hw->addWidget(p);
        return p;
    };
    PanelLuecken =
        panel("PanelLuecken", "ListBoxProbleme",
              QStringLiteral("Lücken und Überschneidungen im Abrechnungszeitraum:"), ListBoxProbleme);
    PanelKonten = panel("PanelKonten", "ListBoxKontenOhneUmlageschluessel",
                        QStringLiteral("Fehlende Angaben zu Umlageschlüsseln, Anteilen und Wohnungen:"),
                        ListBoxKontenOhneUmlageschluessel);
    PanelPersonen =
        panel("PanelPersonen", "ListBoxKeinePersonenzahl",
              QStringLiteral("Hinweis! In folgenden Wohnungen wurde noch keine Personenzahl eingegeben:"),
              ListBoxKeinePersonenzahl);
    // Hidden from the start, title included, so that the tab does not show an empty heading about
    // missing numbers of persons.
    PanelPersonen->hide();
    cxPageControl1->addTab(cxTabSheetProbleme, QStringLiteral("Hinweise"));

    // Hidden tab "Abrechnungsdaten".
    auto* daten = new QWidget(cxPageControl1);
    daten->setObjectName(QStringLiteral("cxTabSheetAbrechnungsdaten"));
    auto* dl = new QVBoxLayout(daten);
    IstVZRadioButton =
        Benannt<QRadioButton>(daten, "IstVZRadioButton", QStringLiteral("Ist-VZ (Bezahlte VZ)"));
    IstSollVZRadioButton =
        Benannt<QRadioButton>(daten, "IstSollVZRadioButton", QStringLiteral("Soll-VZ (Bezahlte VZ und OP)"));
    // Radio buttons exclude each other among the children of one parent. Adding these two to the
    // layout of gVZ moves them from daten into the box, so this choice stays independent of the
    // rounding and of the kind of costs below. Left directly in daten without a box, they would
    // share one group with any other radio button put there.
    auto* gVZ = new QGroupBox(daten);
    auto* gVZl = new QVBoxLayout(gVZ);
    gVZl->addWidget(IstVZRadioButton);
    gVZl->addWidget(IstSollVZRadioButton);
    IstVZRadioButton->setChecked(true);
    dl->addWidget(gVZ);
    auto* gR = new QGroupBox(QStringLiteral("Neu berechnete VZ runden auf:"), daten);
    auto* gRl = new QVBoxLayout(gR);
    RadioButton3 = Benannt<QRadioButton>(gR, "RadioButton3", QStringLiteral("10 DM"));
    RadioButton2 = Benannt<QRadioButton>(gR, "RadioButton2", QStringLiteral("5 DM"));
    RadioButton1 = Benannt<QRadioButton>(gR, "RadioButton1", QStringLiteral("1 DM"));
    RadioButton4 = Benannt<QRadioButton>(gR, "RadioButton4", QStringLiteral("nicht runden   "));
    for (QRadioButton* r : {RadioButton3, RadioButton2, RadioButton1, RadioButton4})
        gRl->addWidget(r);
    // A default is set in each of the boxes, so code that asks which button is checked finds one
    // even though the tab is never shown.
    RadioButton3->setChecked(true);
    dl->addWidget(gR);
    auto* gA = new QGroupBox(QStringLiteral("Abrechnen:"), daten);
    auto* gAl = new QVBoxLayout(gA);
    BKHKRButton = Benannt<QRadioButton>(gA, "BKHKRButton", QStringLiteral("Betriebs- u. Heizkosten"));
    BKRButton = Benannt<QRadioButton>(gA, "BKRButton", QStringLiteral("Nur BK"));
    HKRButton = Benannt<QRadioButton>(gA, "HKRButton", QStringLiteral("Nur HK"));
    for (QRadioButton* r : {BKHKRButton, BKRButton, HKRButton})
        gAl->addWidget(r);
    BKHKRButton->setChecked(true);
    dl->addWidget(gA);
    CheckBox1 = Benannt<QCheckBox>(
        daten, "CheckBox1",
        QStringLiteral(" Neue Vorauszahlungen in der Abrechnung der aktuellen Bewohner ausweisen"));
    RechNrCheckBox = Benannt<QCheckBox>(daten, "RechNrCheckBox",
                                        QStringLiteral("Rechnungs-Nr. in die Abrechnung übernehmen. "));
    RechNrLabel = new QLabel(daten);
    RechNrLabel->setObjectName(QStringLiteral("RechNrLabel"));
    CheckBoxRechnungsnummerStammdaten = Benannt<QCheckBox>(
        daten, "CheckBoxRechnungsnummerStammdaten",
        QStringLiteral("Nach der Abrechnung die neue letzte Rechnungsnummer in die Stammdaten übernehmen"));
    // The casts give the list one element type; a label and check boxes together would not let the
    // compiler deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(RechNrCheckBox),
          static_cast<QWidget*>(RechNrLabel), static_cast<QWidget*>(CheckBoxRechnungsnummerStammdaten)})
        dl->addWidget(w);
    dl->addStretch();
    cxPageControl1->addTab(daten, QStringLiteral("Abrechnungsdaten"));
    // The index can be looked up only after addTab. Hiding the tab removes it from the bar but
    // keeps the page and its fields, so their values remain usable.
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(daten), false);
    daten->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // takes no room in the window

    // Hidden tab of the owners' and business-plan options.
    auto* weg = new QWidget(cxPageControl1);
    weg->setObjectName(QStringLiteral("cxTabSheetWEG"));
    auto* wl = new QVBoxLayout(weg);
    CheckBoxWEGAktuelleEig =
        Benannt<QCheckBox>(weg, "CheckBoxWEGAktuelleEig",
                           QStringLiteral("Wohneinheit abrechnen (keine früheren Eigentümer/Bewohner)"));
    NichtUmlZuerstCheckBox = Benannt<QCheckBox>(weg, "NichtUmlZuerstCheckBox",
                                                QStringLiteral("Konten zur Umlage auf evtl. Mieter zuerst"));
    EigBewCheckBox = Benannt<QCheckBox>(weg, "EigBewCheckBox", QString());
    cbIstVZBDatum = Benannt<QCheckBox>(
        weg, "cbIstVZBDatum",
        QStringLiteral("Ist-VZ nach B-Datum lt. Geldflussprinzip auswerten (nicht W-Datum)"));
    CheckBoxPosWEG_RL = Benannt<QCheckBox>(weg, "CheckBoxPosWEG_RL",
                                           QStringLiteral("Entwicklung der Instandhaltungsrücklage"));
    CheckBoxPosWEG_RLKomprimiert = Benannt<QCheckBox>(
        weg, "CheckBoxPosWEG_RLKomprimiert",
        QStringLiteral("Rücklagen komprimiert ausweisen (wenn mehrere RL-Positionen vorhanden)"));
    CheckBoxPosWEGOffeneRL = Benannt<QCheckBox>(weg, "CheckBoxPosWEGOffeneRL", QString());
    CheckBoxPosVZEIG = Benannt<QCheckBox>(
        weg, "CheckBoxPosVZEIG", QStringLiteral("Vorauszahlungen des Eigentümers (Hausgeld und Rücklagen)"));
    cbBanken = Benannt<QCheckBox>(weg, "cbBanken", QStringLiteral("Entwicklung der Geldkonten"));
    HGBVZCheckBox =
        Benannt<QCheckBox>(weg, "HGBVZCheckBox", QStringLiteral("Hausgeld und Bewohner-VZ addieren"));
    cbBGHHeiz = Benannt<QCheckBox>(weg, "cbBGHHeiz", QString());
    CheckBoxKeineUnterteilung = Benannt<QCheckBox>(weg, "CheckBoxKeineUnterteilung", QString());
    CheckBoxWEGBDatumAuswerten = Benannt<QCheckBox>(weg, "CheckBoxWEGBDatumAuswerten", QString());
    for (QCheckBox* b :
         {CheckBoxWEGAktuelleEig, NichtUmlZuerstCheckBox, EigBewCheckBox, cbIstVZBDatum, CheckBoxPosWEG_RL,
          CheckBoxPosWEG_RLKomprimiert, CheckBoxPosWEGOffeneRL, CheckBoxPosVZEIG, cbBanken, HGBVZCheckBox,
          cbBGHHeiz, CheckBoxKeineUnterteilung, CheckBoxWEGBDatumAuswerten})
        wl->addWidget(b);
    NumberEditHEIZKOSTEN_WEG_DIFF = new TNumberEdit(weg);
    NumberEditHEIZKOSTEN_WEG_DIFF->setObjectName(QStringLiteral("NumberEditHEIZKOSTEN_WEG_DIFF"));
    NumberEditHEIZKOSTEN_WEG_DIFF_ALT = new TNumberEdit(weg);
    NumberEditHEIZKOSTEN_WEG_DIFF_ALT->setObjectName(QStringLiteral("NumberEditHEIZKOSTEN_WEG_DIFF_ALT"));
    // Both amounts get the same format: thousands separated, two decimals and the euro sign.
    for (TNumberEdit* n : {NumberEditHEIZKOSTEN_WEG_DIFF, NumberEditHEIZKOSTEN_WEG_DIFF_ALT}) {
        n->SetDisplayFormat(QStringLiteral(",0.00 €"));
        wl->addWidget(n);
    }
    wl->addWidget(new QLabel(QStringLiteral("Verteilen nach:"), weg));
    USchlCBox = new QComboBox(weg);
    USchlCBox->setObjectName(QStringLiteral("USchlCBox"));
    wl->addWidget(USchlCBox);
    wl->addWidget(new QLabel(QStringLiteral("Senden:"), weg));
    SendenCBox = new QComboBox(weg);
    SendenCBox->setObjectName(QStringLiteral("SendenCBox"));
    // FormClose stores the index, not the text: 0 for Drucken, 1 for E-Mail, 2 for Fax. Changing
    // the order here would change the meaning of values already stored.
    SendenCBox->addItems({QStringLiteral("Drucken"), QStringLiteral("E-Mail"), QStringLiteral("Fax")});
    wl->addWidget(SendenCBox);
    memBGHHeizk_Text = Benannt<QPlainTextEdit>(weg, "memBGHHeizk_Text");
    wl->addWidget(memBGHHeizk_Text);
    cxPageControl1->addTab(weg, QStringLiteral("WEG"));
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(weg), false);
    weg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // takes no room in the window

    // Hidden tab of the owners' and business-plan letter texts.
    auto* etexte = new QWidget(cxPageControl1);
    etexte->setObjectName(QStringLiteral("cxTabSheetTextEig"));
    auto* el = new QVBoxLayout(etexte);
    EEinlMemo = Benannt<QPlainTextEdit>(etexte, "EEinlMemo");
    ENachzMemo = Benannt<QPlainTextEdit>(etexte, "ENachzMemo");
    EGuthMemo = Benannt<QPlainTextEdit>(etexte, "EGuthMemo");
    WEinlMemo = Benannt<QPlainTextEdit>(etexte, "WEinlMemo");
    WEndeMemo = Benannt<QPlainTextEdit>(etexte, "WEndeMemo");
    for (QPlainTextEdit* m : {EEinlMemo, ENachzMemo, EGuthMemo, WEinlMemo, WEndeMemo})
        el->addWidget(m);
    cxPageControl1->addTab(etexte, QStringLiteral("Text für Eigentümer"));
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(etexte), false);
    etexte->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // takes no room in the window

    // The handlers hang on clicked, which Qt sends for a user's click or a call of click(), but
    // not for setChecked. FormShow can therefore set the boxes without writing the options back.
    // With toggled instead, loading would run the handlers.
    connect(OKBtn, &QToolButton::clicked, this, [this] { OKBtnClick(); });
    connect(BtnCancel, &QToolButton::clicked, this, [this] { BtnCancelClick(); });
    connect(BtnHelp, &QToolButton::clicked, this, [] { Vars->mHilfeOeffnen(); });
    // F1 runs the help at once (a button's own shortcut would click it only after its animation).
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, BtnHelp,
            &QToolButton::click);
    connect(HeuteBtn, &QToolButton::clicked, this, [this] { HeuteMEdit->setDate(QDate::currentDate()); });
    connect(NullCheckBox, &QCheckBox::clicked, this, [this] { NullCheckBoxClick(); });
    connect(cbNullWGKosten, &QCheckBox::clicked, this, [this] { cbNullWGKostenClick(); });
    connect(BriefkopfCBox, &QCheckBox::clicked, this, [this] { BriefkopfCBoxClick(); });
    connect(ZaehlerCBox, &QCheckBox::clicked, this, [this] { ZaehlerCBoxClick(); });
    connect(FestbetraegeCBox, &QCheckBox::clicked, this, [this] { FestbetraegeCBoxClick(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });

    FormCreate();
}

// Takes back the pointers to this dialog that other objects hold, before its members go away.
TAbrAuswDlg::~TAbrAuswDlg() {
    FormDestroy();
}

// Sets what does not depend on the house: column widths, first tab, an empty chooser and the
// report dialog. It runs once from the constructor, whereas FormShow reads the data when the
// dialog is first shown.
void TAbrAuswDlg::FormCreate() {
    // Widths of "Druck", "E-Mail" and "E-POST" at 96 dots per inch, scaled to the first monitor.
    const QScreen* s = QGuiApplication::primaryScreen();
    // A positive iPixelsPerInch wins; otherwise the screen's value is taken, and 96 when there is
    // no screen, which leaves the widths unscaled.
    const double dpi = iPixelsPerInch > 0 ? iPixelsPerInch : (s ? s->logicalDotsPerInch() : 96.0);
    const int breiten[3] = {45, 49, 54};
    // Druck + i reaches Druck, EMAIL and EPOST because these are neighbours in the enum (1, 2, 3).
    // At 120 dots per inch the widths become 56 (56.25), 61 (61.25) and 68 (67.5, as lround rounds
    // halves away from zero).
    for (int i = 0; i < 3; ++i)
        Auswahl->SetColumnWidth(Druck + i, int(std::lround(breiten[i] * dpi / 96.0)));
    cxPageControl1->setCurrentWidget(cxTabSheetAbrechnen);
    Auswahl->Clear();
    AbrReportDesignerDialog.objectName = QStringLiteral("AbrReportDesignerDialog");
    AbrReportDesignerDialog.UseModalPreview = true;
    // The data module gets the address of a member of this dialog. It is valid only while the
    // dialog lives, which is why FormDestroy takes it back.
    if (Main_DM) Main_DM->AbrReportDesignerDialog = &AbrReportDesignerDialog;
}

// Each global is reset only if it still points to this dialog. If another dialog has registered
// itself in the meantime, its pointers are left alone.
void TAbrAuswDlg::FormDestroy() {
    iKNRList.clear();
    if (Main_DM && Main_DM->AbrReportDesignerDialog == &AbrReportDesignerDialog)
        Main_DM->AbrReportDesignerDialog = nullptr;
    if (AbrAuswDlg == this) AbrAuswDlg = nullptr;
}

// Runs the opening on the first show only; hiding and showing the dialog again changes nothing.
// m_geoeffnet is set before FormShow, because FormShow lets events run and a further show event
// must not start the opening a second time. It also tells done that there is something to save.
void TAbrAuswDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_geoeffnet) return;
    m_geoeffnet = true;
    // An error of the opening ends the dialog; mStart passes it on.
    m_imOeffnen = true;
    // An exception must not leave a Qt event handler, so it is kept in m_fehlerBeimOeffnen instead
    // of being thrown on.
    try {
        FormShow();
    } catch (...) {
        m_fehlerBeimOeffnen = std::current_exception();
        // Queued, so the dialog is rejected from the event loop after this handler has ended. By
        // then m_imOeffnen is false again and done closes at once instead of putting itself off.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    }
    m_imOeffnen = false;
}

// Loads everything the dialog shows and then has the accounts marked and booked. The order
// matters: the period must be known before mBewohnerListeFuellen filters by it, and the list must
// be filled before the bookings, which take iKNRList. On an error the window position is still
// read and the exception goes on to showEvent.
void TAbrAuswDlg::FormShow() {
    // Lets waiting events such as painting run before the long work. A click on a closing button
    // can arrive here too, which is why done checks m_imOeffnen.
    QCoreApplication::processEvents();
    TSanduhrDlg sanduhr;
    try {
        bDebAnz = true;
        // Stays false until the period has been fetched and stored, and is set to true further
        // down.
        bDarfChange = false;
        bGesamtAnteileBerechnet = false;
        rKtoAlt = -1;
        iKNRList.clear();
        HausLabel->setText(QStringLiteral("Haus ") + Vars->sHausName);

        TIniFile ini(TarvionIniDatei());
        ini.WriteInteger(QStringLiteral("START"), QStringLiteral("OK"), 1);
        OrtEdit->setText(
            ini.ReadString(QStringLiteral("ABRAUSW"), QStringLiteral("ORT"), QStringLiteral("München")));

        QStringList einl, guth, nachz;
        // m_texteStand receives the state of the texts as loaded. FormClose passes it on together
        // with the fields' contents, so that unchanged texts can be told from changed ones.
        mLadeAbrTexte(Vars->iAktObj, einl, guth, nachz, &m_texteStand);
        BEinlMemo->setPlainText(einl.join(QLatin1Char('\n')));
        BGuthMemo->setPlainText(guth.join(QLatin1Char('\n')));
        BNachzMemo->setPlainText(nachz.join(QLatin1Char('\n')));
        // setChecked runs no click handler.
        BriefkopfCBox->setChecked(sOptBriefkopf == QLatin1String("1"));
        NullCheckBox->setChecked(sOptNullwerte == QLatin1String("1"));
        // The two boxes exclude each other, and only sOptNullwerte is loaded here. With "1" the
        // first is ticked and the second clear; with any other value it is the other way round.
        cbNullWGKosten->setChecked(!NullCheckBox->isChecked());
        ZaehlerCBox->setChecked(sOptZaehler == QLatin1String("1"));
        FestbetraegeCBox->setChecked(sOptFestbetraege == QLatin1String("1"));

        if (mSkalierungsHinweisZeigen(devicePixelRatioF())) ScaleInfoPanel->show();

        dtWarVon = dtWarBis = QDate();

        // The place without a leading postcode.
        QString sOrt = OrtEdit->text();
        // Removes digits and blanks from the front one at a time: "80331 München" becomes
        // "München". The test for an empty string must come first, since front() needs a
        // character; a place made only of digits and blanks ends up empty.
        while (!sOrt.isEmpty() && (sOrt.front().isDigit() || sOrt.front() == QLatin1Char(' ')))
            sOrt.remove(0, 1);
        OrtEdit->setText(sOrt);

        HeuteMEdit->setDate(QDate::currentDate());
        Auswahl->Clear();
        setWindowTitle(QStringLiteral("NK-Abrechnung Bewohner"));
        Auswahl->SetCaptions(QStringLiteral("Bewohner"), QStringLiteral("Ausgewählte Bewohner"));

        // The period is taken from dtBKVon and dtBKBis after this call. The result is kept rather
        // than acted on at once: without a period the label and the resident list are still set
        // up, and just the bookings are left out.
        const bool bZeitraum =
            mHoleObjektBankZeitraum(mAbrKontextAusVars(), iLEVIndex, iLEVIndex2, iInklGew, dtBKVon, dtBKBis);
        BKZeitLabel->setText(datum(dtBKVon) + QStringLiteral(" bis ") + datum(dtBKBis));
        // mBewohnerListeFuellen compares the residents with dtAbrVon and dtAbrBis, so these have
        // to be set before it is called below.
        dtAbrVon = dtBKVon;
        dtAbrBis = dtBKBis;
        bDarfChange = true;
        bZahlungVollerBetrag = false;
        Vars->mCheckIfVerwendet(Vars->iAktObj);
        mKanalSpaltenAusblenden();
        mBewohnerListeFuellen();
        // Without a statement period nothing is booked (the message said why).
        if (bZeitraum) {
            // iKNRList now holds the accounts of the residents in the period, in the order of the
            // source list. The return value of mBewohnerListeFuellen is not looked at, so the call
            // is also made with an empty list.
            mAbrBuchungenErstellen(mBuchungsKontextAusVars(), iInklGew, iKNRList, iLEVIndex, dtBKVon,
                                   dtBKBis);
        }
    } catch (...) {
        // Done here as well as after the block, so the window gets its stored position even when
        // the opening fails. The throw passes the same exception on.
        Vars->ReadFormPosition(QStringLiteral("Abr"), this);
        throw;
    }
    Vars->ReadFormPosition(QStringLiteral("Abr"), this);
}

// Hides every column except BEZ. The hidden ones keep their values, so the channel and the account
// number of a row can still be read from it.
void TAbrAuswDlg::mKanalSpaltenAusblenden() {
    for (int c : {Druck, EMAIL, EPOST, ADRNR, KOM, KNR})
        Auswahl->SetColumnHidden(c, true);
}

// Appends one row to the target list (bZiel) or the source list. The values must stand in the
// order of the enum Spalte. The channel ticks one box: 0 Druck, 1 EMAIL, 2 EPOST; EMAIL also needs
// an "@" in the text, so channel 1 without one leaves all three clear. The channel number itself
// is kept in KOM either way. An iNummer of -1 is stored as an empty value.
void TAbrAuswDlg::mZeileHinzufuegen(bool bZiel, const QString& sText, qint64 iNummer, int iKanal, int iKNR) {
    QVariantList z{sText,
                   iKanal == 0,
                   sText.contains(QLatin1Char('@')) ? QVariant(iKanal == 1) : QVariant(false),
                   iKanal == 2,
                   iNummer == -1 ? QVariant() : QVariant(iNummer),
                   iKanal,
                   iKNR};
    (bZiel ? Auswahl->Dst() : Auswahl->Src()).AppendRecord(z);
}

// Finds the residents whose dates fall into the period, marks their accounts in KONTEN, clears the
// marks of the others and fills the source list and iKNRList. Returns false, after a message, when
// nobody was found. The database changes are committed before that test, so old marks are cleared
// in that case too.
bool TAbrAuswDlg::mBewohnerListeFuellen() {
    TMain_DM& dm = *Main_DM;
    iKNRList.clear();
    Auswahl->Clear();
    const int iONR = Vars->iAktObj;
    // The marks of the accounts are written as one unit, committed once: every account of the house
    // loses its mark, the residents of the period get it with their dates. Only the rows whose values
    // change are written.
    TTransaktion markieren(dm.IBTransaction1);
    // Starts with every marked account of the house; the loop takes out those that keep their
    // mark, and the rest are cleared. With 100001, 100002 and 100003 marked and only the first two
    // in the period, 100003 remains and gets NULL. For iAbrTyp 11 the set stays empty and no mark
    // is cleared.
    QSet<int> markiert;
    if (Vars->iAbrTyp != 11) {
        TIBQuery m(&dm.IBDatabase1, &dm.IBTransaction1);
        // There is no limit on KNR here, unlike in the main query, so a mark on an account outside
        // 100000 to 199999 is cleared as well.
        m.SetSQL(QStringLiteral("select KNR from KONTEN where ONR = :IONR and KABRECHNEN is not null"));
        m.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        for (m.Open(); !m.Eof(); m.Next())
            markiert.insert(m.Fields(0).AsInteger());
    }
    TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
    q.SetSQL(QStringLiteral(
        "select KONTEN.KNR, KONTEN.KNRSTR, KONTEN.KBEZ, BEWOHNER.VBEGINN as IhrAbrVon, BEWOHNER.VENDE as "
        "IhrAbrBis, BEWADR.KOMMUNIKATIONSKANAL, BEWADR.BNAME, BEWADR.BVNAME, BEWADR.BSTR, BEWADR.BPLZORT,\n"
        "KONTEN.KABRECHNEN as MARKE, KONTEN.IHRABRVON as MARKEVON, KONTEN.IHRABRBIS as MARKEBIS\n"
        "from KONTEN join BEWOHNER on BEWOHNER.ONR = KONTEN.ONR and BEWOHNER.KNR = KONTEN.KNR\n"
        "join BEWADR on BEWOHNER.BEWNR = BEWADR.BEWNR\n"
        "join WOHNUNG on WOHNUNG.ONR = KONTEN.ONR and KONTEN.ENR = WOHNUNG.ENR\n"
        "where KONTEN.ONR = :IONR and KONTEN.KNR >= 100000 and KONTEN.KNR <= 199999\n"
        "order by KONTEN.KNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    TIBSQL u(&dm.IBDatabase1, &dm.IBTransaction1);
    u.SetSQL(QStringLiteral("update konten set KAbrechnen=:KABR, IhrAbrVon=:DT1, IhrAbrBis=:DT2\n"
                            "where ONR=:IONR and KNR=:IKNR"));
    // Hides the function of the same name within this method. It turns NULL into an invalid date,
    // so a mark without dates differs from any valid date and is written again.
    auto datum = [](TField& f) { return f.IsNull() ? QDate() : f.AsDate(); };
    q.Open();
    for (; !q.Eof(); q.Next()) {
        dtIhrAbrVon = q.FieldByName(QStringLiteral("IHRABRVON")).AsDate();
        dtIhrAbrBis = q.FieldByName(QStringLiteral("IHRABRBIS")).AsDate();
        // A resident outside the period is skipped before markiert.remove, so an old mark on the
        // account stays in the set and is cleared after the loop.
        if (!mAbrImZeitraum(dtAbrVon, dtAbrBis, dtIhrAbrVon, dtIhrAbrBis, iIhrAbrTage)) continue;
        const int iKNR = q.FieldByName(QStringLiteral("KNR")).AsInteger();
        markiert.remove(iKNR);
        TField& marke = q.FieldByName(QStringLiteral("MARKE"));
        // An account is written only if its mark is missing, is not 1 or carries other dates.
        // Opening the dialog again for the same period therefore causes no updates. NULL is tested
        // first, before the value is read.
        if (marke.IsNull() || marke.AsInteger() != 1 ||
            datum(q.FieldByName(QStringLiteral("MARKEVON"))) != dtIhrAbrVon ||
            datum(q.FieldByName(QStringLiteral("MARKEBIS"))) != dtIhrAbrBis) {
            // The prepared statement is used again for each account, so it is closed before it
            // gets new parameters.
            u.Close();
            u.ParamByName(QStringLiteral("KABR")).SetAsInteger(1);
            u.ParamByName(QStringLiteral("DT1")).SetAsDate(dtIhrAbrVon);
            u.ParamByName(QStringLiteral("DT2")).SetAsDate(dtIhrAbrBis);
            u.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
            u.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
            u.ExecQuery();
        }
        // The rows carry no address number, hence -1. The "@" test in mZeileHinzufuegen sees this
        // text, which is the account number string and the account name.
        mZeileHinzufuegen(false,
                          q.FieldByName(QStringLiteral("KNRSTR")).AsString() + QLatin1Char(' ') +
                              q.FieldByName(QStringLiteral("KBEZ")).AsString(),
                          -1, q.FieldByName(QStringLiteral("KOMMUNIKATIONSKANAL")).AsInteger(), iKNR);
        // Grows together with the source list, one entry per row, and is what FormShow hands to
        // the bookings.
        iKNRList << iKNR;
    }
    if (!markiert.isEmpty()) {
        // What is left in the set had a mark but no resident in the period. The dates of such an
        // account are left as they are; just KABRECHNEN becomes NULL.
        TIBSQL r(&dm.IBDatabase1, &dm.IBTransaction1);
        r.SetSQL(QStringLiteral("update konten set KAbrechnen = NULL where ONR = :IONR and KNR = :IKNR"));
        for (const int iKNR : std::as_const(markiert)) {
            r.Close();
            r.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
            r.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
            r.ExecQuery();
        }
    }
    q.Close();
    // Reached only when all updates have succeeded. An exception before this line leaves the
    // method without the commit, so new marks are not committed without the clearing of the old
    // ones.
    markieren.Commit();
    iStatusAusgabeKonten = kaBewohnerKonten;

    if (Auswahl->Src().RecordCount() > 0) {
        Vars->iAnzAbr = Auswahl->Src().RecordCount();
        Vars->GetAnzEinh();
        SetButtons();
        // Cleared for every kind of property, although the check for gaps runs for two kinds only;
        // otherwise entries of an earlier run could stay. SetupTabSheetProbleme comes after the
        // check so that it works on the finished lists.
        ListBoxProbleme->clear();
        if (iObjektArt == TObjektArt::Mietshaus || iObjektArt == TObjektArt::Sondereigentum)
            mZeitraumLueckenPruefen();
        SetupTabSheetProbleme();
        return true;
    }
    // With an empty source list the buttons still have to be brought into line before the message
    // appears.
    SetButtons();
    Vars->MyMessageDlg(
        QStringLiteral("Es sind keine Mieter im Abrechnugszeitraum vorhanden. Überprüfen Sie die "
                       "Stammdaten der Wohnung (Einzug: Beginn und Ende)."),
        TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

// ---- chooser and options ----------------------------------------------------------------------

void TAbrAuswDlg::SetButtons() {
    // The chooser knows which rows are in which list, so it decides about its buttons. The four
    // handlers below pass their clicks on to it in the same way.
    Auswahl->SetButtons();
}
void TAbrAuswDlg::IncludeBtnClick() {
    Auswahl->IncludeBtnClick();
}
void TAbrAuswDlg::IncAllBtnClick() {
    Auswahl->IncAllBtnClick();
}
void TAbrAuswDlg::ExcludeBtnClick() {
    Auswahl->ExcludeBtnClick();
}
void TAbrAuswDlg::ExAllBtnClick() {
    Auswahl->ExAllBtnClick();
}

// Keeps the option in step with the box and clears the opposite box when this one is ticked.
// Unticking it does not tick the other, so both can be clear until the dialog is opened again.
void TAbrAuswDlg::NullCheckBoxClick() {
    if (NullCheckBox->isChecked()) {
        cbNullWGKosten->setChecked(false);
        sOptNullwerte = QStringLiteral("1");
    } else {
        sOptNullwerte = QStringLiteral("0");
    }
}

void TAbrAuswDlg::cbNullWGKostenClick() {
    // The other box follows with the opposite value. setChecked sends no clicked signal, so the
    // handler is called by hand to store the option. Unticking cbNullWGKosten thus ticks
    // NullCheckBox and stores "1"; ticking it stores "0".
    NullCheckBox->setChecked(!cbNullWGKosten->isChecked());
    NullCheckBoxClick();
}

void TAbrAuswDlg::BriefkopfCBoxClick() {
    // The options are kept as the strings "1" and "0"; FormShow compares with exactly "1" when it
    // sets the boxes.
    sOptBriefkopf = BriefkopfCBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}
void TAbrAuswDlg::ZaehlerCBoxClick() {
    sOptZaehler = ZaehlerCBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}
void TAbrAuswDlg::FestbetraegeCBoxClick() {
    sOptFestbetraege = FestbetraegeCBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// The ini file is read only when the scaling is above 1.0: at 1.25 the stored switch decides, at
// 1.0 the answer is false straight away. If the key is missing, the default from IniDefaults
// counts.
bool TAbrAuswDlg::mSkalierungsHinweisZeigen(double rSkalierung) {
    return rSkalierung > 1.0 && TIniFile(TarvionIniDatei())
                                        .ReadInteger(QStringLiteral("START"), QStringLiteral("ScaleInfo"),
                                                     IniDefaults::START_ScaleInfo) == 1;
}

void TAbrAuswDlg::cxButton1Click() {
    ScaleInfoPanel->hide();
    // Any value other than 1 keeps the panel hidden, so this 0 holds for later openings too.
    TIniFile(TarvionIniDatei()).WriteInteger(QStringLiteral("START"), QStringLiteral("ScaleInfo"), 0);
}

// ---- confirmation and closing -------------------------------------------------------------------

void TAbrAuswDlg::OKBtnClick() {
    rSumHausgVZ = 0;
    if (Auswahl->Dst().RecordCount() > 0) {
        done(QDialog::Accepted);
        return;
    }
    Vars->MyMessageVistaDlg(QStringLiteral("Drucken der Abrechnung nicht möglich."),
                            QStringLiteral("Es sind keine Bewohner zum Drucken einer Abrechnung ausgewählt."),
                            QString(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    cxPageControl1->setCurrentWidget(cxTabSheetAbrechnen);
}

void TAbrAuswDlg::BtnCancelClick() {
    done(QDialog::Rejected);
}

// The common way out: the buttons call it directly, and QDialog's reject, which also serves Esc
// and the window's close button, ends here as well. It saves once and then leaves the closing to
// QDialog.
void TAbrAuswDlg::done(int r) {
    // Closed while the opening lets pending events run: once the dialog is up.
    if (m_imOeffnen) {
        // The result code is captured, so the later call runs the whole method again with the same
        // answer, including the saving.
        QMetaObject::invokeMethod(
            this, [this, r] { done(r); }, Qt::QueuedConnection);
        return;
    }
    // A dialog that was never shown has loaded nothing, so nothing is saved for it. m_geschlossen
    // is set before FormClose, so that a second call, for instance while the error message is
    // open, does not save again.
    if (!m_geschlossen && m_geoeffnet) {
        m_geschlossen = true;
        try {
            FormClose();
        } catch (const std::exception& e) {
            // A failed save is logged and shown but does not keep the dialog open; the result r
            // still reaches the caller.
            const QString sText =
                QStringLiteral("Die Texte und Optionen der Abrechnung konnten nicht gespeichert "
                               "werden.\r\n") +
                mDBFehlerText(e);
            Vars->mServiceLog(sText);
            Vars->MyMessageDlg(sText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        }
    }
    QDialog::done(r);
}

// The texts go first. If storing them throws, the ini value and the window position are not
// written, and done reports the error.
void TAbrAuswDlg::FormClose() {
    // Only what the user changed is written; a text left alone keeps its line breaks as stored.
    mSpeichereAbrTexteGeaendert(m_texteStand, BEinlMemo->toPlainText(), BGuthMemo->toPlainText(),
                                BNachzMemo->toPlainText());
    TIniFile(TarvionIniDatei())
        .WriteInteger(QStringLiteral("ABRAUSW"), QStringLiteral("EMAILFAXDRUCK"), SendenCBox->currentIndex());
    // Uses the same key, "Abr", with which FormShow reads the position, so the two must be changed
    // together.
    Vars->WriteFormPosition(QStringLiteral("Abr"), this);
}
