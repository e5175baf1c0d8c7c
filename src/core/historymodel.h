// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "core/rowtablemodel.h"

#include <unordered_map>
#include <vector>

// The history: one row per ended transfer, oldest first; HistoryCount
// follows the rows. Used on the user-interface thread only.
class HistoryModel : public RowTable<THistoryRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryModel)

public:
    enum Column { ColumnTime, ColumnFile, ColumnUrl, ColumnResult, ColumnCount };

    explicit HistoryModel(QObject *parent = nullptr);

    using RowTable::append;
    // A row of this run with why its transfer failed: the tooltip of its
    // result cell. The reason is kept in memory only, never stored.
    void append(THistoryRow row, const QString &reason);
    // Why the row's transfer failed, where this run knows it.
    QString reason(int row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Removes the rows (0-based, ascending, each once) as one reset: the
    // history's view shows it filtered and sorted, and takes it in again
    // whole after any removal.
    void removeRowsAt(const std::vector<int> &rows);

    // Rows read from the stored history after rows of this run were
    // appended: they are older, so they go before them, as one reset.
    void insertOlderRows(std::deque<THistoryRow> older);

protected:
    void rowsCleared() override;

private:
    // Few rows have one: those that failed in this run.
    std::unordered_map<int, QString> reasons;
};
