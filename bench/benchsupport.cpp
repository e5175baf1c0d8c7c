// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace bench {

// Takes measurements for benchmarks and prepares the files, environment and child processes they
// need. Processor time and memory come from getrusage, the thread clock and /proc. curlUpload()
// and SendCommand::send() each run one child to its end: they tie it to this process with
// endWithBenchmark(), hand its id to the optional callback once it has started, then wait without
// a time limit and parse its standard output. Failure comes back as a value, -1 or a Run whose ok
// is false, so callers must check before using the times.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle two: 1, 2, 4, 10 gives 3. The vector is a copy, so sorting
    // leaves the caller's order alone.
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double cpuSeconds(int who)
{
    rusage usage{};
    // With RUSAGE_CHILDREN the kernel counts only children that have ended and been waited for.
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
    // "VmRSS:   1234 kB" loses the field name and padding, and its first word gives 1234. The
    // field must include the colon, or the colon stays in front and the conversion yields 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

void PrepareWindowProcess(const QString &scratchFolder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set unconditionally, unlike the platform above, and inherited by children started later with
    // this environment.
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
    // At most 4 MiB is held in memory and written repeatedly: 10 MiB goes out as 4, 4 and 2. Size
    // 0 skips the loop and leaves an empty file.
    QByteArray block(int(std::min<qint64>(size, 4 * 1024 * 1024)), Qt::Uninitialized);
    // 131 is odd, so the product runs through all 256 byte values before repeating; the XOR
    // changes that pattern from one 512-byte stretch to the next.
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 9));
    for (qint64 left = size; left > 0; left -= block.size())
        if (file.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    // flush() must come first: it hands Qt's buffer to the kernel, and fsync() covers only what
    // the kernel has.
    return file.flush() && ::fsync(file.handle()) == 0;
}

void endWithBenchmark(QProcess &process)
{
    // Taken before the fork; inside the modifier getpid() would give the child's own id. The
    // modifier runs between fork and exec, so it must keep to async-signal-safe calls. The kernel
    // ties the death signal to the thread that forked, so that thread has to outlive the child.
    const pid_t benchmark = ::getpid();
    process.setChildProcessModifier([benchmark] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The benchmark may have ended before the line above.
        if (::getppid() != benchmark)
            ::_exit(1);
    });
}

double runningCpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return -1;
    double total = 0;
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
        // A thread that ends after the listing makes the whole reading -1, rather than a total
        // lacking its share.
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // The first word is nanoseconds on the processor: 2500000000 adds 2.5.
        total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

double curlUpload(const QString &path, const QString &url, const QStringList &extra, const Started &started)
{
    QProcess curl;
    endWithBenchmark(curl);
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                   QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"),
                                                   QStringLiteral("-F"), QStringLiteral("upfile_0=@") + path}
                                           + extra + QStringList{url});
    if (started && curl.waitForStarted(-1))
        started(curl.processId());
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return -1;
    // Expects exactly the -w format above: "302 0.52" gives 0.52, and another status counts as
    // failure.
    const QList<QByteArray> out = curl.readAllStandardOutput().split(' ');
    if (out.size() != 2 || out[0] != "302")
        return -1;
    return out[1].toDouble();
}

SendCommand::SendCommand(const QString &h, const QString &host) : home(h), apiHost(host) {}

SendCommand::Run SendCommand::send(const QStringList &files, int maxBaud, const Started &started) const
{
    Run run;
    QDir().mkpath(home);
    // The settings are written anew for each run: the first --send seals the
    // password in them, and the cap is the run's own.
    QFile settings(home + QStringLiteral("/settings.ini"));
    const QByteArray text = "[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=demo\r\n[transfer]\r\nmaxbaud="
                            + QByteArray::number(maxBaud) + "\r\n";
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate) || settings.write(text) != text.size())
        return run;
    // Closing writes out the buffered text, which must be in the file before the child reads it.
    settings.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), home);
    env.insert(QStringLiteral("PARCELO_API_HOST"), apiHost);
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    QProcess program;
    program.setProcessEnvironment(env);
    endWithBenchmark(program);
    // This total covers the whole process, so another child reaped before the second reading would
    // be counted too. Runs must not overlap with other children ending.
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    program.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader"),
                  QStringList{QStringLiteral("--send"), QStringLiteral("--json"), QStringLiteral("--")} + files);
    if (started && program.waitForStarted(-1))
        started(program.processId());
    if (!program.waitForFinished(-1))
        return run;
    run.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    int sent = 0;
    // Lines that are not JSON objects parse to an empty object and drop out at the result check.
    for (const QByteArray &line : program.readAllStandardOutput().split('\n')) {
        const QJsonObject report = QJsonDocument::fromJson(line).object();
        if (report.value(QStringLiteral("result")).toString() != QLatin1String("sent"))
            continue;
        ++sent;
        run.seconds += report.value(QStringLiteral("seconds")).toDouble();
    }
    run.ok = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && sent == files.size();
    if (!run.ok)
        std::fprintf(stderr, "--send: %d of %lld sent, exit %d: %s\n", sent, static_cast<long long>(files.size()),
                     program.exitCode(), program.readAllStandardError().left(400).constData());
    return run;
}

} // namespace bench
