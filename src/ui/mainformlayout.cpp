// SPDX-License-Identifier: GPL-3.0-or-later

// TMainForm: the layout kept from one run to the next.

#include "ui/mainform.h"

#include "core/historymodel.h"
#include "core/historyview.h"
#include "storage/windowlayout.h"

#include <QGuiApplication>
#include <QHeaderView>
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

QList<int> columnWidths(const QTableView *grid)
{
    QList<int> widths;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        widths << grid->columnWidth(column);
    return widths;
}

} // namespace

void TMainForm::RestoreLayout(const WindowLayout &layout)
{
    // The screen that holds the stored place, else the primary one: a
    // screen that is gone, or a smaller one, never leaves the window out
    // of reach.
    QScreen *screen = nullptr;
    if (layout.Position && placesWindows())
        screen = QGuiApplication::screenAt(QRect(*layout.Position, layout.Size.value_or(size())).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && (layout.Size || layout.Position)) {
        // The frame too stays within the screen, where the platform can
        // tell its size before the window is shown (a maximised one has
        // the platform's frame of its own).
        if (!layout.Maximized)
            create();
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        const QRect area = screen->availableGeometry().marginsRemoved(frame);
        const QSize wanted = layout.Size.value_or(size()).expandedTo(minimumSize());
        const QSize fitting = wanted.boundedTo(area.size()).expandedTo(minimumSize());
        if (layout.Position && placesWindows()) {
            auto within = [](int at, int first, int extent, int length) {
                return std::clamp(at, first, std::max(first, first + extent - length));
            };
            setGeometry(QRect(QPoint(within(layout.Position->x(), area.left(), area.width(), fitting.width()),
                                     within(layout.Position->y(), area.top(), area.height(), fitting.height())),
                              fitting));
        } else {
            resize(fitting);
        }
    }
    if (layout.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    MainPageControl->setCurrentWidget(layout.PageShown == WindowLayout::Page::History ? TabSheetLog : TabSheetFront);

    // Widths the user dragged are his again; they count as dragged.
    const std::pair<QTableView *, const QList<int> *> grids[] = {{GridFiles, &layout.QueueColumns},
                                                                 {GridHistory, &layout.HistoryColumns}};
    for (const auto &[grid, widths] : grids)
        if (widths->size() == grid->model()->columnCount())
            for (int column = 0; column < widths->size(); ++column)
                grid->setColumnWidth(column, widths->at(column));

    if (layout.HistorySortColumn >= 0 && layout.HistorySortColumn < HistoryModel::ColumnCount)
        GridHistory->horizontalHeader()->setSortIndicator(
            layout.HistorySortColumn, layout.HistorySortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);

    // A size or place the file holds counts as it stands there, even where
    // this screen made the window smaller or moved it. Without a stored
    // place the platform chooses one as the window is shown; that is no
    // change of the user's.
    WindowLayout start = CurrentLayout();
    sizeFromFile = layout.Size && !layout.Maximized;
    if (sizeFromFile)
        start.Size = layout.Size;
    start.Position = placesWindows() && !layout.Maximized ? layout.Position : std::nullopt;
    layoutAtStart = std::make_unique<WindowLayout>(start);
}

void TMainForm::fittedToScreen()
{
    // What the screen made of the window's own opening size, as it was
    // shown and framed, is no change of the user's.
    if (layoutAtStart && !sizeFromFile && !isMaximized())
        layoutAtStart->Size = size();
}

WindowLayout TMainForm::CurrentLayout() const
{
    WindowLayout layout;
    // The size and place it has when it is neither maximised nor full screen.
    const bool notNormal = isMaximized() || isFullScreen();
    const QRect normal = notNormal && normalGeometry().isValid() ? normalGeometry() : geometry();
    layout.Size = normal.size();
    if (placesWindows())
        layout.Position = normal.topLeft();
    layout.Maximized = isMaximized();
    layout.PageShown =
        MainPageControl->currentWidget() == TabSheetLog ? WindowLayout::Page::History : WindowLayout::Page::Queue;
    // The last column as the user (or the file) left it, not as wide as it
    // stretches in this window.
    for (QTableView *grid : {GridFiles, GridHistory}) {
        if (!userSizedColumns(grid))
            continue;
        QList<int> widths = columnWidths(grid);
        if (lastColumnWidth(grid) > 0 && !widths.isEmpty())
            widths.last() = lastColumnWidth(grid);
        (grid == GridFiles ? layout.QueueColumns : layout.HistoryColumns) = widths;
    }
    layout.HistorySortColumn = historyView->sortColumn();
    layout.HistorySortDescending = historyView->sortOrder() == Qt::DescendingOrder;
    return layout;
}

std::optional<WindowLayout> TMainForm::LayoutToStore() const
{
    const WindowLayout now = CurrentLayout();
    if (!layoutAtStart)
        return now;
    WindowLayout compared = now;
    if (!layoutAtStart->Position)
        compared.Position.reset();
    if (compared == *layoutAtStart)
        return std::nullopt;
    return now;
}
