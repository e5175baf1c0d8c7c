// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/posixfile.h"

#include <QByteArray>

#include <sys/types.h>

#include <memory>
#include <vector>

// Opens files that lie on a local file system whose reads cannot hang
// (ext2/3/4, btrfs, xfs, tmpfs, ramfs) on the calling thread, so that they
// need no thread of their own; a file anywhere else is left to one (so is
// /dev, whose nodes' drivers may act on an open). Which
// mount a path names is read from the system's mount table, and each mount
// is decided once (by its type, its parents' types and statfs on its root)
// until the table changes. The open itself cannot leave that mount: a path
// that crosses into another one (a link into a network mount, a mount made
// since the table was read) is refused by the kernel before the other file
// system is asked anything, and left to the thread. Used on one thread at
// a time (each sending thread has its own).
class LocalFiles
{
public:
    LocalFiles();
    ~LocalFiles();
    LocalFiles(const LocalFiles &) = delete;
    LocalFiles &operator=(const LocalFiles &) = delete;

    struct Opening
    {
        enum class Result {
            Opened,    // descriptor is the file, opened for reading without blocking
            Failed,    // the open failed on the local file system: error says why
            Elsewhere, // not known to lie on a local file system: open it on a thread
        };
        Result result = Result::Elsewhere;
        FileDescriptor descriptor;
        int error = 0;
    };
    // name: an absolute path as the kernel's bytes.
    Opening open(const QByteArray &name);

    // Whether reads that must not wait (RWF_NOWAIT) are known to be refused
    // on the device's file system, and marking them so: tried once per
    // file system, not for every file.
    bool noWaitRefused(dev_t device) const noexcept;
    void markNoWaitRefused(dev_t device);

private:
    struct Mount;
    void readTableIfChanged();
    Mount *mountOf(const QByteArray &name);
    bool isLocal(const Mount &mount) const;
    int rootOf(Mount &mount);

    FileDescriptor table; // /proc/self/mountinfo, which tells of changes by poll
    bool tableRead = false;
    bool openat2Refused = false;
    std::vector<std::unique_ptr<Mount>> mounts;
    std::vector<dev_t> noWait;
};

// Whether statfs's f_type is one of the local file systems above.
bool IsLocalFileSystem(long type) noexcept;
