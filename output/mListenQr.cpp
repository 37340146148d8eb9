/*
 * Prints one of seven list kinds by passing a template name and the form's report dialog to
 * Vars->mActivatePrinter. Depending on the kind, mStart first opens a query on the shared
 * U1_DM->ListenIBQuery, sets a report parameter, or goes straight to the template. The dialog's
 * callbacks lead back into the form, which fills the template's labels for kinds 2 to 6. lArt
 * carries the kind from mStart to that callback; iArt and the list texts must be set before mStart
 * is called.
 */
#include "output/mListenQr.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU1_DM.h"
#include "core/uDialogAufrufe.h"
#include "platform/report/ReportModel.h"

// Both callbacks capture this, so the form must stay at its address for as long as the dialog can
// call them; the deleted copy operations keep it there.
TLiPrForm::TLiPrForm() {
    ReportDesignerDialogListen.objectName = QStringLiteral("ReportDesignerDialogListen");
    ReportDesignerDialogListen.UseModalPreview = false;
    ReportDesignerDialogListen.AfterReportLoaded = [this](TReport& r) {
        ReportDesignerDialogListenAfterReportLoaded(r);
    };
    ReportDesignerDialogListen.BeforePrint = [this](TReport& r, bool& p) {
        ReportDesignerDialogListenBeforePrint(r, p);
    };
}

void TLiPrForm::mStart(int listArt, bool inklAltenMieter) {
    // Stored before anything is printed, because the handler for a loaded template reads the kind
    // from here.
    lArt = listArt;
    TIBQuery& q = U1_DM->ListenIBQuery;
    switch (listArt) {
    case 0:
    case 1: {
        q.Close();
        if (listArt == 0)
            q.SetSQL(QStringLiteral("select * from objekte where ONR<>0\norder by ONR"));
        else {
            // Only accounts ending in 00 (the current residents) unless former ones are wanted.
            const QString k = inklAltenMieter
                                  ? QStringLiteral(" ")
                                  : QStringLiteral(" and ((KNR-100000) - ((KNR-100000) /100 *100) = 0) ");
            // Takes the addresses of a house's residents plus the up to four further address
            // numbers adr_nr1 to adr_nr4 kept with them. An address whose anonym is null drops out
            // too, since a comparison with null is not true in SQL. The account filter in k works
            // by integer division: 100300 gives 300 - 3 * 100 = 0 and stays, 100301 gives 1 and is
            // left out.
            QString sql = QStringLiteral("select distinct bwa.*, BW.onr from bewadr as bwa, bewohner as bw \n"
                                         "where bwa.anonym <> 'J' and bwa.bewnr<>-1 and bw.onr not in "
                                         "(select onr from objekte where "
                                         "bsonst=1) and BWA.BEWNR = BW.BEWNR and bwa.bewnr in (\n"
                                         "SELECT bewnr from bewohner where onr=:IONR") +
                          k + QStringLiteral("\nunion\n");
            // Adds one subselect per further address. The first arg puts i into both places of %1,
            // the second fills %2 and %3. There is no blank between %2 and "and", so k must end
            // with one in both its forms. The first three rounds end with a union, the fourth with
            // the bracket that closes "bwa.bewnr in (".
            for (int i = 1; i <= 4; ++i)
                sql += QStringLiteral(
                           "SELECT adr_nr%1 as bewnr from bewohner where onr=:IONR%2and adr_nr%1 > 0 %3\n")
                           .arg(i)
                           .arg(k, i < 4 ? QStringLiteral("\nunion ") : QStringLiteral(")"));
            sql += QStringLiteral("order by Mieternr");
            q.SetSQL(sql);
            q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        }
        q.Open();
        // The query stays open while the report runs and is closed on both ways out, so an
        // exception does not leave the shared query open.
        try {
            // The template follows iArt, not listArt; with a value other than 20 or 21 nothing is
            // printed.
            if (iArt == 20)
                Vars->mActivatePrinter(QStringLiteral("TObjList"), &ReportDesignerDialogListen);
            else if (iArt == 21)
                Vars->mActivatePrinter(QStringLiteral("TBBankAdrDlg"), &ReportDesignerDialogListen);
        } catch (...) {
            q.Close();
            throw;
        }
        q.Close();
        break;
    }
    case 2:
        Vars->mActivatePrinter(QStringLiteral("TNKGutNzDlg"), &ReportDesignerDialogListen);
        break;
    case 3:
        Vars->mActivatePrinter(QStringLiteral("TPMALTDlg"), &ReportDesignerDialogListen);
        break;
    case 4:
        Vars->mActivatePrinter(QStringLiteral("TObjektdatenAusdruck"), &ReportDesignerDialogListen);
        break;
    case 6:
        // The data sheet of the current resident reads its account as the parameter IKNR.
        ReportDesignerDialogListen.Context.params.insert(QStringLiteral("IKNR"),
                                                         QString::number(Vars->iAktKNR));
        Vars->mActivatePrinter(QStringLiteral("TMieterdatenAusdruck"), &ReportDesignerDialogListen);
        break;
    case 5:
        // Closed first because this kind leaves the query open after printing.
        q.Close();
        // The account is computed from the unit: unit 3 gives 100000 + 3 * 100 = 100300. It ends
        // in 00, so a former resident's account such as 100301 does not match.
        q.SetSQL(QStringLiteral(
            "select objekte.ONR, objekte.obez, wohnung.ENR, bewadr.bname, bewadr.bvname, bewadr.bfirma, "
            "bewadr.btitel, bewadr.BFIRMANAME, bewadr.BBRIEFANREDE_BK, bewohner.vbeginn, bewohner.vende "
            "from objekte, wohnung, bewadr, bewohner where objekte.ONR = :IONR and wohnung.ONR = objekte.ONR "
            "and wohnung.ENR = :IENR and bewohner.bewnr = bewadr.bewnr and objekte.onr=bewohner.onr and "
            "bewohner.knr=(100000 + (wohnung.enr * 100))"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        q.ParamByName(QStringLiteral("IENR")).SetAsInteger(Vars->iAktEinh);
        q.Open();
        // No unit chosen (or none with a tenant in this house): a sheet without a unit says nothing.
        if (q.IsEmpty()) {
            q.Close();
            Vars->MyMessageDlg(QStringLiteral("Bitte wählen Sie zuerst in der Mieterliste den Mieter aus, "
                                              "dessen Zählerauswertungsbogen gedruckt werden soll."),
                               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            break;
        }
        Vars->mActivatePrinter(QStringLiteral("TBZaehler"), &ReportDesignerDialogListen);
        break;
    default:
        break;
    }
}

// Kinds 0 and 1 keep the captions of their template. A title set in the template wins over
// sAusdruckTitel.
void TLiPrForm::ReportDesignerDialogListenAfterReportLoaded(TReport& report) {
    if (lArt < 2 || lArt > 6) return;
    if (report.title.isEmpty()) report.title = sAusdruckTitel;
    const std::pair<const char*, const QString*> texte[] = {{"Haus", &sListeHaus},
                                                            {"Zeitraum", &sListeZeitraum},
                                                            {"ERG1", &sListeErg1},
                                                            {"ERG2", &sListeErg2},
                                                            {"ERG3", &sListeErg3}};
    // Labels are looked up by name, and a template may lack some of them. An empty text still
    // replaces the caption, so the template's placeholder is not printed.
    for (const auto& [name, text] : texte)
        if (TReportElement* e = report.FindElement(QString::fromLatin1(name))) e->caption = *text;
    if (TReportElement* e = report.FindElement(QStringLiteral("GELD")))
        e->caption = QStringLiteral("Alle Beträge in ") + Vars->sGeldSymbol;
}

// Leaves the print flag as it was passed in.
void TLiPrForm::ReportDesignerDialogListenBeforePrint(TReport&, bool&) {}
