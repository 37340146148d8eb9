/*
 * Lets the user choose residents of the current house and writes a letter for each of them with
 * LibreOffice. The first showing of the dialog loads the residents into the source list, and every
 * move between the lists updates a separate record of the order in which they were chosen. The OK
 * button then runs a chain: the chosen residents go into a memory table, the table into a CSV
 * file, the template is copied, and the merged letter is opened in Writer. A step that fails ends
 * the chain, so later steps can rely on the files before them. List rows and the code reading them
 * share one column layout, and the same query feeds the list and the letters.
 */
#include "output/mAnschreiben.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "output/uAnschreiben.h"
#include "platform/ui/ListenAuswahl.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TAnschreibenDlg* AnschreibenDlg = nullptr;

namespace {

const QString kDatendatei = QStringLiteral("serienbr.csv");

QToolButton* knopf(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Builds the controls, connects them and calls FormCreate last, because that needs the finished
// list and tab control. The residents are not loaded here but on the first showing.
TAnschreibenDlg::TAnschreibenDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AnschreibenDlg"));
    setWindowTitle(QStringLiteral("Brief schreiben mit LibreOffice"));
    resize(760, 520);
    auto* haupt = new QVBoxLayout(this);
    auto* leiste = new QHBoxLayout;
    OKBtn = knopf(this, "OKBtn", QStringLiteral("Brief erstellen"));
    OKBtn->setToolTip(QStringLiteral("Brief schreiben mit LibreOffice"));
    BtnCancel = knopf(this, "BtnCancel", QStringLiteral("Abbruch"));
    BtnHelp = knopf(this, "BtnHelp", QStringLiteral("Hilfe"));
    leiste->addWidget(OKBtn);
    leiste->addWidget(BtnCancel);
    leiste->addStretch(1);
    leiste->addWidget(BtnHelp);
    haupt->addLayout(leiste);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheetAnschreiben = new QWidget(cxPageControl1);
    cxTabSheetAnschreiben->setObjectName(QStringLiteral("cxTabSheetAnschreiben"));
    auto* tab = new QVBoxLayout(cxTabSheetAnschreiben);
    bkCBox = new QComboBox(cxTabSheetAnschreiben);
    bkCBox->setObjectName(QStringLiteral("bkCBox"));
    bkCBox->addItems({QStringLiteral("mit Briefkopf"), QStringLiteral("ohne Briefkopf")});
    bkCBox->setCurrentIndex(0);
    auto* bk = new QHBoxLayout;
    bk->addWidget(bkCBox);
    bk->addStretch(1);
    tab->addLayout(bk);
    Auswahl = new TListenAuswahl(Spalten, QStringLiteral("SrcGrid"), QStringLiteral("dstGrid"),
                                 cxTabSheetAnschreiben);
    SrcGrid = Auswahl->SrcGrid;
    dstGrid = Auswahl->dstGrid;
    tab->addWidget(Auswahl, 1);
    cxPageControl1->addTab(cxTabSheetAnschreiben, QStringLiteral("Anschreiben für ..."));
    haupt->addWidget(cxPageControl1, 1);

    // Every move has to be followed at once: the order of choosing is worked out from the
    // difference to the previous state of the target list.
    connect(Auswahl, &TListenAuswahl::moved, this, [this] { mGewaehltNachziehen(); });
    connect(OKBtn, &QToolButton::clicked, this, [this] { OKBtnClick(); });
    connect(BtnCancel, &QToolButton::clicked, this, [this] { BtnCancelClick(); });
    connect(BtnHelp, &QToolButton::clicked, this, [] { Vars->mHilfeOeffnen(); });
    // F1 runs the help at once (a button's own shortcut would click it only after its animation).
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, BtnHelp,
            &QToolButton::click);
    AnschreibenDlg = this;
    FormCreate();
}

TAnschreibenDlg::~TAnschreibenDlg() {
    // Cleared just if it still points here; a dialog created later may have taken the pointer
    // over.
    if (AnschreibenDlg == this) AnschreibenDlg = nullptr;
}

void TAnschreibenDlg::FormCreate() {
    // Widths of "Druck", "E-Mail" and "E-POST" at 96 dots per inch, scaled; only the text is shown.
    const int breiten[3] = {45, 49, 54};
    for (int i = 0; i < 3; ++i)
        Auswahl->SetColumnWidth(Druck + i, int(std::lround(breiten[i] * PixelsPerInch() / 96.0)));
    for (int c = Druck; c < Spalten; ++c)
        Auswahl->SetColumnHidden(c, true);
    cxPageControl1->setCurrentWidget(cxTabSheetAnschreiben);
    Auswahl->Clear();
}

void TAnschreibenDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time the window reappears. The flag keeps a later one from
    // reloading the list and dropping the choice.
    if (m_geoeffnet) return;
    m_geoeffnet = true;
    // Caught here because an exception may not pass through Qt's event handling. The dialog stays
    // open with what was loaded so far.
    try {
        FormShow();
    } catch (const std::exception& ex) {
        Vars->MyMessageDlg(mDBFehlerText(ex), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

void TAnschreibenDlg::FormShow() {
    // Lets the window paint itself before the query holds up the event loop.
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    iKNRList.clear();
    Auswahl->Clear();
    setWindowTitle(QStringLiteral("Brief schreiben mit LibreOffice"));
    Auswahl->SetCaptions(QStringLiteral("Bewohner"), QStringLiteral("Ausgewählte Bewohner"));
    // Takes the hourglass off before the error goes on to showEvent, which opens a message box.
    try {
        mMieterListeFuellen();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Keeps m_gewaehlt in the order of choosing by comparing the target list with its length after the
// last move.
void TAnschreibenDlg::mGewaehltNachziehen() {
    const TAuswahlListe& ziel = Auswahl->Dst();
    const int n = ziel.RecordCount();
    if (n > m_zielAnzahl) {
        // The rows beyond the old length are the new ones, read from the last to the first. With 2
        // rows before and 4 now, row 3 is added and then row 2.
        for (int i = n - 1; i >= m_zielAnzahl; --i)
            m_gewaehlt << ziel.Record(i).value(KNR).toInt();
    } else {
        QList<int> noch;
        for (int i = 0; i < n; ++i)
            noch << ziel.Record(i).value(KNR).toInt();
        // Numbers no longer in the target list are dropped; the others keep their order.
        m_gewaehlt.removeIf([&noch](int knr) { return !noch.contains(knr); });
    }
    m_zielAnzahl = n;
}

// Returns row indices of the target list in the order of choosing. With rows 100001, 100002,
// 100003 and a record of 100003, 100001 the result is 2, 0, 1: the recorded ones first, then any
// row without a record in display order. No chosen row is lost this way.
std::vector<int> TAnschreibenDlg::mGewaehltReihenfolge() const {
    const TAuswahlListe& ziel = Auswahl->Dst();
    std::vector<int> out;
    // Marks rows already taken, so a number that occurs twice gets a second row and not the same
    // one again.
    std::vector<bool> drin(size_t(ziel.RecordCount()), false);
    for (int knr : m_gewaehlt)
        for (int i = 0; i < ziel.RecordCount(); ++i)
            if (!drin[size_t(i)] && ziel.Record(i).value(KNR).toInt() == knr) {
                out.push_back(i);
                drin[size_t(i)] = true;
                break;
            }
    for (int i = 0; i < ziel.RecordCount(); ++i)
        if (!drin[size_t(i)]) out.push_back(i);
    return out;
}

void TAnschreibenDlg::SetButtons() {
    Auswahl->SetButtons();
}

// Opens the residents of the current house, accounts 100000 to 199999 in order of number. The
// inner joins leave out an account without a resident, address or flat. List and letters both use
// it, so a column changed here concerns both.
void TAnschreibenDlg::mOeffneBewohnerAbfrage(TIBQuery& q) {
    q.Close();
    q.SetSQL(QStringLiteral("select KONTEN.KNR, KONTEN.KNRSTR, KONTEN.KBEZ, BEWADR.KOMMUNIKATIONSKANAL, "
                            "BEWADR.BANREDE as Anrede,\n"
                            "BEWADR.BBRIEFANREDE_BK as Briefan, BEWADR.BSTR as Strasse, BEWADR.BPLZORT as "
                            "PLZ, BEWADR.BNAME as Name,\n"
                            "BEWADR.BVNAME as VName, BEWADR.MIETERNR, BEWADR.ABRMIETERNR\n"
                            "from KONTEN\n"
                            "join BEWOHNER on BEWOHNER.ONR = KONTEN.ONR and BEWOHNER.KNR = KONTEN.KNR\n"
                            "join BEWADR on BEWOHNER.BEWNR = BEWADR.BEWNR\n"
                            "join WOHNUNG on WOHNUNG.ONR = KONTEN.ONR and KONTEN.ENR = WOHNUNG.ENR\n"
                            "where KONTEN.ONR = :IONR and KONTEN.KNR >= 100000 and KONTEN.KNR <= 199999\n"
                            "order by KONTEN.KNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
}

// Reloads the source list and resets the order of choosing with it, since old numbers would no
// longer match an empty target list. False means there is nothing to choose from.
bool TAnschreibenDlg::mMieterListeFuellen() {
    iKNRList.clear();
    Auswahl->Clear();
    m_gewaehlt.clear();
    m_zielAnzahl = 0;
    if (Vars->iAbrTyp == 11) return false;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    mOeffneBewohnerAbfrage(q);
    for (; !q.Eof(); q.Next()) {
        const int iKNR = q.FieldByName(QStringLiteral("KNR")).AsInteger();
        const int iKanal = q.FieldByName(QStringLiteral("KOMMUNIKATIONSKANAL")).AsInteger();
        const QString sText = q.FieldByName(QStringLiteral("KNRSTR")).AsString() + QLatin1Char(' ') +
                              q.FieldByName(QStringLiteral("KBEZ")).AsString();
        // The order of the values must match the column constants: text, three flags for channels
        // 0, 1 and 2, account number, channel, and an empty cell. Channel 1 is flagged just when
        // the text contains "@"; without it all three flags are false.
        Auswahl->Src().AppendRecord(
            {sText, iKanal == 0, sText.contains(QLatin1Char('@')) ? QVariant(iKanal == 1) : QVariant(false),
             iKanal == 2, iKNR, iKanal, QVariant()});
        iKNRList << iKNR;
    }
    q.Close();
    if (iKNRList.isEmpty()) {
        Vars->MyMessageDlg(QStringLiteral("Es sind keine Mieter vorhanden."), TMsgDlgType::mtInformation,
                           {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    SetButtons();
    return true;
}

void TAnschreibenDlg::mAnschreibenDatenLeeren() {
    TdxMemData& t = DM_2->dxMemDataAnschreiben;
    t.First();
    while (!t.IsEmpty())
        t.Delete();
}

// Fills the memory table with one record per chosen resident, resident and administrator data side
// by side. The table is emptied first, so letters from an earlier click do not come again.
void TAnschreibenDlg::mAnschreibenDatenFuellen() {
    TdxMemData& t = DM_2->dxMemDataAnschreiben;
    if (!t.Active()) t.Open();
    mAnschreibenDatenLeeren();
    TIBQuery verw(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    verw.SetSQL(QStringLiteral("select * from verwalter where nr=:nr"));
    verw.ParamByName(QStringLiteral("nr")).SetAsInteger(Vars->iAktVerw);
    verw.Open();
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    mOeffneBewohnerAbfrage(q);
    const auto setze = [&t](const char* feld, const QString& wert) {
        TField& f = t.FieldByName(QString::fromLatin1(feld));
        // Cuts the text to the length of the field; a size of 0 means the field has no limit.
        f.SetAsString(f.Size() > 0 ? wert.left(f.Size()) : wert);
    };
    const auto verwWert = [&verw](const char* feld) {
        // Without a row for the administrator the sender fields stay empty and the letters are
        // still made.
        return verw.Eof() ? QString() : verw.FieldByName(QString::fromLatin1(feld)).AsString();
    };
    QStringList fehlend;
    const TAuswahlListe& ziel = Auswahl->Dst();
    try {
        // In the order the residents were chosen, not the sorted display.
        for (const int i : mGewaehltReihenfolge()) {
            const QVariantList& z = ziel.Record(i);
            // A resident whose account is gone gets no letter (never another row's address).
            if (!q.Locate(QStringLiteral("KNR"), z.value(KNR))) {
                fehlend << z.value(BEZ).toString();
                continue;
            }
            t.Append();
            t.FieldByName(QStringLiteral("KNR"))
                .SetAsInteger(q.FieldByName(QStringLiteral("KNR")).AsInteger());
            const QString abrNr = q.FieldByName(QStringLiteral("ABRMIETERNR")).AsString();
            // ABRMIETERNR takes precedence; if it is empty or blank, MIETERNR is used.
            setze("Mieternummer",
                  abrNr.trimmed().isEmpty() ? q.FieldByName(QStringLiteral("MIETERNR")).AsString() : abrNr);
            setze("Anrede", q.FieldByName(QStringLiteral("ANREDE")).AsString());
            setze("Nachname1", q.FieldByName(QStringLiteral("VNAME")).AsString());
            setze("Nachname2", q.FieldByName(QStringLiteral("NAME")).AsString());
            setze("Strasse", q.FieldByName(QStringLiteral("STRASSE")).AsString());
            setze("PLZ", q.FieldByName(QStringLiteral("PLZ")).AsString());
            setze("Briefanrede", q.FieldByName(QStringLiteral("BRIEFAN")).AsString());
            // From here on the values come from the administrator and repeat in every record. The
            // names are those of the merge fields: "Vorname" carries VERWNAME, not the resident's
            // first name.
            setze("Vorname", verwWert("VERWNAME"));
            setze("Adressevermieter", verwWert("VERWSTR"));
            setze("Plzortvermieter", verwWert("VERWORT"));
            setze("TelefonBeruflich", verwWert("VERWTEL"));
            setze("Faxnummer", verwWert("VERWFAX"));
            setze("EmailAdresse", verwWert("VERWMAIL"));
            t.Post();
        }
    } catch (...) {
        // An exception between Append and Post leaves a half-filled record, which is discarded
        // before the error goes on to OKBtnClick.
        if (t.State() != TDataSetState::Browse) t.Cancel();
        verw.Close();
        q.Close();
        throw;
    }
    verw.Close();
    q.Close();
    if (!fehlend.isEmpty())
        Vars->MyMessageDlg(
            QStringLiteral("Für folgende Bewohner wurden keine Adressdaten gefunden; sie erhalten "
                           "keinen Brief:\r") +
                fehlend.join(QLatin1Char('\r')),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

// Runs the whole chain from data file to Writer and returns at the first step that fails. The
// dialog is not closed here, so another letter can follow.
void TAnschreibenDlg::OKBtnClick() {
    QString ordner = IniPfad;
    if (!ordner.endsWith(QLatin1Char('/'))) ordner += QLatin1Char('/');
    // Stays empty until a merged letter has been written; the closing message depends on it.
    sBriefDatei.clear();
    // 1: the data file; a file not written stops here, so no letter goes out with older addresses.
    try {
        mAnschreibenDatenFuellen();
        if (!mWriteMergeCsv(DM_2->dxMemDataAnschreiben, kDatendatei, ordner)) return;
    } catch (const std::exception& e) {
        Vars->MyMessageDlg(QStringLiteral("Die Datei ") + ordner + kDatendatei +
                               QStringLiteral(" kann nicht erstellt werden.\r\r") + mDBFehlerText(e),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // 2 to 5: the template's working copy.
    const bool bDatenDa = QFileInfo::exists(ordner + kDatendatei);
    QString sVorlage;
    if (bkCBox->currentText() == QLatin1String("mit Briefkopf"))
        sVorlage = QStringLiteral("VorlageBriefkopf.odt");
    else if (bkCBox->currentText() == QLatin1String("ohne Briefkopf"))
        sVorlage = QStringLiteral("Vorlage.odt");
    else
        return;
    // No result is taken from the copy; the check for the file below shows whether a template is
    // there.
    mCopyLetterTemplate(sVorlage);
    QString fehlt;
    if (!QFileInfo::exists(ordner + sVorlage)) fehlt = ordner + sVorlage;
    if (!bDatenDa) fehlt += QStringLiteral(", ") + ordner + kDatendatei;
    if (!fehlt.isEmpty()) {
        Vars->MyMessageDlg(QStringLiteral("Die Datei ") + fehlt + QStringLiteral(" nicht gefunden."),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // 6: one letter per chosen resident; without a resident the template itself opens.
    QString sDatei = ordner + sVorlage;
    TdxMemData& t = DM_2->dxMemDataAnschreiben;
    if (!t.IsEmpty()) {
        // The time to the second keeps letters apart: 5 March 2024, 14:30:00 gives
        // Serienbrief_20240305_143000.odt.
        sDatei = ordner + QStringLiteral("Serienbrief_") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                 QStringLiteral(".odt");
        QString sFehler;
        if (!mSerienbriefErstellen(t, ordner + sVorlage, sDatei, sFehler)) {
            Vars->MyMessageDlg(QStringLiteral("Der Serienbrief kann nicht erstellt werden.\r\r") + sFehler,
                               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        sBriefDatei = sDatei;
    }
    // A template opened without residents brings no message, because sBriefDatei is still empty
    // then.
    if (mStartWriter(sDatei) && !sBriefDatei.isEmpty())
        Vars->MyMessageDlg(QStringLiteral("Der Brief wurde in die Datei\r") +
                               QDir::toNativeSeparators(sBriefDatei) + QStringLiteral("\rgeschrieben."),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

void TAnschreibenDlg::BtnCancelClick() {
    reject();
}
