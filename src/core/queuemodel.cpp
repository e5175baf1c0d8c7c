#include "core/queuemodel.h"

QueueModel::QueueModel(QObject *parent) : RowTable(ColumnCount, QueueCount, parent) {}

QVariant QueueModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (index.column()) {
    case ColumnNumber:
        return QString::number(index.row() + 1);
    case ColumnFile:
        return rows[size_t(index.row())].File;
    case ColumnSize:
        return rows[size_t(index.row())].SizeText;
    default:
        return {};
    }
}

void QueueModel::removeAt(int at)
{
    if (at < 0 || at >= count())
        return;
    if (rows.size() == 1) {
        // The last file leaves an empty row behind.
        rows.clear();
        syncCount();
        firstRowChanged();
        return;
    }
    // The rows below move up; numbers belong to positions, so the last
    // position disappears.
    beginRemoveRows({}, at, at);
    rows.erase(rows.begin() + at);
    syncCount();
    endRemoveRows();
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
