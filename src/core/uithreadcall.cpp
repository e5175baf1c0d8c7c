// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/uithreadcall.h"

#include "core/handoffmark.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

std::atomic<bool> closed{false};
std::atomic<int> waiting{0};

// Counts a caller for as long as it waits.
class WaitingMark
{
public:
    WaitingMark() noexcept { ++waiting; }
    ~WaitingMark() { --waiting; }
    WaitingMark(const WaitingMark &) = delete;
    WaitingMark &operator=(const WaitingMark &) = delete;
};

struct CallState
{
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool started = false;
    bool done = false;
    bool cancelled = false;
};

} // namespace

void CloseUiThreadCalls()
{
    closed = true;
}

void OpenUiThreadCalls()
{
    closed = false;
}

bool UiThreadCallsClosed()
{
    return closed;
}

int UiThreadCallsWaiting()
{
    return waiting.load();
}

bool OnUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// One queued piece of work. The event is made on the sending thread and
// delivered, then deleted, on the user-interface thread.
class CallEvent final : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit CallEvent(std::function<void()> w) : QEvent(kind()), work(std::move(w)) {}
    std::function<void()> work;
};

// Receives the calls on the user-interface thread. Lives until the process ends.
class CallReceiver final : public QObject
{
public:
    bool event(QEvent *e) override
    {
        // Before the event is looked at: it was made on the sending thread.
        HandOffMark::Received();
        if (e->type() != CallEvent::kind())
            return QObject::event(e);
        static_cast<CallEvent *>(e)->work();
        return true;
    }
};

QObject *callReceiver(QCoreApplication *app)
{
    static QObject *receiver = [app] {
        auto *r = new CallReceiver;
        r->moveToThread(app->thread());
        return r;
    }();
    return receiver;
}

} // namespace

bool PostToUiThread(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || closed)
        return false;
    auto *call = new CallEvent(std::move(work));
    HandOffMark::Sent();
    QCoreApplication::postEvent(callReceiver(app), call);
    return true;
}

bool RunOnUiThread(const std::function<void()> &work)
{
    if (OnUiThread()) {
        work();
        return true;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || closed)
        return false;

    auto state = std::make_shared<CallState>();
    // The work is referenced, not copied: this thread waits until it has run
    // or has been cancelled before it started.
    const std::function<void()> *job = &work;
    PostToUiThread([state, job] {
        {
            std::lock_guard<std::mutex> hold(state->mutex);
            if (state->cancelled)
                return;
            state->started = true;
        }
        (*job)();
        {
            std::lock_guard<std::mutex> hold(state->mutex);
            state->done = true;
        }
        state->doneSignal.notify_all();
    });

    const WaitingMark mark;
    std::unique_lock<std::mutex> hold(state->mutex);
    for (;;) {
        if (state->doneSignal.wait_for(hold, std::chrono::milliseconds(20), [&] { return state->done; }))
            return true;
        if (closed && !state->started) {
            state->cancelled = true;
            return false;
        }
    }
}
