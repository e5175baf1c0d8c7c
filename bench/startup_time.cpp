// SPDX-License-Identifier: GPL-3.0-or-later

// Time from the start of a process to its main window on the screen, to the
// first login, to the whole history being in, and the peak RSS by then: the program in three program
// folders (empty; a small state: logged in, sending on at start, one queued
// file; a large state: the same with 100,000 queued files and 100,000
// history rows) against a minimal Qt Widgets program, alternating, several
// rounds. Offscreen, so no display is needed; the login goes to the
// benchmarks' discard sink.
//
// Each start runs this benchmark again as a child in a mode of its own,
// which measures from its own process start (the kernel's start time) to
// the moment its window is exposed, to the moment the worker holds a login
// and to the moment the history's rows are in, and prints them with its
// peak RSS.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "core/definitions.h"
#include "discardsink.h"
#include "ui/mainform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// Milliseconds since this process was started, from /proc/self/stat.
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Field 22 (start time in clock ticks since boot) comes after the
    // parenthesised name, which may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The child: "--child minimal", "--child program" or "--child program-login".
int child(int argc, char *argv[], const char *mode)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parcelo-uploader"));
    const bool program = std::strncmp(mode, "program", 7) == 0;
    const bool waitForLogin = std::strcmp(mode, "program-login") == 0;

    // The worker logs in once the event loop runs; a thread of our own
    // watches from before the window exists.
    std::atomic<bool> stop{false};
    std::atomic<bool> watched{false};
    std::atomic<double> loggedIn{-1};
    std::thread watcher;
    if (waitForLogin) {
        watcher = std::thread([&] {
            while (!stop && UserId.get().isEmpty())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (!stop)
                loggedIn = sinceProcessStart();
            watched = true;
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    }

    std::unique_ptr<QMainWindow> window;
    if (program) {
        auto form = std::make_unique<TMainForm>();
        form->FormCreate();
        window = std::move(form);
    } else {
        window = std::make_unique<QMainWindow>();
        window->resize(800, 600);
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::_Exit(1);
    const double shown = sinceProcessStart();
    if (waitForLogin) {
        QTimer::singleShot(30000, &app, [&] {
            stop = true;
            QCoreApplication::quit();
        });
        // A quit posted before now has already been handled, outside any loop.
        if (!watched)
            app.exec();
        stop = true;
        watcher.join();
    }
    // A long history comes in after the window is shown: the peak memory
    // counts once it is all there.
    double historyIn = -1;
    if (program) {
        // As many rows as the state holds (the worker may add its own).
        const int stored = qEnvironmentVariableIntValue("PARCELO_BENCH_HISTORY_ROWS");
        QDeadlineTimer deadline(30000);
        while (HistoryCount < stored && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (HistoryCount < stored)
            std::_Exit(1);
        historyIn = sinceProcessStart();
    }
    std::printf("shown %.3f\nlogin %.3f\nhistory %.3f\npeak_rss_kib %ld\n", shown, loggedIn.load(), historyIn,
                bench::statusKiB("VmHWM:"));
    std::fflush(stdout);
    // Nothing is saved: the next start finds the same state.
    std::_Exit(0);
}

struct ChildRun
{
    double shownMs = -1;
    double loginMs = -1;
    double historyMs = -1;
    double peakRssMiB = -1;
};

// A program folder that logs in as demo and starts sending at once, with
// that many queued files and history rows.
bool makeState(const QString &folder, int queueRows, int historyRows)
{
    QDir().mkpath(folder + QStringLiteral("/files"));
    QFile settings(folder + QStringLiteral("/settings.ini"));
    if (!settings.open(QIODevice::WriteOnly)
        || settings.write("[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=demo\r\n") < 0)
        return false;
    settings.close();

    QByteArray queue;
    for (int i = 0; i < queueRows; ++i) {
        const QString dir = QStringLiteral("%1/files/d%2").arg(folder).arg(i / 1000, 3, 10, QLatin1Char('0'));
        if (i % 1000 == 0)
            QDir().mkpath(dir);
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(dir).arg(i, 6, 10, QLatin1Char('0'));
        if (i == 0) {
            if (!bench::makeFile(path, 10 * 1024))
                return false;
        } else {
            const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        queue += path.toUtf8() + "\r\n";
    }
    QFile queueFile(folder + QStringLiteral("/files.dat"));
    if (!queueFile.open(QIODevice::WriteOnly) || queueFile.write(queue) != queue.size())
        return false;

    QFile history(folder + QStringLiteral("/log.dat"));
    if (!history.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < historyRows; ++i) {
        const QByteArray line = QStringLiteral("\"31.12.2026 4:%1:%2\",\"/home/eva/Fotky/2026/IMG_%3.jpg\","
                                               "\"http://api.parcelo.example/soubory/%3-1a2b3c4d/IMG_%3.jpg\","
                                               "\"v pořádku\"\r\n")
                                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                                    .arg(i, 6, 10, QLatin1Char('0'))
                                    .toUtf8();
        if (history.write(line) != line.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, argv[2]);

    bench::CommandLine options(
        "startup_time",
        "Start to a shown window, to the first login and the peak RSS, for the program with an empty, a\n"
        "small and a large state, against a minimal Qt Widgets program; alternating rounds.",
        {{"--rounds", "N", 15, 1, "starts of each kind"},
         {"--large-rows", "N", 100000, 1, "queue rows and history rows of the large state"}});
    options.parse(argc, argv);
    const bench::Scratch scratch;
    if (!scratch.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    bench::EndOnSignals();
    const int rounds = options.integer("--rounds");
    const int largeRows = options.integer("--large-rows");

    bench::DiscardSink sink;
    if (!sink.start())
        return 1;
    const QString emptyState = scratch.filePath(QStringLiteral("empty"));
    const QString smallState = scratch.filePath(QStringLiteral("small"));
    const QString largeState = scratch.filePath(QStringLiteral("large"));
    if (!makeState(smallState, 1, 0) || !makeState(largeState, largeRows, largeRows)) {
        std::fprintf(stderr, "cannot write the program folders\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), scratch.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    env.insert(QStringLiteral("PARCELO_API_HOST"), sink.host());
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));

    bool failed = false;
    auto once = [&](const char *mode, const QString &state) {
        QProcess p;
        QProcessEnvironment childEnv = env;
        childEnv.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), state);
        childEnv.insert(QStringLiteral("PARCELO_BENCH_HISTORY_ROWS"),
                        QString::number(state == largeState ? largeRows : 0));
        p.setProcessEnvironment(childEnv);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bench::endWithBenchmark(p);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode)});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        ChildRun run;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2)
                continue;
            if (words[0] == "shown")
                run.shownMs = words[1].toDouble();
            else if (words[0] == "login")
                run.loginMs = words[1].toDouble();
            else if (words[0] == "history")
                run.historyMs = words[1].toDouble();
            else if (words[0] == "peak_rss_kib")
                run.peakRssMiB = words[1].toDouble() / 1024;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || run.shownMs < 0
            || (qstrcmp(mode, "program-login") == 0 && run.loginMs < 0)) {
            std::fprintf(stderr, "a %s start in %s failed\n", mode, qPrintable(state));
            failed = true;
        }
        return run;
    };
    // A first round of each warms the file caches.
    once("minimal", emptyState);
    once("program", emptyState);
    once("program-login", smallState);
    once("program-login", largeState);
    if (failed)
        return 1;

    std::vector<double> minimalShown, minimalRss, emptyShown, emptyRss, smallShown, smallLogin, smallRss, largeShown,
        largeLogin, largeHistory, largeRss;
    for (int i = 0; i < rounds && !failed; ++i) {
        ChildRun run = once("minimal", emptyState);
        minimalShown.push_back(run.shownMs);
        minimalRss.push_back(run.peakRssMiB);
        run = once("program", emptyState);
        emptyShown.push_back(run.shownMs);
        emptyRss.push_back(run.peakRssMiB);
        run = once("program-login", smallState);
        smallShown.push_back(run.shownMs);
        smallLogin.push_back(run.loginMs);
        smallRss.push_back(run.peakRssMiB);
        run = once("program-login", largeState);
        largeShown.push_back(run.shownMs);
        largeLogin.push_back(run.loginMs);
        largeHistory.push_back(run.historyMs);
        largeRss.push_back(run.peakRssMiB);
    }
    if (failed)
        return 1;
    using bench::median;
    std::printf("medians of %d starts each (milliseconds from the process start; peak RSS once the window is shown, "
                "the first login is held and the whole history is in)\n",
                rounds);
    std::printf("minimal Qt Widgets program:  shown %7.1f ms                    peak RSS %6.1f MiB\n",
                median(minimalShown), median(minimalRss));
    std::printf("program, empty folder:       shown %7.1f ms                    peak RSS %6.1f MiB\n",
                median(emptyShown), median(emptyRss));
    std::printf("program, small state:        shown %7.1f ms, first login %7.1f ms, peak RSS %6.1f MiB\n",
                median(smallShown), median(smallLogin), median(smallRss));
    std::printf("program, %6d rows each:   shown %7.1f ms, first login %7.1f ms, peak RSS %6.1f MiB (target <= 96)\n",
                largeRows, median(largeShown), median(largeLogin), median(largeRss));
    std::printf("program, %6d rows each:   the whole history in after %7.1f ms\n", largeRows, median(largeHistory));
    std::printf("ratio program (empty folder) / minimal: %.2f (target <= 2)\n",
                median(emptyShown) / median(minimalShown));
    std::printf("ratio large / small state: shown %.2f (target <= 2), first login %.2f\n",
                median(largeShown) / median(smallShown), median(largeLogin) / median(smallLogin));
    return 0;
}
