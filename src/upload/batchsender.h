// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "upload/retrypolicy.h"
#include "upload/transferlimits.h"
#include "upload/uploadevents.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class HttpShare;
class ServiceProtocol;
class TransferProgress;

// Sends files one after another without a window (the --send form): logs
// in with the settings in force and sends each file through the worker's
// protocol, which writes each upload's activity-log entry. Logins and
// uploads are tried again as the worker tries them ([transfer] retries=),
// with the same waits between attempts; no desktop tells it of the network,
// so every failed attempt counts. Each upload's history row goes to the
// caller's store the moment the upload has ended. Runs on one thread;
// RequestStop may come from any thread and breaks off the exchange or wait
// under way.
class BatchSender final : private IUploadEvents, private IRetryWaits
{
public:
    // apiHost: the service's host with an optional ":port"; ApiHost() when empty.
    // Called on the sending thread with the row of each upload that ended;
    // none for a sender that only logs in.
    using HistoryStore = std::function<void(const THistoryRow &row)>;

    explicit BatchSender(std::shared_ptr<TransferProgress> progress, HistoryStore store = {}, QString apiHost = {},
                         const TransferLimits &limits = TransferLimits::InForce());
    ~BatchSender() override;
    BatchSender(const BatchSender &) = delete;
    BatchSender &operator=(const BatchSender &) = delete;

    // The login's cookies and the speed cap shared with the senders of the
    // other uploads going at once. Before the first request.
    void Share(std::shared_ptr<HttpShare> with);

    void RequestStop() noexcept;
    bool StopRequested() const noexcept { return stopRequested.load(); }

    struct LoginOutcome
    {
        enum class Result { LoggedIn, Refused, Failed, Stopped };
        Result result = Result::Failed;
        QString reason; // why a failed login failed
    };
    // The proxy of the settings for the following requests; false, with
    // libcurl's reason, when the settings cannot be used.
    bool TakeProxy(QString &problem);
    // Through the proxy of the settings; a service that answers with an
    // empty identifier has refused too.
    LoginOutcome LogIn(const QString &name, const QString &password);

    struct FileOutcome
    {
        enum class Result { Sent, Failed, Stopped };
        Result result = Result::Failed;
        QString url;
        QString reason;     // empty when sent, unless the service may hold copies of earlier attempts
        double seconds = 0; // from the first attempt to the end
        int copies = 0;     // how many uploads of the file the service may hold
        bool unreached = false; // failed because the service could not be reached at all
    };
    // One file, logged in before, with its retries. Its history row is kept.
    FileOutcome Send(const QString &path);

    // The wait under way, for the progress line: a retry's (the seconds left,
    // a started one counted, the retry to come and how many are allowed),
    // the result page's (the seconds left), or the service's answer; kind
    // None while no wait runs.
    struct Wait
    {
        enum class Kind { None, Retry, ResultPage, Answer };
        Kind kind = Kind::None;
        int secondsLeft = 0;
        int retry = 0;
        int retries = 0;
        bool unreached = false; // the try before a retry's wait could not reach the service
    };
    Wait CurrentWait() const noexcept;

private:
    // IUploadEvents: the protocol reports here, on the sending thread.
    void WorkBegin(Direction direction, int64_t countToMove) override;
    void WorkProgress(Direction direction, int64_t countSoFar) override;
    void WorkEnd(Direction direction) override;
    bool BreakOffRequested() const override;
    void AnswerAwaited(bool awaited) override;
    // Sleeps until the time or RequestStop.
    bool PauseSending(std::chrono::steady_clock::time_point until) override;
    void SendingFile(int64_t size) override;
    void ResetStatusTexts() override;
    void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                          const QString &reason) override;
    // IRetryWaits: the waits between attempts, broken off by RequestStop.
    bool NetworkGone() const override { return false; }
    bool WaitForNetwork() override { return true; }
    bool WaitBeforeRetry(std::chrono::milliseconds wait, int retry, int retries, const Failure &after) override;
    bool WaitBeforeResultPage(std::chrono::milliseconds wait) override;
    // Counts the wait down in whole seconds; false when stopped first.
    bool CountDown(std::chrono::milliseconds wait, Wait::Kind kind);

    RetryPolicy retries() const;

    const std::shared_ptr<TransferProgress> Progress;
    const RetryPolicy::Schedule RetryWaits;
    std::atomic<Wait::Kind> waitKind{Wait::Kind::None};
    std::atomic<int> waitSecondsLeft{0};
    std::atomic<bool> waitUnreached{false};
    std::atomic<int> waitRetry{0};
    std::atomic<int> waitRetries{0};
    const HistoryStore Store;
    std::unique_ptr<ServiceProtocol> Protocol;
    std::atomic<bool> stopRequested{false};
    std::mutex sleepMutex;
    std::condition_variable sleepWake;
};
