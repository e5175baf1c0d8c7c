#pragma once

#include "core/definitions.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>
#include <vector>

// The queue: the rows the upload worker sends, top first. It always shows at
// least one row (an empty one when the queue is empty); the number column is
// the row's position. Every change keeps QueueCount equal to the number of
// rows. Changes run on the user-interface thread with QueueLock held.
class TQueueModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQueueModel)

public:
    enum Column { ColumnNumber, ColumnFile, ColumnSize, ColumnCount };

    explicit TQueueModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setHeaderTexts(const QStringList &texts);

    // Number of files (0 for the empty row of an empty queue).
    int count() const noexcept { return int(rows.size()); }
    const TQueueRow &row(int index) const { return rows.at(size_t(index)); }

    void append(TQueueRow row);
    // Appends the rows in order as one insertion.
    void appendRows(std::vector<TQueueRow> more);
    // Removes the file at the 0-based index; the numbers stay with the positions.
    void removeAt(int index);
    // Exchanges the files of two rows.
    void swap(int first, int second);
    void clear();

private:
    void syncCount() const noexcept;

    std::deque<TQueueRow> rows;
    QStringList headers;
};
