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

    explicit QueueModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Removes the file at the 0-based index; the numbers stay with the positions.
    void removeAt(int index);
    // Exchanges the files of two rows.
    void swap(int first, int second);
};
