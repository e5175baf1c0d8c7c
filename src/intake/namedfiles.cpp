// SPDX-License-Identifier: GPL-3.0-or-later

#include "intake/namedfiles.h"

#include "core/absolutepath.h"
#include "intake/filelookup.h"

#include <QFileInfo>

namespace {

// The file's path below the named folder, put after the name as it was given.
QString shownBelow(const QString &name, const QString &folder, const QString &file)
{
    QString rest = file.mid(folder.size());
    if (name.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return name + rest;
}

} // namespace

std::vector<NamedFile> CollectNamedFiles(const QStringList &names, const QString &baseFolder, int32_t limitMB)
{
    std::vector<NamedFile> named;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        const QString absolute = MakeAbsolutePath(name, baseFolder);
        QStringList files;
        CollectFiles(absolute, files);
        if (files.isEmpty() && !LookUpFile(absolute).isFile && !QFileInfo(absolute).isDir()) {
            named.push_back({name, absolute, 0, QueueRefusal::Missing});
            continue;
        }
        const std::vector<FileLookup> found = LookUpFiles(files);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const FileLookup &file = found[size_t(i)];
            const QString shown = files[i] == absolute ? name : shownBelow(name, absolute, files[i]);
            named.push_back({shown, files[i], file.size, CheckQueuedFile(files[i], file, limitMB)});
        }
    }
    return named;
}
