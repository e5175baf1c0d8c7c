#pragma once

#include "core/handover.h"
#include "core/posixfile.h"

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
    // whether it is the first. Released by release() or when destroyed.
    class StartLock
    {
    public:
        explicit StartLock(const QString &socketPath);
        StartLock(const StartLock &) = delete;
        StartLock &operator=(const StartLock &) = delete;

        void release() noexcept;

    private:
        FileDescriptor file;
    };

    enum class HandOverOutcome {
        // Nobody listens: nothing at the path, or a socket left behind by an
        // instance that crashed.
        NoInstance,
        // The instance took the arguments, or is busy and reads them later.
        Taken,
        // An instance was there but went away without taking them (it was ending).
        Lost,
        // Something at the path that is not ours to use or replace.
        Unusable,
    };

    // Hands the arguments to the instance listening at the path and waits up
    // to the time-out for its answer. The lock, when given, is released as
    // soon as an instance is known to listen: the rest does not need it.
    static HandOverOutcome HandOver(const QString &socketPath, const HandOverRequest &handOver, int timeoutMs = 3000,
                                    StartLock *lock = nullptr);

    // The decision of one start, made under the start lock.
    struct Claim
    {
        enum class Outcome {
            HandedOver, // another instance has the arguments: end now
            Listening,  // this is the instance; `instance` listens
            Alone,      // no socket could be used: run without the check (`problem` says why)
            Lost,       // the running instance kept going away: give up (`problem` says why)
        };
        Outcome outcome = Outcome::Alone;
        std::unique_ptr<SingleInstance> instance;
        QString problem;
    };
    static Claim ClaimInstance(const QString &socketPath, const HandOverRequest &handOver, int timeoutMs = 3000);

    // Listens at the path, replacing a stale socket. False when it cannot.
    // The caller holds the start lock.
    bool listen(const QString &socketPath);

    // How long a connected peer may take to send its whole frame.
    void setReadTimeout(int ms) noexcept { readTimeoutMs = ms; }

Q_SIGNALS:
    // From the event loop, once per well-formed frame, in the order they completed.
    void handOverReceived(const HandOverRequest &handOver);

private:
    void acceptConnections();
    void serve(QLocalSocket *socket);

    QLocalServer *server = nullptr;
    int readTimeoutMs = 2000;
};
