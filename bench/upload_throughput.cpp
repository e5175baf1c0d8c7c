// Upload throughput, memory, speed cap and break-off of the service upload,
// against the stand-in service in discard mode on 127.0.0.1.
//
//   upload_throughput [--size-mib N] [--runs N] [--cap-seconds S]
//
// Prints the medians of UploadFile and of the curl tool (alternating runs),
// their ratio, the client's peak RSS growth, measured rate / cap for three
// caps, how closely a cap changed mid-transfer is followed, and how long a
// break-off takes to end the request.

#include "benchsupport.h"
#include "core/definitions.h"
#include "support/standin.h"
#include "upload/serviceprotocol.h"
#include "upload/uploadevents.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::cpuSeconds;
using bench::curlUpload;
using bench::makeFile;
using bench::median;
using bench::seconds;

long statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(strlen(name))).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current RSS.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

class BenchEvents : public IUploadEvents
{
public:
    std::atomic<bool> stop{false};
    std::atomic<int64_t> sent{0};
    std::function<void(int64_t)> onSend; // runs at every send progress

    void WorkBegin(Direction, int64_t) override {}
    void WorkProgress(Direction direction, int64_t countSoFar) override
    {
        if (direction != Direction::Send)
            return;
        sent.store(countSoFar, std::memory_order_relaxed);
        if (onSend)
            onSend(countSoFar);
    }
    void WorkEnd(Direction) override {}
    bool BreakOffRequested() const override { return stop.load(std::memory_order_relaxed); }
    void SendingFile(int64_t) override {}
    void ResetStatusTexts() override {}
    void AppendHistoryRow(const QString &, const QString &, const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QMap<QString, QString> options = bench::namedArguments(app.arguments());
    const qint64 sizeMiB = options.value(QStringLiteral("--size-mib"), QStringLiteral("1024")).toLongLong();
    const int runs = options.value(QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    const double capSeconds = options.value(QStringLiteral("--cap-seconds"), QStringLiteral("10")).toDouble();

    QTemporaryDir work;
    qputenv("PARCELO_UPLOADER_HOME", work.filePath(QStringLiteral("home")).toUtf8());
    StandIn standIn;
    if (!standIn.start({QStringLiteral("--discard"), QStringLiteral("--account"), QStringLiteral("demo:demo")})) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(standIn.error()));
        return 1;
    }
    const QString sid = QStringLiteral("0123456789abcdefghijklmnopqrstuv0");
    const QString curlUrl = standIn.url(QStringLiteral("/ul/upload.cgi?tmp_sid=") + sid + QStringLiteral("&user_id=4700"));

    const qint64 size = sizeMiB * 1024 * 1024;
    const QString bigFile = work.filePath(QStringLiteral("big.bin"));
    if (!makeFile(bigFile, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(bigFile));
        return 1;
    }

    BenchEvents events;
    ServiceProtocol protocol(events, standIn.host());

    // One untimed run each warms the page cache and both programs up.
    protocol.UploadFile(bigFile, QStringLiteral("4700"));
    curlUpload(bigFile, curlUrl);

    // Throughput: alternating runs, our client first.
    // The server limits both on loopback, so the processor time each client
    // spends per GiB is reported too.
    std::vector<double> ours, theirs, ourCpu, theirCpu;
    long peakGrowthKiB = 0;
    const double gib = double(size) / (1024.0 * 1024 * 1024);
    for (int run = 0; run < runs; ++run) {
        const long rssBefore = statusField("VmRSS:");
        resetPeakRss();
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        const bool done = protocol.UploadFile(bigFile, QStringLiteral("4700"));
        const double elapsed = seconds(Clock::now() - start);
        ourCpu.push_back((cpuSeconds(RUSAGE_SELF) - cpuBefore) / gib);
        peakGrowthKiB = std::max(peakGrowthKiB, statusField("VmHWM:") - rssBefore);
        if (!done || protocol.OutcomeText != QStringLiteral("v pořádku")) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(protocol.OutcomeText));
            return 1;
        }
        ours.push_back(double(size) / elapsed / 1e6);
        const double childCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        const double curlSeconds = curlUpload(bigFile, curlUrl);
        theirCpu.push_back((cpuSeconds(RUSAGE_CHILDREN) - childCpuBefore) / gib);
        if (curlSeconds <= 0) {
            std::fprintf(stderr, "curl upload failed\n");
            return 1;
        }
        theirs.push_back(double(size) / curlSeconds / 1e6);
        std::printf("run %d: UploadFile %.1f MB/s, curl %.1f MB/s\n", run + 1, ours.back(), theirs.back());
        std::fflush(stdout);
    }
    std::printf("throughput (%lld MiB, %d runs each): UploadFile median %.1f MB/s, curl median %.1f MB/s, ratio %.3f\n",
                static_cast<long long>(sizeMiB), runs, median(ours), median(theirs), median(ours) / median(theirs));
    std::printf("processor time per GiB: UploadFile median %.3f s, curl median %.3f s\n", median(ourCpu),
                median(theirCpu));
    std::printf("client peak RSS growth during an upload: %.1f MB\n", double(peakGrowthKiB) / 1024.0);

    // Speed cap: measured rate / cap over about capSeconds.
    for (const int32_t baud : {800, 8192, 81920}) {
        const double rate = baud * 1024.0 / 8.0;
        const qint64 capSize = qint64(rate * capSeconds);
        const QString capFile = work.filePath(QStringLiteral("cap.bin"));
        makeFile(capFile, capSize);
        MaxBaud = baud;
        const auto start = Clock::now();
        protocol.UploadFile(capFile, QStringLiteral("4700"));
        const double elapsed = seconds(Clock::now() - start);
        MaxBaud = 0;
        std::printf("cap %6.0f KiB/s: measured %.1f KiB/s, rate / cap %.4f\n", rate / 1024,
                    double(capSize) / elapsed / 1024, double(capSize) / elapsed / rate);
        std::fflush(stdout);
    }

    // A cap changed mid-transfer: 1 MiB/s, then 100 KiB/s after a third of
    // the time; the rate after the change / the new cap.
    {
        const double first = 8192 * 128.0, second = 800 * 128.0;
        const double third = capSeconds / 3;
        const qint64 changeSize = qint64(first * third + second * 2 * third);
        const QString changeFile = work.filePath(QStringLiteral("change.bin"));
        makeFile(changeFile, changeSize);
        MaxBaud = 8192;
        Clock::time_point changedAt{};
        int64_t sentAtChange = 0;
        const auto start = Clock::now();
        events.onSend = [&](int64_t count) {
            if (changedAt == Clock::time_point{} && seconds(Clock::now() - start) >= third) {
                MaxBaud = 800;
                changedAt = Clock::now();
                sentAtChange = count;
            }
        };
        protocol.UploadFile(changeFile, QStringLiteral("4700"));
        const auto end = Clock::now();
        events.onSend = nullptr;
        MaxBaud = 0;
        const double after = double(events.sent.load() - sentAtChange) / seconds(end - changedAt);
        std::printf("cap lowered from 1024 to 100 KiB/s mid-transfer: rate after the change / new cap %.4f\n",
                    after / second);
    }

    // Break-off: from the request to the end of UploadFile.
    const auto breakOff = [&](const char *what, int32_t baud, QStringList standInArgs, double afterSeconds) {
        StandIn peer;
        if (!peer.start(QStringList{QStringLiteral("--discard"), QStringLiteral("--account"), QStringLiteral("demo:demo")}
                        + standInArgs)) {
            std::fprintf(stderr, "stand-in: %s\n", qPrintable(peer.error()));
            return;
        }
        BenchEvents stopEvents;
        ServiceProtocol stopper(stopEvents, peer.host());
        std::vector<double> latencies;
        for (int i = 0; i < 5; ++i) {
            stopEvents.stop = false;
            MaxBaud = baud;
            std::atomic<int64_t> requestedNs{0};
            std::thread timer([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(afterSeconds));
                requestedNs = Clock::now().time_since_epoch().count();
                stopEvents.stop = true;
            });
            stopper.UploadFile(bigFile, QStringLiteral("4700"));
            const int64_t endedNs = Clock::now().time_since_epoch().count();
            timer.join();
            MaxBaud = 0;
            if (stopper.OutcomeText != QStringLiteral("zastaveno")) {
                std::printf("break-off %s: ended as \"%s\"\n", what, qPrintable(stopper.OutcomeText));
                return;
            }
            latencies.push_back(double(endedNs - requestedNs) / 1e6);
        }
        std::printf("break-off %s: median %.2f ms, worst %.2f ms\n", what, median(latencies),
                    *std::max_element(latencies.begin(), latencies.end()));
    };
    breakOff("while sending at full speed", 0, {}, 0.3);
    breakOff("while sending under a 100 KiB/s cap", 800, {}, 0.3);
    breakOff("while the server reads nothing", 0, {QStringLiteral("--delay"), QStringLiteral("60000")}, 0.3);
    return 0;
}
