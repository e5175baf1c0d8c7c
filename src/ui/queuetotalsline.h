// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

#include <cstdint>
#include <optional>

class QueueModel;
class RepaintHold;

// The line under the queue grid: how many files the queue holds and their
// size, and while sending is on, the time the whole queue still takes at the
// speed of the transfer. It follows the queue's running totals and the
// progress the window draws, so no change walks the queue. User-interface
// thread only.
class QueueTotalsLine : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueTotalsLine)

public:
    QueueTotalsLine(QueueModel &queue, QWidget *parent);

    // The latest drawing of the transfer: the bytes of the file in transfer
    // that are out, and the speed measured, if one has been by now; without
    // one the last speed measured while sending was on still holds. The
    // hold, if any, is told before the text changes, and only then.
    void showTransfer(uint64_t sentOfFirst, std::optional<double> bytesPerSecond, RepaintHold *hold = nullptr);

    // The text again, in the language in force.
    void refresh(RepaintHold *hold = nullptr);

private:
    QueueModel &queue;
    uint64_t sent = 0;
    std::optional<double> speed;
};
