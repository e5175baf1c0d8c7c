// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/queuefile.h"

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "storage/atomicfile.h"
#include "storage/textlines.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

#include <utility>

namespace {

// The rows of whole lines, the first one at the start of the file or not.
void readLines(QByteArrayView bytes, bool fileStart, QueueFileReader::Contents &into)
{
    FolderLookups lookups;
    const auto lines = size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    into.rows.reserve(lines);
    into.files.reserve(lines);
    QByteArray name; // the bytes of a line written as a URI, reused
    ForEachStoredLine(bytes, fileStart, [&](QByteArrayView line) {
        // A name that is not UTF-8, written as a URI (core/filepath.h).
        if (line.startsWith("file://")) {
            name = QByteArray::fromPercentEncoding(line.sliced(7).toByteArray());
            into.files.push_back(lookups.lookUp(name));
            into.rows.push_back({CompactText(PathFromBytes(name)), 0, TextEncoding::Utf8});
            return;
        }
        TextEncoding encoding = TextEncoding::Utf8;
        CompactText path = DecodeStoredCompactText(line, &encoding);
        if (path.isEmpty())
            return;
        // A line in UTF-8 is already the name as the file system has it.
        into.files.push_back(encoding == TextEncoding::Utf8 ? lookups.lookUp(line)
                                                            : lookups.lookUp(PathBytes(path.toString())));
        into.rows.push_back({std::move(path), 0, encoding});
    });
}

// The stored paths exactly as they are (not trimmed), empty lines left out,
// each with its file looked up.
QueueFileReader::Contents readQueueFile(const QString &path)
{
    QueueFileReader::Contents contents;
    QByteArray bytes;
    contents.readable = ReadStoredFile(path, bytes);
    const QByteArrayView all(bytes);
    // About as many lines as the file has bytes for paths of some 50 characters.
    const unsigned threads = LookUpThreads(all.size() / 50);
    // Each share begins after a line end, the first at the start.
    std::vector<qsizetype> starts{0};
    for (unsigned t = 1; t < threads; ++t) {
        const qsizetype lf = all.indexOf('\n', all.size() / threads * t);
        starts.push_back(lf < 0 ? all.size() : std::max(starts.back(), lf + 1));
    }
    starts.push_back(all.size());
    std::vector<QueueFileReader::Contents> shares(threads);
    LookUpInShares(threads, [&](unsigned t) {
        readLines(all.sliced(starts[t], starts[t + 1] - starts[t]), t == 0, shares[t]);
    });
    contents.rows = std::move(shares[0].rows);
    contents.files = std::move(shares[0].files);
    for (unsigned t = 1; t < threads; ++t) {
        std::move(shares[t].rows.begin(), shares[t].rows.end(), std::back_inserter(contents.rows));
        contents.files.insert(contents.files.end(), shares[t].files.begin(), shares[t].files.end());
    }
    return contents;
}

void addStoredFiles(QueueFileReader::Contents contents, FileIntake &intake)
{
    // Held across every addition and its warnings: the worker begins its
    // first file only once the whole stored queue has been read.
    LockHold hold(QueueLock);
    QueueModel &queue = intake.queueModel();
    queue.clear();
    const size_t stored = contents.rows.size();
    intake.AddRows(std::move(contents.rows), std::move(contents.files));
    // Every stored path made a row: the queue is what the file holds.
    if (contents.readable && size_t(queue.count()) == stored)
        queue.markStored();
}

} // namespace

void LoadQueue(const QString &path, FileIntake &intake)
{
    addStoredFiles(readQueueFile(path), intake);
}

QueueFileReader::QueueFileReader(const QString &path) : reading([this, path] { contents = readQueueFile(path); }) {}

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
        auto append = [&out](QStringView file, TextEncoding encoding, bool asUri) {
            // A name with a line feed cannot be one line of the file: written,
            // it would come back as other paths. The intake refuses such a
            // path with a warning, so no queued row is ever left out here.
            if (file.contains(QLatin1Char('\n')))
                return;
            // A name that is not UTF-8 goes in as a URI, which reads back to its bytes.
            if (asUri)
                AppendStoredLine(out, StoredPathText(file), TextEncoding::Utf8);
            else
                AppendStoredLine(out, file, encoding);
        };
        QString wide; // reused for every row kept in one byte per character
        for (int i = 0; i < queue.count(); ++i) {
            const QAnyStringView file = queue.row(i).File.view();
            append(Utf16Of(file, wide), queue.row(i).Encoding, IsStoredAsUri(file));
        }
        for (const QString &file : alsoQueued)
            append(file, TextEncoding::Utf8, IsStoredAsUri(file));
        written = queue.changeCount();
    }
    WriteError failed = SaveFileAtomically(path, out);
    if (!failed && alsoQueued.isEmpty()) {
        LockHold hold(QueueLock);
        queue.markStored(written);
    }
    return failed;
}
