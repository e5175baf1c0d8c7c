#include "intake/fileintake.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"
#include "intake/absolutepath.h"
#include "intake/fileinfo.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr int64_t BytesPerMB = 1048576;

// No file name on Linux comes near this; a longer text (a damaged queue
// file) is shortened in its warning so the box stays usable.
constexpr qsizetype LongestShownPath = 4096;

// stat() for a path given as text. A name with a NUL in it would be cut short
// by the system call and name another file, so it names nothing.
bool statPath(const QByteArray &name, struct stat &st)
{
    return !name.isEmpty() && !name.contains('\0') && ::stat(name.constData(), &st) == 0;
}

struct FolderId
{
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId &) const = default;
};

struct Entry
{
    QByteArray name;
    unsigned char type;
};

// Lists a folder in the order the file system returns its entries, "." and
// ".." left out. False when it cannot be opened. The listing is taken whole
// and the folder closed before its subfolders are scanned, so a deep tree
// never holds more than one folder open.
bool listFolder(const QByteArray &folder, FolderId &id, std::vector<Entry> &entries)
{
    DIR *dir = ::opendir(folder.constData());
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
        entries.push_back({QByteArray(name), entry->d_type});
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
    explicit FolderScan(QStringList &files) : files(files) {}

    void scan(const QByteArray &folder, const QString &folderText)
    {
        FolderId id{};
        std::vector<Entry> entries;
        if (!listFolder(folder, id, entries))
            return; // cannot be listed: contributes nothing
        if (std::find(onPath.begin(), onPath.end(), id) != onPath.end())
            return;
        onPath.push_back(id);

        const bool atRoot = folder.endsWith('/');
        for (const Entry &entry : entries) {
            QByteArray child = folder;
            if (!atRoot)
                child += '/';
            child += entry.name;
            const QString childText = (atRoot ? folderText : folderText + QLatin1Char('/'))
                                      + QFile::decodeName(entry.name);
            switch (entry.type) {
            case DT_REG:
                files.append(childText);
                break;
            case DT_DIR:
                scan(child, childText);
                break;
            case DT_LNK:
            case DT_UNKNOWN: {
                struct stat st;
                if (!statPath(child, st))
                    break;
                if (S_ISREG(st.st_mode))
                    files.append(childText);
                else if (S_ISDIR(st.st_mode))
                    scan(child, childText);
                break;
            }
            default:
                break; // devices, pipes and sockets are not files to send
            }
        }
        onPath.pop_back();
    }

private:
    QStringList &files;
    std::vector<FolderId> onPath;
};

} // namespace

TFileIntake::TFileIntake(TQueueModel &queue) : queue(queue) {}

TFileIntake::~TFileIntake() = default;

TFileIntake::Batch::Batch(TFileIntake &intake) : intake(intake)
{
    ++intake.batchDepth;
}

TFileIntake::Batch::~Batch()
{
    if (--intake.batchDepth == 0)
        intake.flushPending();
}

void TFileIntake::flushPending()
{
    if (pending.empty())
        return;
    LockHold hold(QueueLock);
    queue.appendRows(std::move(pending));
    pending.clear();
}

void TFileIntake::warn(const char *text, const QString &path, int limitMB)
{
    // Rows accepted so far are in the queue before the box opens, so
    // whatever runs meanwhile sees the queue as it now is.
    flushPending();
    const QString shown = path.size() > LongestShownPath ? path.left(LongestShownPath) + QChar(0x2026) : path;
    Prompt().ShowWarning(Format(Tr(text), {shown, LineBreak, limitMB}));
}

bool TFileIntake::AddFile(const QString &path)
{
    const int32_t limitMB = UploadSizeLimitMB.load();
    struct stat st;
    if (!statPath(QFile::encodeName(path), st) || !S_ISREG(st.st_mode)) {
        warn("Soubor %s%sneexistuje.%1:sNebude odeslán.", path, limitMB);
        return false;
    }
    TFileInfo info;
    info.Size = uint64_t(st.st_size);
    info.SizeText = FormatFileSize(info.Size);

    const int64_t limit = int64_t(limitMB) * BytesPerMB;
    if (limit < 0 || info.Size > uint64_t(limit)) {
        warn("Soubor %s%spřesahuje povolenou velikost %d MB.%1:sNebude odeslán.", path, limitMB);
        return false;
    }

    LockHold hold(QueueLock);
    if (batchDepth > 0)
        pending.push_back({path, std::move(info.SizeText)});
    else
        queue.append({path, std::move(info.SizeText)});
    return true;
}

void TFileIntake::AddPaths(const QStringList &paths)
{
    QStringList files;
    const QString base = QDir::currentPath();
    for (const QString &path : paths)
        CollectPath(MakeAbsolutePath(path, base), files);
    ConfirmAndAddFiles(files);
}

void TFileIntake::CollectPath(const QString &path, QStringList &files)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (!statPath(name, st))
        return;
    if (S_ISREG(st.st_mode))
        files.append(path);
    else if (S_ISDIR(st.st_mode))
        FolderScan(files).scan(name, path);
}

void TFileIntake::ConfirmAndAddFiles(const QStringList &files)
{
    if (!Prompt().Confirm(Format(Tr("Chcete přidat %d souborů do fronty?"), {int(files.size())})))
        return;
    Batch batch(*this);
    const QString base = QDir::currentPath();
    for (const QString &file : files)
        AddFile(MakeAbsolutePath(file, base));
}
