// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/queueeditor.h"

#include "core/definitions.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"

void QueueEditor::WarnBusyFile()
{
    Prompt().ShowWarning(Tr("S přenášeným souborem nelze manipulovat."));
}

bool QueueEditor::RemoveQueueRow(int row, int queueCount, bool topRowAllowed)
{
    if (row < 1 || row > queueCount)
        return false;
    if (row == 1 && !topRowAllowed) {
        // Shown with QueueLock held: the worker's own removal of a sent row
        // can run inside the box and takes the lock again on this thread.
        WarnBusyFile();
        return false;
    }
    // The files below move up; numbers stay with positions, and the last
    // file leaves the one empty row behind.
    queue.removeAt(row - 1);
    return true;
}

int QueueEditor::MoveRowDown(int row)
{
    if (row < 1 || row >= queue.rowCount())
        return 0;
    if (row == 1 && UploadSwitch) {
        WarnBusyFile();
        return 0;
    }
    LockHold hold(QueueLock);
    queue.swap(row - 1, row);
    return row + 1;
}

int QueueEditor::MoveRowUp(int row)
{
    if (row <= 1 || row > queue.rowCount())
        return 0;
    if (row == 2 && UploadSwitch) {
        // Moving it up would move the file in transfer down.
        WarnBusyFile();
        return 0;
    }
    LockHold hold(QueueLock);
    queue.swap(row - 1, row - 2);
    return row - 1;
}

void QueueEditor::ClearQueue()
{
    UploadSwitch = false;
    queue.setSending(false);
    // One removal of every row at once: row 1 again and again would make the
    // views shift the rest each time.
    LockHold hold(QueueLock);
    queue.clear();
}
