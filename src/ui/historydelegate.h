// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// User-interface thread only.

// Draws the data cells of the history grid: every cell of a row on one
// colour (the selection colour for a selected row, otherwise a light colour
// by the result cell's text compared with the current translations of the
// three result texts, otherwise the window colour) and the text in black,
// 2 px from the cell's left and top edges. The texts stay in the model for
// screen readers.
class HistoryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryDelegate)

public:
    static constexpr QColor SentColor{192, 255, 192};
    static constexpr QColor FailedColor{255, 192, 192};
    static constexpr QColor StoppedColor{192, 192, 255};
    static constexpr int TextIndent = 2;

    explicit HistoryDelegate(QObject *parent = nullptr);

    // The colour of an unselected row whose result cell holds the text; an
    // invalid colour where the window colour applies.
    static QColor ResultColor(const QString &result);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
