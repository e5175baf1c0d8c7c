// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/gridpage.h"

#include <QStringList>

#include <vector>

class FileDropTarget;
class QueueModel;
class QueueTotalsLine;

// The queue's page: its grid over the queue (GridFiles), the line of its
// totals under it, and the files dropped on the grid. User-interface thread
// only.
class QueuePage : public GridPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueuePage)

public:
    QueuePage(QueueModel &queue, QMenu *popup, QWidget *parent);

    QueueTotalsLine *totals() const noexcept { return totalsLine; }
    // The grid's current row, numbered from 1; 1 when there is none.
    int currentRow() const;
    // The rows selected, 0-based.
    std::vector<int> selectedRows() const;
    // Makes the row (numbered from 1) the current one.
    void selectRow(int row);
    // The grid takes dropped files from now on.
    void takeDrops();
    void retranslate();

Q_SIGNALS:
    // Local files were dropped on the grid; announced from the event loop.
    void filesDropped(const QStringList &paths);
    // Ctrl+C in the grid.
    void copyRequested();

protected:
    void fitColumnsNow() override;

private:
    QueueModel &queue;
    QueueTotalsLine *totalsLine = nullptr;
    FileDropTarget *drops = nullptr;
};
