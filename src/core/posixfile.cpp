// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/posixfile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

namespace {

// Wraps the open, stat, read and write calls so that an open, read or write interrupted by a
// signal is simply tried again. Open and StatPath first put the name through one check, which sets
// errno itself, so a refused name looks to the caller like a file that is not there. The read and
// write loops borrow their descriptor and never close it.
bool usableName(const QByteArray &name) noexcept
{
    if (!name.isEmpty() && !name.contains('\0'))
        return true;
    errno = ENOENT;
    return false;
}

} // namespace

FileDescriptor FileDescriptor::Open(const QByteArray &name, int flags, mode_t mode) noexcept
{
    if (!usableName(name))
        return {};
    int fd;
    while ((fd = ::open(name.constData(), flags, mode)) < 0 && errno == EINTR) {
    }
    return FileDescriptor(fd);
}

// Moving an object onto itself keeps its descriptor: the move assignment has already set fd to -1
// by the time this runs, so nothing is closed.
void FileDescriptor::reset(int newFd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = newFd;
}

bool StatPath(const QByteArray &name, struct stat &st) noexcept
{
    return usableName(name) && ::stat(name.constData(), &st) == 0;
}

size_t ReadUpTo(int fd, void *data, size_t size) noexcept
{
    auto *at = static_cast<char *>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, at + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file. A failure stops here too and keeps the bytes already read,
        // so a short count alone does not tell which it was.
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got;
}

bool WriteAll(int fd, const void *data, size_t size) noexcept
{
    const auto *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure as well, since going on without progress could loop for ever.
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool IsPseudoFileSystem(long type) noexcept
{
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
        return true;
    default:
        return false;
    }
}
