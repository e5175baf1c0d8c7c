// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/backdrop.h"

#include <QImage>
#include <QProgressBar>

// The bar of the file in transfer, drawn as the style draws any progress
// bar, but cheaply enough to follow a transfer several times a second: it
// paints what lies beneath it from a pixmap (its rounded corners then need
// no painting of the window under it), and draws the style in narrow
// strips. Qt's raster engine hands every line of 96 pixels or more to its
// pool of painting threads, and waking them cost more than the whole
// drawing of a bar that is as wide as the window. User-interface thread
// only.
class FileProgressBar : public QProgressBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileProgressBar)

public:
    explicit FileProgressBar(QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Backdrop beneath{*this};
    QImage drawn;
};
