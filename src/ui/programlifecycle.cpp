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
#include "storage/historyjournal.h"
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

#include <algorithm>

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
// How long the close or a clearing waits for another run's append to the
// history (a few milliseconds as a rule): one that holds it longer is
// stuck, and the program must still end.
constexpr int HistoryLockWaitMs = 1500;

} // namespace

ProgramLifecycle::ProgramLifecycle(Parts p, WorkerSetup setup)
    : parts(std::move(p)), workerSetup(std::move(setup)),
      journal(std::make_shared<HistoryJournal>(ProgramFilePath(HistoryFileName)))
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
    MainFormUploadView::Parts view = parts.View;
    view.StoreHistoryRow = [journal = journal](const THistoryRow &row, const std::function<bool()> &giveUp) {
        std::vector<HistoryFilePlace> places;
        if (const WriteError failed = journal->append({row}, {giveUp, {}}, &places)) {
            qWarning("Parcelo Uploader: %s; the history row waits", qPrintable(*failed));
            return HistoryFilePlace{};
        }
        return places.back();
    };
    view.HistoryRowShown = [this](const THistoryRow &row, const HistoryFilePlace &place) {
        historyRowShown(row, place);
    };
    uploadView = std::make_shared<MainFormUploadView>(std::move(view), progress);
    TThreadUpload::Setup setup;
    setup.ApiHost = workerSetup.ServiceHost;
    setup.Network = workerSetup.Network;
    // The desktop's word, unless the service runs on this machine; it lives
    // as long as the worker may ask it.
    if (!setup.Network && !IsLoopbackHost(setup.ApiHost.isEmpty() ? ApiHost() : setup.ApiHost))
        setup.Network = std::make_shared<DesktopReachability>();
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
    // What is in the file now; rows appended from here on are not read but
    // come to the history as they are appended.
    const QString historyPath = ProgramFilePath(HistoryFileName);
    historyKnown = HistoryFileEnd(historyPath);
    if (historyKnown.Offset <= HistoryReadAtOnceBytes) {
        LoadHistory(historyPath, *parts.View.History, historyKnown.Offset);
        loaded.history = true;
        // Those that came while a box of the load was open.
        takeHandedHistoryRows();
        return;
    }
    // Rows the worker appends meanwhile come after the stored ones.
    historyReader = std::make_unique<HistoryReader>(historyPath, historyKnown.Offset, [this] {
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
    std::vector<THistoryRow> toStore;
    std::vector<THistoryRow> shown;
    for (PlacedHistoryRow &handed : parts.HandOvers->takeHistoryRows()) {
        const HistoryFilePlace &place = handed.Place;
        if (place.Inode == 0) {
            toStore.push_back(handed.Row);
        } else if (historyKnown.Inode != 0 && (!place.sameFile(historyKnown) || place.Offset < historyKnown.Offset)) {
            // Read with the file, or gone with a clear.
            continue;
        } else if (!placesShown.insert(place.Offset).second) {
            continue; // told twice
        }
        shown.push_back(std::move(handed.Row));
    }
    // Rows a run handed over to be stored go in as the worker's do.
    if (!toStore.empty())
        if (const WriteError failed = journal->append(std::move(toStore)))
            qWarning("Parcelo Uploader: %s; the history rows wait", qPrintable(*failed));
    if (!shown.empty())
        parts.View.History->appendRows(std::move(shown));
}

void ProgramLifecycle::historyCleared()
{
    clearedWaiting = journal->takeWaiting();
    HistoryFilePlace written;
    HistoryFilePlace replaced;
    // A run stuck holding the lock is not waited for long: the clearing is
    // then stored at the close.
    const QDeadlineTimer deadline(HistoryLockWaitMs);
    const WriteError failed = ReplaceHistoryFile(journal->path(), QByteArray(),
                                                 {[&deadline] { return deadline.hasExpired(); }, {}}, &written,
                                                 &replaced);
    rewriteHistory = bool(failed);
    if (failed) {
        Prompt().ShowError(*failed);
        return;
    }
    clearedFile = replaced;
    historyKnown = written;
    placesShown.clear();
}

void ProgramLifecycle::historyRowShown(const THistoryRow &row, const HistoryFilePlace &place)
{
    // Stored, or waiting, before a clear that came before it was shown: it
    // is no row the user cleared, and goes into the history anew.
    const bool clearedUnseen =
        place.Inode != 0 ? place.sameFile(clearedFile)
                         : std::any_of(clearedWaiting.begin(), clearedWaiting.end(), [&row](const THistoryRow &waited) {
                               return waited.Time == row.Time && waited.File == row.File && waited.Url == row.Url
                                      && waited.Result == row.Result;
                           });
    if (clearedUnseen)
        if (const WriteError failed = journal->append({row}))
            qWarning("Parcelo Uploader: %s; the history row waits", qPrintable(*failed));
}

WriteError ProgramLifecycle::storeHistory()
{
    const QDeadlineTimer deadline(HistoryLockWaitMs);
    const HistoryLockWait wait{[&deadline] { return deadline.hasExpired(); }, {}};
    // Without a history file, one is made at the close, as the history is
    // (the user may have removed it while the program ran).
    const bool missing = loaded.history && !QFileInfo::exists(journal->path());
    if (!rewriteHistory && !missing)
        return journal->flush(wait);
    // A clear that could not be stored, or a file that is not there: the
    // history as it is now, the rows waiting among them.
    if (WriteError failed = ReplaceHistoryFile(journal->path(), StoredHistoryBytes(*parts.View.History), wait))
        return failed;
    (void)journal->takeWaiting();
    rewriteHistory = false;
    return std::nullopt;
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
    // Settings, history and queue in that order, each only once it has been
    // loaded; after a failure the files that follow are not written. The
    // history's rows went in as each file ended; what could not go in then
    // goes now, before the queue, so that no file leaves the stored queue
    // without its row.
    finishHistoryLoad();
    if (loaded.settings) {
        const std::optional<WindowLayout> layout = parts.LayoutToStore ? parts.LayoutToStore() : std::nullopt;
        if (WriteError failure = SaveSettings(ProgramFilePath(SettingsFileName), layout ? &*layout : nullptr))
            return failure;
    }
    takeHandedHistoryRows();
    if (WriteError failure = storeHistory())
        return failure;
    if (loaded.queue)
        if (WriteError failure = SaveQueue(ProgramFilePath(QueueFileName), *parts.View.Queue, handedOver))
            return failure;
    return std::nullopt;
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
