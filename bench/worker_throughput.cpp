// The whole program path of an upload: the worker thread, its progress
// display and the main window (offscreen), against UploadFile alone and the
// curl tool, all sending to the same stand-in in discard mode in the same
// run. While the program path sends at full speed it measures how late a
// 10 ms timer of the user-interface thread fires and how much processor time
// that thread spends; at the end, the processor time of the idle program
// with sending switched on and an empty queue.
//
//   worker_throughput [--size-mib N] [--runs N] [--idle-seconds S]

#include "benchsupport.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "intake/fileintake.h"
#include "support/mainformaccess.h"
#include "support/standin.h"
#include "ui/mainform.h"
#include "upload/serviceprotocol.h"
#include "upload/threadupload.h"
#include "upload/uploadevents.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;

class QuietEvents : public IUploadEvents
{
public:
    void WorkBegin(Direction, int64_t) override {}
    void WorkProgress(Direction, int64_t) override {}
    void WorkEnd(Direction) override {}
    bool BreakOffRequested() const override { return false; }
    void ResetStatusTexts() override {}
    void AppendHistoryRow(const QString &, const QString &, const QString &) override {}
};

// How late each tick of a 10 ms timer on the user-interface thread comes.
class LatenessProbe
{
public:
    LatenessProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            lateMs.push_back(std::max(0.0, seconds(now - last) * 1000.0 - 10.0));
            last = now;
        });
    }
    void start()
    {
        lateMs.clear();
        last = Clock::now();
        timer.start();
    }
    void stop() { timer.stop(); }

    std::vector<double> lateMs;

private:
    QTimer timer;
    Clock::time_point last;
};

struct ProgramRun
{
    double mbPerSecond = 0;
    double uiCpuShare = 0; // of one core, during the transfer
    double worstLateMs = 0;
    double medianLateMs = 0;
    bool ok = false;
};

// One file through the window: queued with sending on, timed from the
// worker's taking it up to its history row.
ProgramRun sendThroughProgram(TMainForm &form, const QString &path, qint64 size, LatenessProbe *probe)
{
    ProgramRun run;
    std::atomic<bool> watching{true};
    std::atomic<int64_t> takenNs{0};
    std::thread watcher([&] {
        while (watching && !TransferInProgress)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        takenNs = Clock::now().time_since_epoch().count();
    });

    QEventLoop wait;
    const int rowsBefore = HistoryOf(form).count();
    // The first history row fills the empty row, later ones are inserted.
    const auto ended = [&] {
        if (HistoryOf(form).count() > rowsBefore)
            wait.quit();
    };
    const auto inserted = QObject::connect(&HistoryOf(form), &QAbstractItemModel::rowsInserted, &wait, ended);
    const auto changed = QObject::connect(&HistoryOf(form), &QAbstractItemModel::dataChanged, &wait, ended);
    QTimer::singleShot(600000, &wait, &QEventLoop::quit);
    if (probe)
        probe->start();
    const double cpuBefore = bench::threadCpuSeconds();
    FileIntake(QueueOf(form)).AddFiles({path});
    wait.exec();
    const Clock::time_point endTime = Clock::now();
    const double cpuAfter = bench::threadCpuSeconds();
    if (probe)
        probe->stop();
    QObject::disconnect(inserted);
    QObject::disconnect(changed);
    watching = false;
    watcher.join();

    const double elapsed = seconds(endTime.time_since_epoch() - Clock::duration(takenNs.load()));
    run.ok = HistoryOf(form).count() == rowsBefore + 1
             && HistoryOf(form).row(rowsBefore).Result == QStringLiteral("v pořádku");
    run.mbPerSecond = double(size) / elapsed / 1e6;
    run.uiCpuShare = (cpuAfter - cpuBefore) / elapsed;
    if (probe && !probe->lateMs.empty()) {
        run.worstLateMs = *std::max_element(probe->lateMs.begin(), probe->lateMs.end());
        run.medianLateMs = median(probe->lateMs);
    }
    // The worker removes the row next; the queue is empty before the next run.
    while (QueueCount > 0 || TransferInProgress)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return run;
}

void runEventLoopFor(double secondsToRun)
{
    QEventLoop loop;
    QTimer::singleShot(int(secondsToRun * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("PARCELO_UPLOADER_HOME", work.filePath(QStringLiteral("home")).toUtf8());
    // The background checks at start reach nothing.
    qputenv("PARCELO_DISTRIBUTION_HOST", "127.0.0.1:9");
    QApplication app(argc, argv);

    const QMap<QString, QString> options = bench::namedArguments(app.arguments());
    const qint64 sizeMiB = options.value(QStringLiteral("--size-mib"), QStringLiteral("1024")).toLongLong();
    const int runs = options.value(QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    const double idleSeconds = options.value(QStringLiteral("--idle-seconds"), QStringLiteral("10")).toDouble();

    StandIn standIn;
    if (!standIn.start({QStringLiteral("--discard"), QStringLiteral("--account"), QStringLiteral("demo:demo")})) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(standIn.error()));
        return 1;
    }
    const qint64 size = sizeMiB * 1024 * 1024;
    const QString bigFile = work.filePath(QStringLiteral("big.bin"));
    const QString smallFile = work.filePath(QStringLiteral("small.bin"));
    if (!bench::makeFile(bigFile, size) || !bench::makeFile(smallFile, 1000)) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }
    const QString curlUrl = standIn.url(QStringLiteral("/ul/upload.cgi?tmp_sid=0123456789abcdefghijklmnopqrstuv0&user_id=4700"));

    MainFormSetup setup;
    setup.ServiceHost = standIn.host();
    TMainForm form(std::move(setup));
    form.FormCreate();
    form.show();
    LoginName.set(QStringLiteral("demo"));
    LoginPassword.set(QStringLiteral("demo"));
    form.findChild<QAction *>(QStringLiteral("ActionUploadSwitch"))->trigger();
    // The login, and one untimed file through each path.
    if (!sendThroughProgram(form, smallFile, 1000, nullptr).ok) {
        std::fprintf(stderr, "the program path did not send\n");
        return 1;
    }
    QuietEvents quiet;
    ServiceProtocol protocol(quiet, standIn.host());
    sendThroughProgram(form, bigFile, size, nullptr);
    protocol.UploadFile(bigFile, QStringLiteral("4700"));
    bench::curlUpload(bigFile, curlUrl);

    // Alternating runs, the three ways in turn.
    LatenessProbe probe;
    std::vector<double> program, alone, curl, uiShare, worstLate, medianLate;
    for (int run = 0; run < runs; ++run) {
        const ProgramRun p = sendThroughProgram(form, bigFile, size, &probe);
        if (!p.ok) {
            std::fprintf(stderr, "the program path failed\n");
            return 1;
        }
        program.push_back(p.mbPerSecond);
        uiShare.push_back(p.uiCpuShare);
        worstLate.push_back(p.worstLateMs);
        medianLate.push_back(p.medianLateMs);

        const Clock::time_point start = Clock::now();
        const bool done = protocol.UploadFile(bigFile, QStringLiteral("4700"));
        const double aloneSeconds = seconds(Clock::now() - start);
        if (!done || protocol.OutcomeText != QStringLiteral("v pořádku")) {
            std::fprintf(stderr, "UploadFile failed\n");
            return 1;
        }
        alone.push_back(double(size) / aloneSeconds / 1e6);

        const double curlSeconds = bench::curlUpload(bigFile, curlUrl);
        if (curlSeconds <= 0) {
            std::fprintf(stderr, "curl upload failed\n");
            return 1;
        }
        curl.push_back(double(size) / curlSeconds / 1e6);
        std::printf("run %d: program %.1f MB/s, UploadFile %.1f MB/s, curl %.1f MB/s; UI thread %.2f %% of a core, "
                    "10 ms timer late by %.2f ms median, %.2f ms worst\n",
                    run + 1, program.back(), alone.back(), curl.back(), uiShare.back() * 100, medianLate.back(),
                    worstLate.back());
        std::fflush(stdout);
    }

    // The probe's own cost on an idle user-interface thread, for comparison.
    probe.start();
    const double probeCpuBefore = bench::threadCpuSeconds();
    runEventLoopFor(2);
    const double probeShare = (bench::threadCpuSeconds() - probeCpuBefore) / 2;
    probe.stop();

    // Idle: sending on, the queue empty, nothing but the program running.
    runEventLoopFor(0.5);
    const double idleCpuBefore = bench::cpuSeconds(RUSAGE_SELF);
    const Clock::time_point idleStart = Clock::now();
    runEventLoopFor(idleSeconds);
    const double idleShare = (bench::cpuSeconds(RUSAGE_SELF) - idleCpuBefore) / seconds(Clock::now() - idleStart);

    std::printf("\nmedians of %d runs of %lld MiB\n", runs, static_cast<long long>(sizeMiB));
    std::printf("throughput: program %.1f MB/s, UploadFile alone %.1f MB/s, curl %.1f MB/s\n", median(program),
                median(alone), median(curl));
    std::printf("program / curl %.3f (target >= 0.97), program / UploadFile %.3f\n", median(program) / median(curl),
                median(program) / median(alone));
    std::printf("UI event loop during the upload: 10 ms timer late by %.2f ms median (target <= 5), "
                "%.2f ms worst (target <= 50)\n",
                median(medianLate), median(worstLate));
    std::printf("UI thread during the upload: %.2f %% of one core (target < 10; the timer probe alone: %.2f %%)\n",
                median(uiShare) * 100, probeShare * 100);
    std::printf("idle with sending on and the queue empty: %.4f %% of one core over %.0f s (target < 0.1)\n",
                idleShare * 100, idleSeconds);

    UploadSwitch = false;
    return 0;
}
