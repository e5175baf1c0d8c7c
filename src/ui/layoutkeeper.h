// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "storage/windowlayout.h"

#include <memory>
#include <optional>

class HistoryPage;
class QMainWindow;
class QTabWidget;
class QueuePage;

// The main window's layout kept from one run to the next: its size and
// place within the screens of this start, the page shown, the widths the
// user dragged and the history's sort. User-interface thread only.
class LayoutKeeper
{
public:
    LayoutKeeper(QMainWindow &window, QTabWidget &pages, QueuePage &queue, HistoryPage &history);
    ~LayoutKeeper();
    LayoutKeeper(const LayoutKeeper &) = delete;
    LayoutKeeper &operator=(const LayoutKeeper &) = delete;

    // The layout of the last run, within the screens there are now.
    void restore(const WindowLayout &layout);
    // The layout now.
    WindowLayout current() const;
    // The layout to store at the close: none while it is the one the file
    // holds (or, for what the file does not hold, the one the window took
    // by itself at the start).
    std::optional<WindowLayout> toStore() const;
    // The window was made to fit its screen as it was shown: its own
    // opening size, so changed, is still no change of the user's.
    void fittedToScreen();

private:
    QMainWindow &window;
    QTabWidget &pages;
    QueuePage &queue;
    HistoryPage &history;
    // What the file held, completed by what the window took at the start.
    std::unique_ptr<WindowLayout> atStart;
    // Whether the file held the size the window opened at.
    bool sizeFromFile = false;
};
