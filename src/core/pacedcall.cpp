// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/pacedcall.h"

#include <QTimer>

// Paces a function with one single-shot timer: a request runs it at once when the interval has
// passed, otherwise the timer runs it for the time that remains.
PacedCall::PacedCall(int interval, std::function<void()> work, QObject *parent)
    : QObject(parent), intervalMs(interval), call(std::move(work)), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &PacedCall::fire);
}

void PacedCall::request()
{
    if (timer->isActive())
        return;
    const qint64 since = sinceLast.isValid() ? sinceLast.elapsed() : intervalMs;
    if (since >= intervalMs)
        fire();
    else
        timer->start(int(intervalMs - since));
}

bool PacedCall::pending() const
{
    return timer->isActive();
}

void PacedCall::fire()
{
    // Restarted before the call, so a request made from within it waits for the timer instead of
    // recursing.
    sinceLast.start();
    call();
}
