// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/retrypolicy.h"
#include "upload/serviceprotocol.h"
#include "upload/transferlimits.h"
#include "upload/uploadevents.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <vector>

class HttpShare;
class INetworkReachability;
class IUploadView;
class TransferProgress;

// What the upload worker works with besides its view.
struct UploadWorkerSetup
{
    // The service's host with an optional ":port"; ApiHost() when empty.
    QString ApiHost;
    // What the desktop says of the network; none: always online.
    std::shared_ptr<const INetworkReachability> Network;
    // How long the exchanges may take.
    TransferLimits Limits = TransferLimits::InForce();
    // The waits before the retries.
    RetryPolicy::Schedule RetryWaits = Limits.RetryWaits.value_or(RetryPolicy::StandardSchedule());
    // Uploads going at once, each on a connection of its own, 1 to
    // MostTransfersAtOnce. With more than one, each takes the first queue row
    // no other one has, and its row leaves the queue as its file ends.
    int Lanes = 1;
};

// The one thread that sends the queue. While sending is switched on and the
// queue holds files it sends the file of queue row 1 (logging in first when
// no login is held), records the result as a history row, removes the row
// when the file is finished with, and goes on with the next one at once;
// with nothing to do it waits until it is woken. A login or an
// upload that fails in a way a later attempt may cure is tried again after a
// wait ([transfer] retries= times); while the desktop says the network is
// gone, the worker waits for it instead. An upload that cannot reach the
// service at all costs no retry and makes no row: the file stays queued, and
// the worker waits longer each time before it tries again, whatever file is
// then at the head of the queue. With the queue empty it offers the
// switch-off that was asked for. Every change in the window goes through the
// view, as a UI-thread call or, for progress and the waits, as a notice that
// never waits.
class TThreadUpload : public QThread, private IUploadEvents, private IRetryWaits
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TThreadUpload)

public:
    using Setup = UploadWorkerSetup;

    TThreadUpload(std::shared_ptr<IUploadView> view, std::shared_ptr<TransferProgress> progress, Setup setup = {});
    // Only once the thread has ended (or never started).
    ~TThreadUpload() override;

    // The terminate request: a transfer under way is broken off, the sleep
    // between passes ends, and the loop ends at the top of the next pass.
    // Any thread.
    void RequestStop();
    bool StopRequested() const noexcept { return stopRequested.load(); }
    // The user skips the file: while that file is being sent (or waits to be
    // tried again), its upload is broken off without a history row or a log
    // entry, the file goes to the end of the queue and the next one follows
    // at once. A request for a file that is not being sent is dropped at the
    // end of the upload under way (with several at once: when that file is
    // next taken from the queue). Any thread.
    void RequestSkip(const QString &path);
    // Something that may give the worker work has changed (the switch, the
    // queue, the switch-off request): a wait of the worker looks at once.
    // Any thread.
    void Wake();

    // Passes begun so far (each look at the switch is one).
    uint64_t Passes() const noexcept { return passes.load(); }
    // Waits begun between passes. A file that is finished with is followed
    // by the next pass at once; with nothing to do (sending off, or the queue
    // empty and no switch-off asked for) the worker waits until Wake or a stop.
    uint64_t Waits() const noexcept { return waits.load(); }
    // How often a wait between passes has looked whether there is work: as
    // it begins, and at each wake.
    uint64_t Looks() const noexcept { return looks.load(); }
    // In a wait that only a wake or a stop ends: there was nothing to do.
    bool WaitingForWork() const noexcept { return waitingForWork.load(); }

    // Workers whose body is running, in the whole process.
    static int RunningCount() noexcept;

protected:
    void run() override;

private:
    // One of several uploads going at once; defined with the worker.
    class Lane;
    friend class Lane;

    // The body: passes until a stop is requested.
    void Loop();
    // One pass of the loop; it never leaves TransferInProgress set. True
    // when it finished with a file (sent, or failed for good).
    bool Pass(ServiceProtocol &protocol);
    static bool NothingToDo() noexcept;
    void SleepBetweenPasses();
    // Sleeps for the time or until a stop or a wake; true when stopped.
    bool Sleep(std::chrono::milliseconds time);
    // Logs in with the settings, trying again as the retries allow; a
    // refused or failed login has been reported. False when broken off.
    bool LogIn(ServiceProtocol &protocol);
    RetryPolicy Retries() const;
    // Runs the work as a UI-thread call; false when it did not run (the
    // window is closing, or the work failed).
    bool OnUiThread(const std::function<void()> &work);

    void ShowWarning(const QString &text);
    void AskForSettings();
    void RemoveHeadRow(const QString &path);
    void RequeueHeadRow(const QString &path);
    // Whether a skip has been asked for the file being sent; worker's thread.
    bool SkipRequestedForSending() const;
    bool SkipRequestedFor(const QString &path) const;
    void DropSkipRequest();
    void DropSkipRequest(const QString &path);
    // Several at once, once logged in: the lanes take rows until none is
    // left to take, the service is gone or they are broken off. True when a
    // file was finished with.
    bool PassOfSeveral();
    void RunLane(Lane &lane);
    void SetConnected(bool flag);
    void OfferShutdown();
    // A file has failed for good: the view hears it. Its retries, where
    // there are any, come before.
    void ReportFailed(const QString &path, int64_t size);

    // IUploadEvents: the service exchanges report here, on this thread.
    void WorkBegin(Direction direction, int64_t countToMove) override;
    void WorkProgress(Direction direction, int64_t countSoFar) override;
    void WorkEnd(Direction direction) override;
    bool BreakOffRequested() const override;
    bool Skipping() const override;
    void AnswerAwaited(bool awaited) override;
    // Wakes with a stop and with Start / Stop, not by looking.
    bool PauseSending(std::chrono::steady_clock::time_point until) override;
    void SendingFile(int64_t size) override;
    void ReadingResult(bool reading) override;
    void ResetStatusTexts() override;
    void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                          const QString &reason) override;

    // IRetryWaits: the waits between attempts, broken off by a stop or by
    // sending switched off.
    bool NetworkGone() const override;
    bool WaitForNetwork() override;
    bool WaitBeforeRetry(std::chrono::milliseconds wait, int retry, int retries, const Failure &after) override;
    bool WaitBeforeResultPage(std::chrono::milliseconds wait) override;
    // Waits for the time, telling show the whole seconds left (a started one
    // counted) each time they change; false when broken off first. A wait
    // that `over` ends early counts as waited.
    bool CountDown(std::chrono::milliseconds wait, const std::function<void(int)> &show,
                   const std::function<bool()> &over = {});
    // The service could not be reached with the file: it waits in its place.
    void ServiceUnreached(const QString &path, const UploadAttempt &upload);
    // Waits until the outage's next try; false when broken off first (the
    // try then comes as soon as sending is on again).
    bool WaitOutOutage();

    const std::shared_ptr<IUploadView> View;
    const std::shared_ptr<TransferProgress> Progress;
    const QString Host;
    const TransferLimits Limits;
    const std::shared_ptr<const INetworkReachability> Network;
    const RetryPolicy::Schedule RetryWaits;

    bool Connected = false;
    QString MessageText;
    // A file has been finished with since the queue was last found empty.
    bool FinishedSinceEmpty = false;
    // The file of the upload under way, and its size once it is open.
    QString SendingPath;
    int64_t SendingSize = 0;
    // The service cannot be reached: a state of the worker, not of a file,
    // so that whatever is to be sent waits. streak: unreached tries in a row.
    struct OutageWait
    {
        int streak = 0;
        std::chrono::steady_clock::time_point nextTry;
    } Outage;
    // What the tries of that file left, for its next try.
    QString UnreachedPath;
    UploadStart UnreachedSoFar;

    std::atomic<bool> stopRequested{false};
    // A result page is being read: only a stop of the worker breaks it off.
    std::atomic<bool> readingResult{false};
    std::atomic<uint64_t> passes{0};
    std::atomic<uint64_t> waits{0};
    std::atomic<uint64_t> looks{0};
    std::atomic<bool> waitingForWork{false};
    // The file the user skipped, under its own mutex; the flag says cheaply
    // whether there is one, at every block sent.
    std::atomic<bool> skipRequested{false};
    mutable std::mutex skipMutex;
    QStringList skipPaths;

    // Several at once. The lanes live as long as the loop, on one share for
    // the login's cookies and the speed cap.
    const int LaneCount;
    std::shared_ptr<HttpShare> Share;
    std::vector<std::unique_ptr<Lane>> LaneSet;
    // What the lanes of a pass report to it.
    std::mutex laneMutex;
    bool laneUnreached = false;
    bool laneReached = false;
    bool laneFinished = false;
    bool laneSkipped = false;
    // The tries an unreached file has had, for its next try.
    std::map<QString, UploadStart> unreachedTries;
    // One history row at a time goes to the stored history.
    std::mutex storeMutex;
    std::atomic<bool> loopEnded{false};
    std::mutex sleepMutex;
    std::condition_variable sleepWake;
};
