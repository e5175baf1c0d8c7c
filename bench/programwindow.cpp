// SPDX-License-Identifier: GPL-3.0-or-later

#include "programwindow.h"

#include "benchscratch.h"
#include "benchsupport.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "intake/fileintake.h"
#include "latenessprobe.h"
#include "ui/dialogrunner.h"
#include "support/mainformaccess.h"
#include "ui/mainform.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace bench {

namespace {
// Drives a real main window through uploads and times them. The constructor sets up the window and
// an intake on its queue; send() adds files, runs an event loop until the history has grown by one
// row per file and subtracts the clocks read before from those read at that row. A watcher thread
// notes when the transfer flag rises. Afterwards finished() waits for the queue to empty and
// checks the results.
std::atomic<int> dialogsShown{0};
}

namespace {
MainFormSetup sendingTo(const QString &serviceHost)
{
    MainFormSetup setup;
    setup.ServiceHost = serviceHost;
    return setup;
}
} // namespace

ProgramWindow::ProgramWindow(const QString &serviceHost) : window(std::make_unique<TMainForm>(sendingTo(serviceHost)))
{
    EndOnSignals();
    // Installed before FormCreate(), so a dialog raised while the window is being created is
    // counted and rejected too.
    DialogRunner::setResponder([](QDialog *dialog) {
        ++dialogsShown;
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(dialog->windowTitle()));
        dialog->reject();
    });
    window->FormCreate();
    // The window's queue, fed as the window's own intake feeds it.
    intake = std::make_unique<FileIntake>(QueueOf(*window));
    window->show();
    LoginName.set(QStringLiteral("demo"));
    LoginPassword.set(QStringLiteral("demo"));
    if (!UploadSwitch)
        window->findChild<QAction *>(QStringLiteral("ActionUploadSwitch"))->trigger();
}

ProgramWindow::~ProgramWindow()
{
    // Runs before the members are destroyed; of these the intake goes first, then the window whose
    // queue it was built on.
    UploadSwitch = false;
}

int ProgramWindow::unexpectedDialogs() const
{
    return dialogsShown;
}

ProgramWindow::Run ProgramWindow::send(const QStringList &paths, LatenessProbe *probe)
{
    Run run;
    // Fixed before anything is added: with 3 rows in the history and 5 files the run ends at 8.
    const int target = HistoryCount + int(paths.size()); // add() gives the same
    std::atomic<bool> watching{true};
    std::atomic<int64_t> takenNs{0};
    // Polls every 200 microseconds, so the noted time can lag the flag by about that much. The
    // watching flag lets the thread end even if no transfer begins.
    std::thread watcher([&] {
        while (watching && !TransferInProgress)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        takenNs = Clock::now().time_since_epoch().count();
    });

    QEventLoop wait;
    Clock::time_point endTime{};
    double uiCpuAtEnd = 0, processCpuAtEnd = 0;
    // The first history row fills the empty row, later ones are inserted.
    const auto ended = [&] {
        // Both signals can fire many times; a zero endTime means "not ended yet", so only the
        // first call that finds enough rows reads the clocks.
        if (HistoryCount >= target && endTime == Clock::time_point{}) {
            endTime = Clock::now();
            uiCpuAtEnd = threadCpuSeconds();
            processCpuAtEnd = cpuSeconds(RUSAGE_SELF);
            wait.quit();
        }
    };
    HistoryModel *history = &HistoryOf(*window);
    const auto inserted = QObject::connect(history, &QAbstractItemModel::rowsInserted, &wait, ended);
    const auto changed = QObject::connect(history, &QAbstractItemModel::dataChanged, &wait, ended);
    // Ten minutes plus two seconds per file, at most an hour: 100 files get 800,000 ms, and from
    // 1,500 files on the limit is 3,600,000 ms.
    QTimer::singleShot(int(std::min<qsizetype>(600000 + paths.size() * 2000, 3600000)), &wait, &QEventLoop::quit);
    if (probe)
        probe->start();
    const Clock::time_point startTime = Clock::now();
    const double uiCpuBefore = threadCpuSeconds();
    const double processCpuBefore = cpuSeconds(RUSAGE_SELF);
    add(paths);
    wait.exec();
    if (probe)
        probe->stop();
    QObject::disconnect(inserted);
    QObject::disconnect(changed);
    // Cleared before join(), which could otherwise wait for ever, and joined before the timeout
    // return, because destroying a joinable std::thread ends the process.
    watching = false;
    watcher.join();
    if (endTime == Clock::time_point{})
        return run; // timed out

    run.fromAdd = seconds(endTime - startTime);
    run.fromTake = seconds(endTime.time_since_epoch() - Clock::duration(takenNs.load()));
    run.uiCpu = uiCpuAtEnd - uiCpuBefore;
    run.processCpu = processCpuAtEnd - processCpuBefore;
    // Waits for the queue to empty only after the figures are taken, so this wait is not in them.
    run.ok = finished(target, int(paths.size()));
    return run;
}

int ProgramWindow::add(const QStringList &paths)
{
    const int target = HistoryCount + int(paths.size());
    intake->AddFiles(paths);
    return target;
}

bool ProgramWindow::finished(int historyRows, int count)
{
    const Clock::time_point start = Clock::now();
    while (HistoryCount < historyRows || QueueCount > 0 || TransferInProgress) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (seconds(Clock::now() - start) > 3600)
            return false;
    }
    bool ok = HistoryCount == historyRows;
    // With historyRows 8 and count 5 it checks rows 3 to 7; count must not exceed historyRows.
    for (int row = historyRows - count; ok && row < historyRows; ++row)
        ok = HistoryOf(*window).row(row).Result == QStringLiteral("v pořádku");
    return ok;
}

} // namespace bench
