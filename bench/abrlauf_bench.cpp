// Times the statement run of houses of 100, 250, 500 and 999 flats (the most a house holds): 40 cost
// accounts, a year of bookings and a tenant change on 01.07. in every tenth flat. The run is the
// whole statement in one transaction (mAbrechnungErstellen: advance payments, deletes, key totals,
// fixed amounts, marks, key shares, cost lines, heating lines, master rows, credit/arrears and
// adjustment rows, point keys). For comparison it inserts the same NKDETAIL and NKMASTER rows again
// with one plain prepared statement per table in one transaction. Run and insert take turns over five
// rounds; the medians count. Prints per size both medians, their ratio and a checksum of the results,
// and as last line the ratio at 500 flats; the exit code is 1 when that ratio exceeds 1.50 or the run
// at 500 flats takes more than 5 seconds.
//
// bench_abrlauf [database [flats ...]]: a copy of the given (or, for "", the built) TARVION.FDB is
// used; the sizes can be given.

#include "bench/BenchHaus.h"
#include "core/mGlobvars.h"

#include <QApplication>

#include <cstdio>

using namespace bench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString sQuelle = argc > 1 && argv[1][0] != '\0' ? QString::fromLocal8Bit(argv[1])
                                                           : QStringLiteral(TARVION_DATA_DIR "/TARVION.FDB");
    constexpr double kGrenze = 1.50;
    int rc = 0;
    try {
        Kern kern(sQuelle);
        // Each size is its own house; run and insert take turns, so that both see the same load of the
        // machine (the run replaces its earlier results, as a repeated statement run does).
        constexpr int kRunden = 5;
        std::vector<int> groessen = {100, 250, 500, 999};
        if (argc > 2) {
            groessen.clear();
            for (int i = 2; i < argc; ++i)
                groessen.push_back(QString::fromLocal8Bit(argv[i]).toInt());
        }
        double rVerhaeltnis500 = 0, rLauf500 = 0;
        for (int iGroesse : groessen) {
            // House number by size (601 for 100 flats, … 604 for 999), so checksums compare across runs.
            gEinheiten = iGroesse;
            gONR = iGroesse <= 100 ? 601 : iGroesse <= 250 ? 602 : iGroesse <= 500 ? 603 : 604;
            Zeit aufbau;
            hausAnlegen();
            einheitenAnlegen();
            tr().CommitRetaining();
            std::vector<double> laeufe, einfuegungen;
            Tabelle detail, master;
            QString sPruefsumme;
            for (int i = 1; i <= kRunden; ++i) {
                laeufe.push_back(abrechnen());
                if (i == 1) {
                    detail = lesen(QStringLiteral("NKDETAIL"));
                    master = lesen(QStringLiteral("NKMASTER"));
                    sPruefsumme = pruefsumme();
                }
                einfuegungen.push_back(einfuegen(detail, master));
            }
            const double rLauf = Median(laeufe), rEinfuegen = Median(einfuegungen);
            const double rVerhaeltnis = rLauf / rEinfuegen;
            std::printf("%4d Wohnungen (%zu Abrechnungen, %zu Kostenzeilen, Aufbau %.1f s): Lauf %.3f s, "
                        "Einfügen in einer Transaktion %.3f s (Mediane aus %d Runden), Verhältnis %.2f, "
                        "Prüfsumme %s\n",
                        iGroesse, master.zeilen.size(), detail.zeilen.size(), aufbau.s(), rLauf, rEinfuegen,
                        kRunden, rVerhaeltnis, qPrintable(sPruefsumme));
            std::fflush(stdout);
            if (iGroesse == 500) {
                rVerhaeltnis500 = rVerhaeltnis;
                rLauf500 = rLauf;
            }
        }
        if (rLauf500 > 5) {
            std::printf("Lauf bei 500 Wohnungen %.3f s: mehr als 5 s.\n", rLauf500);
            rc = 1;
        }
        if (rVerhaeltnis500 > kGrenze) rc = 1;
        std::printf("ratio run/inserts at 500 flats: %.2f (bound %.2f)\n", rVerhaeltnis500, kGrenze);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "Fehler: %s\n", qPrintable(e.Message()));
        rc = 2;
    }
    return rc;
}
