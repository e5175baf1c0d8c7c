#include "checks/threadstartup.h"

#include "core/definitions.h"
#include "core/strtoint.h"
#include "core/texttrim.h"

TThreadStartup::TThreadStartup(QString h, BackgroundLimits l) : host(std::move(h)), limits(l) {}

TThreadStartup *TThreadStartup::Start(const QString &host)
{
    auto *thread = new TThreadStartup(host);
    thread->startDetached();
    return thread;
}

std::optional<int32_t> TThreadStartup::ParseSizeLimit(const QByteArray &body)
{
    return StrToInt32(TrimmedOfControls(QString::fromLatin1(body)));
}

void TThreadStartup::body()
{
    const auto answer = FetchDistributionFile(host, QStringLiteral("/size.txt"), limits);
    if (!answer)
        return;
    // No bound: zero, negative and huge limits are taken as they come.
    if (const auto limit = ParseSizeLimit(*answer))
        UploadSizeLimitMB = *limit;
}
