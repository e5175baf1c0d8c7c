// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/batchsender.h"

#include "core/datetimetext.h"
#include "core/format.h"
#include "core/translate.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"
#include "upload/transferprogress.h"

#include <QElapsedTimer>

#include <algorithm>
#include <thread>

namespace {

// How often a wait looks whether it is to be broken off.
constexpr std::chrono::milliseconds WaitSlice{50};

} // namespace

// Protocol is handed this object while it is still being built, and stopRequested, sleepMutex and
// sleepWake are declared after Protocol, so its constructor must not report an event yet. Without
// waits in the limits the standard schedule applies.
BatchSender::BatchSender(std::shared_ptr<TransferProgress> progress, HistoryStore store, QString apiHost,
                         const TransferLimits &limits)
    : Progress(std::move(progress)), RetryWaits(limits.RetryWaits.value_or(RetryPolicy::StandardSchedule())),
      Store(std::move(store)),
      Protocol(std::make_unique<ServiceProtocol>(static_cast<IUploadEvents &>(*this), std::move(apiHost), limits))
{
}

// Defined here because the unique_ptr needs the whole ServiceProtocol to delete it, and the header
// only declares that class.
BatchSender::~BatchSender() = default;

void BatchSender::Share(std::shared_ptr<HttpShare> with)
{
    Protocol->share(std::move(with));
}

void BatchSender::RequestStop() noexcept
{
    {
        // Taken, so a sleep that has just looked at the flag does not miss it.
        std::lock_guard<std::mutex> hold(sleepMutex);
        stopRequested = true;
    }
    // Wakes PauseSending only; CountDown sleeps without the condition variable and sees the flag
    // at its next slice, at most about 50 ms later.
    sleepWake.notify_all();
}

bool BatchSender::PauseSending(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> hold(sleepMutex);
    // The predicate's value is what wait_until returns, so this is true when the time ran out with
    // no stop, and false at once when a stop was requested before the call.
    return !sleepWake.wait_until(hold, until, [this] { return StopRequested(); });
}

bool BatchSender::TakeProxy(QString &problem)
{
    try {
        Protocol->setProxy(ProxyUse, ProxyHost.get(), ProxyPort, ProxyUserName.get(), ProxyPassword.get());
    } catch (const TransferError &failure) {
        problem = failure.text();
        return false;
    }
    return true;
}

BatchSender::LoginOutcome BatchSender::LogIn(const QString &name, const QString &password)
{
    using Result = LoginOutcome::Result;
    // Unusable proxy settings end the login before any attempt, so the reason carries no retry
    // count.
    if (QString problem; !TakeProxy(problem))
        return {Result::Failed, problem};
    const RetryPolicy policy = retries();
    const ServiceProtocol::LoginRun login = Protocol->LoginWithRetries(name, password, policy, *this);
    const RetriedRun &run = login.run;
    QString problem = login.problem;
    // Checked before the failure, because an exchange broken off by a stop also leaves one and
    // would otherwise be reported as Failed.
    if (run.waitBrokenOff || StopRequested() || (run.failure && run.failure.kind == FailureKind::BrokenOff))
        return {Result::Stopped, {}};
    if (run.failure) {
        // With three retries allowed and all used the text ends in "pokus 3/3"; a failure on the
        // first attempt that was not retried gets no count.
        if (run.retriesUsed > 0)
            problem = Format(Tr("%s, pokus %d/%d"), {problem, run.retriesUsed, policy.retries()});
        return {Result::Failed, problem};
    }
    if (login.refused || UserId.isEmpty())
        return {Result::Refused, {}};
    return {Result::LoggedIn, {}};
}

BatchSender::FileOutcome BatchSender::Send(const QString &path)
{
    using Result = FileOutcome::Result;
    QElapsedTimer clock;
    clock.start();
    // The clock runs across all attempts and the waits between them, so the seconds are not pure
    // sending time.
    const UploadAttempt upload = Protocol->UploadFile(path, UserId.get(), retries(), *this);
    // Takes back the size that SendingFile set, whatever way the upload ended.
    Progress->SetFileSize(0);

    FileOutcome outcome;
    outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
    outcome.copies = upload.copies();
    switch (upload.end) {
    case UploadAttempt::End::Sent:
        outcome.result = Result::Sent;
        outcome.url = upload.url;
        outcome.reason = UploadReasonText(upload);
        break;
    case UploadAttempt::End::Failed:
        outcome.result = Result::Failed;
        outcome.unreached = Unreached(upload.failure);
        outcome.reason = Protocol->OutcomeText + QStringLiteral(": ") + UploadFailureText(upload);
        break;
    case UploadAttempt::End::Unreached: // only where the caller waits for the service
    case UploadAttempt::End::Stopped:
    case UploadAttempt::End::Skipped:
        outcome.result = Result::Stopped;
        // Even a stopped file may have been stored by an earlier attempt; then the reason tells of
        // the copies instead of a plain "zastaveno".
        outcome.reason = upload.copies() > 0 ? UploadReasonText(upload) : Tr("zastaveno");
        break;
    }
    return outcome;
}

// Takes no lock: the five values are loaded one by one, so a caller on another thread may catch
// some from before a change and some from after it.
BatchSender::Wait BatchSender::CurrentWait() const noexcept
{
    return {waitKind.load(), waitSecondsLeft.load(), waitRetry.load(), waitRetries.load(), waitUnreached.load()};
}

// The number of retries is read from the setting at each login and file, so a change takes effect
// with the next one; the waits stay as they were at construction.
RetryPolicy BatchSender::retries() const
{
    return RetryPolicy(RetryPolicy::FromSetting(TransferRetries.load()), RetryWaits);
}

bool BatchSender::WaitBeforeRetry(std::chrono::milliseconds wait, int retry, int retries, const Failure &after)
{
    // Set before CountDown turns the kind to Retry and cleared after it is None again, so the kind
    // is never switched on ahead of its numbers.
    waitRetry = retry;
    waitRetries = retries;
    waitUnreached = Unreached(after);
    const bool waited = CountDown(wait, Wait::Kind::Retry);
    waitRetry = 0;
    waitRetries = 0;
    waitUnreached = false;
    return waited;
}

bool BatchSender::WaitBeforeResultPage(std::chrono::milliseconds wait)
{
    return CountDown(wait, Wait::Kind::ResultPage);
}

bool BatchSender::CountDown(std::chrono::milliseconds wait, Wait::Kind kind)
{
    using namespace std::chrono;
    waitKind = kind;
    const auto deadline = steady_clock::now() + wait;
    while (!StopRequested()) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds(0))
            break;
        // Whole seconds, a started one counted.
        const int seconds = int((left.count() + 999) / 1000);
        // A remainder of 2001 ms counts as 3 seconds and 2000 ms as 2. The exchange gives back the
        // old value, so a change is marked once a second and not at every slice.
        if (waitSecondsLeft.exchange(seconds) != seconds)
            Progress->MarkChanged();
        // The shorter of the two, so the last sleep does not run past the deadline.
        std::this_thread::sleep_for(std::min(left, WaitSlice));
    }
    waitSecondsLeft = 0;
    waitKind = Wait::Kind::None;
    Progress->MarkChanged();
    // Asked once more, so a stop that comes just as the wait runs out still gives false.
    return !StopRequested();
}

void BatchSender::AnswerAwaited(bool awaited)
{
    waitKind = awaited ? Wait::Kind::Answer : Wait::Kind::None;
    Progress->MarkChanged();
}

// Only the file going out is shown: the answers are small and quick.
void BatchSender::WorkBegin(Direction direction, int64_t countToMove)
{
    if (direction != Direction::Send)
        return;
    Progress->Begin(countToMove);
    Progress->MarkChanged();
}

void BatchSender::WorkProgress(Direction direction, int64_t countSoFar)
{
    if (direction != Direction::Send)
        return;
    Progress->Progress(countSoFar);
    Progress->MarkChanged();
}

void BatchSender::WorkEnd(Direction direction)
{
    if (direction != Direction::Send)
        return;
    Progress->End();
    Progress->MarkChanged();
}

bool BatchSender::BreakOffRequested() const
{
    // Relaxed is enough: the flag guards no other data, and a poll that misses it is made good by
    // a later one.
    return stopRequested.load(std::memory_order_relaxed);
}

void BatchSender::SendingFile(int64_t size)
{
    Progress->SetFileSize(size);
}

void BatchSender::ResetStatusTexts() {}

void BatchSender::AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                                   const QString &)
{
    // As the window's history takes it: the moment the upload ended.
    if (Store)
        Store(HistoryRowOf(DateTimeText(), path, url, outcome));
}
