// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Two network namespaces of the test's own joined by a veth pair: a client
// and a server side, so that a test can break the link between them (drop
// every packet, reset every connection, take the link down) without
// touching any other network of the machine. Names carry the test's process
// id; both namespaces, and the pair with them, go when the object does.
// Needs root (CAP_NET_ADMIN and CAP_SYS_ADMIN).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <functional>

class NetPair
{
public:
    enum class Side { Client, Server };

    NetPair()
    {
        static std::atomic<int> made{0};
        const QString tag = QString::number(::getpid()) + QLatin1Char('x') + QString::number(++made);
        names[0] = QStringLiteral("parcelo-c") + tag;
        names[1] = QStringLiteral("parcelo-s") + tag;
        // Interface names have at most 15 characters.
        links[0] = QStringLiteral("pc") + tag;
        links[1] = QStringLiteral("ps") + tag;
        ok = ip({QStringLiteral("netns"), QStringLiteral("add"), names[0]})
             && ip({QStringLiteral("netns"), QStringLiteral("add"), names[1]})
             && ip({QStringLiteral("link"), QStringLiteral("add"), links[0], QStringLiteral("netns"), names[0],
                    QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                    links[1], QStringLiteral("netns"), names[1]});
        for (int i = 0; ok && i < 2; ++i)
            ok = ip({QStringLiteral("-n"), names[i], QStringLiteral("addr"), QStringLiteral("add"),
                     address(Side(i)) + QStringLiteral("/30"), QStringLiteral("dev"), links[i]})
                 && ip({QStringLiteral("-n"), names[i], QStringLiteral("link"), QStringLiteral("set"), links[i],
                        QStringLiteral("up")})
                 && ip({QStringLiteral("-n"), names[i], QStringLiteral("link"), QStringLiteral("set"),
                        QStringLiteral("lo"), QStringLiteral("up")});
        // A table of the test's own on the server side, its chains empty
        // until a fault is made.
        ok = ok
             && nft(Side::Server, "table inet parcelo {\n"
                                  "  chain in { type filter hook input priority 0; }\n"
                                  "  chain out { type filter hook output priority 0; }\n"
                                  "}\n");
    }
    ~NetPair()
    {
        for (const QString &name : names)
            ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
    }
    NetPair(const NetPair &) = delete;
    NetPair &operator=(const NetPair &) = delete;

    bool isReady() const { return ok; }
    QString error() const { return problem; }

    QString address(Side side) const
    {
        return side == Side::Client ? QStringLiteral("10.231.0.1") : QStringLiteral("10.231.0.2");
    }

    // For a child process: moves it into the side's namespace before its
    // program starts. Only system calls.
    std::function<void()> enter(Side side) const
    {
        const QByteArray path = QStringLiteral("/run/netns/%1").arg(names[int(side)]).toLocal8Bit();
        return [path] {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
                ::_exit(127);
            ::close(fd);
        };
    }

    // Every packet between the two sides is lost, as over a broken link,
    // until the partition is lifted: connections in place stall, new ones
    // time out.
    bool partition(bool on) { return fault(on, "drop"); }
    // Every new connection is refused, as by a service whose program is
    // gone; one in place goes on.
    bool refuse(bool on)
    {
        if (!on)
            return nft(Side::Server, "flush chain inet parcelo in\n");
        return nft(Side::Server, "add rule inet parcelo in iifname \"" + links[1].toLatin1()
                                     + "\" tcp flags & (syn | ack) == syn reject with tcp reset\n");
    }
    // The client's end of the link down: no route to the server at all.
    bool linkUp(bool up)
    {
        return ip({QStringLiteral("-n"), names[0], QStringLiteral("link"), QStringLiteral("set"), links[0],
                   up ? QStringLiteral("up") : QStringLiteral("down")});
    }

private:
    bool fault(bool on, const char *verdict)
    {
        if (!on)
            return nft(Side::Server, "flush chain inet parcelo in\nflush chain inet parcelo out\n");
        const QByteArray rules = "add rule inet parcelo in iifname \"" + links[1].toLatin1() + "\" " + verdict
                                 + "\nadd rule inet parcelo out oifname \"" + links[1].toLatin1() + "\" " + verdict
                                 + "\n";
        return nft(Side::Server, rules);
    }

    bool ip(const QStringList &arguments)
    {
        return run(QStringLiteral("ip"), arguments, {}, {});
    }

    bool nft(Side side, const QByteArray &rules)
    {
        return run(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}, rules, enter(side));
    }

    bool run(const QString &program, const QStringList &arguments, const QByteArray &input,
             const std::function<void()> &inChild)
    {
        QProcess process;
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start(program, arguments);
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            problem = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                      + QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
            return false;
        }
        return true;
    }

    QString names[2];
    QString links[2];
    bool ok = false;
    QString problem;
};
