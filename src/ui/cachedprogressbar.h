// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/backdrop.h"

#include <QPixmap>
#include <QProgressBar>

// A progress bar that has the style draw it twice, empty and full, over
// what lies beneath it, when its size or look changes, and from then on
// shows each value by putting the two pictures side by side: the full one
// up to the value, the empty one beyond. A new value then costs two copies
// of pixels instead of the style's drawing (whose lines woke every painting
// thread of Qt's raster engine for each step of a file under a speed cap),
// and paints nothing beneath the bar. The chunk's far end is cut straight
// where the style would round it. A bar that shows its text, runs
// vertically or inverted, or shows that it is busy (no range) is drawn by
// the style as usual. User-interface thread only.
class CachedProgressBar : public QProgressBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedProgressBar)

public:
    explicit CachedProgressBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool drawnFromPictures() const;
    void makePictures();

    Backdrop beneath{*this};
    QPixmap empty;
    QPixmap full;
    QRect contents; // where the chunk goes, as the style says
};
