// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/logindwatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
// Announces a coming shutdown over the system bus and holds a delay inhibitor so that there is
// time to save. The constructor subscribes to PrepareForShutdown first and then asks for the lock,
// whose descriptor arrives later in an asynchronous reply. After shutdownAnnounced the state is to
// be saved and releaseInhibitor called; if the shutdown is called off, a new lock is taken unless
// the old one is still held.
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

LogindWatcher::LogindWatcher(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(Service, Path, Manager, QStringLiteral("PrepareForShutdown"), this,
                SLOT(onPrepareForShutdown(bool)));
    takeInhibitor();
}

LogindWatcher::~LogindWatcher() = default;

void LogindWatcher::takeInhibitor()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown") << QStringLiteral("Parcelo Uploader")
         << QStringLiteral("Saving the upload queue and history") << QStringLiteral("delay");
    auto *watch = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isValid())
            inhibitor = reply.value();
        w->deleteLater();
    });
}

void LogindWatcher::releaseInhibitor()
{
    // Assigning an empty object drops the held descriptor; logind ends the lock when the last copy
    // of it is closed.
    inhibitor = QDBusUnixFileDescriptor();
}

void LogindWatcher::onPrepareForShutdown(bool starting)
{
    if (starting)
        Q_EMIT shutdownAnnounced();
    else if (!inhibitor.isValid())
        takeInhibitor(); // the shutdown was called off
}
