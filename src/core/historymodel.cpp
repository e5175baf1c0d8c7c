#include "core/historymodel.h"

HistoryModel::HistoryModel(QObject *parent) : RowTable(ColumnCount, HistoryCount, parent) {}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole)
        return fullTextTip(index);
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount || role != Qt::DisplayRole)
        return {};
    // The empty row of an empty history shows nothing.
    if (index.row() >= count())
        return QString();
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

void HistoryModel::insertOlderRows(std::deque<THistoryRow> older)
{
    if (older.empty())
        return;
    if (rows.empty()) {
        appendTaking(std::move(older));
        return;
    }
    beginResetModel();
    rows.insert(rows.begin(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
    syncCount();
    endResetModel();
}
