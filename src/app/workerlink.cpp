// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/workerlink.h"

#include "app/session.h"
#include "app/transferdisplay.h"
#include "core/definitions.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "upload/transferprogress.h"

// Passes the upload worker's calls on to the session, the display and the user prompt. Calls that
// act on the session or the display directly test the attached flag and the pointer first, and
// after detach they do nothing or give an empty answer. Notices instead go through post, which
// makes those tests only when the queued work runs. StoreHistoryRow stands apart: it uses its own
// function and neither the session nor the display.
WorkerLink::WorkerLink(Session &s, TransferDisplay &d, std::shared_ptr<TransferProgress> counts, HistoryStore stored)
    : session(&s), display(&d), progress(std::move(counts)), store(std::move(stored))
{
}

WorkerLink::~WorkerLink() = default;

void WorkerLink::detach()
{
    // Cleared together with both pointers, so notices still queued find the link detached when
    // their turn comes and are dropped.
    attached = false;
    session = nullptr;
    // The display may already be destroyed, in which case the QPointer reads null; otherwise it is
    // stopped while the link can still reach it.
    if (display)
        display->stop();
    display = nullptr;
}

void WorkerLink::ShowWarning(const QString &text)
{
    // The prompt is not reached through the session, so the flag alone decides here.
    if (attached)
        Prompt().ShowWarning(text);
}

bool WorkerLink::AskForSettings()
{
    // After detach the answer is false and no settings dialog is asked for.
    return attached && Prompt().EditSettings();
}

HistoryFilePlace WorkerLink::StoreHistoryRow(const THistoryRow &row, const std::function<bool()> &giveUp)
{
    // There is no test of attached: a file that finishes after the session has gone still gets its
    // row stored. An empty store function yields a default place.
    return store ? store(row, giveUp) : HistoryFilePlace{};
}

void WorkerLink::AppendHistoryRow(const THistoryRow &row, const QString &reason, const HistoryFilePlace &place)
{
    // The flag covers a detach, the QPointer a session destroyed without one.
    if (attached && session)
        session->workerAppendsHistoryRow(row, reason, place);
}

void WorkerLink::RemoveHeadRow(const QString &path)
{
    if (attached && session)
        session->workerRemovesHeadRow(path);
}

void WorkerLink::RequeueHeadRow(const QString &path)
{
    if (attached && session)
        session->workerRequeuesHeadRow(path);
}

QString WorkerLink::ClaimNextRow()
{
    // The answer is needed at once, so this is a direct call and not a posted one; a detached link
    // claims nothing and returns an empty path.
    return attached && session ? session->workerClaimsRow() : QString();
}

void WorkerLink::RemoveClaimedRow(const QString &path)
{
    if (attached && session)
        session->workerRemovesClaimedRow(path);
}

void WorkerLink::RequeueClaimedRow(const QString &path)
{
    if (attached && session)
        session->workerRequeuesClaimedRow(path);
}

void WorkerLink::ReleaseClaimedRow(const QString &path)
{
    if (attached && session)
        session->workerReleasesClaimedRow(path);
}

void WorkerLink::OfferShutdown()
{
    if (attached)
        Prompt().OfferShutdown();
}

void WorkerLink::ShowConnected(bool connected)
{
    if (attached && display)
        display->showConnected(connected);
}

void WorkerLink::ResetStatusTexts()
{
    if (attached && display)
        display->resetStatusTexts();
}

void WorkerLink::SendingSwitchedOff()
{
    if (attached && session)
        session->workerSwitchedSendingOff();
}

QString WorkerLink::HeadRowPath() const
{
    // QueueLock keeps detach away meanwhile.
    return attached && session ? session->headRowPath() : QString();
}

void WorkerLink::post(std::function<void(Session &, TransferDisplay &)> work)
{
    // The weak pointer lets queued work outlive the link without keeping it alive, and the lock
    // holds the link while the work runs. This needs a link owned by a shared_ptr: otherwise
    // weak_from_this is empty and no work would ever run. The tests run on the same thread as
    // detach, so it cannot slip in between them and the work.
    PostToUiThread([link = weak_from_this(), work = std::move(work)] {
        if (const auto alive = link.lock(); alive && alive->attached && alive->session && alive->display)
            work(*alive->session, *alive->display);
    });
}

// MarkChanged stands first in the condition, so it is also called at a phase end; with the
// operands swapped, it would be skipped then.
void WorkerLink::ProgressChanged(bool phaseEnded)
{
    // One notice at a time while the counts move; every phase end gets its own.
    if (progress->MarkChanged() || phaseEnded)
        post([phaseEnded](Session &, TransferDisplay &display) { display.countsChanged(phaseEnded); });
}

void WorkerLink::FileProgressChanged(const QString &path, std::shared_ptr<TransferProgress> counts, bool phaseEnded)
{
    // The lambda shares ownership of the counts, so they last until the notice is handled. They
    // are read then, not now, and may be newer than at this call. The pointer must not be null.
    post([path, counts = std::move(counts), phaseEnded](Session &session, TransferDisplay &) {
        session.workerFileProgress(path, *counts, phaseEnded);
    });
}

void WorkerLink::ShutdownRequestCleared()
{
    // ShutdownAfter is read when the work runs, so the signal carries the value of that moment.
    post([](Session &session, TransferDisplay &) { Q_EMIT session.shutdownRequestChanged(ShutdownAfter); });
}

void WorkerLink::RetryWaitShown(int secondsLeft, int retry, int retries, bool unreached)
{
    post([secondsLeft, retry, retries, unreached](Session &, TransferDisplay &display) {
        display.retryWaitShown(secondsLeft, retry, retries, unreached);
    });
}

void WorkerLink::OutageWaitShown(int secondsLeft, int64_t nextTryMs)
{
    post([secondsLeft, nextTryMs](Session &, TransferDisplay &display) {
        display.outageWaitShown(secondsLeft, nextTryMs);
    });
}

void WorkerLink::NetworkWaitShown()
{
    post([](Session &, TransferDisplay &display) { display.networkWaitShown(); });
}

void WorkerLink::AnswerWaitShown()
{
    post([](Session &, TransferDisplay &display) { display.answerWaitShown(); });
}

void WorkerLink::ResultPageWaitShown(int secondsLeft)
{
    post([secondsLeft](Session &, TransferDisplay &display) { display.resultPageWaitShown(secondsLeft); });
}

void WorkerLink::WaitEnded()
{
    post([](Session &, TransferDisplay &display) { display.waitEnded(); });
}

void WorkerLink::FileStarting(const QString &path, int64_t size)
{
    // The path is captured by value, because the caller's string may be gone before the work runs.
    post([path, size](Session &session, TransferDisplay &) { session.workerStartsFile(path, size); });
}

void WorkerLink::FileEnded(const QString &path, const QString &url, FileEnd end, int64_t size)
{
    post([path, url, end, size](Session &session, TransferDisplay &) { session.workerEndedFile(path, url, end, size); });
}

void WorkerLink::LoginRefused()
{
    // The signal is emitted from within the posted work, so directly connected slots run on the
    // user-interface thread.
    post([](Session &session, TransferDisplay &) { Q_EMIT session.loginRefused(); });
}

void WorkerLink::QueueSent()
{
    post([](Session &session, TransferDisplay &) { Q_EMIT session.queueSent(); });
}
