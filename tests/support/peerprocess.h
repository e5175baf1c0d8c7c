// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The processes that tests start as peers (the stand-in service, tinyproxy).

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>
#include <functional>

// The peer gets SIGTERM when the test process ends, even by a crash; then
// inChild, if given, runs in the new process before the peer's program.
inline void EndPeerWithTest(QProcess &process, std::function<void()> inChild = {})
{
    process.setChildProcessModifier([inChild = std::move(inChild)] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (inChild)
            inChild();
    });
}

// Starts the peer's program, its standard error passed on; false, with the
// reason in error, when it does not start. inChild as above.
inline bool StartPeer(QProcess &process, const QString &program, const QStringList &arguments, QString &error,
                      std::function<void()> inChild = {})
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndPeerWithTest(process, std::move(inChild));
    process.start();
    if (process.waitForStarted(10000))
        return true;
    error = QStringLiteral("cannot start: ") + process.errorString();
    return false;
}

// SIGTERM to the peer's process id, SIGKILL if it does not end.
inline void StopPeer(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
