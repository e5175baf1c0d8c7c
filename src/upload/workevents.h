// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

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
};
