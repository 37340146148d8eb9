// tarvion_endeprobe DATA HOME DEPLOYMENT: the program block on the databases in DATA, offscreen. Once
// the start is done it opens three dialogs, each from inside the one before; the third ends the program
// (ProgrammBeenden). Every caller works on after its dialog has returned, letting events run. Each
// opening, close, return and end of a caller's work is written to standard output, one line each.

#include "Lib/Constants.h"
#include "app/ProgrammBlock.h"
#include "core/mcamain.h"
#include "core/uWeb.h"
#include "platform/sys/Paths.h"
#include "platform/ui/MsgDlg.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

void melden(const QString& s) {
    std::printf("%s\n", s.toUtf8().constData());
    std::fflush(stdout);
}

// Work of a caller after its dialog: a few rounds of the event loop of its own.
void arbeiten() {
    QEventLoop schleife;
    int iRunden = 0;
    std::function<void()> runde = [&] {
        if (++iRunden == 3)
            schleife.quit();
        else
            QTimer::singleShot(0, &schleife, runde);
    };
    QTimer::singleShot(0, &schleife, runde);
    schleife.exec();
}

void oeffnen(int n) {
    QDialog d(Main);
    d.setWindowTitle(QStringLiteral("Dialog %1").arg(n));
    QObject::connect(&d, &QDialog::finished, [n] { melden(QStringLiteral("zu %1").arg(n)); });
    if (n < 3)
        QTimer::singleShot(0, &d, [n] { oeffnen(n + 1); });
    else
        QTimer::singleShot(0, &d, [] {
            melden(QStringLiteral("ende"));
            ProgrammBeenden(0);
        });
    melden(QStringLiteral("auf %1").arg(n));
    d.exec();
    melden(QStringLiteral("zurück %1").arg(n));
    arbeiten();
    melden(QStringLiteral("fertig %1").arg(n));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TWebAdressen::SetAbgeschaltet(true);
    tsys::SetDataDir(QString::fromLocal8Bit(argv[1]));
    qputenv("TARVION_DOCUMENTS_DIR", argv[2]);
    TConstants::SetDeploymentFile(QString::fromLocal8Bit(argv[3]));
    TProgrammBlockOptionen opt;
    opt.ObjekteErzeugt = [] {
        SetMsgDlgResponder([](const TMsgDlgRequest& r) { return DefaultResultOf(r); });
        QObject::connect(Main, &TMain::startAbgeschlossen, Main,
                         [] { QTimer::singleShot(0, Main, [] { oeffnen(1); }); });
    };
    int iArgc = 1;
    const int rc = ProgrammBlock(iArgc, argv, opt);
    melden(QStringLiteral("Ergebnis %1").arg(rc));
    return rc;
}
