#pragma once

// Small helpers the benchmarks share: clocks, medians, processor time, test
// files on disk and the curl tool as the yardstick.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// The "--name value" pairs of a command line.
inline QMap<QString, QString> namedArguments(const QStringList &arguments)
{
    QMap<QString, QString> named;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
        named.insert(arguments[i], arguments[i + 1]);
    return named;
}

// User and system processor seconds of this process or of its ended children.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of the calling thread.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A file of that size with bytes that vary, on disk before the clock runs so
// that write-back does not compete with the runs.
inline bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 9));
    for (qint64 left = size; left > 0; left -= block.size())
        if (file.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Seconds for one upload by the curl tool, from its own clock; -1 on failure.
inline double curlUpload(const QString &path, const QString &url)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                        QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"),
                                        QStringLiteral("-F"), QStringLiteral("upfile_0=@") + path, url});
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        return -1;
    const QList<QByteArray> out = curl.readAllStandardOutput().split(' ');
    if (out.size() != 2 || out[0] != "302")
        return -1;
    return out[1].toDouble();
}

} // namespace bench
