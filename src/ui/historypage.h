// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/gridpage.h"

#include <vector>

class HistoryFilterBar;
class HistoryViewModel;

// The history's page: the bar that finds rows, over the grid (GridHistory)
// that shows the history filtered and sorted, each row coloured by its
// result, sorted by a click on a column's header. User-interface thread
// only.
class HistoryPage : public GridPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryPage)

public:
    HistoryPage(HistoryViewModel &view, QMenu *popup, QWidget *parent);

    HistoryFilterBar *filterBar() const noexcept { return filter; }
    // The history row (0-based, the history's own) of the grid's current
    // row; -1 for the empty row that stands for none.
    int currentRow() const;
    // The history rows of the grid's selected rows, in the order the grid
    // shows them (whichever way they were picked), or of its current row
    // where nothing is selected; -1 for the empty row. Every history action
    // works on the rows the user sees.
    std::vector<int> selectedRows() const;
    // Opens the bar that finds rows.
    void openFilter();
    // Sorts as a click on the column's header would (-1: the stored order).
    void sortBy(int column, bool descending);
    int sortColumn() const;
    bool sortDescending() const;
    void retranslate();

Q_SIGNALS:
    // Ctrl+C in the grid.
    void copyRequested();
    // A double click on the row of a history row (0-based, the history's own).
    void rowOpened(int row);

protected:
    void fitColumnsNow() override;

private:
    void applyFilter(const QString &text, int result);
    void showCounts();

    HistoryViewModel &view;
    HistoryFilterBar *filter = nullptr;
};
