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
#include "platform/ini/IniFile.h"
#include "platform/sys/CrashReport.h"
#include "platform/sys/Paths.h"
#include "platform/sys/ProcessFormats.h"
#include "platform/sys/ShutdownSignals.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Fenster.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QStyleFactory>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <fontconfig/fontconfig.h>
#include <mutex>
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

// The loop level of a modal window's own loop, noted when it is shown: its exec runs one level above
// the code that showed it.
const char* const kSchleifenEbene = "tarvionSchleifenEbene";

// What the close of the main window would store, kept for an end by the signal watch while the
// user-interface thread is busy: taken whenever the main window moves or changes and whenever that
// thread has done its work and waits for events.
class TSchlussStand {
public:
    void Aktualisieren() {
        if (!Main || !Vars) return;
        TSchlussEinstellungen neu = mSchlussEinstellungen(Main, Main->StartAbgeschlossen());
        const std::lock_guard sperre(m_sperre);
        m_stand = std::move(neu);
        m_da = true;
    }
    // On the watch's thread.
    void Schreiben() {
        TSchlussEinstellungen stand;
        {
            const std::lock_guard sperre(m_sperre);
            if (!m_da) return;
            stand = m_stand;
        }
        mSchlussEinstellungenSchreiben(stand);
    }

private:
    std::mutex m_sperre;
    TSchlussEinstellungen m_stand;
    bool m_da = false;
};
TSchlussStand g_schlussStand;
// Set once the user-interface thread has stored the settings of the end itself.
std::atomic<bool> g_einstellungenGeschrieben{false};

class TFensterBeobachter : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
            if (o->isWidgetType()) {
                auto* w = static_cast<QWidget*>(o);
                if (w->isWindow() && w->isModal())
                    w->setProperty(kSchleifenEbene, QThread::currentThread()->loopLevel() + 1);
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            if (Main && o == Main) g_schlussStand.Aktualisieren();
            break;
        default:
            break;
        }
        return false;
    }
};

struct TEnde {
    bool bLaeuft = false;
    int iCode = 0;
    bool bSchliessen = true;
    int iAbgebrochen = 0; // dialogs cancelled
    int iGewartet = 0;    // steps that waited for a cancelled dialog's caller
};
TEnde g_ende;

void endeSchritt();

void endeSpaeter(int ms) {
    QTimer::singleShot(ms, qApp, [] { endeSchritt(); });
}

// One step of ProgrammBeenden: the dialog in front is cancelled once the callers of those cancelled
// before it have returned to its loop; with none left, the main window closes and the loop ends.
void endeSchritt() {
    if (tsys::TAbbrechbarerLauf::Aktiv()) {
        tsys::TAbbrechbarerLauf::Danach([] { endeSchritt(); });
        return;
    }
    // Bounds for dialogs that open further dialogs when cancelled, and for a caller that does not return.
    constexpr int kDialogeHoechstens = 32;
    constexpr int kWartenHoechstens = 400;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && g_ende.iAbgebrochen < kDialogeHoechstens) {
        const int ebene = modal->property(kSchleifenEbene).toInt();
        if (ebene > 0 && QThread::currentThread()->loopLevel() > ebene &&
            g_ende.iGewartet < kWartenHoechstens) {
            ++g_ende.iGewartet;
            endeSpaeter(5);
            return;
        }
        ++g_ende.iAbgebrochen;
        if (auto* dlg = qobject_cast<QDialog*>(modal))
            dlg->reject();
        else
            modal->close();
        endeSpaeter(0);
        return;
    }
    const bool gestartet = Main && Main->StartAbgeschlossen();
    if (g_ende.bSchliessen && gestartet) {
        if (Main->isVisible()) Main->close();
        g_einstellungenGeschrieben = true;
    }
    QCoreApplication::exit(g_ende.bSchliessen && !gestartet ? 1 : g_ende.iCode);
}

} // namespace

bool ProgrammEndet() {
    return g_ende.bLaeuft;
}

void ProgrammBeenden(int iCode, bool bSchliessen) {
    if (g_ende.bLaeuft) return;
    g_ende = TEnde{true, iCode, bSchliessen};
    // A start in progress stops at its next step (also once the dialog it shows is cancelled, which may
    // end the loop at once); the window's place is stored now.
    if (bSchliessen && Main && !Main->StartAbgeschlossen()) {
        Main->StartBeenden();
        mSchlussEinstellungenSchreiben(mSchlussEinstellungen(Main, false));
        g_einstellungenGeschrieben = true;
    }
    endeSchritt();
}

int ProgrammBlock(int& argc, char** argv, const TProgrammBlockOptionen& opt) {
    // A termination signal ends the program from here on, in every state.
    tsys::TSignalWache signalWache;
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
    TFensterBeobachter fensterBeobachter;
    app.installEventFilter(&fensterBeobachter);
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
    // A termination signal ends the program as the close of its window does (during the start: the
    // start stops, the exit code is that of an aborted start).
    tsys::TShutdownSignals shutdownSignals;
    QObject::connect(&shutdownSignals, &tsys::TShutdownSignals::received, [] { ProgrammBeenden(0); });
    tsys::SetNotausgangVorher([] {
        // Held until the process has ended: no later change of the file by the busy thread.
        TIniFile::Schreibsperre().lock();
        if (!g_einstellungenGeschrieben) g_schlussStand.Schreiben();
    });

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
        QObject::connect(Main, &TMain::startAbgeschlossen, [] { g_schlussStand.Aktualisieren(); });
        const QMetaObject::Connection wartet =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             [] { g_schlussStand.Aktualisieren(); });
        rc = app.exec();
        QObject::disconnect(wartet);
    } catch (...) {
        tsys::TCrashReporter::instance().HandleCurrentException();
        rc = 1;
    }

    mGlobaleObjekteFreigeben();
    GlobvarsFinalization();
    instance.release();
    return rc;
}
