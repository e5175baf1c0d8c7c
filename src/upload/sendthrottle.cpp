// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/sendthrottle.h"

#include "core/definitions.h"

#include <algorithm>
#include <cmath>
#include <thread>

SendThrottle::SendThrottle(Environment e) : environment(std::move(e)) {}

// Bytes per second for the cap in force; 0 for none.
double SendThrottle::currentRate() const noexcept
{
    const int32_t baud = environment.cap ? environment.cap() : MaxBaud.load(std::memory_order_relaxed);
    return baud > 0 ? double(baud) * 1024.0 / 8.0 : 0.0;
}

int SendThrottle::StepsPerSpan(double bytesPerSecond) noexcept
{
    const double span = std::chrono::duration<double>(Span).count();
    // As many whole steps in the span as steps of the smallest size fill,
    // one a second at least.
    const double fitting = std::floor(span * bytesPerSecond / double(SmallestStep));
    return int(std::clamp(fitting, span, double(MostStepsPerSpan)));
}

SendThrottle::Clock::duration SendThrottle::StepTime(double bytesPerSecond) noexcept
{
    return Clock::duration(std::chrono::duration_cast<Clock::duration>(Span).count() / StepsPerSpan(bytesPerSecond));
}

SendThrottle::Clock::time_point SendThrottle::stepAt(int64_t step) const noexcept
{
    const auto span = std::chrono::duration_cast<Clock::duration>(Span).count();
    return anchor + Clock::duration(span * step / stepsPerSpan);
}

void SendThrottle::leaveCap() noexcept
{
    stepping = false;
    allowance = 0;
}

bool SendThrottle::pauseUntil(Clock::time_point until, const Pause &pause) const
{
    if (pause)
        return pause(until);
    if (environment.pause)
        return environment.pause(until);
    std::this_thread::sleep_until(until);
    return true;
}

size_t SendThrottle::admit(size_t wanted, const Pause &pause)
{
    if (wanted == 0)
        return 0;
    double rate = currentRate();
    for (;;) {
        if (rate <= 0) {
            leaveCap();
            return wanted;
        }
        if (stepping && rate != stepRate) {
            // What is left of the step stands for the same time at the new
            // rate; the grid of the new rate begins with the next step.
            allowance *= rate / stepRate;
            stepRate = rate;
            anchor = stepAt(index);
            index = 0;
            stepsPerSpan = StepsPerSpan(rate);
        }
        if (allowance >= 1)
            break;
        const Clock::time_point at = now();
        if (!stepping) {
            // The cap has just come into force: the first step goes out at
            // once.
            stepping = true;
            stepRate = rate;
            stepsPerSpan = StepsPerSpan(rate);
            anchor = at;
            index = 0;
        }
        const Clock::time_point due = stepAt(index);
        if (at < due) {
            if (!pauseUntil(due, pause))
                return 0;
            rate = currentRate();
            continue;
        }
        // A sender that fell behind by more than a step (a peer that read
        // nothing for a while) starts the grid anew rather than catch up in
        // one burst.
        if (at - due > stepAt(index + 1) - due) {
            anchor = at;
            index = 0;
        }
        ++index;
        allowance += rate * std::chrono::duration<double>(stepAt(index) - stepAt(index - 1)).count();
    }
    const size_t admitted = std::min(wanted, size_t(allowance));
    allowance -= double(admitted);
    return admitted;
}
