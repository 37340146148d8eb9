// The statement run of a house in one transaction.

#include "statement/uAbrErstellen.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "core/uRunden.h"
#include "platform/db/TTransaktion.h"
#include "platform/report/ReportValue.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrFuellen.h"
#include "statement/uAbrKontext.h"
#include "statement/uAbrechnung.h"

namespace {

QString datumText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The empty date as an SQL date literal.
QString sqlNullDatum() {
    // The quotes are part of the returned text. It is put into statements with arg, which replaces
    // each %1 of a literal at once, so one call serves a condition that names the empty date
    // twice.
    return QStringLiteral("'%1'").arg(kNullDatum.toString(Qt::ISODate));
}

// Executes one statement in IBTransaction1, the transaction the run commits or rolls back. The
// text must contain :IONR, because that parameter is always set. Nothing is committed here.
void ausfuehren(const QString& sql, int iONR) {
    TIBSQL q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.ExecQuery();
}

} // namespace

// Returns one message for each account whose tenancy or own statement period ends before it
// begins; an empty list lets the run start. Accounts marked 2 are checked as well as those marked
// 1, because the run turns 2 back into 1 before it works. The left joins keep an account in the
// result when it has no address or no unit.
QStringList mAbrechnungHinweise(int iONR) {
    // An end of 30.12.1899 is an empty end.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // The arg call belongs to the last literal only, so the text from SqlBewohnerKonto is not
    // searched for placeholders. A null date makes its comparison unknown, which drops that
    // condition without a test for null.
    q.SetSQL(QStringLiteral(
                 "select k.KNR, k.IHRABRVON, k.IHRABRBIS, b.VBEGINN, b.VENDE, a.BVNAME, a.BNAME, w.EBEZ\n"
                 "from KONTEN k join BEWOHNER b on b.ONR = k.ONR and b.KNR = k.KNR\n"
                 "left join BEWADR a on a.BEWNR = b.BEWNR\n"
                 "left join WOHNUNG w on w.ONR = k.ONR and w.ENR = k.ENR\n"
                 "where k.ONR = :IONR and k.KABRECHNEN in (1, 2) and ") +
             SqlBewohnerKonto(QStringLiteral("k.KNR")) +
             QStringLiteral("\n"
                            "and ((b.VENDE < b.VBEGINN and b.VENDE <> %1)\n"
                            "  or (k.IHRABRBIS < k.IHRABRVON and k.IHRABRBIS <> %1))\n"
                            "order by k.KNR")
                 .arg(sqlNullDatum()));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    QStringList hinweise;
    for (; !q.Eof(); q.Next()) {
        // The outer trimmed removes the blank that remains when only one of the two names is
        // filled.
        const QString sName = (q.FieldByName(QStringLiteral("BVNAME")).AsString().trimmed() +
                               QLatin1Char(' ') + q.FieldByName(QStringLiteral("BNAME")).AsString().trimmed())
                                  .trimmed();
        const QDate dtBeginn = q.FieldByName(QStringLiteral("VBEGINN")).AsDate();
        const QDate dtEnde = q.FieldByName(QStringLiteral("VENDE")).AsDate();
        // Repeats the first date condition of the query to find out which of the two matched. A
        // tenancy from 01.05.2023 to 31.03.2023 gives true; if it is false, the row was selected
        // for the account's own period. When both are reversed, only the tenancy is reported.
        const bool bMiete =
            dtEnde.isValid() && dtBeginn.isValid() && dtEnde < dtBeginn && dtEnde != kNullDatum;
        const QDate dtVon = bMiete ? dtBeginn : q.FieldByName(QStringLiteral("IHRABRVON")).AsDate();
        const QDate dtBis = bMiete ? dtEnde : q.FieldByName(QStringLiteral("IHRABRBIS")).AsDate();
        // All texts go into one arg call, which replaces the placeholders in a single pass. With
        // chained calls a name containing "%3" would be filled in as well.
        hinweise << QStringLiteral("%1 von %2 (%3, Konto %4) endet am %5 vor seinem Beginn am %6.")
                        .arg(bMiete ? QStringLiteral("Das Mietverhältnis")
                                    : QStringLiteral("Der Abrechnungszeitraum"),
                             sName.isEmpty() ? QStringLiteral("(ohne Namen)") : sName,
                             q.FieldByName(QStringLiteral("EBEZ")).AsString().trimmed(),
                             mGetKontoStr(q.FieldByName(QStringLiteral("KNR")).AsInteger()), datumText(dtBis),
                             datumText(dtVon));
    }
    return hinweise;
}

// Collects the cost parts that lie on a key without a total, in the order of the cost accounts.
// The key totals must have been computed before the call, so the run makes it after
// mBerechne_Abrechnung_GesamtAnteile. It only gathers; mNichtVerteiltFrage words the result and
// mNichtVerteiltSchreiben stores it.
QList<TNichtVerteilt> mNichtVerteilteKosten(const TAbrKontext& K, const AbrOptionen_Typ& o) {
    QList<TNichtVerteilt> teile;
    TIBQuery konten(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    mKostenkontenOeffnen(konten, K.iONR, o);
    for (; !konten.Eof(); konten.Next()) {
        // The costs of an account can be split over two keys; n tells how many entries are filled,
        // and only those may be read.
        std::array<TKontoSchluessel, 2> schl;
        const int n = mKostenkontoSchluessel(K, konten, true, schl);
        std::optional<Currency> brutto; // read for the first part only
        for (int i = 0; i < n; ++i) {
            const TKontoSchluessel& s = schl[size_t(i)];
            if (!mSchluesselOhneSumme(K, s.iSchl)) continue;
            if (!brutto) brutto = mKostenkontoBrutto(K, o, konten);
            // Calculated as a fraction and rounded once at the end: 1000.00 gross with 30 percent
            // on this key gives a part of 300.00.
            const Currency rTeil = Gerundet(TBruch(*brutto) * TBruch::Dezimal(s.rProz) / 100);
            // An account without costs must not raise the question. Negative parts stay in the
            // list.
            if (rTeil == Currency()) continue;
            const int iKNR = konten.FieldByName(QStringLiteral("KNR")).AsInteger();
            teile.append({iKNR, s.iNr,
                          konten.FieldByName(QStringLiteral("KNRSTR")).AsString().trimmed() +
                              QLatin1Char(' ') +
                              konten.FieldByName(QStringLiteral("KBEZ")).AsString().trimmed(),
                          (*K.USchlList)[s.iSchl].SBez.trimmed(), rTeil});
        }
    }
    konten.Close();
    return teile;
}

// Builds the question with one line for each part and the total below. The total adds the parts as
// already rounded, so it agrees with the lines shown: 300.00 and 45.50 give 345.50. A negative
// part lowers it.
QString mNichtVerteiltFrage(const TAbrKontext& K, const QList<TNichtVerteilt>& teile) {
    const auto betrag = [&K](Currency c) {
        return FormatNumberMask(QStringLiteral("#,##0.00"), TDecimal::FromCurrency(c)) + QLatin1Char(' ') +
               K.sGeldSymbol.trimmed();
    };
    QString s = QStringLiteral("Die Summe des Umlageschlüssels ist 0 bei diesen Kostenkonten, ihre Kosten "
                               "werden auf niemanden verteilt:\r\n");
    Currency rSumme;
    for (const TNichtVerteilt& t : teile) {
        s += QStringLiteral("\r\n") + t.sKonto + QStringLiteral(" (") + t.sSchluessel +
             QStringLiteral("): ") + betrag(t.rBetrag);
        rSumme += t.rBetrag;
    }
    return s + QStringLiteral("\r\n\r\nNicht verteilt: ") + betrag(rSumme) +
           QStringLiteral("\r\n\r\nBitte prüfen Sie die Anteile der Wohnungen. Möchten Sie die Abrechnung "
                          "trotzdem erstellen?");
}

// Replaces the house's stored parts as a whole, so an empty list leaves none behind. As it writes
// in the run's transaction, a later failure brings the earlier rows back.
void mNichtVerteiltSchreiben(int iONR, const QList<TNichtVerteilt>& teile) {
    ausfuehren(QStringLiteral("delete from NKNICHTVERTEILT where ONR = :IONR"), iONR);
    TIBSQL ins(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    ins.SetSQL(QStringLiteral(
        "insert into NKNICHTVERTEILT (ONR, KNR, NR, BETRAG) values (:IONR, :IKNR, :INR, :BETRAG)"));
    for (const TNichtVerteilt& t : teile) {
        // The statement text is set once and reused; closing it ends the previous execution before
        // the next values are set.
        ins.Close();
        ins.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        ins.ParamByName(QStringLiteral("IKNR")).SetAsInteger(t.iKNR);
        ins.ParamByName(QStringLiteral("INR")).SetAsInteger(t.iNr);
        ins.ParamByName(QStringLiteral("BETRAG")).SetAsCurrency(t.rBetrag);
        ins.ExecQuery();
    }
}

// Returns true only after the commit. False comes with a text in sFehler when a period is reversed
// or a step throws, and with an empty sFehler when the user declines or mFestbetraegeVorbereiten
// returns false, so the caller can tell a stop from an error. Exceptions raised before the try
// block, for example while saving, reach the caller.
bool mAbrechnungErstellen(const AbrOptionen_Typ& o, TAbrAuswDaten& aAusw, QString& sFehler) {
    TMain_DM& dm = *Main_DM;
    TIBTransaction& tr = dm.IBTransaction1;
    // Everything the steps read of the global state, taken once.
    const TAbrKontext K = mAbrKontextAusVars();
    const int iONR = K.iONR;
    sFehler.clear();
    const auto status = [&aAusw](const QString& s) {
        if (aAusw.Status) aAusw.Status(s);
    };
    // Work of the program before the run is not part of it.
    dm.mSpeichern();

    // Checked before the run changes anything, so this exit needs no rollback.
    const QStringList hinweise = mAbrechnungHinweise(iONR);
    if (!hinweise.isEmpty()) {
        sFehler = QStringLiteral("Die Abrechnung wird nicht erstellt:\n") + hinweise.join(QLatin1Char('\n'));
        return false;
    }

    // The run is one unit: rolled back whole when it fails or stops early.
    TTransaktion lauf(tr);
    try {
        // The accounts of an earlier run (2) belong to the target list again: the key totals count
        // the accounts of the list.
        ausfuehren(QStringLiteral("update KONTEN set KABRECHNEN = 1 where ONR = :IONR and KABRECHNEN = 2"),
                   iONR);
        // Empty own dates: the statement period (an empty start lies before it, an empty end is open).
        TIBSQL eigen(&dm.IBDatabase1, &tr);
        // Must follow the reset to 1 above, since it fills only accounts marked 1. For a period
        // from 01.01.2023 to 31.12.2023, an account with its own start 01.04.2023 and no end keeps
        // the start and gets 31.12.2023 as its end.
        eigen.SetSQL(QStringLiteral("update KONTEN set IHRABRVON = coalesce(IHRABRVON, :DVON),\n"
                                    "IHRABRBIS = case when IHRABRBIS is null or IHRABRBIS = %1 then :DBIS "
                                    "else IHRABRBIS end\n"
                                    "where ONR = :IONR and KABRECHNEN = 1 and ")
                         .arg(sqlNullDatum()) +
                     SqlBewohnerKonto(QStringLiteral("KNR")) +
                     QStringLiteral("\n"
                                    "and (IHRABRVON is null or IHRABRBIS is null or IHRABRBIS = %1)")
                         .arg(sqlNullDatum()));
        eigen.ParamByName(QStringLiteral("DVON")).SetAsDate(o.dtAbrVon);
        eigen.ParamByName(QStringLiteral("DBIS")).SetAsDate(o.dtAbrBis);
        eigen.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        eigen.ExecQuery();

        status(QStringLiteral("Vorauszahlungen werden berechnet."));
        // Opened before the engine fills it, and closed again on each way out of the try block and
        // after a failure.
        dm.dxMemDataVZ.Close();
        dm.dxMemDataVZ.Open();
        AbrEngine->mABR_Fill_VZ_MemData_Check_RL(K, aAusw, o.dtAbrVon, o.dtAbrBis, o.bIstVZ, false, false);

        // "is distinct from" also catches null, which "<> 0" would pass over, and leaves rows that
        // already hold 0 unwritten.
        ausfuehren(
            QStringLiteral(
                "update KONTEN set NBK_16KOSTEN = 0 where ONR = :IONR and NBK_16KOSTEN is distinct from 0"),
            iONR);
        if (aAusw.bTeilauswahl) {
            for (const char* sql :
                 {"delete from NKGUTNA where ONR = :IONR and ABRVON <> :DVON and ABRBIS <> :DBIS",
                  "delete from NKANPASS where ONR = :IONR and ABRVON <> :DVON and ABRBIS <> :DBIS"}) {
                TIBSQL q(&dm.IBDatabase1, &tr);
                q.SetSQL(QString::fromLatin1(sql));
                q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
                q.ParamByName(QStringLiteral("DVON")).SetAsDate(o.dtAbrVon);
                q.ParamByName(QStringLiteral("DBIS")).SetAsDate(o.dtAbrBis);
                q.ExecQuery();
            }
        } else {
            // Credit and arrears rows of accounts from kEigentuemerKontenVon upwards stay; the
            // adjustment rows below are deleted for the whole house.
            ausfuehren(QStringLiteral("delete from NKGUTNA where ONR = :IONR and KNR < %1")
                           .arg(kEigentuemerKontenVon),
                       iONR);
            ausfuehren(QStringLiteral("delete from NKANPASS where ONR = :IONR"), iONR);
        }
        // A tenant statement writes its cost lines over the earlier ones and deletes the rest after its
        // pass, unless the line numbers' generator lags behind them; the other types delete them here.
        std::optional<TFruehereZeilen> fruehere;
        // The optional decides how earlier lines disappear. If it is set, the fill step receives
        // it and RestLoeschen removes what is left over; if it is empty, all lines are deleted
        // here. Both places test the same variable, so exactly one of the two ways is taken.
        if (K.AbrTyp == TAbrTyp::Mieter) {
            fruehere.emplace(iONR);
            // Without earlier lines every line is new: plain inserts, no comparison.
            if (!fruehere->Vorhanden() || !fruehere->NeueNummernDarueber()) fruehere.reset();
        }
        if (!fruehere) ausfuehren(QStringLiteral("delete from NKDETAIL where ONR = :IONR"), iONR);
        for (const char* sql :
             {"delete from NKMASTER where ONR = :IONR", "delete from ABRANTEILE where ONR = :IONR"})
            ausfuehren(QString::fromLatin1(sql), iONR);
        // A business plan replaces the house's earlier plan (its master rows are keyed by account).
        if (IstWirtschaftsplan(K.AbrTyp))
            for (const char* sql : {"delete from NKMASTER_WIPL where ONR = :IONR",
                                    "delete from NKDETAIL_WIPL where ONR = :IONR"})
                ausfuehren(QString::fromLatin1(sql), iONR);

        Vars->mCheckIfVerwendet(iONR);
        status(QStringLiteral("Gesamtanteile Objekt werden berechnet."));
        // Must run while the accounts of the list are still marked 1, thus before the marking with
        // 2 below, and before the check for costs that reach nobody.
        AbrEngine->mBerechne_Abrechnung_GesamtAnteile(K, o.dtAbrVon, o.dtAbrBis, QDate());
        aAusw.bGesamtAnteileBerechnet = true;
        // Costs on a key whose total is 0 reach nobody: the user sees them before the run goes on.
        const QList<TNichtVerteilt> nichtVerteilt = mNichtVerteilteKosten(K, o);
        // The callback is tested before it is called, because calling an empty std::function
        // throws. Without one the run goes on and the parts are only stored. The transaction stays
        // open while the user decides.
        if (!nichtVerteilt.isEmpty() && aAusw.NichtVerteiltWeiter &&
            !aAusw.NichtVerteiltWeiter(mNichtVerteiltFrage(K, nichtVerteilt))) {
            dm.dxMemDataVZ.Close();
            lauf.Rollback();
            return false;
        }
        mNichtVerteiltSchreiben(iONR, nichtVerteilt);
        if (!mFestbetraegeVorbereiten(K, kaBewohnerKonten, o.dtAbrVon, o.dtAbrBis)) {
            dm.dxMemDataVZ.Close();
            lauf.Rollback();
            return false;
        }
        // The value 2 marks the accounts settled by this run. With 12 and 15 chosen, only these
        // two change and the other listed accounts stay at 1. The condition on 1 keeps a chosen
        // account out when it is not marked for settlement.
        if (aAusw.iGewaehltKNRList.isEmpty()) {
            ausfuehren(
                QStringLiteral("update KONTEN set KABRECHNEN = 2 where ONR = :IONR and KABRECHNEN = 1"),
                iONR);
        } else {
            TIBSQL m(&dm.IBDatabase1, &tr);
            m.SetSQL(QStringLiteral(
                "update KONTEN set KABRECHNEN = 2 where ONR = :IONR and KNR = :IKNR and KABRECHNEN = 1"));
            for (int iKNR : aAusw.iGewaehltKNRList) {
                m.Close();
                m.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
                m.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
                m.ExecQuery();
            }
        }
        // Generator values lie outside transaction control, so a run that fails after this point
        // leaves a gap in the run numbers.
        const int liAbrID = dm.mGetGenValue(QStringLiteral("DOMIRA_GEN"), 1);
        aAusw.liAbrID = liAbrID;
        status(QStringLiteral("Abrechnungs-Teilanteile werden berechnet."));
        AbrEngine->mBerechne_Abrechnung_TeilAnteile(K, o.dtAbrVon, o.dtAbrBis, QDate(), liAbrID,
                                                    kaBewohnerKonten, false);
        status(QStringLiteral("Einzelabrechnungen werden erstellt."));
        status(QString());
        // A null pointer means that the earlier lines are already deleted.
        mFuelle_Abrechnung(K, o, fruehere ? &*fruehere : nullptr);
        // Has to follow the fill step: only then is it known which earlier lines were not written
        // over.
        if (fruehere) fruehere->RestLoeschen();
        mNKDetailPunkteRohWerteSchreiben(K);
        dm.dxMemDataVZ.Close();
        // Until here other connections see the earlier results. An exception from the commit
        // itself also ends in the handler below.
        lauf.Commit();
        return true;
    } catch (const std::exception& e) {
        sFehler = QStringLiteral("Die Abrechnung wurde nicht erstellt; die bisherigen Ergebnisse bleiben "
                                 "erhalten.\n") +
                  mDBFehlerText(e);
    }
    // The result datasets may hold rows of the run.
    for (TIBDataSet* ds :
         {&dm.NKMasterIBDataSet, &dm.NKDetailIBDataSet, &dm.NKAnpassIBDataSet, &DM_2->NKNachzIBDataSet})
        if (ds->Active()) ds->Cancel();
    dm.dxMemDataVZ.Close();
    // Open edits were cancelled first, so no half-filled row is left pending when the tables
    // return to their state before the run.
    lauf.Rollback();
    // Closed after the rollback so that no dataset goes on showing rows that no longer exist.
    for (TIBDataSet* ds :
         {&dm.NKMasterIBDataSet, &dm.NKDetailIBDataSet, &dm.NKAnpassIBDataSet, &DM_2->NKNachzIBDataSet})
        ds->Close();
    return false;
}

// Holds a lock on one house for as long as the object lives. The row in ABRLAUF is written but not
// committed, so a second attempt for the same house runs into a conflict and sets m_belegt, while
// another house is not affected. The transaction is a separate one because the run's commit would
// otherwise release the lock.
TAbrLaufSperre::TAbrLaufSperre(int iONR) : m_tr(std::make_unique<TIBTransaction>(&Main_DM->IBDatabase1)) {
    m_tr->objectName = QStringLiteral("AbrLaufSperre");
    m_tr->StartTransaction();
    try {
        TIBSQL q(&Main_DM->IBDatabase1, m_tr.get());
        q.SetSQL(QStringLiteral("update or insert into ABRLAUF (ONR) values (:IONR) matching (ONR)"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        q.ExecQuery();
    } catch (const std::exception& e) {
        // Ended before anything else, since the destructor does not run when the constructor
        // throws.
        m_tr->Rollback();
        // Both outcomes mean that the house is taken: a row being written elsewhere gives a
        // conflict, and the same new key inserted twice can give a duplicate. Other errors are
        // passed on, so a lost connection is not reported as a busy house.
        if (!mDBKonflikt(e) && mDBUrsache(e) != TDBUrsache::Doppelt) throw;
        // the engine's text for the service log
        mDBFehlerText(e);
        m_belegt = true;
    }
}

// The rollback gives the house free again. When it was found busy, the transaction has already
// ended, hence the test. Exceptions are only logged, as one leaving a destructor would end the
// program.
TAbrLaufSperre::~TAbrLaufSperre() {
    try {
        if (m_tr->InTransaction()) m_tr->Rollback();
    } catch (const std::exception& e) {
        qWarning("AbrLaufSperre: %s", e.what());
    }
}

QString mAbrLaufBelegtText(const QString& sHausName) {
    // simplified turns line breaks and repeated blanks in the house name into single blanks, which
    // keeps the name within the sentence.
    return QStringLiteral("Die Abrechnung des Hauses ") + sHausName.simplified() +
           QStringLiteral(" wird gerade an einem anderen Arbeitsplatz erstellt.\r\nBitte warten Sie, bis sie "
                          "dort fertig ist, und versuchen Sie es dann erneut.");
}
