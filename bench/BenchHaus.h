#pragma once
// The bench houses: a house of n flats with 40 cost accounts, a year of bookings and a tenant change
// on 01.07. in every tenth flat; the statement run, its result rows and the plain insert of them in one
// transaction (the floor of the benches); the core of the program block on database copies.

#include "core/mMain_Datamod.h"

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace bench {

// The house in hand and its size.
extern int gONR;
extern int gEinheiten;
extern const QDate kVon, kBis;

TIBDatabase& db();
TIBTransaction& tr();
void exec(const QString& sql);

// Wall time and the process's CPU time (all its threads, the embedded engine's too) since construction.
struct Zeit {
    QElapsedTimer t;
    double rCpu0 = prozessCPU();
    Zeit() { t.start(); }
    double s() const { return t.nsecsElapsed() / 1e9; }
    double cpu() const { return prozessCPU() - rCpu0; }
    static double prozessCPU();
};

// The CPU time of the last abrechnen() or einfuegen(), in seconds.
extern double gLetzteCPU;

// The house gONR of gEinheiten flats (not committed).
void hausAnlegen();
void einheitenAnlegen();

// Deletes the house's statement results and lets the engine collect the deleted rows (committed).
void ergebnisseLoeschen();

// The statement run of the house (mAbrechnungErstellen, one transaction); its time in seconds.
double abrechnen();

// The result rows of a table of the house, read back in full.
struct Tabelle {
    QStringList spalten;
    std::vector<std::vector<TValue>> zeilen;
};

Tabelle lesen(const QString& sTabelle);
// Inserts the rows again with plain prepared statements in one transaction; its time in seconds.
double einfuegen(const Tabelle& detail, const Tabelle& master);
// Checksum over the house's results but the generated numbers: equal results, equal sums.
QString pruefsumme();

double Median(std::vector<double> v);

// The globals and data modules in the program's order over copies of the databases (the reports
// database only when given), connected; taken down again by the destructor.
class Kern {
public:
    explicit Kern(const QString& sDaten, const QString& sBerichte = {});
    ~Kern();
    Kern(const Kern&) = delete;
    Kern& operator=(const Kern&) = delete;
    QTemporaryDir dir;
};

} // namespace bench
