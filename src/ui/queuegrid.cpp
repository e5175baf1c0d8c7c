// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/queuegrid.h"

#include "core/filepath.h"
#include "core/queuemodel.h"

#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Lets rows be dragged to a new place in the table and local files be dropped in from outside.
// Enter and move events go to the base class first, then to follow(), where offerOf() classifies
// the drag and showLine() marks the place. dropEvent() classifies it afresh and leaves the signal
// to a zero timer. An own drag is tied together by dragged: startDrag() fills it, offerOf()
// requires it, and dropEvent() copies it before startDrag() clears it. Until takeDrops() has run,
// offerOf() refuses everything.
constexpr int LineWidth = 2;

} // namespace

QueueGrid::QueueGrid(QWidget *parent) : QTableView(parent)
{
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    // The grid draws its own line, below the last row too.
    setDropIndicatorShown(false);
    // Nothing is taken until the window has been made.
    setDragEnabled(false);
    setAcceptDrops(false);
}

void QueueGrid::takeDrops()
{
    dropsTaken = true;
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drag events arrive at the viewport, the widget actually under the pointer.
    viewport()->setAcceptDrops(true);
}

QStringList QueueGrid::LocalPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // A name holding the single byte E9 comes as "%E9": FullyEncoded keeps those three characters,
    // and fromPercentEncoding() makes them one byte again.
    for (const QUrl &url : data->urls()) {
        // A file: address of another host names no file here.
        const QString host = url.host();
        // Its bytes as the address gives them: a name that is not UTF-8
        // comes percent-encoded and would lose them on the way through text.
        if (url.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost")))
            paths.append(PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    }
    return paths;
}

int QueueGrid::dropRowAt(const QPoint &at) const
{
    const auto *queue = qobject_cast<const QueueModel *>(model());
    const int files = queue ? queue->count() : 0;
    const QModelIndex index = indexAt(at);
    // The model can show rows past count() that hold no file; they and the empty area both mean
    // the end. With 3 files, a point on row 5 gives 3.
    if (!index.isValid() || index.row() >= files)
        return files;
    const QRect cell = visualRect(index);
    // For a cell covering y 40 to 59 the centre is 49: y 48 gives the row itself, y 49 the next
    // one.
    return at.y() < cell.center().y() ? index.row() : index.row() + 1;
}

QueueGrid::Offer QueueGrid::offerOf(const QDropEvent *event) const
{
    if (!dropsTaken)
        return Offer::None;
    // The format is a mark without content; which rows move is known from dragged alone, so the
    // same format from another source does not count as rows.
    if (event->source() == this && !dragged.empty() && event->mimeData()->hasFormat(QueueModel::RowsMimeType))
        return Offer::Rows;
    if ((event->possibleActions() & Qt::CopyAction) && !LocalPaths(event->mimeData()).isEmpty())
        return Offer::Files;
    return Offer::None;
}

void QueueGrid::startDrag(Qt::DropActions)
{
    dragged.clear();
    QModelIndexList rows = selectionModel()->selectedRows(QueueModel::ColumnFile);
    // selectedRows() promises no order, and the picture is to show the topmost row that can be
    // dragged.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QRect picture;
    for (const QModelIndex &index : std::as_const(rows)) {
        if (!(model()->flags(index) & Qt::ItemIsDragEnabled))
            continue;
        // Persistent, because events are still handled while exec() runs and the queue may change
        // meanwhile: an index follows its row, or turns invalid when the row is removed.
        dragged.emplace_back(index);
        if (picture.isNull())
            picture = visualRect(index).united(visualRect(index.siblingAtColumn(QueueModel::ColumnSize)));
    }
    if (dragged.empty())
        return;
    auto *data = new QMimeData;
    data->setData(QueueModel::RowsMimeType, QByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The first of the rows goes with the pointer.
    if (!picture.isNull() && viewport()->rect().intersects(picture))
        drag->setPixmap(viewport()->grab(picture.intersected(viewport()->rect())));
    // Returns when the drag is over. The result is not used: the base class's startDrag() would
    // remove the source rows after a move, while here the move is left to whoever receives
    // rowsDropped.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dragged.clear();
    endDrag();
}

bool QueueGrid::follow(QDropEvent *event)
{
    const Offer offer = offerOf(event);
    if (offer == Offer::None) {
        event->ignore();
        showLine(-1);
        return false;
    }
    event->setDropAction(offer == Offer::Rows ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    showLine(dropRowAt(event->position().toPoint()));
    return true;
}

void QueueGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // The view's own handling starts the scrolling near the edges.
    QTableView::dragEnterEvent(event);
    // After the base class, so that this acceptance or refusal is the one that stands.
    follow(event);
}

void QueueGrid::dragMoveEvent(QDragMoveEvent *event)
{
    QTableView::dragMoveEvent(event);
    follow(event);
}

void QueueGrid::dragLeaveEvent(QDragLeaveEvent *event)
{
    QTableView::dragLeaveEvent(event);
    showLine(-1);
}

void QueueGrid::dropEvent(QDropEvent *event)
{
    const Offer offer = offerOf(event);
    const int destination = dropRowAt(event->position().toPoint());
    if (offer == Offer::Rows) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The rows as they stand when the drop is carried out.
        QTimer::singleShot(0, this, [this, rows = dragged, destination] {
            std::vector<int> picked;
            for (const QPersistentModelIndex &row : rows)
                if (row.isValid())
                    picked.push_back(row.row());
            // Sorted again, since the rows may have changed places since startDrag() and the
            // signal promises ascending order.
            std::sort(picked.begin(), picked.end());
            if (!picked.empty())
                Q_EMIT rowsDropped(picked, destination);
        });
    } else if (offer == Offer::Files) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The paths are taken out now, as the event and its data may be gone when the timer fires.
        QTimer::singleShot(0, this, [this, paths = LocalPaths(event->mimeData()), destination] {
            Q_EMIT filesDropped(paths, destination);
        });
    } else {
        event->ignore();
    }
    endDrag();
}

// Resets what the base class's dropEvent(), which is not called, would have reset. After an own
// drop it runs a second time, when startDrag() resumes.
void QueueGrid::endDrag()
{
    stopAutoScroll();
    setState(NoState);
    showLine(-1);
}

void QueueGrid::showLine(int row)
{
    if (row == lineAbove)
        return;
    lineAbove = row;
    viewport()->update();
}

void QueueGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (lineAbove < 0 || !model())
        return;
    // On the top edge of the row the drop goes before, or the bottom edge
    // of the last row.
    const int rows = model()->rowCount();
    int y = 0;
    if (lineAbove < rows) {
        y = visualRect(model()->index(lineAbove, 0)).top();
    } else if (rows > 0) {
        // bottom() is the last pixel inside the row, so one more gives the edge.
        y = visualRect(model()->index(rows - 1, 0)).bottom() + 1;
    }
    QPainter painter(viewport());
    // The line straddles the edge: for y 60 it covers pixels 59 and 60. At the very top it is
    // moved down to 0 and 1 to keep its full width.
    painter.fillRect(QRect(0, std::max(0, y - LineWidth / 2), viewport()->width(), LineWidth),
                     palette().color(QPalette::Highlight));
}
