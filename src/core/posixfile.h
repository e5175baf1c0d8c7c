// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Any thread; a FileDescriptor belongs to one thread at a time.

// The POSIX file calls the program makes itself rather than through QFile:
// where it needs O_NOFOLLOW, a lock, an fsync of a folder or a descriptor
// passed on.

#include <QByteArray>

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

// Owns an open descriptor (a file, a folder, a socket) and closes it when it
// goes; closing a locked file's descriptor also releases its lock.
class FileDescriptor
{
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        reset(std::exchange(other.fd, -1));
        return *this;
    }
    ~FileDescriptor() { reset(); }

    // open(2) on a name in bytes; not open (errno ENOENT) for a name that
    // StatPath would refuse.
    static FileDescriptor Open(const QByteArray &name, int flags, mode_t mode = 0) noexcept;

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }
    // Closes the descriptor held, if any, and holds the new one.
    void reset(int newFd = -1) noexcept;

private:
    int fd = -1;
};

// stat(2) on a name in bytes. An empty name, or one with a NUL in it (which
// the system call would cut short and so name another file), names nothing:
// false with errno ENOENT.
bool StatPath(const QByteArray &name, struct stat &st) noexcept;

// Reads until `size` bytes have come, the file ends or a read fails, going on
// after a signal; the count of bytes read.
size_t ReadUpTo(int fd, void *data, size_t size) noexcept;

// Writes every byte, going on after a signal and after a short write. False
// when a write fails.
bool WriteAll(int fd, const void *data, size_t size) noexcept;

// Whether a file system of the type (statfs(2)'s f_type) is one of the
// kernel's own, whose files have no size of their own: /proc/self/status
// says 0 bytes and reads as many hundreds, /sys files say 4096 whatever
// they hold.
bool IsPseudoFileSystem(long type) noexcept;
