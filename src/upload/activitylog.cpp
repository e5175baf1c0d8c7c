// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/activitylog.h"

#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/ownfile.h"
#include "core/visiblecontrols.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log a run writes to, kept open from its first entry on: opening it
// for every entry cost a folder check, three looks and an open per file
// sent. Guarded by LogLock.
struct KeptLog
{
    QString path;
    FileDescriptor descriptor;
    dev_t device = 0;
    ino_t inode = 0;

    void drop() noexcept
    {
        path.clear();
        descriptor.reset();
    }
};

KeptLog &keptLog()
{
    static KeptLog log;
    return log;
}

// Opens the log as a new one: made, with its folder, when missing.
WriteError openLog(const QString &filePath, KeptLog &log, bool &created, off_t &size)
{
    log.drop();
    MakePrivateFolder(QFileInfo(filePath).absolutePath());
    // Only a regular file, opened without blocking: a FIFO in its place
    // would hold the writer until someone read it.
    OwnFile file = OpenOwnFile(filePath, O_WRONLY | O_APPEND);
    if (!file.isOpen() && file.error == ENOENT && !file.notRegular()) {
        file = OpenOwnFile(filePath, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        created = file.isOpen();
        // Made by another writer meanwhile.
        if (!file.isOpen() && file.error == EEXIST)
            file = OpenOwnFile(filePath, O_WRONLY | O_APPEND);
    }
    if (file.notRegular())
        return NotRegularFileText(filePath, file.kind);
    struct stat st;
    if (!file.isOpen() || ::fstat(file.descriptor.get(), &st) != 0)
        return UnableToWriteText(filePath);
    log.path = filePath;
    log.descriptor = std::move(file.descriptor);
    log.device = st.st_dev;
    log.inode = st.st_ino;
    size = st.st_size;
    return std::nullopt;
}

WriteError writeEntry(const QString &filePath, const QString &tag, const QString &text)
{
    if (filePath.isEmpty())
        return std::nullopt;

    LockHold hold(LogLock);
    const QByteArray entry =
        (DateTimeText() + QStringLiteral(" \"") + tag + QStringLiteral("\" >") + text + QStringLiteral("\r\n"))
            .toUtf8();

    KeptLog &log = keptLog();
    bool created = false;
    off_t before = 0;
    // Still the file of that name: moved away, deleted or replaced, it is
    // opened again (and made again when missing).
    struct stat named;
    if (log.descriptor.isOpen() && log.path == filePath && StatPath(QFile::encodeName(filePath), named)
        && S_ISREG(named.st_mode) && named.st_dev == log.device && named.st_ino == log.inode) {
        before = named.st_size;
    } else if (const WriteError problem = openLog(filePath, log, created, before)) {
        return problem;
    }
    // The entry goes to the file in one write at its end.
    if (!WriteAll(log.descriptor.get(), entry.constData(), size_t(entry.size()))) {
        // A full disk takes part of an entry; what did go in is cut off
        // again, so the next entry does not run on from half a line.
        if (created) {
            ::unlink(QFile::encodeName(filePath).constData());
        } else if (::ftruncate(log.descriptor.get(), before) != 0) {
            // The piece stays in the file; the error below says the entry is lost.
        }
        log.drop();
        return UnableToWriteText(filePath);
    }
    return std::nullopt;
}

} // namespace

WriteError AppendLogEntry(const QString &filePath, const QString &tag, const QString &text)
{
    return writeEntry(filePath, tag, VisibleControls(text));
}

WriteError AppendLogEntryLines(const QString &filePath, const QString &tag, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += VisibleControls(line) + QStringLiteral("\r\n");
    return writeEntry(filePath, tag, text);
}
