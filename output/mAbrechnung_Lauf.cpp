// The statement run from the confirmation to the preview, and the household-services certificate.

#include "core/mDM_2.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU1_DM.h"
#include "core/mcamain.h"
#include "core/uDBFehler.h"
#include "core/uDialogAufrufe.h"
#include "core/uRunden.h"
#include "output/mAbrechnung.h"
#include "output/uAbrBericht.h"
#include "platform/db/TTransaktion.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ShutdownSignals.h"
#include "platform/ui/Datumedit.h"
#include "platform/ui/Entedit.h"
#include "platform/ui/ListenAuswahl.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrZeilen.h"
#include "statement/uAbrechnung.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

// Index of the cell that holds the account number in a row of the choice lists;
// mAbrechnungskontenMarkieren reads the target list through it, so it has to follow the order in
// which those rows are built.
constexpr int kSpalteKNR = 6;

// 5 March 2024 becomes "05.03.2024". An invalid date gives an empty string, because QDate formats
// it that way.
QString datum(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString fehlerText(const std::exception& e) {
    return mDBFehlerText(e);
}

// Statement with the current house as :IONR, run on the main transaction.
void ausfuehren(const QString& sql) {
    // Nothing is committed here. Both callers hold a TTransaktion on IBTransaction1 and commit it
    // themselves, so the change stands or falls with their unit.
    TIBSQL q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.ExecQuery();
}

// Hourglass for the lifetime of a scope. Qt keeps override cursors on a stack, so each set needs
// exactly one restore; the destructor supplies it on early returns and exceptions too.
struct TSanduhrLauf {
    TSanduhrLauf() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSanduhrLauf() { QApplication::restoreOverrideCursor(); }
};

// The lines of a letter text as the memo wraps them: a paragraph longer than a line of the letter
// (100 characters; a statement row holds 120) continues on the next line, broken at a blank where
// there is one.
QStringList zeilen(const QPlainTextEdit* m) {
    constexpr int kBreite = 100;
    const QString t = m->toPlainText();
    // Splitting an empty text would yield one empty line; an empty memo has to give no line at
    // all.
    if (t.isEmpty()) return {};
    QStringList z;
    for (QString absatz : t.split(QLatin1Char('\n'))) {
        // Each pass cuts one line off the front until the rest fits. 250 characters without a
        // blank become lines of 100, 100 and 50.
        while (absatz.size() > kBreite) {
            // The search runs backwards from index 100, the character just after a full line, so a
            // blank there still leaves all 100 characters on the line.
            int i = absatz.lastIndexOf(QLatin1Char(' '), kBreite);
            // -1 means no blank was found, and 0 would put an empty line into the letter; both
            // cases cut hard at 100 characters.
            if (i <= 0) i = kBreite;
            z << absatz.left(i);
            // The trim removes the blank at the break, which would otherwise indent the next line.
            absatz = absatz.mid(i).trimmed();
        }
        // The rest of the paragraph, or an empty string for a blank line in the memo, so the
        // spacing between paragraphs is kept.
        z << absatz;
    }
    return z;
}

} // namespace

// Shows a progress text in the main window; an empty text hides the label again. Without a main
// window or label the call does nothing, so the run can report without checking first.
void mAbrStatus(const QString& sText) {
    if (!Main || !Main->StatusLabel) return;
    Main->StatusLabel->setText(sText);
    Main->StatusLabel->setVisible(!sText.isEmpty());
    // The run keeps the event loop busy, so the label is painted at once instead of waiting for
    // the next paint event.
    Main->StatusLabel->repaint();
}

// Builds the text for one row of BANKEN. The result is empty when the number has no row or the row
// has no IBAN, so an account without an IBAN leaves no half-filled bank text.
QString TAbrAuswDlg::mBankText(int iNr) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select BEZEICHNUNG, KONTO, BLZ, INHABER, IBAN, BIC from BANKEN where NR = :NR"));
    q.ParamByName(QStringLiteral("NR")).SetAsInteger(iNr);
    q.Open();
    if (q.Eof() || q.FieldByName(QStringLiteral("IBAN")).AsString().isEmpty()) return {};
    auto feld = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); };
    // Each pair is a prefix and its value, in the order holder, IBAN, BIC and bank name; holder
    // and bank name go without a prefix.
    return mBankZeile({{QString(), feld("INHABER")},
                       {QStringLiteral("IBAN "), feld("IBAN")},
                       {QStringLiteral("BIC "), feld("BIC")},
                       {QString(), feld("BEZEICHNUNG")}});
}

// Copies the dialog's fields and controls into a plain record. It is taken once for the run and
// again for each report, so the report sees what the run wrote back into the dialog, such as
// liAbrID. House, levy and bank values are current only after mLaufwerteSetzen.
TAbrAuswDaten TAbrAuswDlg::mAuswDaten() const {
    TAbrAuswDaten d;
    d.dtAbrVon = dtAbrVon;
    d.dtAbrBis = dtAbrBis;
    d.dtBKVon = dtBKVon;
    d.dtBKBis = dtBKBis;
    d.dtWiplVon = dtWiplVon;
    d.dtWiplBis = dtWiplBis;
    d.liAbrID = liAbrID;
    d.iStatusAusgabeKonten = iStatusAusgabeKonten;
    d.bGesamtAnteileBerechnet = bGesamtAnteileBerechnet;
    d.iLEVIndex = iLEVIndex;
    d.iLEVIndex2 = iLEVIndex2;
    d.iInklGew = iInklGew;
    d.iKNRList = iKNRList;
    d.iTempAbrTyp = iTempAbrTyp;
    d.sHausBericht = sHausBericht;
    d.sLEVBank = sLEVBank;
    d.bHeizSelbst = bHeizSelbst;
    d.rSelbstHeizk = Currency::FromDouble(rSelbstHeizk);
    d.rSelbstHeizkNetto = Currency::FromDouble(rSelbstHeizkNetto);
    d.sInternesHeizkostenKonto = sInternesHeizkostenKonto;
    d.iSonderUmlageSchl = iSonderUmlageSchl;
    for (size_t i = 0; i < rIstSonUmlageBetrag.size(); ++i)
        d.rIstSonUmlageBetrag[i] = Currency::FromDouble(rIstSonUmlageBetrag[i]);
    d.HeuteMEdit = datum(HeuteMEdit->date());
    d.EigBewCheckBox = EigBewCheckBox->isChecked();
    d.RechNrCheckBox = RechNrCheckBox->isChecked();
    // isHidden tells whether the control itself was hidden. The statement runs after exec() has
    // returned and the dialog is closed; isVisible would then be false for every control on it.
    d.RechNrCheckBoxVisible = !RechNrCheckBox->isHidden();
    d.BEinlMemo = zeilen(BEinlMemo);
    d.BGuthMemo = zeilen(BGuthMemo);
    d.BNachzMemo = zeilen(BNachzMemo);
    d.ENachzMemo = zeilen(ENachzMemo);
    d.EGuthMemo = zeilen(EGuthMemo);
    d.EEinlMemo = zeilen(EEinlMemo);
    d.IstVZRadioButton = IstVZRadioButton->isChecked();
    d.BKRButton = BKRButton->isChecked();
    d.BriefkopfCBox = BriefkopfCBox->isChecked();
    d.NullCheckBox = NullCheckBox->isChecked();
    d.cbNullWGKosten = cbNullWGKosten->isChecked();
    d.ZaehlerCBox = ZaehlerCBox->isChecked();
    d.FestbetraegeCBox = FestbetraegeCBox->isChecked();
    d.HDBescheinigungCBox = HDBescheinigungCBox->isChecked();
    d.HGBVZCheckBox = HGBVZCheckBox->isChecked();
    d.HGBVZCheckBoxVisible = !HGBVZCheckBox->isHidden();
    // A combo box without a selection reports -1; the record then gets 0, the first entry.
    d.USchlCBox = USchlCBox->currentIndex() < 0 ? 0 : USchlCBox->currentIndex();
    d.cbBGHHeiz = cbBGHHeiz->isChecked();
    d.CheckBoxPosWEG_RL = CheckBoxPosWEG_RL->isChecked();
    d.CheckBoxPosWEG_RLKomprimiert = CheckBoxPosWEG_RLKomprimiert->isChecked();
    d.CheckBoxPosWEGOffeneRL = CheckBoxPosWEGOffeneRL->isChecked();
    d.CheckBoxPosVZEIG = CheckBoxPosVZEIG->isChecked();
    d.cbBanken = cbBanken->isChecked();
    d.cbIstVZBDatum = cbIstVZBDatum->isChecked();
    d.NichtUmlZuerstCheckBox = NichtUmlZuerstCheckBox->isChecked();
    d.CheckBoxWEGAktuelleEig = CheckBoxWEGAktuelleEig->isChecked();
    d.sOTyp = sOTyp;
    d.sLEVBank2 = sLEVBank2;
    d.bBewBank = bBewBank;
    d.bHDBewohner = bHDBewohner;
    d.bNurEig = bNurEig;
    d.bNeueAbrechnung = bNeueAbrechnung;
    d.bDebAnz = bDebAnz;
    d.BKHKRButton = BKHKRButton->isChecked();
    d.HKRButton = HKRButton->isChecked();
    d.RadioButton4 = RadioButton4->isChecked();
    d.CheckBox1 = CheckBox1->isChecked();
    d.EigBewCheckBoxVisible = !EigBewCheckBox->isHidden();
    d.CheckBoxKeineUnterteilung = CheckBoxKeineUnterteilung->isChecked();
    return d;
}

// Options handed to mAbrechnungErstellen next to the record of mAuswDaten. Several values stand in
// both, so a new source for one of them has to be changed in both methods. iRound, the heating
// sums and the bank texts come from mLaufwerteSetzen, which must have run before.
AbrOptionen_Typ TAbrAuswDlg::mAbrOptionen() const {
    AbrOptionen_Typ o;
    o.iBKHK = 3;
    o.iRunden = iRound;
    o.bNullWerteUnterdr = NullCheckBox->isChecked();
    o.bNullWertGeskUnterdr = cbNullWGKosten->isChecked();
    o.bIstVZ = IstVZRadioButton->isChecked();
    o.bVZSUM = false;
    o.bWEGUST = false;
    o.dtAbrVon = dtAbrVon;
    o.dtAbrBis = dtAbrBis;
    o.bNurBK = BKRButton->isChecked();
    o.bHeizSelbst = bHeizSelbst;
    o.rSelbstHeizk = Currency::FromDouble(rSelbstHeizk);
    o.rSelbstHeizkNetto = Currency::FromDouble(rSelbstHeizkNetto);
    // The settings' choices for the Zusatz texts of the address block.
    const auto an = [](QCheckBox* TEinstellungenDlg::*box) {
        return EinstellungenDlg && EinstellungenDlg->*box && (EinstellungenDlg->*box)->isChecked();
    };
    o.Adresse.bZusatzUebernehmen = an(&TEinstellungenDlg::cxCheckBoxFeldZusatzUebernehmen);
    o.Adresse.bZusatzNeueZeile = an(&TEinstellungenDlg::cxCheckBoxFeldZusatzNeueZeile);
    o.HeuteMEdit = datum(HeuteMEdit->date());
    o.BEinlMemo = zeilen(BEinlMemo);
    o.BNachzMemo = zeilen(BNachzMemo);
    o.BGuthMemo = zeilen(BGuthMemo);
    o.EEinlMemo = zeilen(EEinlMemo);
    o.ENachzMemo = zeilen(ENachzMemo);
    o.EGuthMemo = zeilen(EGuthMemo);
    o.sHausBericht = sHausBericht;
    o.sInternesHeizkostenKonto = sInternesHeizkostenKonto;
    o.sLEVBank = sLEVBank;
    o.sLEVBank2 = sLEVBank2;
    o.EigBewCheckBox = EigBewCheckBox->isChecked();
    o.RechNrCheckBox = RechNrCheckBox->isChecked();
    o.RechNrCheckBoxVisible = !RechNrCheckBox->isHidden();
    for (size_t i = 0; i < rIstSonUmlageBetrag.size(); ++i)
        o.rIstSonUmlageBetrag[i] = Currency::FromDouble(rIstSonUmlageBetrag[i]);
    o.iSonderUmlageSchl = iSonderUmlageSchl;
    o.rGesSonuml = Currency::FromDouble(rGesSonuml);
    o.rGesSonuml_Netto = Currency::FromDouble(rGesSonuml_Netto);
    return o;
}

// The accounts of the target list, in list order, from the account number each row keeps.
void TAbrAuswDlg::mAbrechnungskontenMarkieren(TAbrAuswDaten& aAusw) const {
    // The list is rebuilt from nothing, so accounts that came with the record do not stay beside
    // the chosen ones.
    aAusw.iGewaehltKNRList.clear();
    const TAuswahlListe& z = Auswahl->Dst();
    for (int i = 0; i < z.RecordCount(); ++i)
        aAusw.iGewaehltKNRList << z.Record(i).value(kSpalteKNR).toInt();
}

// Finds the report for a type and opens the preview on it. The type may carry the suffix in
// sIstEPost; the flag passed to mVorschau is true just for the bare "HDBescheinigung".
void TAbrAuswDlg::mBerichtZeigen(const QString& sTyp) {
    TIBDataSet& ds = Main_DM->ReportIBDataSet;
    ds.Close();
    ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where TYP=:STYP order by NR"));
    ds.ParamByName(QStringLiteral("STYP")).SetAsString(sTyp);
    ds.Open();
    // With several rows of one type the lowest NR wins, because of the sort order; -1 stands for
    // no row.
    iVorschauReportNr = ds.Eof() ? -1 : ds.FieldByName(QStringLiteral("NR")).AsInteger();
    ds.Close();
    // The statement report reads the run record of this dialog while it prints.
    const TAbrAuswDaten lauf = mAuswDaten();
    // AbrBerichtLauf points at the local record, so it may not outlive it. The guard is declared
    // after the record and therefore destroyed first, which resets the pointer even when the
    // preview throws.
    struct TLauf {
        explicit TLauf(const TAbrAuswDaten* p) { AbrBerichtLauf = p; }
        ~TLauf() { AbrBerichtLauf = nullptr; }
    } aktiv(&lauf);
    Main_DM->mVorschau(sTyp == QLatin1String("HDBescheinigung"));
}

// Run values after the confirmation: house, heating, special levy and bank texts.
void TAbrAuswDlg::mLaufwerteSetzen() {
    iPers = 1;
    // The first checked button from 10 down to 1 decides; 0 stands for none of the three.
    iRound = RadioButton3->isChecked()   ? 10
             : RadioButton2->isChecked() ? 5
             : RadioButton1->isChecked() ? 1
                                         : 0;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral(
        "select Art, OBez, OStrasse,OPLZOrt,HEIZEXTERN, WiplHeizK, GesHeizK, GesHeizKNetto, GesWWK, "
        "GesKWKosten, "
        "GESKWNETTO, SonUmlageBetrag,SONUMLAGEBETRAG2,SONUMLAGEBETRAG3,SONUMLAGEBETRAG4,SONUMLAGEBETRAG5,"
        "SONUMLSCHL1,SONUMLSCHL2,SONUMLSCHL3,SONUMLSCHL4,SONUMLSCHL5 from objekte where ONR=:IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    auto f = [&q](const char* n) -> TField& { return q.FieldByName(QString::fromLatin1(n)); };
    sOTyp = f("ART").AsString();
    sHaus = sOTyp + QLatin1Char(' ') + QString::number(Vars->iAktObj) + QStringLiteral(", ") +
            f("OSTRASSE").AsString() + QStringLiteral(", ") + f("OPLZORT").AsString();
    // The same address as in sHaus but without the kind and number of the house; this is the form
    // handed to the run and the reports.
    sHausBericht = f("OSTRASSE").AsString() + QStringLiteral(", ") + f("OPLZORT").AsString();
    // The column says whether heating is external, so "N" turns the flag on.
    bHeizSelbst = f("HEIZEXTERN").AsString() == QLatin1String("N");
    rSelbstHeizk = MyRound(f("GESHEIZK").AsFloat() + f("GESWWK").AsFloat() + f("GESKWKOSTEN").AsFloat());
    rSelbstHeizkNetto = MyRound(f("GESHEIZKNETTO").AsFloat() + f("GESKWNETTO").AsFloat());
    // The part by which the sum exceeds its net value: 1190 against 1000 gives 1.19 - 1 = 0.19. A
    // net value of 0 gives 0 and avoids the division.
    rInternHKUstSatz = rSelbstHeizkNetto == 0 ? 0 : rSelbstHeizk / rSelbstHeizkNetto - 1;
    // A first levy that was not entered becomes -1 and so stays distinct from an entered 0. Its
    // column has no digit in its name, which is why it stands outside the loop.
    rIstSonUmlageBetrag[0] = f("SONUMLAGEBETRAG").IsNull() ? -1 : f("SONUMLAGEBETRAG").AsFloat();
    // Columns are counted from 1 and slots from 0: SONUMLAGEBETRAG2 goes to slot 1,
    // SONUMLAGEBETRAG5 to slot 4.
    for (int i = 2; i <= 5; ++i)
        rIstSonUmlageBetrag[size_t(i - 1)] =
            q.FieldByName(QStringLiteral("SONUMLAGEBETRAG%1").arg(i)).AsFloat();
    for (int i = 1; i <= 5; ++i)
        iSonderUmlageSchl[size_t(i - 1)] = q.FieldByName(QStringLiteral("SONUMLSCHL%1").arg(i)).AsInteger();
    q.Close();

    // Cleared first, so the account of an earlier run does not remain when the heating is external
    // or no account is marked. Of several marked accounts the lowest number is taken.
    sInternesHeizkostenKonto.clear();
    if (bHeizSelbst) {
        q.SetSQL(QStringLiteral("select KNR from KONTEN where ONR = :IONR and BHEIZ = 'J' order by KNR"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        q.Open();
        if (!q.Eof()) sInternesHeizkostenKonto = q.FieldByName(QStringLiteral("KNR")).AsString();
        q.Close();
    }
    sLEVBank = mBankText(iLEVIndex);
    sLEVBank2 = mBankText(iLEVIndex2);
}

// Leads one command from start to end, depending on Vars->iAbrTyp: 60 goes to the certificate,
// values below 10 show the dialog and then run the statement, and the rest leave early. The return
// value is false on every path, so it says nothing about success.
bool TAbrAuswDlg::mStart() {
    AbrAuswDlg = this;
    TMain_DM& dm = *Main_DM;
    {
        // The block ends the hourglass before a message box or the dialog can appear.
        TSanduhrLauf sanduhr;
        dm.NKMasterIBDataSet.Close();
        dm.NKMasterIBDataSet.SetSelectSQL(QStringLiteral("select * from NKMASTER where ONR=:IONR"));
        dm.NKDetailIBDataSet.Close();
        dm.NKDetailIBDataSet.SetSelectSQL(QString::fromLatin1(kNKDetailSelect));
        HausLabel->setText(QStringLiteral("Haus ") + Vars->sHausName);
        if (Vars->iAbrTyp <= 10) {
            bWEGBankenBewNicht = false;
            sIstEPost.clear();
        }
        U1_DM->EinzKausIBQuery.Close();
        U1_DM->EinzKausIBQuery.SetSQL(QStringLiteral("select * from EINZKAUS(:IONR, :KONTO, :DTVON, :DTBIS, "
                                                     ":WDATUM,:KEINESOLLSTELLUNGEN) order by Datum, BNR"));
    }
    // 60 and everything below 10 go on; 10 and above otherwise stop here, with the queries already
    // set up.
    if (Vars->iAbrTyp != 60 && Vars->iAbrTyp >= 10) return false;
    // From the marks of the dialog to the end of the preview no other PC works on the house's results.
    const TAbrLaufSperre sperre(Vars->iAktObj);
    if (sperre.Belegt()) {
        Vars->MyMessageDlg(mAbrLaufBelegtText(Vars->sHausName), TMsgDlgType::mtInformation,
                           {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // Comes after the lock, since the certificate writes to the house's accounts as well, and
    // before the controls are prepared, which it does not need.
    if (Vars->iAbrTyp == 60) {
        mZertifikatBefehl();
        return false;
    }

    mAbrStatus(QStringLiteral("Abrechnung wird vorbereitet."));
    const int t = Vars->iAbrTyp;
    // Types 4 and 5 work without invoice numbers. mAbrechnungAusfuehren tests the hidden state
    // again before it touches RECHNR.
    RechNrCheckBox->setHidden(t == 4 || t == 5);
    RechNrLabel->setHidden(t == 4 || t == 5);
    CheckBoxRechnungsnummerStammdaten->setHidden(t == 4 || t == 5);
    CheckBox1->setHidden(!(t == 1 || t == 2));
    cbBanken->setHidden(t >= 4);
    if (t < 4) cbBanken->setChecked(false);
    RechNrLabel->clear();
    RechNrCheckBox->setChecked(false);

    const int iSenden = TIniFile(TarvionIniDatei())
                            .ReadInteger(QStringLiteral("ABRAUSW"), QStringLiteral("EMAILFAXDRUCK"),
                                         IniDefaults::ABRAUSW_EMAILFAXDRUCK);
    // A stored index outside the list falls back to the first entry; with three entries a stored 3
    // becomes 0.
    SendenCBox->setCurrentIndex(iSenden >= 0 && iSenden < SendenCBox->count() ? iSenden : 0);

    mAbrStatus(QStringLiteral("Bitte die Bewohner für die Abrechnung auswählen."));
    const int r = exec();
    // Qt does not support exceptions passing through its event loop, so an error from opening the
    // dialog is kept and thrown again here, outside exec(), where starten can report it.
    if (m_fehlerBeimOeffnen) {
        mAbrStatus(QString());
        std::rethrow_exception(m_fehlerBeimOeffnen);
    }
    if (r == QDialog::Accepted) mAbrechnungAusfuehren();
    mAbrStatus(QString());
    return false;
}

// Creates the statement, shows it, and then prints the certificate and settles the invoice number
// if those are chosen. Errors derived from std::exception are reported here and do not reach
// mStart.
void TAbrAuswDlg::mAbrechnungAusfuehren() {
    TMain_DM& dm = *Main_DM;
    TSanduhrLauf sanduhr;
    // The log gets the text on one line, each CR and LF replaced by a blank. The arrow is pushed
    // over the hourglass for the message box and taken off again, because the hourglass of this
    // method is still active.
    const auto melden = [](const QString& sText) {
        Vars->mServiceLog(QString(sText)
                              .replace(QLatin1Char('\n'), QLatin1Char(' '))
                              .replace(QLatin1Char('\r'), QLatin1Char(' ')));
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        Vars->MyMessageDlg(sText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        QApplication::restoreOverrideCursor();
    };
    // Tells the handler below which message fits: a failure before this is set means no statement,
    // a later one a statement that exists but could not be shown or printed.
    bool bErstellt = false;
    try {
        // Must precede mAuswDaten and mAbrOptionen, which copy the values set here.
        mLaufwerteSetzen();
        s7 = OrtEdit->text() + QStringLiteral(", ") + datum(HeuteMEdit->date());
        sAbrVon = datum(dtAbrVon);
        sAbrBis = datum(dtAbrBis);

        TAbrAuswDaten aAusw = mAuswDaten();
        mAbrechnungskontenMarkieren(aAusw);
        // Rows left in the source list mean that not all accounts were chosen.
        aAusw.bTeilauswahl = Auswahl->Src().RecordCount() > 0;
        // Each status message doubles as a checkpoint at which a termination request can end the
        // run; the check comes first, so no new text appears once the run is to stop.
        aAusw.Status = [](const QString& s) {
            tsys::TAbbrechbarerLauf::Pruefen();
            mAbrStatus(s);
        };
        // Asks whether to go on although something was not distributed; anything but Yes counts as
        // no. The termination check follows the box because a request may have come while it was
        // open.
        aAusw.NichtVerteiltWeiter = [](const QString& sFrage) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            const bool bWeiter =
                Vars->MyMessageDlg(sFrage, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                                   {}, mrYes) == mrYes;
            QApplication::restoreOverrideCursor();
            tsys::TAbbrechbarerLauf::Pruefen();
            return bWeiter;
        };
        QString sFehler;
        bool bOk = false;
        {
            // A termination signal stops the run at its next step; the run's transaction is rolled back.
            const tsys::TAbbrechbarerLauf lauf;
            bOk = mAbrechnungErstellen(mAbrOptionen(), aAusw, sFehler);
        }
        mAbrStatus(QString());
        // Copied back before the result is tested, so the dialog holds the run's totals after a
        // failed run too.
        bGesamtAnteileBerechnet = aAusw.bGesamtAnteileBerechnet;
        rGesSonuml = aAusw.rGesSonuml.ToDouble();
        rGesSonuml_Netto = aAusw.rGesSonuml_Netto.ToDouble();
        if (!bOk) {
            // Cut short because the program ends: nobody is there to read the message.
            if (!sFehler.isEmpty() && !tsys::BeendenAngefordert())
                melden(QStringLiteral("Die Abrechnung konnte nicht erstellt werden.\r\n") + sFehler);
            return;
        }
        // Needed before the preview: mBerichtZeigen takes a new record from the dialog, and the
        // report reads the statement's id from there.
        liAbrID = aAusw.liAbrID;
        bErstellt = true;

        bNurEig = false;
        bIsPreview = true;
        bNeueAbrechnung = false;
        Vars->pSetNKDataSetTable(dm.NKMasterIBDataSet, true, false);
        dm.NKMasterIBDataSet.SetSelectSQL(
            QStringLiteral("select * from nkmaster where ONR=:IONR\norder by KNR"));
        dm.NKMasterIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        dm.NKMasterIBDataSet.Open();
        dm.NKDetailIBDataSet.Close();
        // The select text was set in mStart, so just the house number is missing here.
        dm.NKDetailIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        dm.NKDetailIBDataSet.Open();
        iPDFBewEig = 0;
        bBewBank = true;
        mBerichtZeigen(QStringLiteral("TBewAbrPr") + sIstEPost);
        dm.AbrVZIBQuery.Close();
        dm.AbrVZ_ABIBQuery.Close();
        // Closed before the certificate, which gives NKMasterIBDataSet a select of its own.
        dm.NKMasterIBDataSet.Close();
        dm.NKDetailIBDataSet.Close();
        if (HDBescheinigungCBox->isChecked()) mHDBescheinigungDrucken();
        if (RechNrCheckBox->isChecked() && !RechNrCheckBox->isHidden()) {
            // Either the current number is stored with the house or the stored one replaces it.
            // With 100 in RECHNR and 107 in Vars->iRechNr, a checked box writes 107 to the house;
            // an unchecked one sets Vars->iRechNr back to 100.
            if (CheckBoxRechnungsnummerStammdaten->isChecked()) {
                TIBSQL u(&dm.IBDatabase1, &dm.IBTransaction1);
                u.SetSQL(QStringLiteral("update objekte set RECHNR=:IR where ONR=:IONR"));
                u.ParamByName(QStringLiteral("IR")).SetAsInteger(Vars->iRechNr);
                u.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
                u.ExecQuery();
                RechNrLabel->setText(QStringLiteral("Letzte Rechnungs.-Nr.: ") +
                                     QString::number(Vars->iRechNr) +
                                     QStringLiteral("  (siehe Stammdaten Objekt - Register Haus)"));
            } else {
                TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
                q.SetSQL(QStringLiteral("select RECHNR from objekte where ONR=:IONR"));
                q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
                q.Open();
                Vars->iRechNr = q.FieldByName(QStringLiteral("RECHNR")).AsInteger();
            }
        }
        // Reached when preview, certificate and number have gone through; the handler below does
        // not call it.
        dm.mSpeichern();
    } catch (const std::exception& e) {
        // An exception may have come out of the preview with both data sets open; the next run
        // expects to set them up again.
        for (TDataSet* ds :
             {static_cast<TDataSet*>(&dm.NKMasterIBDataSet), static_cast<TDataSet*>(&dm.NKDetailIBDataSet)})
            ds->Close();
        mAbrStatus(QString());
        melden((bErstellt
                    ? QStringLiteral("Die Abrechnung wurde erstellt, kann aber nicht angezeigt oder gedruckt "
                                     "werden.\r\n")
                    : QStringLiteral("Die Abrechnung konnte nicht erstellt werden.\r\n")) +
               fehlerText(e));
    }
    bIsPreview = false;
    dm.dxMemDataVZ.Close();
}

// ---- certificate -------------------------------------------------------------------------------

void TAbrAuswDlg::mHDBescheinigungDrucken() {
    TMain_DM& dm = *Main_DM;
    // The keys without a second share and the certificate rows are written whole or not at all; a
    // reason not to write them is shown once the unit has ended.
    QString sHinweis;
    {
        TTransaktion bescheinigung(dm.IBTransaction1);
        // An account with second key 4 but a share of 0 gets -1 just like one whose key is null or
        // 0, so later steps need to know one value for "no second key".
        ausfuehren(QStringLiteral("update konten set kuschlnr2=-1 where (kuschlnr2 is null or kuschlnr2=0 or "
                                  "KUSCHLPROZ2=0) and onr=:ionr"));
        iTempAbrTyp = Vars->iAbrTyp;
        TIBQuery& hd = U1_DM->HDBuchBewIBQuery;
        mHDBuchBewSetzen(hd, Vars->iAktObj, dtAbrVon, dtAbrBis);
        hd.Open();
        // Missing costs are tested before missing bookings, so the user gets the hint about the
        // entries first. Either hint leaves the unit without a commit.
        if (Vars->CheckKostenHD())
            sHinweis =
                QStringLiteral("Es wurden bisher keine Kosten nach §35a (Haushaltsnahe Dienstleistungen) "
                               "eingetragen.\r\nBitte prüfen Sie in den Hausdaten Ihre Eingaben und "
                               "starten Sie die Bescheinigung §35a im Anschluss erneut.");
        else if (hd.IsEmpty())
            sHinweis = QStringLiteral("Bitte zuerst die Nebenkosten-Abrechnung durchführen.\r\nDie "
                                      "Bescheinigung kann nicht erstellt werden.");
        hd.Close();
        if (sHinweis.isEmpty()) {
            // Leaving here skips the commit, so the key update above is not kept either.
            if (!mHDBescheinigungVorbereiten(mAbrKontextAusVars(), dtBKVon, dtBKBis,
                                             Currency::FromDouble(rSelbstHeizk)))
                return;
            bescheinigung.Commit();
        }
    }
    if (!sHinweis.isEmpty()) {
        Vars->MyMessageDlg(sHinweis, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    dm.NKMasterIBDataSet.Close();
    // Type 1 limits the certificate to accounts below 200000. The separate command takes this
    // branch too, since it sets the type to 1 beforehand.
    if (Vars->iAbrTyp == 1) {
        bHDBewohner = true;
        iPDFBewEig = 0;
        dm.NKMasterIBDataSet.SetSelectSQL(
            QStringLiteral("select * from nkmaster where onr=:ionr and knr<200000 order by knr"));
    } else {
        dm.NKMasterIBDataSet.SetSelectSQL(
            QStringLiteral("select * from nkmaster where onr=:ionr order by knr"));
    }
    dm.NKMasterIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    dm.NKMasterIBDataSet.Open();
    // The data sets are closed before the exception goes on to the caller, which shows the
    // message.
    try {
        mBerichtZeigen(QStringLiteral("HDBescheinigung") + sIstEPost);
    } catch (...) {
        dm.NKMasterIBDataSet.Close();
        dm.NKDetailIBDataSet.Close();
        throw;
    }
    dm.NKMasterIBDataSet.Close();
    dm.NKDetailIBDataSet.Close();
}

// The certificate alone (type 60): the dialog is not shown.
void TAbrAuswDlg::mZertifikatBefehl() {
    try {
        sAbrTitel = QStringLiteral("Bescheinigung Haushaltsnahe Dienstleistungen");
        // mHDBescheinigungDrucken and its account filter go by this type; 60 merely selected the
        // command.
        Vars->iAbrTyp = 1;
        // Declared inside the try block, so the hourglass is gone before the handler shows its
        // message; no arrow cursor is needed there.
        TSanduhrLauf sanduhr;
        {
            // The marks of the accounts and the house's total shares are one unit, kept before the
            // certificate.
            TTransaktion anteile(Main_DM->IBTransaction1);
            ausfuehren(QStringLiteral("update konten set kabrechnen=1 where kabrechnen=2 and ONR=:IONR"));
            const TAbrKontext K = mAbrKontextAusVars();
            mHoleObjektBankZeitraum(K, iLEVIndex, iLEVIndex2, iInklGew, dtBKVon, dtBKBis);
            Vars->mCheckIfVerwendet(K.iONR);
            AbrEngine->mBerechne_Abrechnung_GesamtAnteile(K, dtAbrVon, dtAbrBis, dtWiplBis);
            TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
            q.SetSQL(QStringLiteral(
                "select Art, OStrasse,OPLZOrt,HEIZEXTERN, WiplHeizK, GesHeizK, GesHeizKNetto, GesWWK, "
                "GesKWKosten,GESKWNETTO from objekte where ONR=:IONR"));
            q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
            q.Open();
            // mLaufwerteSetzen does not run on this path, so the sum of heating, warm water and
            // cold water is formed here in the same way. It is later passed to
            // mHDBescheinigungVorbereiten.
            if (!q.Eof() && q.FieldByName(QStringLiteral("HEIZEXTERN")).AsString() == QLatin1String("N"))
                rSelbstHeizk = MyRound(q.FieldByName(QStringLiteral("GESHEIZK")).AsFloat() +
                                       q.FieldByName(QStringLiteral("GESWWK")).AsFloat() +
                                       q.FieldByName(QStringLiteral("GESKWKOSTEN")).AsFloat());
            q.Close();
            // Has to end before the next call, which opens its own unit on the same transaction.
            anteile.Commit();
        }
        mHDBescheinigungDrucken();
    } catch (const std::exception& e) {
        const QString sText =
            QStringLiteral("Die Bescheinigung konnte nicht erstellt werden.\r\n") + fehlerText(e);
        Vars->mServiceLog(QString(sText).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        Vars->MyMessageDlg(sText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

// ---- main-window commands ------------------------------------------------------------------------

namespace {

// Last stop for errors from mStart, such as the one kept while the dialog opened. The exception
// skipped the clearing of the status line, so that is done here.
void starten(TAbrAuswDlg& dlg) {
    try {
        dlg.mStart();
    } catch (const std::exception& e) {
        mAbrStatus(QString());
        const QString sText =
            QStringLiteral("Die Abrechnung konnte nicht erstellt werden.\r\n") + fehlerText(e);
        Vars->mServiceLog(QString(sText).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        Vars->MyMessageDlg(sText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

} // namespace

// Fills the callback table through which other parts open this dialog without knowing its class.
// It has to run before the first of these calls.
void mAbrechnungDialogAnmelden() {
    TDialogAufrufe& a = DialogAufrufe();
    a.Abrechnung = [](const QString& sTitel) {
        TAbrAuswDlg dlg(Main);
        dlg.sAbrTitel = sTitel;
        starten(dlg);
    };
    // Hands over just the period. Which command runs is decided by Vars->iAbrTyp in mStart, so the
    // caller has to set it to 60 for the certificate.
    a.HDBescheinigung = [](const QDate& dtVon, const QDate& dtBis) {
        TAbrAuswDlg dlg(Main);
        dlg.dtAbrVon = dtVon;
        dlg.dtAbrBis = dtBis;
        starten(dlg);
    };
}
