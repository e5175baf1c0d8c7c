// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/gridpage.h"

#include "ui/gridcontextmenu.h"
#include "ui/rowfocus.h"
#include "ui/uniformrowheader.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int RowHeight = 18;

} // namespace

GridPage::GridPage(const char *pageName, const char *gridName, QMenu *popup, QWidget *parent, QTableView *view)
    : QWidget(parent), table(view ? view : new QTableView)
{
    table->setParent(this);
    setObjectName(QString::fromLatin1(pageName));
    table->setObjectName(QString::fromLatin1(gridName));
    table->setVerticalHeader(new UniformRowHeader(table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    table->verticalHeader()->hide();
    // Fixed row heights keep a view of 100,000 rows cheap.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taller only where the font needs it.
    const int rowHeight = std::max(RowHeight, table->fontMetrics().height() + 4);
    table->verticalHeader()->setMinimumSectionSize(rowHeight);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(false);
    // Tab and Shift+Tab go on to the next control; the arrows move within.
    table->setTabKeyNavigation(false);
    // The file name at the end of a long path matters most.
    table->setTextElideMode(Qt::ElideMiddle);
    // The fitting rule sets the starting widths; from the first column the
    // user drags, the widths of the grid are his.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (fitting)
            return;
        sizedByUser = true;
        const int last = table->model()->columnCount() - 1;
        if (column == last)
            lastWidth = size;
        else if (lastWidth == 0)
            lastWidth = table->columnWidth(last);
        stretchLastColumn();
    });
    // Where the keyboard's focus is in the grid: a frame about the current row.
    DrawCurrentRowFrame(table);
    new GridContextMenu(*table, *popup);
    table->viewport()->installEventFilter(this);
}

void GridPage::keepCurrentRow()
{
    QAbstractItemModel *model = table->model();
    auto ensure = [this, model] {
        // Selected as a click would, whatever keys are held meanwhile.
        if (!table->currentIndex().isValid() && model->rowCount() > 0)
            table->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect
                                                                             | QItemSelectionModel::Rows);
    };
    connect(model, &QAbstractItemModel::modelReset, table, ensure);
    connect(model, &QAbstractItemModel::rowsRemoved, table, ensure);
    ensure();
    // Rows added or removed can move the scroll bar in or out, and the
    // actions read the row counts.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &GridPage::statesMayHaveChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &GridPage::statesMayHaveChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &GridPage::statesMayHaveChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridPage::statesMayHaveChanged);
}

int GridPage::columnWidthFor(int designed, std::initializer_list<QString> widest) const
{
    constexpr int CellMargins = 10;
    const QFontMetrics metrics = table->fontMetrics();
    int needed = 0;
    for (const QString &text : widest)
        needed = std::max(needed, metrics.horizontalAdvance(text));
    return std::max(designed, needed + CellMargins);
}

void GridPage::fitColumns()
{
    // Our own widths, not the user's dragging. One pixel per column goes to
    // the grid lines; widths stay positive even in a grid that is not laid
    // out yet.
    if (sizedByUser) {
        stretchLastColumn();
        return;
    }
    const QScopedValueRollback guard(fitting, true);
    fitColumnsNow();
}

void GridPage::stretchLastColumn()
{
    const QScopedValueRollback guard(fitting, true);
    const int columns = table->model()->columnCount();
    int others = 0;
    for (int column = 0; column + 1 < columns; ++column)
        others += table->columnWidth(column);
    // As the fitting rule leaves it: one pixel per column for the lines.
    const int room = table->viewport()->width() - others - columns;
    table->setColumnWidth(columns - 1, std::max(lastWidth, room));
}

QList<int> GridPage::columnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        widths << table->columnWidth(column);
    if (sizedByUser && lastWidth > 0 && !widths.isEmpty())
        widths.last() = lastWidth;
    return widths;
}

void GridPage::setColumnWidths(const QList<int> &widths)
{
    if (widths.size() != table->model()->columnCount())
        return;
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
}

bool GridPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
    } else if (watched == table->viewport() && event->type() == QEvent::MouseButtonPress) {
        // After the grid has handled the press (which may move its current row).
        QTimer::singleShot(0, this, &GridPage::statesMayHaveChanged);
    }
    return QWidget::eventFilter(watched, event);
}
