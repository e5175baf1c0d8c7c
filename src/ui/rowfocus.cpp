// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/rowfocus.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

bool hasKeyboardFocus(const QAbstractItemView *view)
{
    return view->hasFocus() || view->viewport()->hasFocus();
}

// Draws the view again as its focus comes and goes.
class FocusRepaint : public QObject
{
public:
    explicit FocusRepaint(QAbstractItemView *view) : QObject(view), view(view) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            view->viewport()->update();
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *view;
};

} // namespace

void DrawCurrentRowFrame(QAbstractItemView *view)
{
    auto *repaint = new FocusRepaint(view);
    view->installEventFilter(repaint);
    view->viewport()->installEventFilter(repaint);
    if (QItemSelectionModel *selection = view->selectionModel())
        QObject::connect(selection, &QItemSelectionModel::currentRowChanged, view, [view] {
            if (hasKeyboardFocus(view))
                view->viewport()->update();
        });
}

void PaintCurrentRowFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!view || !hasKeyboardFocus(view) || view->currentIndex().row() != index.row())
        return;
    // The row's ends: the first and the last column as the view shows them.
    const int columns = index.model()->columnCount(index.parent());
    int visual = index.column();
    if (const auto *table = qobject_cast<const QTableView *>(view))
        visual = table->horizontalHeader()->visualIndex(index.column());
    // A pixel inside the row, so the row's own colour borders it on both
    // sides and it reads as a frame, not as a gap between rows.
    const QRect r = option.rect.adjusted(visual == 0 ? 1 : 0, 1, visual == columns - 1 ? -1 : 0, -1);
    painter->save();
    // Black dots on white: it reads on every colour a row can have, light or
    // dark, selected or not.
    for (const QPen &pen : {QPen(Qt::white, 1, Qt::SolidLine), QPen(Qt::black, 1, Qt::DotLine)}) {
        painter->setPen(pen);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (visual == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (visual == columns - 1)
            painter->drawLine(r.topRight(), r.bottomRight());
    }
    painter->restore();
}
