// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/fileprogressbar.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <cmath>

namespace {

// In device pixels: below the width from which the raster engine shares a
// line out among its threads.
constexpr int StripWidth = 64;

} // namespace

FileProgressBar::FileProgressBar(QWidget *parent) : QProgressBar(parent) {}

bool FileProgressBar::event(QEvent *event)
{
    const bool handled = QProgressBar::event(event);
    beneath.watch(event);
    return handled;
}

void FileProgressBar::paintEvent(QPaintEvent *)
{
    // What QProgressBar's own paint event draws in one go, strip by strip.
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (drawn.size() != pixels || drawn.devicePixelRatio() != ratio) {
        drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
    }
    {
        QPainter painter(&drawn);
        beneath.paint(painter);
    }
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    for (int x = 0; x < pixels.width(); x += StripWidth) {
        // The system clip, unlike a painter's clip, holds whatever clip the
        // style sets itself.
        drawn.paintEngine()->setSystemClip(QRegion(x, 0, StripWidth, pixels.height()));
        QPainter painter(&drawn);
        // As a painter on the widget starts.
        painter.setPen(QPen(palette().brush(foregroundRole()), 1));
        painter.setBackground(palette().brush(backgroundRole()));
        painter.setFont(font());
        painter.setLayoutDirection(layoutDirection());
        style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    }
    drawn.paintEngine()->setSystemClip(QRegion());
    QPainter(this).drawImage(0, 0, drawn);
}
