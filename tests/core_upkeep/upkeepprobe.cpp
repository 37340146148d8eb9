// Runs the schema upkeep on the database in a folder, as the program's start does, and reports the
// boxes it shows on standard output. Exit code 0 when the upkeep let the start go on.
//   tarvion_upkeepprobe <folder with TARVION.FDB and BERICHTE.FDB> <user folder> <deployment.ini>

#include "Lib/Constants.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uGlobaleObjekte.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    TConstants::SetDeploymentFile(QString::fromLocal8Bit(argv[3]));
    CreateGlobConnection();
    mGlobaleObjekteErzeugen(false, false);
    IniPfad = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    // Every question is answered yes (a damaged database is restored from its copy).
    SetMsgDlgResponder([](const TMsgDlgRequest& r) {
        std::printf("MELDUNG: %s\n", r.Text.toUtf8().constData());
        std::fflush(stdout);
        return r.Buttons.size() > 1 ? mrYes : mrOk;
    });
    QString sFehler;
    if (Vars->mConnectToDataBase(false, folder, QStringLiteral("127.0.0.1"), QStringLiteral("3060"),
                                 sFehler) != 1) {
        std::printf("VERBINDUNG: %s\n", sFehler.toUtf8().constData());
        return 3;
    }
    std::printf("VERBUNDEN\n");
    std::fflush(stdout);
    const bool ok = Main_DM->mAktualisiereDatenbankStruktur();
    std::printf("%s\n", ok ? "FERTIG" : "ABBRUCH");
    mGlobaleObjekteFreigeben();
    return ok ? 0 : 1;
}
