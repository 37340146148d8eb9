// Year-end bookings of the cost accounts and the automatic advance-payment bookings of the residents.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "platform/db/TTransaktion.h"
#include "statement/uAbrechnung_intern.h"

using namespace abr_intern;

double mProzentAusBruttoNetto(Currency rBrutto, Currency rNetto) {
    if (rNetto == Currency()) return 0;
    return endlich((rBrutto.ToDouble() / rNetto.ToDouble() - 1) * 100);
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

void jahresendbuchungenLoeschen(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis) {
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
    blockBinden(q, K.iONR, -1, dtVon, dtBis);
}

void jahresendbuchungenSchreiben(const TAbrKontext& K, int iInklGew, const QDate& dtVon, const QDate& dtBis) {
    jahresendbuchungenLoeschen(K, dtVon, dtBis);
    const TBuchungsschreiber schreiber;
    TIBQuery q;
    aufHauptverbindung(q, "JahresendKontenQuery");
    q.SetSQL(QStringLiteral("select * from konten where ONR = :iONR and KNR >= 40000 and KNR <= 40036"));
    q.ParamByName(QStringLiteral("iONR")).SetAsInteger(K.iONR);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int iKNR = q.FieldByName(QStringLiteral("KNR")).AsInteger();
        const Currency rKosten = q.FieldByName(QStringLiteral("KWBRUTTOALT")).AsCurrency();
        const int iBNR = mJahresendbuchung(K, iInklGew, iKNR, dtBis, rKosten,
                                           q.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency());
        const Currency rLohn = q.FieldByName(QStringLiteral("KUST")).AsCurrency();
        if (rLohn != Currency())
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
bool kontoBuchungenLoeschen(TIBSQL& q, int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis,
                            QString& sGrund) {
    try {
        blockBinden(q, iONR, iKNR, dtVon, dtBis);
        return true;
    } catch (const EDatabaseError& e) {
        q.Close();
        sGrund = e.Message();
        return false;
    }
}

QString loeschFehlerText(int iKNR, const QString& sGrund, bool bVorauszahlungen) {
    if (!bVorauszahlungen)
        return QStringLiteral("Die Buchungen des Kontos %1 im Abrechnungszeitraum konnten nicht "
                              "gelöscht werden; alle Buchungen bleiben, wie sie waren.\r\n")
                   .arg(::mGetKontoStr(iKNR)) +
               sGrund;
    return QStringLiteral("Die bisherigen Buchungen des Kontos %1 im Abrechnungszeitraum "
                          "konnten nicht gelöscht werden.\r\nDie Vorauszahlungen werden "
                          "nicht neu gebucht, damit sie nicht doppelt erscheinen; alle "
                          "Buchungen bleiben, wie sie waren. Bitte prüfen Sie die "
                          "Buchungen des Kontos und öffnen Sie die Abrechnung erneut.\r\n")
               .arg(::mGetKontoStr(iKNR)) +
           sGrund;
}

bool vorauszahlungenSchreiben(const TAbrKontext& K, const QList<int>& iKNRList, int iLEVBankNr,
                              const QDate& dtVon, const QDate& dtBis) {
    const TBuchungsschreiber schreiber;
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
    // The resident's advance payments Z3/Z4 of every account of the house at once.
    QHash<int, std::pair<Currency, Currency>> vz;
    {
        TIBQuery q;
        aufHauptverbindung(q, "VorauszahlungenQuery");
        q.SetSQL(QStringLiteral("select KNR, Z3, Z4 from BEWOHNER where ONR = :IONR"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
        for (q.Open(); !q.Eof(); q.Next())
            vz.insert(q.Fields(0).AsInteger(), {q.Fields(1).AsCurrency(), q.Fields(2).AsCurrency()});
    }
    int iBankKNR = 0; // looked up with the first payment

    for (const int iKNR : iKNRList) {
        QString sGrund;
        if (!kontoBuchungenLoeschen(loeschen, K.iONR, iKNR, dtVon, dtBis, sGrund)) {
            // Writing the advance payments again would book them twice beside the old ones.
            K.Meldungen.mFehler(loeschFehlerText(iKNR, sGrund, true));
            return false;
        }

        const auto [rZ3, rZ4] = vz.value(iKNR);
        if (rZ3 == Currency() && rZ4 == Currency()) continue;

        rPosBetraege_Typ aBetraege{};
        aBetraege[3] = rZ3;
        aBetraege[4] = rZ4;
        const int iBNR = mSollstellungBuchen(K, K.iONR, iKNR, QStringLiteral("N"), dtBis, 0, rZ3 + rZ4,
                                             QStringLiteral("N"), QStringLiteral("Zahlung"), iLEVBankNr,
                                             K.BewVZArten, aBetraege);
        if (iBNR != 0) {
            op.Close();
            op.ParamByName(QStringLiteral("IBNR")).SetAsInteger(iBNR);
            op.Open();
            mSplitLesen(iBNR, OPPositionen);
            op.First();
            mOffenePostenAusgleichen(K, op, iLEVBankNr, iBankKNR, dtBis, rZ3 + rZ4, QStringLiteral("Zahlung"),
                                     2);
            op.Close();
        }

        sb.Close();
        sb.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
        sb.Open();
        const bool bRest =
            !sb.IsEmpty() && sb.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency() != Currency();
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

void mJahresendbuchungenLoeschen(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis) {
    // One unit on the main transaction: committed when it ends, taken back whole when it fails.
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenLoeschen(K, dtVon, dtBis);
    schritt.Commit();
}

int mJahresendbuchung(const TAbrKontext& K, int iInklGew, int iKNR, const QDate& dtDatum, Currency rKosten,
                      Currency rNetto) {
    const TBuchungsschreiber schreiber;
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    try {
        ds.Append();
        const int iBNR = Main_DM->mGetGenValue(QStringLiteral("BUCHUNG_BNR_GEN"), 1);
        ds.FieldByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        ds.FieldByName(QStringLiteral("ONRSOLL")).SetAsInteger(K.iONR);
        ds.FieldByName(QStringLiteral("ONRHABEN")).SetAsInteger(K.iONR);
        ds.FieldByName(QStringLiteral("KSOLL")).SetAsInteger(iKNR);
        ds.FieldByName(QStringLiteral("KHABEN")).SetAsInteger(K.iKNR);
        ds.FieldByName(QStringLiteral("DATUM")).SetAsDate(dtDatum);
        ds.FieldByName(QStringLiteral("WDATUM")).SetAsDate(dtDatum);
        ds.FieldByName(QStringLiteral("BETRAG")).SetAsCurrency(rKosten);
        if (iInklGew == 0)
            ds.FieldByName(QStringLiteral("MWST")).SetAsFloat(0);
        else if (iInklGew == 1)
            ds.FieldByName(QStringLiteral("MWST")).SetAsFloat(mProzentAusBruttoNetto(rKosten, rNetto));
        ds.FieldByName(QStringLiteral("NICHTUMLEGEN")).SetAsString(QStringLiteral("N"));
        // The credit side is the house's bank account; its bank number goes with it.
        if (K.iAktBank > 0) ds.FieldByName(QStringLiteral("BANKNRHABEN")).SetAsInteger(K.iAktBank);
        ds.FieldByName(QStringLiteral("TEXT")).SetAsString(QStringLiteral("Jahresendbuchung"));
        ds.FieldByName(QStringLiteral("ARTSOLL")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("ARTHABEN")).SetAsInteger(20);
        ds.FieldByName(QStringLiteral("GN")).SetAsInteger(0);
        ds.FieldByName(QStringLiteral("VERWALTER_ID")).SetAsInteger(K.iAktVerw);
        ds.Post();
        return iBNR;
    } catch (...) {
        if (ds.State() == TDataSetState::Insert) ds.Cancel();
        throw;
    }
}

bool mJahresendbuchungenErstellen(const TAbrKontext& K, int iInklGew, const QDate& dtVon,
                                  const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode(K.Meldungen);
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenSchreiben(K, iInklGew, dtVon, dtBis);
    schritt.Commit();
    return true;
}

bool mKontoBuchungenLoeschen(const TAbrKontext& K, int iKNR, const QDate& dtVon, const QDate& dtBis) {
    TTransaktion schritt(Main_DM->IBTransaction1);
    TIBSQL q;
    kontoLoeschenVorbereiten(q);
    QString sGrund;
    if (!kontoBuchungenLoeschen(q, K.iONR, iKNR, dtVon, dtBis, sGrund)) {
        K.Meldungen.mFehler(loeschFehlerText(iKNR, sGrund, false));
        return false;
    }
    schritt.Commit();
    return true;
}

bool mVorauszahlungenBuchen(const TAbrKontext& K, const QList<int>& iKNRList, int iLEVBankNr,
                            const QDate& dtVon, const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode(K.Meldungen);
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    if (!vorauszahlungenSchreiben(K, iKNRList, iLEVBankNr, dtVon, dtBis)) return false;
    schritt.Commit();
    return true;
}

bool mAbrBuchungenErstellen(const TAbrKontext& K, int iInklGew, const QList<int>& iKNRList, int iLEVBankNr,
                            const QDate& dtVon, const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode(K.Meldungen);
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenSchreiben(K, iInklGew, dtVon, dtBis);
    if (!vorauszahlungenSchreiben(K, iKNRList, iLEVBankNr, dtVon, dtBis)) return false;
    schritt.Commit();
    return true;
}
