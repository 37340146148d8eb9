// The program block: one instance per user, German formats, the global objects, the message loop.

#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/mcamain.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/CrashReport.h"
#include "platform/sys/ProcessFormats.h"
#include "platform/sys/SingleInstance.h"

#include <QComboBox>
#include <QLabel>
#include <QStyleFactory>
#include <QTableView>

namespace {

// With TARVION_TESTSTATUS set, the program writes what its window shows into that file, for the
// tests that start the real program.
class TStatusProbe {
public:
    TStatusProbe() : m_file(qEnvironmentVariable("TARVION_TESTSTATUS")) {}
    bool active() const { return !m_file.isEmpty(); }

    void started() {
        if (!active() || !Main) return;
        TIniFile ini(m_file);
        const QString s = QStringLiteral("Status");
        QStringList houses;
        for (int i = 0; i < Main->HausCBox->count(); ++i)
            houses << Main->HausCBox->itemText(i);
        ini.WriteString(s, QStringLiteral("Titel"), Main->windowTitle());
        ini.WriteString(s, QStringLiteral("Haeuser"), houses.join(QLatin1Char('|')));
        ini.WriteString(s, QStringLiteral("HausAuswahl"), Main->HausCBox->currentText());
        ini.WriteInteger(s, QStringLiteral("AktObj"), Vars->iAktObj);
        ini.WriteInteger(s, QStringLiteral("Objektzeilen"),
                         Main->cxGridDBTableViewObjekte->model()->rowCount());
        ini.WriteString(s, QStringLiteral("StatusDatum"), Main->dxStatusBar1Datum->text());
        ini.WriteString(s, QStringLiteral("StatusVersion"), Main->dxStatusBar1Version->text());
        ini.WriteString(s, QStringLiteral("StatusEinheiten"), Main->dxStatusBar1Einheiten->text());
        ini.WriteBool(s, QStringLiteral("Sichtbar"), Main->isVisible());
        ini.WriteInteger(s, QStringLiteral("Pid"), static_cast<int>(QCoreApplication::applicationPid()));
        ini.WriteBool(s, QStringLiteral("Gestartet"), true);
    }

    void activated() {
        if (!active()) return;
        TIniFile ini(m_file);
        ini.WriteInteger(QStringLiteral("Status"), QStringLiteral("Aktiviert"), ++m_activations);
    }

private:
    QString m_file;
    int m_activations = 0;
};

} // namespace

int main(int argc, char** argv) {
    tsys::TReportingApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvion26"));
    tsys::TCrashReporter::instance().InstallSignalHandlers();

    // Library bindings and the look of the program.
    CreateGlobConnection();
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

    tsys::TSingleInstance instance(QStringLiteral("MY_APPLICATION_IS_RUNNING"));
    if (!instance.tryLock()) {
        instance.activateRunning();
        ReleaseGlobConnection();
        return 0;
    }

    tsys::SetProcessFormatSettings();

    TStatusProbe probe;
    int rc = 0;
    try {
        Main = new TMain();
        Vars = new TVars();
        Main_DM = new TMain_DM();
        DM_2 = new TDM_2();
        U2_DM = new TU2_DM();
        DM_3 = new TDM_3();
        EinstellungenDlg = new TEinstellungenDlg();

        QObject::connect(&instance, &tsys::TSingleInstance::activationRequested, [&probe] {
            tsys::ActivateRunningInstance("TMain");
            probe.activated();
        });
        QObject::connect(Main, &TMain::startAbgeschlossen, [&probe] { probe.started(); });
        // Shown inside the message loop, as the start sequence expects.
        QMetaObject::invokeMethod(
            Main, [] { Main->show(); }, Qt::QueuedConnection);
        rc = app.exec();
    } catch (...) {
        tsys::TCrashReporter::instance().HandleCurrentException();
        rc = 0;
    }

    delete EinstellungenDlg;
    EinstellungenDlg = nullptr;
    delete DM_3;
    DM_3 = nullptr;
    delete U2_DM;
    U2_DM = nullptr;
    delete DM_2;
    DM_2 = nullptr;
    delete Main_DM;
    Main_DM = nullptr;
    delete Vars;
    Vars = nullptr;
    delete Main;
    Main = nullptr;
    ReleaseGlobConnection();
    GlobvarsFinalization();
    instance.release();
    return rc;
}
