/*
 * Fills the ListeDrucken and Anschreiben entries of the dialog table; an Anschreiben call while
 * AnschreibenDlg is already set does nothing.
 */
#include "output/uAusgabe.h"

#include "core/uDialogAufrufe.h"
#include "output/mAnschreiben.h"
#include "output/mListenQr.h"

void mAusgabeDialogeAnmelden() {
    TDialogAufrufe& a = DialogAufrufe();
    a.ListeDrucken = [](int iArt, int listArt, bool inklAltenMieter) {
        TLiPrForm form;
        form.iArt = iArt;
        form.mStart(listArt, inklAltenMieter);
    };
    a.Anschreiben = [] {
        if (AnschreibenDlg) return;
        TAnschreibenDlg dlg;
        dlg.exec();
    };
}
