// SPDX-License-Identifier: GPL-3.0-or-later

#include "latenessprobe.h"

#include <QEventLoop>

#include <algorithm>

namespace bench {

namespace {
constexpr int IntervalMs = 10;
}

LatenessProbe::LatenessProbe()
{
    // Qt's default coarse timer may be off by 5 %, which would count as lateness.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(IntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        const Clock::time_point now = Clock::now();
        // A tick 37 ms after the previous one counts as 27 ms late; an early one counts as 0.
        late.push_back(std::max(0.0, seconds(now - last) * 1000.0 - IntervalMs));
        last = now;
    });
}

void LatenessProbe::start()
{
    late.clear();
    // The first tick is measured from here.
    last = Clock::now();
    timer.start();
}

void LatenessProbe::stop()
{
    timer.stop();
}

double LatenessProbe::ownShare(double secondsToMeasure)
{
    LatenessProbe probe;
    probe.start();
    const double before = threadCpuSeconds();
    const Clock::time_point start = Clock::now();
    runEventLoopFor(secondsToMeasure);
    // Divides by the time that really passed, since the loop may run longer than asked.
    const double share = (threadCpuSeconds() - before) / seconds(Clock::now() - start);
    probe.stop();
    return share;
}

void runEventLoopFor(double secondsToRun)
{
    QEventLoop loop;
    QTimer::singleShot(int(secondsToRun * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
