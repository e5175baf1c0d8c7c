// SPDX-License-Identifier: GPL-3.0-or-later

#include "intake/fileintake.h"

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/format.h"
#include "core/posixfile.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"
#include "core/visiblecontrols.h"
#include "core/absolutepath.h"
#include "intake/fileinfo.h"
#include "intake/filelookup.h"


#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

constexpr int64_t BytesPerMB = 1048576;

// No file name on Linux comes near this; a longer text (a damaged queue
// file) is shortened in its warning so the box stays usable.
constexpr qsizetype LongestShownPath = 4096;

// Up to this many missing files of one request are warned about one by one,
// as a few files named by mistake; more are listed together.
constexpr qsizetype MissingFilesWarnedOneByOne = 5;

struct FolderId
{
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId &) const = default;
};

// The entries of one folder in the order the file system returns them, "."
// and ".." left out: their names one after another, each with its end and
// type.
struct Listing
{
    QByteArray names;
    struct Entry
    {
        qsizetype end;
        unsigned char type;
    };
    std::vector<Entry> entries;
};

// False when the folder cannot be opened. The listing is taken whole and the
// folder closed before its subfolders are scanned, so a deep tree never
// holds more than one folder open.
bool listFolder(const char *folder, FolderId &id, Listing &listing)
{
    DIR *dir = ::opendir(folder);
    if (!dir)
        return false;
    struct stat st;
    if (::fstat(::dirfd(dir), &st) != 0) {
        ::closedir(dir);
        return false;
    }
    id = {st.st_dev, st.st_ino};
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        listing.names.append(name);
        listing.entries.push_back({listing.names.size(), entry->d_type});
    }
    ::closedir(dir);
    return true;
}

// Collects the files below one folder, depth first in listing order. The
// folders on the way down are remembered by device and inode: a link (or a
// bind mount) that leads back into one of them is not followed again.
class FolderScan
{
public:
    FolderScan(const QByteArray &folder, QStringList &files) : path(folder), files(files) {}

    void scan()
    {
        FolderId id{};
        Listing listing;
        if (!listFolder(path.constData(), id, listing))
            return; // cannot be listed: contributes nothing
        if (std::find(onPath.begin(), onPath.end(), id) != onPath.end())
            return;
        onPath.push_back(id);

        if (!path.endsWith('/'))
            path += '/';
        const qsizetype folderLength = path.size();
        qsizetype start = 0;
        for (const Listing::Entry &entry : listing.entries) {
            path.truncate(folderLength);
            path.append(listing.names.constData() + start, entry.end - start);
            start = entry.end;
            switch (entry.type) {
            case DT_REG:
                files.append(PathFromBytes(path));
                break;
            case DT_DIR:
                scan();
                break;
            case DT_LNK:
            case DT_UNKNOWN: {
                struct stat st;
                if (!StatPath(path, st))
                    break;
                if (S_ISREG(st.st_mode))
                    files.append(PathFromBytes(path));
                else if (S_ISDIR(st.st_mode))
                    scan();
                break;
            }
            default:
                break; // devices, pipes and sockets are not files to send
            }
        }
        onPath.pop_back();
    }

private:
    QByteArray path; // the folder or entry being looked at, one buffer for the whole scan
    QStringList &files;
    std::vector<FolderId> onPath;
};

} // namespace

void CollectFiles(const QString &path, QStringList &files)
{
    const QByteArray name = PathBytes(path);
    struct stat st;
    if (!StatPath(name, st))
        return;
    if (S_ISREG(st.st_mode))
        files.append(path);
    else if (S_ISDIR(st.st_mode))
        FolderScan(name, files).scan();
}

QueueRefusal CheckQueuedFile(QAnyStringView path, const FileLookup &file, int32_t limitMB)
{
    // A path with a line feed cannot be one line of the stored queue: it
    // would come back as other paths, or be lost at the save.
    const bool lineFeed = path.visit([](auto chars) {
        if constexpr (std::is_same_v<decltype(chars), QStringView>)
            return chars.contains(QLatin1Char('\n'));
        else // a byte of its own in Latin-1 and UTF-8 alike
            return !chars.isEmpty() && std::memchr(chars.data(), '\n', size_t(chars.size())) != nullptr;
    });
    if (lineFeed)
        return QueueRefusal::LineFeed;
    if (!file.isFile)
        return file.other ? QueueRefusal::NotRegular : QueueRefusal::Missing;
    return FileIntake::WithinLimit(file.size, limitMB) ? QueueRefusal::None : QueueRefusal::TooLarge;
}

QString QueueRefusalText(QueueRefusal refusal, const QString &path, const QString &lineBreak, int32_t limitMB)
{
    switch (refusal) {
    case QueueRefusal::None:
        break;
    case QueueRefusal::LineFeed:
        return Format(Tr("Soubor %s%smá v názvu konec řádku.%1:sNebude odeslán."),
                      {VisibleControls(path), lineBreak, limitMB});
    case QueueRefusal::Missing:
        return Format(Tr("Soubor %s%sneexistuje.%1:sNebude odeslán."), {path, lineBreak, limitMB});
    case QueueRefusal::NotRegular:
        return Format(Tr("Soubor %s%snení běžný soubor.%1:sNebude odeslán."), {path, lineBreak, limitMB});
    case QueueRefusal::TooLarge:
        return Format(Tr("Soubor %s%spřesahuje povolenou velikost %d MB.%1:sNebude odeslán."),
                      {path, lineBreak, limitMB});
    }
    return {};
}

FileIntake::FileIntake(QueueModel &queue) : queue(queue) {}

FileIntake::~FileIntake() = default;

FileIntake::Batch::Batch(FileIntake &intake) : intake(intake)
{
    ++intake.batchDepth;
}

FileIntake::Batch::~Batch()
{
    if (--intake.batchDepth != 0)
        return;
    intake.flushPending();
    // The service's limit came while the batch was being added.
    if (std::exchange(intake.settleWhenBatchEnds, false))
        intake.settleHeldRows();
}

void FileIntake::flushPending()
{
    if (pending.empty())
        return;
    LockHold hold(QueueLock);
    queue.appendTaking(std::move(pending));
    pending.clear();
}

QString FileIntake::shownPath(const QString &path)
{
    const QString shown = ShownPath(path);
    return shown.size() > LongestShownPath ? shown.left(LongestShownPath) + QChar(0x2026) : shown;
}

void FileIntake::showMissingList(const QStringList &paths)
{
    if (Prompt().Ending())
        return;
    QStringList shown;
    shown.reserve(paths.size());
    for (const QString &path : paths)
        shown.append(shownPath(path));
    Prompt().ShowMissingFiles(shown);
}

void FileIntake::warn(QueueRefusal refusal, const QString &path, int limitMB)
{
    // Rows accepted so far are in the queue before the box opens, so
    // whatever runs meanwhile sees the queue as it now is.
    flushPending();
    // While the program ends no box is shown, so none is made: a long list
    // of bad lines does not hold the end up.
    if (Prompt().Ending())
        return;
    ++warningsShown;
    Prompt().ShowWarning(QueueRefusalText(refusal, shownPath(path), LineBreak, limitMB));
}

bool FileIntake::AddFile(const QString &path)
{
    return addLookedUp(TQueueRow{CompactText(path)}, LookUpFile(path));
}

void FileIntake::AddFiles(const QStringList &paths, std::span<const TextEncoding> encodings,
                          std::vector<FileLookup> lookedUp)
{
    std::vector<FileLookup> files = lookedUp.size() == size_t(paths.size()) ? std::move(lookedUp) : LookUpFiles(paths);
    std::vector<TQueueRow> rows;
    rows.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const TextEncoding encoding = size_t(i) < encodings.size() ? encodings[size_t(i)] : TextEncoding::Utf8;
        rows.push_back({CompactText(paths[i]), 0, encoding});
    }
    AddRows(std::move(rows), std::move(files));
}

void FileIntake::AddRows(std::vector<TQueueRow> rows, std::vector<FileLookup> files)
{
    const Batch batch(*this);
    // Rows the caller found nothing for are looked up here.
    for (size_t i = files.size(); i < rows.size(); ++i)
        files.push_back(LookUpFile(rows[i].File.toString()));
    // Beyond a handful of missing files, one window lists them all: nobody
    // can answer a box for each of thousands (a damaged queue file).
    const auto isMissing = [](const FileLookup &f) { return !f.isFile && !f.other; };
    const auto missingCount = std::count_if(files.begin(), files.end(), isMissing);
    const bool listMissing = missingCount > MissingFilesWarnedOneByOne;
    QStringList missing;
    const int warningsBefore = warningsShown;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Once a box has been open the user may have changed the files
        // meanwhile: the rest are looked up again, one by one.
        const FileLookup file = warningsShown == warningsBefore ? files[i] : LookUpFile(rows[i].File.toString());
        if (listMissing && isMissing(file))
            missing.append(rows[i].File.toString());
        else
            addLookedUp(std::move(rows[i]), file);
    }
    if (missing.isEmpty())
        return;
    // The files that are there reach the queue before the window opens.
    flushPending();
    showMissingList(missing);
}

bool FileIntake::addLookedUp(TQueueRow row, const FileLookup &file)
{
    // Known first: a limit that has just come in is the one to apply.
    const bool limitKnown = UploadSizeLimitKnown.load();
    const int32_t limitMB = UploadSizeLimitMB.load();
    const QueueRefusal refusal = CheckQueuedFile(row.File.view(), file, limitMB);
    const bool tooLarge = refusal == QueueRefusal::TooLarge;
    if (refusal != QueueRefusal::None && (!tooLarge || limitKnown)) {
        warn(refusal, row.File.toString(), limitMB);
        return false;
    }

    row.Size = file.size;
    // Too large for the limit held now, but the service may allow more: the
    // row waits for its answer (SizeLimitSettled).
    row.AwaitingSizeLimit = tooLarge;
    // The rows of a batch are this intake's own until they are flushed.
    if (batchDepth > 0) {
        pending.push_back(std::move(row));
        return true;
    }
    LockHold hold(QueueLock);
    queue.append(std::move(row));
    return true;
}

bool FileIntake::WithinLimit(uint64_t size, int32_t limitMB)
{
    const int64_t limit = int64_t(limitMB) * BytesPerMB;
    return limit >= 0 && size <= uint64_t(limit);
}

void FileIntake::SizeLimitSettled()
{
    if (batchDepth > 0)
        settleWhenBatchEnds = true;
    else
        settleHeldRows();
}

void FileIntake::settleHeldRows()
{
    // Rows the program ends with stay as they are: they are saved, and the
    // next start asks the service again. Nor is anything decided while the
    // limit is not known.
    if (Prompt().Ending() || !UploadSizeLimitKnown)
        return;
    const int32_t limitMB = UploadSizeLimitMB.load();
    QStringList missing;
    QStringList tooLarge;
    QStringList notRegular;
    {
        LockHold hold(QueueLock);
        // From the bottom up, so the rows still to be seen keep their places.
        for (int i = queue.count() - 1; i >= 0; --i) {
            const TQueueRow &row = queue.row(i);
            if (!row.AwaitingSizeLimit)
                continue;
            const FileLookup file = LookUpFile(row.File.toString());
            if (file.isFile && WithinLimit(file.size, limitMB)) {
                queue.settleRow(i, file.size);
                continue;
            }
            (file.isFile ? tooLarge : file.other ? notRegular : missing).prepend(row.File.toString());
            queue.removeAt(i);
        }
    }
    // The warnings name the limit that was applied.
    for (const QString &path : std::as_const(tooLarge))
        warn(QueueRefusal::TooLarge, path, limitMB);
    for (const QString &path : std::as_const(notRegular))
        warn(QueueRefusal::NotRegular, path, limitMB);
    if (missing.size() > MissingFilesWarnedOneByOne) {
        showMissingList(missing);
        return;
    }
    for (const QString &path : std::as_const(missing))
        warn(QueueRefusal::Missing, path, limitMB);
}

void FileIntake::AddPaths(const QStringList &paths)
{
    QStringList files;
    const QString base = CurrentFolderPath();
    for (const QString &path : paths)
        if (!path.isEmpty()) // made absolute it would be the current folder
            CollectPath(MakeAbsolutePath(path, base), files);
    ConfirmAndAddFiles(files);
}

void FileIntake::CollectPath(const QString &path, QStringList &files)
{
    CollectFiles(path, files);
}

bool FileIntake::ConfirmAndAddFiles(const QStringList &files)
{
    // An empty path names nothing: it is neither counted nor warned about.
    QStringList absolute;
    absolute.reserve(files.size());
    const QString base = CurrentFolderPath();
    for (const QString &file : files)
        if (!file.isEmpty())
            absolute.append(MakeAbsolutePath(file, base));
    const int count = int(absolute.size());
    if (!Prompt().Confirm(Format(TrPlural("Chcete přidat %d soubor do fronty?", "Chcete přidat %d soubory do fronty?",
                                          "Chcete přidat %d souborů do fronty?", count),
                                 {count})))
        return false;
    AddFiles(absolute);
    return true;
}
