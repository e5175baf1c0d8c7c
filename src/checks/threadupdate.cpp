// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/threadupdate.h"

#include "checks/updateinfo.h"
#include "checks/version.h"
#include "core/definitions.h"
#include "core/uithreadcall.h"

#include <QCoreApplication>

// Fetches the update information on a background thread and, if it names a newer version, hands an
// offer to the show callback on the user-interface thread. OfferFor makes the decision from its
// arguments and does no network work, while body supplies the download and the running version.
TThreadUpdate::TThreadUpdate(QString h, ShowWindow s, BackgroundLimits l)
    : host(std::move(h)), show(std::move(s)), limits(l)
{
}

TThreadUpdate *TThreadUpdate::Start(const QString &host, ShowWindow show)
{
    auto *thread = new TThreadUpdate(host, std::move(show));
    thread->startDetached();
    return thread;
}

std::optional<UpdateOffer> TThreadUpdate::OfferFor(const QByteArray &body, const QString &runningVersion,
                                                    const QString &host)
{
    if (body.isEmpty())
        return std::nullopt;
    UpdateOffer offer;
    offer.Lines = UpdateInfo::SplitLines(UpdateInfo::Decode(body));
    // Without a first line this is an empty string, which has no parts to compare, so the test
    // below makes no offer.
    offer.NewVersion = offer.Lines.value(0);
    if (CompareVersions(offer.NewVersion, runningVersion) <= 0)
        return std::nullopt;
    offer.RunningVersion = runningVersion;
    offer.DownloadAddress = QStringLiteral("http://") + host + QLatin1Char('/') + QString::fromLatin1(SetupFileName);
    return offer;
}

void TThreadUpdate::body()
{
    const auto answer =
        FetchDistributionFile(host, QLatin1Char('/') + QString::fromLatin1(UpdateInfoFileName), limits);
    if (!answer)
        return;
    const auto offer = OfferFor(*answer, FileVersionText(), host);
    if (!offer || !show)
        return;
    // The window is the user-interface thread's; this thread only waits, and
    // stops waiting once the program has begun to end.
    RunOnUiThread([this, &offer] { show(*offer); });
}
