#include "core/queuemodel.h"

#include <algorithm>
#include <iterator>

TQueueModel::TQueueModel(QObject *parent) : QAbstractTableModel(parent)
{
    headers.resize(ColumnCount);
}

int TQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(1, count());
}

int TQueueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TQueueModel::data(const QModelIndex &index, int role) const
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

QVariant TQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TQueueModel::setHeaderTexts(const QStringList &texts)
{
    for (int i = 0; i < ColumnCount; ++i)
        headers[i] = texts.value(i);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TQueueModel::syncCount() const noexcept
{
    QueueCount = int32_t(rows.size());
}

void TQueueModel::append(TQueueRow row)
{
    if (rows.empty()) {
        // The empty row becomes the first file.
        rows.push_back(std::move(row));
        syncCount();
        Q_EMIT dataChanged(index(0, 0), index(0, ColumnCount - 1));
        return;
    }
    const int at = count();
    beginInsertRows({}, at, at);
    rows.push_back(std::move(row));
    syncCount();
    endInsertRows();
}

void TQueueModel::appendRows(std::vector<TQueueRow> more)
{
    auto next = more.begin();
    if (next == more.end())
        return;
    if (rows.empty())
        append(std::move(*next++));
    if (next == more.end())
        return;
    const int at = count();
    beginInsertRows({}, at, at + int(more.end() - next) - 1);
    std::move(next, more.end(), std::back_inserter(rows));
    syncCount();
    endInsertRows();
}

void TQueueModel::removeAt(int at)
{
    if (at < 0 || at >= count())
        return;
    if (rows.size() == 1) {
        // The last file leaves an empty row behind.
        rows.clear();
        syncCount();
        Q_EMIT dataChanged(index(0, 0), index(0, ColumnCount - 1));
        return;
    }
    // The rows below move up; numbers belong to positions, so the last
    // position disappears.
    beginRemoveRows({}, at, at);
    rows.erase(rows.begin() + at);
    syncCount();
    endRemoveRows();
}

void TQueueModel::swap(int first, int second)
{
    if (first < 0 || second < 0 || first >= count() || second >= count() || first == second)
        return;
    std::swap(rows[size_t(first)], rows[size_t(second)]);
    const int top = std::min(first, second), bottom = std::max(first, second);
    Q_EMIT dataChanged(index(top, ColumnFile), index(bottom, ColumnSize));
}

void TQueueModel::clear()
{
    beginResetModel();
    rows.clear();
    syncCount();
    endResetModel();
}
