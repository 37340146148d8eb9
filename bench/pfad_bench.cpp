// Times the user's whole path through the statement of houses of 100, 500 and 999 flats, in the
// program block: the statement dialog opened (with its booking step: year-end and advance-payment
// bookings), all residents chosen, the run confirmed, the preview shown (first and last page painted)
// and the PDF exported. For comparison (the floor) it inserts the run's NKDETAIL and NKMASTER rows
// again with plain prepared statements in one transaction. Path and floor take turns over five rounds;
// the medians count. Prints per size both medians, their ratio, the pages and the peak memory of the
// size (the highest of its paths; the floor's copy of the rows is given back before each path); the last two
// lines give the ratio at 500 flats (bound 4.00) and the peak memory at 999 flats (bound 300 MB). Exit code 1
// when a bound is exceeded, 2 on an error.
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
#include <QFile>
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tsys::SetProcessFormatSettings();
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
    QStringList meldungen;
    SetMsgDlgResponder([&meldungen](const TMsgDlgRequest& req) {
        meldungen << req.Text;
        return DefaultResultOf(req);
    });
    int rc = 0;
    try {
        Kern kern(QStringLiteral(TARVION_DATA_DIR "/TARVION.FDB"),
                  QStringLiteral(TARVION_DATA_DIR "/BERICHTE.FDB"));
        // The shipped templates, as the first start of a new installation imports them.
        DatenPfad = QStringLiteral(TARVION_DATA_DIR "/");
        Main_DM->mNeueService();
        auto vorschau = std::make_shared<TVorschauExport>();
        vorschau->sPdf = kern.dir.filePath(QStringLiteral("Abrechnung.pdf"));
        SetReportPreviewInterface(vorschau);
        // What the program's start registers for the preview and print of its templates
        // (app/main.cpp): the statement adaptation, so that the pages are the program's own.
        mAbrBerichtAnpassungAnmelden();

        double rVerhaeltnis500 = 0, rSpitze999 = 0;
        int iHaus = 700;
        for (int iGroesse : groessen) {
            gEinheiten = iGroesse;
            gONR = ++iHaus;
            Zeit aufbau;
            hausAnlegen();
            einheitenAnlegen();
            tr().CommitRetaining();
            // The main window's context of the house.
            Vars->iAktObj = gONR;
            Vars->sHausName = QStringLiteral("%1  Wohnanlage Parkallee 1").arg(gONR);
            Vars->iKNR = 1200;
            Vars->iAktBank =
                scalarInt(QStringLiteral("select LEVBANKNR from OBJEKTE where ONR = %1").arg(gONR));
            Vars->iAktVerw = scalarInt(QStringLiteral("select VERWNR from OBJEKTE where ONR = %1").arg(gONR));
            Vars->UpdateUSchlList(gONR, false);
            Vars->mVZArten(gONR);
            Vars->mCheckIfVerwendet(gONR);
            const double rAufbau = aufbau.s();

            // The peak memory is the paths': reset before each, and the floor's copy of the rows is
            // read for each round and given back before the next path.
            std::vector<double> pfade, einfuegungen;
            double rSpitze = 0;
            size_t nAbrechnungen = 0;
            for (int i = 1; i <= kRunden; ++i) {
                malloc_trim(0);
                spitzeZuruecksetzen();
                pfade.push_back(pfad(meldungen));
                rSpitze = std::max(rSpitze, spitzeMB());
                std::fprintf(
                    stderr,
                    "  Runde %d: Weg %.3f s (Dialog geöffnet %.3f s, Vorschau %.3f s, PDF %.3f s; "
                    "Speicherspitze %.0f MB mit dem Dialog, %.0f MB mit den Seiten, %.0f MB nach dem PDF)\n",
                    i, pfade.back(), gOeffnen, vorschau->rVorschau, vorschau->rExport, gMBOeffnen,
                    vorschau->rMBSeiten, vorschau->rMBExport);
                const Tabelle detail = lesen(QStringLiteral("NKDETAIL"));
                const Tabelle master = lesen(QStringLiteral("NKMASTER"));
                nAbrechnungen = master.zeilen.size();
                einfuegungen.push_back(einfuegen(detail, master));
            }
            const double rPfad = Median(pfade), rEinfuegen = Median(einfuegungen);
            const double rVerhaeltnis = rPfad / rEinfuegen;
            std::printf("%4d Wohnungen (%zu Abrechnungen, %d Seiten, Aufbau %.1f s): Weg %.3f s, Einfügen in "
                        "einer Transaktion %.3f s (Mediane aus %d Runden), Verhältnis %.2f, Speicherspitze "
                        "%.0f MB\n",
                        iGroesse, nAbrechnungen, vorschau->iSeiten, rAufbau, rPfad, rEinfuegen, kRunden,
                        rVerhaeltnis, rSpitze);
            std::fflush(stdout);
            if (iGroesse == 500) rVerhaeltnis500 = rVerhaeltnis;
            if (iGroesse == 999) rSpitze999 = rSpitze;
        }
        if (rVerhaeltnis500 > kGrenzeVerhaeltnis || rSpitze999 > kGrenzeMB) rc = 1;
        std::printf("ratio path/inserts at 500 flats: %.2f (bound %.2f)\n", rVerhaeltnis500,
                    kGrenzeVerhaeltnis);
        std::printf("peak memory at 999 flats: %.0f MB (bound %.0f)\n", rSpitze999, kGrenzeMB);
        SetReportPreviewInterface(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        rc = 2;
    }
    SetMsgDlgResponder({});
    return rc;
}
