// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainformuploadview.h"

#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "ui/desktopintegration.h"
#include "ui/repainthold.h"
#include "ui/shutdowndlg.h"
#include "upload/transferprogress.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>

// The pointers are taken from parts, not from p, which has been moved from by then. This relies on
// parts being declared ahead of them in the class, since members are initialised in the order of
// their declaration. The guarded copies turn null when their widget is destroyed, which the raw
// pointers in parts do not.
MainFormUploadView::MainFormUploadView(Parts p, std::shared_ptr<TransferProgress> counts)
    : parts(std::move(p)), window(parts.Window), progressBar(parts.ProgressBarOneFile),
      shutdownAction(parts.ActionShutdownAfter), desktop(parts.Desktop), waitPanel(parts.WaitPanel),
      progress(std::move(counts))
{
    for (size_t i = 0; i < statusPanels.size(); ++i)
        statusPanels[i] = parts.StatusPanels[i];
    // The hold gets the function, not a number, so that the interval can follow the speed cap.
    // Without a window there is no hold, and viewsChanging does nothing.
    if (window)
        sendingViews = new RepaintHold(&MainFormUploadView::redrawInterval, window);
}

// Picks the interval from the speed cap: no cap (0 or less) gives 50 ms, a cap of 2048 gives 500
// ms, and 2049 gives 250 ms.
int MainFormUploadView::redrawInterval()
{
    // Read once, so that both tests below judge the same value even if the cap changes meanwhile.
    const int32_t cap = MaxBaud;
    if (cap <= 0)
        return RedrawIntervalMs;
    return cap <= SlowCapBaud ? SlowCappedRedrawIntervalMs : CappedRedrawIntervalMs;
}

// Has to be called before the widgets are altered, as the callers here do.
void MainFormUploadView::viewsChanging(std::initializer_list<QWidget *> widgets)
{
    if (sendingViews)
        for (QWidget *widget : widgets)
            sendingViews->changing(widget);
}

void MainFormUploadView::viewsChanging(const std::vector<QWidget *> &widgets)
{
    if (sendingViews)
        for (QWidget *widget : widgets)
            sendingViews->changing(widget);
}

MainFormUploadView::~MainFormUploadView() = default;

void MainFormUploadView::detach()
{
    attached = false;
    // Drops the raw pointers and the callbacks into the window together. The desktop pointer is a
    // separate copy and has to be cleared by itself.
    parts = {};
    desktop = nullptr;
    if (redrawTimer)
        redrawTimer->stop();
    // Whatever was held back is drawn.
    if (sendingViews)
        sendingViews->stop();
}

void MainFormUploadView::showPanels()
{
    std::array<QString, 4> texts;
    for (size_t i = 0; i < statusPanels.size(); ++i) {
        texts[i] = PanelText(panels, int(i));
        // A panel is drawn again only when its text changes.
        if (statusPanels[i] && statusPanels[i]->text() != texts[i]) {
            viewsChanging({statusPanels[i]});
            statusPanels[i]->setText(texts[i]);
        }
    }
    const QString wait = WaitText(panels);
    if (waitPanel) {
        // Shown only while there is a wait to tell of that panel 0 does not.
        const QString beside = panels.WaitShown == StatusPanelState::Wait::Answer ? QString() : wait;
        waitPanel->setText(beside);
        waitPanel->setVisible(!beside.isEmpty());
    }
    if (desktop)
        desktop->statusShown(texts, wait);
}

void MainFormUploadView::ShowWarning(const QString &text)
{
    if (!attached)
        return;
    Prompt().ShowWarning(text);
}

bool MainFormUploadView::AskForSettings()
{
    // False stands for a detached view and a missing callback as well as for a refusal. The
    // callback is tested first because calling an empty std::function throws.
    return attached && parts.EditSettings && parts.EditSettings();
}

void MainFormUploadView::AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                                          const QString &reason)
{
    if (!attached || !parts.History)
        return;
    viewsChanging(parts.HistoryViews);
    // The time in the row is the moment it is appended, not when the transfer began.
    parts.History->append(HistoryRowOf(DateTimeText(), path, url, outcome), reason);
}

void MainFormUploadView::RemoveHeadRow(const QString &path)
{
    if (!attached || !parts.Queue || !parts.Editor)
        return;
    // Held over both the comparison and the removal, so the row that was compared is the row that
    // goes. The model calls it row 0, the editor row 1.
    LockHold hold(QueueLock);
    // A row the user has put at the top meanwhile (with sending off) stays.
    if (QueueCount > 0 && parts.Queue->row(0).File == path) {
        viewsChanging(parts.QueueViews);
        parts.Editor->RemoveQueueRow(1, QueueCount, true);
    }
}

void MainFormUploadView::OfferShutdown()
{
    if (attached)
        ::OfferShutdown();
}

void MainFormUploadView::ShowConnected(bool connected)
{
    panels.Connected = connected;
    showPanels();
}

void MainFormUploadView::ResetStatusTexts()
{
    // A phase end that has not been drawn yet is over by now.
    phaseEndsShown = progress->Read().PhaseEnds;
    ShowIdle(panels);
    showPanels();
    if (attached && parts.TransferShown) {
        viewsChanging({parts.QueueTotals});
        parts.TransferShown(0, std::nullopt);
    }
}

void MainFormUploadView::SendingSwitchedOff()
{
    if (attached && parts.Queue)
        parts.Queue->setSending(UploadSwitch);
    if (desktop)
        desktop->sendingSwitched();
}

QString MainFormUploadView::HeadRowPath() const
{
    // An empty path means that there is nothing to send: the view is detached, the queue is
    // missing or empty, or its first file is still waiting.
    if (!attached || !parts.Queue || parts.Queue->count() == 0)
        return {};
    // A file that waits for the service's size limit is not sent yet.
    const TQueueRow &head = parts.Queue->row(0);
    return head.AwaitingSizeLimit ? QString() : head.File.toString();
}

void MainFormUploadView::post(std::function<void(MainFormUploadView &)> work)
{
    // The weak reference keeps a waiting call from prolonging the view's life, while the locked
    // one holds it for the length of the work. The view must be owned by a shared_ptr; otherwise
    // the reference is empty and the work is silently skipped.
    PostToUiThread([view = weak_from_this(), work = std::move(work)] {
        if (const auto alive = view.lock())
            work(*alive);
    });
}

void MainFormUploadView::ProgressChanged(bool phaseEnded)
{
    // One notice at a time while the counts move; every phase end gets its own.
    if (progress->MarkChanged() || phaseEnded)
        post([phaseEnded](MainFormUploadView &view) { view.notice(phaseEnded); });
}

void MainFormUploadView::ShutdownRequestCleared()
{
    post([](MainFormUploadView &view) {
        // The flag is read when the call runs, not when it is posted, so the action shows the
        // latest state.
        if (view.shutdownAction)
            view.shutdownAction->setChecked(ShutdownAfter);
    });
}

void MainFormUploadView::RetryWaitShown(int secondsLeft, int retry, int retries)
{
    post([secondsLeft, retry, retries](MainFormUploadView &view) {
        view.panels.WaitShown = StatusPanelState::Wait::Retry;
        view.panels.RetrySeconds = secondsLeft;
        view.panels.Retry = retry;
        view.panels.Retries = retries;
        view.showPanels();
    });
}

void MainFormUploadView::NetworkWaitShown()
{
    post([](MainFormUploadView &view) {
        view.panels.WaitShown = StatusPanelState::Wait::Network;
        view.showPanels();
    });
}

void MainFormUploadView::AnswerWaitShown()
{
    post([](MainFormUploadView &view) {
        view.panels.WaitShown = StatusPanelState::Wait::Answer;
        view.showPanels();
    });
}

void MainFormUploadView::ResultPageWaitShown(int secondsLeft)
{
    post([secondsLeft](MainFormUploadView &view) {
        view.panels.WaitShown = StatusPanelState::Wait::ResultPage;
        // Shares its seconds with the retry wait; WaitShown tells which of the two they belong to.
        view.panels.RetrySeconds = secondsLeft;
        view.showPanels();
    });
}

void MainFormUploadView::WaitEnded()
{
    post([](MainFormUploadView &view) {
        // Only the kind of wait is reset. The old seconds and retry numbers stay behind until the
        // next wait of their kind overwrites them.
        view.panels.WaitShown = StatusPanelState::Wait::None;
        view.showPanels();
    });
}

void MainFormUploadView::FileStarting(const QString &path, int64_t size)
{
    // The strings are captured by value, since the work may run after the caller's own have gone.
    post([path, size](MainFormUploadView &view) {
        if (view.desktop)
            view.desktop->fileStarting(path, size);
    });
}

void MainFormUploadView::FileEnded(const QString &path, const QString &url, FileEnd end, int64_t size)
{
    post([path, url, end, size](MainFormUploadView &view) {
        if (view.desktop)
            view.desktop->fileEnded(path, url, end, size);
    });
}

void MainFormUploadView::LoginRefused()
{
    post([](MainFormUploadView &view) {
        if (view.desktop)
            view.desktop->loginRefused();
    });
}

void MainFormUploadView::QueueSent()
{
    post([](MainFormUploadView &view) {
        if (view.desktop)
            view.desktop->queueSent();
    });
}

void MainFormUploadView::notice(bool phaseEnded)
{
    if (!attached)
        return;
    if (!redrawTimer && window) {
        // The timer lives with the window, on its thread; this view, which
        // the worker may keep longer, is reached through a weak reference.
        auto *timer = new QTimer(window);
        timer->setObjectName(QStringLiteral("TimerTransferRedraw"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [view = weak_from_this()] {
            if (const auto alive = view.lock())
                alive->redrawTimeout();
        });
        redrawTimer = timer;
    }
    // A phase end is drawn at once; moving counts at most once per interval.
    if (phaseEnded || !redrawTimer || !redrawTimer->isActive())
        redraw();
}

void MainFormUploadView::redrawTimeout()
{
    // With nothing new the single-shot timer is not started again, so the next notice finds it
    // idle and draws immediately.
    if (attached && progress->HasChanged())
        redraw();
}

void MainFormUploadView::redraw()
{
    // The mark is taken before the counts are read. A change that comes in between sets it again
    // and is drawn later; in the reverse order that change could be lost.
    progress->TakeChanged();
    const TransferProgress::Snapshot now = progress->Read();
    // Several phase ends since the last drawing are shown as one. This comes before the progress,
    // so a phase that has already begun writes over the end of the one before.
    if (now.PhaseEnds != phaseEndsShown) {
        phaseEndsShown = now.PhaseEnds;
        ShowPhaseEnd(panels);
    }
    if (now.PhaseActive)
        ShowProgress(panels, now.FileSize, now.BytesSent, std::chrono::nanoseconds(now.LastEventNs - now.PhaseStartNs));
    showPanels();
    if (parts.TransferShown) {
        viewsChanging({parts.QueueTotals});
        const bool fileShown = now.PhaseActive && now.FileSize > 0;
        // Clamped before the conversion, as a negative count would turn into a huge unsigned one.
        // For a file of 1000 bytes, 1200 counted bytes are told as 1000.
        const uint64_t sent = fileShown ? uint64_t(std::clamp<int64_t>(now.BytesSent, 0, now.FileSize)) : 0;
        std::optional<double> speed;
        if (fileShown && panels.SpeedKiB)
            speed = *panels.SpeedKiB * 1024.0;
        parts.TransferShown(sent, speed);
    }
    // The share of the file, while its body goes out.
    if (desktop && now.FileSize > 0 && now.PhaseActive)
        desktop->fileShareShown(double(now.BytesSent) / double(now.FileSize));
    if (progressBar) {
        const BarUnits bar = ToBarUnits(now.BarMaximum, now.BarPosition);
        // Drawn again only when it changes.
        if (progressBar->maximum() != bar.Maximum || progressBar->minimum() != 0 || progressBar->value() != bar.Value)
            viewsChanging({progressBar});
        // The range goes first because a progress bar ignores a value outside it. Setting the
        // range can also reset the value, which is why the value is compared only afterwards.
        if (progressBar->maximum() != bar.Maximum || progressBar->minimum() != 0)
            progressBar->setRange(0, bar.Maximum);
        if (progressBar->value() != bar.Value)
            progressBar->setValue(bar.Value);
    }
    // While the counts keep moving, the next drawing follows one interval later.
    if (redrawTimer && now.PhaseActive)
        redrawTimer->start(redrawInterval());
}
