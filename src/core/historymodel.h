#pragma once

#include "core/definitions.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>
#include <vector>

// The history: one row per ended transfer, oldest first. It always shows at
// least one row (an empty one when there is no entry) and keeps HistoryCount
// equal to the number of rows. Used on the user-interface thread only.
class THistoryModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THistoryModel)

public:
    enum Column { ColumnTime, ColumnFile, ColumnUrl, ColumnResult, ColumnCount };

    explicit THistoryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setHeaderTexts(const QStringList &texts);

    int count() const noexcept { return int(rows.size()); }
    const THistoryRow &row(int index) const { return rows.at(size_t(index)); }

    void append(THistoryRow row);
    // Appends the rows in order as one insertion.
    void appendRows(std::vector<THistoryRow> more);
    void clear();

private:
    std::deque<THistoryRow> rows;
    QStringList headers;
};
