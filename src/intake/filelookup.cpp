// SPDX-License-Identifier: GPL-3.0-or-later

#include "intake/filelookup.h"

#include "core/filepath.h"
#include "core/posixfile.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Below this many paths per thread, starting a thread costs more than it saves.
constexpr qsizetype PathsPerThread = 4096;
constexpr unsigned MostThreads = 16;

// Whether the device holds such a file system: asked once per device and
// thread, as a list of files nearly always lies on one device.
template <typename StatFs> bool onPseudoFileSystem(dev_t device, const StatFs &statOf)
{
    thread_local dev_t lastDevice = 0;
    thread_local bool lastAnswer = false;
    thread_local bool known = false;
    if (known && device == lastDevice)
        return lastAnswer;
    struct statfs fs;
    if (statOf(fs) != 0)
        return false; // not known this time: asked again next time
    lastDevice = device;
    lastAnswer = IsPseudoFileSystem(long(fs.f_type));
    known = true;
    return lastAnswer;
}

template <typename StatFs> FileLookup fromStat(const struct stat &st, const StatFs &statOf)
{
    FileLookup file;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    if (S_ISDIR(st.st_mode)) {
        file.folder = true;
        return file;
    }
    if (!S_ISREG(st.st_mode) || onPseudoFileSystem(st.st_dev, statOf)) {
        file.other = true;
        return file;
    }
    file.isFile = true;
    file.size = uint64_t(st.st_size);
    return file;
}

void lookUpRange(const QStringList &paths, std::vector<FileLookup> &results, qsizetype from, qsizetype to)
{
    FolderLookups lookups;
    for (qsizetype i = from; i < to; ++i)
        results[size_t(i)] = lookups.lookUp(PathBytes(paths[i]));
}

FileLookup statLookUp(const QByteArray &name)
{
    struct stat st;
    if (!StatPath(name, st))
        return {};
    return fromStat(st, [&name](struct statfs &fs) { return ::statfs(name.constData(), &fs); });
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
    if (::fstatat(folder.get(), leaf.constData(), &st, 0) != 0)
        return {};
    // Its own file system, not the folder's: it may be a mount point or a link.
    return fromStat(st, [name](struct statfs &fs) { return ::statfs(name.toByteArray().constData(), &fs); });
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
    return statLookUp(PathBytes(path));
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
