#pragma once

#include "core/handover.h"

#include <QObject>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per user and program folder. The first start listens
// on a socket that only the same user can reach; a later start hands its
// arguments over through it and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket for a program folder: in XDG_RUNTIME_DIR, or else in a
    // private folder of this user under the temporary folder. Empty when no
    // safe place exists.
    static QString SocketPath(const QString &programFolder);

    // Serialises the starts of one socket path: held while a start decides
    // whether it is the first. Releasing happens when the object is destroyed.
    class StartLock
    {
    public:
        explicit StartLock(const QString &socketPath);
        ~StartLock();
        StartLock(const StartLock &) = delete;
        StartLock &operator=(const StartLock &) = delete;

    private:
        int fd = -1;
    };

    // Hands the arguments to the instance listening at the path. True when an
    // instance took the frame: this process should then end. Waits up to the
    // time-out for its answer. False when nobody listens (also for a socket
    // left behind by a crashed instance).
    static bool HandOver(const QString &socketPath, const THandOver &handOver, int timeoutMs = 3000);

    // Listens at the path, replacing a stale socket. False when it cannot.
    bool listen(const QString &socketPath);

    // How long a connected peer may take to send its whole frame.
    void setReadTimeout(int ms) noexcept { readTimeoutMs = ms; }

Q_SIGNALS:
    void handOverReceived(const THandOver &handOver);

private:
    void acceptConnections();
    void serve(QLocalSocket *socket);

    QLocalServer *server = nullptr;
    int readTimeoutMs = 2000;
};
