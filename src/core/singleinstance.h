// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/handover.h"
#include "core/instancelock.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class HandOverInbox;
class QLocalServer;
class QLocalSocket;

// One running program per program folder. The start that takes the
// folder's lock (core/instancelock.h) is the running program: it listens on
// a socket in a folder it makes for itself, which only this user can enter,
// and records the socket in the lock file. A later start finds the socket
// there, whatever its environment or its spelling of the folder, checks that
// the peer is the lock's holder (this user, the recorded process; under
// Flatpak, where each instance has process ids of its own, this user's
// socket in the app's shared runtime folder), hands its command line over
// and ends. It never runs beside a holder it cannot reach.
//
// An instance serves its connections on the thread it lives on, the
// user-interface thread; the static calls of a later start may run on any
// thread, and wait.
class SingleInstance;

// How long a later start tries, in milliseconds.
struct HandOverTiming
{
    int ReachMs = 3000;   // to reach the holder of the lock
    int AnswerMs = 30000; // for its answer once the command line is sent
    int EndingMs = 10000; // for a program that is ending to let go of the lock
};

class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    ~SingleInstance() override;

    // The decision of one start.
    struct Claim
    {
        enum class Outcome {
            HandedOver, // the running program has the command line: end with status 0
            Listening,  // this is the running program; `instance` listens
            Alone,      // this is the running program, but no later start can reach it (`problem`)
            Unreachable, // another program holds the folder and does not take the command line: end with 1
            Unlockable,  // the folder's lock file cannot be used: end with 1
        };
        Outcome outcome = Outcome::Unreachable;
        std::unique_ptr<SingleInstance> instance;
        QString problem;
    };
    static Claim ClaimInstance(const QString &programFolder, const HandOverRequest &handOver,
                               HandOverTiming timing = {});

    enum class HandOverOutcome {
        Taken,       // the running program has it where a close cannot lose it
        Ending,      // the running program is ending and takes nothing more
        NoAnswer,    // it took the connection but did not answer in time
        Unreachable, // nobody, or not the holder, listens at the recorded socket
    };
    // Hands the command line to the holder the record names.
    static HandOverOutcome HandOver(const InstanceLock::Record &holder, const HandOverRequest &handOver, int answerMs);
    // Hands an encoded frame (HandOverFrame) to the holder the record names.
    static HandOverOutcome SendFrame(const InstanceLock::Record &holder, const QByteArray &frame, int answerMs);
    // For a start that cannot run a window of its own (no display): hands the
    // command line to the program that holds the folder and has recorded
    // where it listens, without taking the folder or writing anything in
    // it. True once the holder has it.
    static bool HandOverToHolder(const QString &programFolder, const HandOverRequest &handOver,
                                 HandOverTiming timing = {});

    // The socket the holder of the folder's lock records; empty while there
    // is no whole record.
    static QString RecordedSocket(const QString &programFolder);

    // Where a received command line or history rows go. What a frame carries
    // is acknowledged to its sender only once it is kept there, and refused
    // while the inbox takes nothing.
    void setInbox(HandOverInbox *inbox) noexcept { this->inbox = inbox; }
    // How long a connected peer may fall silent before its whole frame is in.
    void setReadTimeout(int ms) noexcept { readTimeoutMs = ms; }
    // How long a connection may take for its whole frame, however it drips.
    void setConnectionDeadline(int ms) noexcept { connectionDeadlineMs = ms; }
    // At most this many connections at once, and this many of one process:
    // a flood of connections is closed as it comes, so it neither uses up
    // the program's descriptors nor keeps later starts out.
    static constexpr int MaxConnections = 64;
    static constexpr int MaxConnectionsOfOnePeer = 4;
    QString socketPath() const;

Q_SIGNALS:
    // A command line has been put in the inbox. Emitted from the socket's own
    // signal: the receiver only schedules what it does with it.
    void handOverReceived();
    // History rows have been put in the inbox; the same applies.
    void historyRowsReceived();
    // A connection has been dealt with and closed, whatever it brought.
    void connectionEnded();

private:
    explicit SingleInstance(InstanceLock lock);
    static Claim becomeInstance(InstanceLock lock);
    bool listen(QString &problem);
    void acceptConnections();
    void serve(QLocalSocket *socket);
    void take(QLocalSocket *socket, HandOverFrame::Kind kind, const QByteArray &payload);
    // Answers the sender: true when the inbox takes the frame and the sender
    // has the acknowledgement.
    bool acknowledge(QLocalSocket *socket);

    InstanceLock lock;
    QLocalServer *server = nullptr;
    QByteArray socketFolder;
    HandOverInbox *inbox = nullptr;
    int readTimeoutMs = 2000;
    int connectionDeadlineMs = 5000;
    // The connections open now, in all and by process; shared with the
    // sockets, which may outlive this object's members as it goes.
    struct Connections;
    std::shared_ptr<Connections> connections;
};
