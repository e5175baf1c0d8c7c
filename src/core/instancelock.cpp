// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/instancelock.h"

#include "core/ownfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char RecordMark[] = "parcelo-uploader instance\n";
// A record is a pid and a socket path: far below this.
constexpr size_t LongestRecord = 4096;

bool lockNow(int fd)
{
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// Only a plain file of this user's that nobody else may write can hold the
// lock and the record.
QString unusableBecause(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a plain file");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if ((st.st_mode & 022) != 0)
        return QStringLiteral("others may write it");
    return {};
}

} // namespace

InstanceLock InstanceLock::Take(const QString &programFolder)
{
    InstanceLock lock;
    const QString lockPath = programFolder + QLatin1Char('/') + QLatin1String(InstanceLockFileName);
    MakePrivateFolder(programFolder);
    // Never blocks: a FIFO (another user's in a shared folder, say) would
    // hold the open for good.
    OwnFile opened = OpenOwnFile(lockPath, O_RDWR | O_CREAT | O_NOFOLLOW);
    if (!opened.isOpen() && !opened.notRegular() && (opened.error == EACCES || opened.error == EROFS || opened.error == EPERM))
        opened = OpenOwnFile(lockPath, O_RDONLY | O_NOFOLLOW);
    if (opened.notRegular()) {
        lock.why = NotRegularFileText(lockPath, opened.kind);
        return lock;
    }
    lock.file = std::move(opened.descriptor);
    errno = opened.error;
    if (!lock.file.isOpen() && (errno == ENOENT || errno == ENOTDIR)) {
        // A folder that cannot take the file (read-only, say): the folder
        // itself is locked. Nothing can be recorded there.
        lock.file = FileDescriptor::Open(QFile::encodeName(programFolder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!lock.file.isOpen()) {
            lock.current = State::NoFolder;
            lock.why = QStringLiteral("the program folder %1 cannot be opened: %2")
                           .arg(programFolder, QString::fromLocal8Bit(std::strerror(errno)));
            return lock;
        }
    } else if (!lock.file.isOpen()) {
        lock.why = QStringLiteral("the lock file %1 cannot be opened: %2")
                       .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return lock;
    } else if (const QString refused = unusableBecause(lock.file.get()); !refused.isEmpty()) {
        lock.file.reset();
        lock.why = QStringLiteral("the lock file %1 cannot be used: %2").arg(lockPath, refused);
        return lock;
    }
    lock.current = State::HeldElsewhere;
    lock.tryTake();
    return lock;
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : file(std::move(other.file)), current(other.current), why(std::move(other.why)),
      recorded(std::exchange(other.recorded, false))
{
}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        clearRecord();
        file = std::move(other.file);
        current = other.current;
        why = std::move(other.why);
        recorded = std::exchange(other.recorded, false);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    clearRecord();
}

bool InstanceLock::tryTake()
{
    if (current == State::Held)
        return true;
    if (current != State::HeldElsewhere || !lockNow(file.get()))
        return false;
    current = State::Held;
    return true;
}

namespace {

std::optional<InstanceLock::Record> readRecord(int fd)
{
    QByteArray text(qsizetype(LongestRecord), '\0');
    ssize_t got;
    while ((got = ::pread(fd, text.data(), LongestRecord, 0)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return std::nullopt;
    text.truncate(got);
    // The mark, the pid, the socket path, each ended by a line end; anything
    // else is a record being written or wiped.
    if (!text.startsWith(RecordMark) || !text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.mid(qsizetype(sizeof RecordMark - 1)).chopped(1).split('\n');
    if (lines.size() != 2)
        return std::nullopt;
    bool ok = false;
    const long pid = lines[0].toLong(&ok);
    if (!ok || pid <= 0 || lines[1].isEmpty())
        return std::nullopt;
    return InstanceLock::Record{pid_t(pid), QFile::decodeName(lines[1])};
}

} // namespace

std::optional<InstanceLock::Record> InstanceLock::record() const
{
    return file.isOpen() ? readRecord(file.get()) : std::nullopt;
}

std::optional<InstanceLock::Record> InstanceLock::Peek(const QString &programFolder)
{
    const OwnFile lockFile =
        OpenOwnFile(programFolder + QLatin1Char('/') + QLatin1String(InstanceLockFileName), O_RDONLY | O_NOFOLLOW);
    return lockFile.isOpen() ? readRecord(lockFile.descriptor.get()) : std::nullopt;
}

bool InstanceLock::writeRecord(const QString &socketPath)
{
    if (current != State::Held)
        return false;
    const QByteArray text =
        RecordMark + QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(socketPath) + '\n';
    if (::ftruncate(file.get(), 0) != 0 || ::pwrite(file.get(), text.constData(), size_t(text.size()), 0) != text.size())
        return false;
    recorded = true;
    return true;
}

void InstanceLock::clearRecord() noexcept
{
    // A (void) cast does not silence glibc's warn_unused_result under GCC.
    // A record left behind does no harm: the next start takes the released
    // lock and clears it.
    if (recorded && file.isOpen() && ::ftruncate(file.get(), 0) != 0) {
    }
    recorded = false;
}
