// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

// Runs work on the user-interface thread and waits until it is done.
//
// Called on the user-interface thread itself, the work runs at once. From
// another thread the work is queued to the user-interface thread; the caller
// waits in short slices and gives up as soon as the main window has begun to
// close (CloseUiThreadCalls), provided the work has not started by then. So a
// worker that is still breaking off a transfer can never hang the program's
// end. Returns true when the work ran.
bool RunOnUiThread(const std::function<void()> &work);

// Queues work to the user-interface thread without waiting for it (for
// display updates that must not hold the caller back). False, and nothing
// queued, once the main window has begun to close.
bool PostToUiThread(std::function<void()> work);

// From now on RunOnUiThread returns false at once instead of waiting.
void CloseUiThreadCalls();
// Opens them again (for a new main window in tests).
void OpenUiThreadCalls();
bool UiThreadCallsClosed();

// True on the thread that runs the application's event loop.
bool OnUiThread();

// Callers on other threads that wait for their work to run at this moment.
int UiThreadCallsWaiting();
