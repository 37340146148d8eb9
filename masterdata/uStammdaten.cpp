#include "masterdata/uStammdaten.h"

#include "core/uDialogAufrufe.h"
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
}
