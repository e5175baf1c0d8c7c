// How long a second start takes to hand a file to the running program and
// end, against starting and ending a program that does nothing (/bin/true)
// and against a first start up to its first question.

#include "core/singleinstance.h"
#include "support/programrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Rounds = 21;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    std::vector<double> baseline;
    for (int i = 0; i < Rounds; ++i) {
        QProcess nothing;
        baseline.push_back(timed(nothing, [&] { nothing.start(QStringLiteral("/bin/true"), {}); }));
    }

    // First starts, each in a home of its own, up to the question for their file.
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) {
        const ProgramHome home(folder.filePath(QStringLiteral("first%1").arg(i)), runtime);
        home.setAnswers({QStringLiteral("No")});
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        home.start(program, {home.answersFile()});
        waitFor([&] { return !home.shownBoxes().isEmpty(); }, "the first start's question");
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        StopPeer(program);
    }

    const ProgramHome home(folder.filePath(QStringLiteral("second")), runtime);
    home.setAnswers(QStringList(Rounds, QStringLiteral("No")));
    QProcess instance;
    home.start(instance, {});
    waitFor([&] { return !SingleInstance::RecordedSocket(home.programFolder()).isEmpty(); }, "listening");
    std::vector<double> second;
    for (int i = 0; i < Rounds; ++i) {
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
