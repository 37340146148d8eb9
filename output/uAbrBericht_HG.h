#pragma once
// Band handlers of the owners' statements and business plans (house money): bands "HGBAND…" and
// "BAND3" of any template the statement adaptation loads. They read the current rows of
// Main_DM's NKMasterIBDataSet and NKDetailIBDataSet and keep their state in the adaptation.

#include "output/uAbrBericht.h"

// Binds the handlers through TAbrBerichtAnpassung::mZusatzBindungAnmelden. Idempotent;
// mAbrBerichtAnpassungAnmelden calls it.
void mAbrBerichtHGAnmelden();

// The handlers, named after their bands without underscores.
namespace hgband {
void HGBAND1BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND2BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND2AfterPrint(TAbrBerichtAnpassung& a, TReportBand& b);
void HGBAND4BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND5BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND6BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND9BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND10BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND12BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND22BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBAND23BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBANDHAUPTNRBeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBANDBANKENBeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void HGBANDBGHHEIZKBeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);
void BAND3BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint);

// Whether BAND3 gets its handler for the statement type, the house kind and the option "Keine
// Unterteilung in umlagefähige/nicht uml. Kosten".
bool BAND3Gebunden(int iAbrTyp, int iObjektArt, bool bKeineUnterteilung);
// Section titles of sections 2 to 5 without their number ("Entwicklung der Erhaltungsrücklagen", …).
QString mAbschnittTitel(int iHauptNr);
} // namespace hgband
