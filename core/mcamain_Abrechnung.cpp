// The main window's statement commands.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"
#include "core/uDialogAufrufe.h"

#include <cmath>

namespace {

// The number with the format "0" (no decimals, half away from zero).
QString ganz(double r) {
    // Rounding comes before the cast because the cast alone cuts off the fraction: 99.7 gives
    // "100", not "99".
    return QString::number(static_cast<long long>(std::round(r)));
}

} // namespace

// Checks the percentages of the current house, builds the title from its period and hands over to
// the registered statement call. While none is registered the click ends at once, before any
// message.
void TMain::AbrechnungErstellenClick() {
    const auto& abrechnung = DialogAufrufe().Abrechnung;
    if (!abrechnung) return;
    const double a = Vars->GetProzentSumme(Vars->iAktObj, Vars->iAktKNR, true);
    double c = Vars->CheckAnteil(Vars->iAktObj, 6);
    // Below 100 the message shows a, the sum from GetProzentSumme, although c decides the case;
    // above 100 it shows c itself.
    if (c >= 0 && c < 100) {
        mMeldung(QStringLiteral(
                     "Bitte überprüfen Sie die Prozente der Wohnungen.\nDie Summe der Prozent-Angabe darf "
                     "nicht weniger als 100 % betragen. (") +
                     ganz(a) + QStringLiteral("%)"),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        // The message only informs: c is set to 100 so that the check further down lets the
        // statement go on.
        c = 100;
    } else if (c > 100) {
        mMeldung(QStringLiteral(
                     "Bitte überprüfen Sie die Prozente der Wohnungen.\nDie Summe der Prozent-Angabe darf "
                     "100% nicht überschreiten. (") +
                     ganz(c) + QStringLiteral("%)"),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        c = 100;
    }
    // Both message branches have already turned c into 100, so 80 and 120 both pass, as does the
    // special value -1. Another negative result, such as -2, ends the command here without a
    // message.
    if (c != 100 && c != -1) return;

    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select BKVON, BKBIS from objekte where ONR=:IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    const QString sTitel =
        QStringLiteral("Nebenkostenabrechnung ") +
        q.FieldByName(QStringLiteral("BKVON")).AsDate().toString(QStringLiteral("dd.MM.yyyy")) +
        QStringLiteral(" bis ") +
        q.FieldByName(QStringLiteral("BKBIS")).AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    q.Close();
    // The call receives only the title. The type and the print flag travel through Vars and must
    // be set before it.
    Vars->iAbrTyp = 1;
    Vars->bNurHDDruck = false;
    abrechnung(sTitel);
}

void TMain::HDBescheinigungClick() {
    const auto& bescheinigung = DialogAufrufe().HDBescheinigung;
    if (!bescheinigung) return;
    Vars->iAbrTyp = 60;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // The sort order matters because only the first row is used: the period comes from the lowest
    // KNR below 200000.
    q.SetSQL(
        QStringLiteral("select ABRVON, ABRBIS from nkmaster where ONR=:ONR and KNR<200000 order by KNR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    if (q.Eof()) {
        q.Close();
        mMeldung(
            QStringLiteral("Bitte zuerst \"1. Nebenkostenabrechnung\" durchführen. Bescheinigung kann nicht "
                           "erstellt werden."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        return;
    }
    const QDate dtVon = q.FieldByName(QStringLiteral("ABRVON")).AsDate();
    const QDate dtBis = q.FieldByName(QStringLiteral("ABRBIS")).AsDate();
    q.Close();
    // Counterpart to AbrechnungErstellenClick, which sets this flag back to false; each command
    // sets it anew because the value outlives the click.
    Vars->bNurHDDruck = true;
    bescheinigung(dtVon, dtBis);
}
