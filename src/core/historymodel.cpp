#include "core/historymodel.h"

HistoryModel::HistoryModel(QObject *parent) : RowTable(ColumnCount, HistoryCount, parent) {}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole)
        return fullTextTip(index);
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
