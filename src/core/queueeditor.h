// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QueueModel;

// What an edit of several queue rows did.
struct QueueEdit
{
    // Files removed or moved.
    int Changed = 0;
    // The first row (0-based) a file was removed from or moved out of.
    int FirstChanged = -1;
    // Rows of the edit left where they were because their files are in
    // transfer.
    int BusyLeft = 0;
    // Nothing changed, and only the files in transfer stood in the way: the
    // busy warning has been shown.
    bool Refused = false;
};

// The editing rules of the queue: removing rows, moving files and emptying
// the queue, with the rows in transfer protected while UploadSwitch is on.
// The edits of several rows take them 0-based, in any order, as a grid's
// selection gives them; the busy rows among them stay where they are, and
// the other files move among the rows that are not busy, so a busy row
// never changes its place. Runs on the user-interface thread.
class QueueEditor
{
public:
    explicit QueueEditor(QueueModel &queue) noexcept : queue(queue) {}

    // Removes row `row` (numbered from 1) of a queue of `queueCount` files;
    // row 1 only when topRowAllowed, otherwise the busy warning is shown and
    // nothing changes. A row past the last file is left alone. The caller
    // holds QueueLock. True when a row was removed.
    bool RemoveQueueRow(int row, int queueCount, bool topRowAllowed);

    // The rows (0-based, ascending) whose files are in transfer: row 1 while
    // sending is switched on, whether or not its file is going out yet, and
    // every row whose file has been claimed.
    std::vector<int> BusyRows() const;
    // The files a worker sending several at once has taken from the queue:
    // their rows stay busy wherever they stand, also with sending switched
    // off, until the worker lets them go (an empty list).
    void SetClaimedFiles(QStringList paths) { claimed = std::move(paths); }

    // Removes the files of the rows that are not busy. When the rows are all
    // busy, the busy warning is shown (with QueueLock held) instead.
    QueueEdit RemoveRows(std::vector<int> rows);
    // Moves each file by one place, as far as the edge of the queue or a
    // file of the rows that cannot move lets it; rows that lie together
    // move together. When nothing moves but would without the busy rows,
    // the busy warning is shown.
    QueueEdit MoveRowsUp(std::vector<int> rows);
    QueueEdit MoveRowsDown(std::vector<int> rows);
    // Moves the files, in the queue's order, to stand before the row that
    // is now `destination` (count() and beyond: the end); never above a
    // busy row that stood above them. Asks nothing; warns only when the
    // rows are all busy.
    QueueEdit MoveRowsTo(std::vector<int> rows, int destination);

    // The worker has broken off the file of row `row` (0-based), which goes
    // to the end of the queue, busy or not. True when it moved.
    bool RequeueRow(int row);

    // Switches the transfer off and removes every row; asks nothing.
    void ClearQueue();

    // "S přenášeným souborem nelze manipulovat."
    static void WarnBusyFile();

private:
    enum class Step { Up, Down };
    // The rows given that hold files, ascending and each once.
    std::vector<int> validRows(std::vector<int> rows) const;
    QueueEdit moveByOne(std::vector<int> rows, Step step);
    // Puts the files into the order (old row of each position) from the
    // first row that changes to the last one.
    void applyOrder(const std::vector<int> &order);

    QueueModel &queue;
    QStringList claimed;
};
