// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/queuepage.h"

#include "core/format.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "ui/linebox.h"
#include "ui/queuedelegate.h"
#include "ui/queuegrid.h"
#include "ui/queuetotalsline.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int NumberWidth = 40;
constexpr int SizeWidth = 67;

} // namespace

QueuePage::QueuePage(QueueModel &rows, QMenu *popup, QWidget *parent)
    : GridPage("TabSheetFront", "GridFiles", popup, parent, new QueueGrid), queue(rows),
      files(static_cast<QueueGrid *>(grid()))
{
    files->setModel(&queue);
    files->setItemDelegate(new QueueDelegate(files));
    // The queue's order is the sending order: its header sorts nothing.
    files->horizontalHeader()->setSectionsClickable(false);
    files->horizontalHeader()->setSortIndicatorShown(false);
    auto *totalsBox = new LineBox(this);
    totalsLine = new QueueTotalsLine(queue, totalsBox);
    totalsBox->setLine(totalsLine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(files);
    layout->addWidget(totalsBox);
    keepCurrentRow();

    // The current row moved by the keyboard. A removed current row moves on
    // before the rows below have moved up: the states follow once they
    // have, so no button flickers with every file sent.
    connect(files->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!queue.removing())
            Q_EMIT statesMayHaveChanged();
    });
    // The grids' own copy of the current cell never replaces the clipboard.
    new QShortcut(QKeySequence::Copy, files, this, &QueuePage::copyRequested, Qt::WidgetShortcut);
    connect(files, &QueueGrid::filesDropped, this, &QueuePage::filesDropped);
    connect(files, &QueueGrid::rowsDropped, this, &QueuePage::rowsDropped);
    connect(files, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.row() < queue.count())
            Q_EMIT rowOpened(index.row());
    });
}

int QueuePage::currentRow() const
{
    const QModelIndex current = grid()->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

std::vector<int> QueuePage::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : grid()->selectionModel()->selectedRows(QueueModel::ColumnFile))
        rows.push_back(index.row());
    // The current row where nothing is selected.
    if (rows.empty() && grid()->currentIndex().isValid())
        rows.push_back(grid()->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QueuePage::pickRow(int row)
{
    const int column = std::max(0, grid()->currentIndex().column());
    grid()->selectionModel()->setCurrentIndex(queue.index(row, column), QItemSelectionModel::ClearAndSelect
                                                                            | QItemSelectionModel::Rows);
}

void QueuePage::takeDrops()
{
    // Only the queue view takes drops.
    files->takeDrops();
}

void QueuePage::retranslate()
{
    grid()->setAccessibleName(Tr("Fronta souborů"));
    totalsLine->refresh();
}

void QueuePage::fitColumnsNow()
{
    const int width = files->viewport()->width();
    const int numberWidth = columnWidthFor(NumberWidth, {QStringLiteral("99999"), Tr("č.")});
    const int sizeWidth = columnWidthFor(SizeWidth, {FormatFileSize(1048570), Tr("velikost")});
    files->setColumnWidth(QueueModel::ColumnNumber, numberWidth);
    files->setColumnWidth(QueueModel::ColumnSize, sizeWidth);
    files->setColumnWidth(QueueModel::ColumnFile,
                          std::max(1, width - numberWidth - sizeWidth - QueueModel::ColumnCount));
}
