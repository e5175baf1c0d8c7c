// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/filesource.h"

#include "core/filepath.h"
#include "core/posixfile.h"
#include "upload/localfiles.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// One read takes at most this much (libcurl asks for at most its upload
// buffer). Large reads keep the hand-overs between the threads few: each
// costs two wake-ups, and smaller reads made the whole cost more, not less.
constexpr int64_t ReadLimit = 1024 * 1024;

// How long a wait for the reading thread lasts before the break-off is asked again.
constexpr auto WaitSlice = std::chrono::milliseconds(20);

QString systemText(int error)
{
    return qt_error_string(error);
}

QString kindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("not a regular file: a FIFO");
    if (S_ISDIR(mode))
        return QStringLiteral("not a regular file: a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("not a regular file: a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("not a regular file: a socket");
    return QStringLiteral("not a regular file");
}

// What an opened file is, looked at on the open descriptor so that nothing
// can be swapped in between; None for a regular file, which from then on
// is read blocking. A file of a local file system (whose type is known,
// and on which a regular file's reads never wait anyway) needs only the
// first look.
Failure lookAtOpened(int fd, struct stat &st, bool local)
{
    if (::fstat(fd, &st) != 0)
        return {FailureKind::FileUnreadable, 0, systemText(errno)};
    if (!S_ISREG(st.st_mode))
        return {FailureKind::NotRegularFile, 0, kindOfFile(st.st_mode)};
    if (local)
        return {};
    if (struct statfs fs; ::fstatfs(fd, &fs) == 0 && IsPseudoFileSystem(long(fs.f_type)))
        // Its size is no size: what was sent would not be the file.
        return {FailureKind::NotRegularFile, 0, QStringLiteral("not a regular file: a file of the kernel's own")};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return {};
}

} // namespace

// What the reading thread and the reader share; it lives as long as either.
// The thread reads only what the reader asks for, when it asks: nothing is
// read ahead, so the bytes sent are what the file holds as they go out.
struct FileSource::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;    // the opening is over, well or not
    bool abandoned = false; // nobody reads any more
    int64_t size = 0;
    dev_t device = 0;
    Failure failure;        // of the opening or of a read
    FileDescriptor direct;  // the open file, for the reader's own reads
    int64_t requested = 0;  // bytes asked for and not read yet
    int64_t requestedAt = 0;
    // The last read's bytes: written by the thread only while a request is
    // open, read by the reader only while none is.
    QByteArray data;
    qsizetype filled = 0;
    qsizetype taken = 0;

    void publish(const std::function<void()> &change)
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            change();
        }
        changed.notify_all();
    }

    static void run(const std::shared_ptr<Shared> &self, const QByteArray &name);
    // Reads what is asked for until nobody reads any more or a read fails.
    void serve(int fd);
};

void FileSource::Shared::run(const std::shared_ptr<Shared> &self, const QByteArray &name)
{
    // Not blocking: a FIFO without a writer or a device would hold the open
    // for good.
    const FileDescriptor fd = FileDescriptor::Open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st = {};
    const Failure failure =
        fd.isOpen() ? lookAtOpened(fd.get(), st, false) : Failure{FailureKind::FileUnreadable, 0, systemText(errno)};
    FileDescriptor direct(failure ? -1 : ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    self->publish([&] {
        self->opened = true;
        self->failure = failure;
        self->size = failure ? 0 : int64_t(st.st_size);
        self->device = st.st_dev;
        self->direct = std::move(direct);
    });
    if (!failure)
        self->serve(fd.get());

    // The descriptors are closed here, on this thread, once nobody reads any
    // more: closing a file on a dead mount may wait too.
    std::unique_lock<std::mutex> hold(self->mutex);
    self->changed.wait(hold, [&] { return self->abandoned; });
    const FileDescriptor handedBack = std::move(self->direct);
}

void FileSource::Shared::serve(int fd)
{
    for (;;) {
        int64_t wanted = 0;
        int64_t at = 0;
        {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return abandoned || requested > 0; });
            if (abandoned)
                return;
            wanted = std::min(requested, ReadLimit);
            at = requestedAt;
            if (data.size() < wanted)
                data.resize(qsizetype(wanted));
        }
        ssize_t got;
        do
            got = ::pread(fd, data.data(), size_t(wanted), off_t(at));
        while (got < 0 && errno == EINTR);
        Failure failed;
        if (got < 0)
            failed = {FailureKind::FileUnreadable, 0, systemText(errno)};
        else if (got == 0)
            failed = {FailureKind::FileChanged, 0, QStringLiteral("the file is shorter than when it was opened")};
        publish([&] {
            requested = 0;
            if (failed) {
                failure = failed;
                return;
            }
            filled = qsizetype(got);
            taken = 0;
        });
        if (failed)
            return;
    }
}

FileSource::FileSource(LocalFiles *local) : Local(local) {}

FileSource::~FileSource()
{
    // The thread closes the descriptor this one used, too.
    if (shared)
        shared->publish([this] {
            shared->abandoned = true;
            if (Direct.isOpen())
                shared->direct = std::move(Direct);
        });
}

Failure FileSource::open(const QString &path, const BreakOff &breakOff)
{
    if (Local) {
        LocalFiles::Opening opening = Local->open(PathBytes(path));
        if (opening.result != LocalFiles::Opening::Result::Elsewhere) {
            ReadsHere = true;
            if (opening.result == LocalFiles::Opening::Result::Failed) {
                HereFailure = {FailureKind::FileUnreadable, 0, systemText(opening.error)};
                return HereFailure;
            }
            struct stat st = {};
            HereFailure = lookAtOpened(opening.descriptor.get(), st, true);
            if (HereFailure)
                return HereFailure;
            Direct = std::move(opening.descriptor);
            Size = int64_t(st.st_size);
            return {};
        }
    }
    shared = std::make_shared<Shared>();
    // The thread owns its share; it may outlive this object when a system
    // call holds it.
    std::thread(&Shared::run, shared, PathBytes(path)).detach();
    std::unique_lock<std::mutex> hold(shared->mutex);
    while (!shared->opened) {
        if (breakOff && breakOff()) {
            brokenOff = true;
            return {FailureKind::BrokenOff, 0, {}};
        }
        shared->changed.wait_for(hold, WaitSlice);
    }
    if (shared->failure)
        return shared->failure;
    Size = shared->size;
    Direct = std::move(shared->direct);
    // Where reads that cannot wait are refused, they are not tried again.
    if (Local && Local->noWaitRefused(shared->device))
        Direct.reset();
    return {};
}

int64_t FileSource::readHere(char *buffer, int64_t max)
{
    ssize_t got;
    do
        got = ::pread(Direct.get(), buffer, size_t(max), off_t(Delivered));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        HereFailure = {FailureKind::FileUnreadable, 0, systemText(errno)};
        return -1;
    }
    if (got == 0) {
        HereFailure = {FailureKind::FileChanged, 0, QStringLiteral("the file is shorter than when it was opened")};
        return -1;
    }
    Delivered += got;
    return got;
}

int64_t FileSource::read(char *buffer, int64_t max, const BreakOff &breakOff)
{
    if ((!shared && !ReadsHere) || Delivered >= Size || max <= 0)
        return 0;
    max = std::min(max, Size - Delivered);
    if (ReadsHere)
        return HereFailure ? -1 : readHere(buffer, max);
    if (!Asked && Direct.isOpen()) {
        // What the page cache holds comes at once, straight into the buffer,
        // with no wait: a file system that would have to wait says so
        // (EAGAIN), one that cannot tell says that (EOPNOTSUPP). Either way
        // the thread reads it.
        iovec part{buffer, size_t(max)};
        const ssize_t got = ::preadv2(Direct.get(), &part, 1, off_t(Delivered), RWF_NOWAIT);
        if (got > 0) {
            Delivered += got;
            return got;
        }
        if (got < 0 && errno != EAGAIN && errno != EINTR) {
            // It will not tell next time either, nor for another file there.
            Direct.reset();
            if (Local) {
                std::lock_guard<std::mutex> hold(shared->mutex);
                Local->markNoWaitRefused(shared->device);
            }
        }
    }
    std::unique_lock<std::mutex> hold(shared->mutex);
    if (!Asked) {
        shared->requested = max;
        shared->requestedAt = Delivered;
        Asked = true;
        shared->changed.notify_all();
    }
    while (shared->taken == shared->filled) {
        if (shared->failure)
            return -1;
        if (breakOff && breakOff()) {
            brokenOff = true;
            return -1;
        }
        shared->changed.wait_for(hold, WaitSlice);
    }
    const int64_t copied = std::min(max, int64_t(shared->filled - shared->taken));
    std::memcpy(buffer, shared->data.constData() + shared->taken, size_t(copied));
    shared->taken += qsizetype(copied);
    Asked = shared->taken < shared->filled;
    Delivered += copied;
    return copied;
}

Failure FileSource::failure() const
{
    if (brokenOff)
        return {FailureKind::BrokenOff, 0, {}};
    if (ReadsHere)
        return HereFailure;
    if (!shared)
        return {};
    std::lock_guard<std::mutex> hold(shared->mutex);
    return shared->failure;
}
