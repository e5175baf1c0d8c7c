// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// How long the exchanges with the service may take, and how long the program
// waits between attempts. Plain values, read on any thread.
struct TransferLimits
{
    using Waits = std::vector<std::chrono::milliseconds>;

    // To make a connection.
    std::chrono::milliseconds Connect{std::chrono::seconds(30)};
    // Not a byte moving while a body goes out or an answer comes in.
    std::chrono::milliseconds Stall{std::chrono::seconds(60)};
    // For the upload's answer once the service has taken the whole file: the
    // service may take its time to store a large one.
    std::chrono::milliseconds AnswerWait{std::chrono::minutes(5)};
    // Each small answer as a whole, however slowly it drips: the login and
    // the result page from the request on, the upload's answer from its
    // first byte on.
    std::chrono::milliseconds AnswerDeadline{std::chrono::minutes(2)};
    // A result page that cannot be read is asked for again for at least
    // this long (and at least as often as the retries allow).
    std::chrono::milliseconds ResultPageSpan{std::chrono::minutes(5)};
    // The waits before the retries; none: the standard ones.
    std::optional<Waits> RetryWaits;
    // While the service cannot be reached, the window's worker waits before
    // it tries again, longer each time in a row; the last wait repeats.
    Waits OutageWaits{std::chrono::seconds(5),  std::chrono::seconds(10),  std::chrono::seconds(20),
                      std::chrono::seconds(40), std::chrono::seconds(80),  std::chrono::seconds(160),
                      std::chrono::seconds(180)};

    // The defaults; for tests, with what PARCELO_UPLOADER_TEST_TIMES sets
    // (read once): "connect=2000,stall=1500,answer=4000,deadline=3000,
    // pages=3000,waits=100/200,outage=100/200" in milliseconds, any of them
    // left out.
    static const TransferLimits &InForce();
    // The same from a text in that form; what cannot be read keeps its default.
    static TransferLimits FromText(const QString &text);
};
