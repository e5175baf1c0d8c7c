// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

// The sending-speed cap, asked before every block of a request body. Under
// a cap (MaxBaud: units of 1,024 bits per second, 0 or less: none) the body
// goes out in steps on a fixed grid, each step the cap's bytes for its part
// of the grid: a whole number of steps in every 2 s (at most 16, so about
// 1/8 s each, and none smaller than 16 KiB, nor longer than 1 s), so that
// the rate holds over any 2 s counted from the start and the sender wakes a
// few times a second, not for every small block. Between steps it sleeps.
// The cap is read at every step, so a changed cap applies from the next
// step on; with no cap it never sleeps. Bodies one after another go on on
// the same grid, so that small files hold the cap as one big file does.
// One thread at a time.
class SendThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    // Sleeps until the time; may come back sooner when woken (the cap is
    // then read again and the wait goes on). False when the sending is to
    // be broken off.
    using Pause = std::function<bool(Clock::time_point until)>;

    // Where the throttle takes the time, its sleep and the cap from. Each
    // part left empty is the real one: the steady clock, a sleep of the
    // thread (when admit is given no pause), MaxBaud.
    struct Environment
    {
        std::function<Clock::time_point()> now;
        Pause pause;
        std::function<int32_t()> cap;
    };

    // The smallest step, and the span in which the steps are whole.
    static constexpr size_t SmallestStep = 16 * 1024;
    static constexpr std::chrono::seconds Span{2};
    static constexpr int MostStepsPerSpan = 16;

    SendThrottle() = default;
    explicit SendThrottle(Environment environment);

    // Where the cap comes from from now on (MaxBaud when empty).
    void setCap(std::function<int32_t()> cap) { environment.cap = std::move(cap); }

    // How many of the wanted bytes may go out now (at least 1 when wanted is
    // not 0), after sleeping until the next step where the last one is used
    // up; 0 when the pause said to break off.
    size_t admit(size_t wanted, const Pause &pause = {});

    // The steps in a span under a cap of that many bytes per second, and
    // the length of one.
    static int StepsPerSpan(double bytesPerSecond) noexcept;
    static Clock::duration StepTime(double bytesPerSecond) noexcept;

private:
    double currentRate() const noexcept;
    // No cap in force: the next cap starts a grid of its own.
    void leaveCap() noexcept;
    Clock::time_point now() const { return environment.now ? environment.now() : Clock::now(); }
    bool pauseUntil(Clock::time_point until, const Pause &pause) const;
    Clock::time_point stepAt(int64_t index) const noexcept;

    Environment environment;
    bool stepping = false; // a step has begun under the cap in force
    double stepRate = 0;   // bytes per second of the step under way
    double allowance = 0;  // bytes left of the step under way
    // The grid: steps at anchor + index × Span / stepsPerSpan, so that each
    // span holds its whole steps exactly.
    Clock::time_point anchor{};
    int64_t index = 0;
    int stepsPerSpan = 0;
};
