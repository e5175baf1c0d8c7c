#include "storage/atomicfile.h"

#include "core/format.h"
#include "core/ioerror.h"
#include "core/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void SaveFileAtomically(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Unbuffered, so a write the disk cannot take fails here: data left in
    // the write buffer fails only in commit's final flush, which QSaveFile
    // does not count as an error, and it would put the cut-short file in
    // place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(data) != data.size()
        || file.error() != QFileDevice::NoError || !file.commit())
        throw IoError(Format(Tr("Unable to write to %s"), {path}));
}
