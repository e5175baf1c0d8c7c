// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/localfiles.h"

#include <QList>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The types of the mount table whose reads cannot hang; each is checked
// again with statfs on the mount's root before any file of it is opened.
// /dev is only passed through: its nodes' drivers may act on an open.
bool isLocalTypeName(const QByteArray &type, bool passedThrough)
{
    static const QList<QByteArray> local = {"ext2", "ext3", "ext4", "btrfs", "xfs", "tmpfs", "ramfs"};
    return local.contains(type) || (passedThrough && type == "devtmpfs");
}

// A mount point as the table writes it: blanks, tabs, line ends and
// backslashes as three octal digits after a backslash.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Whether the mount point holds the name: the name is the point itself or
// lies below it, a whole component at a time.
bool holds(const QByteArray &point, const QByteArray &name)
{
    if (point == "/")
        return true;
    return name.startsWith(point) && (name.size() == point.size() || name[point.size()] == '/');
}

} // namespace

bool IsLocalFileSystem(long type) noexcept
{
    switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
        return true;
    default:
        return false;
    }
}

struct LocalFiles::Mount
{
    int id = 0;
    int parent = 0;
    QByteArray point;
    QByteArray type;
    enum class Root { Untried, Open, Refused };
    Root state = Root::Untried;
    FileDescriptor root;
};

LocalFiles::LocalFiles() = default;
LocalFiles::~LocalFiles() = default;

void LocalFiles::readTableIfChanged()
{
    if (!table.isOpen()) {
        table = FileDescriptor(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        if (!table.isOpen())
            return; // no table: every file goes to a thread
    } else if (tableRead) {
        // The table tells of a mount or an unmount since it was last read.
        pollfd watch{table.get(), POLLPRI, 0};
        if (::poll(&watch, 1, 0) <= 0 || (watch.revents & (POLLPRI | POLLERR)) == 0)
            return;
    }
    QByteArray text;
    if (::lseek(table.get(), 0, SEEK_SET) == 0) {
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::read(table.get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            text.append(chunk, qsizetype(got));
        }
    }
    mounts.clear();
    tableRead = true;
    // "36 35 98:0 /root /point options [optional fields] - type source super-options"
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 6 || separator + 1 >= fields.size())
            continue;
        auto mount = std::make_unique<Mount>();
        bool idRead = false, parentRead = false;
        mount->id = fields[0].toInt(&idRead);
        mount->parent = fields[1].toInt(&parentRead);
        mount->point = unescaped(fields[4]);
        mount->type = fields[separator + 1];
        if (idRead && parentRead && mount->point.startsWith('/'))
            mounts.push_back(std::move(mount));
    }
}

LocalFiles::Mount *LocalFiles::mountOf(const QByteArray &name)
{
    // The longest mount point that holds the name; of two at the same
    // point, the later one is on top.
    Mount *found = nullptr;
    for (const std::unique_ptr<Mount> &mount : mounts)
        if (holds(mount->point, name) && (!found || mount->point.size() >= found->point.size()))
            found = mount.get();
    return found;
}

bool LocalFiles::isLocal(const Mount &mount) const
{
    // Its root is reached through the mounts above it: each of them must be
    // local too.
    const Mount *at = &mount;
    for (size_t depth = 0; at && depth <= mounts.size(); ++depth) {
        if (!isLocalTypeName(at->type, at != &mount))
            return false;
        const Mount *above = nullptr;
        for (const std::unique_ptr<Mount> &other : mounts)
            if (other->id == at->parent && other.get() != at)
                above = other.get();
        at = above;
    }
    return !at;
}

int LocalFiles::rootOf(Mount &mount)
{
    if (mount.state == Mount::Root::Untried) {
        mount.state = Mount::Root::Refused;
        FileDescriptor root(::open(mount.point.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct statx seen = {};
        struct statfs system = {};
        // The root found must be that mount's (not one a later mount hides),
        // of a local type by statfs too.
        if (root.isOpen()
            && ::statx(root.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &seen) == 0
            && (seen.stx_mask & STATX_MNT_ID) != 0 && seen.stx_mnt_id == uint64_t(mount.id)
            && ::fstatfs(root.get(), &system) == 0 && IsLocalFileSystem(long(system.f_type))) {
            mount.root = std::move(root);
            mount.state = Mount::Root::Open;
        }
    }
    return mount.state == Mount::Root::Open ? mount.root.get() : -1;
}

LocalFiles::Opening LocalFiles::open(const QByteArray &name)
{
    Opening opening;
    if (openat2Refused || !name.startsWith('/') || name.contains('\0'))
        return opening;
    readTableIfChanged();
    Mount *mount = mountOf(name);
    if (!mount || !isLocal(*mount))
        return opening;
    const int root = rootOf(*mount);
    if (root < 0)
        return opening;
    qsizetype from = mount->point == "/" ? 0 : mount->point.size();
    while (from < name.size() && name[from] == '/')
        ++from;
    const QByteArray rest = name.mid(from);
    if (rest.isEmpty())
        return opening; // the mount's root itself, or a file mounted on its own

    open_how how = {};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, root, rest.constData(), &how, sizeof how);
    if (fd >= 0) {
        opening.result = Opening::Result::Opened;
        opening.descriptor = FileDescriptor(int(fd));
        return opening;
    }
    const int error = errno;
    switch (error) {
    case ENOENT:
    case EACCES:
    case ENOTDIR:
    case ENAMETOOLONG:
        opening.result = Opening::Result::Failed;
        opening.error = error;
        break;
    case ENOSYS:
    case E2BIG:
    case EINVAL:
        // A kernel without openat2, or a sandbox that forbids it.
        openat2Refused = true;
        break;
    default:
        // EXDEV: the path leaves the mount. Whatever else, the thread's open
        // says what it is.
        break;
    }
    return opening;
}

bool LocalFiles::noWaitRefused(dev_t device) const noexcept
{
    return std::find(noWait.begin(), noWait.end(), device) != noWait.end();
}

void LocalFiles::markNoWaitRefused(dev_t device)
{
    if (!noWaitRefused(device))
        noWait.push_back(device);
}
