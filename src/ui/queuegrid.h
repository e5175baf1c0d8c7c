// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>

#include <vector>

class QMimeData;

// The queue's grid (GridFiles): its selected rows are dragged to a new place
// within it, and local files dropped on it from outside, both where a line
// drawn between the rows shows (below the last row: at the end). What a
// drop does is announced from the event loop, so that a question it leads
// to never holds up the program the drag came from. User-interface thread
// only.
class QueueGrid : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueGrid)

public:
    explicit QueueGrid(QWidget *parent = nullptr);

    // Drags and drops are taken from now on.
    void takeDrops();

    // The local paths of a drag, in the order of the drag; empty when it
    // carries no local file.
    static QStringList LocalPaths(const QMimeData *data);
    // The row (0-based) that a drop at the point of the viewport goes
    // before: the upper half of a row before it, the lower half after it.
    int dropRowAt(const QPoint &at) const;
    // Where the line is drawn now: the row it stands above; -1 for none.
    int dropRowShown() const noexcept { return lineAbove; }

Q_SIGNALS:
    // Rows of the queue (0-based, ascending) dropped before `destination`.
    void rowsDropped(const std::vector<int> &rows, int destination);
    void filesDropped(const QStringList &paths, int destination);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Offer { None, Rows, Files };
    // What the drag brings that the queue takes: its own rows, local files
    // (as a copy: a source that took the drop for a move would delete its
    // files), or nothing.
    Offer offerOf(const QDropEvent *event) const;
    // Accepts or refuses the drag and shows or hides the line.
    bool follow(QDropEvent *event);
    void showLine(int row);
    // The end of a drag over the grid: no line, no scrolling.
    void endDrag();

    // The rows of the drag under way that began here.
    std::vector<QPersistentModelIndex> dragged;
    int lineAbove = -1;
    bool dropsTaken = false;
};
