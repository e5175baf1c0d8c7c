#include "ui/mainformuploadview.h"

#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "ui/shutdowndlg.h"
#include "upload/transferprogress.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include <chrono>

TMainFormUploadView::TMainFormUploadView(Parts p, std::shared_ptr<TTransferProgress> counts)
    : parts(std::move(p)), window(parts.Window), gridFiles(parts.GridFiles), progressBar(parts.ProgressBarOneFile),
      shutdownAction(parts.ActionShutdownAfter), progress(std::move(counts))
{
    for (size_t i = 0; i < statusPanels.size(); ++i)
        statusPanels[i] = parts.StatusPanels[i];
}

TMainFormUploadView::~TMainFormUploadView() = default;

void TMainFormUploadView::Detach()
{
    attached = false;
    parts = {};
    if (redrawTimer)
        redrawTimer->stop();
}

void TMainFormUploadView::ShowPanels()
{
    for (size_t i = 0; i < statusPanels.size(); ++i)
        if (statusPanels[i])
            statusPanels[i]->setText(PanelText(panels, int(i)));
}

void TMainFormUploadView::ShowWarning(const QString &text)
{
    if (!attached)
        return;
    Prompt().ShowWarning(text);
    if (gridFiles)
        gridFiles->viewport()->update();
}

bool TMainFormUploadView::AskForSettings()
{
    return attached && parts.EditSettings && parts.EditSettings();
}

void TMainFormUploadView::AppendHistoryRow(const QString &path, const QString &url, const QString &outcome)
{
    if (attached && parts.History)
        parts.History->append({DateTimeText(), path, url, outcome});
}

void TMainFormUploadView::RemoveHeadRow(const QString &path)
{
    if (!attached || !parts.Queue || !parts.Editor)
        return;
    LockHold hold(QueueLock);
    // A row the user has put at the top meanwhile (with sending off) stays.
    if (QueueCount > 0 && parts.Queue->row(0).File == path)
        parts.Editor->RemoveQueueRow(1, QueueCount, true);
}

void TMainFormUploadView::OfferShutdown()
{
    if (attached)
        ::OfferShutdown();
}

void TMainFormUploadView::ShowConnected(bool connected)
{
    panels.Connected = connected;
    ShowPanels();
}

void TMainFormUploadView::ResetStatusTexts()
{
    // A phase end that has not been drawn yet is over by now.
    phaseEndsShown = progress->Read().PhaseEnds;
    ShowIdle(panels);
    ShowPanels();
}

void TMainFormUploadView::SendingSwitchedOff()
{
    if (gridFiles)
        gridFiles->viewport()->update();
}

QString TMainFormUploadView::HeadRowPath() const
{
    return attached && parts.Queue && parts.Queue->count() > 0 ? parts.Queue->row(0).File : QString();
}

void TMainFormUploadView::Post(std::function<void(TMainFormUploadView &)> work)
{
    PostToUiThread([view = weak_from_this(), work = std::move(work)] {
        if (const auto alive = view.lock())
            work(*alive);
    });
}

void TMainFormUploadView::ProgressChanged(bool phaseEnded)
{
    // One notice at a time while the counts move; every phase end gets its own.
    if (progress->MarkChanged() || phaseEnded)
        Post([phaseEnded](TMainFormUploadView &view) { view.Notice(phaseEnded); });
}

void TMainFormUploadView::ShutdownRequestCleared()
{
    Post([](TMainFormUploadView &view) {
        if (view.shutdownAction)
            view.shutdownAction->setChecked(ShutdownAfter);
    });
}

void TMainFormUploadView::Notice(bool phaseEnded)
{
    if (!attached)
        return;
    if (!redrawTimer && window) {
        // The timer lives with the window, on its thread; this view, which
        // the worker may keep longer, is reached through a weak reference.
        auto *timer = new QTimer(window);
        timer->setObjectName(QStringLiteral("TimerTransferRedraw"));
        timer->setSingleShot(true);
        timer->setInterval(RedrawIntervalMs);
        QObject::connect(timer, &QTimer::timeout, timer, [view = weak_from_this()] {
            if (const auto alive = view.lock())
                alive->RedrawTimeout();
        });
        redrawTimer = timer;
    }
    // A phase end is drawn at once; moving counts at most once per interval.
    if (phaseEnded || !redrawTimer || !redrawTimer->isActive())
        Redraw();
}

void TMainFormUploadView::RedrawTimeout()
{
    if (attached && progress->HasChanged())
        Redraw();
}

void TMainFormUploadView::Redraw()
{
    progress->TakeChanged();
    const TTransferProgress::Snapshot now = progress->Read();
    if (now.PhaseEnds != phaseEndsShown) {
        phaseEndsShown = now.PhaseEnds;
        ShowPhaseEnd(panels);
    }
    if (now.PhaseActive)
        ShowProgress(panels, now.FileSize, now.BytesSent, std::chrono::nanoseconds(now.LastEventNs - now.PhaseStartNs));
    ShowPanels();
    if (progressBar) {
        const TBarUnits bar = BarUnits(now.BarMaximum, now.BarPosition);
        if (progressBar->maximum() != bar.Maximum || progressBar->minimum() != 0)
            progressBar->setRange(0, bar.Maximum);
        progressBar->setValue(bar.Value);
    }
    // While the counts keep moving, the next drawing follows one interval later.
    if (redrawTimer && now.PhaseActive)
        redrawTimer->start();
}
