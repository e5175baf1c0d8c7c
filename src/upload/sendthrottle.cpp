// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/sendthrottle.h"

#include "core/definitions.h"

#include <algorithm>
#include <thread>

namespace {

constexpr double BurstSeconds = 0.050;
constexpr auto LongestSleep = std::chrono::milliseconds(20);

} // namespace

SendThrottle::SendThrottle(Environment e) : environment(std::move(e)) {}

// Bytes per second for the cap in force; 0 for none.
double SendThrottle::currentRate() const noexcept
{
    const int32_t baud = environment.cap ? environment.cap() : MaxBaud.load(std::memory_order_relaxed);
    return baud > 0 ? double(baud) * 1024.0 / 8.0 : 0.0;
}

void SendThrottle::sleep(Clock::duration duration) const
{
    if (environment.sleep)
        environment.sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

void SendThrottle::restart() noexcept
{
    tokens = 0;
    lastRate = 0;
}

void SendThrottle::refill(double rate, Clock::time_point now) noexcept
{
    if (lastRate <= 0) {
        // The cap has just come into force: start from an empty bucket.
        tokens = 0;
    } else {
        tokens += std::chrono::duration<double>(now - lastRefill).count() * rate;
    }
    tokens = std::min(tokens, rate * BurstSeconds);
    lastRefill = now;
    lastRate = rate;
}

size_t SendThrottle::admit(size_t wanted, const std::function<bool()> &stop)
{
    double rate = currentRate();
    if (rate <= 0 || wanted == 0) {
        lastRate = 0;
        return wanted;
    }
    for (;;) {
        refill(rate, now());
        // Wait for half a burst (or the whole block when it is smaller), so
        // that a slice slept too long still fills the bucket instead of
        // spilling over it.
        const double needed = std::max(1.0, std::min(double(wanted), rate * BurstSeconds / 2));
        if (tokens >= needed)
            break;
        if (stop && stop())
            return 0;
        const auto wait = std::chrono::duration<double>((needed - tokens) / rate);
        this->sleep(std::min<Clock::duration>(
            std::chrono::duration_cast<Clock::duration>(wait) + std::chrono::microseconds(100), LongestSleep));
        rate = currentRate();
        if (rate <= 0) {
            lastRate = 0;
            return wanted;
        }
    }
    const size_t admitted = std::min(wanted, size_t(tokens));
    tokens -= double(admitted);
    return std::max<size_t>(admitted, 1);
}
