// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

// Plain values: any thread.

// What the window shows and what its user has picked there, as far as the
// states of the actions depend on it.
struct ViewState
{
    bool HistoryPage = false;
    // The queue grid's current row, numbered from 1 (1 when there is none),
    // and its selected rows (0-based; none: the current row stands for them).
    int QueueRow = 1;
    std::vector<int> QueueRows;
    // The history rows (0-based, in the history's own order; -1 for the
    // empty row that stands for none) of the history grid's current row,
    // and of its selected block, or its current row where nothing is
    // selected.
    int HistoryRow = -1;
    std::vector<int> HistoryRows;
};

// Which of the window's actions can be used now. Start / Stop, finding,
// the export, About, the languages and exit are not here: they are enabled
// once the views are prepared, and stay so.
struct ActionStates
{
    bool AddFiles = false;
    bool AddFolder = false;
    bool Remove = false;
    bool ClearQueue = false;
    bool MoveUp = false;
    bool MoveDown = false;
    bool CopyUrl = false;
    bool ShowUrl = false;
    bool ClearHistory = false;
    bool SendAgain = false;
    bool Skip = false;
    bool Postpone = false;
    bool CopyPath = false;
    bool OpenFolder = false;
    bool OpenUrl = false;
    bool RemoveHistoryRows = false;
    bool ShutdownAfter = false;
    bool Settings = false;

    bool operator==(const ActionStates &) const = default;
};
