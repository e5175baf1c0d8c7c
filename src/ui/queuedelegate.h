// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// User-interface thread only.

// Draws the cells of the queue grid: the number column like a header
// section, every other cell as usual, and, while the model marks row 1 as
// being sent (QueueModel::SendingRole), its path and size cells in amber, over
// the selection colour too, with the text colour the usual drawing would use
// where it reads well there (else black or white). Amber is no blue: the row
// in transfer is told from the selection in light and dark schemes alike.
// While one of several uploads at once sends a row's file
// (QueueModel::ProgressRole), a bar along its size cell shows how much has gone.
// The current row of a grid that has the focus is framed (rowfocus.h).
// The texts stay in the model for screen readers.
class QueueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueDelegate)

public:
    static constexpr QColor BusyColor{255, 224, 138};

    explicit QueueDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintNumberCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintBusyCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintProgress(QPainter *painter, const QStyleOptionViewItem &option, int percent) const;
};
