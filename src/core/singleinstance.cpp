// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/singleinstance.h"

#include "core/definitions.h"
#include "core/handoverinbox.h"
#include "core/historyplace.h"
#include "core/posixfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <map>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char SocketFolderPrefix[] = "parcelo-uploader-";
constexpr char SocketName[] = "socket";
constexpr auto RetryPause = std::chrono::milliseconds(20);

bool fillAddress(const QByteArray &name, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A folder this user may make a folder of its own in, that nobody else can
// take away or replace: one of this user's that others cannot write, or a
// shared one with the sticky bit (/tmp).
bool safeParent(const QByteArray &folder, bool mustBePrivate)
{
    struct stat st;
    if (folder.isEmpty() || ::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const bool own = st.st_uid == ::geteuid();
    if (mustBePrivate)
        return own && (st.st_mode & 077) == 0;
    return (own && (st.st_mode & 022) == 0) || (st.st_mode & S_ISVTX) != 0;
}

// A folder made for the socket by a run of this program, still as it made it.
bool ourSocketFolder(const QByteArray &folder)
{
    struct stat st;
    return QFileInfo(QFile::decodeName(folder)).fileName().startsWith(QLatin1String(SocketFolderPrefix))
           && ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

// Flatpak gives each instance of the app a runtime folder and a process id
// namespace of its own; only $XDG_RUNTIME_DIR/app/$FLATPAK_ID is shared by
// all of them. Empty outside Flatpak.
QByteArray flatpakAppFolder()
{
    const QByteArray id = qgetenv("FLATPAK_ID");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (id.isEmpty() || id.contains('/') || id.startsWith('.') || runtime.isEmpty())
        return {};
    return runtime + "/app/" + id;
}

// The socket and its folder that a run which did not end left behind.
void removeStaleSocket(const QString &socketPath)
{
    const QByteArray socket = QFile::encodeName(socketPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(socketPath).path());
    if (QFileInfo(socketPath).fileName() != QLatin1String(SocketName) || !ourSocketFolder(folder))
        return;
    struct stat st;
    if (::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(socket.constData());
    ::rmdir(folder.constData());
}

// Connects, also when a signal interrupts the wait. False with errno set.
bool connectTo(int fd, const sockaddr_un &address)
{
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    if (errno != EINTR)
        return false;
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

// Waits for the descriptor to be ready; false when the time is up.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd waiting{fd, events, 0};
    int ready;
    while ((ready = ::poll(&waiting, 1, int(deadline.remainingTime()))) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

enum class Sent { All, Closed, TimeUp };

Sent sendAll(int fd, const QByteArray &data, const QDeadlineTimer &deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n =
            ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The running program reads the frame as its event loop gets to it.
            if (!waitFor(fd, POLLOUT, deadline))
                return Sent::TimeUp;
            continue;
        }
        return Sent::Closed;
    }
    return Sent::All;
}

struct Peer
{
    uid_t uid = 0;
    pid_t pid = 0;
};

std::optional<Peer> peerOf(qintptr descriptor)
{
    struct ucred credentials;
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return Peer{credentials.uid, credentials.pid};
}

// The listener must be this user's, and the very process that holds the
// lock. Another Flatpak instance runs in a process id namespace the kernel
// cannot name it in (pid 0): there a socket in a folder of ours inside the
// app's shared folder, which only this user's instances of the app reach,
// has to do.
bool isHolder(const Peer &peer, const InstanceLock::Record &holder)
{
    if (peer.uid != ::geteuid())
        return false;
    if (peer.pid == holder.Pid)
        return true;
    const QByteArray app = flatpakAppFolder();
    const QByteArray folder = QFile::encodeName(QFileInfo(holder.SocketPath).path());
    return peer.pid == 0 && !app.isEmpty() && QFile::encodeName(QFileInfo(QFile::decodeName(folder)).path()) == app
           && ourSocketFolder(folder);
}

} // namespace

struct SingleInstance::Connections
{
    int open = 0;
    std::map<pid_t, int> ofPeer;
};

SingleInstance::SingleInstance(InstanceLock l) : lock(std::move(l)), connections(std::make_shared<Connections>()) {}

SingleInstance::~SingleInstance()
{
    // The record goes first: no later start looks for this socket any more.
    lock.clearRecord();
    if (server) {
        const QByteArray socket = QFile::encodeName(server->fullServerName());
        server->close();
        ::unlink(socket.constData());
    }
    if (!socketFolder.isEmpty())
        ::rmdir(socketFolder.constData());
}

QString SingleInstance::socketPath() const
{
    return server ? server->fullServerName() : QString();
}

QString SingleInstance::RecordedSocket(const QString &programFolder)
{
    const auto holder = InstanceLock::Peek(programFolder);
    return holder ? holder->SocketPath : QString();
}

SingleInstance::Claim SingleInstance::becomeInstance(InstanceLock lock)
{
    Claim claim;
    // What a run that did not end left behind is of no use to anyone now.
    if (const auto stale = lock.record())
        removeStaleSocket(stale->SocketPath);
    claim.instance.reset(new SingleInstance(std::move(lock)));
    if (claim.instance->listen(claim.problem))
        claim.outcome = Claim::Outcome::Listening;
    else
        claim.outcome = Claim::Outcome::Alone;
    return claim;
}

SingleInstance::Claim SingleInstance::ClaimInstance(const QString &programFolder, const HandOverRequest &handOver,
                                                    HandOverTiming timing)
{
    InstanceLock lock = InstanceLock::Take(programFolder);
    Claim claim;
    switch (lock.state()) {
    case InstanceLock::State::Held:
        return becomeInstance(std::move(lock));
    case InstanceLock::State::NoFolder:
        // Nothing can be stored there, so no run can spoil another's files.
        claim.outcome = Claim::Outcome::Alone;
        claim.problem = lock.problem();
        return claim;
    case InstanceLock::State::Unusable:
        claim.outcome = Claim::Outcome::Unlockable;
        claim.problem = lock.problem();
        return claim;
    case InstanceLock::State::HeldElsewhere:
        break;
    }

    // Another program holds the folder. It records its socket as soon as it
    // listens; one that is ending lets go of the lock once it has saved.
    const QDeadlineTimer reach(timing.ReachMs);
    for (;;) {
        if (lock.tryTake())
            return becomeInstance(std::move(lock));
        if (const auto holder = lock.record()) {
            switch (HandOver(*holder, handOver, timing.AnswerMs)) {
            case HandOverOutcome::Taken:
                claim.outcome = Claim::Outcome::HandedOver;
                return claim;
            case HandOverOutcome::Ending: {
                const QDeadlineTimer ending(timing.EndingMs);
                while (!ending.hasExpired()) {
                    if (lock.tryTake())
                        return becomeInstance(std::move(lock));
                    std::this_thread::sleep_for(RetryPause);
                }
                claim.problem = QStringLiteral("the running program is ending but does not let go of %1")
                                    .arg(programFolder);
                return claim;
            }
            case HandOverOutcome::NoAnswer:
                claim.problem = QStringLiteral("the program running for %1 did not answer").arg(programFolder);
                return claim;
            case HandOverOutcome::Unreachable:
                break; // not listening yet, or a record left behind: look again
            }
        }
        if (reach.hasExpired()) {
            claim.problem = QStringLiteral("another program holds %1 and cannot be reached").arg(programFolder);
            return claim;
        }
        std::this_thread::sleep_for(RetryPause);
    }
}

bool SingleInstance::HandOverToHolder(const QString &programFolder, const HandOverRequest &handOver,
                                      HandOverTiming timing)
{
    // No record, no holder to reach: and no lock file is made here.
    if (!InstanceLock::Peek(programFolder))
        return false;
    // Only the process that holds the lock is talked to, as in a claim.
    const InstanceLock lock = InstanceLock::Take(programFolder);
    if (lock.state() != InstanceLock::State::HeldElsewhere)
        return false;
    const std::optional<InstanceLock::Record> holder = lock.record();
    return holder && HandOver(*holder, handOver, timing.AnswerMs) == HandOverOutcome::Taken;
}

SingleInstance::HandOverOutcome SingleInstance::HandOver(const InstanceLock::Record &holder,
                                                         const HandOverRequest &handOver, int answerMs)
{
    return SendFrame(holder, HandOverFrame::Encode(handOver), answerMs);
}

SingleInstance::HandOverOutcome SingleInstance::SendFrame(const InstanceLock::Record &holder, const QByteArray &frame,
                                                          int answerMs)
{
    sockaddr_un address;
    if (!fillAddress(QFile::encodeName(holder.SocketPath), address))
        return HandOverOutcome::Unreachable;
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.isOpen() || !connectTo(fd.get(), address))
        return HandOverOutcome::Unreachable;
    // A socket of anyone else is never given the command line.
    const std::optional<Peer> peer = peerOf(fd.get());
    if (!peer || !isHolder(*peer, holder))
        return HandOverOutcome::Unreachable;

    const QDeadlineTimer deadline(answerMs);
    switch (sendAll(fd.get(), frame, deadline)) {
    case Sent::All:
        break;
    case Sent::Closed:
        return HandOverOutcome::Unreachable;
    case Sent::TimeUp:
        return HandOverOutcome::NoAnswer;
    }
    // An answer that came just as the time ran out still counts.
    const bool ready = waitFor(fd.get(), POLLIN, deadline);
    char reply = 0;
    ssize_t got;
    while ((got = ::recv(fd.get(), &reply, 1, MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    if (got == 1 && reply == HandOverFrame::Acknowledgement)
        return HandOverOutcome::Taken;
    if (got == 1 && reply == HandOverFrame::Ending)
        return HandOverOutcome::Ending;
    // Nothing yet: the program is busy and did not answer in time. Closing
    // now makes its answer fail, so it keeps nothing it could not confirm.
    return ready ? HandOverOutcome::Unreachable : HandOverOutcome::NoAnswer;
}

bool SingleInstance::listen(QString &problem)
{
    // A folder of its own for the socket, made fresh (mkdtemp), so nobody can
    // have put one in its place: under Flatpak in the app's shared folder,
    // else in the user's runtime folder if it is private, else in the
    // temporary folder.
    QList<std::pair<QByteArray, bool>> parents;
    if (const QByteArray app = flatpakAppFolder(); !app.isEmpty())
        parents.append({app, true});
    parents.append({qgetenv("XDG_RUNTIME_DIR"), true});
    parents.append({qgetenv("TMPDIR"), false});
    parents.append({QByteArray("/tmp"), false});
    for (const auto &[parent, mustBePrivate] : parents) {
        if (!safeParent(parent, mustBePrivate))
            continue;
        QByteArray folder = parent + '/' + SocketFolderPrefix + "XXXXXX";
        const QByteArray socket = folder + '/' + SocketName;
        sockaddr_un address;
        if (!fillAddress(socket, address) || !::mkdtemp(folder.data()))
            continue;
        const QByteArray path = folder + '/' + SocketName;
        if (!ourSocketFolder(folder)) {
            ::rmdir(folder.constData());
            continue;
        }
        auto *listening = new QLocalServer(this);
        listening->setSocketOptions(QLocalServer::UserAccessOption);
        if (!listening->listen(QFile::decodeName(path))) {
            delete listening;
            ::rmdir(folder.constData());
            continue;
        }
        if (!lock.writeRecord(QFile::decodeName(path))) {
            // Nobody could find the socket: it is of no use.
            delete listening;
            ::unlink(path.constData());
            ::rmdir(folder.constData());
            problem = QStringLiteral("the program folder's lock file cannot record the hand-over socket");
            return false;
        }
        server = listening;
        socketFolder = folder;
        connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
        return true;
    }
    problem = QStringLiteral("no private folder for the hand-over socket");
    return false;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QObject::destroyed, this, &SingleInstance::connectionEnded);
        const std::optional<Peer> peer = peerOf(socket->socketDescriptor());
        Connections &open = *connections;
        if (!peer || peer->uid != ::geteuid() || open.open >= MaxConnections
            || open.ofPeer[peer->pid] >= MaxConnectionsOfOnePeer) {
            if (peer && open.ofPeer[peer->pid] == 0)
                open.ofPeer.erase(peer->pid);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open.open;
        ++open.ofPeer[peer->pid];
        connect(socket, &QObject::destroyed, [counts = connections, pid = peer->pid] {
            --counts->open;
            if (--counts->ofPeer[pid] <= 0)
                counts->ofPeer.erase(pid);
        });
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    // A peer that falls silent, sends too much or garbage is dropped; only a
    // complete, well-formed frame is taken.
    auto *silence = new QTimer(socket);
    silence->setSingleShot(true);
    connect(silence, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Nor may a peer that drips a byte now and then hold the connection.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    deadline->start(connectionDeadlineMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, silence, deadline] {
        silence->start(readTimeoutMs);
        if (socket->bytesAvailable() < HandOverFrame::HeaderSize)
            return;
        const auto header = HandOverFrame::ReadHeader(socket->peek(HandOverFrame::HeaderSize));
        if (!header) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < HandOverFrame::HeaderSize + header->payloadLength)
            return;
        socket->read(HandOverFrame::HeaderSize);
        const QByteArray payload = socket->read(header->payloadLength);
        silence->stop();
        deadline->stop();
        // One frame a connection: whatever follows it is not read.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        take(socket, header->kind, payload);
    });
    silence->start(readTimeoutMs);
}

void SingleInstance::take(QLocalSocket *socket, HandOverFrame::Kind kind, const QByteArray &payload)
{
    switch (kind) {
    case HandOverFrame::Kind::CommandLine:
        if (auto handOver = HandOverFrame::DecodeCommandLine(payload)) {
            if (acknowledge(socket)) {
                inbox->keep(std::move(*handOver));
                Q_EMIT handOverReceived();
            }
            return;
        }
        break;
    case HandOverFrame::Kind::HistoryRows:
        if (auto rows = HandOverFrame::DecodeHistoryRows(payload)) {
            if (acknowledge(socket)) {
                std::vector<PlacedHistoryRow> toStore;
                toStore.reserve(rows->size());
                for (THistoryRow &row : *rows)
                    toStore.push_back({std::move(row), {}});
                inbox->keepHistoryRows(std::move(toStore));
                Q_EMIT historyRowsReceived();
            }
            return;
        }
        break;
    case HandOverFrame::Kind::StoredHistoryRows:
        if (auto rows = HandOverFrame::DecodeStoredHistoryRows(payload)) {
            if (acknowledge(socket)) {
                inbox->keepHistoryRows(std::move(*rows));
                Q_EMIT historyRowsReceived();
            }
            return;
        }
        break;
    }
    socket->abort();
}

bool SingleInstance::acknowledge(QLocalSocket *socket)
{
    const bool taking = inbox && inbox->taking();
    const char reply = taking ? HandOverFrame::Acknowledgement : HandOverFrame::Ending;
    // Written past the socket's buffer, to know at once that it arrived: a
    // sender that gave up has closed its end, and then nothing is kept.
    ssize_t sent;
    while ((sent = ::send(int(socket->socketDescriptor()), &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT)) < 0
           && errno == EINTR) {
    }
    socket->disconnectFromServer();
    return taking && sent == 1;
}
