// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/uploadview.h"

#include <QPointer>

#include <functional>
#include <memory>

class Session;
class TransferDisplay;
class TransferProgress;

// The session as the upload worker sees it. Shared by the session and the
// worker, so the worker can still report into it after the session has
// gone; detach then cuts every tie. The calls the worker makes as
// UI-thread calls run on the user-interface thread, HeadRowPath on the
// worker's with QueueLock held, the notices on the worker's, from where
// they are posted to the user-interface thread without waiting.
class WorkerLink final : public IUploadView, public std::enable_shared_from_this<WorkerLink>
{
public:
    // store: puts a finished file's row into the stored history, on the
    // worker's thread; kept for the worker's whole life, also once the
    // session has gone.
    using HistoryStore = std::function<HistoryFilePlace(const THistoryRow &, const std::function<bool()> &giveUp)>;
    WorkerLink(Session &session, TransferDisplay &display, std::shared_ptr<TransferProgress> progress,
               HistoryStore store);
    ~WorkerLink() override;
    WorkerLink(const WorkerLink &) = delete;
    WorkerLink &operator=(const WorkerLink &) = delete;

    // User-interface thread, with QueueLock held: the session is going away.
    void detach();

    void ShowWarning(const QString &text) override;
    bool AskForSettings() override;
    HistoryFilePlace StoreHistoryRow(const THistoryRow &row, const std::function<bool()> &giveUp) override;
    void AppendHistoryRow(const THistoryRow &row, const QString &reason, const HistoryFilePlace &place) override;
    void RemoveHeadRow(const QString &path) override;
    void RequeueHeadRow(const QString &path) override;
    QString ClaimNextRow() override;
    void RemoveClaimedRow(const QString &path) override;
    void RequeueClaimedRow(const QString &path) override;
    void ReleaseClaimedRow(const QString &path) override;
    void OfferShutdown() override;
    void ShowConnected(bool connected) override;
    void ResetStatusTexts() override;
    void SendingSwitchedOff() override;
    QString HeadRowPath() const override;
    void ProgressChanged(bool phaseEnded) override;
    void ShutdownRequestCleared() override;
    void RetryWaitShown(int secondsLeft, int retry, int retries, bool unreached) override;
    void OutageWaitShown(int secondsLeft, int64_t nextTryMs) override;
    void NetworkWaitShown() override;
    void AnswerWaitShown() override;
    void ResultPageWaitShown(int secondsLeft) override;
    void WaitEnded() override;
    void FileStarting(const QString &path, int64_t size) override;
    void FileEnded(const QString &path, const QString &url, FileEnd end, int64_t size) override;
    void LoginRefused() override;
    void QueueSent() override;

private:
    // Posts the work to the user-interface thread unless the program has
    // begun to close; it runs only while the session is still attached.
    void post(std::function<void(Session &, TransferDisplay &)> work);

    bool attached = true;
    QPointer<Session> session;
    QPointer<TransferDisplay> display;
    const std::shared_ptr<TransferProgress> progress;
    // Read on the worker's thread; never changed.
    const HistoryStore store;
};
