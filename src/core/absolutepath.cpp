// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/absolutepath.h"

#include <QDir>

namespace {

// True when cleaning would not change the absolute path: most paths handed
// over are already clean, and a folder scan makes many of them.
bool isCleanAbsolute(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    if (path.size() == 1)
        return true;
    if (path.endsWith(QLatin1Char('/')))
        return false;
    const QChar *text = path.constData();
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != QLatin1Char('/'))
            continue;
        // A part that is empty, "." or "..".
        const qsizetype rest = size - i - 1;
        if (rest >= 1 && text[i + 1] == QLatin1Char('/'))
            return false;
        if (rest >= 1 && text[i + 1] == QLatin1Char('.')) {
            if (rest == 1 || text[i + 2] == QLatin1Char('/'))
                return false;
            if (text[i + 2] == QLatin1Char('.') && (rest == 2 || text[i + 3] == QLatin1Char('/')))
                return false;
        }
    }
    return true;
}

} // namespace

QString MakeAbsolutePath(const QString &path, const QString &baseFolder)
{
    QString absolute = path.startsWith(QLatin1Char('/')) ? path : baseFolder + QLatin1Char('/') + path;
    if (isCleanAbsolute(absolute))
        return absolute;
    absolute = QDir::cleanPath(absolute);
    // "/.." is the root itself.
    while (absolute.startsWith(QLatin1String("/..")) && (absolute.size() == 3 || absolute.at(3) == QLatin1Char('/')))
        absolute.remove(0, 3);
    return absolute.isEmpty() ? QStringLiteral("/") : absolute;
}
