// Worker threads and the event log of TUtils.

#include "Lib/Messaging.h"
#include "Lib/Utils.h"

#include <QCoreApplication>

#include <exception>
#include <syslog.h>

namespace Lib {

namespace {

// An ELibException hands over its own QString; other exceptions go through what(), read as UTF-8.
QString messageOf(const std::exception& e) {
    if (const auto* l = dynamic_cast<const ELibException*>(&e)) return l->Message();
    return QString::fromStdString(e.what());
}

// Runs f on the main thread and waits for it.
void onMain(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the thread one is already on would deadlock, hence the direct
    // call; without an application object f also runs in place. The main thread must not wait for
    // a worker that may still get here, or both stand still.
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

// Runs the error handler on the main thread; a fault of the handler itself goes to the event log.
void callOnError(const TUtils::TThreadErrorProc& onError, const std::exception& e) {
    onMain([&] {
        try {
            onError(e);
        } catch (const std::exception& f) {
            TUtils::EventLog(QStringLiteral("Hintergrundprozess, Fehlerbehandlung: ") + messageOf(f), false);
        } catch (...) {
            TUtils::EventLog(QStringLiteral("Hintergrundprozess, Fehlerbehandlung: unbekannter Fehler"),
                             false);
        }
    });
}

class TWorkerThread : public TThreadCustom {
public:
    std::function<void(TWorkerThread&)> Body;

protected:
    // Last stop for errors of the body: an exception must not leave run(). The text is kept in
    // FatalException, where ThreadExcpetion finds it, and is logged from the worker thread.
    void run() override {
        try {
            Body(*this);
        } catch (const std::exception& e) {
            FatalException = messageOf(e);
        } catch (...) {
            FatalException = QStringLiteral("Unbekannter Fehler im Hintergrundprozess");
        }
        if (FatalException) TUtils::EventLog(QStringLiteral("Hintergrundprozess: ") + *FatalException, false);
    }
};

} // namespace

// Runs AOnProcess on the worker, and AOnShow, AOnComplete, AOnFinally and AOnError on the main
// thread, with the worker waiting for each. AOnShow, AOnComplete and AOnFinally are skipped once
// the owner is gone.
QPointer<TThreadCustom> TUtils::ThreadStart(TThreadProc AOnShow, TThreadProc AOnProcess,
                                            TThreadProc AOnComplete, TThreadFinallyProc AOnFinally,
                                            TThreadErrorProc AOnError, bool ADoCompleteWithErro,
                                            QObject* AOwner) {
    auto* t = new TWorkerThread;
    const auto watch = std::make_shared<TThreadOwnerWatch>(AOwner);
    // Captures by value, because the callbacks and the watch must outlive this method, which
    // returns while the thread is running.
    t->Body = [=](TWorkerThread& self) {
        // Read on the main thread only, where the owner is destroyed.
        auto alive = [&] { return watch->OwnerAlive(); };
        std::optional<QString> pending; // an error nobody takes; it ends the run
        auto report = [&](const QString& msg) {
            if (AOnError)
                callOnError(AOnError, ELibException(msg));
            else
                pending = msg;
        };

        bool complete = true;
        try {
            if (AOnShow) {
                // The exception is carried over by pointer, since it must not escape through Qt's
                // event handling on the main thread. Rethrown on the worker, it skips AOnProcess
                // and is treated like an error of it.
                std::exception_ptr shown;
                onMain([&] {
                    if (!alive()) return;
                    try {
                        AOnShow();
                    } catch (...) {
                        shown = std::current_exception();
                    }
                });
                if (shown) std::rethrow_exception(shown);
            }
            if (!self.IsTerminated() && AOnProcess) AOnProcess();
        } catch (const std::exception& e) {
            // After termination an error is dropped: no handler is called and nothing becomes
            // pending.
            if (!self.IsTerminated()) {
                complete = ADoCompleteWithErro;
                if (AOnError)
                    callOnError(AOnError, e);
                else
                    pending = messageOf(e);
            }
        } catch (...) {
            if (!self.IsTerminated()) {
                complete = ADoCompleteWithErro;
                report(QStringLiteral("Unbekannter Fehler im Hintergrundprozess"));
            }
        }

        // After an error this step depends on ADoCompleteWithErro; after termination it is skipped
        // in any case.
        if (!self.IsTerminated() && complete && AOnComplete) {
            std::optional<QString> failed;
            onMain([&] {
                if (!alive()) return;
                try {
                    AOnComplete();
                } catch (const std::exception& e) {
                    failed = QStringLiteral("OnCompleteError: ") + messageOf(e);
                } catch (...) {
                    failed = QStringLiteral("OnCompleteError: ?");
                }
            });
            if (failed) report(*failed);
        }

        // Read once before the switch to the main thread, so AOnFinally gets the state as it was
        // when the work ended. It is called after errors and termination too.
        const bool terminated = self.IsTerminated();
        std::optional<QString> failed;
        onMain([&] {
            if (!AOnFinally || !alive()) return;
            try {
                AOnFinally(terminated);
            } catch (const std::exception& e) {
                failed = QStringLiteral("OnFinally: ") + messageOf(e);
            } catch (...) {
                failed = QStringLiteral("OnFinally: ?");
            }
        });
        if (failed) report(*failed);
        // Thrown only now, so that AOnFinally has run first; run() catches it and fills
        // FatalException. If several steps failed without a handler, the last message is the one
        // kept.
        if (pending) throw ELibException(*pending);
    };
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    // The deferred deletion needs an event loop in the thread the object belongs to, and the
    // calling thread may have none. The move has to happen before start(), while the caller still
    // owns the object.
    if (QCoreApplication* app = QCoreApplication::instance()) t->moveToThread(app->thread());
    t->start();
    // The thread object deletes itself after finishing, so callers get a QPointer, which turns
    // null then.
    return QPointer<TThreadCustom>(t);
}

// Null counts as terminated, so a loop that polls a vanished thread ends.
bool TUtils::ThreadIsTerminated(TThreadCustom* AThread) {
    return AThread == nullptr || AThread->IsTerminated();
}

bool TUtils::ThreadIsTerminated(QThread* AThread) {
    if (auto* c = dynamic_cast<TThreadCustom*>(AThread)) return ThreadIsTerminated(c);
    return QThread::currentThread()->isInterruptionRequested();
}

bool TUtils::ThreadExcpetion(QObject* ASender, QString& AException) {
    auto* t = dynamic_cast<TThreadCustom*>(ASender);
    if (t && t->FatalException) {
        AException = *t->FatalException;
        return true;
    }
    // Cleared so that no text of an earlier call remains when there is no error.
    AException.clear();
    return false;
}

void TUtils::EventLog(const QString& AMsg, bool AIsForceBraodCast) {
    EventLogIde(AMsg);
    EventLogConsole(AMsg);
    GrijjyLogSend(QString(), AMsg);
    // Sent only on request; the thread code above passes false and so stays with the local logs.
    if (AIsForceBraodCast) TMessagingService::SendAction(nullptr, TMsgAction::maServiceLogWriteSave, AMsg);
}

void TUtils::EventLogIde(const QString&) {
    // No debugger output on this platform.
}

// The message is an argument to a fixed "%s" format, so percent signs in it are logged literally.
void TUtils::EventLogConsole(const QString& AMsg) {
    // The system log: on a systemd machine the journal, through the /dev/log socket.
    syslog(LOG_USER | LOG_INFO, "%s", AMsg.toUtf8().constData());
}

void TUtils::GrijjyLogSend(const QString&, const QString&) {
    // No remote log viewer on this platform.
}

} // namespace Lib
