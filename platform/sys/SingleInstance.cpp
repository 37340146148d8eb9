#include "platform/sys/SingleInstance.h"

#include "platform/sys/Paths.h"

#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tsys {

namespace {
const QByteArray kRequest = QByteArrayLiteral("ACTIVATE\n");
const QByteArray kAnswer = QByteArrayLiteral("OK\n");
} // namespace

TSingleInstance::TSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), m_name(name), m_folder(folder.isEmpty() ? RuntimeDir() : folder) {}

TSingleInstance::~TSingleInstance() {
    release();
}

QString TSingleInstance::lockFile() const {
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

QString TSingleInstance::socketName() const {
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".sock");
}

bool TSingleInstance::tryLock() {
    if (m_fd >= 0) return true;
    const QByteArray path = QFile::encodeName(lockFile());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true; // no protection for this run
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // A socket left by a crashed instance is stale now that we hold the lock.
    QLocalServer::removeServer(socketName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(socketName()))
        connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection() {
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine()) return;
            const QByteArray line = s->readLine();
            if (line == kRequest) {
                emit activationRequested();
                s->write(kAnswer);
                s->flush();
            }
            s->disconnectFromServer();
        });
    }
}

bool TSingleInstance::activateRunning(int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(socketName());
    if (!s.waitForConnected(timeoutMs)) return false;
    s.write(kRequest);
    if (!s.waitForBytesWritten(timeoutMs)) return false;
    while (!s.canReadLine())
        if (!s.waitForReadyRead(timeoutMs)) return false;
    return s.readLine() == kAnswer;
}

void TSingleInstance::release() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd); // frees the lock
        m_fd = -1;
    }
}

void ActivateRunningInstance(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), className) != 0) continue;
        if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
}

} // namespace tsys
