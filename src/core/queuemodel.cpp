// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/queuemodel.h"

#include "core/filepath.h"
#include "core/format.h"

QueueModel::QueueModel(QObject *parent) : RowTable(ColumnCount, QueueCount, parent) {}

QVariant QueueModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole)
        return fullTextTip(index);
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role == SendingRole)
        return sendingOn && index.row() == 0;
    if (role != Qt::DisplayRole)
        return {};
    // The empty row of an empty queue shows nothing.
    if (index.row() >= count())
        return QString();
    switch (index.column()) {
    case ColumnNumber:
        return QString::number(index.row() + (renumberFrom >= 0 && index.row() >= renumberFrom ? 2 : 1));
    case ColumnFile:
        // A name that is not UTF-8 is shown with those bytes written out.
        return ShownPath(rows[size_t(index.row())].File.toString());
    case ColumnSize:
        return FormatFileSize(rows[size_t(index.row())].Size);
    default:
        return {};
    }
}

void QueueModel::removeAt(int at)
{
    if (at < 0 || at >= count())
        return;
    bytes -= rows[size_t(at)].Size;
    if (rows.size() == 1) {
        // The last file leaves an empty row behind.
        rows.clear();
        syncCount();
        firstRowChanged();
        Q_EMIT totalsChanged();
        return;
    }
    // The rows below move up; numbers belong to positions, so the last
    // position disappears. The moved rows keep their look while the removal
    // is announced, then their numbers change.
    removingRow = true;
    beginRemoveRows({}, at, at);
    rows.erase(rows.begin() + at);
    syncCount();
    renumberFrom = at;
    endRemoveRows();
    renumberFrom = -1;
    removingRow = false;
    if (at < count())
        Q_EMIT dataChanged(index(at, ColumnNumber), index(count() - 1, ColumnNumber), {Qt::DisplayRole});
    Q_EMIT totalsChanged();
}

void QueueModel::rowsAppended(int first)
{
    for (size_t i = size_t(first); i < rows.size(); ++i)
        bytes += rows[i].Size;
    Q_EMIT totalsChanged();
}

void QueueModel::rowsCleared()
{
    bytes = 0;
    Q_EMIT totalsChanged();
}

void QueueModel::swap(int first, int second)
{
    if (first < 0 || second < 0 || first >= count() || second >= count() || first == second)
        return;
    std::swap(rows[size_t(first)], rows[size_t(second)]);
    rowsReordered();
    const int top = std::min(first, second), bottom = std::max(first, second);
    Q_EMIT dataChanged(index(top, ColumnFile), index(bottom, ColumnSize));
}

void QueueModel::setSending(bool on)
{
    if (on == sendingOn)
        return;
    sendingOn = on;
    Q_EMIT dataChanged(index(0, 0), index(0, ColumnCount - 1), {SendingRole});
    Q_EMIT sendingChanged(on);
}

void QueueModel::settleRow(int at, uint64_t size)
{
    if (at < 0 || at >= count())
        return;
    TQueueRow &row = rows[size_t(at)];
    row.AwaitingSizeLimit = false;
    bytes = bytes - row.Size + size;
    row.Size = size;
    Q_EMIT dataChanged(index(at, ColumnSize), index(at, ColumnSize));
    Q_EMIT totalsChanged();
}
