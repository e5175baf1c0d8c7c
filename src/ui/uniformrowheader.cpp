// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/uniformrowheader.h"

UniformRowHeader::UniformRowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsMovable(false);
}

void UniformRowHeader::setModel(QAbstractItemModel *newModel)
{
    if (newModel == model())
        return;
    if (model())
        disconnect(removals);
    QHeaderView::setModel(newModel);
    if (!newModel)
        return;
    // Take the removals over from the header's own handler, when it can be
    // found; otherwise it stays in charge.
    if (disconnect(newModel, SIGNAL(rowsRemoved(QModelIndex,int,int)), this,
                   SLOT(_q_sectionsRemoved(QModelIndex,int,int))))
        removals = connect(newModel, &QAbstractItemModel::rowsRemoved, this,
                           [this](const QModelIndex &parent) { rowsRemoved(parent); });
}

void UniformRowHeader::rowsRemoved(const QModelIndex &parent)
{
    if (parent != rootIndex() || !model())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0) {
        initializeSections();
        return;
    }
    // Drops the sections past the new row count from the end.
    initializeSections(0, rows - 1);
}
