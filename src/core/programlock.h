// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <mutex>

// A program-wide re-entrant lock. It can only be taken through LockHold, so
// every take is matched by a release on every path out of the guarded stretch.
class ProgramLock
{
public:
    ProgramLock() = default;
    ProgramLock(const ProgramLock &) = delete;
    ProgramLock &operator=(const ProgramLock &) = delete;

private:
    friend class LockHold;
    std::recursive_mutex mutex;
};

// Taken on any thread; released on the thread that took it.
class LockHold
{
public:
    explicit LockHold(ProgramLock &lock) : held(lock.mutex) { held.lock(); }
    // Takes the lock only when no other thread holds it (a try may also fail
    // without cause); owns() tells whether it did.
    LockHold(ProgramLock &lock, std::try_to_lock_t) : held(lock.mutex), owning(held.try_lock()) {}
    ~LockHold()
    {
        if (owning)
            held.unlock();
    }
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;

    bool owns() const noexcept { return owning; }

private:
    std::recursive_mutex &held;
    const bool owning = true;
};
