// Service commands of the main window: remote support, backup, restore, reorganisation, clean-up and
// the user list.

#include "core/mcamain.h"

#include "core/mBackup.h"
#include "core/mFWartungDlg.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mNetzIniDlg.h"
#include "core/uDBFehler.h"
#include "core/uDialogAufrufe.h"

#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

// A set bServer means that this machine is not the server, as in mMainDBWiederVerbinden, where it
// leads to the workstation's connection set-up. The user is told here, so callers just return on
// false.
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
// Shows the backup dialog of the given kind; true after a successful restore.
bool runBRDlg(QWidget* parent, int iArt) {
    // The kind is 1 for backup, 2 for restore and 3 for reorganisation. It must be set before
    // exec, which returns only when the dialog is closed.
    TBRDlg dlg(parent);
    dlg.iArt = iArt;
    dlg.exec();
    return dlg.bWiederhergestellt;
}
} // namespace

void TMain::DatensicherungClick() {
    if (!mNurAmServer()) return;
    runBRDlg(this, 1);
    // The dialog can end with the database disconnected; the grid is refreshed only over a live
    // connection.
    if (Main_DM->IBDatabase1.Connected()) mObjekteAktualisieren();
}

void TMain::DatenwiederherstellungClick() {
    if (!mNurAmServer()) return;
    // Stays false when the dialog was closed without a successful restore; the two cases then
    // differ in what is reloaded and in which order.
    const bool bNeu = runBRDlg(this, 2);
    if (!Main_DM->IBDatabase1.Connected()) return;
    // The restored data replace everything the window shows, as at start.
    if (bNeu) {
        // After a restore the house and unit selection is set up before the grid is refreshed.
        // Without one the grid comes first and the selection call follows with zeros.
        mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
        Vars->StatusLoad();
    }
    mObjekteAktualisieren();
    if (!bNeu) mSetCBoxHausWhg(0, 0, false);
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
        // The error is caught here because a failed query of the user list is only worth a
        // warning; otherwise it would travel up out of the click handler.
        Main_DM->ListeNutzer(true);
    } catch (const std::exception& e) {
        Vars->MyMessageDlg(
            QStringLiteral("Die Liste der angemeldeten Benutzer kann nicht gelesen werden:\r\r") +
                mDBFehlerText(e),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    }
}

// Runs an import while the main connection is closed, then reconnects and reloads the window. The
// call is tested before the disconnect, so a missing import leaves the connection alone.
void TMain::DatenimportClick(int iSource) {
    const auto& import = DialogAufrufe().DatenImport;
    if (!import) return;
    if (!Vars->MainDBDisconnect()) return;
    // nothing of the window may touch the closed connection meanwhile
    QList<QWidget*> gesperrt;
    gesperrt << dxNavBarMain << HausCBox << dxBarButtonHausAuswahl << cxGrid1;
    for (QWidget* w : gesperrt)
        w->setEnabled(false);
    // The import gets copies of the counts, the selection and the paths. What it changes in k
    // reaches Vars only through the lines after the call.
    TImportKontext k;
    k.iAnzObj = Vars->iAnzObj;
    k.iAktObj = Vars->iAktObj;
    k.iAktVerw = Vars->iAktVerw;
    k.iAnzEinh = Vars->iAnzEinh;
    k.iAktEinh = Vars->iAktEinh;
    k.dbName = Main_DM->IBDatabase1.DatabaseName;
    k.UserDir = UserDir;
    k.IniPfad = IniPfad;
    k.DsPfad = DsPfad;
    k.EXEPfad = EXEPfad;
    k.DatenPfad = DatenPfad;
    k.BackupPfad = BackupPfad;
    bool getrennt = false;
    try {
        // If the import throws, getrennt stays false, so the counts in k are dropped. The catch
        // also makes sure that the reconnect and the unlocking below are reached.
        getrennt = import(iSource, k);
    } catch (const std::exception& e) {
        mMeldung(QStringLiteral("Beim Datenimport ist ein Fehler aufgetreten:\r\r") + mDBFehlerText(e),
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
    if (getrennt) {
        // Only the two counts are taken over; the current house and unit stay as they were before
        // the import.
        Vars->iAnzObj = k.iAnzObj;
        Vars->iAnzEinh = k.iAnzEinh;
    }
    // also when the import could not close its connection: the window never stays without a database
    const bool verbunden = mMainDBWiederVerbinden();
    for (QWidget* w : gesperrt)
        w->setEnabled(true);
    // mMainDBWiederVerbinden has already shown the error and asked the program to quit, so nothing
    // may query the database any more.
    if (!verbunden) return;
    mSetCBoxHausWhg(Vars->iAktObj, Vars->iAktEinh, true);
    mObjekteAktualisieren();
}

bool TMain::mMainDBWiederVerbinden() {
    TIBDatabase& db = Main_DM->IBDatabase1;
    QString sFehler;
    // At most two attempts. Connected is tested again before the second, so a connection made
    // during the set-up dialog ends the loop without another Open.
    for (int versuch = 0; versuch < 2 && !db.Connected(); ++versuch) {
        try {
            db.Open();
        } catch (const std::exception& e) {
            sFehler = QStringLiteral("Verbindung zur Datenbank ") + db.DatabaseName +
                      QStringLiteral(" nicht möglich.\r\r") + mDBFehlerText(e, db.DatabaseName);
        }
        // After the second failure the loop ends without showing the set-up or the reason again;
        // the closing message below follows directly.
        if (db.Connected() || versuch > 0) break;
        // as at start: the reason, and on a workstation the connection set-up
        if (Vars->bServer) {
            TmNetzIniDlg dlg(this);
            dlg.mNeu(true, sFehler);
        } else {
            mMeldung(sFehler, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        }
    }
    if (db.Connected()) return true;
    mFatalBeenden(
        QStringLiteral("Ohne Verbindung zur Datenbank kann Tarvion nicht weiterarbeiten. Das Programm "
                       "wird nun beendet. Starten Sie es bitte neu."));
    // Reached because mFatalBeenden returns; the caller needs the false to stop its own work.
    return false;
}
