// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/cachedprogressbar.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>

CachedProgressBar::CachedProgressBar(QWidget *parent) : QProgressBar(parent) {}

bool CachedProgressBar::drawnFromPictures() const
{
    return orientation() == Qt::Horizontal && !invertedAppearance() && !isTextVisible() && maximum() > minimum();
}

void CachedProgressBar::makePictures()
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    for (const bool filled : {false, true}) {
        QPixmap &picture = filled ? full : empty;
        // Over what lies beneath, as the painting system would draw it.
        picture = beneath.picture().copy();
        QPainter painter(&picture);
        option.progress = filled ? option.maximum : option.minimum;
        style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    }
}

void CachedProgressBar::paintEvent(QPaintEvent *event)
{
    if (!drawnFromPictures()) {
        // What lies beneath first: the bar is opaque to the painting system.
        QPainter painter(this);
        beneath.paint(painter);
        painter.end();
        QProgressBar::paintEvent(event);
        return;
    }
    if (beneath.refresh() || empty.isNull())
        makePictures();
    const double share =
        std::clamp(double(value() - minimum()) / double(std::max(maximum() - minimum(), 1)), 0.0, 1.0);
    const int chunk = int(std::lround(share * contents.width()));
    // Where the full picture ends and the empty one begins.
    const bool leftToRight = layoutDirection() == Qt::LeftToRight;
    const int boundary = leftToRight ? contents.left() + chunk : contents.right() + 1 - chunk;
    const QRect start(0, 0, boundary, height());
    const QRect end(boundary, 0, width() - boundary, height());
    const double ratio = empty.devicePixelRatio();
    const auto source = [ratio](const QRect &r) {
        return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    };
    QPainter painter(this);
    const QPixmap &first = leftToRight ? full : empty;
    const QPixmap &second = leftToRight ? empty : full;
    if (!start.isEmpty())
        painter.drawPixmap(QRectF(start), first, source(start));
    if (!end.isEmpty())
        painter.drawPixmap(QRectF(end), second, source(end));
}

bool CachedProgressBar::event(QEvent *event)
{
    const bool handled = QProgressBar::event(event);
    // The pictures go with what lies beneath; the style's drawing changes
    // with the same events.
    beneath.watch(event);
    if (beneath.picture().isNull()) {
        empty = QPixmap();
        full = QPixmap();
    }
    return handled;
}
