// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

// The sending-speed cap: a token bucket asked before every block of a request
// body. It reads the cap (MaxBaud: units of 1,024 bits per second, 0 or less:
// no cap) at every block, so a changed cap applies to the running transfer at
// once. With no cap it never sleeps; with one it sleeps in slices of at most
// 20 ms and lets at most 50 ms of the current rate go out in one burst.
class SendThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    // Where the throttle takes the time, its sleep and the cap from. Each
    // part left empty is the real one: the steady clock, a sleep of the
    // thread, MaxBaud.
    struct Environment
    {
        std::function<Clock::time_point()> now;
        std::function<void(Clock::duration)> sleep;
        std::function<int32_t()> cap;
    };

    SendThrottle() = default;
    explicit SendThrottle(Environment environment);

    // Starts a new body: the bucket is empty.
    void restart() noexcept;

    // How many of the wanted bytes may go out now (at least 1 when wanted is
    // not 0), after sleeping as long as the cap needs; 0 when stop() turned
    // true while it slept.
    size_t admit(size_t wanted, const std::function<bool()> &stop);

private:
    double currentRate() const noexcept;
    Clock::time_point now() const { return environment.now ? environment.now() : Clock::now(); }
    void sleep(Clock::duration duration) const;
    void refill(double rate, Clock::time_point now) noexcept;

    Environment environment;
    double tokens = 0;
    double lastRate = 0;
    Clock::time_point lastRefill{};
};
