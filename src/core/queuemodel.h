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
    // its size text made again. What the queue file holds does not change.
    void settleRow(int index, QString sizeText);

    // Whether sending is switched on, as the view shows it; the window sets
    // it wherever UploadSwitch changes.
    void setSending(bool on);
    bool sending() const noexcept { return sendingOn; }

private:
    bool sendingOn = false;
    // While the removal is announced, the rows from here on still show the
    // numbers they had before it.
    int renumberFrom = -1;
};
