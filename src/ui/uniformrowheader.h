// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHeaderView>

// User-interface thread only.

// A vertical header for grids whose rows all have one fixed height and are
// never hidden or moved. Qt's header walks every section each time rows are
// removed; with identical rows, removing some is the same as dropping as
// many at the end, which costs nothing however long the table is.
class UniformRowHeader : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UniformRowHeader)

public:
    explicit UniformRowHeader(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

private:
    void rowsRemoved(const QModelIndex &parent);

    QMetaObject::Connection removals;
};
