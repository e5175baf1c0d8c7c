// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/filemanager.h"

#include "core/filepath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QUrl>

QString FileAddress(const QString &path)
{
    // Percent-encoded bytes, so a name that is not UTF-8 stays what it is.
    return QStringLiteral("file://") + QString::fromLatin1(PathBytes(path).toPercentEncoding("/"));
}

void ShowInFileManager(const QStringList &files, std::function<void(const QStringList &)> fallback)
{
    if (files.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Deferred to the event loop, so the fallback never runs inside the caller's own call.
        QTimer::singleShot(0, QCoreApplication::instance(), [files, fallback] { fallback(files); });
        return;
    }
    QStringList addresses;
    for (const QString &file : files)
        addresses << FileAddress(file);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // No startup id: the file manager's window comes up as a new window does.
    call << addresses << QString();
    // Parented to the application, so the watcher lives on after this function returns.
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watch, &QDBusPendingCallWatcher::finished, watch,
                     [files, fallback = std::move(fallback)](QDBusPendingCallWatcher *done) {
                         done->deleteLater();
                         if (done->isError())
                             fallback(files);
                     });
}
