// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/posixfile.h"

#include <QString>

#include <optional>
#include <sys/types.h>

// One running program per program folder, whatever the environment or the
// spelling of the folder's path: the program holds an exclusive lock on a
// file inside the folder (InstanceLockFileName) for the whole run. The file
// also records where the running program takes hand-overs (its process id
// and its socket), for later starts to find it from the folder itself.
//
// The file is this user's own, mode 0600; one that is not (another user's,
// writable by others, a link, not a plain file) is never used. Where the
// folder cannot take a file (read-only, no lock file in it), the folder
// itself is locked and nothing is recorded.
//
// Used by one thread at a time: the one that took it, or the one it was
// moved to.
class InstanceLock
{
public:
    enum class State {
        Held,          // this process holds the lock
        HeldElsewhere, // another process does
        NoFolder,      // the program folder cannot be made or opened; problem() says why
        Unusable,      // the lock file cannot be used; problem() says why
    };

    // Where the holder takes hand-overs.
    struct Record
    {
        pid_t Pid = 0;
        QString SocketPath;
    };

    // Opens the folder's lock file, creating folder and file as needed, and
    // takes the lock if no other process holds it.
    static InstanceLock Take(const QString &programFolder);

    InstanceLock() = default;
    InstanceLock(InstanceLock &&other) noexcept;
    // The lock held before is released, its record cleared first.
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    // Releases the lock; a record this process wrote is cleared first.
    ~InstanceLock();

    State state() const noexcept { return current; }
    QString problem() const { return why; }

    // Tries again to take a lock held elsewhere; true once this process holds it.
    bool tryTake();

    // The holder's record, when it has written a whole one.
    std::optional<Record> record() const;
    // The record in the folder's lock file, read without taking the lock.
    static std::optional<Record> Peek(const QString &programFolder);
    // Writes this process's record; false when the lock is not held or the
    // file cannot take it.
    bool writeRecord(const QString &socketPath);
    // Wipes this process's record, before its socket goes away.
    void clearRecord() noexcept;

private:
    FileDescriptor file;
    State current = State::Unusable;
    QString why;
    bool recorded = false;
};

// The lock file's name in the program folder.
inline constexpr char InstanceLockFileName[] = "instance.lock";
