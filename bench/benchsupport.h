// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small helpers the benchmarks share: clocks, medians, processor time and
// memory, test files on disk, and the curl tool as the yardstick.

#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <vector>

class QProcess;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values);
// The largest value: the worst of latencies, the best of rates.
double largest(const std::vector<double> &values);

// User and system processor seconds of this process or of its ended children.
double cpuSeconds(int who);

// Processor seconds of the calling thread.
double threadCpuSeconds();

// Processor seconds of the running process's threads so far, to the
// nanosecond (/proc/PID/task/*/schedstat); -1 when it cannot be read.
double runningCpuSeconds(qint64 pid);

// Called with a child's process id once it has started, on the thread
// that waits for it to end.
using Started = std::function<void(qint64 pid)>;

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when missing.
long statusKiB(const char *field);

// Starts a new peak: the kernel sets VmHWM back to the current RSS.
void resetPeakRss();

// For a benchmark that makes the main window, before the application
// object: offscreen unless a platform is named, the program folder in the
// scratch folder, the distribution server (the background checks at start)
// out of reach, so that nothing leaves the machine.
void PrepareWindowProcess(const QString &scratchFolder);

// A file of that size with bytes that vary, on disk before the clock runs so
// that write-back does not compete with the runs.
bool makeFile(const QString &path, qint64 size);

// The child started by the process gets SIGKILL when the benchmark ends,
// however it ends.
void endWithBenchmark(QProcess &process);

// One upload by the curl tool: "curl -F upfile_0=@path url" with the extra
// arguments before the URL. Seconds from curl's own clock; -1 when it failed
// or the answer was not the redirect.
double curlUpload(const QString &path, const QString &url, const QStringList &extra = {},
                  const Started &started = {});

// The program's --send as a child process, against the service at apiHost,
// with a program folder of its own (made when missing: logged in as demo,
// the speed cap given in units of 1,024 bits per second, 0 for none).
class SendCommand
{
public:
    SendCommand(const QString &home, const QString &apiHost);

    struct Run
    {
        bool ok = false;      // every file sent, and the program ended with 0
        double seconds = 0;   // the sum of the files' own times (--json "seconds")
        double cpuSeconds = 0; // the whole process: RUSAGE_CHILDREN over its run
    };
    Run send(const QStringList &files, int maxBaud = 0, const Started &started = {}) const;

private:
    QString home;
    QString apiHost;
};

} // namespace bench
