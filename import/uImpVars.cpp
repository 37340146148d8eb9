/*
 * Gives the import run its helpers for window positions, messages, file choices, VAT and account
 * lookups, and error texts. Several methods only forward to core routines and add the state held
 * in TImpVars, so ieIniDatei and ieMwst_Saetze must be filled before they are used. A failure has
 * two texts: ImpFehlerText for the user's box and ImpProtokollText for the service log.
 */
#include "import/uImpVars.h"

#include "core/mGlobvars.h"
#include "core/uDBFehler.h"
#include "core/uRunden.h"
#include "import/mImpAllg_Datamod.h"

#include <QFileDialog>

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
    // without the core's state (tools): the same box, the captions included
    return ShowMsgDlg(TMsgDlgRequest::Make(Msg, DlgType, Buttons, HelpCtx, ACaptions));
}

bool TImpVars::impBrowseForFolder(const QString& /*aCaption*/, const QString& sInit, QString& aSelected,
                                  bool /*bSchreibrechte*/, int iArt, QWidget* parent) {
    QFileDialog dlg(parent, QStringLiteral("Verzeichnis auswählen ..."), sInit);
    dlg.setObjectName(QStringLiteral("impBrowseForFolder"));
    // Qt wants this option set before the other properties of the dialog are changed.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Auswahl"));
    if (iArt == 3) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Every iArt other than 3 picks an existing file; 1 filters on *.fdb, any other value on
        // *.mdb.
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilter(iArt == 1 ? QStringLiteral("FDB Datei (*.fdb)")
                                    : QStringLiteral("MDB Datei (*.mdb)"));
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    aSelected = dlg.selectedFiles().first();
    // Callers append file names directly: /daten becomes /daten/, while a root that already ends
    // with the separator is left alone.
    if (iArt == 3 && !aSelected.endsWith(QLatin1Char('/'))) aSelected += QLatin1Char('/');
    return true;
}

// The rate is looked up in the import's own table, so the index is valid for ieMwst_Saetze.
int TImpVars::impGetMwStIndex(double pWert) const {
    return MwStIndexIn(ieMwst_Saetze, pWert);
}

void TImpVars::impGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr) {
    mGetWhgNr(iKtoSoll, bAlt, iENr);
}

int TImpVars::impGetPos(int iKNR) {
    return mGetPos(iKNR);
}

// sCode is appended directly behind the telephone number, so a caller must bring its own blank or
// line break.
void TImpVars::impFehlerMeldung(const QString& sCode) const {
    static const QString kMail = QStringLiteral("support@tarvion.de"),
                         kTelefon = QStringLiteral("0800 8278466");
    impMyMessageDlg(
        QStringLiteral("Beim Import der Daten ist ein Fehler aufgetreten.\rBitte stellen Sie über "
                       "Register \"Verwaltung\" - Register \"Datenbank\" - \"Wiederherstellung\"\rdie "
                       "zuvor erstellte Datensicherung wieder her.\rWenden Sie sich an den Support der "
                       "Firma Brennik unter\r") +
            kMail + QStringLiteral(" oder telefonisch unter ") + kTelefon + sCode,
        TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

QString ImpFehlerText(const std::exception& e) {
    return mDBFehlerText(e, ImpAllg_DM ? ImpAllg_DM->ImpIBDatabase.DatabaseName : QString());
}

// A database error carries its message as a QString; any other exception has only the bytes of
// what(), which are decoded in the system's local encoding.
QString ImpProtokollText(const std::exception& e) {
    if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
    return QString::fromLocal8Bit(e.what());
}
