#pragma once
// The import context: application kind, folders, counts and current numbers handed over by the main
// window, the allocation-key table and VAT rates of the run, the texts of the house and unit being
// written, and small routines (window positions, messages, number mappings).

#include "core/mGlobvars.h"
#include "platform/ui/MsgDlg.h"

#include <QString>
#include <QStringList>
#include <array>

class QWidget;

// One allocation key of the import's key table (the core's record).
using ieUschlRec_Typ = UschlRec_Typ;

class TImpVars {
public:
    int ieImpApp = 0; // 1 the earlier generation of this program, 2 the other product
    bool ieOk = false;
    QString ieDatenPfad;
    QString ieIniDatei;
    int ieAktObj = 0, ieAktVerw = 0;
    int ieAnzObj = 0, ieAnzEinh = 0;
    int ieAktEinh = 0;
    int ieAlleObjekteZeigen = 0;
    QString ieObjektFehler, ieWhgFehler;
    UschlList_Typ ieUSchlList{};    // 1..49 residents, 50..99 owners
    MwstSaetze_Typ ieMwst_Saetze{}; // 1..8 as fractions
    int iIstBuchhaltung = 0;

    void impReadFormPosition(const QString& IniName, QWidget* AForm) const;
    void impWriteFormPosition(const QString& IniName, QWidget* AForm) const;
    // File or folder choice "Verzeichnis auswählen ..." with the button "Auswahl", starting in sInit:
    // iArt 1 a database file (*.fdb), 2 an earlier database (*.mdb), 3 a folder (aSelected then ends
    // with a separator). False when cancelled; aSelected is unchanged then.
    static bool impBrowseForFolder(const QString& aCaption, const QString& sInit, QString& aSelected,
                                   bool bSchreibrechte, int iArt, QWidget* parent = nullptr);
    // The program's message box (through the replaceable responder).
    int impMyMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                        const QStringList& ACaptions = {}) const;
    // Index 1..8 of the rate pWert (percent); 0 when none matches.
    int impGetMwStIndex(double pWert) const;
    // Unit of a resident or owner account; -1 below 100000.
    static void impGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr);
    // Advance-payment position of an account number.
    static int impGetPos(int iKNR);
    // The message of a failed import of application 2 with the support's contact and sCode.
    void impFehlerMeldung(const QString& sCode) const;
};

// Folders handed over by ImpConnect (each ends with a separator).
namespace ImpPfade {
extern QString UserDir, IniPfad, DsPfad, EXEPfad, BackupPfad;
}

// Reason of a failure for a box: the German cause (the import's database named where it matters); the
// engine's own text goes to the service log.
QString ImpFehlerText(const std::exception& e);
// The failure's own text, for the service log.
QString ImpProtokollText(const std::exception& e);
