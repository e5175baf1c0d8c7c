// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/transferprogress.h"
#include "upload/transferstatus.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class QTimer;

// One drawing of the transfer: the progress bar, the part of the file in
// transfer that the queue's totals count as sent, and the speed and share
// measured so far. Plain values: any thread.
struct TransferFrame
{
    std::optional<BarUnits> Bar;            // none: the bar stays as it is
    uint64_t SentOfFirst = 0;               // 0 between files
    std::optional<double> BytesPerSecond;   // once measured
    std::optional<double> Share;            // 0..1, while a file's body goes out
};

// What the status bar and the progress bar show of the worker's transfer:
// the four panels, the wait beside them, and the drawings of the transfer,
// made from the worker's notices and its counts. While the counts move a
// drawing comes at most once per redraw interval, a phase end at once.
// User-interface thread only.
class TransferDisplay : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferDisplay)

public:
    // How often, at most, the transfer is drawn while it moves; less often
    // under a speed cap, where it moves slowly anyway, and still less under
    // a low one (up to SlowCapBaud), where each drawing would cost more than
    // the sending.
    static constexpr int RedrawIntervalMs = 50;
    static constexpr int CappedRedrawIntervalMs = 250;
    static constexpr int SlowCappedRedrawIntervalMs = 500;
    static constexpr int32_t SlowCapBaud = 2048; // 256 KiB/s
    static int redrawInterval();

    TransferDisplay(std::shared_ptr<TransferProgress> progress, QObject *parent);
    ~TransferDisplay() override;

    // The worker's notices.
    void showConnected(bool connected);
    void resetStatusTexts();
    // The counts have changed; phaseEnded when a phase has just ended.
    void countsChanged(bool phaseEnded);
    void retryWaitShown(int secondsLeft, int retry, int retries, bool unreached);
    // The service cannot be reached: the next try's moment, milliseconds since the epoch.
    void outageWaitShown(int secondsLeft, int64_t nextTryMs);
    void networkWaitShown();
    // The service has the whole file; its answer is awaited.
    void answerWaitShown();
    void resultPageWaitShown(int secondsLeft);
    void waitEnded();
    // Several uploads at once: the counts of the lane sending the file, and
    // the lane done with it. While any lane is busy the panels, the bar and
    // the drawings show the sums of the busy files.
    void laneCountsChanged(const QString &path, const TransferProgress::Snapshot &now, bool phaseEnded);
    void laneEnded(const QString &path);

    // The panels again, in the language now in force.
    void showPanels();
    // No drawing follows any more.
    void stop();

    const StatusPanelState &state() const noexcept { return panels; }

Q_SIGNALS:
    // The panels' texts and what the worker waits for (empty when nothing);
    // beside: whether the wait goes beside the panels (the service's answer
    // stands in panel 0 instead).
    void panelsShown(const std::array<QString, 4> &texts, const QString &wait, bool beside);
    void transferShown(const TransferFrame &frame);

private:
    void redraw();
    void redrawTimeout();
    void redrawLanes();
    bool countdownNearer(int secondsLeft) const;

    struct LaneShown
    {
        int64_t FileSize = 0;
        int64_t BytesSent = 0;
        int64_t PhaseStartNs = 0;
        bool Active = false;
    };

    const std::shared_ptr<TransferProgress> progress;
    StatusPanelState panels;
    uint64_t phaseEndsShown = 0;
    QTimer *redrawTimer = nullptr;
    bool stopped = false;
    std::map<QString, LaneShown> lanes;
    // The speed of several lanes is measured over all their bytes since the
    // first of them began, as they start and end at different moments.
    uint64_t lanesBytes = 0;
    int64_t lanesStartNs = 0;
    int64_t lanesLastNs = 0;
    bool lanesChanged = false;
};
