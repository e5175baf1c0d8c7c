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

void SaveQueue(const QString &path, const QueueModel &queue)
{
    QByteArray out;
    {
        LockHold hold(QueueLock);
        for (int i = 0; i < queue.count(); ++i) {
            // The intake lets no path with a line feed into the queue.
            AppendStoredLine(out, queue.row(i).File);
        }
    }
    SaveFileAtomically(path, out);
}
