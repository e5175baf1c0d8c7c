#include "upload/threadupload.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/translate.h"
#include "core/uithreadcall.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"
#include "upload/transferprogress.h"
#include "upload/uploadview.h"

#include <chrono>
#include <exception>
#include <utility>

namespace {

constexpr auto PassInterval = std::chrono::milliseconds(200);

std::atomic<int> runningWorkers{0};

// Counts a running body for as long as it lives.
class RunningMark
{
public:
    RunningMark() noexcept { ++runningWorkers; }
    ~RunningMark() { --runningWorkers; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;
};

// TransferInProgress is cleared under QueueLock on every way out of a busy pass.
class TransferMark
{
public:
    TransferMark() = default;
    ~TransferMark()
    {
        LockHold hold(QueueLock);
        TransferInProgress = false;
    }
    TransferMark(const TransferMark &) = delete;
    TransferMark &operator=(const TransferMark &) = delete;
};

} // namespace

TThreadUpload::TThreadUpload(std::shared_ptr<IUploadView> view, std::shared_ptr<TransferProgress> progress,
                             QString apiHost)
    : View(std::move(view)), Progress(std::move(progress)), Host(std::move(apiHost))
{
    setObjectName(QStringLiteral("ThreadUpload"));
}

TThreadUpload::~TThreadUpload()
{
    // Its owner lets it go rather than destroy it while it runs; at most the
    // last steps after the finished signal remain.
    wait();
    // Qt's wait orders the loop's last steps before this, out of sight of a
    // thread sanitizer; the flag says it where the sanitizer sees it.
    (void)loopEnded.load(std::memory_order_acquire);
}

int TThreadUpload::RunningCount() noexcept
{
    return runningWorkers.load();
}

void TThreadUpload::RequestStop()
{
    {
        std::lock_guard<std::mutex> hold(sleepMutex);
        stopRequested = true;
    }
    requestInterruption();
    sleepWake.notify_all();
}

void TThreadUpload::run()
{
    Loop();
    loopEnded.store(true, std::memory_order_release);
}

void TThreadUpload::Loop()
{
    const RunningMark running;
    std::unique_ptr<ServiceProtocol> protocol;
    try {
        // The HTTP client and its speed cap live as long as the loop.
        protocol = std::make_unique<ServiceProtocol>(static_cast<IUploadEvents &>(*this), Host);
    } catch (const std::exception &failure) {
        qWarning("Parcelo Uploader: the upload worker cannot start: %s", failure.what());
        return;
    }
    Progress->SetFileSize(0);
    SetConnected(false);

    while (!StopRequested()) {
        ++passes;
        try {
            Pass(*protocol);
        } catch (const std::exception &failure) {
            // Whatever went wrong, the next pass comes as usual.
            qWarning("Parcelo Uploader: an upload pass failed: %s", failure.what());
        }
        SleepBetweenPasses();
    }
}

void TThreadUpload::SleepBetweenPasses()
{
    std::unique_lock<std::mutex> hold(sleepMutex);
    sleepWake.wait_for(hold, PassInterval, [this] { return stopRequested.load(); });
}

void TThreadUpload::Pass(ServiceProtocol &protocol)
{
    if (!UploadSwitch)
        return;
    int32_t count = 0;
    {
        LockHold hold(QueueLock);
        count = QueueCount;
        // Row 1 waits for the service's size limit: nothing to send yet.
        if (count > 0 && View->HeadRowPath().isEmpty())
            return;
        if (count > 0)
            TransferInProgress = true;
    }
    if (count <= 0) {
        if (std::exchange(FinishedSinceEmpty, false))
            View->QueueSent();
        OfferShutdown();
        return; // the switch stays on: files added later go out at once
    }
    const TransferMark transfer;

    try {
        protocol.setProxy(ProxyUse, ProxyHost.get(), ProxyPort, ProxyUserName.get(), ProxyPassword.get());
    } catch (const TransferError &failure) {
        // Nothing can go out through settings libcurl refuses: they are the
        // user's to mend, and the files wait.
        ShowWarning(Format(Tr("Nastavení proxy serveru nelze použít.%sZadejte v dialogu Nastavení správné údaje."),
                           {LineBreak})
                    + LineBreak + failure.text());
        AskForSettings();
        return;
    }

    if (UserId.isEmpty()) {
        const QString name = LoginName.get();
        if (name.isEmpty()) {
            ShowWarning(Tr("Zadejte v dialogu Nastavení přihlašovací údaje."));
        } else {
            const QString refused = Format(Tr("Nepodařilo se přihlásit.%sZadejte v dialogu Nastavení správné údaje."),
                                           {LineBreak});
            try {
                if (!protocol.Login(name, LoginPassword.get())) {
                    View->LoginRefused();
                    ShowWarning(refused);
                }
            } catch (const TransferError &failure) {
                // Broken off because sending was switched off or the program
                // is ending: nothing to report.
                if (failure.brokenOff() || BreakOffRequested())
                    return;
                // Any other failed exchange is a login that did not happen,
                // with its reason on a line of its own.
                ShowWarning(refused + LineBreak + failure.text());
            }
        }
    }
    if (UserId.isEmpty()) {
        AskForSettings();
        return;
    }

    SetConnected(true);
    QString path;
    {
        LockHold hold(QueueLock);
        if (QueueCount > 0)
            path = View->HeadRowPath();
    }
    if (path.isEmpty())
        return;

    // The file's size comes from the open file, once the upload has opened
    // it (SendingFile): a look-up by name here would hang on a file system
    // that stalls.
    SendingPath = path;
    SendingSize = 0;
    const bool done = protocol.UploadFile(path, UserId.get());
    const int64_t size = SendingSize;
    if (done) {
        FinishedSinceEmpty = true;
        if (protocol.DownloadUrl.isEmpty())
            ReportFailed(path, size);
        else
            View->FileEnded(path, protocol.DownloadUrl, IUploadView::FileEnd::Sent, size);
        RemoveHeadRow(path);
    } else {
        View->FileEnded(path, {}, BreakOffRequested() ? IUploadView::FileEnd::Stopped : IUploadView::FileEnd::SentAgain,
                        size);
    }
}

void TThreadUpload::ReportFailed(const QString &path, int64_t size)
{
    View->FileEnded(path, {}, IUploadView::FileEnd::Failed, size);
}

bool TThreadUpload::OnUiThread(const std::function<void()> &work)
{
    bool failed = false;
    const bool ran = RunOnUiThread([&] {
        // Nothing may escape into the user-interface thread's event loop.
        try {
            work();
        } catch (const std::exception &failure) {
            qWarning("Parcelo Uploader: %s", failure.what());
            failed = true;
        } catch (...) {
            failed = true;
        }
    });
    return ran && !failed;
}

void TThreadUpload::ShowWarning(const QString &text)
{
    MessageText = text;
    OnUiThread([this] { View->ShowWarning(MessageText); });
}

void TThreadUpload::AskForSettings()
{
    bool confirmed = false;
    if (!OnUiThread([&] { confirmed = View->AskForSettings(); }))
        return;
    if (confirmed)
        return;
    UploadSwitch = false;
    OnUiThread([this] { View->SendingSwitchedOff(); });
    SetConnected(false);
}

void TThreadUpload::RemoveHeadRow(const QString &path)
{
    OnUiThread([&] { View->RemoveHeadRow(path); });
}

void TThreadUpload::SetConnected(bool flag)
{
    Connected = flag;
    OnUiThread([this] { View->ShowConnected(Connected); });
}

void TThreadUpload::OfferShutdown()
{
    // The offer itself looks at the request first; without one there is
    // nothing to hand over.
    if (!ShutdownAfter)
        return;
    if (!OnUiThread([this] { View->OfferShutdown(); }) && UiThreadCallsClosed())
        return;
    // Whatever the answer was, the request has been used.
    ShutdownAfter = false;
    View->ShutdownRequestCleared();
}

void TThreadUpload::WorkBegin(Direction, int64_t countToMove)
{
    Progress->Begin(countToMove);
    View->ProgressChanged(false);
}

void TThreadUpload::WorkProgress(Direction, int64_t countSoFar)
{
    Progress->Progress(countSoFar);
    View->ProgressChanged(false);
}

void TThreadUpload::WorkEnd(Direction)
{
    Progress->End();
    View->ProgressChanged(true);
}

bool TThreadUpload::BreakOffRequested() const
{
    return stopRequested.load(std::memory_order_relaxed) || !UploadSwitch.load(std::memory_order_relaxed);
}

void TThreadUpload::SendingFile(int64_t size)
{
    SendingSize = size;
    View->FileStarting(SendingPath, size);
    Progress->SetFileSize(size);
}

void TThreadUpload::ResetStatusTexts()
{
    OnUiThread([this] { View->ResetStatusTexts(); });
}

void TThreadUpload::AppendHistoryRow(const QString &path, const QString &url, const QString &outcome)
{
    OnUiThread([&] { View->AppendHistoryRow(path, url, outcome); });
}
