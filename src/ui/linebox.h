// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/backdrop.h"

#include <QWidget>

// Holds one line of text (a label) as wide as itself and as high as the
// line needs, outside any layout: a text that changes with every file sent
// then never invalidates the window's layouts, whose relayout would repaint
// the whole window each time. It paints what lies beneath it from a
// pixmap, so a new text paints only the box and its line, not the page,
// the tab widget and the window under them (the tab widget's frame, drawn
// whole, woke every painting thread of Qt's raster engine for each new
// text). User-interface thread only.
class LineBox : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineBox)

public:
    explicit LineBox(QWidget *parent);

    // The line it holds; it becomes its child.
    void setLine(QWidget *line);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitHeight();

    QWidget *held = nullptr;
    Backdrop beneath{*this};
};
