#pragma once
// One running instance per user: a lock on a file that the system frees when the process ends (also
// after a crash), and a local socket over which a second start asks the running instance to come to
// the front.

#include <QObject>
#include <QString>

class QLocalServer;

namespace tsys {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` names the lock file and the socket in `folder` (RuntimeDir() when empty).
    explicit TSingleInstance(const QString& name, const QString& folder = QString(),
                             QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True for the first instance (this process now holds the lock and listens for activation
    // requests); also true when no lock can be made at all, so that the program still starts.
    // False when another process holds the lock.
    bool tryLock();
    // Second instance: asks the running one to raise its window; false when it did not answer.
    bool activateRunning(int timeoutMs = 3000);
    // Gives the lock and the socket up (also done by the destructor).
    void release();

    QString lockFile() const;
    QString socketName() const;

signals:
    // A second start asked this instance to come to the front.
    void activationRequested();

private:
    void onNewConnection();
    QString m_name;
    QString m_folder;
    int m_fd = -1;
    QLocalServer* m_server = nullptr;
};

// Brings the top-level window whose class is `className` to the front: restores it when it is
// minimised, keeps its size otherwise. Nothing happens when there is no such window.
void ActivateRunningInstance(const char* className);

} // namespace tsys
