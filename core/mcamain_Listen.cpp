// The main window's commands of the fixed lists, the evaluation lists and the letters.

#include "core/mGlobvars.h"
#include "core/mU2_DM.h"
#include "core/mcamain.h"
#include "core/uDialogAufrufe.h"

#include <QTreeWidget>

namespace {

// gruppe looks groups up by these captions and also creates them under the same text, so a group
// must be spelled the same everywhere or it is taken for a missing one.
const QString kGrpObjekte = QStringLiteral("Objektdaten");
const QString kGrpMieter = QStringLiteral("Mieter");
const QString kGrpAbrechnung = QStringLiteral("Abrechnung");
const QString kGrpAnschreiben = QStringLiteral("Anschreiben");
const QString kGrpHilfe = QStringLiteral("Hilfe / Service");

// The registered call is looked up at each click, not when the commands are set up, so it may be
// registered later. Until then the click does nothing.
void liste(int iArt, int listArt, bool inkl) {
    if (const auto& f = DialogAufrufe().ListeDrucken) f(iArt, listArt, inkl);
}

// The statement period of the house grid's current row; false without a house.
bool zeitraum(QDate& von, QDate& bis) {
    // On false, von and bis keep their old values, so callers must test the result before using
    // them.
    TIBQuery& obj = U2_DM->ObjekteIBQuery;
    if (!obj.Active() || obj.Eof()) return false;
    von = obj.FieldByName(QStringLiteral("BKVON")).AsDate();
    bis = obj.FieldByName(QStringLiteral("BKBIS")).AsDate();
    return true;
}

} // namespace

// Adds the commands to the navigation bar. The lambdas capture nothing and read Vars and the grid
// when clicked, so they work with the house that is current then.
void TMain::mListenBefehleAnlegen() {
    // A group that is missing goes before "Hilfe / Service".
    const auto gruppe = [this](const QString& caption) {
        if (NavItem(caption)) return;
        QTreeWidgetItem* hilfe = NavItem(kGrpHilfe);
        // The position is taken before the new group is appended. With the help group at index 4
        // of 5, the new one is appended at 5, taken out and inserted at 4, which moves help to 5.
        // Without a help group it returns to the end.
        const int pos = hilfe ? dxNavBarMain->indexOfTopLevelItem(hilfe) : dxNavBarMain->topLevelItemCount();
        addNavGroup(caption, {});
        QTreeWidgetItem* g = dxNavBarMain->takeTopLevelItem(dxNavBarMain->topLevelItemCount() - 1);
        dxNavBarMain->insertTopLevelItem(pos, g);
    };
    addNavCommand(kGrpObjekte, QStringLiteral("Objektdaten Ausdruck"), [] { liste(22, 4, false); });
    addNavCommand(kGrpObjekte, QStringLiteral("Objektliste"), [] { liste(20, 0, false); });
    addNavCommand(kGrpMieter, QStringLiteral("Mieterliste"), [] {
        // The question comes up on every click; an answer other than Yes prints the list without
        // former tenants.
        const bool alte = Vars->MyMessageDlg(
                              QStringLiteral("Möchten Sie auch alten Mieter in die Liste aufnehmen?"),
                              TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes;
        liste(21, 1, alte);
    });
    addNavCommand(kGrpMieter, QStringLiteral("Zählerauswertungsbogen"), [] { liste(23, 5, false); });
    // Must run before the commands of this group are added.
    gruppe(kGrpAbrechnung);
    addNavCommand(kGrpAbrechnung, QStringLiteral("Liste der Abrechnungsergebnisse"), [] {
        QDate von, bis;
        if (zeitraum(von, bis)) Vars->mDruckListeGN(Vars->iAktObj, von, bis);
    });
    addNavCommand(kGrpAbrechnung, QStringLiteral("Personen x Tage - Liste"), [] {
        QDate von, bis;
        if (zeitraum(von, bis)) Vars->mDruckListePxT(Vars->iAktObj, von, bis);
    });
    gruppe(kGrpAnschreiben);
    addNavCommand(kGrpAnschreiben, QStringLiteral("Brief schreiben mit LibreOffice"), [] {
        if (const auto& f = DialogAufrufe().Anschreiben) f();
    });
}
