// SPDX-License-Identifier: GPL-3.0-or-later

// The whole program path of an upload: the worker thread, its progress
// display and the main window (offscreen), against UploadFile alone, the
// curl tool and the sink's own ceiling, all sending the same big file to
// the benchmarks' discard sink in alternating runs. While the program path
// sends at full speed it measures how late a 10 ms timer of the
// user-interface thread fires and how much processor time that thread
// spends. Then the whole process's processor share while the program sends
// under a speed cap, beside curl --limit-rate at the same rate, and at the
// end the share of the idle program with sending on and the queue empty.
// Under a cap the program's --send and curl send the same file too, and
// how evenly each sends over 2 s is taken from the sink's count.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "core/definitions.h"
#include "discardsink.h"
#include "latenessprobe.h"
#include "programwindow.h"
#include "quietevents.h"
#include "upload/serviceprotocol.h"

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;

// A child process sending under a cap: its processor share of one core
// over its whole run (RUSAGE_CHILDREN) and over the measurement in its
// middle (its threads' schedstat), and how evenly it sent over 2 s.
struct CappedChild
{
    double share = -1;
    double middleShare = -1;
    bench::BodyRateSampler::Spread spread;
};

// Measures the middle of a child's run: after the settling time, for that long.
class MiddleMeasure
{
public:
    MiddleMeasure(double settle, double length) : settle(settle), length(length) {}
    ~MiddleMeasure()
    {
        if (thread.joinable())
            thread.join();
    }
    bench::Started started()
    {
        return [this](qint64 pid) {
            thread = std::thread([this, pid] {
                std::this_thread::sleep_for(std::chrono::duration<double>(settle));
                const double before = bench::runningCpuSeconds(pid);
                const Clock::time_point start = Clock::now();
                std::this_thread::sleep_for(std::chrono::duration<double>(length));
                const double after = bench::runningCpuSeconds(pid);
                if (before >= 0 && after >= before)
                    share = (after - before) / seconds(Clock::now() - start);
            });
        };
    }
    double result()
    {
        if (thread.joinable())
            thread.join();
        return share;
    }

private:
    const double settle, length;
    double share = -1;
    std::thread thread;
};

CappedChild curlCapped(const QString &path, const bench::DiscardSink &sink, double bytesPerSecond, double settle,
                       double length)
{
    CappedChild result;
    MiddleMeasure middle(settle, length);
    bench::BodyRateSampler sampler(sink.port());
    const double before = bench::cpuSeconds(RUSAGE_CHILDREN);
    const double elapsed = bench::curlUpload(path, sink.uploadUrl(),
                                             {QStringLiteral("--limit-rate"), QString::number(qint64(bytesPerSecond))},
                                             middle.started());
    sampler.stop();
    if (elapsed > 0)
        result.share = (bench::cpuSeconds(RUSAGE_CHILDREN) - before) / elapsed;
    result.middleShare = middle.result();
    result.spread = sampler.spread(bytesPerSecond);
    return result;
}

CappedChild sendCapped(const QString &path, const bench::DiscardSink &sink, const bench::SendCommand &send,
                       int32_t baud, double settle, double length)
{
    CappedChild result;
    MiddleMeasure middle(settle, length);
    bench::BodyRateSampler sampler(sink.port());
    const Clock::time_point start = Clock::now();
    const bench::SendCommand::Run run = send.send({path}, baud, middle.started());
    const double elapsed = seconds(Clock::now() - start);
    sampler.stop();
    if (run.ok)
        result.share = run.cpuSeconds / elapsed;
    result.middleShare = middle.result();
    result.spread = sampler.spread(baud * 1024.0 / 8.0);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    bench::CommandLine options(
        "worker_throughput",
        "The whole program path (window, worker, progress) against UploadFile alone, curl and the discard\n"
        "sink's ceiling; the user-interface thread's lateness and processor time; the process's processor\n"
        "share under a speed cap beside curl --limit-rate; the idle program.",
        {{"--size-mib", "MIB", 1024, 1, "size of the big file"},
         {"--runs", "N", 5, 1, "runs of each way, alternating"},
         {"--cap-seconds", "S", 10, 0.1, "length of each capped measurement"},
         {"--idle-seconds", "S", 10, 0.1, "length of the idle measurement"}});
    options.parse(argc, argv);
    const bench::Scratch scratch;
    if (!scratch.isValid())
        return 1;
    bench::PrepareWindowProcess(scratch.path());
    QApplication app(argc, argv);
    const qint64 sizeMiB = qint64(options.number("--size-mib"));
    const int runs = options.integer("--runs");
    const double capSeconds = options.number("--cap-seconds");
    const double idleSeconds = options.number("--idle-seconds");

    bench::DiscardSink sink;
    if (!sink.start())
        return 1;
    const qint64 size = sizeMiB * 1024 * 1024;
    const QString bigFile = scratch.filePath(QStringLiteral("big.bin"));
    const QString smallFile = scratch.filePath(QStringLiteral("small.bin"));
    if (!bench::makeFile(bigFile, size) || !bench::makeFile(smallFile, 1000)) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }

    bench::ProgramWindow program(sink.host());
    // The login, and one untimed file through each way.
    if (!program.send({smallFile}).ok) {
        std::fprintf(stderr, "the program path did not send\n");
        return 1;
    }
    bench::QuietEvents quiet;
    ServiceProtocol protocol(quiet, sink.host());
    bench::RawSinkClient raw(sink.port());
    program.send({bigFile});
    protocol.UploadFile(bigFile, QStringLiteral("4700"));
    bench::curlUpload(bigFile, sink.uploadUrl());
    raw.upload(bigFile);

    // Alternating runs, the four ways in turn.
    bench::LatenessProbe probe;
    std::vector<double> ceiling, viaProgram, alone, curl, uiShare, worstLate, medianLate;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        if (!raw.upload(bigFile)) {
            std::fprintf(stderr, "the sendfile client failed\n");
            return 1;
        }
        ceiling.push_back(double(size) / seconds(Clock::now() - start) / 1e6);

        const bench::ProgramWindow::Run p = program.send({bigFile}, &probe);
        if (!p.ok) {
            std::fprintf(stderr, "the program path failed\n");
            return 1;
        }
        viaProgram.push_back(double(size) / p.fromTake / 1e6);
        uiShare.push_back(p.uiCpu / p.fromAdd);
        worstLate.push_back(bench::largest(probe.lateMs()));
        medianLate.push_back(median(probe.lateMs()));

        start = Clock::now();
        const bool done = protocol.UploadFile(bigFile, QStringLiteral("4700"));
        const double aloneSeconds = seconds(Clock::now() - start);
        if (!done || protocol.OutcomeText != QStringLiteral("v pořádku")) {
            std::fprintf(stderr, "UploadFile failed\n");
            return 1;
        }
        alone.push_back(double(size) / aloneSeconds / 1e6);

        const double curlSeconds = bench::curlUpload(bigFile, sink.uploadUrl());
        if (curlSeconds <= 0) {
            std::fprintf(stderr, "curl upload failed\n");
            return 1;
        }
        curl.push_back(double(size) / curlSeconds / 1e6);
        std::printf("run %d: sink ceiling %.1f MB/s, program %.1f MB/s, UploadFile %.1f MB/s, curl %.1f MB/s; "
                    "UI thread %.2f %% of a core, 10 ms timer late by %.2f ms median, %.2f ms worst\n",
                    run + 1, ceiling.back(), viaProgram.back(), alone.back(), curl.back(), uiShare.back() * 100,
                    medianLate.back(), worstLate.back());
        std::fflush(stdout);
    }
    const bench::DiscardSink::Stats stats = sink.stats();
    const uint64_t uploads = uint64_t(1 + 4 * (runs + 1)); // the small file, then four ways
    if (stats.uploads != uploads || stats.failedForms != 0 || stats.fileBytes != (uploads - 1) * uint64_t(size) + 1000) {
        std::fprintf(stderr, "the sink counted %llu uploads (%llu without the file), expected %llu\n",
                     static_cast<unsigned long long>(stats.uploads), static_cast<unsigned long long>(stats.failedForms),
                     static_cast<unsigned long long>(uploads));
        return 1;
    }

    // The probe's own cost on the idle user-interface thread, for comparison.
    const double probeShare = bench::LatenessProbe::ownShare(std::min(2.0, idleSeconds));

    std::printf("\nmedians of %d runs of %lld MiB\n", runs, static_cast<long long>(sizeMiB));
    const double c = median(ceiling), p = median(viaProgram), a = median(alone), t = median(curl);
    std::printf("throughput: sink ceiling %.1f MB/s (best %.1f), program %.1f MB/s, UploadFile alone %.1f MB/s, "
                "curl %.1f MB/s\n",
                c, bench::largest(ceiling), p, a, t);
    std::printf("program / curl %.3f (target >= 0.97), program / UploadFile %.3f, program / sink ceiling %.3f, "
                "curl / sink ceiling %.3f\n",
                p / t, p / a, p / c, t / c);
    std::printf("UI event loop during the upload: 10 ms timer late by %.2f ms median (target <= 5), "
                "%.2f ms worst (target <= 50)\n",
                median(medianLate), median(worstLate));
    std::printf("UI thread during the upload: %.2f %% of one core (target < 10; idle with the timer probe: %.2f %%)\n",
                median(uiShare) * 100, probeShare * 100);
    std::fflush(stdout);

    // Under a cap: the whole process's share while the program sends, over
    // capSeconds in the middle of the transfer (after a settling time, and
    // with some of the file still to go), beside --send and curl
    // --limit-rate, each over its whole run at the same rate. A sampler
    // follows the sink's count meanwhile (its own processor time is taken
    // off the program's).
    std::printf("\nprocessor share of one core while sending under a cap (the program's whole process over the "
                "measurement; --send and curl as whole processes over their runs)\n");
    const double settle = std::min(1.0, capSeconds / 2);
    const bench::SendCommand sendCommand(scratch.filePath(QStringLiteral("send-home")), sink.host());
    auto spreadText = [](const bench::BodyRateSampler::Spread &s) {
        return s.windows == 0 ? QStringLiteral("too short")
                              : QStringLiteral("sliding %1 to %2, step to step %3 to %4")
                                    .arg(s.slidingLow, 0, 'f', 4)
                                    .arg(s.slidingHigh, 0, 'f', 4)
                                    .arg(s.burstLow, 0, 'f', 4)
                                    .arg(s.burstHigh, 0, 'f', 4);
    };
    for (const int32_t baud : {800, 8192, 81920}) {
        const double rate = baud * 1024.0 / 8.0;
        const QString capFile = scratch.filePath(QStringLiteral("cap.bin"));
        bench::makeFile(capFile, qint64(rate * (settle + capSeconds + settle)));
        MaxBaud = baud;
        const int rows = program.add({capFile});
        // Into the transfer, then the window measured while its event loop runs.
        while (!TransferInProgress)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bench::runEventLoopFor(settle);
        const double before = bench::cpuSeconds(RUSAGE_SELF);
        const Clock::time_point start = Clock::now();
        bench::BodyRateSampler sampler(sink.port());
        bench::runEventLoopFor(capSeconds);
        sampler.stop();
        const double share =
            (bench::cpuSeconds(RUSAGE_SELF) - before - sampler.ownCpuSeconds()) / seconds(Clock::now() - start);
        QString failure;
        if (!TransferInProgress)
            failure = QStringLiteral("the transfer ended before the measurement did");
        else if (!program.finished(rows, 1))
            failure = QStringLiteral("the capped upload failed");
        MaxBaud = 0;
        const CappedChild send = sendCapped(capFile, sink, sendCommand, baud, settle, capSeconds);
        const CappedChild curl = curlCapped(capFile, sink, rate, settle, capSeconds);
        if (!failure.isEmpty() || curl.share < 0 || send.share < 0 || curl.middleShare < 0 || send.middleShare < 0) {
            std::fprintf(stderr, "cap %.0f KiB/s: %s\n", rate / 1024,
                         !failure.isEmpty() ? qPrintable(failure) : curl.share < 0 ? "curl failed" : "--send failed");
            return 1;
        }
        std::printf("cap %6.0f KiB/s: program %.3f %% of a core, --send %.3f %%, curl --limit-rate %.3f %% (over "
                    "the same middle part of each run); program / curl %.1f, --send / curl %.1f%s; over the whole "
                    "runs: --send %.3f %%, curl %.3f %%\n",
                    rate / 1024, share * 100, send.middleShare * 100, curl.middleShare * 100,
                    share / curl.middleShare, send.middleShare / curl.middleShare, baud == 800 ? " (target <= 5)" : "",
                    send.share * 100, curl.share * 100);
        std::printf("cap %6.0f KiB/s, rate / cap over 2 s (target 0.97 to 1.03): program %s; --send %s; curl %s\n",
                    rate / 1024, qPrintable(spreadText(sampler.spread(rate))), qPrintable(spreadText(send.spread)),
                    qPrintable(spreadText(curl.spread)));
        std::fflush(stdout);
    }

    // Idle: sending on, the queue empty, nothing but the program running.
    bench::runEventLoopFor(0.5);
    const double idleCpuBefore = bench::cpuSeconds(RUSAGE_SELF);
    const Clock::time_point idleStart = Clock::now();
    bench::runEventLoopFor(idleSeconds);
    const double idleShare = (bench::cpuSeconds(RUSAGE_SELF) - idleCpuBefore) / seconds(Clock::now() - idleStart);
    std::printf("\nidle with sending on and the queue empty: %.4f %% of one core over %.0f s (target < 0.1)\n",
                idleShare * 100, idleSeconds);
    if (program.unexpectedDialogs() > 0) {
        std::fprintf(stderr, "%d unexpected dialogs\n", program.unexpectedDialogs());
        return 1;
    }
    return 0;
}
