// SPDX-License-Identifier: GPL-3.0-or-later

// Many small files: 1,000 files of 10 KiB sent to the benchmarks' discard
// sink by five contenders in alternating rounds: the sink's own ceiling (a
// sendfile() client of plain sockets on one kept-open connection), a shell
// loop of curl processes, one curl process with --next (one kept-open
// connection), UploadFile alone in a loop (the protocol layer on the
// worker's one connection) and the whole program (files added to the queue
// of the window offscreen, sending on). Every contender does the same
// exchange per file: the POST of the form and the result page it redirects
// to. The program's --send sends them too, as a child process, its
// processor time beside curl --next's. While the program sends, it measures the user-interface thread's
// processor time per file and how late a 10 ms timer of that thread fires.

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
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;

// Runs a curl command to its end; false when it failed.
bool runCurl(const QString &program, const QStringList &arguments)
{
    QProcess process;
    bench::endWithBenchmark(process);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A curl config file that sends every file in turn on one connection:
// each transfer the POST and the result page it redirects to.
bool writeCurlConfig(const QString &configPath, const QStringList &files, const QString &url)
{
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i > 0)
            text += "next\n";
        text += "url = \"" + url.toUtf8() + "\"\nform = \"upfile_0=@" + files[i].toUtf8()
                + "\"\nlocation\nsilent\nshow-error\nfail\noutput = \"/dev/null\"\n";
    }
    return config.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    bench::CommandLine options(
        "many_files",
        "Many small files to the discard sink: its ceiling, a curl shell loop, one curl with --next,\n"
        "UploadFile alone and the whole program, in alternating rounds; the program's user-interface\n"
        "thread's processor time per file and its lateness meanwhile.",
        {{"--files", "N", 1000, 1, "files per round and contender"},
         {"--file-kib", "N", 10, 0, "size of each file in KiB"},
         {"--rounds", "N", 3, 1, "rounds of all contenders, alternating"}});
    options.parse(argc, argv);
    const bench::Scratch scratch;
    if (!scratch.isValid())
        return 1;
    bench::PrepareWindowProcess(scratch.path());
    QApplication app(argc, argv);
    const int fileCount = options.integer("--files");
    const qint64 fileSize = qint64(options.integer("--file-kib")) * 1024;
    const int rounds = options.integer("--rounds");

    bench::DiscardSink sink;
    if (!sink.start())
        return 1;
    const QString folder = scratch.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        files.append(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i + 1, 5, 10, QLatin1Char('0')));
        if (!bench::makeFile(files.back(), fileSize)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(files.back()));
            return 1;
        }
    }
    const QString curlConfig = scratch.filePath(QStringLiteral("curl-next.conf"));
    if (!writeCurlConfig(curlConfig, files, sink.uploadUrl()))
        return 1;

    bench::ProgramWindow program(sink.host());
    // --send with its program folder (and so its history, each row synced
    // to the disk) in the temporary folder, and once more on tmpfs, where
    // a sync costs next to nothing.
    const bench::SendCommand sendCommand(scratch.filePath(QStringLiteral("send-home")), sink.host());
    const bench::SendCommand sendInMemory(
        scratch.tmpfsPath().isEmpty() ? scratch.filePath(QStringLiteral("send-home-2")) : scratch.tmpfsPath() + QStringLiteral("/send-home"),
        sink.host());
    const QString historyPlace = bench::FileSystemName(scratch.path());
    const QString memoryPlace = scratch.tmpfsPath().isEmpty() ? historyPlace : QStringLiteral("tmpfs");
    bench::QuietEvents quiet;
    ServiceProtocol protocol(quiet, sink.host());
    bench::RawSinkClient raw(sink.port());
    // The program's login and one file through each way, untimed.
    if (!program.send({files.front()}).ok || !protocol.Login(QStringLiteral("demo"), QStringLiteral("demo"))
        || !protocol.UploadFile(files.front(), UserId.get()) || !raw.upload(files.front())
        || !sendCommand.send({files.front()}).ok || !sendInMemory.send({files.front()}).ok
        || bench::curlUpload(files.front(), sink.uploadUrl()) < 0) {
        std::fprintf(stderr, "a warm-up upload failed\n");
        return 1;
    }

    // Each contender sends every file; the sink must have seen each one
    // whole, with its result page fetched.
    const auto counted = [&](const char *who, const std::function<bool()> &send) {
        const bench::DiscardSink::Stats before = sink.stats();
        const Clock::time_point start = Clock::now();
        const bool ok = send();
        const double elapsed = seconds(Clock::now() - start);
        const bench::DiscardSink::Stats after = sink.stats();
        const uint64_t n = uint64_t(fileCount);
        if (!ok || after.uploads - before.uploads != n || after.resultPages - before.resultPages != n
            || after.failedForms != before.failedForms || after.fileBytes - before.fileBytes != n * uint64_t(fileSize)) {
            std::fprintf(stderr, "%s: the sink saw %llu uploads and %llu result pages, expected %llu\n", who,
                         static_cast<unsigned long long>(after.uploads - before.uploads),
                         static_cast<unsigned long long>(after.resultPages - before.resultPages),
                         static_cast<unsigned long long>(n));
            std::exit(1);
        }
        return double(fileCount) / elapsed;
    };

    bench::LatenessProbe probe;
    std::vector<double> ceiling, loop, next, alone, viaProgram, uiPerFile, processPerFile, uiShare, worstLate,
        medianLate, viaSend, viaSendInMemory, nextCpu, sendCpu, sendInMemoryCpu;
    for (int round = 0; round < rounds; ++round) {
        ceiling.push_back(counted("the sendfile client", [&] {
            bool ok = true;
            for (const QString &file : files)
                ok = ok && raw.upload(file);
            return ok;
        }));
        loop.push_back(counted("the curl loop", [&] {
            return runCurl(QStringLiteral("sh"),
                           QStringList{QStringLiteral("-c"),
                                       QStringLiteral("for f; do curl -s -S -f -o /dev/null -L -F \"upfile_0=@$f\" "
                                                      "\"$0\" || exit 1; done"),
                                       sink.uploadUrl()}
                               + files);
        }));
        next.push_back(counted("curl --next", [&] {
            const double before = bench::cpuSeconds(RUSAGE_CHILDREN);
            const bool ok = runCurl(QStringLiteral("curl"), {QStringLiteral("-K"), curlConfig});
            nextCpu.push_back(bench::cpuSeconds(RUSAGE_CHILDREN) - before);
            return ok;
        }));
        viaSend.push_back(counted("--send", [&] {
            const bench::SendCommand::Run run = sendCommand.send(files);
            sendCpu.push_back(run.cpuSeconds);
            return run.ok;
        }));
        viaSendInMemory.push_back(counted("--send, its folder on tmpfs", [&] {
            const bench::SendCommand::Run run = sendInMemory.send(files);
            sendInMemoryCpu.push_back(run.cpuSeconds);
            return run.ok;
        }));
        alone.push_back(counted("UploadFile", [&] {
            bool ok = true;
            for (const QString &file : files)
                ok = protocol.UploadFile(file, UserId.get()) && protocol.OutcomeText == QStringLiteral("v pořádku") && ok;
            return ok;
        }));
        bench::ProgramWindow::Run run;
        counted("the program", [&] {
            run = program.send(files, &probe);
            return run.ok;
        });
        viaProgram.push_back(double(fileCount) / run.fromAdd);
        uiPerFile.push_back(run.uiCpu / fileCount * 1000);
        processPerFile.push_back(run.processCpu / fileCount * 1000);
        uiShare.push_back(run.uiCpu / run.fromAdd);
        worstLate.push_back(bench::largest(probe.lateMs()));
        medianLate.push_back(median(probe.lateMs()));
        std::printf("round %d: files/s: sink ceiling %.1f, curl loop %.1f, curl --next %.1f, UploadFile %.1f, "
                    "program %.1f, --send %.1f; processor time: curl --next %.3f s, --send %.3f s (folder on %s), "
                    "%.3f s (on %s); program's UI thread %.2f ms per file, late by %.2f ms median, %.2f ms worst\n",
                    round + 1, ceiling.back(), loop.back(), next.back(), alone.back(), viaProgram.back(),
                    viaSend.back(), nextCpu.back(), sendCpu.back(), qPrintable(historyPlace), sendInMemoryCpu.back(),
                    qPrintable(memoryPlace), uiPerFile.back(), medianLate.back(), worstLate.back());
        std::fflush(stdout);
    }
    if (program.unexpectedDialogs() > 0) {
        std::fprintf(stderr, "%d unexpected dialogs\n", program.unexpectedDialogs());
        return 1;
    }
    // The idle thread with the probe running, over about as long as a run.
    const double probeShare = bench::LatenessProbe::ownShare(std::clamp(double(fileCount) / median(viaProgram), 0.5, 2.0));

    const double c = median(ceiling), l = median(loop), n = median(next), a = median(alone), p = median(viaProgram);
    std::printf("\nmedians of %d rounds of %d files of %lld KiB\n", rounds, fileCount,
                static_cast<long long>(fileSize / 1024));
    std::printf("files/s: sink ceiling %.1f (best %.1f), curl loop %.1f, curl --next %.1f, UploadFile alone %.1f, "
                "program %.1f\n",
                c, bench::largest(ceiling), l, n, a, p);
    std::printf("program %.1f files/s (target >= 100); program / curl loop %.3f (target >= 2); program / curl --next "
                "%.4f; UploadFile / curl --next %.3f; program / sink ceiling %.4f; curl --next / sink ceiling %.3f\n",
                p, p / l, p / n, a / n, p / c, n / c);
    std::printf("--send %.1f files/s, --send / curl --next %.3f; processor time of the whole process: --send %.3f "
                "s with its folder on %s, %.3f s on %s, curl --next %.3f s; --send / curl --next %.3f (target <= "
                "1.5), %.3f on %s\n",
                median(viaSend), median(viaSend) / n, median(sendCpu), qPrintable(historyPlace),
                median(sendInMemoryCpu), qPrintable(memoryPlace), median(nextCpu), median(sendCpu) / median(nextCpu),
                median(sendInMemoryCpu) / median(nextCpu), qPrintable(memoryPlace));
    const double uiMs = median(uiPerFile);
    const double probeMs = probeShare * (double(fileCount) / p) / fileCount * 1000;
    std::printf("program's UI thread: %.3f ms processor time per file, %.3f ms net of the idle thread with the "
                "probe (%.3f %% of a core) (target <= 1 ms at 100 files/s); %.2f %% of a core while sending\n",
                uiMs, uiMs - probeMs, probeShare * 100, median(uiShare) * 100);
    std::printf("program's whole process: %.3f ms processor time per file\n", median(processPerFile));
    std::printf("UI event loop during the run: 10 ms timer late by %.2f ms median, %.2f ms worst (target <= 50)\n",
                median(medianLate), median(worstLate));
    return 0;
}
