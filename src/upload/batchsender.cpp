#include "upload/batchsender.h"

#include "core/datetimetext.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"
#include "upload/transferprogress.h"

#include <QElapsedTimer>

BatchSender::BatchSender(std::shared_ptr<TransferProgress> progress, QString apiHost)
    : Progress(std::move(progress)),
      Protocol(std::make_unique<ServiceProtocol>(static_cast<IUploadEvents &>(*this), std::move(apiHost)))
{
}

BatchSender::~BatchSender() = default;

BatchSender::LoginOutcome BatchSender::LogIn(const QString &name, const QString &password)
{
    using Result = LoginOutcome::Result;
    try {
        Protocol->setProxy(ProxyUse, ProxyHost.get(), ProxyPort, ProxyUserName.get(), ProxyPassword.get());
        if (!Protocol->Login(name, password) || UserId.isEmpty())
            return {Result::Refused, {}};
    } catch (const TransferError &failure) {
        if (failure.brokenOff() || StopRequested())
            return {Result::Stopped, {}};
        return {Result::Failed, failure.text()};
    }
    return {Result::LoggedIn, {}};
}

BatchSender::FileOutcome BatchSender::Send(const QString &path)
{
    using Result = FileOutcome::Result;
    QElapsedTimer clock;
    clock.start();
    // One attempt: the file is sent, or it failed, or it was stopped.
    Protocol->UploadFile(path, UserId.get());
    Progress->SetFileSize(0);

    FileOutcome outcome;
    outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
    const Failure &failure = Protocol->UploadFailure;
    if (!failure) {
        outcome.result = Result::Sent;
        outcome.url = Protocol->DownloadUrl;
    } else {
        outcome.result = failure.kind == FailureKind::BrokenOff ? Result::Stopped : Result::Failed;
        outcome.reason = failure.detail.isEmpty() ? Protocol->OutcomeText
                                                  : Protocol->OutcomeText + QStringLiteral(": ") + failure.detail;
    }
    return outcome;
}

std::vector<THistoryRow> BatchSender::TakeHistoryRows()
{
    return std::exchange(rows, {});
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
    rows.push_back({DateTimeText(), path, url, outcome});
}
