// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/transferdisplay.h"

#include "core/definitions.h"
#include "upload/transferprogress.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

// Turns upload counts and waits into status panel texts and transfer frames, both sent out as
// signals. While no lane is known, counts are read from the shared TransferProgress; once
// laneCountsChanged has added a lane, the sums come from the lanes until laneEnded removes the
// last one. The panel state is kept between calls, so each method changes its own part and sends
// the panels anew. A single-shot timer limits the drawing: while it runs, count changes wait for
// its timeout, except at a phase end.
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
    // The flag is needed besides stopping the timer, because a later count report would draw and
    // start the timer again.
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
    // One lane's file is over, the others still go.
    if (!lanes.empty()) {
        redrawLanes();
        return;
    }
    ShowIdle(panels);
    showPanels();
    Q_EMIT transferShown(TransferFrame{});
}

// With several lanes counting down, the one that ends first is shown.
bool TransferDisplay::countdownNearer(int secondsLeft) const
{
    // With 5 seconds shown, another lane's 8 is dropped, while 5 or 4 passes, so the shown lane's
    // own countdown goes on.
    return lanes.size() > 1
           && (panels.WaitShown == StatusPanelState::Wait::Retry || panels.WaitShown == StatusPanelState::Wait::ResultPage)
           && panels.RetrySeconds < secondsLeft;
}

void TransferDisplay::retryWaitShown(int secondsLeft, int retry, int retries, bool unreached)
{
    if (countdownNearer(secondsLeft))
        return;
    panels.WaitShown = StatusPanelState::Wait::Retry;
    panels.RetrySeconds = secondsLeft;
    panels.Retry = retry;
    panels.Retries = retries;
    panels.RetryUnreached = unreached;
    showPanels();
}

void TransferDisplay::outageWaitShown(int secondsLeft, int64_t nextTryMs)
{
    // An outage is not weighed against a countdown already shown; it replaces it.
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
    if (countdownNearer(secondsLeft))
        return;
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
    // With several lanes the sums are drawn from the lanes' own counts.
    if (stopped || !lanes.empty())
        return;
    // A phase end is drawn at once; moving counts at most once per interval.
    if (phaseEnded || !redrawTimer->isActive())
        redraw();
}

void TransferDisplay::redrawTimeout()
{
    if (stopped)
        return;
    // When nothing has changed the timer is not started again, so the next change is drawn at
    // once.
    if (!lanes.empty()) {
        if (lanesChanged)
            redrawLanes();
    } else if (progress->HasChanged())
        redraw();
}

void TransferDisplay::laneCountsChanged(const QString &path, const TransferProgress::Snapshot &now, bool phaseEnded)
{
    if (stopped)
        return;
    // The first lane opens a new sum; the bytes of lanes that end later stay in it while others go
    // on.
    if (lanes.empty()) {
        lanesBytes = 0;
        lanesStartNs = now.PhaseStartNs;
        lanesLastNs = now.LastEventNs;
    }
    LaneShown &lane = lanes[path];
    // A new phase counts from nothing again.
    const int64_t before = lane.PhaseStartNs == now.PhaseStartNs ? lane.BytesSent : 0;
    // A lane going from 300 to 500 bytes within a phase adds 200; a new phase that reports 50 adds
    // 50. A count that went back adds nothing, which keeps the unsigned sum from wrapping.
    if (now.BytesSent > before)
        lanesBytes += uint64_t(now.BytesSent - before);
    lane = LaneShown{now.FileSize, now.BytesSent, now.PhaseStartNs, now.PhaseActive};
    // The time runs from the earliest phase start to the latest event: lanes busy from 0 to 4 s
    // and from 1 to 5 s give 5 s, not 8.
    lanesStartNs = std::min(lanesStartNs, now.PhaseStartNs);
    lanesLastNs = std::max(lanesLastNs, now.LastEventNs);
    lanesChanged = true;
    if (phaseEnded || !redrawTimer->isActive())
        redrawLanes();
}

void TransferDisplay::laneEnded(const QString &path)
{
    // The lane is removed even after stop(); a path that is not known changes nothing.
    if (lanes.erase(path) == 0 || stopped)
        return;
    if (!lanes.empty()) {
        redrawLanes();
        return;
    }
    redrawTimer->stop();
    resetStatusTexts();
}

void TransferDisplay::redrawLanes()
{
    lanesChanged = false;
    int64_t size = 0;
    int64_t sent = 0;
    for (const auto &[path, lane] : lanes)
        if (lane.Active && lane.FileSize > 0) {
            // Clamping each lane to its file's size keeps the sum sent within the sum of sizes.
            size += lane.FileSize;
            sent += std::clamp<int64_t>(lane.BytesSent, 0, lane.FileSize);
        }
    TransferFrame frame;
    if (size == 0)
        ShowPhaseEnd(panels);
    else {
        // The speed over all the lanes' bytes; the rest of the busy files at that speed.
        const auto moved = int64_t(lanesBytes);
        // With 900 bytes moved, 600 of them from ended lanes, and 300 of 1000 sent in the busy
        // ones, the total is 900 + 700 = 1600, which leaves 700 to go.
        ShowProgress(panels, moved + (size - sent), moved, std::chrono::nanoseconds(lanesLastNs - lanesStartNs));
        // The percentage covers the busy files alone, rounded down: 300 of 1000 gives 30, not the
        // 56 of 900 in 1600.
        if (sent > 0)
            panels.SharePercent = uint64_t(sent * 100 / size);
        else
            panels.SharePercent.reset();
        frame.Bar = ToBarUnits(size, sent);
        frame.SentOfFirst = uint64_t(sent);
        if (panels.SpeedKiB)
            frame.BytesPerSecond = *panels.SpeedKiB * 1024.0;
        frame.Share = double(sent) / double(size);
    }
    showPanels();
    Q_EMIT transferShown(frame);
    if (size > 0)
        redrawTimer->start(redrawInterval());
}

void TransferDisplay::redraw()
{
    // The change mark is taken before the counts are read: a change landing in between marks them
    // again and is drawn at the timeout, where the reverse order could lose it.
    progress->TakeChanged();
    const TransferProgress::Snapshot now = progress->Read();
    // Comparing the counter also catches a phase that ended while the next one has already begun;
    // the end is applied first, then the new phase's progress.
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
