// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

// Listens for logind's announcement of a shutdown or reboot, holding a delay
// inhibitor meanwhile so that the program has a moment to save its state.
// Without a system bus or logind it does nothing.
//
// User-interface thread only (its D-Bus replies arrive through the event
// loop).
class LogindWatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogindWatcher)

public:
    explicit LogindWatcher(QObject *parent = nullptr);
    ~LogindWatcher() override;

    // Lets the shutdown go ahead (the state has been saved).
    void releaseInhibitor();

Q_SIGNALS:
    void shutdownAnnounced();

private Q_SLOTS:
    void onPrepareForShutdown(bool starting);

private:
    void takeInhibitor();

    QDBusUnixFileDescriptor inhibitor;
};
