#include "storage/queuefile.h"

#include "core/definitions.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "storage/atomicfile.h"
#include "storage/textlines.h"

void LoadQueue(const QString &path, FileIntake &intake)
{
    // Held across every addition and its warnings: the worker begins its
    // first file only once the whole stored queue has been read.
    LockHold hold(QueueLock);
    intake.queueModel().clear();
    QStringList paths;
    ReadStoredLines(path, [&paths](QString line) {
        if (!line.isEmpty())
            paths.append(std::move(line)); // exactly as stored, not trimmed
    });
    intake.AddFiles(paths);
}

WriteError SaveQueue(const QString &path, const QueueModel &queue)
{
    QByteArray out;
    {
        LockHold hold(QueueLock);
        for (int i = 0; i < queue.count(); ++i) {
            const QString &file = queue.row(i).File;
            // A name with a line break in it cannot be one line of the file;
            // written, it would come back as other paths.
            if (!file.contains(QLatin1Char('\n')))
                AppendStoredLine(out, file);
        }
    }
    return SaveFileAtomically(path, out);
}
