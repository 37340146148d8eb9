#pragma once
// SIGTERM, SIGINT and SIGHUP (desktop logout, system shutdown, kill, Ctrl+C, a closed terminal) reach the
// program through its event loop: the handler only writes the signal's number into a pipe, whose reading
// end emits `received`. The database client installs its own handlers for SIGINT and SIGTERM when it
// starts (they shut its engine down and leave the process running without a database); ours are put
// back whenever another handler replaced them, and are in place before that client is loaded. A program still
// busy some time after the signal (a start, a dialog reading its data, a run, a backup) is ended by a watch
// thread, which first runs what SetNotausgangVorher gave it.

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

class QSocketNotifier;

namespace tsys {

// The handlers and the watch thread. Made first thing in the program, before any library or the
// application object: a signal that comes before the handlers are in place is lost where the shell left
// it ignored (a program started in the background), or shuts the database client down alone. Until the
// event loop reads the pipe, the watch ends the program kFrist after a signal. One per process; its end
// puts the default actions back.
class TSignalWache {
public:
    TSignalWache();
    ~TSignalWache();
    TSignalWache(const TSignalWache&) = delete;
    TSignalWache& operator=(const TSignalWache&) = delete;

private:
    std::thread m_waechter;
};

class TShutdownSignals : public QObject {
    Q_OBJECT
public:
    // The pipe's notifier for the event loop, created after the application object; makes the watch
    // itself when none is there yet.
    explicit TShutdownSignals(QObject* parent = nullptr);
    ~TShutdownSignals() override;
    TShutdownSignals(const TShutdownSignals&) = delete;
    TShutdownSignals& operator=(const TShutdownSignals&) = delete;

    // Re-installs the handlers that other code replaced; the watch thread does so every 50 ms.
    void Ensure();
    // True when the handlers are in place (the pipe could be made).
    bool Active() const { return m_notifier != nullptr; }

signals:
    // A termination signal arrived (its number); emitted on the thread of the event loop.
    void received(int signal);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<TSignalWache> m_eigeneWache;
};

// The exit code with which the watch ends the program (1, an aborted start, until it is set).
void SetNotausgangCode(int iCode);
// Runs on the watch thread right before it ends the program (so it must not touch the user-interface
// thread's objects): the last settings are written there. Empty: nothing runs.
void SetNotausgangVorher(std::function<void()> f);

// True once a termination signal has arrived (set by the signal handler itself, before the event loop
// has seen it).
bool BeendenAngefordert();

// A run stopped at one of its progress points by a termination signal.
class ELaufAbgebrochen : public std::runtime_error {
public:
    ELaufAbgebrochen();
};

// A long run whose work is rolled back when it does not end (a statement run with its transaction
// open). While one is active, the end of the program by a signal waits until it has unwound: the run
// asks at its progress points and stops there, its caller rolls its work back.
class TAbbrechbarerLauf {
public:
    TAbbrechbarerLauf();
    // Hands what waited for the run to the event loop.
    ~TAbbrechbarerLauf();
    TAbbrechbarerLauf(const TAbbrechbarerLauf&) = delete;
    TAbbrechbarerLauf& operator=(const TAbbrechbarerLauf&) = delete;

    static bool Aktiv();
    // Throws ELaufAbgebrochen once a termination signal has arrived.
    static void Pruefen();
    // f runs from the event loop after the active run has ended.
    static void Danach(std::function<void()> f);
};

} // namespace tsys
