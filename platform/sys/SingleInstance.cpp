/*
 * Lets one instance per folder and name run and lets a later start call it to the front. tryLock
 * decides by a lock on a file, and the holder then listens on a local socket. A start that got
 * Running uses activateRunning to send one request line and wait for the answer. m_fd is 0 or more
 * exactly while the lock is held.
 */
#include "platform/sys/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tsys {

namespace {
// Both sides wait for a whole line and compare it with its line break, so the "\n" is part of each
// message.
const QByteArray kRequest = QByteArrayLiteral("ACTIVATE\n");
const QByteArray kAnswer = QByteArrayLiteral("OK\n");
} // namespace

// The absolute path lets starts from different working directories arrive at the same lock file
// and socket.
TSingleInstance::TSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), m_name(name), m_folder(QDir::cleanPath(QDir(folder).absolutePath())) {}

TSingleInstance::~TSingleInstance() {
    release();
}

QString TSingleInstance::lockFile() const {
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

QString TSingleInstance::socketName() const {
    // Encoded bytes count, not characters: a path of 99 bytes stays in the folder, one of 100 goes
    // to the temp folder.
    const QString inFolder = m_folder + QLatin1Char('/') + m_name + QStringLiteral(".sock");
    // A socket path has room for 107 bytes; a longer folder gets a name of its own in the temp folder.
    if (QFile::encodeName(inFolder).size() < 100) return inFolder;
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(m_folder), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::tempPath() +
           QStringLiteral("/tarvion-%1-%2.sock").arg(QString::number(::getuid()), QString::fromLatin1(hash));
}

TSingleInstance::TResult TSingleInstance::tryLock() {
    // Opening the file again would make a second lock owner, and the holder would find itself
    // Running.
    if (m_fd >= 0) return TResult::First;
    m_error.clear();
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(m_folder);
        return TResult::Failed;
    }
    const QByteArray path = QFile::encodeName(lockFile());
    // O_CLOEXEC keeps started programs from inheriting the descriptor and holding the lock after
    // this process has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden: %2")
                      .arg(lockFile(), QString::fromLocal8Bit(std::strerror(errno)));
        return TResult::Failed;
    }
    // The kernel drops the lock when its process ends, so a lock file left on disk blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return TResult::Running;
        m_error = QStringLiteral("Die Sperrdatei %1 kann nicht gesperrt werden: %2")
                      .arg(lockFile(), QString::fromLocal8Bit(std::strerror(err)));
        return TResult::Failed;
    }
    m_fd = fd;
    // A socket left by a crashed instance is stale now that we hold the lock.
    QLocalServer::removeServer(socketName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock alone decides: when listening fails this is still the first instance, but
    // activateRunning gets no connection to it.
    if (m_server->listen(socketName()))
        connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return TResult::First;
}

void TSingleInstance::onNewConnection() {
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            // Part of a line stays buffered until the next readyRead.
            if (!s->canReadLine()) return;
            const QByteArray line = s->readLine();
            if (line == kRequest) {
                // Directly connected slots run before the answer is written, so their time counts
                // against the caller's timeout.
                emit activationRequested();
                s->write(kAnswer);
                s->flush();
            }
            s->disconnectFromServer();
        });
    }
}

// The timeout holds for each wait, not for the whole call: with 500, connecting and writing may
// take 500 ms each before the reading starts.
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

// The socket goes before the lock; otherwise a new instance could take the lock and have its fresh
// socket file removed here. A second call does nothing.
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
        // Clears only the minimized bit, so a maximized window comes back maximized.
        if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
}

} // namespace tsys
