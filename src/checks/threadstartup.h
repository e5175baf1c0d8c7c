// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "checks/backgroundrequest.h"
#include "checks/selffreeingthread.h"

#include <functional>

// Takes the upload size limit from the distribution server once per run.
// Nothing waits for it; it frees itself when it is done, and whatever
// happens, nothing is shown. UploadSizeLimitKnown is false while it asks.
class TThreadStartup : public SelfFreeingThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TThreadStartup)

public:
    // Settled runs on the user-interface thread once the limit is decided:
    // the service's answer is in UploadSizeLimitMB, or the check has failed
    // and the limit stays as it was.
    explicit TThreadStartup(QString host, BackgroundLimits limits = {}, std::function<void()> settled = {});

    // Creates the thread, running at once, and frees it when its body ends.
    static TThreadStartup *Start(const QString &host, std::function<void()> settled = {});

    // The limit a size file's body gives: its number with the blanks around
    // it removed; nothing when it is not a whole 32-bit number.
    static std::optional<int32_t> ParseSizeLimit(const QByteArray &body);

    // Asks the distribution server for the limit and, when it answers with
    // one, takes it into UploadSizeLimitMB; the window's run and --send
    // learn it alike. A failure, or a break-off the events ask for, leaves
    // the limit as it was. The calling thread waits for the answer.
    static void FetchSizeLimit(const QString &host, const BackgroundLimits &limits, IWorkEvents *events = nullptr);

protected:
    void body() override;

private:
    void fetch();

    const QString host;
    const BackgroundLimits limits;
    const std::function<void()> settled;
};
