// The two evaluation lists of the global state: statement results and persons x days.

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDialogAufrufe.h"
#include "platform/report/ReportValue.h"

// Prepares two lists for printing and starts the print through a callback. Both methods put
// headings and totals into the shared sListe texts, bring the rows into datasets of DM_2 and then
// call listeDrucken, with 2 for the results and 3 for persons x days. The callback receives
// neither rows nor texts as arguments, so both must be complete before that call. mDruckListeGN
// swaps the SELECT of a shared dataset for the time of the print and puts it back; mDruckListePxT
// computes its rows from tenancies and person periods into a memory table.
QString sListeHaus, sListeZeitraum, sListeErg1, sListeErg2, sListeErg3;

namespace {

// An invalid date gives an empty text.
QString datum(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Without a registered callback nothing is printed and no error is raised.
void listeDrucken(int listArt) {
    if (const auto& f = DialogAufrufe().ListeDrucken) f(-1, listArt, false);
}

// The column BETRAG of a sum over the rows of house :onr; 0 over no rows.
Currency betragSumme(const QString& sql, int iONR) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
    q.Open();
    // A sum without grouping returns one row even when nothing matches, so no test for Eof is
    // needed before the field is read.
    const Currency c = q.FieldByName(QStringLiteral("BETRAG")).AsCurrency();
    q.Close();
    return c;
}

// Sum of GESERG of the house's rows on one side of zero.
Currency ergebnisSumme(int iONR, bool bGuthaben) {
    // A result of exactly 0 falls on the second side, so no row is counted twice. Rows of 120.00,
    // 0.00 and -45.50 give 120.00 for true and -45.50 for false; the sign is kept here.
    return betragSumme(
        bGuthaben ? QStringLiteral("select sum(geserg) as betrag from nkgutna where onr=:onr and geserg>0")
                  : QStringLiteral("select sum(geserg) as betrag from nkgutna where onr=:onr and geserg<=0"),
        iONR);
}

// Sum of the costs the house's last statement run charged to nobody.
Currency nichtVerteilt(int iONR) {
    return betragSumme(QStringLiteral("select sum(BETRAG) as betrag from NKNICHTVERTEILT where ONR = :onr"),
                       iONR);
}

// All result rows of a house; the name with the unit whole from the account (the result row holds
// its first 25 characters).
const QString kErgebnisListeSql = [] {
    // Yields n.RL1 to n.RL49, each followed by a comma, so the text appended after it has to start
    // with another column.
    QString rl;
    for (int i = 1; i <= 49; ++i)
        rl += QStringLiteral("n.RL%1, ").arg(i);
    // The left join keeps a result row whose account no longer exists; coalesce then falls back to
    // the name in the result row.
    return QStringLiteral(
               "select n.KNR, n.ONR, n.ABRBIS, n.ABRVON, n.GESERG, coalesce(k.KBEZ, n.KBEZ) as KBEZ, "
               "n.KNRSTR, n.KOSTEN, n.OPGN, ") +
           rl +
           QStringLiteral("n.SOLLG, n.STATUS, n.VZ from NKGUTNA n left join KONTEN k on k.ONR = n.ONR and "
                          "k.KNR = n.KNR where n.ONR = :IONR order by n.KNR");
}();

} // namespace

// The two dates go into the heading only: no query here is bound to them, the house alone selects
// rows and sums. After a print that succeeds, both datasets are open on pOnr.
void TVars::mDruckListeGN(int pOnr, const QDate& pAbrVon, const QDate& pAbrBis) {
    sListeHaus = sHausName;
    // Cleared before the early return below, so that no totals of an earlier list remain when the
    // house has no results.
    sListeZeitraum.clear();
    sListeErg1.clear();
    sListeErg2.clear();
    sListeErg3.clear();
    sAusdruckTitel = QStringLiteral("Ausdruck aus Tarvion 26");

    TIBDataSet& nachz = DM_2->NKNachzIBDataSet;
    TIBDataSet& guth = DM_2->NKGuthIBDataSet;
    for (TIBDataSet* ds : {&nachz, &guth}) {
        ds->Close();
        ds->ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        ds->Open();
    }
    if (nachz.IsEmpty() && guth.IsEmpty()) {
        MyMessageDlg(QStringLiteral("Für das ausgewählte Haus wurde noch keine Abrechnung durchgeführt.\r"
                                    "Bitte gehen Sie zuerst auf \"Abrechnung erstellen\" und erstellen diese "
                                    "für Ihre Mieter.\rDann kann im Nachgang diese Liste erstellt werden."),
                     TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    sListeZeitraum =
        QStringLiteral("Abrechnung vom ") + datum(pAbrVon) + QStringLiteral(" bis ") + datum(pAbrBis);
    sListeHaus = sHausName;
    sListeErg3.clear();
    // Drops the sign, because the two totals are held in separate texts: a sum of -45.50 is shown
    // as 45.50. The undistributed rest further down is formatted without Abs and keeps its sign.
    const auto betrag = [this](Currency c) {
        return FormatNumberMask(QStringLiteral("#,##0.00"), TDecimal::FromCurrency(c).Abs()) +
               QLatin1Char(' ') + sGeldSymbol;
    };
    sListeErg2 = betrag(ergebnisSumme(pOnr, false));
    sListeErg1 = betrag(ergebnisSumme(pOnr, true));
    // What the last run charged to nobody (costs on a key whose house total was 0).
    if (const Currency rRest = nichtVerteilt(pOnr); rRest != Currency())
        sListeErg3 = QStringLiteral("Nicht verteilte Kosten (Umlageschlüssel ohne Anteile): ") +
                     FormatNumberMask(QStringLiteral("#,##0.00"), TDecimal::FromCurrency(rRest)) +
                     QLatin1Char(' ') + sGeldSymbol;

    // All result rows of the house, then the dataset as it was.
    const QString sql = nachz.SelectSQL();
    // Serves the normal path and the error path. The house number is bound again because the
    // statement text has been replaced since it was last set.
    const auto zurueck = [&] {
        nachz.Close();
        nachz.SetSelectSQL(sql);
        nachz.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        nachz.Open();
    };
    try {
        nachz.Close();
        nachz.SetSelectSQL(kErgebnisListeSql);
        nachz.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        nachz.Open();
        // The dataset is switched back as soon as this returns, so the print must have finished
        // reading the rows by then.
        listeDrucken(2);
    } catch (...) {
        zurueck();
        throw;
    }
    zurueck();
}

// Crosses each tenancy with its person periods and appends one row per overlap inside the
// statement period. For the year 2023, a tenancy from 01.04.2023 without end, 2 persons from
// 01.04. and 3 from 01.10. give two rows: 01.04. to 30.09. with 183 days and 01.10. to 31.12. with
// 92 days.
void TVars::mDruckListePxT(int pOnr, const QDate& pAbrVon, const QDate& pAbrBis) {
    sListeHaus = sHausName;
    sListeZeitraum.clear();
    sListeErg1.clear();
    sListeErg2.clear();
    sListeErg3.clear();

    // The list writes nothing to the database (its rows live in the memory table), so it leaves the
    // shared transaction alone; after an error it drops only its own rows.
    TdxMemData& pt = DM_2->PTIBDataSet;
    TIBQuery konten(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    TIBQuery pers(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    try {
        konten.Close();
        konten.SetSQL(QStringLiteral("select konten.KNR, KBEZ, KNRSTR,\n"
                                     "VBEginn as Beginn, VEnde as Ende, bewohner.ENR, btitel as titel from "
                                     "konten,bewohner\n"
                                     "where konten.ONR=:IONR \n"
                                     "and konten.KNR>:IKVON and konten.KNR<:IKBIS\n"
                                     "and konten.onr=bewohner.onr and konten.knr=bewohner.knr\n"
                                     "order by konten.KNR "));
        konten.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        // Both bounds are exclusive in the statement, so accounts 100000 to 199999 are read.
        konten.ParamByName(QStringLiteral("IKVON")).SetAsInteger(99999);
        konten.ParamByName(QStringLiteral("IKBIS")).SetAsInteger(200000);
        konten.Open();

        if (!pt.Active()) pt.Open();
        // Needs an open table, hence the check before it. Rows of an earlier list would otherwise
        // be printed again.
        pt.EmptyTable();
        // Drawn once per run, so the rows of one list share the same LSTNR.
        const int iLstNr = Main_DM->mGetGenValue(QStringLiteral("DOMIRA_GEN"), 1);
        const int iSchl = 2, iPTNr = 1;
        const QString sEinh = USchlList[iSchl].SEinh;
        pers.Close();
        pers.SetSQL(QStringLiteral("select * from personen \nwhere ONR=:IONR \nand KNR=:IKNR and PTNR=:IPTNR "
                                   "\norder by AB"));
        // Ends for a tenancy and a last person period that have none. Clipping to pAbrBis keeps
        // them out of the rows as long as the statement period ends earlier.
        const QDate offen(2050, 1, 1), letzte(2055, 1, 1);

        for (konten.First(); !konten.Eof(); konten.Next()) {
            QDate beginn = konten.FieldByName(QStringLiteral("BEGINN")).AsDate();
            QDate ende = konten.FieldByName(QStringLiteral("ENDE")).IsNull()
                             ? offen
                             : konten.FieldByName(QStringLiteral("ENDE")).AsDate();
            // Both ends are inclusive: a tenancy that ends on the first day of the statement
            // period is kept.
            if (beginn > pAbrBis || ende < pAbrVon) continue;
            beginn = std::max(beginn, pAbrVon);
            ende = std::min(ende, pAbrBis);

            pers.Close();
            pers.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
            pers.ParamByName(QStringLiteral("IKNR"))
                .SetAsInteger(konten.FieldByName(QStringLiteral("KNR")).AsInteger());
            pers.ParamByName(QStringLiteral("IPTNR")).SetAsInteger(iPTNr);
            pers.Open();
            struct Zeitraum {
                QDate ab;
                double anz;
            };
            // Read completely before use, because the end of a period follows from the start of
            // the next row. This depends on the order by AB.
            std::vector<Zeitraum> zeilen;
            for (pers.First(); !pers.Eof(); pers.Next())
                zeilen.push_back({pers.FieldByName(QStringLiteral("AB")).AsDate(),
                                  pers.FieldByName(QStringLiteral("ANZ")).AsFloat()});
            pers.Close();
            for (size_t i = 0; i < zeilen.size(); ++i) {
                QDate von = zeilen[i].ab;
                // Ending one day before the next start keeps a day from counting twice. Of two
                // rows with the same AB, the first ends before it begins and is dropped by the
                // test below.
                QDate bis = i + 1 < zeilen.size() ? zeilen[i + 1].ab.addDays(-1) : letzte;
                if (bis < pAbrVon || von > pAbrBis) continue;
                von = std::max(von, beginn);
                bis = std::min(bis, ende);
                // A person period outside the tenancy: no day of it counts.
                if (von > bis) continue;
                pt.Append();
                pt.FieldByName(QStringLiteral("LSTNR")).SetAsInteger(iLstNr);
                pt.FieldByName(QStringLiteral("ONR")).SetAsInteger(pOnr);
                pt.FieldByName(QStringLiteral("ENR"))
                    .SetAsInteger(konten.FieldByName(QStringLiteral("ENR")).AsInteger());
                pt.FieldByName(QStringLiteral("KNR"))
                    .SetAsInteger(konten.FieldByName(QStringLiteral("KNR")).AsInteger());
                pt.FieldByName(QStringLiteral("NAME"))
                    .SetAsString(konten.FieldByName(QStringLiteral("KBEZ")).AsString().left(88));
                pt.FieldByName(QStringLiteral("VON")).SetAsDate(von);
                pt.FieldByName(QStringLiteral("BIS")).SetAsDate(bis);
                pt.FieldByName(QStringLiteral("PERS")).SetAsFloat(zeilen[i].anz);
                // daysTo counts the steps between two dates, so 1 is added to include both ends:
                // 01.10. to 31.12. is 91 + 1 = 92.
                pt.FieldByName(QStringLiteral("TAGE")).SetAsFloat(von.daysTo(bis) + 1);
                pt.FieldByName(QStringLiteral("SNR")).SetAsInteger(iSchl);
                pt.FieldByName(QStringLiteral("SBEZ"))
                    .SetAsString(QStringLiteral("Personen x Tage - Liste").left(15));
                pt.FieldByName(QStringLiteral("SEINH")).SetAsString(sEinh.left(5));
                pt.FieldByName(QStringLiteral("TITEL"))
                    .SetAsString(konten.FieldByName(QStringLiteral("TITEL")).AsString().left(20));
                pt.Post();
            }
        }
        pt.First();
        konten.Close();
    } catch (...) {
        konten.Close();
        pers.Close();
        // The error may have come before the table was opened, which is why its state is tested.
        if (pt.Active()) pt.EmptyTable();
        throw;
    }
    // Set only after the rows are built, so a failed run leaves these texts empty.
    sListeZeitraum = QStringLiteral("Zeitraum: Abrechnungszeitraum von ") + datum(pAbrVon) +
                     QStringLiteral(" bis ") + datum(pAbrBis);
    sListeErg1 = QStringLiteral("Schlüssel 2");
    // Stands outside the try block: an error while printing leaves the finished rows in the memory
    // table.
    listeDrucken(3);
}
