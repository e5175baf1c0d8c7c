// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "core/rowtablemodel.h"

// The queue: the rows the upload worker sends, top first. The number column
// is the row's position; QueueCount follows the rows. Changes run on the
// user-interface thread with QueueLock held.
class QueueModel : public RowTable<TQueueRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueModel)

public:
    enum Column { ColumnNumber, ColumnFile, ColumnSize, ColumnCount };
    enum Role {
        // True for every cell of row 1 while sending is on: the file being
        // sent, or the next one to go (the empty row too).
        SendingRole = Qt::UserRole + 1,
    };

    explicit QueueModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Removes the file at the 0-based index. The rows below move up as they
    // are and are renumbered after, so their number cells change with a
    // dataChanged of their own.
    void removeAt(int index);
    // Exchanges the files of two rows.
    void swap(int first, int second);
    // The row waited for the service's size limit and may be sent now, with
    // its size looked up again. What the queue file holds does not change.
    void settleRow(int index, uint64_t size);

    // A removal is under way: its signals are out, the rows not settled yet.
    bool removing() const noexcept { return removingRow; }

    // Whether sending is switched on, as the view shows it; the window sets
    // it wherever UploadSwitch changes.
    void setSending(bool on);
    bool sending() const noexcept { return sendingOn; }

    // The bytes of every file held (the sizes the rows were added with), a
    // running total kept by each change: reading it costs nothing, at any
    // length. count() is the number of files.
    uint64_t totalBytes() const noexcept { return bytes; }

Q_SIGNALS:
    // After every change of count() or totalBytes(): files added, removed,
    // the queue cleared. Moving a file changes neither.
    void totalsChanged();
    void sendingChanged(bool on);

protected:
    void rowsAppended(int first) override;
    void rowsCleared() override;

private:
    bool sendingOn = false;
    uint64_t bytes = 0;
    // While the removal is announced, the rows from here on still show the
    // numbers they had before it.
    int renumberFrom = -1;
    bool removingRow = false;
};
