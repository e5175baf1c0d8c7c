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

WriteError writeEntry(const QString &filePath, const QString &tag, const QString &text)
{
    if (filePath.isEmpty())
        return std::nullopt;

    LockHold hold(LogLock);
    const QByteArray entry =
        (DateTimeText() + QStringLiteral(" \"") + tag + QStringLiteral("\" >") + text + QStringLiteral("\r\n"))
            .toUtf8();

    MakePrivateFolder(QFileInfo(filePath).absolutePath());
    // Only a regular file, opened without blocking: a FIFO in its place
    // would hold the writer until someone read it.
    OwnFile file = OpenOwnFile(filePath, O_WRONLY | O_APPEND);
    bool created = false;
    if (!file.isOpen() && file.error == ENOENT && !file.notRegular()) {
        file = OpenOwnFile(filePath, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        created = file.isOpen();
        // Made by another writer meanwhile.
        if (!file.isOpen() && file.error == EEXIST)
            file = OpenOwnFile(filePath, O_WRONLY | O_APPEND);
    }
    if (file.notRegular())
        return NotRegularFileText(filePath, file.kind);
    if (!file.isOpen())
        return UnableToWriteText(filePath);
    const int fd = file.descriptor.get();
    struct stat st;
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    // The entry goes to the file in one write at its end.
    if (!WriteAll(fd, entry.constData(), size_t(entry.size()))) {
        // A full disk takes part of an entry; what did go in is cut off
        // again, so the next entry does not run on from half a line.
        if (created) {
            ::unlink(QFile::encodeName(filePath).constData());
        } else if (::ftruncate(fd, before) != 0) {
            // The piece stays in the file; the error below says the entry is lost.
        }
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
