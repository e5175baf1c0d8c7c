// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/storedtext.h"
#include "intake/filelookup.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

struct TQueueRow;
class QueueModel;

// Appends the path when it names a file; when it names a folder, every file
// below it, depth first in the order the file system lists them (a link that
// leads back into a folder on the way down is not followed again); nothing
// for anything else.
void CollectFiles(const QString &path, QStringList &files);

// Why the one gate leaves a file out of the queue.
enum class QueueRefusal {
    None,
    LineFeed, // a line feed in the path, which no line of the stored queue can hold
    Missing,  // nothing at the path, or a folder
    NotRegular, // a FIFO, a device, a socket or a kernel's pseudo file: there, but not a file to send
    TooLarge, // larger than the limit
};
QueueRefusal CheckQueuedFile(QAnyStringView path, const FileLookup &file, int32_t limitMB);

// The warning for a refusal: the path, the line break between the file and
// the reason and before the closing sentence, and the limit filled in.
QString QueueRefusalText(QueueRefusal refusal, const QString &path, const QString &lineBreak, int32_t limitMB);

// The one gate through which files enter the queue, and the ways in front of
// it: lists of files and folders are turned into a list of files, the user is
// asked once, and every file is tested and appended. Runs on the
// user-interface thread; questions and warnings go through Prompt().
class FileIntake
{
public:
    explicit FileIntake(QueueModel &queue);
    ~FileIntake();
    FileIntake(const FileIntake &) = delete;
    FileIntake &operator=(const FileIntake &) = delete;

    // Appends the file as the new last row, or shows why it is left out (a
    // line feed in its path, no such file, or larger than UploadSizeLimitMB).
    // True when it was added. The path is stored exactly as given. While the
    // service's limit is not known yet, a file over the limit held is added
    // to wait for it.
    bool AddFile(const QString &path);

    // AddFile for each path in order, the files looked up together. The
    // encodings, when given, are those the paths were stored in (one each),
    // for their rows to be written back the same way.
    // The files may have been looked up already (one for each path).
    void AddFiles(const QStringList &paths, std::span<const TextEncoding> encodings = {},
                  std::vector<FileLookup> lookedUp = {});
    // AddFiles for rows made already (the stored queue's, made while it was
    // read), each with its path and encoding and what its file was found to
    // be, one for each row; the rest of each row is set here.
    void AddRows(std::vector<TQueueRow> rows, std::vector<FileLookup> files);

    // Every path made absolute against the current folder and collected, then
    // one question for the files found. An empty path names nothing.
    void AddPaths(const QStringList &paths);

    // Appends the path when it names a file; scans it when it names a folder;
    // passes over anything else without a word.
    void CollectPath(const QString &path, QStringList &files);

    // Asks once whether to add that many files; on Yes every path, made
    // absolute, goes through AddFile in order. Empty paths are left out.
    // True for Yes.
    bool ConfirmAndAddFiles(const QStringList &files);

    // The service's limit is known now (or the check for it failed): each
    // row that waits for it is checked again, kept, or taken out with the
    // warning that names the limit applied.
    void SizeLimitSettled();

    QueueModel &queueModel() const noexcept { return queue; }

    // Whether a file of that size fits under the limit in MB.
    static bool WithinLimit(uint64_t size, int32_t limitMB);

private:
    // While a batch is open the rows that AddFile accepts reach the queue
    // together: before any warning is shown, and when the batch closes. The
    // views then hear of one insertion instead of thousands.
    class Batch
    {
    public:
        explicit Batch(FileIntake &intake);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        FileIntake &intake;
    };

    bool addLookedUp(TQueueRow row, const FileLookup &file);
    void settleHeldRows();
    void flushPending();
    // The path as a warning shows it: a damaged line shortened.
    static QString shownPath(const QString &path);
    // One window for the paths, unless the program is ending.
    void showMissingList(const QStringList &paths);
    // Shows why the file is left out, the path shortened when it is very long.
    void warn(QueueRefusal refusal, const QString &path, int limitMB);

    QueueModel &queue;
    std::deque<TQueueRow> pending;
    int batchDepth = 0;
    int warningsShown = 0;
    bool settleWhenBatchEnds = false;
};
