// SPDX-License-Identifier: GPL-3.0-or-later

// Upload throughput, memory, speed cap and break-off of the service upload
// (UploadFile, the protocol layer alone), against the benchmarks' discard
// sink on 127.0.0.1, which is faster than any client.
//
// Prints the medians of four clients sending the same big file in
// alternating runs, once from tmpfs and once from the temporary folder's
// file system: the sink's own ceiling (a sendfile() client of plain
// sockets), UploadFile, the program's --send and the curl tool; their
// ratios; the processor time per GiB (of --send and curl as whole
// processes); the client's peak RSS growth; measured rate / cap for three caps;
// how closely a cap changed mid-transfer is followed; and how long a
// break-off takes to end the request.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "core/definitions.h"
#include "discardsink.h"
#include "support/standin.h"
#include "upload/serviceprotocol.h"
#include "upload/uploadevents.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/statfs.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;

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
    void AppendHistoryRow(const QString &, const QString &, const QString &, const QString &) override {}
};

const QString UserIdText = QStringLiteral("4700");

} // namespace

int main(int argc, char **argv)
{
    bench::CommandLine options(
        "upload_throughput",
        "Throughput, memory, speed cap and break-off of UploadFile against the discard sink, beside curl and\n"
        "the sink's own ceiling.",
        {{"--size-mib", "MIB", 1024, 1, "size of the big file"},
         {"--runs", "N", 5, 1, "runs of each client, alternating"},
         {"--cap-seconds", "S", 10, 0.2, "length of each speed-cap measurement"},
         {"--break-offs", "N", 5, 1, "break-offs measured in each case"}});
    options.parse(argc, argv);
    const bench::Scratch scratch;
    if (!scratch.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    bench::EndOnSignals();
    const qint64 sizeMiB = qint64(options.number("--size-mib"));
    const int runs = options.integer("--runs");
    const double capSeconds = options.number("--cap-seconds");
    const int breakOffs = options.integer("--break-offs");

    qputenv("PARCELO_UPLOADER_HOME", scratch.filePath(QStringLiteral("home")).toUtf8());
    bench::DiscardSink sink;
    if (!sink.start())
        return 1;

    const qint64 size = sizeMiB * 1024 * 1024;
    const QString bigFile = scratch.filePath(QStringLiteral("big.bin"));
    if (!bench::makeFile(bigFile, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(bigFile));
        return 1;
    }

    BenchEvents events;
    ServiceProtocol protocol(events, sink.host());
    bench::RawSinkClient raw(sink.port());
    const bench::SendCommand sendCommand(scratch.filePath(QStringLiteral("send-home")), sink.host());

    // The same file from memory (tmpfs) and from the temporary folder's file
    // system (ext4 here), each in the page cache.
    struct Place
    {
        QString fileSystem;
        QString file;
    };
    std::vector<Place> places;
    struct statfs memory = {};
    if (scratch.tmpfsPath().isEmpty() || ::statfs(QFile::encodeName(scratch.tmpfsPath()).constData(), &memory) != 0
        || double(memory.f_bavail) * double(memory.f_bsize) < 1.5 * double(size)) {
        std::printf("tmpfs: no room for the file in /dev/shm; only the temporary folder's file system is measured\n");
    } else {
        const QString inMemory = scratch.tmpfsPath() + QStringLiteral("/big.bin");
        if (!bench::makeFile(inMemory, size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(inMemory));
            return 1;
        }
        places.push_back({QStringLiteral("tmpfs"), inMemory});
    }
    places.push_back({bench::FileSystemName(bigFile), bigFile});

    uint64_t expectedUploads = 0;
    const double gib = double(size) / (1024.0 * 1024 * 1024);
    long peakGrowthKiB = 0;
    for (const Place &place : places) {
        const QByteArray fs = place.fileSystem.toUtf8();
        // One untimed run each warms the page cache and the clients up.
        if (!raw.upload(place.file) || !protocol.UploadFile(place.file, UserIdText) || !sendCommand.send({place.file}).ok
            || bench::curlUpload(place.file, sink.uploadUrl()) < 0) {
            std::fprintf(stderr, "a warm-up upload from %s failed (%s)\n", fs.constData(), qPrintable(protocol.OutcomeText));
            return 1;
        }
        expectedUploads += 4;

        // Alternating runs, each round begun by another of the four.
        enum Contender { Ceiling, Ours, Send, Curl, Contenders };
        std::vector<double> rate[Contenders], cpu[Contenders];
        for (int run = 0; run < runs; ++run) {
            for (int turn = 0; turn < Contenders; ++turn) {
                const int who = (run + turn) % Contenders;
                double elapsed = -1, used = 0;
                if (who == Ceiling) {
                    const Clock::time_point start = Clock::now();
                    if (raw.upload(place.file))
                        elapsed = seconds(Clock::now() - start);
                } else if (who == Ours) {
                    const long rssBefore = bench::statusKiB("VmRSS:");
                    bench::resetPeakRss();
                    const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
                    const Clock::time_point start = Clock::now();
                    const bool done = protocol.UploadFile(place.file, UserIdText);
                    elapsed = seconds(Clock::now() - start);
                    used = bench::cpuSeconds(RUSAGE_SELF) - cpuBefore;
                    peakGrowthKiB = std::max(peakGrowthKiB, bench::statusKiB("VmHWM:") - rssBefore);
                    if (!done || protocol.OutcomeText != QStringLiteral("v pořádku"))
                        elapsed = -1;
                } else if (who == Send) {
                    const bench::SendCommand::Run sent = sendCommand.send({place.file});
                    elapsed = sent.ok ? sent.seconds : -1;
                    used = sent.cpuSeconds;
                } else {
                    const double before = bench::cpuSeconds(RUSAGE_CHILDREN);
                    elapsed = bench::curlUpload(place.file, sink.uploadUrl());
                    used = bench::cpuSeconds(RUSAGE_CHILDREN) - before;
                }
                if (elapsed <= 0) {
                    static const char *const names[] = {"the sendfile client", "UploadFile", "--send", "curl"};
                    std::fprintf(stderr, "%s failed from %s\n", names[who], fs.constData());
                    return 1;
                }
                rate[who].push_back(double(size) / elapsed / 1e6);
                cpu[who].push_back(used / gib);
                ++expectedUploads;
            }
            std::printf("%s run %d: sink ceiling %.1f MB/s, UploadFile %.1f MB/s, --send %.1f MB/s, curl %.1f MB/s\n",
                        fs.constData(), run + 1, rate[Ceiling].back(), rate[Ours].back(), rate[Send].back(),
                        rate[Curl].back());
            std::fflush(stdout);
        }
        const double c = median(rate[Ceiling]), o = median(rate[Ours]), s = median(rate[Send]), t = median(rate[Curl]);
        std::printf("throughput from %s (%lld MiB, medians of %d runs each): sink ceiling %.1f MB/s (best %.1f), "
                    "UploadFile %.1f MB/s, --send %.1f MB/s, curl %.1f MB/s\n",
                    fs.constData(), static_cast<long long>(sizeMiB), runs, c, bench::largest(rate[Ceiling]), o, s, t);
        std::printf("%s: UploadFile / curl %.3f, --send / curl %.3f (target >= 1.2); of the sink ceiling: UploadFile "
                    "%.3f, --send %.3f, curl %.3f\n",
                    fs.constData(), o / t, s / t, o / c, s / c, t / c);
        std::printf("%s: processor time per GiB: UploadFile %.3f s, --send (whole process) %.3f s, curl (whole "
                    "process) %.3f s; UploadFile / curl %.3f, --send / curl %.3f (target <= 1)\n",
                    fs.constData(), median(cpu[Ours]), median(cpu[Send]), median(cpu[Curl]),
                    median(cpu[Ours]) / median(cpu[Curl]), median(cpu[Send]) / median(cpu[Curl]));
        std::fflush(stdout);
    }
    // Every upload arrived whole, as a form with the file part.
    const bench::DiscardSink::Stats stats = sink.stats();
    if (stats.uploads != expectedUploads || stats.failedForms != 0 || stats.fileBytes != expectedUploads * uint64_t(size)) {
        std::fprintf(stderr, "the sink counted %llu uploads of %llu file bytes (%llu without the file), "
                             "expected %llu of %llu\n",
                     static_cast<unsigned long long>(stats.uploads), static_cast<unsigned long long>(stats.fileBytes),
                     static_cast<unsigned long long>(stats.failedForms), static_cast<unsigned long long>(expectedUploads),
                     static_cast<unsigned long long>(expectedUploads * uint64_t(size)));
        return 1;
    }
    std::printf("client peak RSS growth during an UploadFile: %.1f MB\n", double(peakGrowthKiB) / 1024.0);
    std::fflush(stdout);

    // Speed cap: measured rate / cap over about capSeconds.
    for (const int32_t baud : {800, 8192, 81920}) {
        const double rate = baud * 1024.0 / 8.0;
        const qint64 capSize = qint64(rate * capSeconds);
        const QString capFile = scratch.filePath(QStringLiteral("cap.bin"));
        bench::makeFile(capFile, capSize);
        MaxBaud = baud;
        const auto start = Clock::now();
        protocol.UploadFile(capFile, UserIdText);
        const double elapsed = seconds(Clock::now() - start);
        MaxBaud = 0;
        std::printf("cap %6.0f KiB/s: measured %.1f KiB/s, rate / cap %.4f (target 0.97 to 1.03)\n", rate / 1024,
                    double(capSize) / elapsed / 1024, double(capSize) / elapsed / rate);
        std::fflush(stdout);
    }

    // A cap changed mid-transfer: 1 MiB/s, then 100 KiB/s after a third of
    // the time; the rate after the change / the new cap.
    {
        const double first = 8192 * 128.0, second = 800 * 128.0;
        const double third = capSeconds / 3;
        const qint64 changeSize = qint64(first * third + second * 2 * third);
        const QString changeFile = scratch.filePath(QStringLiteral("change.bin"));
        bench::makeFile(changeFile, changeSize);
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
        protocol.UploadFile(changeFile, UserIdText);
        const auto end = Clock::now();
        events.onSend = nullptr;
        MaxBaud = 0;
        const double after = double(events.sent.load() - sentAtChange) / seconds(end - changedAt);
        std::printf("cap lowered from 1024 to 100 KiB/s mid-transfer: rate after the change / new cap %.4f\n",
                    after / second);
    }

    // Break-off: from the request to the end of UploadFile. The request
    // comes from another thread, as the window's Stop does: once that many
    // bytes have gone, or after that long when the server reads nothing.
    const auto breakOff = [&](const char *what, const QString &host, int32_t baud, int64_t afterBytes,
                              double afterSeconds) {
        BenchEvents stopEvents;
        ServiceProtocol stopper(stopEvents, host);
        std::vector<double> latencies;
        for (int i = 0; i < breakOffs; ++i) {
            stopEvents.stop = false;
            stopEvents.sent = 0;
            MaxBaud = baud;
            std::atomic<bool> ended{false}, reached{false};
            std::atomic<int64_t> requestedNs{0};
            // Once that many bytes have gone the sender holds on until the
            // request has been made: on a loaded machine the requester may
            // not run before a small file is through, and a stop after the
            // end measures nothing.
            stopEvents.onSend = [&](int64_t count) {
                if (afterBytes <= 0 || count < afterBytes || reached.exchange(true))
                    return;
                reached.notify_all();
                stopEvents.stop.wait(false);
            };
            std::thread requester([&] {
                const Clock::time_point begun = Clock::now();
                if (afterBytes > 0) {
                    reached.wait(false);
                } else {
                    while (!ended && seconds(Clock::now() - begun) < afterSeconds)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                requestedNs = Clock::now().time_since_epoch().count();
                stopEvents.stop = true;
                stopEvents.stop.notify_all();
            });
            stopper.UploadFile(bigFile, UserIdText);
            const int64_t endedNs = Clock::now().time_since_epoch().count();
            ended = true;
            if (!reached.exchange(true))
                reached.notify_all(); // ended before the bytes were reached
            requester.join();
            stopEvents.onSend = nullptr;
            MaxBaud = 0;
            if (stopper.OutcomeText != QStringLiteral("zastaveno")) {
                std::printf("break-off %s: ended as \"%s\"\n", what, qPrintable(stopper.OutcomeText));
                return;
            }
            latencies.push_back(double(endedNs - requestedNs) / 1e6);
        }
        std::printf("break-off %s: median %.2f ms, worst %.2f ms (target < 100)\n", what, median(latencies),
                    bench::largest(latencies));
        std::fflush(stdout);
    };
    breakOff("while sending at full speed", sink.host(), 0, size / 4, 0);
    breakOff("while sending under a 100 KiB/s cap", sink.host(), 800, 30 * 1024, 0);
    // Only the stand-in can be told to read nothing.
    StandIn stalled;
    if (!stalled.start({QStringLiteral("--discard"), QStringLiteral("--account"), QStringLiteral("demo:demo"),
                        QStringLiteral("--delay"), QStringLiteral("60000")})) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(stalled.error()));
        return 1;
    }
    breakOff("while the server reads nothing", stalled.host(), 0, 0, 0.3);
    return 0;
}
