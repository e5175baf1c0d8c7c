// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QueueModel;

// The editing rules of the queue: removing a row, moving a file by one place
// and emptying the queue, with the row in transfer protected while
// UploadSwitch is on. Rows are numbered from 1, as the user sees them. Runs
// on the user-interface thread.
class QueueEditor
{
public:
    explicit QueueEditor(QueueModel &queue) noexcept : queue(queue) {}

    // Removes row `row` of a queue of `queueCount` files; row 1 only when
    // topRowAllowed, otherwise the busy warning is shown and nothing changes.
    // A row past the last file is left alone. The caller holds QueueLock.
    // True when a row was removed.
    bool RemoveQueueRow(int row, int queueCount, bool topRowAllowed);

    // Move the file of the given row by one place. They return the row the
    // file now stands in, or 0 when nothing moved (the edge of the queue, or
    // the row in transfer, which is refused with the busy warning).
    int MoveRowUp(int row);
    int MoveRowDown(int row);

    // Switches the transfer off and removes every row; asks nothing.
    void ClearQueue();

    // "S přenášeným souborem nelze manipulovat."
    static void WarnBusyFile();

private:
    QueueModel &queue;
};
