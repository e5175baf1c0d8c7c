// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/gridcontextmenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

GridContextMenu::GridContextMenu(QAbstractItemView &view, QMenu &popup) : QObject(&view), grid(view), menu(popup)
{
    // The grid's own handling would open nothing: its popup is this one.
    grid.setContextMenuPolicy(Qt::DefaultContextMenu);
    grid.installEventFilter(this);
    grid.viewport()->installEventFilter(this);
    // Other desktops' key for the popup; X11 and Wayland bring only the Menu key.
    new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &grid, this, &GridContextMenu::openAtCurrentRow,
                  Qt::WidgetShortcut);
}

void GridContextMenu::openAtCurrentRow()
{
    const QModelIndex current = grid.currentIndex();
    QPoint at(0, 0);
    if (current.isValid()) {
        grid.scrollTo(current);
        // Below the row, at the start of the cell that has the focus.
        const QRect cell = grid.visualRect(current);
        at = QPoint(std::max(0, cell.left()), cell.bottom());
    }
    menu.popup(grid.viewport()->mapToGlobal(at));
}

bool GridContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu || (watched != &grid && watched != grid.viewport()))
        return QObject::eventFilter(watched, event);
    auto *asked = static_cast<QContextMenuEvent *>(event);
    if (asked->reason() == QContextMenuEvent::Mouse)
        menu.popup(asked->globalPos());
    else
        openAtCurrentRow();
    return true;
}
