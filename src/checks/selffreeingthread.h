// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QThread>

#include <atomic>

// A background thread that nobody waits for: started once, it frees itself
// on the thread that created it after its body has ended.
class SelfFreeingThread : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfFreeingThread)

public:
    // Starts the body; the object deletes itself once the body has returned.
    void startDetached();

    // True once the body has returned; everything it did is then visible.
    bool bodyHasEnded() const noexcept { return bodyEnded.load(std::memory_order_acquire); }

protected:
    SelfFreeingThread() = default;

    virtual void body() = 0;

private:
    void run() final;

    // Everything the body did happens before the object is destroyed. Qt
    // orders the two already, out of sight of a thread sanitizer; reading
    // this flag before the deletion says it where the sanitizer can see it.
    std::atomic<bool> bodyEnded{false};
};
