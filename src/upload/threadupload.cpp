// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/threadupload.h"

#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/format.h"
#include "core/translate.h"
#include "core/uithreadcall.h"
#include "upload/httpclient.h"
#include "upload/networkreachability.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"
#include "upload/transferprogress.h"
#include "upload/uploadview.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

namespace {

constexpr auto PassInterval = std::chrono::milliseconds(200);
// How often a wait looks at the switch and the network by itself; a stop
// and Start / Stop wake it at once.
constexpr auto WaitSlice = std::chrono::milliseconds(100);

std::atomic<int> runningWorkers{0};

// Counts a running body for as long as it lives.
class RunningMark
{
public:
    RunningMark() noexcept { ++runningWorkers; }
    ~RunningMark() { --runningWorkers; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;
};

// TransferInProgress is cleared under QueueLock on every way out of a busy pass.
class TransferMark
{
public:
    TransferMark() = default;
    ~TransferMark()
    {
        LockHold hold(QueueLock);
        TransferInProgress = false;
    }
    TransferMark(const TransferMark &) = delete;
    TransferMark &operator=(const TransferMark &) = delete;
};

} // namespace

// One of several uploads going at once: its own connection, its own counts,
// and the file it sends; what the uploads share goes through the worker.
// Used on the thread that runs it, apart from the flag a stop reads.
class TThreadUpload::Lane final : public IUploadEvents, public IRetryWaits
{
public:
    explicit Lane(TThreadUpload &worker)
        : worker(worker), Protocol(std::make_unique<ServiceProtocol>(static_cast<IUploadEvents &>(*this),
                                                                     worker.Host, worker.Limits))
    {
        Protocol->share(worker.Share);
    }
    Lane(const Lane &) = delete;
    Lane &operator=(const Lane &) = delete;

    TThreadUpload &worker;
    const std::unique_ptr<ServiceProtocol> Protocol;
    TransferProgress Progress;
    QString SendingPath;
    int64_t SendingSize = 0;
    std::atomic<bool> readingResult{false};

    void WorkBegin(Direction, int64_t countToMove) override { Progress.Begin(countToMove); }
    void WorkProgress(Direction, int64_t countSoFar) override { Progress.Progress(countSoFar); }
    void WorkEnd(Direction) override { Progress.End(); }
    bool BreakOffRequested() const override
    {
        if (worker.stopRequested.load(std::memory_order_relaxed))
            return true;
        if (readingResult.load(std::memory_order_relaxed))
            return false;
        return !UploadSwitch.load(std::memory_order_relaxed) || worker.SkipRequestedFor(SendingPath);
    }
    bool Skipping() const override
    {
        return !worker.stopRequested.load(std::memory_order_relaxed) && worker.SkipRequestedFor(SendingPath);
    }
    void AnswerAwaited(bool awaited) override { worker.AnswerAwaited(awaited); }
    bool PauseSending(std::chrono::steady_clock::time_point until) override
    {
        std::unique_lock<std::mutex> hold(worker.sleepMutex);
        return !worker.sleepWake.wait_until(hold, until, [this] { return BreakOffRequested(); });
    }
    void SendingFile(int64_t size) override
    {
        SendingSize = size;
        worker.View->FileStarting(SendingPath, size);
        Progress.SetFileSize(size);
    }
    void ReadingResult(bool reading) override { readingResult.store(reading, std::memory_order_relaxed); }
    void ResetStatusTexts() override { worker.ResetStatusTexts(); }
    void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                          const QString &reason) override
    {
        worker.AppendHistoryRow(path, url, outcome, reason);
    }

    bool NetworkGone() const override { return worker.NetworkGone(); }
    bool WaitForNetwork() override { return worker.WaitForNetwork(); }
    bool WaitBeforeRetry(std::chrono::milliseconds wait, int retry, int retries, const Failure &after) override
    {
        worker.View->FileEnded(SendingPath, {}, IUploadView::FileEnd::SentAgain, SendingSize);
        const bool unreached = Unreached(after);
        // A skip ends the wait; the next attempt is then broken off at once.
        return worker.CountDown(
            wait, [&](int seconds) { worker.View->RetryWaitShown(seconds, retry, retries, unreached); },
            [this] { return worker.SkipRequestedFor(SendingPath); });
    }
    bool WaitBeforeResultPage(std::chrono::milliseconds wait) override
    {
        return worker.CountDown(wait, [&](int seconds) { worker.View->ResultPageWaitShown(seconds); });
    }
};

// A row a lane has taken is let go on every way out, unless it was finished with.
class ClaimHold
{
public:
    ClaimHold(IUploadView &view, QString path, std::function<bool(const std::function<void()> &)> onUi)
        : view(view), path(std::move(path)), onUi(std::move(onUi))
    {
    }
    ~ClaimHold()
    {
        if (!path.isEmpty())
            onUi([this] { view.ReleaseClaimedRow(path); });
    }
    ClaimHold(const ClaimHold &) = delete;
    ClaimHold &operator=(const ClaimHold &) = delete;
    void finished() noexcept { path.clear(); }

private:
    IUploadView &view;
    QString path;
    std::function<bool(const std::function<void()> &)> onUi;
};

TThreadUpload::TThreadUpload(std::shared_ptr<IUploadView> view, std::shared_ptr<TransferProgress> progress,
                             Setup setup)
    : View(std::move(view)), Progress(std::move(progress)), Host(std::move(setup.ApiHost)),
      Limits(std::move(setup.Limits)), Network(std::move(setup.Network)), RetryWaits(std::move(setup.RetryWaits)),
      LaneCount(std::clamp(setup.Lanes, 1, int(MostTransfersAtOnce)))
{
    setObjectName(QStringLiteral("ThreadUpload"));
}

TThreadUpload::~TThreadUpload()
{
    // Its owner lets it go rather than destroy it while it runs; at most the
    // last steps after the finished signal remain.
    wait();
    // Qt's wait orders the loop's last steps before this, out of sight of a
    // thread sanitizer; the flag says it where the sanitizer sees it.
    (void)loopEnded.load(std::memory_order_acquire);
}

int TThreadUpload::RunningCount() noexcept
{
    return runningWorkers.load();
}

void TThreadUpload::RequestStop()
{
    {
        std::lock_guard<std::mutex> hold(sleepMutex);
        stopRequested = true;
    }
    requestInterruption();
    sleepWake.notify_all();
}

void TThreadUpload::RequestSkip(const QString &path)
{
    {
        std::lock_guard<std::mutex> hold(skipMutex);
        if (!skipPaths.contains(path))
            skipPaths << path;
        skipRequested = true;
    }
    // A wait before a retry ends at once.
    Wake();
}

bool TThreadUpload::SkipRequestedForSending() const
{
    if (!skipRequested.load(std::memory_order_relaxed) || SendingPath.isEmpty())
        return false;
    std::lock_guard<std::mutex> hold(skipMutex);
    return skipPaths.contains(SendingPath);
}

bool TThreadUpload::SkipRequestedFor(const QString &path) const
{
    if (!skipRequested.load(std::memory_order_relaxed) || path.isEmpty())
        return false;
    std::lock_guard<std::mutex> hold(skipMutex);
    return skipPaths.contains(path);
}

void TThreadUpload::DropSkipRequest()
{
    std::lock_guard<std::mutex> hold(skipMutex);
    skipRequested = false;
    skipPaths.clear();
}

void TThreadUpload::DropSkipRequest(const QString &path)
{
    std::lock_guard<std::mutex> hold(skipMutex);
    skipPaths.removeAll(path);
    skipRequested = !skipPaths.isEmpty();
}

void TThreadUpload::Wake()
{
    // Taken, so a wait that has just looked at the switch does not miss it.
    { std::lock_guard<std::mutex> hold(sleepMutex); }
    sleepWake.notify_all();
}

void TThreadUpload::run()
{
    Loop();
    loopEnded.store(true, std::memory_order_release);
}

void TThreadUpload::Loop()
{
    const RunningMark running;
    std::unique_ptr<ServiceProtocol> protocol;
    try {
        // The HTTP client and its speed cap live as long as the loop.
        protocol = std::make_unique<ServiceProtocol>(static_cast<IUploadEvents &>(*this), Host, Limits);
        // The login's cookies reach every lane.
        if (LaneCount > 1) {
            Share = std::make_shared<HttpShare>();
            protocol->share(Share);
        }
    } catch (const std::exception &failure) {
        qWarning("parcelo-uploader: the upload worker cannot start: %s", failure.what());
        return;
    }
    Progress->SetFileSize(0);
    SetConnected(false);

    while (!StopRequested()) {
        ++passes;
        bool finished = false;
        try {
            finished = Pass(*protocol);
        } catch (const std::exception &failure) {
            // Whatever went wrong, the next pass comes as usual.
            qWarning("parcelo-uploader: an upload pass failed: %s", failure.what());
        }
        // The next file follows at once.
        if (!finished)
            SleepBetweenPasses();
    }
    // Their connections end on this thread.
    LaneSet.clear();
}

bool TThreadUpload::NothingToDo() noexcept
{
    return !UploadSwitch || (QueueCount <= 0 && !ShutdownAfter);
}

void TThreadUpload::SleepBetweenPasses()
{
    std::unique_lock<std::mutex> hold(sleepMutex);
    ++waits;
    ++looks;
    if (NothingToDo()) {
        // Until there is something: whatever gives work wakes the worker.
        waitingForWork = true;
        sleepWake.wait(hold, [this] {
            ++looks;
            return stopRequested.load() || !NothingToDo();
        });
        waitingForWork = false;
        return;
    }
    // Work this pass could not do (a row waiting for the size limit, a
    // login that failed, a file broken off): the next pass a moment later.
    sleepWake.wait_for(hold, PassInterval, [this] { return stopRequested.load(); });
}

bool TThreadUpload::Sleep(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> hold(sleepMutex);
    return sleepWake.wait_for(hold, time, [this] { return BreakOffRequested(); });
}

bool TThreadUpload::PauseSending(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> hold(sleepMutex);
    return !sleepWake.wait_until(hold, until, [this] { return BreakOffRequested(); });
}

bool TThreadUpload::Pass(ServiceProtocol &protocol)
{
    if (!UploadSwitch)
        return false;
    // While the desktop says the network is gone nothing is tried, and the
    // queue stays the user's to change; the pass after the wait goes on.
    if (QueueCount > 0 && NetworkGone()) {
        WaitForNetwork();
        return false;
    }
    // Nor while the service cannot be reached, until its next try.
    if (QueueCount > 0 && Outage.streak > 0 && !WaitOutOutage())
        return false;
    int32_t count = 0;
    {
        LockHold hold(QueueLock);
        count = QueueCount;
        // Row 1 waits for the service's size limit: nothing to send yet.
        if (count > 0 && View->HeadRowPath().isEmpty())
            return false;
        if (count > 0)
            TransferInProgress = true;
    }
    if (count <= 0) {
        if (std::exchange(FinishedSinceEmpty, false))
            View->QueueSent();
        OfferShutdown();
        return false; // the switch stays on: files added later go out at once
    }
    const TransferMark transfer;

    try {
        while (int(LaneSet.size()) < (LaneCount > 1 ? LaneCount : 0))
            LaneSet.push_back(std::make_unique<Lane>(*this));
        protocol.setProxy(ProxyUse, ProxyHost.get(), ProxyPort, ProxyUserName.get(), ProxyPassword.get());
        for (const std::unique_ptr<Lane> &lane : LaneSet)
            lane->Protocol->setProxy(ProxyUse, ProxyHost.get(), ProxyPort, ProxyUserName.get(), ProxyPassword.get());
    } catch (const TransferError &failure) {
        // Nothing can go out through settings libcurl refuses: they are the
        // user's to mend, and the files wait.
        ShowWarning(Format(Tr("Nastavení proxy serveru nelze použít.%sZadejte v dialogu Nastavení správné údaje."),
                           {LineBreak})
                    + LineBreak + failure.text());
        AskForSettings();
        return false;
    }

    if (UserId.isEmpty() && !LogIn(protocol))
        return false;
    if (UserId.isEmpty()) {
        AskForSettings();
        return false;
    }

    SetConnected(true);
    if (LaneCount > 1)
        return PassOfSeveral();
    QString path;
    {
        LockHold hold(QueueLock);
        if (QueueCount > 0)
            path = View->HeadRowPath();
    }
    if (path.isEmpty())
        return false;

    // The file's size comes from the open file, once the upload has opened
    // it (SendingFile): a look-up by name here would hang on a file system
    // that stalls.
    SendingPath = path;
    SendingSize = 0;
    // A file the service could not be reached with goes on where it was.
    UploadStart start = path == UnreachedPath ? UnreachedSoFar : UploadStart{};
    start.unreachedEnds = true;
    const UploadAttempt upload = protocol.UploadFile(path, UserId.get(), Retries(), *this, start);
    SendingPath.clear();
    // A skip asked for this file is used now, and one asked for another
    // file is stale by now.
    DropSkipRequest();
    const int64_t size = SendingSize;
    if (upload.end == UploadAttempt::End::Unreached) {
        ServiceUnreached(path, upload);
        return false;
    }
    // The service is there again.
    Outage = {};
    UnreachedPath.clear();
    switch (upload.end) {
    case UploadAttempt::End::Unreached:
        break;
    case UploadAttempt::End::Sent:
    case UploadAttempt::End::Failed:
        FinishedSinceEmpty = true;
        if (upload.url.isEmpty())
            ReportFailed(path, size);
        else
            View->FileEnded(path, upload.url, IUploadView::FileEnd::Sent, size);
        RemoveHeadRow(path);
        return true;
    case UploadAttempt::End::Stopped:
        if (upload.attempts > 0)
            View->FileEnded(path, {}, IUploadView::FileEnd::Stopped, size);
        break;
    case UploadAttempt::End::Skipped:
        View->FileEnded(path, {}, IUploadView::FileEnd::Skipped, size);
        RequeueHeadRow(path);
        // The next file follows at once.
        return true;
    }
    return false;
}

bool TThreadUpload::PassOfSeveral()
{
    {
        std::lock_guard<std::mutex> hold(laneMutex);
        laneUnreached = laneReached = laneFinished = laneSkipped = false;
    }
    {
        // Joined before the pass ends, on every way out.
        std::vector<std::jthread> others;
        for (size_t k = 1; k < LaneSet.size(); ++k)
            others.emplace_back([this, lane = LaneSet[k].get()] { RunLane(*lane); });
        RunLane(*LaneSet.front());
    }
    std::lock_guard<std::mutex> hold(laneMutex);
    if (laneFinished)
        FinishedSinceEmpty = true;
    if (laneUnreached) {
        // One outage for all of them: every lane waits it out together.
        const TransferLimits::Waits &waits = Limits.OutageWaits;
        const std::chrono::milliseconds wait =
            waits.empty() ? std::chrono::milliseconds(0) : waits[std::min(size_t(Outage.streak), waits.size() - 1)];
        ++Outage.streak;
        Outage.nextTry = std::chrono::steady_clock::now() + wait;
        ResetStatusTexts();
        SetConnected(false);
        return false;
    }
    if (laneReached)
        Outage = {};
    return laneFinished || laneSkipped;
}

void TThreadUpload::RunLane(Lane &lane)
{
    const auto onUi = [this](const std::function<void()> &work) { return OnUiThread(work); };
    try {
        while (!StopRequested() && UploadSwitch && !NetworkGone()) {
            {
                std::lock_guard<std::mutex> hold(laneMutex);
                // Once the service is gone no lane takes another file.
                if (laneUnreached)
                    return;
            }
            QString path;
            if (!OnUiThread([&] { path = View->ClaimNextRow(); }) || path.isEmpty())
                return;
            ClaimHold claim(*View, path, onUi);
            // A skip asked for this file while it was not being sent is stale.
            DropSkipRequest(path);
            UploadStart start;
            {
                std::lock_guard<std::mutex> hold(laneMutex);
                if (const auto tried = unreachedTries.find(path); tried != unreachedTries.end()) {
                    start = tried->second;
                    unreachedTries.erase(tried);
                }
            }
            start.unreachedEnds = true;
            lane.SendingPath = path;
            lane.SendingSize = 0;
            const UploadAttempt upload = lane.Protocol->UploadFile(path, UserId.get(), Retries(), lane, start);
            lane.SendingPath.clear();
            DropSkipRequest(path);
            const int64_t size = lane.SendingSize;
            switch (upload.end) {
            case UploadAttempt::End::Unreached: {
                std::lock_guard<std::mutex> hold(laneMutex);
                laneUnreached = true;
                unreachedTries[path] = {upload.attempts, upload.retriesUsed, upload.answersLost, true};
                return;
            }
            case UploadAttempt::End::Sent:
            case UploadAttempt::End::Failed: {
                {
                    std::lock_guard<std::mutex> hold(laneMutex);
                    laneReached = laneFinished = true;
                }
                if (upload.url.isEmpty())
                    ReportFailed(path, size);
                else
                    View->FileEnded(path, upload.url, IUploadView::FileEnd::Sent, size);
                claim.finished();
                OnUiThread([&] { View->RemoveClaimedRow(path); });
                break;
            }
            case UploadAttempt::End::Stopped:
                if (upload.attempts > 0)
                    View->FileEnded(path, {}, IUploadView::FileEnd::Stopped, size);
                return;
            case UploadAttempt::End::Skipped: {
                {
                    std::lock_guard<std::mutex> hold(laneMutex);
                    laneReached = laneSkipped = true;
                }
                View->FileEnded(path, {}, IUploadView::FileEnd::Skipped, size);
                claim.finished();
                OnUiThread([&] { View->RequeueClaimedRow(path); });
                break;
            }
            }
        }
    } catch (const std::exception &failure) {
        qWarning("parcelo-uploader: an upload failed: %s", failure.what());
    }
}

bool TThreadUpload::LogIn(ServiceProtocol &protocol)
{
    const QString name = LoginName.get();
    if (name.isEmpty()) {
        ShowWarning(Tr("Zadejte v dialogu Nastavení přihlašovací údaje."));
        return true;
    }
    const RetryPolicy policy = Retries();
    const ServiceProtocol::LoginRun login = protocol.LoginWithRetries(name, LoginPassword.get(), policy, *this);
    const RetriedRun &run = login.run;
    const bool refused = login.refused;
    const QString &problem = login.problem;
    // Broken off because sending was switched off or the program is ending:
    // nothing to report.
    if (run.waitBrokenOff || (run.failure && (run.failure.kind == FailureKind::BrokenOff || BreakOffRequested())))
        return false;

    // Whatever failed, the warning says why on a line of its own.
    QString why;
    if (refused) {
        View->LoginRefused();
        why = Tr("Služba odmítla přihlašovací jméno nebo heslo.");
    } else if (run.failure) {
        why = problem;
        if (run.retriesUsed > 0)
            why += LineBreak + Format(Tr("(pokus %d/%d)"), {run.retriesUsed, policy.retries()});
    } else if (UserId.isEmpty()) {
        why = Tr("Služba nevrátila identifikátor uživatele.");
    } else {
        return true;
    }
    ShowWarning(Format(Tr("Nepodařilo se přihlásit.%sZadejte v dialogu Nastavení správné údaje."), {LineBreak})
                + LineBreak + why);
    return true;
}

RetryPolicy TThreadUpload::Retries() const
{
    return RetryPolicy(RetryPolicy::FromSetting(TransferRetries.load()), RetryWaits);
}

bool TThreadUpload::NetworkGone() const
{
    return Network && Network->Offline();
}

bool TThreadUpload::WaitForNetwork()
{
    View->NetworkWaitShown();
    bool brokenOff = false;
    // A queue emptied meanwhile has nothing left to wait for.
    while (NetworkGone() && QueueCount > 0 && !brokenOff)
        brokenOff = Sleep(WaitSlice);
    View->WaitEnded();
    return !brokenOff;
}

bool TThreadUpload::WaitBeforeRetry(std::chrono::milliseconds wait, int retry, int retries, const Failure &after)
{
    // The file goes out once more after the wait.
    if (!SendingPath.isEmpty())
        View->FileEnded(SendingPath, {}, IUploadView::FileEnd::SentAgain, SendingSize);
    const bool unreached = Unreached(after);
    return CountDown(wait, [&](int seconds) { View->RetryWaitShown(seconds, retry, retries, unreached); });
}

void TThreadUpload::ServiceUnreached(const QString &path, const UploadAttempt &upload)
{
    UnreachedPath = path;
    UnreachedSoFar = {upload.attempts, upload.retriesUsed, upload.answersLost, true};
    const TransferLimits::Waits &waits = Limits.OutageWaits;
    const std::chrono::milliseconds wait =
        waits.empty() ? std::chrono::milliseconds(0) : waits[std::min(size_t(Outage.streak), waits.size() - 1)];
    ++Outage.streak;
    Outage.nextTry = std::chrono::steady_clock::now() + wait;
    ResetStatusTexts();
    SetConnected(false);
}

bool TThreadUpload::WaitOutOutage()
{
    using namespace std::chrono;
    const milliseconds left = duration_cast<milliseconds>(Outage.nextTry - steady_clock::now());
    if (left <= milliseconds(0))
        return true;
    const int64_t at = QDateTime::currentMSecsSinceEpoch() + left.count();
    // A queue emptied meanwhile has nothing left to wait for.
    const bool waited = CountDown(
        left, [&](int seconds) { View->OutageWaitShown(seconds, at); }, [] { return QueueCount <= 0; });
    if (!waited)
        Outage.nextTry = steady_clock::now();
    return waited;
}

bool TThreadUpload::WaitBeforeResultPage(std::chrono::milliseconds wait)
{
    return CountDown(wait, [&](int seconds) { View->ResultPageWaitShown(seconds); });
}

bool TThreadUpload::CountDown(std::chrono::milliseconds wait, const std::function<void(int)> &show,
                              const std::function<bool()> &over)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + wait;
    int shown = -1;
    bool brokenOff = BreakOffRequested();
    while (!brokenOff && !(over && over())) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds(0))
            break;
        // Whole seconds, a started one counted: "8 s" until 7 are left.
        const int seconds = int((left.count() + 999) / 1000);
        if (seconds != shown) {
            shown = seconds;
            show(seconds);
        }
        const milliseconds toNextSecond = left - milliseconds(int64_t(seconds - 1) * 1000);
        brokenOff = Sleep(std::min({toNextSecond, milliseconds(WaitSlice), left}));
    }
    View->WaitEnded();
    return !brokenOff;
}

void TThreadUpload::ReportFailed(const QString &path, int64_t size)
{
    View->FileEnded(path, {}, IUploadView::FileEnd::Failed, size);
}

bool TThreadUpload::OnUiThread(const std::function<void()> &work)
{
    bool failed = false;
    const bool ran = RunOnUiThread([&] {
        // Nothing may escape into the user-interface thread's event loop.
        try {
            work();
        } catch (const std::exception &failure) {
            qWarning("parcelo-uploader: %s", failure.what());
            failed = true;
        } catch (...) {
            failed = true;
        }
    });
    return ran && !failed;
}

void TThreadUpload::ShowWarning(const QString &text)
{
    MessageText = text;
    OnUiThread([this] { View->ShowWarning(MessageText); });
}

void TThreadUpload::AskForSettings()
{
    bool confirmed = false;
    if (!OnUiThread([&] { confirmed = View->AskForSettings(); }))
        return;
    if (confirmed)
        return;
    UploadSwitch = false;
    OnUiThread([this] { View->SendingSwitchedOff(); });
    SetConnected(false);
}

void TThreadUpload::RemoveHeadRow(const QString &path)
{
    OnUiThread([&] { View->RemoveHeadRow(path); });
}

void TThreadUpload::RequeueHeadRow(const QString &path)
{
    OnUiThread([&] { View->RequeueHeadRow(path); });
}

void TThreadUpload::SetConnected(bool flag)
{
    Connected = flag;
    OnUiThread([this] { View->ShowConnected(Connected); });
}

void TThreadUpload::OfferShutdown()
{
    // The offer itself looks at the request first; without one there is
    // nothing to hand over.
    if (!ShutdownAfter)
        return;
    if (!OnUiThread([this] { View->OfferShutdown(); }) && UiThreadCallsClosed())
        return;
    // Whatever the answer was, the request has been used.
    ShutdownAfter = false;
    View->ShutdownRequestCleared();
}

void TThreadUpload::WorkBegin(Direction, int64_t countToMove)
{
    Progress->Begin(countToMove);
    View->ProgressChanged(false);
}

void TThreadUpload::WorkProgress(Direction, int64_t countSoFar)
{
    Progress->Progress(countSoFar);
    View->ProgressChanged(false);
}

void TThreadUpload::WorkEnd(Direction)
{
    Progress->End();
    View->ProgressChanged(true);
}

bool TThreadUpload::BreakOffRequested() const
{
    if (stopRequested.load(std::memory_order_relaxed))
        return true;
    // Sending switched off, or this file skipped, lets a result page be read.
    if (readingResult.load(std::memory_order_relaxed))
        return false;
    return !UploadSwitch.load(std::memory_order_relaxed) || SkipRequestedForSending();
}

bool TThreadUpload::Skipping() const
{
    // A stop of the worker (the close) keeps the file where it is, with its
    // row, as every stop does.
    return !stopRequested.load(std::memory_order_relaxed) && SkipRequestedForSending();
}

void TThreadUpload::AnswerAwaited(bool awaited)
{
    if (awaited)
        View->AnswerWaitShown();
    else
        View->WaitEnded();
}

void TThreadUpload::ReadingResult(bool reading)
{
    readingResult.store(reading, std::memory_order_relaxed);
}

void TThreadUpload::SendingFile(int64_t size)
{
    SendingSize = size;
    View->FileStarting(SendingPath, size);
    Progress->SetFileSize(size);
}

void TThreadUpload::ResetStatusTexts()
{
    OnUiThread([this] { View->ResetStatusTexts(); });
}

void TThreadUpload::AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                                     const QString &reason)
{
    // The moment the upload ended; on the disk before the file can leave
    // the queue, and shown as it was stored.
    const THistoryRow row = HistoryRowOf(DateTimeText(), path, url, outcome);
    HistoryFilePlace place;
    {
        // Lanes waiting for one another at the history file's lock would be
        // given up by a stop, and their rows lost.
        std::lock_guard<std::mutex> hold(storeMutex);
        place = View->StoreHistoryRow(row, [this] { return StopRequested(); });
    }
    OnUiThread([&] { View->AppendHistoryRow(row, reason, place); });
}
