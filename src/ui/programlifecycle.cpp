// TMainForm: the program's life: the close, a termination, and the upload worker.

#include "ui/mainform.h"

#include "core/definitions.h"
#include "core/logindwatcher.h"
#include "core/programfolder.h"
#include "core/translate.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "storage/historyfile.h"
#include "storage/queuefile.h"
#include "storage/settingsfile.h"
#include "ui/dialogrunner.h"
#include "ui/mainformuploadview.h"
#include "upload/threadupload.h"
#include "upload/transferprogress.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// How long the close lets the worker finish breaking its transfer off, so
// that the stopped file's history row is saved too.
constexpr int CloseWaitMs = 3000;
// How long the destructor waits for a worker the close has not seen end.
constexpr int ReleaseWaitMs = 1000;

} // namespace

void TMainForm::CreateUploadWorker()
{
    if (!uploadWorkerEnabled || worker)
        return;
    auto progress = std::make_shared<TransferProgress>();
    MainFormUploadView::Parts parts;
    parts.Window = this;
    parts.GridFiles = GridFiles;
    parts.Queue = queue;
    parts.History = history;
    parts.Editor = editor.get();
    parts.StatusPanels = StatusPanels;
    parts.ProgressBarOneFile = ProgressBarOneFile;
    parts.ActionShutdownAfter = ActionShutdownAfter;
    parts.EditSettings = [this] { return EditSettings(); };
    uploadView = std::make_shared<MainFormUploadView>(std::move(parts), progress);
    worker = std::make_unique<TThreadUpload>(uploadView, progress, serviceHost);
}

void TMainForm::StartUploadWorker()
{
    if (worker && !worker->isRunning() && !worker->isFinished())
        worker->start();
}

void TMainForm::StopUploadWorker()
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
    closeRunning = true;
    QEventLoop wait;
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(CloseWaitMs, &wait, &QEventLoop::quit);
    if (worker->isRunning())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    closeRunning = false;
}

void TMainForm::ReleaseUploadWorker()
{
    if (!worker)
        return;
    // A worker waiting for this thread gives up at once.
    CloseUiThreadCalls();
    worker->RequestStop();
    {
        LockHold hold(QueueLock);
        uploadView->Detach();
    }
    if (worker->isRunning() && !worker->wait(QDeadlineTimer(ReleaseWaitMs))) {
        // Still stuck in the system: it is never destroyed while it runs. It
        // no longer reaches this window, and frees itself should it end
        // while the event loop still runs.
        TThreadUpload *running = worker.release();
        connect(running, &QThread::finished, running, &QObject::deleteLater);
        qWarning("Parcelo Uploader: the upload worker has not ended");
        return;
    }
    worker.reset();
}

void TMainForm::RetranslateUploadStatus()
{
    if (uploadView)
        uploadView->ShowPanels();
}

bool TMainForm::ConfirmAbortTransfer()
{
    return Prompt().Confirm(Tr("Přerušit přenos?"));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (closeDone) {
        event->accept();
        return;
    }
    if (!FormClose(true)) {
        event->ignore();
        return;
    }
    closeDone = true;
    event->accept();
    Q_EMIT FormClosed(processExitStatus);
}

bool TMainForm::FormClose(bool askFirst)
{
    if (closeRunning)
        return false;
    if (askFirst && TransferInProgress && !ConfirmAbortTransfer())
        return false;

    // The worker is told to stop and given a moment to leave its transfer;
    // from then on its calls to this thread no longer wait.
    StopUploadWorker();
    CloseUiThreadCalls();

    try {
        SaveState();
    } catch (const std::exception &failure) {
        Prompt().ShowError(QString::fromStdString(failure.what()));
        return false;
    }
    return true;
}

void TMainForm::SaveState()
{
    // Settings, queue and history are saved here in that order, each only
    // once it has been loaded, so a run that never read them cannot
    // overwrite them.
    if (settingsLoaded)
        SaveSettings(ProgramFilePath(SettingsFileName));
    SaveQueueAndHistory();
}

void TMainForm::TerminationRequested()
{
    terminationPending = true;
    DialogRunner::refuseAll();
    RunPendingTermination();
}

void TMainForm::RunPendingTermination()
{
    if (!terminationPending || closeDone)
        return;
    // Let the step that asked a question finish, and the load complete,
    // before the state is saved.
    if (!createFinished || DialogRunner::depth() > 0 || closeRunning) {
        QTimer::singleShot(20, this, &TMainForm::RunPendingTermination);
        return;
    }
    const bool saved = FormClose(false);
    if (!saved)
        qWarning("Parcelo Uploader: the state could not be saved while ending");
    processExitStatus = saved ? 0 : 1;
    closeDone = true;
    if (logindWatcher)
        logindWatcher->releaseInhibitor();
    close();
    Q_EMIT FormClosed(processExitStatus);
}

void TMainForm::LoadQueueAndHistory()
{
    LoadQueue(ProgramFilePath(QueueFileName), *intake);
    queueLoaded = true;
    LoadHistory(ProgramFilePath(HistoryFileName), *history);
    historyLoaded = true;
}

void TMainForm::SaveQueueAndHistory()
{
    // A failure is thrown on to the close, and the history is then not written.
    if (queueLoaded)
        SaveQueue(ProgramFilePath(QueueFileName), *queue);
    if (historyLoaded)
        SaveHistory(ProgramFilePath(HistoryFileName), *history);
}
