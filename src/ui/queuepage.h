// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/gridpage.h"

#include <QStringList>

#include <vector>

class QueueGrid;
class QueueModel;
class QueueTotalsLine;

// The queue's page: its grid over the queue (GridFiles), the line of its
// totals under it, the rows dragged within the grid and the files dropped
// on it. User-interface thread only.
class QueuePage : public GridPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueuePage)

public:
    QueuePage(QueueModel &queue, QMenu *popup, QWidget *parent);

    QueueTotalsLine *totals() const noexcept { return totalsLine; }
    // The grid's current row, numbered from 1; 1 when there is none.
    int currentRow() const;
    // The rows selected, 0-based and ascending; the current row where none is.
    std::vector<int> selectedRows() const;
    // Makes the row (0-based) the current one, picked alone.
    void pickRow(int row);
    // The grid takes dropped files, and its rows are dragged, from now on.
    void takeDrops();
    void retranslate();

Q_SIGNALS:
    // Local files were dropped on the grid, to stand before the row
    // `destination` (0-based); announced from the event loop.
    void filesDropped(const QStringList &paths, int destination);
    // The grid's rows (0-based) were dragged before the row `destination`.
    void rowsDropped(const std::vector<int> &rows, int destination);
    // Ctrl+C in the grid.
    void copyRequested();
    // A double click on a row of a file (0-based).
    void rowOpened(int row);

protected:
    void fitColumnsNow() override;

private:
    QueueModel &queue;
    QueueGrid *files = nullptr;
    QueueTotalsLine *totalsLine = nullptr;
};
