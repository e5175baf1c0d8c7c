// SPDX-License-Identifier: GPL-3.0-or-later

#include "intake/filelookup.h"

#include "core/posixfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Below this many paths per thread, starting a thread costs more than it saves.
constexpr qsizetype PathsPerThread = 4096;
constexpr unsigned MostThreads = 16;

FileLookup fromStat(const struct stat &st) noexcept
{
    if (!S_ISREG(st.st_mode))
        return {};
    return {true, uint64_t(st.st_size)};
}

void lookUpRange(const QStringList &paths, std::vector<FileLookup> &results, qsizetype from, qsizetype to)
{
    FolderLookups lookups;
    for (qsizetype i = from; i < to; ++i)
        results[size_t(i)] = lookups.lookUp(QFile::encodeName(paths[i]));
}

FileLookup statLookUp(const QByteArray &name)
{
    struct stat st;
    if (!StatPath(name, st))
        return {};
    return fromStat(st);
}

} // namespace

FileLookup FolderLookups::lookUp(QByteArrayView name)
{
    const qsizetype slash = name.lastIndexOf('/');
    // Anything but a plain name in a folder named by an absolute path
    // takes the usual way.
    if (slash <= 0 || slash + 1 == name.size() || name.contains('\0') || name.at(0) != '/')
        return statLookUp(name.toByteArray());
    const QByteArrayView inFolder = name.first(slash);
    if (inFolder != folderName) {
        folderName = inFolder.toByteArray();
        folder = FileDescriptor::Open(folderName, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (!folder.isOpen())
        return statLookUp(name.toByteArray());
    // The name alone, ended by a NUL, in a buffer reused for every name.
    const QByteArrayView alone = name.sliced(slash + 1);
    leaf.resize(alone.size());
    std::memcpy(leaf.data(), alone.data(), size_t(alone.size()));
    struct stat st;
    return ::fstatat(folder.get(), leaf.constData(), &st, 0) == 0 ? fromStat(st) : FileLookup{};
}

unsigned LookUpThreads(qsizetype paths)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::clamp<qsizetype>(paths / PathsPerThread, 1, std::min(hardware, MostThreads)));
}

void LookUpInShares(unsigned threads, const std::function<void(unsigned share)> &work)
{
    // Joined as they go out of scope: every share has ended on return.
    std::vector<std::jthread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work, t);
    work(0);
}

FileLookup LookUpFile(const QString &path)
{
    return statLookUp(QFile::encodeName(path));
}

std::vector<FileLookup> LookUpFiles(const QStringList &paths)
{
    std::vector<FileLookup> results(size_t(paths.size()));
    const unsigned threads = LookUpThreads(paths.size());
    const qsizetype share = (paths.size() + threads - 1) / threads;
    LookUpInShares(threads, [&](unsigned t) {
        const qsizetype from = std::min(paths.size(), t * share);
        lookUpRange(paths, results, from, std::min(paths.size(), from + share));
    });
    return results;
}
