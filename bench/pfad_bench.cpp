// Times the user's whole path through the statement of houses of 100, 500 and 999 flats, in the
// program block: the statement dialog opened (with its booking step: year-end and advance-payment
// bookings), all residents chosen, the run confirmed, the preview shown (first and last page painted)
// and the PDF exported. For comparison (the floor) it inserts the run's NKDETAIL and NKMASTER rows
// again with plain prepared statements in one transaction. Each round is a process of its own, a
// fresh program block on a copy of the databases with the houses built and never opened in the
// dialog: the house's first path, the floor, a later path, the floor. Five rounds; the medians count.
// Prints per size the medians of the first and of the later path with their floors and ratios, the
// pages and the peak memory of the size (the highest of its paths; the floor's copy of the rows is given
// back before each path); the last three lines give the ratios at 500 flats (bound 4.00 each) and the
// peak memory at 999 flats (bound 300 MB). Exit code 1 when a bound is exceeded or its size was not
// measured, 2 on an error.
//
// bench_pfad [flats ...]   (TARVION_PFAD_RUNDEN=n: n rounds instead of five)

#include "bench/BenchHaus.h"
#include "core/mGlobvars.h"
#include "output/mAbrechnung.h"
#include "output/uAbrBericht.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreview.h"
#include "platform/sys/ProcessFormats.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>

using namespace bench;

namespace {

// Peak resident memory (MB) since the last reset.
double spitzeMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:")) return z.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The preview window of the bench: shows the pages (first and last painted) and exports them as PDF,
// as the user does from the preview.
class TVorschauExport : public TReportPreviewInterface {
public:
    QString sPdf;
    int iSeiten = 0;
    double rVorschau = 0, rExport = 0;   // seconds in the preview and in the export of the last path
    double rMBSeiten = 0, rMBExport = 0; // peak memory when the pages are in and after the export
    void Show(TReportDesignerDialog& d) override { ShowModal(d); }
    void ShowModal(TReportDesignerDialog& d) override {
        const std::shared_ptr<TReportPages> pages = d.Pages();
        if (!pages) throw EDatabaseError(QStringLiteral("Keine Seiten in der Vorschau."));
        iSeiten = pages->PageCount();
        rMBSeiten = spitzeMB();
        Zeit zeit;
        TReportPreviewView view;
        view.resize(900, 1200);
        view.SetPages(pages);
        view.ZoomToWidth();
        view.widget()->grab();
        view.SetCurrentPage(iSeiten);
        view.widget()->grab();
        rVorschau = zeit.s();
        ExportReportPages(*pages, TExportFormat::Pdf, sPdf);
        rExport = zeit.s() - rVorschau;
        rMBExport = spitzeMB();
    }
};

int scalarInt(const QString& sql) {
    TIBQuery q(&db(), &tr());
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

void spitzeZuruecksetzen() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The dialog opened (FormShow with the booking step), the meter readings and all residents chosen,
// confirmed: the run and the preview with the export.
double gOeffnen = 0;   // seconds until the dialog was shown, with its booking step
double gMBOeffnen = 0; // peak memory then

double pfad(QStringList& meldungen) {
    Zeit zeit;
    TAbrAuswDlg dlg;
    Vars->iAbrTyp = 1;
    QTimer warten;
    bool bGelaufen = false;
    QObject::connect(&warten, &QTimer::timeout, [&] {
        if (bGelaufen || QApplication::activeModalWidget() != &dlg) return;
        bGelaufen = true;
        warten.stop();
        gOeffnen = zeit.s();
        gMBOeffnen = spitzeMB();
        // "Zählerstände ausweisen": the statements show the meter readings as well.
        if (!dlg.ZaehlerCBox->isChecked()) dlg.ZaehlerCBox->click();
        dlg.IncAllBtn->click();
        dlg.OKBtn->click();
        if (dlg.isVisible()) dlg.BtnCancel->click();
    });
    warten.start(1);
    const int iVorher = meldungen.size();
    dlg.mStart();
    if (!bGelaufen || meldungen.size() != iVorher)
        throw EDatabaseError(QStringLiteral("Der Dialog lief nicht durch: ") +
                             meldungen.mid(iVorher).join(" / "));
    return zeit.s();
}


// The house of the size, by number: 701 for the first size given, 702 for the next, …
int hausNummer(size_t iIndex) {
    return 701 + static_cast<int>(iIndex);
}

// The main window's context of the house gONR.
void hausKontext() {
    Vars->iAktObj = gONR;
    Vars->sHausName = QStringLiteral("%1  Wohnanlage Parkallee 1").arg(gONR);
    Vars->iKNR = 1200;
    Vars->iAktBank = scalarInt(QStringLiteral("select LEVBANKNR from OBJEKTE where ONR = %1").arg(gONR));
    Vars->iAktVerw = scalarInt(QStringLiteral("select VERWNR from OBJEKTE where ONR = %1").arg(gONR));
    Vars->UpdateUSchlList(gONR, false);
    Vars->mVZArten(gONR);
    Vars->mCheckIfVerwendet(gONR);
}

// What a round reports to the bench on its last line of output.
struct Runde {
    double rErster = 0, rEinfuegen1 = 0, rSpaeter = 0, rEinfuegen2 = 0, rSpitze = 0;
    int iSeiten = 0;
    size_t nAbrechnungen = 0;
};

constexpr const char* kErgebnis = "RUNDE";

// One round in this process: a fresh program block on the databases in sOrdner, house gONR; the first
// path, the floor, a later path, the floor.
int runde(const QString& sOrdner) {
    QStringList meldungen;
    SetMsgDlgResponder([&meldungen](const TMsgDlgRequest& req) {
        meldungen << req.Text;
        return DefaultResultOf(req);
    });
    int rc = 0;
    try {
        Kern kern(sOrdner + QStringLiteral("/TARVION.FDB"), sOrdner + QStringLiteral("/BERICHTE.FDB"));
        auto vorschau = std::make_shared<TVorschauExport>();
        vorschau->sPdf = kern.dir.filePath(QStringLiteral("Abrechnung.pdf"));
        SetReportPreviewInterface(vorschau);
        // What the program's start registers for the preview and print of its templates
        // (app/main.cpp): the statement adaptation, so that the pages are the program's own.
        mAbrBerichtAnpassungAnmelden();
        hausKontext();

        // The peak memory is the paths': reset before each, and the floor's copy of the rows is read
        // for each path and given back before the next.
        Runde r;
        for (int iWeg = 1; iWeg <= 2; ++iWeg) {
            malloc_trim(0);
            spitzeZuruecksetzen();
            const double rWeg = pfad(meldungen);
            r.rSpitze = std::max(r.rSpitze, spitzeMB());
            std::fprintf(stderr,
                         "  %s Weg %.3f s (Dialog geöffnet %.3f s, Vorschau %.3f s, PDF %.3f s; Speicherspitze "
                         "%.0f MB mit dem Dialog, %.0f MB mit den Seiten, %.0f MB nach dem PDF)\n",
                         iWeg == 1 ? "erster" : "späterer", rWeg, gOeffnen, vorschau->rVorschau,
                         vorschau->rExport, gMBOeffnen, vorschau->rMBSeiten, vorschau->rMBExport);
            const Tabelle detail = lesen(QStringLiteral("NKDETAIL"));
            const Tabelle master = lesen(QStringLiteral("NKMASTER"));
            r.nAbrechnungen = master.zeilen.size();
            const double rEinfuegen = einfuegen(detail, master);
            (iWeg == 1 ? r.rErster : r.rSpaeter) = rWeg;
            (iWeg == 1 ? r.rEinfuegen1 : r.rEinfuegen2) = rEinfuegen;
        }
        r.iSeiten = vorschau->iSeiten;
        std::printf("%s %.6f %.6f %.6f %.6f %.1f %d %zu\n", kErgebnis, r.rErster, r.rEinfuegen1, r.rSpaeter,
                    r.rEinfuegen2, r.rSpitze, r.iSeiten, r.nAbrechnungen);
        SetReportPreviewInterface(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        rc = 2;
    }
    SetMsgDlgResponder({});
    return rc;
}

// The databases with the houses of the sizes built, into sOrdner (the templates imported as the first
// start of a new installation does); the time of each house's set-up.
std::vector<double> vorratAnlegen(const std::vector<int>& groessen, const QString& sOrdner) {
    std::vector<double> aufbau;
    Kern kern(QStringLiteral(TARVION_DATA_DIR "/TARVION.FDB"), QStringLiteral(TARVION_DATA_DIR "/BERICHTE.FDB"));
    DatenPfad = QStringLiteral(TARVION_DATA_DIR "/");
    Main_DM->mNeueService();
    for (size_t i = 0; i < groessen.size(); ++i) {
        gEinheiten = groessen[i];
        gONR = hausNummer(i);
        Zeit zeit;
        hausAnlegen();
        einheitenAnlegen();
        tr().CommitRetaining();
        aufbau.push_back(zeit.s());
    }
    for (auto [d, t] : {std::pair{&Main_DM->IBDatabase1, &Main_DM->IBTransaction1},
                        std::pair{&Main_DM->IBDatabaseBerichte, &Main_DM->IBTransactionBerichte}}) {
        if (t->InTransaction()) t->Commit();
        d->Close();
    }
    for (const char* name : {"TARVION.FDB", "BERICHTE.FDB"})
        if (!QFile::copy(kern.dir.filePath(QLatin1String(name)), sOrdner + QLatin1Char('/') + QLatin1String(name)))
            throw EDatabaseError(QStringLiteral("Die Datenbank %1 kann nicht kopiert werden.").arg(QLatin1String(name)));
    return aufbau;
}

// A round as a process of its own: bench_pfad --runde ORDNER HAUS WOHNUNGEN.
bool rundeStarten(const QString& sOrdner, int iHaus, int iGroesse, Runde& r) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--runde"), sOrdner, QString::number(iHaus), QString::number(iGroesse)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    for (const QByteArray& z : p.readAllStandardOutput().split('\n')) {
        if (!z.startsWith(kErgebnis)) continue;
        const QList<QByteArray> w = z.split(' ');
        if (w.size() != 8) return false;
        r = {w[1].toDouble(), w[2].toDouble(), w[3].toDouble(), w[4].toDouble(), w[5].toDouble(), w[6].toInt(),
             static_cast<size_t>(w[7].toULongLong())};
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tsys::SetProcessFormatSettings();
    if (argc == 5 && QByteArray(argv[1]) == "--runde") {
        gONR = QByteArray(argv[3]).toInt();
        gEinheiten = QByteArray(argv[4]).toInt();
        return runde(QString::fromLocal8Bit(argv[2]));
    }
    constexpr double kGrenzeVerhaeltnis = 4.00, kGrenzeMB = 300;
    // TARVION_PFAD_RUNDEN: fewer rounds (e.g. 1 under callgrind); the bench's measure is five.
    const int kRunden = qEnvironmentVariableIsSet("TARVION_PFAD_RUNDEN")
                            ? std::max(1, qEnvironmentVariableIntValue("TARVION_PFAD_RUNDEN"))
                            : 5;
    std::vector<int> groessen = {100, 500, 999};
    if (argc > 1) {
        groessen.clear();
        for (int i = 1; i < argc; ++i)
            groessen.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    }
    // The set-up's messages (the templates' import) are answered with their default button.
    SetMsgDlgResponder([](const TMsgDlgRequest& req) { return DefaultResultOf(req); });
    int rc = 0;
    try {
        QTemporaryDir vorrat;
        if (!vorrat.isValid()) throw EDatabaseError(QStringLiteral("Kein temporärer Ordner."));
        const std::vector<double> aufbau = vorratAnlegen(groessen, vorrat.path());

        double rErster500 = -1, rSpaeter500 = -1, rSpitze999 = -1;
        for (size_t g = 0; g < groessen.size(); ++g) {
            const int iGroesse = groessen[g];
            std::vector<double> erste, einf1, spaetere, einf2;
            Runde r;
            double rSpitze = 0;
            for (int i = 1; i <= kRunden; ++i) {
                std::fprintf(stderr, "%d Wohnungen, Runde %d:\n", iGroesse, i);
                if (!rundeStarten(vorrat.path(), hausNummer(g), iGroesse, r))
                    throw EDatabaseError(QStringLiteral("Die Runde %1 bei %2 Wohnungen lief nicht durch.")
                                             .arg(i)
                                             .arg(iGroesse));
                erste.push_back(r.rErster);
                einf1.push_back(r.rEinfuegen1);
                spaetere.push_back(r.rSpaeter);
                einf2.push_back(r.rEinfuegen2);
                rSpitze = std::max(rSpitze, r.rSpitze);
            }
            const double rErster = Median(erste) / Median(einf1), rSpaeter = Median(spaetere) / Median(einf2);
            std::printf("%4d Wohnungen (%zu Abrechnungen, %d Seiten, Aufbau %.1f s): erster Weg %.3f s, "
                        "Einfügen in einer Transaktion %.3f s, Verhältnis %.2f; späterer Weg %.3f s, Einfügen "
                        "%.3f s, Verhältnis %.2f (Mediane aus %d Programmstarts), Speicherspitze %.0f MB\n",
                        iGroesse, r.nAbrechnungen, r.iSeiten, aufbau[g], Median(erste), Median(einf1), rErster,
                        Median(spaetere), Median(einf2), rSpaeter, kRunden, rSpitze);
            std::fflush(stdout);
            if (iGroesse == 500) {
                rErster500 = rErster;
                rSpaeter500 = rSpaeter;
            }
            if (iGroesse == 999) rSpitze999 = rSpitze;
        }
        if (rErster500 < 0 || rSpitze999 < 0) {
            std::printf("Die Größen 500 und 999 Wohnungen wurden nicht beide gemessen.\n");
            rc = 1;
        }
        if (rErster500 > kGrenzeVerhaeltnis || rSpaeter500 > kGrenzeVerhaeltnis || rSpitze999 > kGrenzeMB) rc = 1;
        std::printf("ratio path/inserts at 500 flats: %.2f (bound %.2f)\n", std::max(0.0, rSpaeter500),
                    kGrenzeVerhaeltnis);
        std::printf("ratio first path/inserts at 500 flats: %.2f (bound %.2f)\n", std::max(0.0, rErster500),
                    kGrenzeVerhaeltnis);
        std::printf("peak memory at 999 flats: %.0f MB (bound %.0f)\n", std::max(0.0, rSpitze999), kGrenzeMB);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        rc = 2;
    }
    SetMsgDlgResponder({});
    return rc;
}
