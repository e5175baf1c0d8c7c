// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/transferdisplay.h"

#include "core/definitions.h"
#include "upload/transferprogress.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

int TransferDisplay::redrawInterval()
{
    const int32_t cap = MaxBaud;
    if (cap <= 0)
        return RedrawIntervalMs;
    return cap <= SlowCapBaud ? SlowCappedRedrawIntervalMs : CappedRedrawIntervalMs;
}

TransferDisplay::TransferDisplay(std::shared_ptr<TransferProgress> counts, QObject *parent)
    : QObject(parent), progress(std::move(counts)), redrawTimer(new QTimer(this))
{
    redrawTimer->setObjectName(QStringLiteral("TimerTransferRedraw"));
    redrawTimer->setSingleShot(true);
    connect(redrawTimer, &QTimer::timeout, this, &TransferDisplay::redrawTimeout);
}

TransferDisplay::~TransferDisplay() = default;

void TransferDisplay::stop()
{
    stopped = true;
    redrawTimer->stop();
}

void TransferDisplay::showPanels()
{
    std::array<QString, 4> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = PanelText(panels, int(i));
    Q_EMIT panelsShown(texts, WaitText(panels), panels.WaitShown != StatusPanelState::Wait::Answer);
}

void TransferDisplay::showConnected(bool connected)
{
    panels.Connected = connected;
    showPanels();
}

void TransferDisplay::resetStatusTexts()
{
    // A phase end that has not been drawn yet is over by now.
    phaseEndsShown = progress->Read().PhaseEnds;
    ShowIdle(panels);
    showPanels();
    Q_EMIT transferShown(TransferFrame{});
}

void TransferDisplay::retryWaitShown(int secondsLeft, int retry, int retries, bool unreached)
{
    panels.WaitShown = StatusPanelState::Wait::Retry;
    panels.RetrySeconds = secondsLeft;
    panels.Retry = retry;
    panels.Retries = retries;
    panels.RetryUnreached = unreached;
    showPanels();
}

void TransferDisplay::outageWaitShown(int secondsLeft, int64_t nextTryMs)
{
    panels.WaitShown = StatusPanelState::Wait::Outage;
    panels.RetrySeconds = secondsLeft;
    panels.NextTryMs = nextTryMs;
    showPanels();
}

void TransferDisplay::networkWaitShown()
{
    panels.WaitShown = StatusPanelState::Wait::Network;
    showPanels();
}

void TransferDisplay::answerWaitShown()
{
    panels.WaitShown = StatusPanelState::Wait::Answer;
    showPanels();
}

void TransferDisplay::resultPageWaitShown(int secondsLeft)
{
    panels.WaitShown = StatusPanelState::Wait::ResultPage;
    panels.RetrySeconds = secondsLeft;
    showPanels();
}

void TransferDisplay::waitEnded()
{
    panels.WaitShown = StatusPanelState::Wait::None;
    showPanels();
}

void TransferDisplay::countsChanged(bool phaseEnded)
{
    if (stopped)
        return;
    // A phase end is drawn at once; moving counts at most once per interval.
    if (phaseEnded || !redrawTimer->isActive())
        redraw();
}

void TransferDisplay::redrawTimeout()
{
    if (!stopped && progress->HasChanged())
        redraw();
}

void TransferDisplay::redraw()
{
    progress->TakeChanged();
    const TransferProgress::Snapshot now = progress->Read();
    if (now.PhaseEnds != phaseEndsShown) {
        phaseEndsShown = now.PhaseEnds;
        ShowPhaseEnd(panels);
    }
    if (now.PhaseActive)
        ShowProgress(panels, now.FileSize, now.BytesSent, std::chrono::nanoseconds(now.LastEventNs - now.PhaseStartNs));
    showPanels();
    TransferFrame frame;
    frame.Bar = ToBarUnits(now.BarMaximum, now.BarPosition);
    const bool fileShown = now.PhaseActive && now.FileSize > 0;
    if (fileShown) {
        frame.SentOfFirst = uint64_t(std::clamp<int64_t>(now.BytesSent, 0, now.FileSize));
        if (panels.SpeedKiB)
            frame.BytesPerSecond = *panels.SpeedKiB * 1024.0;
        // The share of the file, while its body goes out.
        frame.Share = double(now.BytesSent) / double(now.FileSize);
    }
    Q_EMIT transferShown(frame);
    // While the counts keep moving, the next drawing follows one interval later.
    if (now.PhaseActive)
        redrawTimer->start(redrawInterval());
}
