// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QAbstractItemView;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

// A frame about a grid's current row while the grid has the keyboard focus:
// the style's own focus mark is drawn about one cell only, in a colour lost on
// the selection's. The frame is black dots on white, so it reads on every
// colour a row can have (the selection's, a result's, the row in transfer's,
// a dark scheme's). User-interface thread only.

// Has the view drawn again wherever the frame comes or goes: when the view
// gets or loses the focus and when its current row changes.
void DrawCurrentRowFrame(QAbstractItemView *view);

// The delegate's part: the frame's share of the cell, when the cell lies in
// the current row of a view that has the focus.
void PaintCurrentRowFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
