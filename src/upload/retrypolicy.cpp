// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/retrypolicy.h"

#include <algorithm>
#include <utility>

using std::chrono::milliseconds;
using std::chrono::seconds;

RetryPolicy::Schedule RetryPolicy::StandardSchedule()
{
    return {seconds(2), seconds(10), seconds(30), seconds(60)};
}

RetryPolicy::RetryPolicy(int retries, Schedule schedule) : Retries(std::max(retries, 0)), Waits(std::move(schedule)) {}

namespace {

// No connection, a dropped one, a time-out, or an answer that says "later".
bool mayPassLater(const Failure &failure)
{
    switch (failure.kind) {
    case FailureKind::ConnectionRefused:
    case FailureKind::HostNotFound:
    case FailureKind::CannotConnect:
    case FailureKind::ConnectionLost:
    case FailureKind::TimedOut:
        return true;
    case FailureKind::ErrorStatus:
        return failure.status == 408 || failure.status == 429 || (failure.status >= 500 && failure.status <= 599);
    default:
        return false;
    }
}

} // namespace

bool RetryPolicy::MayPass(const Failure &failure)
{
    // The service has the file once its result page was asked for: sending
    // it again would store it twice.
    if (failure.resultPage)
        return false;
    return failure.kind == FailureKind::NoRedirect || mayPassLater(failure);
}

bool RetryPolicy::ResultPageMayPass(const Failure &failure)
{
    return mayPassLater(failure);
}

milliseconds RetryPolicy::waitBefore(int retry, const Failure &last) const
{
    if (last.retryAfter > seconds(0) && (last.status == 429 || last.status == 503))
        return std::min(last.retryAfter, LongestRetryAfter);
    if (Waits.empty())
        return milliseconds(0);
    const size_t at = size_t(std::clamp(retry - 1, 0, int(Waits.size()) - 1));
    return Waits[at];
}

int RetryPolicy::FromSetting(long long value) noexcept
{
    return value >= 0 && value <= MostRetries ? int(value) : DefaultRetries;
}

RetriedRun RunWithRetries(const RetryPolicy &policy, IRetryWaits &waits, const std::function<Failure()> &attempt,
                          RetryStart start)
{
    RetriedRun run;
    run.retriesUsed = start.retriesUsed;
    for (;;) {
        if (waits.NetworkGone() && !waits.WaitForNetwork()) {
            run.waitBrokenOff = true;
            return run;
        }
        ++run.attempts;
        run.failure = attempt();
        if (!run.failure || !RetryPolicy::MayPass(run.failure))
            return run;
        // Failed because the network went: that attempt does not count.
        if (waits.NetworkGone())
            continue;
        // Nor does one that never reached the service, where its caller
        // waits for the service.
        if (start.unreachedEnds && Unreached(run.failure)) {
            run.unreached = true;
            return run;
        }
        if (run.retriesUsed >= policy.retries())
            return run;
        ++run.retriesUsed;
        if (!waits.WaitBeforeRetry(policy.waitBefore(run.retriesUsed, run.failure), run.retriesUsed,
                                   policy.retries(), run.failure)) {
            run.waitBrokenOff = true;
            return run;
        }
    }
}
