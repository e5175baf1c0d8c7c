// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/historyjournal.h"

#include "core/format.h"
#include "core/ownfile.h"
#include "core/posixfile.h"
#include "core/translate.h"
#include "storage/atomicfile.h"
#include "storage/historyfile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

// How often a wait for the lock looks again, and whether to give up.
constexpr auto LockRetry = std::chrono::milliseconds(20);
// How long a look at the file's end waits for an append under way.
constexpr int EndLookMs = 2000;

// Held while bytes go into the file: an ending process takes it, so that
// it never ends in the middle of an append.
std::timed_mutex &writing()
{
    static std::timed_mutex mutex;
    return mutex;
}

bool sameFile(const struct stat &a, const struct stat &b) noexcept
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Calls waiting(false) on the way out once waiting(true) has been called.
class WaitTold
{
public:
    explicit WaitTold(const HistoryLockWait &wait) : wait(wait) {}
    ~WaitTold()
    {
        if (told && wait.waiting)
            wait.waiting(false);
    }
    WaitTold(const WaitTold &) = delete;
    WaitTold &operator=(const WaitTold &) = delete;

    void tell()
    {
        if (!std::exchange(told, true) && wait.waiting)
            wait.waiting(true);
    }

private:
    const HistoryLockWait &wait;
    bool told = false;
};

// Opens the history file, made when missing, and takes its lock, waiting
// while another run holds it. The file locked is the one at the path: a
// rewrite that put a new one in place meanwhile is followed.
WriteError lockHistory(const QString &path, const HistoryLockWait &wait, FileDescriptor &locked)
{
    const QByteArray name = QFile::encodeName(path);
    WaitTold told(wait);
    for (;;) {
        // Read too: the last byte says whether the last line has its line end.
        OwnFile file = OpenOwnFile(path, O_RDWR | O_APPEND | O_CREAT);
        if (file.notRegular())
            return NotRegularFileText(path, file.kind);
        if (!file.isOpen())
            return UnableToWriteText(path);
        const int fd = file.descriptor.get();
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return UnableToWriteText(path);
            // The lock goes with its holder's end: a held lock is a live run.
            told.tell();
            if (wait.giveUp && wait.giveUp())
                return Format(Tr("Do historie %s nelze zapsat: drží ji jiný běh programu."), {path});
            std::this_thread::sleep_for(LockRetry);
        }
        struct stat held;
        struct stat now;
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 && sameFile(held, now)) {
            locked = std::move(file.descriptor);
            return std::nullopt;
        }
        // Replaced or removed while this run waited: the file there now counts.
    }
}

} // namespace

WriteError AppendHistoryRows(const QString &path, const std::vector<THistoryRow> &rows, const HistoryLockWait &wait,
                             std::vector<HistoryFilePlace> *places)
{
    if (rows.empty())
        return std::nullopt;
    MakePrivateFolder(QFileInfo(path).absolutePath());
    FileDescriptor fd;
    if (WriteError failed = lockHistory(path, wait, fd))
        return failed;
    const std::lock_guard<std::timed_mutex> hold(writing());
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return UnableToWriteText(path);
    const off_t before = st.st_size;

    // A last line without its line end (an append cut short, an older file)
    // stays a line of its own: the new rows never run on from it.
    QByteArray out;
    char last = '\n';
    if (before > 0 && ::pread(fd.get(), &last, 1, before - 1) != 1)
        return UnableToWriteText(path);
    if (last == '\r')
        out += '\n';
    else if (last != '\n')
        out += "\r\n";
    std::vector<HistoryFilePlace> at;
    for (const THistoryRow &row : rows) {
        at.push_back({uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(before) + out.size()});
        AppendHistoryLine(out, row);
    }
    // Whole, and on the disk, or not at all: what a failed write put in is
    // cut off again.
    if (!WriteAll(fd.get(), out.constData(), size_t(out.size())) || ::fdatasync(fd.get()) != 0) {
        if (::ftruncate(fd.get(), before) != 0) {
            // The piece stays; the next append starts a line of its own after it.
        }
        return UnableToWriteText(path);
    }
    if (places)
        *places = std::move(at);
    return std::nullopt;
}

WriteError ReplaceHistoryFile(const QString &path, const QByteArray &bytes, const HistoryLockWait &wait,
                              HistoryFilePlace *written, HistoryFilePlace *replaced)
{
    MakePrivateFolder(QFileInfo(path).absolutePath());
    FileDescriptor fd;
    if (WriteError failed = lockHistory(path, wait, fd))
        return failed;
    const std::lock_guard<std::timed_mutex> hold(writing());
    struct stat old;
    if (replaced && ::fstat(fd.get(), &old) == 0)
        *replaced = {uint64_t(old.st_dev), uint64_t(old.st_ino), int64_t(old.st_size)};
    if (WriteError failed = SaveFileAtomically(path, bytes))
        return failed;
    // Appends that waited for the old file's lock find the new file.
    if (written)
        *written = HistoryFileEnd(path);
    return std::nullopt;
}

HistoryFilePlace HistoryFileEnd(const QString &path)
{
    const OwnFile file = OpenOwnFile(path, O_RDONLY);
    if (!file.isOpen())
        return {};
    const int fd = file.descriptor.get();
    // Between two appends; a run stuck holding the lock is not waited for long.
    const QDeadlineTimer deadline(EndLookMs);
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0 && (errno == EINTR || errno == EWOULDBLOCK) && !deadline.hasExpired())
        std::this_thread::sleep_for(LockRetry);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size)};
}

void HoldHistoryAppends() noexcept
{
    // An append under way finishes in well under this.
    (void)writing().try_lock_for(std::chrono::seconds(1));
}

HistoryJournal::HistoryJournal(QString path) : file(std::move(path)) {}

WriteError HistoryJournal::append(std::vector<THistoryRow> rows, const HistoryLockWait &wait,
                                  std::vector<HistoryFilePlace> *places)
{
    const std::lock_guard<std::mutex> hold(mutex);
    std::vector<THistoryRow> all = std::move(waitingRows);
    waitingRows.clear();
    const size_t before = all.size();
    all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    std::vector<HistoryFilePlace> at;
    WriteError failed = AppendHistoryRows(file, all, wait, &at);
    if (failed) {
        waitingRows = std::move(all);
        return failed;
    }
    if (places)
        places->assign(at.begin() + qsizetype(before), at.end());
    return std::nullopt;
}

WriteError HistoryJournal::flush(const HistoryLockWait &wait)
{
    return append({}, wait);
}

bool HistoryJournal::hasWaiting() const
{
    const std::lock_guard<std::mutex> hold(mutex);
    return !waitingRows.empty();
}

std::vector<THistoryRow> HistoryJournal::takeWaiting()
{
    const std::lock_guard<std::mutex> hold(mutex);
    return std::exchange(waitingRows, {});
}
