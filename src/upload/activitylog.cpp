#include "upload/activitylog.h"

#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/visiblecontrols.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

WriteError writeEntry(const QString &filePath, const QString &tag, const QString &text)
{
    if (filePath.isEmpty())
        return std::nullopt;

    LockHold hold(LogLock);
    const QByteArray entry =
        (DateTimeText() + QStringLiteral(" \"") + tag + QStringLiteral("\" >") + text + QStringLiteral("\r\n"))
            .toUtf8();

    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QFile file(filePath);
    const bool existed = file.exists();
    // Unbuffered: the entry goes to the file in one write at its end.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    const qint64 before = opened ? file.size() : 0;
    bool written = opened && file.write(entry) == entry.size() && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        // A full disk takes part of an entry; what did go in is cut off
        // again, so the next entry does not run on from half a line.
        if (opened && !existed)
            QFile::remove(filePath);
        else if (opened)
            QFile::resize(filePath, before);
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
