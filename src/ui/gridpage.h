// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QWidget>

class QMenu;
class QTableView;

// What the queue's page and the history's have in common: a grid of fixed
// row heights whose rows are picked several at a time (Shift and Ctrl, with
// the keys and the mouse), that keeps a current row, shows its popup where
// it is asked for (GridContextMenu), gives Tab to the next control and lets
// the user widen its columns, which are fitted to the grid's width until
// the user does. User-interface thread only.
class GridPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridPage)

public:
    QTableView *grid() const noexcept { return table; }

    // The widths the fitting rule gives, unless the user has widened a
    // column; then his widths, the last column filling what the others leave.
    void fitColumns();
    // Whether the user has widened a column: the widths are his then.
    bool userSizedColumns() const noexcept { return sizedByUser; }
    // The widths as the user left them: the last one as he (or the file) gave
    // it, not as wide as it stretches in this window.
    QList<int> columnWidths() const;
    // Widths the user dragged in an earlier run: his again.
    void setColumnWidths(const QList<int> &widths);

Q_SIGNALS:
    // Something the states of the window's actions read may have changed
    // (a press in the grid, its current row, its selection).
    void statesMayHaveChanged();

protected:
    // Makes the grid (named gridName), or takes the one given; the popup
    // opens where asked.
    GridPage(const char *pageName, const char *gridName, QMenu *popup, QWidget *parent, QTableView *view = nullptr);
    // Sets the grid's columns to the fitting rule's widths.
    virtual void fitColumnsNow() = 0;
    // The designed width of a fixed column, or what the grid's font needs
    // for the widest of the texts (a larger desktop font must not cut them off).
    int columnWidthFor(int designed, std::initializer_list<QString> widest) const;
    // The grid keeps a current row as long as its model has rows.
    void keepCurrentRow();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stretchLastColumn();

    QTableView *table = nullptr;
    bool fitting = false;
    bool sizedByUser = false;
    // The width the user (or the file) gave the last column.
    int lastWidth = 0;
};
