// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/historymodel.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class DateTimeKeyReader;

// The history as the grid shows it: filtered by a text and a result, and
// sorted by a column, while the history itself (its rows and their stored
// order) stays as it is. It holds only the numbers of the rows shown, in
// the order shown, and reads the rows from the history where they are; like
// the history it always shows at least one row, an empty one when no row
// matches. The filter text matches the file and the address cells without
// regard to case or accents. Appended history rows take their place at once.
// User-interface thread only.
class HistoryViewModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryViewModel)

public:
    enum class Result { Any, Sent, Failed, Stopped };

    explicit HistoryViewModel(HistoryModel &history, QObject *parent = nullptr);
    ~HistoryViewModel() override;

    HistoryModel &history() const noexcept { return source; }

    // Rows whose file or address holds the text, and whose result is of the
    // kind; an empty text and Any show every row.
    void setFilter(const QString &text, Result result);
    QString filterText() const { return text; }
    Result resultFilter() const noexcept { return result; }
    bool isFiltered() const noexcept { return !needle.isEmpty() || result != Result::Any; }
    // Every spelling a result cell of the kind may hold (the texts of every
    // language the program speaks): rows keep the language of their day.
    void setResultTexts(Result kind, const QStringList &texts);
    // Whether the history row's result is of the kind, in any of its spellings.
    bool hasResult(int sourceRow, Result kind) const;

    // Sorts by the column, or shows the stored order for -1. Time by the
    // moment it stands for, the other columns in natural order; ties keep
    // their stored order, and descending is the exact reverse of ascending.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const noexcept { return column; }
    Qt::SortOrder sortOrder() const noexcept { return order; }

    // The number of history rows shown (0 while the empty row stands for none).
    int shownCount() const noexcept { return int(shown.size()); }
    // The history row (0-based) shown in the grid's row, -1 for the empty row.
    int sourceRow(int viewRow) const noexcept;
    // The grid's row that shows the history row, -1 when it is hidden.
    int viewRow(int sourceRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override { sortBy(column, order); }

Q_SIGNALS:
    // After every change of which rows are shown or of how many the history holds.
    void shownCountChanged();

private:
    bool accepts(int row) const;
    // Whether the history row `a` comes before `b` in the order in force.
    bool before(int a, int b) const;
    // Every row in the order in force, and the ones that pass the filter.
    void rebuild();
    // The rows in the order in force that keep(row) keeps, as the rows shown.
    template <typename Keep> void collectShown(Keep keep);
    // The rows of the history not taken in yet.
    void takeNewRows();
    // The whole history again, as after a reset.
    void resetFromHistory();
    void sortedOrder(std::vector<int> &rows) const;
    int64_t timeKey(int row) const;

    HistoryModel &source;
    QString text;
    QString needle; // folded
    Result result = Result::Any;
    std::array<QStringList, 4> resultTexts;
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;

    // Every history row in the order in force; empty in stored order.
    std::vector<int> ordered;
    // The rows shown, in the order shown.
    std::vector<int> shown;
    // How many history rows have been taken in.
    int taken = 0;
    mutable QString scratch;
    // Made in the default locale of the last full sort by time.
    mutable std::unique_ptr<DateTimeKeyReader> moments;
};
