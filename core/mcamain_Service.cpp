// Service commands of the main window: remote support, backup, restore, reorganisation, clean-up and
// the user list.

#include "core/mcamain.h"

#include "core/mBackup.h"
#include "core/mFWartungDlg.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"

#include <QApplication>

bool TMain::mNurAmServer() {
    if (!Vars->bServer) return true;
    Vars->MyMessageDlg(
        QStringLiteral(
            "Datensicherung, Wiederherstellung und Reorganisation sind nur am Server-Rechner möglich."),
        TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

void TMain::FernwartungClick() {
    TFWartungDlg dlg(this);
    dlg.sPfad = EXEPfad;
    dlg.exec();
}

namespace {
// Shows the backup dialog of the given kind; true when the program goes on (no restore ended it).
bool runBRDlg(QWidget* parent, int iArt) {
    TBRDlg dlg(parent);
    dlg.iArt = iArt;
    dlg.exec();
    return !dlg.bWiederhergestellt;
}
} // namespace

void TMain::DatensicherungClick() {
    if (!mNurAmServer()) return;
    runBRDlg(this, 1);
    if (Main_DM->IBDatabase1.Connected()) mObjekteAktualisieren();
}

void TMain::DatenwiederherstellungClick() {
    if (!mNurAmServer()) return;
    if (!runBRDlg(this, 2)) return;
    if (Main_DM->IBDatabase1.Connected()) {
        mObjekteAktualisieren();
        mSetCBoxHausWhg(0, 0, false);
    }
}

void TMain::ReorganisationClick() {
    if (!mNurAmServer()) return;
    runBRDlg(this, 3);
    if (Main_DM->IBDatabase1.Connected()) mObjekteAktualisieren();
}

void TMain::DatenbankBereinigenClick() {
    Main_DM->mDBBereinigen();
}

void TMain::NutzerlisteClick() {
    try {
        Main_DM->ListeNutzer(true);
    } catch (const std::exception& e) {
        const auto* d = dynamic_cast<const EDatabaseError*>(&e);
        Vars->MyMessageDlg(
            QStringLiteral("Die Liste der angemeldeten Benutzer kann nicht gelesen werden:\r\r") +
                (d ? d->Message() : QString::fromUtf8(e.what())),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    }
}
