// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/poweroff.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// Talks to logind in two steps, the second call being sent only from the handler of the first
// one's answer. One helper builds both messages, so they differ only in method and arguments.
QDBusMessage logindCall(const char *method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"),
                                          QString::fromLatin1(method));
}

} // namespace

void PowerOff(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    // The application is the parent because the watcher must outlive this function; once answered,
    // it deletes itself through deleteLater.
    auto *asking = new QDBusPendingCallWatcher(bus.asyncCall(logindCall("CanPowerOff")), QCoreApplication::instance());
    // The connection is captured by value: the caller's reference may be gone when the answer
    // comes.
    QObject::connect(asking, &QDBusPendingCallWatcher::finished, [bus](QDBusPendingCallWatcher *watch) {
        watch->deleteLater();
        const QDBusPendingReply<QString> answer = *watch;
        if (answer.isError() || answer.value() == QLatin1String("na"))
            return;
        QDBusMessage call = logindCall("PowerOff");
        call << true; // interactive: polkit may ask the user
        QDBusConnection(bus).asyncCall(call);
    });
}
