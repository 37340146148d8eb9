#include "masterdata/uStammdaten.h"

#include "core/mGlobvars.h"
#include "core/uDialogAufrufe.h"
#include "masterdata/mBewedit.h"
#include "masterdata/mHSTAMM.h"
#include "masterdata/mbankauswahl.h"
#include "masterdata/mhausausw.h"

void mStammdatenDialogeAnmelden() {
    TDialogAufrufe& a = DialogAufrufe();
    a.HausAuswahl = [](int& iONr) {
        THausAuswDlg dlg;
        dlg.iONr = iONr;
        if (dlg.exec() != mrOk) return false;
        iONr = dlg.iONr;
        return true;
    };
    a.BankAuswahl = [](const QList<TBankWahlZeile>& zeilen) { return TfrmBankAuswahl::mAuswaehlen(zeilen); };
    a.HausDialog = [](int iArt, int& iNeuNr) {
        THStammDlg dlg;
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
            dlg.mNeu(sVon, sBis);
        } else {
            dlg.bIsNeu = false;
            dlg.bBearbeiten = true;
        }
        dlg.exec();
    };
}
