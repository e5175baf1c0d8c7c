#include "core/historymodel.h"

#include <algorithm>
#include <iterator>

THistoryModel::THistoryModel(QObject *parent) : QAbstractTableModel(parent)
{
    headers.resize(ColumnCount);
}

int THistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(1, count());
}

int THistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant THistoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const THistoryRow &r = rows[size_t(index.row())];
    switch (index.column()) {
    case ColumnTime:
        return r.Time;
    case ColumnFile:
        return r.File;
    case ColumnUrl:
        return r.Url;
    case ColumnResult:
        return r.Result;
    default:
        return {};
    }
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void THistoryModel::setHeaderTexts(const QStringList &texts)
{
    for (int i = 0; i < ColumnCount; ++i)
        headers[i] = texts.value(i);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void THistoryModel::append(THistoryRow row)
{
    if (rows.empty()) {
        rows.push_back(std::move(row));
        HistoryCount = 1;
        Q_EMIT dataChanged(index(0, 0), index(0, ColumnCount - 1));
        return;
    }
    const int at = count();
    beginInsertRows({}, at, at);
    rows.push_back(std::move(row));
    HistoryCount = count();
    endInsertRows();
}

void THistoryModel::appendRows(std::vector<THistoryRow> more)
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
    HistoryCount = count();
    endInsertRows();
}

void THistoryModel::clear()
{
    beginResetModel();
    rows.clear();
    HistoryCount = 0;
    endResetModel();
}
