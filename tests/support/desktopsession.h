// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An X server (Xvfb) and a session bus of a test's own, started before the
// test's QApplication so the test itself runs on them (its clipboard, its
// D-Bus connection), and the desktop services a test puts on that bus:
// python3-dbusmock's notification daemon and a StatusNotifierWatcher made
// with dbusmock's AddMethod and AddProperty. Everything is ended by its
// process id when the session goes, or with the test process.

#include "support/peerprocess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <csignal>
#include <fcntl.h>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class DesktopSession
{
public:
    // Plain POSIX: no Qt object may exist yet. Sets DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM=xcb for this process.
    bool startBeforeApplication()
    {
        const std::string x = readFirstLine({"Xvfb", "-displayfd", "@", "-screen", "0", "1280x1024x24", "-nolisten",
                                             "tcp", "-noreset"},
                                            xPid, true);
        if (x.empty())
            return false;
        display = ":" + x;
        // The bus starts the accessibility bus on demand with the bus's own
        // environment, which names its socket after DISPLAY: without it,
        // every test's accessibility bus would take the same socket.
        ::setenv("DISPLAY", display.c_str(), 1);
        const std::string bus =
            readFirstLine({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=@"}, busPid, true);
        if (bus.empty())
            return false;
        busAddress = bus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        return true;
    }

    ~DesktopSession()
    {
        stopNotifications();
        StopPeer(watcher);
        for (pid_t pid : {busPid, xPid})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }

    QString displayName() const { return QString::fromStdString(display); }
    QString address() const { return QString::fromStdString(busAddress); }

    // --- the notification daemon ---------------------------------------

    bool startNotifications(const QString &capabilities)
    {
        stopNotifications();
        return startMock(notifier, {QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                                    QStringLiteral("--parameters"),
                                    QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities)},
                         NotificationService);
    }
    void stopNotifications() { StopPeer(notifier); }

    // One call to the daemon: its method and arguments.
    struct Call
    {
        QString method;
        QVariantList arguments;
    };
    QList<Call> notificationCalls() const { return calls(NotificationService, NotificationPath); }
    QList<Call> notifyCalls() const
    {
        QList<Call> notifies;
        for (const Call &call : notificationCalls())
            if (call.method == QLatin1String("Notify"))
                notifies << call;
        return notifies;
    }

    // The daemon tells its clients that the user chose an action.
    bool invokeAction(uint id, const QString &action) const
    {
        return emitSignal(NotificationService, NotificationPath, QStringLiteral("org.freedesktop.Notifications"),
                          QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                          {QVariant::fromValue(QDBusVariant(id)), QVariant::fromValue(QDBusVariant(action))});
    }

    // --- the StatusNotifierWatcher --------------------------------------

    bool startWatcher()
    {
        if (!startMock(watcher, {WatcherService, QStringLiteral("/StatusNotifierWatcher"), WatcherService},
                       WatcherService))
            return false;
        QDBusMessage method = mockCall(WatcherService, QStringLiteral("/StatusNotifierWatcher"), "AddMethod");
        method << WatcherService << QStringLiteral("RegisterStatusNotifierItem") << QStringLiteral("s") << QString()
               << QStringLiteral("self.EmitSignal('org.kde.StatusNotifierWatcher', 'StatusNotifierItemRegistered', "
                                 "'s', [args[0]])");
        QDBusMessage host = mockCall(WatcherService, QStringLiteral("/StatusNotifierWatcher"), "AddProperty");
        host << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered")
             << QVariant::fromValue(QDBusVariant(true));
        QDBusMessage version = mockCall(WatcherService, QStringLiteral("/StatusNotifierWatcher"), "AddProperty");
        version << WatcherService << QStringLiteral("ProtocolVersion") << QVariant::fromValue(QDBusVariant(0));
        for (const QDBusMessage &call : {method, host, version})
            if (QDBusConnection::sessionBus().call(call).type() != QDBusMessage::ReplyMessage)
                return false;
        return true;
    }

    // The services that registered an item with the watcher.
    QStringList registeredItems() const
    {
        QStringList items;
        for (const Call &call : calls(WatcherService, QStringLiteral("/StatusNotifierWatcher")))
            if (call.method == QLatin1String("RegisterStatusNotifierItem") && !call.arguments.isEmpty())
                items << call.arguments.first().toString();
        return items;
    }

    static inline const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    // A D-Bus value as plain Qt values: structures and arrays as lists,
    // dictionaries as maps.
    static QVariant plain(const QVariant &value)
    {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            return plain(value.value<QDBusVariant>().variant());
        if (value.userType() != qMetaTypeId<QDBusArgument>())
            return value;
        const QDBusArgument argument = value.value<QDBusArgument>();
        return plainArgument(argument);
    }

private:
    static QVariant plainArgument(const QDBusArgument &argument)
    {
        switch (argument.currentType()) {
        case QDBusArgument::StructureType: {
            QVariantList fields;
            argument.beginStructure();
            while (!argument.atEnd())
                fields << plainArgument(argument);
            argument.endStructure();
            return fields;
        }
        case QDBusArgument::ArrayType: {
            QVariantList items;
            argument.beginArray();
            while (!argument.atEnd())
                items << plainArgument(argument);
            argument.endArray();
            return items;
        }
        case QDBusArgument::MapType: {
            QVariantMap map;
            argument.beginMap();
            while (!argument.atEnd()) {
                argument.beginMapEntry();
                const QVariant key = plainArgument(argument);
                map.insert(key.toString(), plainArgument(argument));
                argument.endMapEntry();
            }
            argument.endMap();
            return map;
        }
        case QDBusArgument::VariantType:
            return plain(argument.asVariant());
        default:
            return plain(argument.asVariant());
        }
    }

    static QDBusMessage mockCall(const QString &service, const QString &path, const char *method)
    {
        return QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                              QLatin1String(method));
    }

    bool emitSignal(const QString &service, const QString &path, const QString &interface, const QString &name,
                    const QString &signature, const QVariantList &arguments) const
    {
        QDBusMessage call = mockCall(service, path, "EmitSignal");
        call << interface << name << signature << QVariant::fromValue(arguments);
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

    QList<Call> calls(const QString &service, const QString &path) const
    {
        QList<Call> out;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(mockCall(service, path, "GetCalls"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        for (const QVariant &entry : plain(reply.arguments().first()).toList()) {
            const QVariantList fields = entry.toList();
            if (fields.size() < 3)
                continue;
            out << Call{fields.at(1).toString(), fields.at(2).toList()};
        }
        return out;
    }

    bool startMock(QProcess &process, const QStringList &arguments, const QString &service)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        EndPeerWithTest(process);
        // Debian's own python3 has dbusmock; another one on PATH may not.
        process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")}
                                                                + arguments);
        if (!process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor(
            [&service] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value(); },
            15000);
    }

    // Starts the program; "@" in its arguments becomes the write end of a
    // pipe, from which the first line is read.
    static std::string readFirstLine(std::initializer_list<const char *> command, pid_t &pid, bool quiet)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> words;
        for (const char *word : command) {
            std::string w = word;
            const size_t at = w.find('@');
            if (at != std::string::npos)
                w.replace(at, 1, fd);
            words.push_back(w);
        }
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            if (quiet) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            std::vector<char *> argv;
            for (std::string &w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string line;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        return line;
    }

    std::string display;
    std::string busAddress;
    pid_t xPid = -1;
    pid_t busPid = -1;
    QProcess notifier;
    QProcess watcher;
};
