// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"

#include <QString>

#include <functional>
#include <thread>
#include <deque>

// Reads the stored history on a thread of its own, so that a long one never
// holds up the window. The rows are taken once, on the thread that started
// the reading.
class HistoryReader
{
public:
    // Starts reading the first `upTo` bytes at once; `read` is called on the
    // reading thread when the rows are ready.
    HistoryReader(const QString &path, qint64 upTo, std::function<void()> read);
    // Waits for the reading to end.
    ~HistoryReader();
    HistoryReader(const HistoryReader &) = delete;
    HistoryReader &operator=(const HistoryReader &) = delete;

    // Waits for the reading to end; the rows, and false without a readable file.
    bool take(std::deque<THistoryRow> &rows);

private:
    std::deque<THistoryRow> rows;
    bool readable = false;
    std::jthread reading;
};
