#include "import/uImpVars.h"

#include "core/mGlobvars.h"

namespace ImpPfade {
QString UserDir, IniPfad, DsPfad, EXEPfad, BackupPfad;
}

void TImpVars::impReadFormPosition(const QString& IniName, QWidget* AForm) const {
    ReadFormPositionFrom(ieIniDatei, IniName, AForm);
}

void TImpVars::impWriteFormPosition(const QString& IniName, QWidget* AForm) const {
    WriteFormPositionTo(ieIniDatei, IniName, AForm);
}

int TImpVars::impMyMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                              const QStringList& ACaptions) const {
    if (Vars) return Vars->MyMessageDlg(Msg, DlgType, Buttons, HelpCtx, ACaptions);
    return mMeldung(Msg, DlgType, Buttons);
}

int TImpVars::impGetMwStIndex(double pWert) const {
    return MwStIndexIn(ieMwst_Saetze, pWert);
}

void TImpVars::impGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr) {
    if (iKtoSoll < 100000) {
        iENr = -1;
        return;
    }
    const int n = iKtoSoll < 200000 ? iKtoSoll - 100000 : iKtoSoll - 200000;
    bAlt = n % 100 != 0;
    iENr = n / 100;
}

int TImpVars::impGetPos(int iKNR) {
    if (iKNR < 60000) return 1;
    if (iKNR < 60100) return (iKNR - 60000) / 10 + 1;
    return (iKNR - 60100) / 10 + 1;
}
