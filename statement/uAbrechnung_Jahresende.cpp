// Year-end bookings of the cost accounts and the automatic advance-payment bookings of the residents.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/db/TTransaktion.h"
#include "statement/uAbrechnung_intern.h"

using namespace abr_intern;

double mProzentAusBruttoNetto(double rBrutto, double rNetto) {
    if (rNetto == 0) return 0;
    return endlich((rBrutto / rNetto - 1) * 100);
}

namespace {

// A block with the parameters house, account or -1 (the cost accounts 40000..40036), from, to.
void blockBinden(TIBSQL& q, int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis) {
    q.Param(0).SetAsInteger(iONR);
    q.Param(1).SetAsInteger(iKNR);
    q.Param(2).SetAsDate(dtVon);
    q.Param(3).SetAsDate(dtBis);
    q.ExecQuery();
    q.Close();
}

void blockVorbereiten(TIBSQL& q, const char* name, const char* sql) {
    q.SetDatabase(&Main_DM->IBDatabase1);
    q.SetTransaction(&Main_DM->IBTransaction1);
    q.objectName = QString::fromLatin1(name);
    q.ParamCheck = false;
    q.SetSQL(QString::fromLatin1(sql));
}

void jahresendbuchungenLoeschen(const QDate& dtVon, const QDate& dtBis) {
    // Allocations and household-services rows of the bookings, then the bookings.
    TIBSQL q;
    blockVorbereiten(
        q, "JahresendLoeschenSQL",
        "execute block (o integer = ?, k integer = ?, v date = ?, b date = ?) as\n"
        "declare variable n integer;\n"
        "begin\n"
        "  for select BNR from BUCHUNG where ONRSOLL = :o and KSOLL >= 40000 and KSOLL <= 40036\n"
        "      and DATUM >= :v and DATUM <= :b into :n do\n"
        "  begin\n"
        "    delete from BUCHZAHL where BNR = :n;\n"
        "    delete from HDBUCH where BNR = :n;\n"
        "  end\n"
        "  delete from BUCHUNG where ONRSOLL = :o and KSOLL >= 40000 and KSOLL <= 40036\n"
        "    and DATUM >= :v and DATUM <= :b;\n"
        "end");
    blockBinden(q, Vars->iAktObj, -1, dtVon, dtBis);
}

void jahresendbuchungenSchreiben(int iInklGew, const QDate& dtVon, const QDate& dtBis) {
    jahresendbuchungenLoeschen(dtVon, dtBis);
    TIBQuery q;
    aufHauptverbindung(q, "JahresendKontenQuery");
    q.SetSQL(QStringLiteral("select * from konten where ONR = :iONR and KNR >= 40000 and KNR <= 40036"));
    q.ParamByName(QStringLiteral("iONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int iKNR = q.FieldByName(QStringLiteral("KNR")).AsInteger();
        const double rKosten = q.FieldByName(QStringLiteral("KWBRUTTOALT")).AsFloat();
        const int iBNR = mJahresendbuchung(iInklGew, iKNR, dtBis, rKosten,
                                           q.FieldByName(QStringLiteral("KWBRUTTO")).AsFloat());
        const double rLohn = q.FieldByName(QStringLiteral("KUST")).AsFloat();
        if (rLohn != 0)
            mHDBuchSchreiben(iBNR, q.FieldByName(QStringLiteral("KBEZ")).AsString(), rKosten, rLohn);
    }
    q.Close();
}

// The debit-side bookings of an account in the period, each open item with every booking that
// belongs to it (parts, payments, split head), in one statement per account.
void kontoLoeschenVorbereiten(TIBSQL& q) {
    blockVorbereiten(
        q, "KontoBuchungenLoeschenSQL",
        "execute block (o integer = ?, k integer = ?, v date = ?, b date = ?) as\n"
        "declare variable op integer;\n"
        "begin\n"
        "  for select distinct OPNR from BUCHUNG where ONRSOLL = :o and KSOLL = :k\n"
        "      and DATUM >= :v and DATUM <= :b and OPNR is not null into :op do\n"
        "  begin\n"
        "    delete from BUCHUNG where OPNR = :op;\n"
        "    delete from SPLITBUCH where BNR = :op;\n"
        "  end\n"
        "  delete from BUCHUNG where ONRSOLL = :o and KSOLL = :k and DATUM >= :v and DATUM <= :b;\n"
        "end");
}

// False with the database's reason in sGrund when it refuses.
bool kontoBuchungenLoeschen(TIBSQL& q, int iKNR, const QDate& dtVon, const QDate& dtBis, QString& sGrund) {
    try {
        blockBinden(q, Vars->iAktObj, iKNR, dtVon, dtBis);
        return true;
    } catch (const EDatabaseError& e) {
        q.Close();
        sGrund = e.Message();
        return false;
    }
}

bool vorauszahlungenSchreiben(const QList<int>& iKNRList, int iLEVBankNr, const QDate& dtVon,
                              const QDate& dtBis) {
    TSanduhr sanduhr;
    TIBQuery op;
    aufHauptverbindung(op, "OffeneSollstellungenQuery");
    op.SetSQL(QStringLiteral("select * from OFFENE_SOLLSTELLUNGEN_DIREKT (:IBNR)"));
    TIBSQL loeschen;
    kontoLoeschenVorbereiten(loeschen);
    TIBQuery sb;
    aufHauptverbindung(sb, "SplitRestQuery");
    sb.SetSQL(QStringLiteral("select opbetrag from splitbuch where bnr=:bnr"));
    TIBSQL upd(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    upd.objectName = QStringLiteral("SplitRestSQL");
    upd.SetSQL(QStringLiteral("update splitbuch set opbetrag=0 where bnr=:bnr"));
    Vars->mVZArten(Vars->iAktObj);

    for (const int iKNR : iKNRList) {
        QString sGrund;
        if (!kontoBuchungenLoeschen(loeschen, iKNR, dtVon, dtBis, sGrund)) {
            // Writing the advance payments again would book them twice beside the old ones.
            Vars->MyMessageDlg(
                QStringLiteral("Die bisherigen Buchungen des Kontos %1 im Abrechnungszeitraum "
                               "konnten nicht gelöscht werden.\r\nDie Vorauszahlungen werden "
                               "nicht neu gebucht, damit sie nicht doppelt erscheinen; alle "
                               "Buchungen bleiben, wie sie waren. Bitte prüfen Sie die "
                               "Buchungen des Kontos und öffnen Sie die Abrechnung erneut.\r\n")
                        .arg(Vars->mGetKontoStr(iKNR)) +
                    sGrund,
                TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }

        double rZ3 = 0, rZ4 = 0;
        mHoleVorauszahlungen(rZ3, rZ4, Vars->iAktObj, iKNR);
        if (rZ3 == 0 && rZ4 == 0) continue;

        rPosBetraege_Typ aBetraege{};
        aBetraege[3] = rZ3;
        aBetraege[4] = rZ4;
        const int iBNR = mSollstellungBuchen(Vars->iAktObj, iKNR, QStringLiteral("N"), dtBis, 0, rZ3 + rZ4,
                                             QStringLiteral("N"), QStringLiteral("Zahlung"), iLEVBankNr,
                                             Vars->BewVZArten, aBetraege);
        if (iBNR != 0) {
            op.Close();
            op.ParamByName(QStringLiteral("IBNR")).SetAsInteger(iBNR);
            op.Open();
            mSplitLesen(iBNR, OPPositionen);
            int iBankKNR = 0;
            op.First();
            mOffenePostenAusgleichen(op, iLEVBankNr, iBankKNR, dtBis, rZ3 + rZ4, QStringLiteral("Zahlung"),
                                     2);
            op.Close();
        }

        sb.Close();
        sb.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
        sb.Open();
        const bool bRest = !sb.IsEmpty() && sb.FieldByName(QStringLiteral("OPBETRAG")).AsFloat() != 0;
        sb.Close();
        if (bRest) {
            upd.Close();
            upd.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
            upd.ExecQuery();
            upd.Close();
        }
    }
    return true;
}

} // namespace

void mJahresendbuchungenLoeschen(const QDate& dtVon, const QDate& dtBis) {
    // One unit on the main transaction: committed when it ends, taken back whole when it fails.
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenLoeschen(dtVon, dtBis);
    schritt.Commit();
}

int mJahresendbuchung(int iInklGew, int iKNR, const QDate& dtDatum, double rKosten, double rNetto) {
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    ds.Close();
    ds.ParamByName(QStringLiteral("IBNR")).SetAsInteger(-1);
    ds.Open();
    try {
        ds.Append();
        const int iBNR = Main_DM->mGetGenValue(QStringLiteral("BUCHUNG_BNR_GEN"), 1);
        ds.FieldByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        ds.FieldByName(QStringLiteral("ONRSOLL")).SetAsInteger(Vars->iAktObj);
        ds.FieldByName(QStringLiteral("ONRHABEN")).SetAsInteger(Vars->iAktObj);
        ds.FieldByName(QStringLiteral("KSOLL")).SetAsInteger(iKNR);
        ds.FieldByName(QStringLiteral("KHABEN")).SetAsInteger(Vars->iKNR);
        ds.FieldByName(QStringLiteral("DATUM")).SetAsDate(dtDatum);
        ds.FieldByName(QStringLiteral("WDATUM")).SetAsDate(dtDatum);
        ds.FieldByName(QStringLiteral("BETRAG")).SetAsFloat(rKosten);
        if (iInklGew == 0)
            ds.FieldByName(QStringLiteral("MWST")).SetAsFloat(0);
        else if (iInklGew == 1)
            ds.FieldByName(QStringLiteral("MWST")).SetAsFloat(mProzentAusBruttoNetto(rKosten, rNetto));
        ds.FieldByName(QStringLiteral("NICHTUMLEGEN")).SetAsString(QStringLiteral("N"));
        // The credit side is the house's bank account; its bank number goes with it.
        if (Vars->iAktBank > 0) ds.FieldByName(QStringLiteral("BANKNRHABEN")).SetAsInteger(Vars->iAktBank);
        ds.FieldByName(QStringLiteral("TEXT")).SetAsString(QStringLiteral("Jahresendbuchung"));
        ds.FieldByName(QStringLiteral("ARTSOLL")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("ARTHABEN")).SetAsInteger(20);
        ds.FieldByName(QStringLiteral("GN")).SetAsInteger(0);
        ds.FieldByName(QStringLiteral("VERWALTER_ID")).SetAsInteger(Vars->iAktVerw);
        ds.Post();
        ds.Close();
        return iBNR;
    } catch (...) {
        if (ds.State() == TDataSetState::Insert) ds.Cancel();
        ds.Close();
        throw;
    }
}

bool mJahresendbuchungenErstellen(int iInklGew, const QDate& dtVon, const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode();
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenSchreiben(iInklGew, dtVon, dtBis);
    schritt.Commit();
    return true;
}

void mHoleVorauszahlungen(double& rZ3, double& rZ4, int iONR, int iKNR) {
    TIBDataSet& ds = Main_DM->BewohnerIBDataSet;
    ds.Close();
    ds.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    ds.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
    ds.Open();
    rZ3 = rZ4 = 0;
    if (!ds.IsEmpty()) {
        rZ3 = ds.FieldByName(QStringLiteral("Z3")).AsFloat();
        rZ4 = ds.FieldByName(QStringLiteral("Z4")).AsFloat();
    }
    ds.Close();
}

bool mKontoBuchungenLoeschen(int iKNR, const QDate& dtVon, const QDate& dtBis) {
    TTransaktion schritt(Main_DM->IBTransaction1);
    TIBSQL q;
    kontoLoeschenVorbereiten(q);
    QString sGrund;
    if (!kontoBuchungenLoeschen(q, iKNR, dtVon, dtBis, sGrund)) {
        Vars->MyMessageDlg(QStringLiteral("Die Buchungen des Kontos %1 im Abrechnungszeitraum konnten nicht "
                                          "gelöscht werden; alle Buchungen bleiben, wie sie waren.\r\n")
                                   .arg(Vars->mGetKontoStr(iKNR)) +
                               sGrund,
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    schritt.Commit();
    return true;
}

bool mVorauszahlungenBuchen(const QList<int>& iKNRList, int iLEVBankNr, const QDate& dtVon,
                            const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode();
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    if (!vorauszahlungenSchreiben(iKNRList, iLEVBankNr, dtVon, dtBis)) return false;
    schritt.Commit();
    return true;
}

bool mAbrBuchungenErstellen(int iInklGew, const QList<int>& iKNRList, int iLEVBankNr, const QDate& dtVon,
                            const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode();
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenSchreiben(iInklGew, dtVon, dtBis);
    if (!vorauszahlungenSchreiben(iKNRList, iLEVBankNr, dtVon, dtBis)) return false;
    schritt.Commit();
    return true;
}
