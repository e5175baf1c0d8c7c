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

class LockHold
{
public:
    explicit LockHold(ProgramLock &lock) : held(lock.mutex) { held.lock(); }
    ~LockHold() { held.unlock(); }
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;

private:
    std::recursive_mutex &held;
};
