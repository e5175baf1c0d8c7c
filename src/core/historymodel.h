#pragma once

#include "core/definitions.h"
#include "core/rowtablemodel.h"

// The history: one row per ended transfer, oldest first; HistoryCount
// follows the rows. Used on the user-interface thread only.
class HistoryModel : public RowTable<THistoryRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryModel)

public:
    enum Column { ColumnTime, ColumnFile, ColumnUrl, ColumnResult, ColumnCount };

    explicit HistoryModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Rows read from the stored history after rows of this run were
    // appended: they are older, so they go before them, as one reset.
    void insertOlderRows(std::deque<THistoryRow> older);
};
