// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "upload/failure.h"

#include <chrono>
#include <functional>
#include <vector>

// When an exchange that failed is tried again, and after how long. A
// failure a later attempt can cure (no connection, a dropped one, a
// time-out, 408, 429 or a 5xx, an upload taken in without a redirect) is
// retried up to the number of retries set; anything else (a refused login,
// a file that cannot be read, another 4xx, a stop) ends at once.
//
// A plain value: any thread.
class RetryPolicy
{
public:
    using Schedule = std::vector<std::chrono::milliseconds>;

    static constexpr int DefaultRetries = DefaultTransferRetries;
    static constexpr int MostRetries = MostTransferRetries;
    // A Retry-After asking for more is cut to this.
    static constexpr std::chrono::seconds LongestRetryAfter{600};

    // 2 s, 10 s, 30 s, then 60 s before every further retry.
    static Schedule StandardSchedule();

    // retries: how many attempts may follow the first; schedule: the waits
    // before the first, second, ... retry, its last one repeating.
    explicit RetryPolicy(int retries = DefaultRetries, Schedule schedule = StandardSchedule());

    int retries() const noexcept { return Retries; }

    // Whether another attempt could cure the failure.
    static bool MayPass(const Failure &failure);
    // Whether asking for the result page again could: the failures that may
    // pass, of the page itself.
    static bool ResultPageMayPass(const Failure &failure);

    // The wait before retry number `retry` (from 1) after the failure: the
    // schedule's, or what a 429's or 503's Retry-After asked for, up to
    // LongestRetryAfter.
    std::chrono::milliseconds waitBefore(int retry, const Failure &last) const;

    // The value of [transfer] retries= as the program uses it: 0 to 20, the
    // default for anything else.
    static int FromSetting(long long value) noexcept;

private:
    int Retries;
    Schedule Waits;
};

// What the one who retries does between attempts. The waits end early when
// the exchange is to be broken off (sending switched off, the program ending).
class IRetryWaits
{
public:
    virtual ~IRetryWaits() = default;

    // Whether the desktop reports the network as gone.
    virtual bool NetworkGone() const = 0;
    // Waits until the desktop reports the network back; false when broken
    // off first.
    virtual bool WaitForNetwork() = 0;
    // Waits before retry `retry` of `retries`, showing how long is left and
    // whether the service could not be reached (`after` is the failure that
    // came before); false when broken off first.
    virtual bool WaitBeforeRetry(std::chrono::milliseconds wait, int retry, int retries, const Failure &after) = 0;
    // Waits before the result page is asked for once more, showing how long
    // is left; false when broken off first.
    virtual bool WaitBeforeResultPage(std::chrono::milliseconds wait) = 0;
};

struct RetriedRun
{
    Failure failure;           // of the last attempt; None when it succeeded
    int attempts = 0;          // attempts made
    int retriesUsed = 0;       // counted retries among them
    bool waitBrokenOff = false; // a wait was broken off before the next attempt
    bool unreached = false;    // ended because the service could not be reached (see RetryStart)
};

// How a run begins: with the retries an earlier run of the same exchange
// used already, and whether an attempt that cannot reach the service ends
// the run at once, uncounted, for the caller to wait the outage out.
struct RetryStart
{
    int retriesUsed = 0;
    bool unreachedEnds = false;
};

// Runs the attempt until it succeeds, fails in a way no retry cures, or the
// retries are spent. While the network is reported gone, no attempt is made
// and a failed one does not count: the run waits for the network instead.
RetriedRun RunWithRetries(const RetryPolicy &policy, IRetryWaits &waits, const std::function<Failure()> &attempt,
                          RetryStart start = {});
