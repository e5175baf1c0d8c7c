// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QAbstractItemView;
class QMenu;

// A grid's popup menu, where each way of asking for it expects it: a right
// click opens it at the pointer (the grid has chosen the row by then), the
// Menu key and Shift+F10 at the grid's current row, or at its top where it
// has none. User-interface thread only.
class GridContextMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridContextMenu)

public:
    GridContextMenu(QAbstractItemView &grid, QMenu &menu);

    // Opens the menu as the keyboard does.
    void openAtCurrentRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView &grid;
    QMenu &menu;
};
