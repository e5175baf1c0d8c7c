// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/transferlimits.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class INetworkReachability;

// How a run is set up: main.cpp fills it from the process; tests and
// benchmarks from their own set-up. Plain values: any thread.
struct SessionSetup
{
    // The process's arguments as it got them (its own path first), and the
    // arguments left after the toolkit's options.
    QStringList ProcessArguments;
    QStringList Arguments;
    // The upload worker: the service host it talks to (ApiHost() when
    // empty), or none at all for a run that must not send.
    QString ServiceHost;
    bool UploadWorker = true;
    // What the worker hears of the network (the desktop's word when none is
    // given) and the waits before its retries (the standard ones when none).
    std::shared_ptr<const INetworkReachability> Network;
    std::optional<std::vector<std::chrono::milliseconds>> RetryWaits;
    // How long its exchanges may take; the ones in force when none.
    std::optional<TransferLimits> Limits;
    // Uploads the worker keeps going at once. The window does not show
    // several yet, so it sends one at a time whatever [transfer] parallel=
    // says; tests set more.
    int UploadLanes = 1;
};
