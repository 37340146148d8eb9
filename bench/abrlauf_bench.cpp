// Times the statement run of houses of 100, 250, 500 and 999 flats (the most a house holds): 40 cost
// accounts, a year of bookings and a tenant change on 01.07. in every tenth flat. The run is the
// whole statement in one transaction (mAbrechnungErstellen: advance payments, deletes, key totals,
// fixed amounts, marks, key shares, cost lines, heating lines, master rows, credit/arrears and
// adjustment rows, point keys). Three cases per size: the first run (the house without earlier
// results), the unchanged run (the same results again) and the changed run (every cost account's
// invoices changed since the run before). For comparison (the floor) each run is followed by the
// insert of its NKDETAIL and NKMASTER rows with one plain prepared statement per table in one
// transaction. Run and insert take turns over five rounds per case; the medians count. Prints per size
// and case both medians, their ratio and a checksum of the results, and as last lines the ratio of each
// case at 500 flats. Exit code 1 when the first or the changed run exceeds 1.50 times the floor, a run
// at 500 flats takes more than 5 seconds or 500 flats were not measured.
//
// bench_abrlauf [database [flats ...]]: a copy of the given (or, for "", the built) TARVION.FDB is
// used; the sizes can be given.

#include "bench/BenchHaus.h"
#include "core/mGlobvars.h"

#include <QApplication>

#include <cstdio>

using namespace bench;

namespace {

enum class Fall { Erster, Unveraendert, Geaendert };

struct FallText {
    const char* name;  // in the lines per size
    const char* zeile; // in the last lines
    bool begrenzt;
};

constexpr FallText kFaelle[] = {{"erster Lauf", "first run", true},
                                {"unveränderter Lauf", "unchanged run", false},
                                {"geänderter Lauf", "changed run", true}};

// The house's invoices of its cost accounts 100.00 higher in an odd round, as they were in an even one:
// every account's total and so nearly every cost line differs from the run before.
void rechnungenAendern(int iRunde) {
    exec(QStringLiteral("update BUCHUNG set BETRAG = BETRAG %1 100 where ONRSOLL = %2 and KSOLL between "
                        "40000 and 40039 and KHABEN = 1200")
             .arg(iRunde % 2 ? QLatin1Char('+') : QLatin1Char('-'))
             .arg(gONR));
    tr().CommitRetaining();
}

struct Messung {
    double rLauf = 0, rEinfuegen = 0;
    double rLaufCPU = 0, rEinfuegenCPU = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString sQuelle = argc > 1 && argv[1][0] != '\0' ? QString::fromLocal8Bit(argv[1])
                                                           : QStringLiteral(TARVION_DATA_DIR "/TARVION.FDB");
    constexpr double kGrenze = 1.50;
    int rc = 0;
    try {
        Kern kern(sQuelle);
        constexpr int kRunden = 5;
        std::vector<int> groessen = {100, 250, 500, 999};
        if (argc > 2) {
            groessen.clear();
            for (int i = 2; i < argc; ++i)
                groessen.push_back(QString::fromLocal8Bit(argv[i]).toInt());
        }
        bool bGemessen500 = false;
        Messung bei500[3];
        for (int iGroesse : groessen) {
            // House number by size (601 for 100 flats, … 604 for 999), so checksums compare across runs.
            gEinheiten = iGroesse;
            gONR = iGroesse <= 100 ? 601 : iGroesse <= 250 ? 602 : iGroesse <= 500 ? 603 : 604;
            Zeit aufbau;
            hausAnlegen();
            einheitenAnlegen();
            tr().CommitRetaining();
            std::printf("%4d Wohnungen (Aufbau %.1f s):\n", iGroesse, aufbau.s());
            // Each case: run and insert take turns, so that both see the same load of the machine; the
            // insert writes the rows of the run before into the house without results.
            for (Fall fall : {Fall::Erster, Fall::Unveraendert, Fall::Geaendert}) {
                std::vector<double> laeufe, einfuegungen, laeufeCPU, einfuegungenCPU;
                Tabelle detail, master;
                QString sPruefsumme;
                for (int i = 1; i <= kRunden; ++i) {
                    if (fall == Fall::Erster) ergebnisseLoeschen();
                    if (fall == Fall::Geaendert) rechnungenAendern(i);
                    laeufe.push_back(abrechnen());
                    laeufeCPU.push_back(gLetzteCPU);
                    if (i == 1 || fall == Fall::Geaendert) {
                        detail = lesen(QStringLiteral("NKDETAIL"));
                        master = lesen(QStringLiteral("NKMASTER"));
                    }
                    if (i == 1) sPruefsumme = pruefsumme();
                    einfuegungen.push_back(einfuegen(detail, master));
                    einfuegungenCPU.push_back(gLetzteCPU);
                }
                const Messung m{Median(laeufe), Median(einfuegungen), Median(laeufeCPU),
                                Median(einfuegungenCPU)};
                const FallText& t = kFaelle[static_cast<int>(fall)];
                std::printf("  %s (%zu Abrechnungen, %zu Kostenzeilen): Lauf %.3f s, Einfügen in einer "
                            "Transaktion %.3f s (Mediane aus %d Runden), Verhältnis %.2f (Prozess-CPU %.3f s "
                            "gegen %.3f s, %.2f), Prüfsumme %s\n",
                            t.name, master.zeilen.size(), detail.zeilen.size(), m.rLauf, m.rEinfuegen, kRunden,
                            m.rLauf / m.rEinfuegen, m.rLaufCPU, m.rEinfuegenCPU, m.rLaufCPU / m.rEinfuegenCPU,
                            qPrintable(sPruefsumme));
                std::fflush(stdout);
                if (iGroesse == 500) bei500[static_cast<int>(fall)] = m;
            }
            if (iGroesse == 500) bGemessen500 = true;
        }
        if (!bGemessen500) {
            std::printf("Die Größe 500 Wohnungen wurde nicht gemessen.\n");
            rc = 1;
        }
        for (const FallText& t : kFaelle) {
            const Messung& m = bei500[&t - kFaelle];
            if (bGemessen500 && m.rLauf > 5) {
                std::printf("%s bei 500 Wohnungen %.3f s: mehr als 5 s.\n", t.name, m.rLauf);
                rc = 1;
            }
            const double r = m.rEinfuegen > 0 ? m.rLauf / m.rEinfuegen : 0;
            if (t.begrenzt) {
                if (r > kGrenze) rc = 1;
                std::printf("ratio %s/inserts at 500 flats: %.2f (bound %.2f)\n", t.zeile, r, kGrenze);
            } else {
                std::printf("ratio %s/inserts at 500 flats: %.2f\n", t.zeile, r);
            }
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "Fehler: %s\n", qPrintable(e.Message()));
        rc = 2;
    }
    return rc;
}
