#include "intake/filelookup.h"

#include "core/posixfile.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

namespace {

// Below this many paths per thread, starting a thread costs more than it saves.
constexpr qsizetype PathsPerThread = 4096;
constexpr unsigned MostThreads = 8;

void lookUpRange(const QStringList &paths, std::vector<FileLookup> &results, qsizetype from, qsizetype to) noexcept
{
    for (qsizetype i = from; i < to; ++i)
        results[size_t(i)] = LookUpFile(paths[i]);
}

} // namespace

FileLookup LookUpFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (!StatPath(name, st) || !S_ISREG(st.st_mode))
        return {};
    return {true, uint64_t(st.st_size)};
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
