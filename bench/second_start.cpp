// SPDX-License-Identifier: GPL-3.0-or-later

// How long a second start takes to hand a file to the running program and
// end, against starting and ending a program that does nothing (/bin/true)
// and against a first start up to its first question.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "core/singleinstance.h"
#include "support/programrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::median;

// Milliseconds from start to end of the process.
double timed(QProcess &process, const std::function<void()> &start)
{
    QElapsedTimer clock;
    clock.start();
    start();
    process.waitForFinished(30000);
    return double(clock.nsecsElapsed()) / 1e6;
}

// Waits for the condition; a benchmark that cannot go on ends here.
void waitFor(const std::function<bool()> &condition, const char *what)
{
    if (!QTest::qWaitFor(condition, 30000)) {
        std::fprintf(stderr, "second_start: %s did not happen\n", what);
        std::exit(1);
    }
}

pid_t benchmarkPid = 0;

// The program gets SIGKILL when the benchmark ends, so that it writes
// nothing into the folders being removed. Runs in the new process.
void killedWithBenchmark()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != benchmarkPid)
        ::_exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::CommandLine options("second_start",
                               "A second start handing its file to the running program, against /bin/true and a "
                               "first start up to its question.",
                               {{"--rounds", "N", 21, 1, "second starts (and starts of /bin/true)"},
                                {"--first-starts", "N", 5, 1, "first starts"}});
    options.parse(argc, argv);
    const int rounds = options.integer("--rounds");
    const bench::Scratch folder;
    if (!folder.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    bench::EndOnSignals();
    benchmarkPid = ::getpid();
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    std::vector<double> baseline;
    for (int i = 0; i < rounds; ++i) {
        QProcess nothing;
        baseline.push_back(timed(nothing, [&] { nothing.start(QStringLiteral("/bin/true"), {}); }));
    }

    // First starts, each in a home of its own, up to the question for their file.
    std::vector<double> first;
    for (int i = 0; i < options.integer("--first-starts"); ++i) {
        const ProgramHome home(folder.filePath(QStringLiteral("first%1").arg(i)), runtime);
        home.setAnswers({QStringLiteral("No")});
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        home.start(program, {home.answersFile()}, {}, {}, killedWithBenchmark);
        waitFor([&] { return !home.shownBoxes().isEmpty(); }, "the first start's question");
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        StopPeer(program);
    }

    const ProgramHome home(folder.filePath(QStringLiteral("second")), runtime);
    home.setAnswers(QStringList(rounds, QStringLiteral("No")));
    QProcess instance;
    home.start(instance, {}, {}, {}, killedWithBenchmark);
    waitFor([&] { return !SingleInstance::RecordedSocket(home.programFolder()).isEmpty(); }, "listening");
    std::vector<double> second;
    for (int i = 0; i < rounds; ++i) {
        QProcess start;
        start.setProcessEnvironment(home.environment());
        second.push_back(timed(start, [&] {
            start.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader"), {home.answersFile()});
        }));
        // The next one after the instance has asked about this one.
        waitFor([&] { return home.shownBoxes().size() == i + 1; }, "the instance's question");
    }
    StopPeer(instance);

    std::printf("/bin/true start to end:          median %7.1f ms\n", median(baseline));
    std::printf("first start to its question:     median %7.1f ms\n", median(first));
    std::printf("second start to end (hand-over): median %7.1f ms  (%.1f x /bin/true, %.2f x a first start)\n",
                median(second), median(second) / median(baseline), median(second) / median(first));
    return 0;
}
