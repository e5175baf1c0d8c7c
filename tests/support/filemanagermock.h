// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A file manager on the test's session bus: python3-dbusmock with the
// org.freedesktop.FileManager1 interface's ShowItems, which records what it
// was asked to show. Ended by its process id with the test.

#include "support/peerprocess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Runs a mock service in a child process and talks to it only over the session bus, so code under
// test reaches it as it would a real file manager. start() has to succeed first: it launches the
// process, waits for its bus name and adds the one method. After that shownItems() can be called
// repeatedly, since it asks the mock for its call log each time and keeps no copy here.
class FileManagerMock
{
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString Path = QStringLiteral("/org/freedesktop/FileManager1");

    ~FileManagerMock() { StopPeer(process); }

    bool start()
    {
        QString error;
        if (!StartPeer(process, QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), Service, Path, Service}, error))
            return false;
        // A started process does not own its bus name yet, and AddMethod sent before then would
        // find no receiver.
        if (!QTest::qWaitFor([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(Service).value(); },
                             15000))
            return false;
        QDBusMessage method = mock("AddMethod");
        // The signature "ass" takes an array of strings and then one string; the empty ones after
        // it mean no return value and no code to run.
        method << Service << QStringLiteral("ShowItems") << QStringLiteral("ass") << QString() << QString();
        return QDBusConnection::sessionBus().call(method).type() == QDBusMessage::ReplyMessage;
    }

    // The addresses of each ShowItems call so far, oldest first.
    QList<QStringList> shownItems() const
    {
        QList<QStringList> shown;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(mock("GetCalls"));
        // A failed GetCalls gives an empty list, just like a log without calls.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return shown;
        const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
        calls.beginArray();
        while (!calls.atEnd()) {
            qulonglong when = 0;
            QString method;
            QVariantList arguments;
            calls.beginStructure();
            // The fields must be read in the order they were sent: time, method name, arguments.
            calls >> when >> method >> arguments;
            calls.endStructure();
            if (method == QLatin1String("ShowItems") && !arguments.isEmpty())
                shown << qdbus_cast<QStringList>(arguments.first());
        }
        calls.endArray();
        return shown;
    }

private:
    static QDBusMessage mock(const char *method)
    {
        return QDBusMessage::createMethodCall(Service, Path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                              QLatin1String(method));
    }

    QProcess process;
};
