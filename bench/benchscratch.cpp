// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchscratch.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// A child that waits until every copy of the pipe's writing end is closed
// (which the kernel does when the benchmark ends, however it ends), then
// removes the folder; a second pass catches what a peer still wrote.
void startJanitor(const QByteArray &folder, int readEnd)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return;
    // Only async-signal-safe calls until the shell takes over.
    ::setsid();
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::dup2(readEnd, 0);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/bin/sh", "sh", "-c", "read -r _; sleep 0.2; rm -rf -- \"$0\"; sleep 1; rm -rf -- \"$0\"",
            folder.constData(), static_cast<char *>(nullptr));
    ::_exit(127);
}

} // namespace

Scratch::Scratch()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/parcelo-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return;
    }
    folder = QFile::decodeName(pattern);
    qputenv("TMPDIR", pattern);
    // Qt wants a private runtime folder; a bare shell or CI may have none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = pattern + "/runtime";
        if (::mkdir(runtime.constData(), 0700) == 0)
            qputenv("XDG_RUNTIME_DIR", runtime);
    }

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return;
    }
    startJanitor(pattern, fds[0]);
    ::close(fds[0]);
    janitorPipe = fds[1];
}

Scratch::~Scratch()
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    if (janitorPipe >= 0)
        ::close(janitorPipe);
}

void EndOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace bench
