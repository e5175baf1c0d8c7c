#pragma once

#include "checks/backgroundrequest.h"
#include "checks/selffreeingthread.h"

// Takes the upload size limit from the distribution server once per run.
// Nothing waits for it; it frees itself when it is done, and whatever
// happens, nothing is shown.
class TThreadStartup : public SelfFreeingThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TThreadStartup)

public:
    explicit TThreadStartup(QString host, BackgroundLimits limits = {});

    // Creates the thread, running at once, and frees it when its body ends.
    static TThreadStartup *Start(const QString &host);

    // The limit a size file's body gives: its number with the blanks around
    // it removed; nothing when it is not a whole 32-bit number.
    static std::optional<int32_t> ParseSizeLimit(const QByteArray &body);

protected:
    void body() override;

private:
    const QString host;
    const BackgroundLimits limits;
};
