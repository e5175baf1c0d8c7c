// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/layoutkeeper.h"

#include "core/historymodel.h"
#include "ui/historypage.h"
#include "ui/queuepage.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QWindow>

#include <algorithm>

namespace {

// Wayland lets no program place its own windows.
bool placesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

LayoutKeeper::LayoutKeeper(QMainWindow &w, QTabWidget &p, QueuePage &q, HistoryPage &h)
    : window(w), pages(p), queue(q), history(h)
{
}

LayoutKeeper::~LayoutKeeper() = default;

void LayoutKeeper::restore(const WindowLayout &layout)
{
    // The screen that holds the stored place, else the primary one: a
    // screen that is gone, or a smaller one, never leaves the window out
    // of reach.
    QScreen *screen = nullptr;
    if (layout.Position && placesWindows())
        screen = QGuiApplication::screenAt(QRect(*layout.Position, layout.Size.value_or(window.size())).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && (layout.Size || layout.Position)) {
        // The frame too stays within the screen, where the platform can
        // tell its size before the window is shown (a maximised one has
        // the platform's frame of its own).
        if (!layout.Maximized)
            (void)window.winId();
        const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
        const QRect area = screen->availableGeometry().marginsRemoved(frame);
        const QSize wanted = layout.Size.value_or(window.size()).expandedTo(window.minimumSize());
        const QSize fitting = wanted.boundedTo(area.size()).expandedTo(window.minimumSize());
        if (layout.Position && placesWindows()) {
            auto within = [](int at, int first, int extent, int length) {
                return std::clamp(at, first, std::max(first, first + extent - length));
            };
            window.setGeometry(QRect(QPoint(within(layout.Position->x(), area.left(), area.width(), fitting.width()),
                                     within(layout.Position->y(), area.top(), area.height(), fitting.height())),
                              fitting));
        } else {
            window.resize(fitting);
        }
    }
    if (layout.Maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);

    pages.setCurrentWidget(layout.PageShown == WindowLayout::Page::History ? static_cast<QWidget *>(&history)
                                                                          : static_cast<QWidget *>(&queue));

    // Widths the user dragged are his again; they count as dragged.
    queue.setColumnWidths(layout.QueueColumns);
    history.setColumnWidths(layout.HistoryColumns);

    if (layout.HistorySortColumn >= 0 && layout.HistorySortColumn < HistoryModel::ColumnCount)
        history.sortBy(layout.HistorySortColumn, layout.HistorySortDescending);

    // A size or place the file holds counts as it stands there, even where
    // this screen made the window smaller or moved it. Without a stored
    // place the platform chooses one as the window is shown; that is no
    // change of the user's.
    WindowLayout start = current();
    sizeFromFile = layout.Size && !layout.Maximized;
    if (sizeFromFile)
        start.Size = layout.Size;
    start.Position = placesWindows() && !layout.Maximized ? layout.Position : std::nullopt;
    atStart = std::make_unique<WindowLayout>(start);
}

WindowLayout LayoutKeeper::current() const
{
    WindowLayout layout;
    // The size and place it has when it is neither maximised nor full screen.
    const bool notNormal = window.isMaximized() || window.isFullScreen();
    const QRect normal = notNormal && window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    layout.Size = normal.size();
    if (placesWindows())
        layout.Position = normal.topLeft();
    layout.Maximized = window.isMaximized();
    layout.PageShown = pages.currentWidget() == &history ? WindowLayout::Page::History : WindowLayout::Page::Queue;
    if (queue.userSizedColumns())
        layout.QueueColumns = queue.columnWidths();
    if (history.userSizedColumns())
        layout.HistoryColumns = history.columnWidths();
    layout.HistorySortColumn = history.sortColumn();
    layout.HistorySortDescending = history.sortDescending();
    return layout;
}

void LayoutKeeper::fittedToScreen()
{
    if (atStart && !sizeFromFile && !window.isMaximized())
        atStart->Size = window.size();
}

std::optional<WindowLayout> LayoutKeeper::toStore() const
{
    const WindowLayout now = current();
    if (!atStart)
        return now;
    WindowLayout compared = now;
    if (!atStart->Position)
        compared.Position.reset();
    if (compared == *atStart)
        return std::nullopt;
    return now;
}
