// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>

class IniFile;

// How the main window looked when it was closed, as settings.ini keeps it
// for the next start: the [window] section, and the history's sort in
// [global]. Plain values; the window applies them, within the screen.
//
//   [window] width=, height=    the window's size (not maximised)
//            x=, y=             its place, where the platform lets a
//                               program place its windows
//            maximized=         1 when it was maximised
//            page=              queue or history
//            queuecolumns=      the widths of the queue's columns, when the
//            historycolumns=    user dragged them ("40,520,67"); empty: fitted
//   [global] historysort=       the history's sort: a column (time, file,
//                               url, result) and asc or desc ("file,desc");
//                               empty: the stored order
//
// Plain values: any thread; the window reads and applies them on the
// user-interface thread.
struct WindowLayout
{
    enum class Page { Queue, History };

    std::optional<QSize> Size;
    std::optional<QPoint> Position;
    bool Maximized = false;
    Page PageShown = Page::Queue;
    QList<int> QueueColumns;
    QList<int> HistoryColumns;
    int HistorySortColumn = -1; // a column of the history, -1 for the stored order
    bool HistorySortDescending = false;

    bool operator==(const WindowLayout &) const = default;
};

// What the file holds; keys that are missing or malformed are left at
// their defaults, each on its own.
WindowLayout ReadWindowLayout(const IniFile &ini);
void WriteWindowLayout(IniFile &ini, const WindowLayout &layout);
