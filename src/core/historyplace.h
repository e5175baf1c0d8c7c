// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"

#include <cstdint>

// Where a history row lies in the history file: a rewrite puts a new file
// in place, so an offset means something only together with its file.
// Plain values, for any thread.
struct HistoryFilePlace
{
    uint64_t Device = 0;
    uint64_t Inode = 0; // 0: no file
    int64_t Offset = 0; // where the row's line begins; for a whole file, its size

    bool sameFile(const HistoryFilePlace &other) const noexcept
    {
        return Inode != 0 && Device == other.Device && Inode == other.Inode;
    }
};

// A history row, and where it was stored; a place without a file for a row
// that is still to be stored.
struct PlacedHistoryRow
{
    THistoryRow Row;
    HistoryFilePlace Place;
};
