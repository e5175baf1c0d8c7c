// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/desktopnotifications.h"

#include "core/translate.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

namespace {

// Shows desktop notifications over D-Bus and turns the user's clicks on them into signals. show()
// first asks the service for its capabilities; the answer leads to notify(), which builds the
// message and sends it. The id that comes back goes into the slot of its kind in `shown`: the next
// notification of that kind replaces it, and the bus handlers use the slots to tell their own ids
// from those of other programs. Activation tokens wait in `tokens` until the matching action
// arrives.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString ApplicationName = QStringLiteral("Parcelo Uploader");
const QString DesktopEntry = QStringLiteral("cz.parcelo.Uploader");

QDBusMessage serviceCall(const char *method)
{
    return QDBusMessage::createMethodCall(Service, Path, Interface, QString::fromLatin1(method));
}

} // namespace

const QString DesktopNotifications::DefaultAction = QStringLiteral("default");
const QString DesktopNotifications::CopyAction = QStringLiteral("copy-urls");

DesktopNotifications::DesktopNotifications(QObject *parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

DesktopNotifications::DesktopNotifications(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), bus(connection)
{
}

DesktopNotifications::~DesktopNotifications()
{
    // The connection outlives this object: its hooks go with it.
    if (!listening)
        return;
    // Service, path, interface, signal and slot have to match those given in listen(), or the hook
    // stays.
    bus.disconnect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                   SLOT(onActionInvoked(uint, QString)));
    bus.disconnect(Service, Path, Interface, QStringLiteral("ActivationToken"), this,
                   SLOT(onActivationToken(uint, QString)));
    bus.disconnect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::listen()
{
    // Only once something is shown: a run that notifies nothing never
    // touches the bus.
    if (listening)
        return;
    // The destructor reads this flag to know whether there are hooks to remove.
    listening = true;
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::show(Kind kind, const Notice &notice)
{
    if (!bus.isConnected())
        return;
    listen();
    // What the service can do decides on actions and markup; asked each
    // time, since the service may have changed since the last notification.
    auto *asking = new QDBusPendingCallWatcher(bus.asyncCall(serviceCall("GetCapabilities")), this);
    connect(asking, &QDBusPendingCallWatcher::finished, this, [this, kind, notice](QDBusPendingCallWatcher *watch) {
        // Each call makes its own watcher; without this they would pile up as children until this
        // object goes.
        watch->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *watch;
        // No service (or a broken one): nothing is shown and nothing said.
        if (capabilities.isError())
            return;
        notify(kind, notice, capabilities.value());
    });
}

void DesktopNotifications::notify(Kind kind, const Notice &notice, const QStringList &capabilities)
{
    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions"))) {
        // The list holds pairs, key then label: the key comes back in ActionInvoked, the label is
        // for the user.
        actions << DefaultAction << Tr("Zobrazit okno");
        if (notice.CopyAction)
            actions << CopyAction << Tr("Zkopírovat URL");
    }
    // A service that reads markup would take "<" or "&" in a file name for
    // its own.
    const QString body =
        capabilities.contains(QStringLiteral("body-markup")) ? notice.Body.toHtmlEscaped() : notice.Body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), DesktopEntry);
    hints.insert(QStringLiteral("category"),
                 notice.Failure ? QStringLiteral("transfer.error") : QStringLiteral("transfer.complete"));
    // The notification specification wants a byte here, hence uchar; 1 is normal urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));

    // Kinds count from 0, so QueueSent uses slot 0 and StillRunning slot 3 of the four.
    const auto slot = size_t(kind);
    QDBusMessage call = serviceCall("Notify");
    // The second argument is the id to replace, 0 for a new notification, and must travel as an
    // unsigned 32-bit number. The closing -1 leaves the display time to the service.
    call << ApplicationName << uint(shown[slot]) << DesktopEntry << notice.Summary << body << actions << hints
         << int(-1);
    auto *sending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(sending, &QDBusPendingCallWatcher::finished, this, [this, slot](QDBusPendingCallWatcher *watch) {
        watch->deleteLater();
        const QDBusPendingReply<uint> id = *watch;
        if (id.isValid())
            shown[slot] = id.value();
    });
}

bool DesktopNotifications::isOurs(uint id) const
{
    // Empty slots hold 0, so an id of 0 would otherwise match one of them.
    return id != 0 && std::find(shown.begin(), shown.end(), id) != shown.end();
}

void DesktopNotifications::onActivationToken(uint id, const QString &token)
{
    // Kept because the token comes before the ActionInvoked it belongs to.
    if (isOurs(id))
        tokens.insert(id, token);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    // The service tells every client of every action: only ours count.
    if (!isOurs(id))
        return;
    // take() also removes the token, and yields an empty string when none was stored.
    if (action == DefaultAction)
        Q_EMIT defaultActionInvoked(tokens.take(id));
    else if (action == CopyAction)
        Q_EMIT copyActionInvoked();
}

void DesktopNotifications::onClosed(uint id, uint)
{
    tokens.remove(id);
    // Clearing the slot makes the next notification of that kind a new one instead of a
    // replacement for a closed id.
    for (uint32_t &slot : shown)
        if (slot == id)
            slot = 0;
}
