// The program block: one instance per user, German formats, the global objects, the message loop.

#include "Lib/Logging.h"
#include "app/ProgrammBlock.h"
#include "app/symbol/Fenstersymbol.h"
#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/mcamain.h"
#include "core/uGlobaleObjekte.h"
#include "import/mImport.h"
#include "masterdata/uStammdaten.h"
#include "output/designer/QRDForm_XPIcons.h"
#include "output/mAbrechnung.h"
#include "output/prevform2.h"
#include "output/uAbrBericht.h"
#include "output/uAusgabe.h"
#include "platform/sys/CrashReport.h"
#include "platform/sys/Paths.h"
#include "platform/sys/ProcessFormats.h"
#include "platform/sys/ShutdownSignals.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Fenster.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QStyleFactory>
#include <QTableView>
#include <fontconfig/fontconfig.h>
#include <thread>
#include <unistd.h>

namespace {

// With TARVION_TESTSTATUS set, the program writes what its window shows into that file (JSON), for the
// tests that start the real program.
class TStatusProbe {
public:
    TStatusProbe() : m_file(qEnvironmentVariable("TARVION_TESTSTATUS")) {
        if (m_file.isEmpty()) return;
        // Message boxes are recorded and answered with their last button.
        SetMsgDlgResponder([this](const TMsgDlgRequest& r) {
            QJsonArray boxes = m_state.value(QStringLiteral("Meldungen")).toArray();
            boxes.append(r.Text);
            m_state[QStringLiteral("Meldungen")] = boxes;
            write();
            return r.Buttons.isEmpty() ? mrOk : r.Buttons.last().ModalResult;
        });
    }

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
        QJsonArray sizes;
        for (const QSize& z : Main->windowIcon().availableSizes())
            sizes.append(z.width());
        m_state[QStringLiteral("Fenstersymbol")] = sizes;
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

// A termination signal ends the program as the close of its window does: open dialogs are cancelled,
// the main window stores the context and posts the settings row, the database is closed after the loop.
// During the start, the start stops and the program ends with the exit code of an aborted start. A run
// in progress stops at its next progress point and rolls back first.
void endOnSignal() {
    static bool wartet = false;
    if (tsys::TAbbrechbarerLauf::Aktiv()) {
        if (!wartet)
            tsys::TAbbrechbarerLauf::Danach([] {
                wartet = false;
                endOnSignal();
            });
        wartet = true;
        return;
    }
    const bool gestartet = Main && Main->StartAbgeschlossen();
    if (Main && !gestartet) Main->StartBeenden();
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dlg = qobject_cast<QDialog*>(modal))
            dlg->reject();
        else
            modal->close();
    }
    if (gestartet) Main->close();
    QCoreApplication::exit(gestartet ? 0 : 1);
}

} // namespace

int ProgrammBlock(int& argc, char** argv, const TProgrammBlockOptionen& opt) {
    // The system's font configuration is read beside the application object's set-up; the main window's
    // first text waits for it (below).
    std::jthread schriftenLesen([] { FcInit(); });
    // The news window's browser refuses to start its sandbox for root and would end the program.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    tsys::TReportingApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvion26"));
    tsys::TCrashReporter::instance().InstallSignalHandlers();
    InstallToolkitLogHooks();
    // Every window shows the program's icon; the desktop entry of the same name belongs to it.
    QApplication::setWindowIcon(ProgrammSymbol());
    QGuiApplication::setDesktopFileName(QStringLiteral("Tarvion26"));

    // Library bindings and the look of the program.
    CreateGlobConnection();
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    // The standard dialogs and buttons speak German.
    QtUebersetzungLaden();
    // Every window fits the screen with its title bar.
    tui::FensterEinpassenAnmelden();

    TStatusProbe probe;
    // One instance per user data folder, whatever session or runtime folder it runs in.
    tsys::TSingleInstance instance(QStringLiteral("MY_APPLICATION_IS_RUNNING"),
                                   tsys::DocumentsDir() + QStringLiteral("/Tarvion"));
    switch (instance.tryLock()) {
    case tsys::TSingleInstance::TResult::First:
        break;
    case tsys::TSingleInstance::TResult::Running:
        instance.activateRunning();
        ReleaseGlobConnection();
        return 0;
    case tsys::TSingleInstance::TResult::Failed:
        // Without the lock a second instance could work on the same database.
        mMeldung(QStringLiteral("Tarvion kann nicht gestartet werden, weil nicht sichergestellt werden kann, "
                                "dass es nur einmal läuft.\r\r") +
                     instance.errorString(),
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        ReleaseGlobConnection();
        return 1;
    }

    tsys::SetProcessFormatSettings();
    tsys::TShutdownSignals shutdownSignals;
    QObject::connect(&shutdownSignals, &tsys::TShutdownSignals::received, [] { endOnSignal(); });

    int rc = 0;
    try {
        schriftenLesen.join();
        mGlobaleObjekteErzeugen(true, true);
        mStammdatenDialogeAnmelden();
        ImpDialogeAnmelden();
        mAbrechnungDialogAnmelden();
        mAusgabeDialogeAnmelden();
        Main->RegistriereBerichtsvorschau = [] {
            SetReportPreviewInterface(std::make_shared<TQRMyPreviewInterface>());
            SetReportDesignerWindow(&TReportDesignerForm::EditReport);
            mAbrBerichtAnpassungAnmelden();
        };

        QObject::connect(&instance, &tsys::TSingleInstance::activationRequested, [&probe] {
            tsys::ActivateRunningInstance("TMain");
            probe.activated();
        });
        // The database client installed its own handlers while the start connected.
        QObject::connect(Main, &TMain::startAbgeschlossen, &shutdownSignals, &tsys::TShutdownSignals::Ensure);
        QObject::connect(Main, &TMain::startAbgeschlossen, [] { tsys::SetNotausgangCode(0); });
        QObject::connect(Main, &TMain::startAbgeschlossen, [&probe] { probe.started(); });
        // Shown inside the message loop, as the start sequence expects.
        QMetaObject::invokeMethod(
            Main, [] { Main->show(); }, Qt::QueuedConnection);
        if (opt.ObjekteErzeugt) opt.ObjekteErzeugt();
        rc = app.exec();
    } catch (...) {
        tsys::TCrashReporter::instance().HandleCurrentException();
        rc = 1;
    }

    mGlobaleObjekteFreigeben();
    GlobvarsFinalization();
    instance.release();
    return rc;
}
