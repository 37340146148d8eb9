// Year-end bookings of the cost accounts and the automatic advance-payment bookings of the residents.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "statement/uAbrechnung_intern.h"

using namespace abr_intern;

double mProzentAusBruttoNetto(double rBrutto, double rNetto) {
    if (rNetto == 0) return 0;
    return endlich((rBrutto / rNetto - 1) * 100);
}

void mJahresendbuchungenLoeschen(const QDate& dtVon, const QDate& dtBis) {
    const QString sWhere =
        QStringLiteral("where ONRSOLL = :iONR and KSOLL >= 40000 and KSOLL <= 40036 and DATUM >= "
                       ":iVon and DATUM <= :iBis");
    TIBQuery& q = Main_DM->Temp2IBQuery;
    q.Close();
    q.SetSQL(QStringLiteral("select * from buchung ") + sWhere);
    q.ParamByName(QStringLiteral("iONR")).SetAsInteger(Vars->iAktObj);
    setDate(q, QStringLiteral("iVon"), dtVon);
    setDate(q, QStringLiteral("iBis"), dtBis);
    q.Open();
    TIBSQL& sql = Main_DM->TempIBSQL;
    for (q.First(); !q.Eof(); q.Next()) {
        const int iBNR = q.FieldByName(QStringLiteral("BNR")).AsInteger();
        // The household-services row goes with its booking; a new one is written with the new booking.
        for (const char* t :
             {"delete from buchzahl where BNR = :iBNR", "delete from hdbuch where BNR = :iBNR"}) {
            sql.Close();
            sql.SetSQL(QString::fromLatin1(t));
            sql.ParamByName(QStringLiteral("iBNR")).SetAsInteger(iBNR);
            sql.ExecQuery();
        }
    }
    q.Close();
    sql.Close();
    sql.SetSQL(QStringLiteral("delete from buchung ") + sWhere);
    sql.ParamByName(QStringLiteral("iONR")).SetAsInteger(Vars->iAktObj);
    setDate(sql, QStringLiteral("iVon"), dtVon);
    setDate(sql, QStringLiteral("iBis"), dtBis);
    sql.ExecQuery();
    sql.Close();
    Main_DM->IBTransaction1.CommitRetaining();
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
    mJahresendbuchungenLoeschen(dtVon, dtBis);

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
    Main_DM->IBTransaction1.CommitRetaining();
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
    TIBQuery q;
    aufHauptverbindung(q, "KontoBuchungenQuery");
    q.SetSQL(
        QStringLiteral("select * from buchung where ONRSOLL = :iONR and KSOLL = :iKSOLL and DATUM >= :iVon "
                       "and DATUM <= :iBis"));
    q.ParamByName(QStringLiteral("iONR")).SetAsInteger(Vars->iAktObj);
    q.ParamByName(QStringLiteral("iKSOLL")).SetAsInteger(iKNR);
    setDate(q, QStringLiteral("iVon"), dtVon);
    setDate(q, QStringLiteral("iBis"), dtBis);
    q.Open();
    bool bOk = true;
    for (q.First(); !q.Eof() && bOk; q.Next())
        bOk = mBuchungLoeschen(q.FieldByName(QStringLiteral("BNR")).AsInteger());
    q.Close();
    return bOk;
}

bool mVorauszahlungenBuchen(const QList<int>& iKNRList, int iLEVBankNr, const QDate& dtVon,
                            const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode();
        return false;
    }
    TSanduhr sanduhr;
    TIBQuery op;
    aufHauptverbindung(op, "OffeneSollstellungenQuery");
    op.SetSQL(QStringLiteral("select * from OFFENE_SOLLSTELLUNGEN_DIREKT (:IBNR)"));
    Vars->mVZArten(Vars->iAktObj);

    for (const int iKNR : iKNRList) {
        if (!mKontoBuchungenLoeschen(iKNR, dtVon, dtBis)) {
            // Writing the advance payments again would book them twice beside the old ones.
            Vars->MyMessageDlg(QStringLiteral("Die bisherigen Buchungen des Kontos %1 im Abrechnungszeitraum "
                                              "konnten nicht gelöscht werden.\r\nDie Vorauszahlungen werden "
                                              "nicht neu gebucht, damit sie nicht doppelt erscheinen. Bitte "
                                              "prüfen Sie die Buchungen des Kontos und öffnen Sie die "
                                              "Abrechnung erneut.")
                                   .arg(Vars->mGetKontoStr(iKNR)),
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
        Main_DM->IBTransaction1.CommitRetaining();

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
        Main_DM->IBTransaction1.CommitRetaining();

        TIBQuery& sb = Main_DM->Temp5IBQuery;
        sb.Close();
        sb.SetSQL(QStringLiteral("select opbetrag from splitbuch where bnr=:bnr"));
        sb.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
        sb.Open();
        const bool bRest = !sb.IsEmpty() && sb.FieldByName(QStringLiteral("OPBETRAG")).AsFloat() != 0;
        sb.Close();
        if (bRest) {
            TIBSQL& upd = Main_DM->Temp3IBSQL;
            upd.Close();
            upd.SetSQL(QStringLiteral("update splitbuch set opbetrag=0 where bnr=:bnr"));
            upd.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
            upd.ExecQuery();
            upd.Close();
        }
        Main_DM->IBTransaction1.CommitRetaining();
    }
    return true;
}
