// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "checks/backgroundrequest.h"
#include "checks/selffreeingthread.h"

#include <QStringList>

#include <functional>

// What the update window shows.
struct UpdateOffer
{
    QString RunningVersion;
    QString NewVersion;
    QStringList Lines; // every line of the update information, the version first
    QString DownloadAddress;
};

// Asks the distribution server once per run whether a newer version exists,
// and if so has the update window shown on the user-interface thread,
// waiting until it is closed. Frees itself when done; failures are silent.
class TThreadUpdate : public SelfFreeingThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TThreadUpdate)

public:
    // Runs on the user-interface thread and returns when the window has closed.
    using ShowWindow = std::function<void(const UpdateOffer &)>;

    TThreadUpdate(QString host, ShowWindow show, BackgroundLimits limits = {});

    static TThreadUpdate *Start(const QString &host, ShowWindow show);

    // The offer for an update information body, or nothing when the body is
    // empty or its version is not newer than the running one.
    static std::optional<UpdateOffer> OfferFor(const QByteArray &body, const QString &runningVersion,
                                                const QString &host);

protected:
    void body() override;

private:
    const QString host;
    const ShowWindow show;
    const BackgroundLimits limits;
};
