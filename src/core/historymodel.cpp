// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/historymodel.h"

#include "core/filepath.h"

#include <QUrl>

HistoryModel::HistoryModel(QObject *parent) : RowTable(ColumnCount, HistoryCount, parent) {}

void HistoryModel::append(THistoryRow row, const QString &reason)
{
    if (!reason.isEmpty())
        reasons[count()] = reason;
    append(std::move(row));
}

QString HistoryModel::reason(int row) const
{
    const auto found = reasons.find(row);
    return found == reasons.end() ? QString() : found->second;
}

void HistoryModel::rowsCleared()
{
    reasons.clear();
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        // A failed row of this run says why, to a screen reader too (it
        // reads no tooltips of table cells).
        if (index.isValid() && index.column() == ColumnResult && index.row() < count())
            if (const QString why = reason(index.row()); !why.isEmpty())
                return why;
        return role == Qt::ToolTipRole ? fullTextTip(index) : QVariant();
    }
    if (role == Qt::AccessibleTextRole) {
        // An address is heard as it reads, not percent-encoded; the other
        // cells as they are shown.
        if (index.isValid() && index.column() == ColumnUrl && index.row() < count())
            return QUrl::fromPercentEncoding(rows[size_t(index.row())].Url.toString().toUtf8());
        return {};
    }
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount || role != Qt::DisplayRole)
        return {};
    // The empty row of an empty history shows nothing.
    if (index.row() >= count())
        return QString();
    const THistoryRow &r = rows[size_t(index.row())];
    switch (index.column()) {
    case ColumnTime:
        return r.Time.toString();
    case ColumnFile:
        // A name that is not UTF-8 is shown with those bytes written out.
        return ShownPath(r.File.toString());
    case ColumnUrl:
        return r.Url.toString();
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
    const int before = int(older.size());
    rows.insert(rows.begin(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
    // The reasons belong to this run's rows, which have moved down.
    std::unordered_map<int, QString> moved;
    for (auto &[row, reason] : reasons)
        moved.emplace(row + before, std::move(reason));
    reasons = std::move(moved);
    syncCount();
    endResetModel();
}

void HistoryModel::removeRowsAt(const std::vector<int> &gone)
{
    std::vector<char> going(rows.size(), 0);
    bool any = false;
    for (int row : gone)
        if (row >= 0 && row < count()) {
            going[size_t(row)] = 1;
            any = true;
        }
    if (!any)
        return;
    beginResetModel();
    std::unordered_map<int, QString> kept;
    int to = 0;
    for (int from = 0; from < count(); ++from) {
        if (going[size_t(from)])
            continue;
        // The reasons go with their rows.
        if (const auto found = reasons.find(from); found != reasons.end())
            kept.emplace(to, std::move(found->second));
        if (to != from)
            rows[size_t(to)] = std::move(rows[size_t(from)]);
        ++to;
    }
    rows.erase(rows.begin() + to, rows.end());
    reasons = std::move(kept);
    syncCount();
    endResetModel();
}
