// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchsupport.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>

namespace bench {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

void PrepareWindowProcess(const QString &scratchFolder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(scratchFolder + QStringLiteral("/home")));
    qputenv("PARCELO_DISTRIBUTION_HOST", "127.0.0.1:9");
}

void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(int(std::min<qint64>(size, 4 * 1024 * 1024)), Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 9));
    for (qint64 left = size; left > 0; left -= block.size())
        if (file.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    return file.flush() && ::fsync(file.handle()) == 0;
}

void endWithBenchmark(QProcess &process)
{
    const pid_t benchmark = ::getpid();
    process.setChildProcessModifier([benchmark] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The benchmark may have ended before the line above.
        if (::getppid() != benchmark)
            ::_exit(1);
    });
}

double curlUpload(const QString &path, const QString &url, const QStringList &extra)
{
    QProcess curl;
    endWithBenchmark(curl);
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                   QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"),
                                                   QStringLiteral("-F"), QStringLiteral("upfile_0=@") + path}
                                           + extra + QStringList{url});
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return -1;
    const QList<QByteArray> out = curl.readAllStandardOutput().split(' ');
    if (out.size() != 2 || out[0] != "302")
        return -1;
    return out[1].toDouble();
}

} // namespace bench
