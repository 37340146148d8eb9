#pragma once
// The list form: prints the fixed lists and data sheets through their templates in the template
// store (house list, resident address list, data sheets, meter sheet, statement results, persons x
// days). Never shown; the caller creates it, sets iArt, calls mStart and frees it.

#include "platform/report/ReportDesigner.h"

class TReport;

class TLiPrForm {
public:
    TLiPrForm();
    TLiPrForm(const TLiPrForm&) = delete;
    TLiPrForm& operator=(const TLiPrForm&) = delete;

    TReportDesignerDialog ReportDesignerDialogListen;
    int iArt = 0; // 20 house list, 21 resident list, 22 data sheets, 23 meter sheet
    int lArt = 0; // list kind of the current mStart

    // Prints list kind listArt (0 to 6); inklAltenMieter matters for kind 1 only.
    void mStart(int listArt, bool inklAltenMieter);

    // The list texts into the labels of a loaded template (kinds 2 to 6).
    void ReportDesignerDialogListenAfterReportLoaded(TReport& report);
    void ReportDesignerDialogListenBeforePrint(TReport& report, bool& print);
};
