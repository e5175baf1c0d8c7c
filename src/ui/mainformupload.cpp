// TMainForm: the upload worker's life and the status panels it writes.

#include "ui/mainform.h"

#include "core/definitions.h"
#include "core/uithreadcall.h"
#include "ui/dialogrunner.h"
#include "ui/mainformuploadview.h"
#include "upload/threadupload.h"
#include "upload/transferprogress.h"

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
