// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An X server (Xvfb), or a headless Weston, and a session bus of a test's
// own, started before the test's QApplication so the test itself runs on
// them (its clipboard, its D-Bus connection), and the desktop services a
// test puts on that bus: python3-dbusmock's notification daemon and a
// StatusNotifierWatcher made with dbusmock's AddMethod and AddProperty.
// Everything is ended by its process id when the session goes, or with the
// test process. Weston's headless output has no seat: no keyboard, no
// clipboard, no window that is ever active.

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
    enum class Compositor { X11, Weston };

    // Plain POSIX: no Qt object may exist yet. Sets DISPLAY (or
    // WAYLAND_DISPLAY), DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM for this
    // process.
    bool startBeforeApplication(Compositor compositor = Compositor::X11)
    {
        if (compositor == Compositor::Weston) {
            if (!startWeston())
                return false;
            ::unsetenv("DISPLAY");
            ::setenv("WAYLAND_DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "wayland", 1);
            wayland = true;
        } else {
            const std::string x = readFirstLine({"Xvfb", "-displayfd", "@", "-screen", "0", "1280x1024x24",
                                                 "-nolisten", "tcp", "-noreset"},
                                                xPid, true);
            if (x.empty())
                return false;
            display = ":" + x;
            // The bus starts the accessibility bus on demand with the bus's
            // own environment, which names its socket after DISPLAY: without
            // it, every test's accessibility bus would take the same socket.
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("WAYLAND_DISPLAY");
        }
        const std::string bus =
            readFirstLine({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=@"}, busPid, true);
        if (bus.empty())
            return false;
        busAddress = bus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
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
        if (!westonFolder.empty()) {
            const std::string folder = westonFolder;
            for (const char *name : {"/wayland-test", "/wayland-test.lock", "/weston.ini", "/weston.log"})
                ::unlink((folder + name).c_str());
            ::rmdir(folder.c_str());
        }
    }

    // The display the program is to be shown on: an X display's name, or
    // the path of Weston's socket.
    QString displayName() const { return QString::fromStdString(display); }
    bool onWayland() const { return wayland; }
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

    // A headless Weston with no panel, its socket in a folder of its own.
    bool startWeston()
    {
        char folder[] = "/tmp/parcelo-weston.XXXXXX";
        if (!::mkdtemp(folder))
            return false;
        westonFolder = folder;
        const std::string config = westonFolder + "/weston.ini";
        const char ini[] = "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n";
        const int fd = ::open(config.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, ini, sizeof ini - 1) != ssize_t(sizeof ini - 1))
            return false;
        ::close(fd);
        const std::string configOption = "--config=" + config;
        const std::string logOption = "--log=" + westonFolder + "/weston.log";
        xPid = ::fork();
        if (xPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("XDG_RUNTIME_DIR", westonFolder.c_str(), 1);
            ::execlp("weston", "weston", "--backend=headless-backend.so", "--width=1280", "--height=1024",
                     "--socket=wayland-test", configOption.c_str(), logOption.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        display = westonFolder + "/wayland-test";
        // Its socket, once it listens (at most about 10 s).
        for (int tries = 0; tries < 200; ++tries) {
            if (::access((display + ".lock").c_str(), F_OK) == 0 && ::access(display.c_str(), F_OK) == 0)
                return true;
            if (::waitpid(xPid, nullptr, WNOHANG) == xPid) {
                xPid = -1;
                return false;
            }
            ::usleep(50000);
        }
        return false;
    }

    std::string display;
    std::string busAddress;
    std::string westonFolder;
    bool wayland = false;
    // The X server or Weston.
    pid_t xPid = -1;
    pid_t busPid = -1;
    QProcess notifier;
    QProcess watcher;
};
