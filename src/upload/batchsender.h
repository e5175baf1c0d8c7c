#pragma once

#include "core/definitions.h"
#include "upload/uploadevents.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ServiceProtocol;
class TransferProgress;

// Sends files one after another without a window (the --send form): logs
// in with the settings in force and sends each file through the worker's
// protocol, which writes each upload's activity-log entry. The history rows
// are kept for the caller to store. Runs on one thread; RequestStop may come
// from any thread and breaks off the exchange under way.
class BatchSender final : private IUploadEvents
{
public:
    // apiHost: the service's host with an optional ":port"; ApiHost() when empty.
    explicit BatchSender(std::shared_ptr<TransferProgress> progress, QString apiHost = {});
    ~BatchSender() override;
    BatchSender(const BatchSender &) = delete;
    BatchSender &operator=(const BatchSender &) = delete;

    void RequestStop() noexcept { stopRequested = true; }
    bool StopRequested() const noexcept { return stopRequested.load(); }

    struct LoginOutcome
    {
        enum class Result { LoggedIn, Refused, Failed, Stopped };
        Result result = Result::Failed;
        QString reason; // why a failed login failed
    };
    // Through the proxy of the settings; a service that answers with an
    // empty identifier has refused too.
    LoginOutcome LogIn(const QString &name, const QString &password);

    struct FileOutcome
    {
        enum class Result { Sent, Failed, Stopped };
        Result result = Result::Failed;
        QString url;
        QString reason;     // empty when sent
        double seconds = 0; // from the first attempt to the end
    };
    // One file, logged in before. Its history row is kept.
    FileOutcome Send(const QString &path);

    // The history rows of the uploads so far, oldest first, handed over once.
    std::vector<THistoryRow> TakeHistoryRows();

private:
    // IUploadEvents: the protocol reports here, on the sending thread.
    void WorkBegin(Direction direction, int64_t countToMove) override;
    void WorkProgress(Direction direction, int64_t countSoFar) override;
    void WorkEnd(Direction direction) override;
    bool BreakOffRequested() const override;
    void SendingFile(int64_t size) override;
    void ResetStatusTexts() override;
    void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                          const QString &reason) override;

    const std::shared_ptr<TransferProgress> Progress;
    std::unique_ptr<ServiceProtocol> Protocol;
    std::vector<THistoryRow> rows;
    std::atomic<bool> stopRequested{false};
};
