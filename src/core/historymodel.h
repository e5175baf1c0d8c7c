#pragma once

#include "core/definitions.h"
#include "core/rowtablemodel.h"

// The history: one row per ended transfer, oldest first; HistoryCount
// follows the rows. Used on the user-interface thread only.
class THistoryModel : public TRowTable<THistoryRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THistoryModel)

public:
    enum Column { ColumnTime, ColumnFile, ColumnUrl, ColumnResult, ColumnCount };

    explicit THistoryModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
