#include "core/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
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
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A folder for the socket that belongs to this user alone.
QString privateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (StatPath(runtime, st) && S_ISDIR(st.st_mode)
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

// Connects, also when a signal interrupts the wait. False with errno set.
bool connectTo(int fd, const sockaddr_un &address)
{
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    if (errno != EINTR)
        return false;
    // The connection goes on by itself; wait for its end.
    pollfd waiting{fd, POLLOUT, 0};
    while (::poll(&waiting, 1, -1) < 0 && errno == EINTR) {
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    errno = error;
    return error == 0;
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
    file = FileDescriptor::Open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file.isOpen())
        while (::flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
}

void SingleInstance::StartLock::release() noexcept
{
    file.reset(); // closing releases the lock
}

SingleInstance::HandOverOutcome SingleInstance::HandOver(const QString &socketPath, const HandOverRequest &handOver,
                                                         int timeoutMs, StartLock *lock)
{
    sockaddr_un address;
    if (!fillAddress(socketPath, address))
        return HandOverOutcome::Unusable;
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.isOpen())
        return HandOverOutcome::Unusable;
    if (!connectTo(fd.get(), address))
        return errno == ECONNREFUSED || errno == ENOENT ? HandOverOutcome::NoInstance : HandOverOutcome::Unusable;
    // The listener must be this user too.
    if (!peerIsThisUser(fd.get()))
        return HandOverOutcome::Unusable;
    if (lock)
        lock->release();

    // An instance that is busy (still loading, say) reads the frame when its
    // event loop gets to it; the frame waits in the socket meanwhile, also
    // after this process has ended. Only a frame too large for the socket's
    // buffer needs the instance to read before it is all sent.
    const QDeadlineTimer deadline(timeoutMs);
    const timeval sendLimit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    if (!sendAll(fd.get(), HandOverFrame::Encode(handOver)))
        return HandOverOutcome::Lost;

    pollfd waiting{fd.get(), POLLIN, 0};
    int ready;
    while ((ready = ::poll(&waiting, 1, int(deadline.remainingTime()))) < 0 && errno == EINTR) {
    }
    if (ready == 0)
        return HandOverOutcome::Taken; // busy; the frame is read later
    char answer = 0;
    return ::recv(fd.get(), &answer, 1, 0) == 1 && answer == HandOverFrame::Acknowledgement
               ? HandOverOutcome::Taken
               : HandOverOutcome::Lost;
}

SingleInstance::Claim SingleInstance::ClaimInstance(const QString &socketPath, const HandOverRequest &handOver,
                                                    int timeoutMs)
{
    Claim claim;
    if (socketPath.isEmpty()) {
        claim.problem = QStringLiteral("no private folder for the single-instance socket");
        return claim;
    }
    // An instance that is ending may still listen for a moment; after it has
    // gone this start becomes the instance.
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        StartLock lock(socketPath);
        switch (HandOver(socketPath, handOver, timeoutMs, &lock)) {
        case HandOverOutcome::Taken:
            claim.outcome = Claim::Outcome::HandedOver;
            return claim;
        case HandOverOutcome::NoInstance: {
            auto instance = std::make_unique<SingleInstance>();
            if (instance->listen(socketPath)) {
                claim.outcome = Claim::Outcome::Listening;
                claim.instance = std::move(instance);
            } else {
                claim.problem = QStringLiteral("cannot listen at ") + socketPath;
            }
            return claim;
        }
        case HandOverOutcome::Unusable:
            claim.problem = QStringLiteral("cannot use ") + socketPath;
            return claim;
        case HandOverOutcome::Lost:
            break;
        }
    }
    claim.outcome = Claim::Outcome::Lost;
    claim.problem = QStringLiteral("the running instance did not take the command line");
    return claim;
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
        socket->write(&HandOverFrame::Acknowledgement, 1);
        socket->flush();
        socket->disconnectFromServer();
        // Reported from the event loop, not from inside this socket's signal:
        // the receiver asks modal questions.
        QMetaObject::invokeMethod(
            this, [this, received = *handOver] { Q_EMIT handOverReceived(received); }, Qt::QueuedConnection);
    });
    timer->start(readTimeoutMs);
}
