#pragma once
// SIGTERM, SIGINT and SIGHUP (desktop logout, system shutdown, kill, Ctrl+C, a closed terminal) reach the
// program through its event loop: the handler only writes the signal's number into a pipe, whose reading
// end emits `received`. The database client installs its own handlers for SIGINT and SIGTERM when it
// starts (they shut its engine down and leave the process running without a database); ours are put
// back whenever another handler replaced them.

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace tsys {

class TShutdownSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance per process, created after the application object.
    explicit TShutdownSignals(QObject* parent = nullptr);
    // Puts the default actions back.
    ~TShutdownSignals() override;
    TShutdownSignals(const TShutdownSignals&) = delete;
    TShutdownSignals& operator=(const TShutdownSignals&) = delete;

    // Re-installs the handlers that other code replaced; runs four times a second by itself.
    void Ensure();
    // True when the handlers are in place (the pipe could be made).
    bool Active() const { return m_notifier != nullptr; }

signals:
    // A termination signal arrived (its number); emitted on the thread of the event loop.
    void received(int signal);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_watch = nullptr;
};

} // namespace tsys
