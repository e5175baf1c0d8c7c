// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

// What the HTTP client reports while it moves a body, and how it learns that
// the transfer is to be broken off. Called on the thread that runs the
// request, from inside the client's work: keep every call short.
class IWorkEvents
{
public:
    enum class Direction { Send, Receive };

    virtual ~IWorkEvents() = default;

    // A phase has moved its first bytes; countToMove is the size announced for
    // it (0 when the answer gave none).
    virtual void WorkBegin(Direction direction, int64_t countToMove) = 0;
    // The phase's count has changed; countSoFar is at least 1.
    virtual void WorkProgress(Direction direction, int64_t countSoFar) = 0;
    // The phase is complete or its request has ended.
    virtual void WorkEnd(Direction direction) = 0;
    // Asked many times a second, also while nothing moves; true ends the
    // request under way as broken off.
    virtual bool BreakOffRequested() const = 0;
    // The peer has taken the whole body of the request and its answer is
    // awaited (true); the answer has begun or the request has ended (false).
    virtual void AnswerAwaited(bool /*awaited*/) {}
    // The speed cap's sleep between two steps of a body: until the time,
    // or sooner when woken. False when the request is to be broken off. By
    // default it looks at BreakOffRequested every 20 ms; a caller that can
    // wake its sleep when it asks for the break-off sleeps without looking.
    virtual bool PauseSending(std::chrono::steady_clock::time_point until)
    {
        while (!BreakOffRequested()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until)
                return true;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                until - now, std::chrono::milliseconds(20)));
        }
        return false;
    }
};
