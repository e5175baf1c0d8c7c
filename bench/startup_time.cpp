// Time from the start of a process to its main window on the screen: the
// program (its window built, its state loaded, its threads started) against
// a minimal Qt Widgets program on the same machine, alternating, several
// times each. Offscreen, so no display is needed.
//
//   startup_time [--rounds N]
//
// Each round starts this benchmark again as a child in one of two modes,
// which measures from its own process start (the kernel's start time) to
// the moment its window is exposed, and prints the milliseconds.

#include "benchsupport.h"
#include "core/definitions.h"
#include "ui/mainform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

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

int child(int argc, char *argv[], bool program)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parcelo-uploader"));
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
        return 1;
    std::printf("%.3f\n", sinceProcessStart());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && (qstrcmp(argv[1], "--program") == 0 || qstrcmp(argv[1], "--minimal") == 0))
        return child(argc, argv, qstrcmp(argv[1], "--program") == 0);

    QCoreApplication app(argc, argv);
    const auto named = bench::namedArguments(QCoreApplication::arguments());
    const int rounds = named.value(QStringLiteral("--rounds"), QStringLiteral("15")).toInt();

    QTemporaryDir scratch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), scratch.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), scratch.filePath(QStringLiteral("program")));
    env.insert(QStringLiteral("PARCELO_API_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));

    auto once = [&](const char *mode) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        p.waitForFinished(60000);
        return p.readAllStandardOutput().trimmed().toDouble();
    };
    // A first round of each warms the file caches.
    once("--program");
    once("--minimal");
    std::vector<double> program, minimal;
    for (int i = 0; i < rounds; ++i) {
        program.push_back(once("--program"));
        minimal.push_back(once("--minimal"));
    }
    const double p = bench::median(program), m = bench::median(minimal);
    std::printf("start to shown window, median of %d: program %.1f ms, minimal Qt Widgets program %.1f ms\n", rounds, p, m);
    std::printf("ratio program / minimal: %.2f (target <= 2)\n", m > 0 ? p / m : 0.0);
    return 0;
}
