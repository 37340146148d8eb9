/*
 * Hands the core four callbacks through DialogAufrufe(), so that it can open the house picker,
 * bank choice, house dialog and unit dialog without including their classes. Each callback builds
 * its dialog for the one call; mStammdatenDialogeAnmelden has to run before the core uses them.
 */
#include "masterdata/uStammdaten.h"

#include "core/mGlobvars.h"
#include "core/uDBFehler.h"
#include "core/uDialogAufrufe.h"
#include "masterdata/mBewedit.h"
#include "masterdata/mHSTAMM.h"
#include "masterdata/mbankauswahl.h"
#include "masterdata/mhausausw.h"

void mStammdatenDialogeAnmelden() {
    TDialogAufrufe& a = DialogAufrufe();
    a.HausAuswahl = [](int& iONr) {
        THausAuswDlg dlg;
        // The caller's number goes in as the starting value and is overwritten only after OK.
        dlg.iONr = iONr;
        if (dlg.exec() != mrOk) return false;
        iONr = dlg.iONr;
        return true;
    };
    a.BankAuswahl = [](const QList<TBankWahlZeile>& zeilen) { return TfrmBankAuswahl::mAuswaehlen(zeilen); };
    a.HausDialog = [](int iArt, int& iNeuNr) {
        THStammDlg dlg;
        // 0 creates, 2 copies, any other value edits. If creating or copying reports false, the
        // dialog is not shown.
        bool bereit = true;
        if (iArt == 0)
            bereit = dlg.mNeu(iNeuNr);
        else if (iArt == 2)
            bereit = dlg.mKopieren(iNeuNr);
        else
            dlg.mBearbeiten();
        if (bereit) dlg.exec();
    };
    a.BewDialog = [](bool bNeu, const QString& sVon, const QString& sBis) {
        TBewEditDlg dlg;
        if (bNeu) {
            dlg.iTempHausTyp = static_cast<int>(iObjektArt);
            // Copies of the current selection, put back if mNeu throws, so that the program does
            // not go on with a unit that was never saved.
            const int iEinh = Vars->iAktEinh, iKNR = Vars->iAktKNR, iBewNr = Vars->iBewNr,
                      iAnzEinh = Vars->iAnzEinh;
            try {
                dlg.mNeu(sVon, sBis);
            } catch (const std::exception& e) {
                // The dialog's cancel takes back what was written for the new unit; it is not shown.
                static_cast<QDialog&>(dlg).done(mrCancel);
                Vars->iAktEinh = iEinh;
                Vars->iAktKNR = iKNR;
                Vars->iBewNr = iBewNr;
                Vars->iAnzEinh = iAnzEinh;
                Vars->MyMessageDlg(QStringLiteral("Der neue Mieter konnte nicht angelegt werden; es wurde "
                                                  "nichts gespeichert.\r\r") +
                                       mDBFehlerText(e),
                                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
                return;
            }
        } else {
            dlg.bIsNeu = false;
            dlg.bBearbeiten = true;
        }
        dlg.exec();
    };
}
