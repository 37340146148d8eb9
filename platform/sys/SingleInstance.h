#pragma once
// One running instance per user data folder: a lock on a file in that folder that the system frees
// when the process ends (also after a crash), and a local socket over which a second start asks the
// running instance to come to the front.

#include <QObject>
#include <QString>

class QLocalServer;

namespace tsys {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` names the lock file and the socket in `folder` (created when missing).
    TSingleInstance(const QString& name, const QString& folder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    enum class TResult {
        First,   // this process now holds the lock and listens for activation requests
        Running, // another process holds the lock
        Failed   // no lock could be made (errorString() says why)
    };
    TResult tryLock();
    QString errorString() const { return m_error; }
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
    QString m_error;
    int m_fd = -1;
    QLocalServer* m_server = nullptr;
};

// Brings the top-level window whose class is `className` to the front: restores it when it is
// minimised, keeps its size otherwise. Nothing happens when there is no such window.
void ActivateRunningInstance(const char* className);

} // namespace tsys
