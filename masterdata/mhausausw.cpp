/*
 * Lists houses from OBJEKTE and returns the number of the chosen one in iONr. The caller sets iONr
 * and the three flags before showing: bVersammlung narrows the query itself, while bNurWEG and
 * bNurMiet are checked when a house is chosen. Search text, placeholder state and the settings in
 * Vars and DM_2 come together in mHausListeLaden, which rebuilds the SQL and reopens the query. A
 * search runs on Enter, on the search button or when the edit loses the focus.
 */
#include "masterdata/mhausausw.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Entedit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

const QString THausAuswDlg::sPlatzhalter = QStringLiteral(" Suchen (hier klicken oder F4)");

THausAuswDlg::THausAuswDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("HausAuswDlg"));
    setWindowTitle(QStringLiteral("Ein Haus auswählen"));
    Main_DM->pBind(HausIBQuery, "HausIBQuery");

    OKBtn = mBarKnopf("OKBtn", QStringLiteral("Aus&wählen"), QKeySequence(QStringLiteral("Ctrl+W")),
                      [this] { OKBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    BtnHelp = mBarKnopf("BtnHelp", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), [] {});
    BtnHelp->hide();

    auto* suche = new QHBoxLayout;
    SuchF4Edit = new TEnterEdit(this);
    SuchF4Edit->setObjectName(QStringLiteral("SuchF4Edit"));
    SuchF4Edit->installEventFilter(this);
    SuchBitBtn = new QToolButton(this);
    SuchBitBtn->setObjectName(QStringLiteral("SuchBitBtn"));
    SuchBitBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SuchBitBtn->setToolTip(QStringLiteral("Suche beenden, alle anzeigen"));
    AlleBitBtn = new QToolButton(this);
    AlleBitBtn->setObjectName(QStringLiteral("AlleBitBtn"));
    AlleBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    AlleBitBtn->setToolTip(QStringLiteral("Suche beenden, alle anzeigen"));
    AlleBitBtn->hide();
    suche->addWidget(SuchF4Edit, 1);
    suche->addWidget(SuchBitBtn);
    suche->addWidget(AlleBitBtn);
    Inhalt->addLayout(suche);

    auto* kopf = new QHBoxLayout;
    kopf->addWidget(new QLabel(QStringLiteral("Liste der Häuser"), this));
    kopf->addStretch();
    GridSetupBtn = mListenKnopf(kopf);
    Inhalt->addLayout(kopf);

    cxGridHausList = new TDBGrid(this);
    cxGridHausList->setObjectName(QStringLiteral("cxGridHausList"));
    cxGridHausList->setContextMenuPolicy(Qt::CustomContextMenu);
    Inhalt->addWidget(cxGridHausList, 1);
    cxGridHausList->SetDataSet(&HausIBQuery, {{QStringLiteral("ONR"), QStringLiteral("Haus")},
                                              {QStringLiteral("OBEZ"), QStringLiteral("Bezeichnung")},
                                              {QStringLiteral("OSTRASSE"), QStringLiteral("Straße")},
                                              {QStringLiteral("OPLZORT"), QStringLiteral("PLZ Ort")},
                                              {QStringLiteral("BSONST"), QString(), {}, false, false}});

    // AktListGrid is set to this grid before the menu obtained from Vars opens; there may be no
    // menu, hence the test.
    auto menu = [this] {
        AktListGrid = cxGridHausList;
        if (QMenu* m = Vars->dxRibbonPopupMenuGridSetup()) m->popup(QCursor::pos());
    };
    connect(GridSetupBtn, &QToolButton::clicked, this, menu);
    connect(cxGridHausList, &QWidget::customContextMenuRequested, this, menu);
    connect(cxGridHausList, &TDBGrid::rowActivated, this, [this](int) { OKBtnClick(); });
    connect(SuchBitBtn, &QToolButton::clicked, this, [this] { SuchBitBtnClick(); });
    connect(SuchF4Edit, &TEnterEdit::enterPressed, this, [this] { SuchBitBtnClick(); });
    connect(AlleBitBtn, &QToolButton::clicked, this, [this] { AlleBitBtnClick(); });
    // F4 only moves the focus; the FocusIn event then clears the placeholder through eventFilter.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, [this] { SuchF4Edit->setFocus(); });

    mPlatzhalterZeigen();
    // The sizes are meant for 96 dpi and scale with the screen: at 144 dpi the minimum becomes
    // 1124 by 801.
    const int dpi = PixelsPerInch();
    setMinimumSize(qRound(749.0 * dpi / 96), qRound(534.0 * dpi / 96));
    if (const QScreen* s = QGuiApplication::primaryScreen()) setMaximumSize(s->size());
}

// The placeholder is real text in the edit, greyed through the palette. m_platzhalter, not a
// comparison of the text, tells it from a search, so the flag has to change together with the
// text.
void THausAuswDlg::mPlatzhalterZeigen() {
    m_platzhalter = true;
    SuchF4Edit->setText(sPlatzhalter);
    QPalette p = SuchF4Edit->palette();
    p.setColor(QPalette::Text, p.color(QPalette::PlaceholderText));
    SuchF4Edit->setPalette(p);
}

// The grid takes the focus, not the edit, as focusing the edit would remove the placeholder.
void THausAuswDlg::FormShow() {
    AktListGrid = cxGridHausList;
    mHausListeLaden();
    cxGridHausList->setFocus();
}

// Builds the SQL from the conditions that apply, then sets just the parameters it contains; the
// tests on verwalter, suche and zahl have to stay the same in both halves.
void THausAuswDlg::mHausListeLaden() {
    QString sql = QStringLiteral("select ONR, OBEZ, OSTRASSE, OPLZORT, BSONST from OBJEKTE where ONR <> 0");
    const bool verwalter = Vars->iAlleObjekteZeigen != 1;
    if (verwalter) sql += QStringLiteral(" and VERWNR = :IVERWNR");
    const QString t = m_platzhalter ? QString() : SuchF4Edit->text();
    bool suche = !t.isEmpty();
    bool zahl = false;
    // A number searches house numbers and texts: "12" finds house 12 and also a street containing
    // 12. "Haupt" fails to convert, so the SQL has no INR. A plain "0" shows the unsearched list,
    // as ONR 0 is excluded anyway.
    const int n = t.trimmed().toInt(&zahl);
    if (suche && zahl && t.trimmed() == QLatin1String("0")) suche = false;
    const QString textBed = QStringLiteral(
        "upper(OBEZ) like :SMUSTER or upper(OSTRASSE) like :SMUSTER or upper(OPLZORT) like :SMUSTER");
    // The brackets keep the "or" terms together; without them, "and" would bind tighter and the
    // landlord and archive conditions would hold for only some of the terms.
    if (suche)
        sql += zahl ? QStringLiteral(" and (ONR = :INR or ") + textBed + QStringLiteral(")")
                    : QStringLiteral(" and (") + textBed + QStringLiteral(")");
    if (bVersammlung) sql += QStringLiteral(" and BSONST > 0");
    // Status 1 shows houses not archived, 0 shows both kinds, and other values show archived ones
    // only.
    if (DM_2->iObjekteZeigenStatus == 1)
        sql += QStringLiteral(" and ARCHIVIERT = 'N'");
    else if (DM_2->iObjekteZeigenStatus != 0)
        sql += QStringLiteral(" and ARCHIVIERT = 'J'");

    HausIBQuery.Close();
    HausIBQuery.SetSQL(sql);
    if (verwalter) HausIBQuery.ParamByName(QStringLiteral("IVERWNR")).SetAsInteger(Vars->iAktVerw);
    if (suche) {
        HausIBQuery.ParamByName(QStringLiteral("SMUSTER"))
            .SetAsString(QLatin1Char('%') + t.toUpper() + QLatin1Char('%'));
        if (zahl) HausIBQuery.ParamByName(QStringLiteral("INR")).SetAsInteger(n);
    }
    HausIBQuery.Open();
    cxGridHausList->Reload();
    // Puts the cursor on the house the caller passed in, or on the one chosen last, as far as the
    // list still contains it.
    cxGridHausList->Locate(QStringLiteral("ONR"), iONr);
}

void THausAuswDlg::OKBtnClick() {
    if (HausIBQuery.IsEmpty()) {
        Vars->MyMessageVistaDlg(mListeLeerText(), QString(), QString(), TMsgDlgType::mtInformation,
                                {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // The query is moved to the focused row before its fields are read. Grid rows count from 0 and
    // records from 1, so row 4 is record 5.
    const int row = cxGridHausList->FocusedRow();
    if (row >= 0) HausIBQuery.SetRecNo(row + 1);
    const int bsonst = HausIBQuery.FieldByName(QStringLiteral("BSONST")).AsInteger();
    if (bNurWEG && bsonst == 0) {
        Vars->MyMessageDlg(QStringLiteral("Bitte ein WEG Haus auswählen."), TMsgDlgType::mtInformation,
                           {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // Only BSONST 1 is refused here and only 0 above, so other values pass both checks. A refusal
    // leaves the dialog open and iONr unchanged.
    if (bNurMiet && bsonst == 1) {
        Vars->MyMessageDlg(QStringLiteral("Bitte ein Mietshaus auswählen."), TMsgDlgType::mtInformation,
                           {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    iONr = HausIBQuery.FieldByName(QStringLiteral("ONR")).AsInteger();
    mSchliessen(mrOk);
}

void THausAuswDlg::SuchBitBtnClick() {
    if (!m_platzhalter)
        mHausListeLaden();
    else
        SuchF4Edit->setFocus();
}

// Runs whenever the edit gets the focus. An empty palette brings back the inherited colours; a
// search text typed earlier is kept, and only the placeholder is cleared.
void THausAuswDlg::SuchF4EditEnter() {
    AlleBitBtn->show();
    SuchF4Edit->setPalette(QPalette());
    if (m_platzhalter) {
        m_platzhalter = false;
        SuchF4Edit->clear();
    }
}

// The placeholder has to be back before the list is loaded, otherwise the old search text would
// still filter it.
void THausAuswDlg::AlleBitBtnClick() {
    mPlatzhalterZeigen();
    AlleBitBtn->hide();
    mHausListeLaden();
}

// Focus changes by mouse, Tab or F4 all arrive here. isVisible() keeps a focus loss outside the
// shown dialog from querying again. The event still goes to the base class, so the edit handles it
// as usual.
bool THausAuswDlg::eventFilter(QObject* o, QEvent* e) {
    if (o == SuchF4Edit) {
        if (e->type() == QEvent::FocusIn) SuchF4EditEnter();
        // Leaving the edit with a typed text (also an empty one) filters the list.
        if (e->type() == QEvent::FocusOut && !m_platzhalter && isVisible()) mHausListeLaden();
    }
    return TStammDlg::eventFilter(o, e);
}

// Escape closes from the edit as well as from the list, without a new choice in iONr.
void THausAuswDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        mSchliessen(mrCancel);
        e->accept();
        return;
    }
    TStammDlg::keyPressEvent(e);
}

// Whatever way the dialog ends, the query is closed; FormShow opens it again the next time.
void THausAuswDlg::done(int r) {
    HausIBQuery.Close();
    TStammDlg::done(r);
}
