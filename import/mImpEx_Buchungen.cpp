// Bookings of import application 2: the accounts to settle, the year-end bookings of the cost accounts
// and the advance payments with their payments, through the statement preparation's routines.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "platform/db/TTransaktion.h"
#include "statement/uAbrechnung.h"

namespace {

// The main connection on the import's database file for the time of the bookings.
class Hauptverbindung {
public:
    Hauptverbindung() {
        if (!Main_DM || !Vars)
            throw EDatabaseError(
                QStringLiteral("Die Buchungen können ohne die Datenmodule des Programms nicht "
                               "geschrieben werden."));
        TIBDatabase& db = Main_DM->IBDatabase1;
        if (!db.Connected()) {
            db.DatabaseName = ImpAllg_DM->ImpIBDatabase.DatabaseName;
            db.Params = ImpAllg_DM->ImpIBDatabase.Params;
            db.Open();
            m_geoeffnet = true;
        }
        Main_DM->IBTransaction1.EnsureStarted();
    }
    // The bookings are committed or rolled back by then: ending the transaction keeps nothing else.
    ~Hauptverbindung() {
        if (!m_geoeffnet) return;
        try {
            if (Main_DM->IBTransaction1.InTransaction()) Main_DM->IBTransaction1.Commit();
            Main_DM->IBDatabase1.Close();
        } catch (const std::exception& e) {
            qWarning("Die Verbindung der Buchungen wurde nicht geschlossen: %s", e.what());
        }
    }

private:
    bool m_geoeffnet = false;
};

} // namespace

void TImpEx_DM::SetAbrechnungsKonten(const QDate& dtVon, const QDate& dtBis) {
    iKNRList.clear();
    // the marks of the house as one unit, committed for the main connection's bookings
    TTransaktion marken(ImpAllg_DM->ImpIBTransaction);
    TIBSQL& sql = ImpTempIBSQL;
    sql.Close();
    sql.SetSQL(QStringLiteral("update konten set KAbrechnen = NULL where ONR = :IONR"));
    sql.ParamByName("IONR").SetAsInteger(ieONR);
    sql.ExecQuery();
    IBQuery3.Close();
    IBQuery3.SetSQL(
        QStringLiteral("select b.KNR, b.VBEGINN, b.VENDE from BEWOHNER b join BEWADR a on a.BEWNR = "
                       "b.BEWNR join WOHNUNG w on w.ONR = b.ONR and w.ENR = b.ENR where b.ONR = :IONR "
                       "and b.KNR between 100000 and 199999 order by b.KNR"));
    IBQuery3.ParamByName("IONR").SetAsInteger(ieONR);
    IBQuery3.Open();
    for (; !IBQuery3.Eof(); IBQuery3.Next()) {
        const QDate beginn = IBQuery3.Fields(1).IsNull() ? kNullDatum : IBQuery3.Fields(1).AsDate();
        const QDate ende = IBQuery3.Fields(2).IsNull() ? QDate(3000, 1, 1) : IBQuery3.Fields(2).AsDate();
        if (dtVon > ende || beginn > dtBis) continue;
        sql.Close();
        sql.SetSQLIfChanged(
            QStringLiteral("update konten set KAbrechnen=:KABR, IhrAbrVon=:DT1, IhrAbrBis=:DT2 where "
                           "ONR=:IONR and KNR=:IKNR"));
        sql.ParamByName("KABR").SetAsInteger(1);
        sql.ParamByName("DT1").SetAsDate(std::max(beginn, dtVon));
        sql.ParamByName("DT2").SetAsDate(std::min(ende, dtBis));
        sql.ParamByName("IONR").SetAsInteger(ieONR);
        sql.ParamByName("IKNR").SetAsInteger(IBQuery3.Fields(0).AsInteger());
        sql.ExecQuery();
        iKNRList << IBQuery3.Fields(0).AsInteger();
    }
    IBQuery3.Close();
    marken.Commit();
}

void TImpEx_DM::AppendJahresendbuchungen(const TAbrKontext& K, int iArt, const QDate& dtVon,
                                         const QDate& dtBis) {
    if (!mJahresendbuchungenErstellen(K, iArt, dtVon, dtBis))
        throw EDatabaseError(QStringLiteral("Die Jahresendbuchungen konnten nicht geschrieben werden."));
}

void TImpEx_DM::AppendVorauszahlungen(const TAbrKontext& K, int iBankNr, const QDate& dtVon,
                                      const QDate& dtBis) {
    if (!mVorauszahlungenBuchen(K, iKNRList, iBankNr, dtVon, dtBis))
        throw EDatabaseError(QStringLiteral("Die Vorauszahlungen konnten nicht gebucht werden."));
}

void TImpEx_DM::ImportBuchungen(int iONR, int iArt, int iVerwNr, int iBankKNR, int iBankNr,
                                const QDate& dtVon, const QDate& dtBis) {
    ieONR = iONR;
    SetAbrechnungsKonten(dtVon, dtBis);
    Hauptverbindung haupt;
    // the bookings of a house whole or not at all
    TTransaktion buchungen(Main_DM->IBTransaction1);
    Vars->iAktObj = iONR;
    Vars->iAktVerw = iVerwNr;
    Vars->iKNR = iBankKNR;
    Vars->iAktBank = iBankNr;
    // with the house's advance-payment kinds read once for both steps
    const TAbrKontext K = mBuchungsKontextAusVars();
    AppendJahresendbuchungen(K, iArt, dtVon, dtBis);
    AppendVorauszahlungen(K, iBankNr, dtVon, dtBis);
    buchungen.Commit();
}
