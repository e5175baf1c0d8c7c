// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

class IWorkEvents;

// How long the background checks wait for the distribution server, and how
// much of an answer they read: a slow, broken or hostile server must never
// hold a thread for long or fill the memory.
struct BackgroundLimits
{
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds total{6000};
    qsizetype bodyCap = 256 * 1024;
};

// One GET of a file on the distribution host with a client of its own (no
// proxy, no speed cap, no login). The body of a successful answer, or
// nothing for any failure: no connection, a time-out, an error status, a
// redirect, a body over the cap, a break-off that the events asked for.
std::optional<QByteArray> FetchDistributionFile(const QString &host, const QString &path,
                                                const BackgroundLimits &limits, IWorkEvents *events = nullptr);
