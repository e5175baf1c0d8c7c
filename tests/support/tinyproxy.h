// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Starts tinyproxy on a free port of 127.0.0.1 with Basic authentication,
// and stops it by its process id when it goes out of scope.

#include "support/freeport.h"
#include "support/peerprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>


// Runs a tinyproxy process for a test. start() writes a configuration into a temporary folder,
// launches the program on a candidate port and probes that port until a connection is accepted,
// trying another port when none is. port() gives the port of the latest attempt, so use it only
// after start() has returned true; after false, error() holds the reason. The destructor stops the
// process before the members go, so the folder with its configuration and log is removed only
// afterwards.
class TinyProxy
{
public:
    TinyProxy() = default;
    TinyProxy(const TinyProxy &) = delete;
    TinyProxy &operator=(const TinyProxy &) = delete;
    ~TinyProxy() { stop(); }

    // False, with the reason in error(), when it does not come up.
    bool start(const QString &user, const QString &password)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (program.isEmpty()) {
            Error = QStringLiteral("tinyproxy is not installed");
            return false;
        }
        // As root tinyproxy runs as nobody, which must reach the log folder.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                 | QFile::ExeGroup);
        const QString logFolder = folder.filePath(QStringLiteral("log"));
        QDir().mkpath(logFolder);
        // The log folder gets mode 0777 because nobody has to create the log file in it; the
        // folder above needs only to be read and entered (0755).
        QFile::setPermissions(logFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                             | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                             | QFile::WriteOther | QFile::ExeOther);

        // The port is picked before tinyproxy binds it; another process may
        // take it meanwhile, so try a few.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Port = FreeLocalPort();
            QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 600\n"
                                            "LogFile \"%2/tinyproxy.log\"\nLogLevel Info\nMaxClients 50\n")
                                 .arg(Port)
                                 .arg(logFolder);
            // With an empty user no BasicAuth line is written, and the password is ignored.
            if (!user.isEmpty())
                config += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
            // Only root can change to another account, so these lines are left out for an ordinary
            // user.
            if (::geteuid() == 0)
                config += QStringLiteral("User nobody\nGroup nogroup\n");
            QFile file(folder.filePath(QStringLiteral("tinyproxy.conf")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
                Error = QStringLiteral("cannot write the configuration");
                return false;
            }
            // Closing flushes what QFile still buffers; tinyproxy reads the file by its name and
            // must find it whole.
            file.close();

            process.setProgram(program);
            // -d keeps tinyproxy in the foreground, so the process held here is the proxy itself
            // and not a parent that exits at once.
            process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), file.fileName()});
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            EndPeerWithTest(process);
            process.start();
            // A program that cannot be launched has nothing to do with the port, so this returns
            // instead of trying the next one.
            if (!process.waitForStarted(10000)) {
                Error = QStringLiteral("cannot start: ") + process.errorString();
                return false;
            }
            if (waitUntilListening())
                return true;
            // The same QProcess is used for the next attempt, and it cannot be started again while
            // it is running.
            stop();
        }
        Error = QStringLiteral("tinyproxy did not start listening");
        return false;
    }

    void stop() { StopPeer(process); }

    int port() const { return Port; }
    QString error() const { return Error; }

private:
    bool waitUntilListening()
    {
        // A refused connection returns at once, so 200 probes 25 ms apart give about 5 seconds; if
        // each one used its full 200 ms, it would be 45 seconds.
        for (int i = 0; i < 200 && process.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(Port));
            if (probe.waitForConnected(200))
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    QTemporaryDir folder;
    QProcess process;
    int Port = 0;
    QString Error;
};
