// SPDX-License-Identifier: GPL-3.0-or-later

// A FUSE file system for tests that stalls the way a dead network mount
// does: a call into it does not return until the file system goes away.
//
//     stallfs MOUNTPOINT        (stays in the foreground; SIGTERM ends it)
//
// It holds, each of FileSize bytes:
//   /reads-then-stall.bin  the first ServedBeforeStall bytes are read as
//                          usual, a read beyond them never returns
//   /open-stalls.bin       opening it never returns
//   /dead/...              every look-up below it never returns
// Each call that begins to stall is told on standard output, "stalled
// open /open-stalls.bin". A call waiting in it ends with EINTR once its caller is interrupted (its
// process ending, say); once this process is gone, the kernel fails every
// call left waiting.

#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr off_t FileSize = 4 * 1024 * 1024;
constexpr off_t ServedBeforeStall = 64 * 1024;

// Waits until the caller gives up: its process ends (or a signal reaches
// the waiting thread), as with a network mount made with "intr". Without
// that, a process with a thread in here could not even end. The call fails
// too once this file system is asked to end.
int stall(const char *what, const char *path)
{
    // Told as it begins, so a test knows a call is waiting.
    std::printf("stalled %s %s\n", what, path);
    std::fflush(stdout);
    fuse_session *session = fuse_get_session(fuse_get_context()->fuse);
    while (!fuse_interrupted()) {
        if (fuse_session_exited(session))
            return -EIO;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -EINTR;
}

bool isFile(const char *path)
{
    return std::strcmp(path, "/reads-then-stall.bin") == 0 || std::strcmp(path, "/open-stalls.bin") == 0;
}

int fsGetattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0 || std::strcmp(path, "/dead") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (isFile(path)) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = FileSize;
        return 0;
    }
    if (std::strncmp(path, "/dead/", 6) == 0)
        return stall("lookup", path);
    return -ENOENT;
}

int fsReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
                     enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "reads-then-stall.bin", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "open-stalls.bin", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "dead", nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int fsOpen(const char *path, struct fuse_file_info *fi)
{
    if (!isFile(path))
        return -ENOENT;
    // For writing too: a log on a dead mount.
    if (std::strcmp(path, "/open-stalls.bin") == 0)
        return stall("open", path);
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    // Every read reaches this process: no page cache, no read-ahead.
    fi->direct_io = 1;
    return 0;
}

int fsRead(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    (void)fi;
    if (offset >= ServedBeforeStall)
        return stall("read", path);
    size_t n = size;
    if ((off_t)n > ServedBeforeStall - offset)
        n = (size_t)(ServedBeforeStall - offset);
    std::memset(buffer, 'S', n);
    return (int)n;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    fuse_operations operations{};
    operations.getattr = fsGetattr;
    operations.open = fsOpen;
    operations.read = fsRead;
    operations.readdir = fsReaddir;
    char foreground[] = "-f";
    char option[] = "-o";
    char threads[] = "max_threads=64";
    char *args[] = {argv[0], foreground, option, threads, argv[1], nullptr};
    return fuse_main(5, args, &operations, nullptr);
}
