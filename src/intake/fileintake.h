#pragma once

#include "core/storedtext.h"
#include "intake/filelookup.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <span>
#include <vector>

struct TQueueRow;
class QueueModel;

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

    bool addLookedUp(const QString &path, const FileLookup &file, TextEncoding encoding = TextEncoding::Utf8);
    void settleHeldRows();
    static bool withinLimit(uint64_t size, int32_t limitMB);
    static QString MissingText();
    static QString TooLargeText();
    void flushPending();
    // The path as a warning shows it: a damaged line shortened.
    static QString shownPath(const QString &path);
    // One window for the paths, unless the program is ending.
    void showMissingList(const QStringList &paths);
    // Shows the translated text filled with the path, LineBreak and the limit.
    void warn(const QString &text, const QString &path, int limitMB);

    QueueModel &queue;
    std::deque<TQueueRow> pending;
    int batchDepth = 0;
    int warningsShown = 0;
    bool settleWhenBatchEnds = false;
};
