// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <atomic>

// Whether the desktop says the network is gone, as the upload worker asks it
// before and between its attempts. Any thread.
class INetworkReachability
{
public:
    virtual ~INetworkReachability() = default;
    virtual bool Offline() const = 0;
};

// Whether the host, with an optional ":port", is this machine itself
// ("localhost", 127.0.0.0/8, ::1): reachable whatever the desktop says of
// the network.
bool IsLoopbackHost(const QString &hostAndPort);

// The desktop's word through Qt's network information with its
// NetworkManager back end: offline only while it reports the network as
// disconnected. Without the back end (no NetworkManager on the system bus)
// nothing is known, and unknown counts as online. Created on the
// user-interface thread, where the back end's changes arrive; read from any.
class DesktopReachability final : public QObject, public INetworkReachability
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopReachability)

public:
    explicit DesktopReachability(QObject *parent = nullptr);

    bool Offline() const override { return offline.load(std::memory_order_acquire); }
    // Whether a back end answers at all.
    bool Known() const noexcept { return known; }

Q_SIGNALS:
    void offlineChanged(bool offline);

private:
    void follow();

    bool known = false;
    std::atomic<bool> offline{false};
};
