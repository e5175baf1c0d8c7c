// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/launcherentry.h"

#include "core/pacedcall.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

// Publishes a progress bar and a count for the program's launcher entry as D-Bus signals. show()
// and clear() only set the wanted state; when it differs from the last one sent, the paced call is
// asked to run send(), which emits whatever is wanted by then, so states in between may never go
// out.
const QString LauncherEntry::ApplicationUri = QStringLiteral("application://cz.parcelo.Uploader.desktop");
const QString LauncherEntry::ObjectPath = QStringLiteral("/cz/parcelo/Uploader/LauncherEntry");

LauncherEntry::LauncherEntry(QObject *parent) : LauncherEntry(QDBusConnection::sessionBus(), parent) {}

LauncherEntry::LauncherEntry(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), bus(connection), pace(new PacedCall(IntervalMs, [this] { send(); }, this))
{
}

void LauncherEntry::show(double progress, int64_t count)
{
    // A NaN (nothing known yet) shows an empty bar.
    State state;
    state.visible = true;
    // Comparisons with NaN are false, so it takes the 0.0 branch as negatives do; 1.2 becomes 1.0.
    state.progress = progress > 0 ? std::min(progress, 1.0) : 0.0;
    state.count = std::max<int64_t>(count, 0);
    want(state);
}

void LauncherEntry::clear()
{
    want(State{});
}

void LauncherEntry::want(State state)
{
    wanted = state;
    if (wanted != sent)
        pace->request();
}

void LauncherEntry::send()
{
    // Compared again because the state may have gone back since the request, as 0.4, 0.5, 0.4.
    // Without a connection `sent` stays unchanged, so a later want() still sees a difference.
    if (wanted == sent || !bus.isConnected())
        return;
    sent = wanted;
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), sent.progress);
    properties.insert(QStringLiteral("progress-visible"), sent.visible);
    properties.insert(QStringLiteral("count"), qlonglong(sent.count));
    // A zero count hides the number while the bar stays visible.
    properties.insert(QStringLiteral("count-visible"), sent.visible && sent.count > 0);
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << ApplicationUri << properties;
    bus.send(signal);
}
