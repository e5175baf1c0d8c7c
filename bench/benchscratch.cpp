// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchscratch.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// A child that waits until every copy of the pipe's writing end is closed
// (which the kernel does when the benchmark ends, however it ends), then
// removes the folders; a second pass catches what a peer still wrote.
void startJanitor(const QByteArray &folder, const QByteArray &memoryFolder, int readEnd)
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
    ::execl("/bin/sh", "sh", "-c",
            "read -r _; sleep 0.2; rm -rf -- \"$0\" ${1:+\"$1\"}; sleep 1; rm -rf -- \"$0\" ${1:+\"$1\"}",
            folder.constData(), memoryFolder.constData(), static_cast<char *>(nullptr));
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

    QByteArray memory = "/dev/shm/parcelo-bench-XXXXXX";
    struct statfs shm = {};
    if (::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC && ::mkdtemp(memory.data()))
        memoryFolder = QFile::decodeName(memory);
    else
        memory.clear();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return;
    }
    startJanitor(pattern, memory, fds[0]);
    ::close(fds[0]);
    janitorPipe = fds[1];
}

Scratch::~Scratch()
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    if (!memoryFolder.isEmpty())
        QDir(memoryFolder).removeRecursively();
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

QString FileSystemName(const QString &path)
{
    struct statfs fs = {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return QStringLiteral("unknown");
    switch (static_cast<unsigned long>(fs.f_type) & 0xffffffffUL) {
    case EXT4_SUPER_MAGIC:
        return QStringLiteral("ext4");
    case TMPFS_MAGIC:
        return QStringLiteral("tmpfs");
    case BTRFS_SUPER_MAGIC:
        return QStringLiteral("btrfs");
    case XFS_SUPER_MAGIC:
        return QStringLiteral("xfs");
    case OVERLAYFS_SUPER_MAGIC:
        return QStringLiteral("overlayfs");
    default:
        return QStringLiteral("0x%1").arg(qulonglong(fs.f_type), 0, 16);
    }
}

} // namespace bench
