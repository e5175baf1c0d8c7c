// SPDX-License-Identifier: GPL-3.0-or-later

// Several uploads at once where every answer is slow: the real program's
// --send sends 100 files of 100 KiB to the discard sink, which holds each
// upload's answer back for 0.25 s, with [transfer] parallel=1 and with
// parallel=4 in alternating rounds. The sink counts the most uploads it has
// under way at once. A last run sends a few files four at a time under a
// speed cap: their summed rate against the cap.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "discardsink.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::median;

pid_t benchmarkPid = 0;

// The program gets SIGKILL when the benchmark ends. Runs in the new process.
void killedWithBenchmark()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != benchmarkPid)
        ::_exit(1);
}

struct Run
{
    double seconds = 0;
    uint64_t mostAtOnce = 0;
};

// One --send of the files with the settings' [transfer] lines; every file
// must reach the sink whole with its result page fetched, or the benchmark ends.
Run sendAll(const ProgramHome &home, const QStringList &files, qint64 fileSize, const QByteArray &transfer,
            int answerDelayMs)
{
    bench::DiscardSink sink;
    if (!sink.start(answerDelayMs))
        std::exit(1);
    WriteFileContents(home.programFile("settings.ini"),
                      "[login]\r\nname=demo\r\npass=demo\r\n[transfer]\r\nretries=0\r\n" + transfer);
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), sink.host());
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), sink.host());
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    home.start(program, QStringList{QStringLiteral("--send"), QStringLiteral("--quiet")} + files, home.root, env,
               killedWithBenchmark);
    const bool ended = program.waitForFinished(-1) && program.exitStatus() == QProcess::NormalExit
                       && program.exitCode() == 0;
    Run run{double(clock.nsecsElapsed()) / 1e9, 0};
    const bench::DiscardSink::Stats stats = sink.stats();
    const uint64_t n = uint64_t(files.size());
    if (!ended || stats.uploads != n || stats.resultPages != n || stats.failedForms != 0
        || stats.fileBytes != n * uint64_t(fileSize)) {
        std::fprintf(stderr, "parallel_sends: the sink saw %llu uploads, %llu result pages, expected %llu\n",
                     static_cast<unsigned long long>(stats.uploads),
                     static_cast<unsigned long long>(stats.resultPages), static_cast<unsigned long long>(n));
        std::exit(1);
    }
    run.mostAtOnce = stats.mostAtOnce;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::CommandLine options(
        "parallel_sends",
        "--send of many files to a sink that holds each answer back, with parallel=1 and parallel=4 in\n"
        "alternating rounds; then four at once under a speed cap, their summed rate against the cap.",
        {{"--files", "N", 100, 1, "files per round"},
         {"--file-kib", "N", 100, 1, "size of each file in KiB"},
         {"--delay-ms", "N", 250, 0, "how long the sink holds each upload's answer back"},
         {"--rounds", "N", 3, 1, "rounds of both settings, alternating"},
         {"--cap-kib", "N", 100, 1, "the speed cap of the last run, KiB/s"},
         {"--cap-seconds", "N", 8, 1, "about how long the capped run takes"}});
    options.parse(argc, argv);
    const bench::Scratch scratch;
    if (!scratch.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    bench::EndOnSignals();
    benchmarkPid = ::getpid();
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    const ProgramHome home(scratch.filePath(QStringLiteral("home")), runtime);
    QDir().mkpath(home.programFolder());

    const int fileCount = options.integer("--files");
    const qint64 fileSize = qint64(options.integer("--file-kib")) * 1024;
    const int delayMs = options.integer("--delay-ms");
    const QString folder = scratch.filePath(QStringLiteral("files"));
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        files.append(QStringLiteral("%1/f%2.bin").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')));
        if (!bench::makeFile(files.back(), fileSize))
            return 1;
    }

    std::vector<double> one, four;
    uint64_t mostOne = 0, mostFour = 0;
    for (int round = 0; round < options.integer("--rounds"); ++round) {
        const Run a = sendAll(home, files, fileSize, "parallel=1\r\n", delayMs);
        const Run b = sendAll(home, files, fileSize, "parallel=4\r\n", delayMs);
        one.push_back(a.seconds);
        four.push_back(b.seconds);
        mostOne = std::max(mostOne, a.mostAtOnce);
        mostFour = std::max(mostFour, b.mostAtOnce);
        std::printf("round %d: parallel=1 %.2f s (at most %llu at once), parallel=4 %.2f s (at most %llu at once)\n",
                    round + 1, a.seconds, static_cast<unsigned long long>(a.mostAtOnce), b.seconds,
                    static_cast<unsigned long long>(b.mostAtOnce));
        std::fflush(stdout);
    }

    // Four files at once under the cap, about --cap-seconds long in all.
    const int capKiB = options.integer("--cap-kib");
    const qint64 cappedSize = qint64(capKiB) * 1024 * options.integer("--cap-seconds") / 4;
    QStringList capped;
    for (int i = 0; i < 4; ++i) {
        capped.append(QStringLiteral("%1/capped%2.bin").arg(folder).arg(i + 1));
        if (!bench::makeFile(capped.back(), cappedSize))
            return 1;
    }
    // maxbaud is in units of 1,024 bits per second.
    const Run cap = sendAll(home, capped, cappedSize, "parallel=4\r\nmaxbaud=" + QByteArray::number(capKiB * 8) + "\r\n", 0);
    const double sumKiB = double(4 * cappedSize) / 1024 / cap.seconds;

    const double m1 = median(one), m4 = median(four);
    std::printf("\nmedians of %zu rounds of %d files of %lld KiB, each answer held back %d ms\n", one.size(),
                fileCount, static_cast<long long>(fileSize / 1024), delayMs);
    std::printf("parallel=1 %.2f s, parallel=4 %.2f s; parallel=4 / parallel=1 speed-up %.2f x (target >= 3)\n", m1,
                m4, m1 / m4);
    std::printf("most uploads at the sink at once: parallel=1 %llu, parallel=4 %llu (target <= 4)\n",
                static_cast<unsigned long long>(mostOne), static_cast<unsigned long long>(mostFour));
    std::printf("four at once under a cap of %d KiB/s: %.1f KiB/s in sum, %.3f of the cap (at most %llu at once; "
                "the whole run with its login and answers counted)\n",
                capKiB, sumKiB, sumKiB / capKiB, static_cast<unsigned long long>(cap.mostAtOnce));
    return 0;
}
