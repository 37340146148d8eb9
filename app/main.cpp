// The program block: one instance per user, German formats, the global objects, the message loop.

#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/mcamain.h"
#include "core/uGlobaleObjekte.h"
#include "output/prevform2.h"
#include "platform/sys/CrashReport.h"
#include "platform/sys/ProcessFormats.h"
#include "platform/sys/SingleInstance.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QStyleFactory>
#include <QTableView>

namespace {

// With TARVION_TESTSTATUS set, the program writes what its window shows into that file (JSON), for the
// tests that start the real program.
class TStatusProbe {
public:
    TStatusProbe() : m_file(qEnvironmentVariable("TARVION_TESTSTATUS")) {}

    void started() {
        if (m_file.isEmpty() || !Main) return;
        QStringList houses;
        for (int i = 0; i < Main->HausCBox->count(); ++i)
            houses << Main->HausCBox->itemText(i);
        m_state[QStringLiteral("Titel")] = Main->windowTitle();
        m_state[QStringLiteral("Haeuser")] = QJsonArray::fromStringList(houses);
        m_state[QStringLiteral("HausAuswahl")] = Main->HausCBox->currentText();
        m_state[QStringLiteral("AktObj")] = Vars->iAktObj;
        m_state[QStringLiteral("Objektzeilen")] = Main->cxGridDBTableViewObjekte->model()->rowCount();
        m_state[QStringLiteral("StatusDatum")] = Main->dxStatusBar1Datum->text();
        m_state[QStringLiteral("StatusVersion")] = Main->dxStatusBar1Version->text();
        m_state[QStringLiteral("StatusEinheiten")] = Main->dxStatusBar1Einheiten->text();
        m_state[QStringLiteral("Sichtbar")] = Main->isVisible();
        m_state[QStringLiteral("Gestartet")] = true;
        write();
    }

    void activated() {
        if (m_file.isEmpty()) return;
        m_state[QStringLiteral("Aktiviert")] = m_state.value(QStringLiteral("Aktiviert")).toInt() + 1;
        write();
    }

private:
    void write() {
        QSaveFile f(m_file);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QJsonDocument(m_state).toJson());
            f.commit();
        }
    }
    QString m_file;
    QJsonObject m_state;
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
        mGlobaleObjekteErzeugen(true, true);
        Main->RegistriereBerichtsvorschau = [] {
            SetReportPreviewInterface(std::make_shared<TQRMyPreviewInterface>());
        };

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

    mGlobaleObjekteFreigeben();
    GlobvarsFinalization();
    instance.release();
    return rc;
}
