// tarvion-drive --data DIR --home DIR [--deployment FILE] [--answer TEXT]… STEP…
// Runs the program's main window offscreen on the databases in DIR (TARVION.FDB, BERICHTE.FDB) and the
// user folder below HOME, and works through the steps; see app/drive/README.md.

#include "Lib/Constants.h"
#include "app/ProgrammBlock.h"
#include "app/drive/uDrive.h"
#include "core/uWeb.h"
#include "platform/sys/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
const char* const kAufruf =
    "Aufruf: tarvion-drive --data DIR --home DIR [--deployment DATEI] [--answer TEXT]... [--show-boxes]\n"
    "        SCHRITT...\n"
    "Schritte: command \"GRUPPE/BEFEHL\" | set NAME=WERT | click NAME | choose NAME ZEILE... |\n"
    "          shot DATEI.png | close | preview NR | export DATEI | print DATEI.pdf | design NR |\n"
    "          cell NAME ZEILE SPALTE=WERT | file PFAD | type NAME TEXT | key NAME TASTE... |\n"
    "          signal DATEI | wait DATEI | show NAME | focus | fits\n"
    "          (NAME . : das Element, das im Fenster vorn den Fokus hat)\n";
}

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    TDriveAuftrag auftrag;
    try {
        auftrag = DriveAuftragLesen(args);
    } catch (const EDriveFehler& e) {
        std::fprintf(stderr, "tarvion-drive: %s\n%s", e.Text.toUtf8().constData(), kAufruf);
        return 1;
    }

    // Offscreen (with the options the environment gives it, such as a screen's size), unless a test with
    // a window manager asks for the X server of its DISPLAY.
    const QByteArray plattform = qgetenv("QT_QPA_PLATFORM");
    if (plattform != "xcb" && !plattform.startsWith("offscreen:")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The driver never goes online: no new-version check, no news window, no link checks.
    TWebAdressen::SetAbgeschaltet(true);
    tsys::SetDataDir(auftrag.DatenOrdner);
    if (!auftrag.DeploymentDatei.isEmpty())
        TConstants::SetDeploymentFile(QFileInfo(auftrag.DeploymentDatei).absoluteFilePath());
    qputenv("TARVION_DOCUMENTS_DIR", QDir(auftrag.HomeOrdner).absolutePath().toLocal8Bit());

    TDrive drive(std::move(auftrag));
    int qtArgc = 1; // the steps are no options of Qt's
    TProgrammBlockOptionen opt;
    opt.ObjekteErzeugt = [&drive] { drive.Einhaengen(); };
    const int rc = ProgrammBlock(qtArgc, argv, opt);
    return drive.Ergebnis(rc);
}
