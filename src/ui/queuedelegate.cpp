// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/queuedelegate.h"

#include "core/queuemodel.h"
#include "ui/rowfocus.h"
#include "ui/textcontrast.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace {

QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

QPalette::ColorGroup colorGroupOf(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

QueueDelegate::QueueDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void QueueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == QueueModel::ColumnNumber) {
        paintNumberCell(painter, option, index);
    } else if (index.data(QueueModel::SendingRole).toBool()) {
        paintBusyCell(painter, option, index);
    } else {
        QStyleOptionViewItem plain = option;
        // The row's frame below says where the focus is; the style's own
        // mark about the one cell would only add to it.
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
    if (index.column() == QueueModel::ColumnSize)
        if (const QVariant percent = index.data(QueueModel::ProgressRole); percent.isValid())
            paintProgress(painter, option, percent.toInt());
    // Keyboard users see which row the cursor keys move from.
    PaintCurrentRowFrame(painter, option, index);
}

void QueueDelegate::paintNumberCell(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionHeader header;
    header.rect = option.rect;
    header.palette = option.palette;
    header.fontMetrics = option.fontMetrics;
    header.direction = option.direction;
    header.state = (option.state & QStyle::State_Enabled) | QStyle::State_Raised;
    header.orientation = Qt::Vertical;
    header.position = QStyleOptionHeader::Middle;
    header.section = index.row();
    header.text = index.data(Qt::DisplayRole).toString();
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    painter->save();
    painter->setFont(option.font);
    styleOf(option)->drawControl(QStyle::CE_Header, &header, painter, option.widget);
    painter->restore();
}

void QueueDelegate::paintBusyCell(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem busy = option;
    initStyleOption(&busy, index);
    const bool selected = busy.state & QStyle::State_Selected;
    // Drawn as an unselected cell on amber, the text in the colour the
    // selected or unselected cell would have had where that reads well on
    // amber (the selection's white text does not).
    const QColor text = ReadableTextColor(
        BusyColor, busy.palette.color(colorGroupOf(busy), selected ? QPalette::HighlightedText : QPalette::Text));
    busy.state &= ~QStyle::State_Selected;
    busy.backgroundBrush = BusyColor;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        busy.palette.setColor(group, QPalette::Text, text);
    busy.state &= ~QStyle::State_HasFocus;
    styleOf(option)->drawControl(QStyle::CE_ItemViewItem, &busy, painter, option.widget);
}

void QueueDelegate::paintProgress(QPainter *painter, const QStyleOptionViewItem &option, int percent) const
{
    // A low bar along the cell's foot, so the size above it stays readable.
    const int height = std::max(4, option.rect.height() / 4);
    QStyleOptionProgressBar bar;
    bar.rect = QRect(option.rect.left() + 2, option.rect.bottom() - height, option.rect.width() - 4, height);
    bar.palette = option.palette;
    bar.direction = option.direction;
    bar.state = (option.state & QStyle::State_Enabled) | QStyle::State_Horizontal;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent;
    bar.textVisible = false;
    styleOf(option)->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}
