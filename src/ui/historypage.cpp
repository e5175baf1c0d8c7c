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

namespace {

// Puts the filter bar over the grid and keeps two row numberings apart: the grid's, which
// filtering and sorting change, and the history's, which callers receive. A filter travels from
// the bar through applyFilter() to the view, whose count signal comes back to the bar through
// showCounts(). Sorting has one path, the header's sort indicator, used by clicks and by sortBy()
// alike.
constexpr int TimeWidth = 120;
constexpr int ResultWidth = 120;

} // namespace

HistoryPage::HistoryPage(HistoryViewModel &shown, QMenu *popup, QWidget *parent)
    : GridPage("TabSheetLog", "GridHistory", popup, parent), view(shown)
{
    QTableView *rows = grid();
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
    // setModel() gives the grid a new selection model, so these connections have to come after it.
    connect(rows->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GridPage::statesMayHaveChanged);
    connect(rows->selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridPage::statesMayHaveChanged);

    // The result travels as an int because the header only declares HistoryViewModel and cannot
    // name its nested enum.
    connect(filter, &HistoryFilterBar::filterChanged, this,
            [this](const QString &text, HistoryViewModel::Result result) { applyFilter(text, int(result)); });
    // Hiding the bar takes the focus away from its text field, so the grid receives it.
    connect(filter, &HistoryFilterBar::closed, rows, qOverload<>(&QWidget::setFocus));
    connect(&view, &HistoryViewModel::shownCountChanged, this, &HistoryPage::showCounts);
    showCounts();

    // A click on a column's header sorts the view by it, the next click
    // reverses, the third shows the stored order again.
    QHeaderView *header = rows->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    // No column is marked at first. Set before the connection below, so this does not reach the
    // view as a request to sort.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sortIndicatorChanged, &view, &HistoryViewModel::sortBy);

    // WidgetShortcut limits it to the grid's own focus, so Ctrl+C in the filter's text field still
    // copies that text.
    new QShortcut(QKeySequence::Copy, rows, this, &HistoryPage::copyRequested, Qt::WidgetShortcut);
    connect(rows, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The index counts the grid's rows. A negative history row means the empty row, which
        // opens nothing.
        if (const int row = view.sourceRow(index.row()); row >= 0)
            Q_EMIT rowOpened(row);
    });
}

int HistoryPage::currentRow() const
{
    const QModelIndex current = grid()->currentIndex();
    // Without a current index the grid's first row is taken.
    return view.sourceRow(current.isValid() ? current.row() : 0);
}

std::vector<int> HistoryPage::selectedRows() const
{
    // The selected rows from the top of the grid down, however they were
    // picked; the current row alone where nothing is selected.
    std::vector<int> shown;
    // Ranges come in the order of picking and may name a row more than once, being rectangles of
    // cells. Ranges 5-6, 2 and 5 collect 5, 6, 2, 5, which becomes 2, 5, 6 below.
    const QItemSelection selection = grid()->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            shown.push_back(row);
    if (shown.empty()) {
        const QModelIndex current = grid()->currentIndex();
        if (!current.isValid())
            return {};
        shown.push_back(current.row());
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first. It also works
    // on grid rows, before they are mapped: grid rows 0 and 2 that hold history rows 40 and 7 are
    // returned as 40, 7.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    std::vector<int> rows;
    rows.reserve(shown.size());
    for (int row : shown)
        rows.push_back(view.sourceRow(row));
    return rows;
}

void HistoryPage::openFilter()
{
    filter->open();
}

void HistoryPage::sortBy(int column, bool descending)
{
    // Going through the header keeps its arrow and the view's order in step; the view is sorted by
    // the signal this raises.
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
    // Taken before setFilter(), after which the same grid row may stand for another history row.
    const int currentRow = current.isValid() ? view.sourceRow(current.row()) : -1;
    view.setFilter(text, HistoryViewModel::Result(result));
    const int row = currentRow >= 0 ? view.viewRow(currentRow) : -1;
    // A row that was filtered out gives -1 and the top row becomes current instead. The column is
    // kept, or is 0 when there was no current index.
    const QModelIndex next = view.index(std::max(row, 0), std::max(current.column(), 0));
    rows->setCurrentIndex(next);
    if (row >= 0)
        rows->scrollTo(next);
    // Emitted here as well because the current index may stay at the same place while another
    // history row moves under it.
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
    // The sample date has two digits in its day, month, hour, minute and second.
    const int timeWidth =
        columnWidthFor(TimeWidth, {DateTimeText(QDateTime(QDate(2000, 12, 28), QTime(22, 58, 58))), Tr("čas")});
    const int resultWidth =
        columnWidthFor(ResultWidth, {Tr("v pořádku"), Tr("chyba přenosu"), Tr("zastaveno"), Tr("výsledek")});
    // What the two measured columns leave, less one pixel per column, is split two to one between
    // file and address: 500 gives 333 and 166. The floor of 3 keeps both at least one pixel wide,
    // 2 and 1.
    const int w = std::max(3, width - timeWidth - resultWidth - HistoryModel::ColumnCount);
    rows->setColumnWidth(HistoryModel::ColumnTime, timeWidth);
    rows->setColumnWidth(HistoryModel::ColumnResult, resultWidth);
    rows->setColumnWidth(HistoryModel::ColumnFile, 2 * w / 3);
    rows->setColumnWidth(HistoryModel::ColumnUrl, w / 3);
}
