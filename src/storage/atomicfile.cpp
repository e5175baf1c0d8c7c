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
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw IoError(Format(Tr("Unable to write to %s"), {path}));
}
