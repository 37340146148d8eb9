// Times the program's start until its main window's first paint against a bare Qt 6 Widgets window
// (bench_start_fenster), both as whole processes, offscreen, in turns over seven rounds after one start
// of each that is not counted (it sets up the user folder); the medians count. The program runs its
// own program block on copies of the built databases, offline; it writes the time of its first paint
// and of the end of its start sequence and then closes its window. Prints the medians, the time until
// the start sequence was done and, as last line, the ratio (bound 2.00). Exit code 1 when the ratio
// exceeds the bound or was not measured.
//
// bench_start [rounds]

#include "Lib/Constants.h"
#include "app/ProgrammBlock.h"
#include "core/mcamain.h"
#include "core/uWeb.h"
#include "platform/sys/Paths.h"
#include "platform/ui/MsgDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double jetzt() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program's side: the first paint of a widget of the main window and the end of the start.
class TStartUhr : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::Paint && !m_gemalt && Main && obj->isWidgetType() &&
            static_cast<QWidget*>(obj)->window() == Main) {
            m_gemalt = true;
            std::printf("BILD %.6f\n", jetzt());
            std::fflush(stdout);
            // For callgrind or perf of the part before the first paint.
            if (qEnvironmentVariableIsSet("BENCH_START_BIS_BILD")) std::_Exit(0);
        }
        return false;
    }
    void einhaengen() {
        qApp->installEventFilter(this);
        QObject::connect(Main, &TMain::startAbgeschlossen, this, [] {
            std::printf("START %.6f\n", jetzt());
            std::fflush(stdout);
            QTimer::singleShot(0, Main, [] { Main->close(); });
        });
    }

private:
    bool m_gemalt = false;
};

// bench_start --programm DATEN HOME: the program block on the databases in DATEN, the user folder
// below HOME; message boxes go to stderr with their default answer.
int programm(int argc, char** argv) {
    TWebAdressen::SetAbgeschaltet(true);
    tsys::SetDataDir(QString::fromLocal8Bit(argv[2]));
    qputenv("TARVION_DOCUMENTS_DIR", argv[3]);
    TConstants::SetDeploymentFile(QStringLiteral(TARVION_PROGRAM_DIR "/deployment.ini"));
    SetMsgDlgResponder([](const TMsgDlgRequest& r) {
        std::fprintf(stderr, "Meldung: %s\n", qPrintable(r.Text));
        return DefaultResultOf(r);
    });
    TStartUhr uhr;
    TProgrammBlockOptionen opt;
    opt.ObjekteErzeugt = [&uhr] { uhr.einhaengen(); };
    int qtArgc = 1;
    (void)argc;
    return ProgrammBlock(qtArgc, argv, opt);
}

struct Start {
    double rBild = -1, rFertig = -1; // seconds from the process's start; -1: not seen
};

Start starten(const QString& sProgramm, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double t0 = jetzt();
    p.start(sProgramm, args);
    Start s;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    for (const QByteArray& z : p.readAllStandardOutput().split('\n')) {
        if (z.startsWith("BILD ")) s.rBild = z.mid(5).toDouble() - t0;
        if (z.startsWith("START ")) s.rFertig = z.mid(6).toDouble() - t0;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArray(argv[1]) == "--programm") return programm(argc, argv);

    QCoreApplication app(argc, argv);
    constexpr double kGrenze = 2.00;
    const int iRunden = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir dir;
    const QString sDaten = dir.filePath(QStringLiteral("Daten")), sHome = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(sDaten);
    QDir().mkpath(sHome);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString sLauf = dir.filePath(QStringLiteral("run"));
        QDir().mkpath(sLauf);
        QFile::setPermissions(sLauf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", sLauf.toLocal8Bit());
    }
    for (const char* name : {"TARVION.FDB", "BERICHTE.FDB"}) {
        const QString sZiel = sDaten + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::copy(QStringLiteral(TARVION_DATA_DIR "/") + QLatin1String(name), sZiel)) {
            std::fprintf(stderr, "Fehler: %s kann nicht kopiert werden.\n", name);
            return 2;
        }
        QFile::setPermissions(sZiel, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString sSelbst = QCoreApplication::applicationFilePath();
    const QString sFenster = QFileInfo(sSelbst).absolutePath() + QStringLiteral("/bench_start_fenster");
    const QStringList programmArgs{QStringLiteral("--programm"), sDaten, sHome};

    // Not counted: the first start sets up the user folder and the new build's templates.
    const Start einrichten = starten(sSelbst, programmArgs);
    starten(sFenster, {});
    std::vector<double> programm, fertig, fenster;
    bool bGemessen = einrichten.rBild >= 0;
    for (int i = 0; i < iRunden && bGemessen; ++i) {
        // In turns, the order changing each round.
        Start p, f;
        if (i % 2 == 0) {
            p = starten(sSelbst, programmArgs);
            f = starten(sFenster, {});
        } else {
            f = starten(sFenster, {});
            p = starten(sSelbst, programmArgs);
        }
        bGemessen = p.rBild >= 0 && p.rFertig >= 0 && f.rBild >= 0;
        std::fprintf(stderr, "Runde %d: Programm erstes Bild %.3f s, Start abgeschlossen %.3f s; leeres Fenster %.3f s\n",
                     i + 1, p.rBild, p.rFertig, f.rBild);
        programm.push_back(p.rBild);
        fertig.push_back(p.rFertig);
        fenster.push_back(f.rBild);
    }
    if (!bGemessen) {
        std::printf("Ein Start lief nicht durch oder zeigte kein Bild: nicht gemessen.\n");
        std::printf("ratio start/bare window: 0.00 (bound %.2f)\n", kGrenze);
        return 1;
    }
    const double rVerhaeltnis = median(programm) / median(fenster);
    std::printf("Start bis zum ersten Bild des Hauptfensters %.3f s (Start abgeschlossen nach %.3f s), leeres "
                "Qt-Fenster %.3f s (Mediane aus %d Runden)\n",
                median(programm), median(fertig), median(fenster), iRunden);
    std::printf("ratio start/bare window: %.2f (bound %.2f)\n", rVerhaeltnis, kGrenze);
    return rVerhaeltnis > kGrenze ? 1 : 0;
}
