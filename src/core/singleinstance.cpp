#include "core/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A folder for the socket that belongs to this user alone.
QString privateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime);

    const QByteArray fallback = QFile::encodeName(QDir::tempPath()) + "/parcelo-uploader-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else's folder, a link or a folder others can enter is not ours.
    if (::lstat(fallback.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(fallback.constData(), 0700) != 0)
        return {};
    return QFile::decodeName(fallback);
}

bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

bool sendAll(int fd, const QByteArray &data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials;
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::SocketPath(const QString &programFolder)
{
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return {};
    // One socket per program folder, with a name short enough for any folder.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(programFolder)),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    const QString path = folder + QStringLiteral("/parcelo-uploader-") + QString::fromLatin1(key) + QStringLiteral(".sock");
    sockaddr_un address;
    return fillAddress(path, address) ? path : QString();
}

SingleInstance::StartLock::StartLock(const QString &socketPath)
{
    if (socketPath.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(socketPath + QStringLiteral(".lock"));
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

SingleInstance::StartLock::~StartLock()
{
    if (fd >= 0)
        ::close(fd); // releases the lock
}

bool SingleInstance::HandOver(const QString &socketPath, const THandOver &handOver, int timeoutMs)
{
    sockaddr_un address;
    if (!fillAddress(socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        // The listener must be this user too.
        struct ucred credentials;
        socklen_t length = sizeof credentials;
        const bool ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
                          && credentials.uid == ::getuid();
        if (ours && sendAll(fd, HandOverFrame::Encode(handOver))) {
            // An instance runs: it reads the frame when its event loop gets to
            // it, even if that takes longer than we wait for its answer here.
            taken = true;
            pollfd waiting{fd, POLLIN, 0};
            while (::poll(&waiting, 1, timeoutMs) < 0 && errno == EINTR) {
            }
        }
    }
    ::close(fd);
    return taken;
}

bool SingleInstance::listen(const QString &socketPath)
{
    if (socketPath.isEmpty())
        return false;
    delete server;
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The start lock is held: whatever lies at the path is stale.
    QLocalServer::removeServer(socketPath);
    if (!server->listen(socketPath)) {
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    // A peer that sends nothing, too much or garbage is dropped; the queue is
    // only touched by a complete, well-formed frame.
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->bytesAvailable() < HandOverFrame::HeaderSize)
            return;
        const auto length = HandOverFrame::PayloadLength(socket->peek(HandOverFrame::HeaderSize));
        if (!length) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < HandOverFrame::HeaderSize + *length)
            return;
        socket->read(HandOverFrame::HeaderSize);
        const auto handOver = HandOverFrame::DecodePayload(socket->read(*length));
        if (!handOver) {
            socket->abort();
            return;
        }
        socket->write("K", 1);
        socket->flush();
        socket->disconnectFromServer();
        // Reported from the event loop, not from inside this socket's signal:
        // the receiver asks modal questions.
        QMetaObject::invokeMethod(
            this, [this, received = *handOver] { Q_EMIT handOverReceived(received); }, Qt::QueuedConnection);
    });
    timer->start(readTimeoutMs);
}
