#include "intake/filelookup.h"

#include "core/posixfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

namespace {

// Below this many paths per thread, starting a thread costs more than it saves.
constexpr qsizetype PathsPerThread = 4096;
constexpr unsigned MostThreads = 8;

FileLookup fromStat(const struct stat &st) noexcept
{
    if (!S_ISREG(st.st_mode))
        return {};
    return {true, uint64_t(st.st_size)};
}

// Lists hold many files of one folder after another: the folder is opened
// once and each name looked up in it, so the kernel walks the folder's path
// once instead of for every file. Links are followed as stat(2) follows them.
void lookUpRange(const QStringList &paths, std::vector<FileLookup> &results, qsizetype from, qsizetype to) noexcept
{
    QByteArray folderName;
    FileDescriptor folder;
    for (qsizetype i = from; i < to; ++i) {
        const QByteArray name = QFile::encodeName(paths[i]);
        const qsizetype slash = name.lastIndexOf('/');
        // Anything but a plain name in a folder named by an absolute path
        // takes the usual way.
        if (slash <= 0 || slash + 1 == name.size() || name.contains('\0') || name.at(0) != '/') {
            results[size_t(i)] = LookUpFile(paths[i]);
            continue;
        }
        const QByteArrayView inFolder = QByteArrayView(name).first(slash);
        if (inFolder != folderName) {
            folderName = inFolder.toByteArray();
            folder = FileDescriptor::Open(folderName, O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        struct stat st;
        if (folder.isOpen())
            results[size_t(i)] = ::fstatat(folder.get(), name.constData() + slash + 1, &st, 0) == 0 ? fromStat(st)
                                                                                                    : FileLookup{};
        else
            results[size_t(i)] = LookUpFile(paths[i]);
    }
}

} // namespace

FileLookup LookUpFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (!StatPath(name, st))
        return {};
    return fromStat(st);
}

std::vector<FileLookup> LookUpFiles(const QStringList &paths)
{
    std::vector<FileLookup> results(size_t(paths.size()));
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = unsigned(std::clamp<qsizetype>(paths.size() / PathsPerThread, 1, std::min(hardware, MostThreads)));
    const qsizetype share = (paths.size() + threads - 1) / threads;
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            const qsizetype from = t * share;
            const qsizetype to = std::min(paths.size(), from + share);
            helpers.emplace_back([&paths, &results, from, to] { lookUpRange(paths, results, from, to); });
        }
        lookUpRange(paths, results, 0, std::min(paths.size(), share));
    } // every helper has finished here
    return results;
}
