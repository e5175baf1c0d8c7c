// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A private bus standing in for the system bus, with python3-dbusmock's
// logind on it. Construct it before anything in the process uses the system
// bus: it points DBUS_SYSTEM_BUS_ADDRESS at the private bus.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

class LogindMock
{
public:
    // parametersJson: the template's parameters, e.g. {"CanPowerOff": "na"}.
    explicit LogindMock(const QString &parametersJson = QString())
    {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                             QStringLiteral("--address=unix:path=") + folder.filePath(QStringLiteral("system.sock")),
                             QStringLiteral("--print-address")});
        daemon.start();
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
            return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        mock.setProcessEnvironment(env);
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                              QStringLiteral("--template"), QStringLiteral("logind")};
        if (!parametersJson.isEmpty())
            arguments << QStringLiteral("--parameters") << parametersJson;
        // Debian's own python3 has dbusmock; another one on PATH may not.
        mock.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!mock.waitForStarted())
            return;

        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, observerName()));
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (bus->isConnected() && bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1"))) {
                ready = true;
                return;
            }
            QThread::msleep(20);
        }
    }

    ~LogindMock()
    {
        if (bus)
            QDBusConnection::disconnectFromBus(observerName());
        for (QProcess *p : {&mock, &daemon}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    LogindMock(const LogindMock &) = delete;
    LogindMock &operator=(const LogindMock &) = delete;

    bool isReady() const { return ready; }
    QString busAddress() const { return address; }

    // The methods called on logind so far, each with its arguments as text.
    QStringList calls() const { return ready ? callsOn(*bus) : QStringList(); }

    // The calls once everything the code under test has sent on its
    // connection has arrived: a first round trip on that connection, with
    // the event loop running, lets the replies already on their way be
    // handled (and what their handlers send go out); the list, asked for on
    // the same connection, then comes after all of it. So a call missing
    // from it was not made, with no time waited.
    QStringList callsAfter(const QDBusConnection &connection) const
    {
        if (!ready)
            return {};
        QDBusPendingCallWatcher roundTrip(connection.asyncCall(mockCall("GetCalls")));
        bool answered = false;
        QObject::connect(&roundTrip, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
        if (!QTest::qWaitFor([&answered] { return answered; }, 10000))
            return {QStringLiteral("(no answer on the connection)")};
        return callsOn(connection);
    }

    // Makes logind announce a shutdown, as it does before switching off.
    void announceShutdown() const
    {
        QDBusMessage call = mockCall("EmitSignal");
        call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForShutdown")
             << QStringLiteral("b") << QVariantList{QVariant::fromValue(QDBusVariant(true))};
        bus->call(call);
    }

private:
    static QDBusMessage mockCall(const char *method)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                              QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.DBus.Mock"), QLatin1String(method));
    }

    static QStringList callsOn(const QDBusConnection &connection)
    {
        QStringList out;
        const QDBusMessage reply = connection.call(mockCall("GetCalls"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 time;
            QString method;
            list.beginStructure();
            list >> time >> method;
            list.beginArray();
            QStringList texts;
            while (!list.atEnd()) {
                QDBusVariant value;
                list >> value;
                texts << value.variant().toString();
            }
            list.endArray();
            list.endStructure();
            out << method + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        list.endArray();
        return out;
    }

    // One connection of its own per mock: a shared name would reuse the first bus.
    QString observerName() const { return QStringLiteral("logind-mock-observer ") + address; }

    QTemporaryDir folder;
    QProcess daemon;
    QProcess mock;
    QString address;
    std::unique_ptr<QDBusConnection> bus;
    bool ready = false;
};
