// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/selffreeingthread.h"

void SelfFreeingThread::startDetached()
{
    // Runs on the thread that owns the object, after the body has returned.
    connect(this, &QThread::finished, this, [this] {
        if (bodyHasEnded())
            deleteLater();
    });
    start();
}

void SelfFreeingThread::run()
{
    body();
    bodyEnded.store(true, std::memory_order_release);
}
