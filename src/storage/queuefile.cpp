#include "storage/queuefile.h"

#include "core/definitions.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "storage/atomicfile.h"
#include "storage/textlines.h"

#include <QFileInfo>

#include <utility>

namespace {

// The stored paths exactly as they are (not trimmed), empty lines left out.
void readQueueFile(const QString &path, QueueFileReader::Contents &contents)
{
    contents.readable = ReadStoredLines(path, [&contents](QString line, TextEncoding encoding) {
        if (line.isEmpty())
            return;
        contents.paths.append(std::move(line));
        contents.encodings.push_back(encoding);
    });
}

void addStoredFiles(QueueFileReader::Contents contents, FileIntake &intake)
{
    // Held across every addition and its warnings: the worker begins its
    // first file only once the whole stored queue has been read.
    LockHold hold(QueueLock);
    QueueModel &queue = intake.queueModel();
    queue.clear();
    intake.AddFiles(contents.paths, contents.encodings, std::move(contents.files));
    // Every stored path made a row: the queue is what the file holds.
    if (contents.readable && queue.count() == contents.paths.size())
        queue.markStored();
}

} // namespace

void LoadQueue(const QString &path, FileIntake &intake)
{
    QueueFileReader::Contents contents;
    readQueueFile(path, contents);
    addStoredFiles(std::move(contents), intake);
}

QueueFileReader::QueueFileReader(const QString &path)
    : reading([this, path] {
          readQueueFile(path, contents);
          contents.files = LookUpFiles(contents.paths);
      })
{
}

QueueFileReader::~QueueFileReader() = default;

QueueFileReader::Contents QueueFileReader::take()
{
    if (reading.joinable())
        reading.join();
    return std::exchange(contents, {});
}

void LoadQueue(QueueFileReader &reader, FileIntake &intake)
{
    addStoredFiles(reader.take(), intake);
}

WriteError SaveQueue(const QString &path, QueueModel &queue, const QStringList &alsoQueued)
{
    QByteArray out;
    quint64 written = 0;
    {
        LockHold hold(QueueLock);
        // A queue as it was read is not written again, so the file keeps
        // every byte and its line ends.
        if (!queue.changedSinceStored() && alsoQueued.isEmpty() && QFileInfo::exists(path))
            return std::nullopt;
        auto append = [&out](const QString &file, TextEncoding encoding) {
            // A name with a line feed cannot be one line of the file: written,
            // it would come back as other paths. The intake refuses such a
            // path with a warning, so no queued row is ever left out here.
            if (!file.contains(QLatin1Char('\n')))
                AppendStoredLine(out, file, encoding);
        };
        for (int i = 0; i < queue.count(); ++i)
            append(queue.row(i).File, queue.row(i).Encoding);
        for (const QString &file : alsoQueued)
            append(file, TextEncoding::Utf8);
        written = queue.changeCount();
    }
    WriteError failed = SaveFileAtomically(path, out);
    if (!failed && alsoQueued.isEmpty()) {
        LockHold hold(QueueLock);
        queue.markStored(written);
    }
    return failed;
}
