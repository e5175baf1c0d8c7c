// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/programlifecycle.h"

#include "core/definitions.h"
#include "core/handoverinbox.h"
#include "core/historymodel.h"
#include "core/logindwatcher.h"
#include "core/programfolder.h"
#include "core/queuemodel.h"
#include "core/terminationwatcher.h"
#include "core/translate.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "storage/historyfile.h"
#include "storage/historyreader.h"
#include "storage/queuefile.h"
#include "ui/dialogrunner.h"
#include "upload/activitylog.h"
#include "upload/networkreachability.h"
#include "upload/threadupload.h"
#include "upload/transferprogress.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

namespace {

// How long the close lets the worker finish breaking its transfer off, so
// that the stopped file's history row is saved too.
constexpr int CloseWaitMs = 3000;
// How long the destructor waits for a worker the close has not seen end.
constexpr int ReleaseWaitMs = 1000;
// A stored history up to this size is read during the start like the other
// files, in a few milliseconds; a longer one after the window is shown.
constexpr qint64 HistoryReadAtOnceBytes = 1 << 20;
// How often a termination looks again whether the load and the open boxes
// have finished.
constexpr int TerminationRetryMs = 20;

} // namespace

ProgramLifecycle::ProgramLifecycle(Parts p, WorkerSetup setup) : parts(std::move(p)), workerSetup(std::move(setup))
{
    terminationWatcher = new TerminationWatcher(this);
    connect(terminationWatcher, &TerminationWatcher::terminationRequested, this,
            &ProgramLifecycle::requestTermination);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &ProgramLifecycle::requestTermination);
    logindWatcher = new LogindWatcher(this);
    connect(logindWatcher, &LogindWatcher::shutdownAnnounced, this, &ProgramLifecycle::requestTermination);
}

ProgramLifecycle::~ProgramLifecycle()
{
    releaseUploadWorker();
    // The reading thread ends before the history it was for.
    historyReader.reset();
}

void ProgramLifecycle::createUploadWorker()
{
    if (!workerSetup.Enabled || worker)
        return;
    auto progress = std::make_shared<TransferProgress>();
    uploadView = std::make_shared<MainFormUploadView>(parts.View, progress);
    TThreadUpload::Setup setup;
    setup.ApiHost = workerSetup.ServiceHost;
    setup.Network = workerSetup.Network;
    // The desktop's word, unless the service runs on this machine; it lives
    // as long as the worker may ask it.
    if (!setup.Network && !IsLoopbackHost(setup.ApiHost.isEmpty() ? ApiHost() : setup.ApiHost))
        setup.Network = std::make_shared<DesktopReachability>();
    if (workerSetup.Limits)
        setup.Limits = *workerSetup.Limits;
    if (workerSetup.RetryWaits)
        setup.RetryWaits = *workerSetup.RetryWaits;
    worker = std::make_unique<TThreadUpload>(uploadView, progress, std::move(setup));
    // The worker waits for work without looking: it is woken by what may
    // give it some. A file queued, sending switched on or off, a switch-off
    // asked for.
    if (parts.View.Queue) {
        connect(parts.View.Queue, &QueueModel::totalsChanged, this, &ProgramLifecycle::wakeUploadWorker);
        connect(parts.View.Queue, &QueueModel::sendingChanged, this, &ProgramLifecycle::wakeUploadWorker);
    }
    if (parts.View.ActionShutdownAfter)
        connect(parts.View.ActionShutdownAfter, &QAction::triggered, this, &ProgramLifecycle::wakeUploadWorker);
}

void ProgramLifecycle::wakeUploadWorker()
{
    if (worker)
        worker->Wake();
}

void ProgramLifecycle::startUploadWorker()
{
    if (worker && !worker->isRunning() && !worker->isFinished())
        worker->start();
}

void ProgramLifecycle::stopUploadWorker()
{
    if (!worker)
        return;
    worker->RequestStop();
    if (!worker->isRunning())
        return;
    // The worker may still append the stopped file's history row and write
    // its log entry; its calls to this thread are carried out meanwhile, but
    // nothing the user could answer opens.
    const DialogRunner::NoNewDialogs noBoxes;
    QEventLoop wait;
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(CloseWaitMs, &wait, &QEventLoop::quit);
    if (worker->isRunning())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void ProgramLifecycle::releaseUploadWorker()
{
    if (!worker)
        return;
    // A worker waiting for this thread gives up at once.
    CloseUiThreadCalls();
    worker->RequestStop();
    {
        LockHold hold(QueueLock);
        uploadView->detach();
    }
    if (worker->isRunning() && !worker->wait(QDeadlineTimer(ReleaseWaitMs))) {
        // Still stuck in the system: it is never destroyed while it runs. It
        // no longer reaches this window, and frees itself should it end
        // while the event loop still runs.
        TThreadUpload *running = worker.release();
        connect(running, &QThread::finished, running, &QObject::deleteLater);
        qWarning("parcelo-uploader: the upload worker has not ended");
        return;
    }
    worker.reset();
}

void ProgramLifecycle::retranslateUploadStatus()
{
    if (uploadView)
        uploadView->showPanels();
}

void ProgramLifecycle::loadStoredFiles(const ApplyLanguageFunction &applyLanguage,
                                       std::unique_ptr<QueueFileReader> queueRead)
{
    LoadSettings(ProgramFilePath(SettingsFileName), applyLanguage);
    layoutLoaded = LoadWindowLayout(ProgramFilePath(SettingsFileName));
    loaded.settings = true;
    if (queueRead)
        LoadQueue(*queueRead, *parts.Intake);
    else
        LoadQueue(ProgramFilePath(QueueFileName), *parts.Intake);
    loaded.queue = true;
    const QString historyPath = ProgramFilePath(HistoryFileName);
    if (QFileInfo(historyPath).size() <= HistoryReadAtOnceBytes) {
        LoadHistory(historyPath, *parts.View.History);
        loaded.history = true;
        // Those that came while a box of the load was open.
        takeHandedHistoryRows();
        return;
    }
    // Rows the worker appends meanwhile come after the stored ones.
    historyReader = std::make_unique<HistoryReader>(historyPath, [this] {
        QMetaObject::invokeMethod(this, &ProgramLifecycle::finishHistoryLoad, Qt::QueuedConnection);
    });
}

void ProgramLifecycle::finishHistoryLoad()
{
    if (!historyReader)
        return;
    std::deque<THistoryRow> rows;
    const bool readable = historyReader->take(rows);
    historyReader.reset();
    HistoryModel &history = *parts.View.History;
    const bool appendedMeanwhile = history.count() > 0;
    if (readable) {
        history.insertOlderRows(std::move(rows));
        // As it was read, unless this run has added to it.
        if (!appendedMeanwhile)
            history.markStored();
    }
    loaded.history = true;
    // Those that came while a box of the load was open.
    takeHandedHistoryRows();
}

void ProgramLifecycle::takeHandedHistoryRows()
{
    if (!loaded.history || !parts.HandOvers || !parts.View.History)
        return;
    std::vector<THistoryRow> rows = parts.HandOvers->takeHistoryRows();
    if (!rows.empty())
        parts.View.History->appendRows(std::move(rows));
}

void ProgramLifecycle::creationFinished()
{
    if (current == Phase::Creating)
        current = Phase::Running;
    // A termination that came during the load is carried out by the event loop.
    if (terminationRequested)
        QTimer::singleShot(0, this, &ProgramLifecycle::runPendingTermination);
}

bool ProgramLifecycle::ConfirmAbortTransfer()
{
    return Prompt().Confirm(Tr("Přerušit přenos?"));
}

bool ProgramLifecycle::closeRequested()
{
    if (current == Phase::Closed)
        return true;
    if (!FormClose(true))
        return false;
    current = Phase::Closed;
    Q_EMIT closed(exitStatus);
    return true;
}

bool ProgramLifecycle::FormClose(bool askFirst)
{
    if (current == Phase::Closing)
        return false;
    if (askFirst && TransferInProgress && !ConfirmAbortTransfer())
        return false;

    const Phase before = std::exchange(current, Phase::Closing);
    // The worker is told to stop and given a moment to leave its transfer;
    // from then on its calls to this thread no longer wait.
    stopUploadWorker();
    CloseUiThreadCalls();

    if (const WriteError failure = saveState()) {
        // The window stays open and takes hand-overs again.
        if (parts.HandOvers)
            parts.HandOvers->resumeTaking();
        Prompt().ShowError(*failure);
        current = before;
        return false;
    }
    return true;
}

WriteError ProgramLifecycle::saveState()
{
    // Command lines handed over and acknowledged, which the user has not
    // answered for, join the saved queue: the next start takes their files.
    // From here on a later start is told the program ends.
    QStringList handedOver;
    if (parts.HandOvers) {
        parts.HandOvers->stopTaking();
        for (const QStringList &arguments : parts.HandOvers->takeUnlogged())
            if (const WriteError failure =
                    AppendLogEntryLines(ProgramFilePath(ActivityLogFileName), QStringLiteral("cmdline"), arguments))
                qWarning("parcelo-uploader: %s", qPrintable(*failure));
        handedOver = parts.HandOvers->keptFiles();
    }
    // Settings, queue and history in that order, each only once it has been
    // loaded; after a failure the files that follow are not written.
    finishHistoryLoad();
    if (loaded.settings) {
        const std::optional<WindowLayout> layout = parts.LayoutToStore ? parts.LayoutToStore() : std::nullopt;
        if (WriteError failure = SaveSettings(ProgramFilePath(SettingsFileName), layout ? &*layout : nullptr))
            return failure;
    }
    if (loaded.queue)
        if (WriteError failure = SaveQueue(ProgramFilePath(QueueFileName), *parts.View.Queue, handedOver))
            return failure;
    if (!loaded.history)
        return std::nullopt;
    takeHandedHistoryRows();
    return SaveHistory(ProgramFilePath(HistoryFileName), *parts.View.History);
}

void ProgramLifecycle::requestTermination()
{
    terminationRequested = true;
    DialogRunner::refuseAll();
    runPendingTermination();
}

void ProgramLifecycle::runPendingTermination()
{
    if (!terminationRequested || current == Phase::Closed)
        return;
    // Let the step that asked a question finish, and the load complete,
    // before the state is saved.
    if (current == Phase::Creating || current == Phase::Closing || DialogRunner::depth() > 0) {
        QTimer::singleShot(TerminationRetryMs, this, &ProgramLifecycle::runPendingTermination);
        return;
    }
    const bool saved = FormClose(false);
    if (!saved)
        qWarning("parcelo-uploader: the state could not be saved while ending");
    exitStatus = saved ? 0 : 1;
    current = Phase::Closed;
    if (logindWatcher)
        logindWatcher->releaseInhibitor();
    parts.Window->close();
    Q_EMIT closed(exitStatus);
}
