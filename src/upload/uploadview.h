// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/historyplace.h"

#include <cstdint>
#include <functional>

class QString;

// The upload worker's view of the main window. The worker never touches a
// widget: what it shows and changes there goes through this interface.
class IUploadView
{
public:
    virtual ~IUploadView() = default;

    // User-interface thread only; the worker runs these as UI-thread calls.

    // A warning box with the single button OK, then the queue view repainted.
    virtual void ShowWarning(const QString &text) = 0;
    // The settings dialog filled with the settings, copied back on OK; true for OK.
    virtual bool AskForSettings() = 0;
    // The history row of the upload that has just ended, stored already
    // (StoreHistoryRow) at `place`; reason: why it failed (kept with this
    // run's row, never stored), empty unless it did.
    virtual void AppendHistoryRow(const THistoryRow &row, const QString &reason, const HistoryFilePlace &place) = 0;
    // Removes queue row 1 when it still holds the file that was sent.
    virtual void RemoveHeadRow(const QString &path) = 0;
    // Moves queue row 1 to the end of the queue when it still holds the file
    // the user skipped.
    virtual void RequeueHeadRow(const QString &path) = 0;
    // Several uploads at once. The file of the first row no upload has
    // taken yet, now taken (its row stays busy until it is let go, removed
    // or requeued); empty when there is none, or that row waits for the
    // service's size limit.
    virtual QString ClaimNextRow() = 0;
    // The taken file's row leaves the queue / goes to its end / stays where
    // it is and is no longer taken.
    virtual void RemoveClaimedRow(const QString &path) = 0;
    virtual void RequeueClaimedRow(const QString &path) = 0;
    virtual void ReleaseClaimedRow(const QString &path) = 0;
    // The switch-off countdown, when a switch-off after the transfer was asked for.
    virtual void OfferShutdown() = 0;
    // Panel 0: "Připojen" or "Odpojen".
    virtual void ShowConnected(bool connected) = 0;
    // The idle texts of panels 1 to 3.
    virtual void ResetStatusTexts() = 0;
    // The worker has turned sending off: the marking of row 1 goes.
    virtual void SendingSwitchedOff() = 0;

    // The worker's thread, before the file may leave the queue: puts the
    // row into the stored history, waiting while another run appends to it
    // (giveUp says when to stop waiting). Where it went; no file when it
    // could not go in now: it is kept and goes with a later row, at the
    // latest at the close.
    virtual HistoryFilePlace StoreHistoryRow(const THistoryRow &row, const std::function<bool()> &giveUp) = 0;

    // The worker's thread, with QueueLock held: the file of queue row 1,
    // empty when the queue is empty, the window has gone, or the file waits
    // for the service's size limit.
    virtual QString HeadRowPath() const = 0;

    // The worker's thread; they return at once and never wait for the
    // user-interface thread.

    // The transfer's counts have changed; phaseEnded when a phase has just ended.
    virtual void ProgressChanged(bool phaseEnded) = 0;
    // ShutdownAfter was cleared: the check mark follows.
    virtual void ShutdownRequestCleared() = 0;
    // The worker waits before it tries again: the whole seconds left (a
    // started one counted), the retry to come and how many are allowed, and
    // whether the last try could not reach the service.
    virtual void RetryWaitShown(int secondsLeft, int retry, int retries, bool unreached) = 0;
    // The service cannot be reached: the worker waits before it tries again,
    // the whole seconds left and the moment of the next try (milliseconds
    // since the epoch).
    virtual void OutageWaitShown(int secondsLeft, int64_t nextTryMs) = 0;
    // The worker waits for the desktop to report the network back.
    virtual void NetworkWaitShown() = 0;
    // The service has the whole file and the worker waits for its answer.
    virtual void AnswerWaitShown() = 0;
    // The worker waits before it asks for the result page once more: the
    // whole seconds left (a started one counted).
    virtual void ResultPageWaitShown(int secondsLeft) = 0;
    // The wait is over: the next attempt begins, or the worker was stopped.
    virtual void WaitEnded() = 0;

    // What the desktop hears of the sending (notifications, the tray, the
    // launcher): the worker's thread, returning at once like the two above.
    enum class FileEnd {
        Sent,      // with its address
        Failed,    // for good, after its retries: it leaves the queue and is not sent again
        Stopped,   // broken off by the user; it stays in the queue
        SentAgain, // this attempt failed; the file goes out once more after a wait
        Skipped,   // broken off by the user's skip; it goes to the end of the queue
    };
    // The file of queue row 1 is about to go out (at each attempt).
    virtual void FileStarting(const QString &path, int64_t size) = 0;
    virtual void FileEnded(const QString &path, const QString &url, FileEnd end, int64_t size) = 0;
    // The service refused the login name and password.
    virtual void LoginRefused() = 0;
    // Sending is on and the queue has run empty, with at least one file
    // finished with since it was last found empty.
    virtual void QueueSent() = 0;
};
