// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "benchsupport.h"

#include <QTimer>

#include <vector>

namespace bench {

// How late each tick of a 10 ms timer on the thread that owns it comes: the
// user-interface thread's lateness while something else keeps it busy.
class LatenessProbe
{
public:
    LatenessProbe();

    void start();
    void stop();

    // Milliseconds each tick came after its due time, since start().
    const std::vector<double> &lateMs() const noexcept { return late; }

    // Processor share of one core that the probe itself costs on an idle
    // event loop, measured over that many seconds.
    static double ownShare(double secondsToMeasure);

private:
    QTimer timer;
    Clock::time_point last;
    std::vector<double> late;
};

// Runs the calling thread's event loop for that long.
void runEventLoopFor(double secondsToRun);

} // namespace bench
