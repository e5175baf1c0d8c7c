// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/historypage.h"

#include "core/datetimetext.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/translate.h"
#include "ui/historydelegate.h"
#include "ui/historyfilterbar.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

constexpr int TimeWidth = 120;
constexpr int ResultWidth = 120;

} // namespace

HistoryPage::HistoryPage(HistoryViewModel &shown, QMenu *popup, QWidget *parent)
    : GridPage("TabSheetLog", "GridHistory", popup, parent), view(shown)
{
    QTableView *rows = grid();
    rows->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The grid shows the history filtered and sorted; the rows stay the history's.
    rows->setModel(&view);
    rows->setItemDelegate(new HistoryDelegate(rows));
    filter = new HistoryFilterBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(filter);
    layout->addWidget(rows);
    keepCurrentRow();

    // A click, every change of the current row by the keyboard, and a block
    // selected by Shift or Ctrl+A may change what the actions can do.
    connect(rows, &QAbstractItemView::clicked, this, &GridPage::statesMayHaveChanged);
    connect(rows->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GridPage::statesMayHaveChanged);
    connect(rows->selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridPage::statesMayHaveChanged);

    connect(filter, &HistoryFilterBar::filterChanged, this,
            [this](const QString &text, HistoryViewModel::Result result) { applyFilter(text, int(result)); });
    connect(filter, &HistoryFilterBar::closed, rows, qOverload<>(&QWidget::setFocus));
    connect(&view, &HistoryViewModel::shownCountChanged, this, &HistoryPage::showCounts);
    showCounts();

    // A click on a column's header sorts the view by it, the next click
    // reverses, the third shows the stored order again.
    QHeaderView *header = rows->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sortIndicatorChanged, &view, &HistoryViewModel::sortBy);

    new QShortcut(QKeySequence::Copy, rows, this, &HistoryPage::copyRequested, Qt::WidgetShortcut);
}

int HistoryPage::currentRow() const
{
    const QModelIndex current = grid()->currentIndex();
    return view.sourceRow(current.isValid() ? current.row() : 0);
}

std::vector<int> HistoryPage::selectedRows() const
{
    // The block from the top to the bottom selected row; the current row
    // alone where nothing is selected.
    int top = INT_MAX;
    int bottom = -1;
    const QItemSelection selection = grid()->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    if (bottom < 0) {
        const QModelIndex current = grid()->currentIndex();
        if (!current.isValid())
            return {};
        top = bottom = current.row();
    }
    std::vector<int> rows;
    rows.reserve(size_t(bottom - top + 1));
    for (int row = top; row <= bottom; ++row)
        rows.push_back(view.sourceRow(row));
    return rows;
}

void HistoryPage::openFilter()
{
    filter->open();
}

void HistoryPage::sortBy(int column, bool descending)
{
    grid()->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int HistoryPage::sortColumn() const
{
    return view.sortColumn();
}

bool HistoryPage::sortDescending() const
{
    return view.sortOrder() == Qt::DescendingOrder;
}

void HistoryPage::applyFilter(const QString &text, int result)
{
    // The current row stays on its history row while that row is shown.
    QTableView *rows = grid();
    const QModelIndex current = rows->currentIndex();
    const int currentRow = current.isValid() ? view.sourceRow(current.row()) : -1;
    view.setFilter(text, HistoryViewModel::Result(result));
    const int row = currentRow >= 0 ? view.viewRow(currentRow) : -1;
    const QModelIndex next = view.index(std::max(row, 0), std::max(current.column(), 0));
    rows->setCurrentIndex(next);
    if (row >= 0)
        rows->scrollTo(next);
    Q_EMIT statesMayHaveChanged();
}

void HistoryPage::showCounts()
{
    filter->showCounts(view.shownCount(), view.history().count());
}

void HistoryPage::retranslate()
{
    grid()->setAccessibleName(Tr("Záznam přenosu"));
    filter->retranslate();
}

void HistoryPage::fitColumnsNow()
{
    QTableView *rows = grid();
    const int width = rows->viewport()->width();
    const int timeWidth =
        columnWidthFor(TimeWidth, {DateTimeText(QDateTime(QDate(2000, 12, 28), QTime(22, 58, 58))), Tr("čas")});
    const int resultWidth =
        columnWidthFor(ResultWidth, {Tr("v pořádku"), Tr("chyba přenosu"), Tr("zastaveno"), Tr("výsledek")});
    const int w = std::max(3, width - timeWidth - resultWidth - HistoryModel::ColumnCount);
    rows->setColumnWidth(HistoryModel::ColumnTime, timeWidth);
    rows->setColumnWidth(HistoryModel::ColumnResult, resultWidth);
    rows->setColumnWidth(HistoryModel::ColumnFile, 2 * w / 3);
    rows->setColumnWidth(HistoryModel::ColumnUrl, w / 3);
}
