// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/threadstartup.h"

#include "core/definitions.h"
#include "core/strtoint.h"
#include "core/uithreadcall.h"
#include "core/texttrim.h"

// Asks the distribution host for its size file on a background thread and takes the number found
// there as the upload limit. Start lowers UploadSizeLimitKnown, and body raises it after the fetch
// and before it posts the settled callback, so the callback finds the limit decided.
TThreadStartup::TThreadStartup(QString h, BackgroundLimits l, std::function<void()> s)
    : host(std::move(h)), limits(l), settled(std::move(s))
{
}

TThreadStartup *TThreadStartup::Start(const QString &host, std::function<void()> settled)
{
    // Must come before the thread starts: a quick thread could otherwise raise the flag first and
    // have it lowered again for good.
    UploadSizeLimitKnown = false;
    auto *thread = new TThreadStartup(host, {}, std::move(settled));
    thread->startDetached();
    return thread;
}

std::optional<int32_t> TThreadStartup::ParseSizeLimit(const QByteArray &body)
{
    return StrToInt32(TrimmedOfControls(QString::fromLatin1(body)));
}

void TThreadStartup::body()
{
    fetch();
    // Answered or not, the limit is decided now.
    UploadSizeLimitKnown = true;
    if (settled)
        PostToUiThread(settled);
}

void TThreadStartup::fetch()
{
    FetchSizeLimit(host, limits);
}

void TThreadStartup::FetchSizeLimit(const QString &host, const BackgroundLimits &limits, IWorkEvents *events)
{
    const auto answer = FetchDistributionFile(host, QStringLiteral("/size.txt"), limits, events);
    if (!answer)
        return;
    // No bound: zero, negative and huge limits are taken as they come.
    if (const auto limit = ParseSizeLimit(*answer))
        UploadSizeLimitMB = *limit;
}
