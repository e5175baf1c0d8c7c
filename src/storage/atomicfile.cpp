// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/atomicfile.h"

#include "core/ownfile.h"
#include "core/posixfile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The rename is only lasting once the folder itself has reached the disk;
// where the file system cannot do that, the file is still whole.
void flushFolder(const QString &folder)
{
    const FileDescriptor descriptor = FileDescriptor::Open(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor.isOpen())
        ::fsync(descriptor.get());
}

} // namespace

WriteError SaveFileAtomically(const QString &path, const QByteArray &data, QString *reason)
{
    const QString folder = QFileInfo(path).absolutePath();
    MakePrivateFolder(folder);
    QSaveFile file(path);
    // Unbuffered, so a write the disk cannot take fails here: data left in
    // the write buffer fails only in commit's final flush, which QSaveFile
    // does not count as an error, and it would put the cut-short file in
    // place of the old one. The new file is its user's alone before it
    // holds a byte, whatever the umask or the old file's mode.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(data) != data.size()
        || file.error() != QFileDevice::NoError || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        return UnableToWriteText(path);
    }
    flushFolder(folder);
    return std::nullopt;
}
