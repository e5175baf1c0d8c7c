#include "core/uithreadcall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

std::atomic<bool> closed{false};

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

bool OnUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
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
    QMetaObject::invokeMethod(
        app,
        [state, job] {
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
        },
        Qt::QueuedConnection);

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
