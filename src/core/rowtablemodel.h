// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <vector>

// What the queue and the history have in common: a table of rows with fixed
// columns that always shows at least one row (an empty one when it holds
// none), header texts set from outside, and a program-wide counter kept
// equal to the number of rows.
//
// User-interface thread only, as every model; the counter may be read
// from any.
class RowTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowTableModel)

public:
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setHeaderTexts(const QStringList &texts);

    // Number of rows held (0 while the empty row is shown).
    virtual int count() const noexcept = 0;

    // Whether the rows may differ from what their stored file holds. A load
    // that took the whole file marks them as stored, and so does a save; any
    // change after that counts, so an unchanged list need not be written.
    bool changedSinceStored() const noexcept { return changes != storedAt; }
    void markStored() noexcept { storedAt = changes; }
    // The rows as they were when the count was taken were stored.
    quint64 changeCount() const noexcept { return changes; }
    void markStored(quint64 changeCountStored) noexcept { storedAt = changeCountStored; }

protected:
    RowTableModel(int columns, std::atomic<int32_t> &counter, QObject *parent);

    // The counter follows the rows, after every change of them.
    void syncCount() noexcept
    {
        counter = int32_t(count());
        ++changes;
    }
    // Rows changed without their number changing.
    void rowsReordered() noexcept { ++changes; }
    // The shown row 0 changed its content (filled or emptied) without a row
    // being inserted or removed.
    void firstRowChanged();
    // A cell's tooltip: its whole text (the grids cut long ones), none for
    // an empty cell.
    QVariant fullTextTip(const QModelIndex &index) const;

    const int columns;

private:
    std::atomic<int32_t> &counter;
    QStringList headers;
    quint64 changes = 0;
    quint64 storedAt = ~quint64(0); // never stored
};

// The rows themselves, kept in a deque so that the top row leaves in
// constant time however long the table is.
template <typename Row> class RowTable : public RowTableModel
{
public:
    int count() const noexcept override { return int(rows.size()); }
    const Row &row(int index) const { return rows.at(size_t(index)); }

    void append(Row row)
    {
        if (rows.empty()) {
            // The empty row becomes the first one.
            rows.push_back(std::move(row));
            syncCount();
            firstRowChanged();
            rowsAppended(0);
            return;
        }
        const int at = count();
        beginInsertRows({}, at, at);
        rows.push_back(std::move(row));
        syncCount();
        endInsertRows();
        rowsAppended(at);
    }

    // appendRows for rows in a deque, which an empty table takes whole
    // instead of moving them one by one.
    void appendTaking(std::deque<Row> more)
    {
        if (!rows.empty() || more.size() < 2) {
            appendRows(std::vector<Row>(std::make_move_iterator(more.begin()), std::make_move_iterator(more.end())));
            return;
        }
        // The empty row becomes the first one, the others come after it.
        beginInsertRows({}, 1, int(more.size()) - 1);
        rows.swap(more);
        syncCount();
        endInsertRows();
        firstRowChanged();
        rowsAppended(0);
    }
    // Appends the rows in order as one insertion.
    void appendRows(std::vector<Row> more)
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
        rowsAppended(at);
    }

    void clear()
    {
        beginResetModel();
        rows.clear();
        syncCount();
        endResetModel();
        rowsCleared();
    }

protected:
    RowTable(int columns, std::atomic<int32_t> &counter, QObject *parent) : RowTableModel(columns, counter, parent) {}

    // Running figures over the rows follow them here, so that no change
    // needs a walk over the whole table: the rows from `first` on have just
    // been appended, or every row has gone.
    virtual void rowsAppended(int first) { Q_UNUSED(first); }
    virtual void rowsCleared() {}

    std::deque<Row> rows;
};
