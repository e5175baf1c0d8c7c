// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/historydelegate.h"

#include "core/historymodel.h"
#include "core/translate.h"
#include "ui/rowfocus.h"
#include "ui/textcontrast.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

QPalette::ColorGroup colorGroupOf(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

// Black, unless the desktop's own window or selection colour is so dark (a
// dark colour scheme) that the text colour going with it reads better; and
// never less than readable.
QColor textColorOn(const QColor &background, const QColor &paletteText)
{
    const QColor black(Qt::black);
    const QColor better = ContrastRatio(paletteText, background) > ContrastRatio(black, background) ? paletteText : black;
    return ReadableTextColor(background, better);
}

} // namespace

HistoryDelegate::HistoryDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QColor HistoryDelegate::ResultColor(const QString &result)
{
    // Exact comparison with the texts of the language now in force.
    if (result == Tr("v pořádku"))
        return SentColor;
    if (result == Tr("chyba přenosu"))
        return FailedColor;
    if (result == Tr("zastaveno"))
        return StoppedColor;
    return {};
}

void HistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette::ColorGroup group = colorGroupOf(option);
    // The view selects whole rows in one block, so a selected cell is a cell
    // of a row inside the selection.
    const bool selected = option.state & QStyle::State_Selected;
    QColor background;
    QColor text;
    if (selected) {
        background = option.palette.color(group, QPalette::Highlight);
        text = textColorOn(background, option.palette.color(group, QPalette::HighlightedText));
    } else {
        background = ResultColor(index.siblingAtColumn(HistoryModel::ColumnResult).data().toString());
        if (background.isValid()) {
            text = ReadableTextColor(background, Qt::black);
        } else {
            background = option.palette.color(group, QPalette::Base);
            text = textColorOn(background, option.palette.color(group, QPalette::Text));
        }
    }

    painter->save();
    painter->fillRect(option.rect, background);
    const QRect textArea = option.rect.adjusted(TextIndent, TextIndent, -TextIndent, 0);
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(text);
    // Cut as the view says: paths and addresses in the middle, so their
    // file name stays in sight.
    const QString shown = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), option.textElideMode,
                                                        textArea.width());
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter->restore();

    // Keyboard users see which row the cursor keys move from.
    PaintCurrentRowFrame(painter, option, index);
}
