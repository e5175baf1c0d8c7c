// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ownfile.h"

#include "core/format.h"
#include "core/translate.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens files only when they are regular ones and makes private folders. Opening goes in three
// steps: the name is looked at, opened without blocking, and the open descriptor is asked what it
// really is, because the name may come to mean something else between the first two. The result
// carries the kind found and an errno value, and the kind can be put into a message for the user.
// Both looks share one mapping from mode bits to kinds.
constexpr mode_t PrivateFile = S_IRUSR | S_IWUSR;
constexpr mode_t PrivateFolder = S_IRWXU;

QString kindText(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return Tr("složka");
    case FileKind::Fifo:
        return Tr("pojmenovaná roura (FIFO)");
    case FileKind::CharacterDevice:
        return Tr("znakové zařízení");
    case FileKind::BlockDevice:
        return Tr("blokové zařízení");
    case FileKind::Socket:
        return Tr("soket");
    case FileKind::SymbolicLink:
        return Tr("symbolický odkaz");
    case FileKind::Missing:
    case FileKind::Regular:
    case FileKind::Other:
        break;
    }
    return Tr("zvláštní soubor");
}

} // namespace

FileKind FileKindOf(mode_t mode) noexcept
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileKind::Regular;
    case S_IFDIR:
        return FileKind::Folder;
    case S_IFIFO:
        return FileKind::Fifo;
    case S_IFCHR:
        return FileKind::CharacterDevice;
    case S_IFBLK:
        return FileKind::BlockDevice;
    case S_IFSOCK:
        return FileKind::Socket;
    case S_IFLNK:
        return FileKind::SymbolicLink;
    default:
        return FileKind::Other;
    }
}

FileKind FileKindAt(const QByteArray &name, bool followLinks) noexcept
{
    struct stat st;
    // The C calls stop at the first zero byte and would look at a different, shorter name.
    if (name.isEmpty() || name.contains('\0'))
        return FileKind::Missing;
    const int result = followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    // Any failure counts as Missing, a folder that may not be searched as well as a name that does
    // not exist.
    return result == 0 ? FileKindOf(st.st_mode) : FileKind::Missing;
}

QString NotRegularFileText(const QString &path, FileKind kind)
{
    return Format(Tr("Soubor %s není obyčejný soubor, ale %s."), {path, kindText(kind)});
}

OwnFile OpenOwnFile(const QString &path, int flags)
{
    OwnFile file;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already do
    // something, and a FIFO would wait for its other end.
    file.kind = FileKindAt(name, (flags & O_NOFOLLOW) == 0);
    // Missing passes this test, since with O_CREAT the open below may still make the file.
    if (file.notRegular()) {
        file.error = EINVAL;
        return file;
    }
    file.descriptor = FileDescriptor::Open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, PrivateFile);
    if (!file.isOpen()) {
        // Saved first, because the look that follows makes system calls of its own and may
        // overwrite errno.
        file.error = errno;
        // Swapped in since the look (or a link refused by O_NOFOLLOW).
        if (const FileKind now = FileKindAt(name, (flags & O_NOFOLLOW) == 0); now != FileKind::Regular)
            file.kind = now;
        return file;
    }
    struct stat st;
    if (::fstat(file.descriptor.get(), &st) != 0) {
        // Taken before the reset, as closing the descriptor may change errno.
        file.error = errno;
        file.descriptor.reset();
        return file;
    }
    file.kind = FileKindOf(st.st_mode);
    if (file.kind != FileKind::Regular) {
        file.error = EINVAL;
        file.descriptor.reset();
    }
    return file;
}

bool MakePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return false;
    struct stat st;
    if (::stat(name.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Each missing folder from the top down.
    for (qsizetype at = name.indexOf('/', 1); ; at = name.indexOf('/', at + 1)) {
        // For "/a/b/c" the parts are "/a", "/a/b" and "/a/b/c"; the search starts at 1 to pass
        // over the leading slash. A mkdir that fails, as it does on a folder already there, is not
        // an error here: the stat at the end decides.
        const QByteArray part = at < 0 ? name : name.left(at);
        if (!part.isEmpty() && ::mkdir(part.constData(), PrivateFolder) == 0)
            ::chmod(part.constData(), PrivateFolder); // a umask that took the owner's rights
        if (at < 0)
            break;
    }
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
