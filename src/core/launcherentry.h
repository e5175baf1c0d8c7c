// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>

#include <cstdint>

class PacedCall;

// The program's entry on the desktop's launcher or task bar, as KDE Plasma
// and the common docks show it: the com.canonical.Unity.LauncherEntry
// Update signal for application://cz.parcelo.Uploader.desktop with a
// progress bar and a count. At most one signal a second: a change sooner is
// sent once the second has passed, and only the last state goes out. A
// signal has no receiver to wait for, so without a listener nothing
// happens. User-interface thread.
class LauncherEntry : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LauncherEntry)

public:
    static constexpr int IntervalMs = 1000;
    static const QString ApplicationUri;
    static const QString ObjectPath;

    explicit LauncherEntry(QObject *parent = nullptr);
    LauncherEntry(const QDBusConnection &bus, QObject *parent);

    // progress 0..1 (clamped), count the files left.
    void show(double progress, int64_t count);
    // Nothing shown any more.
    void clear();

private:
    struct State
    {
        bool visible = false;
        double progress = 0;
        int64_t count = 0;
        bool operator==(const State &) const = default;
    };

    void want(State state);
    void send();

    QDBusConnection bus;
    PacedCall *pace = nullptr;
    State wanted;
    State sent;
};
