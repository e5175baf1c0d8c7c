// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/linebox.h"

#include <QEvent>
#include <QPainter>

LineBox::LineBox(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LineBox::setLine(QWidget *line)
{
    held = line;
    held->setParent(this);
    held->move(0, 0);
    held->setFixedSize(size());
    fitHeight();
}

void LineBox::fitHeight()
{
    if (held)
        setFixedHeight(held->sizeHint().height());
}

void LineBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fixed both ways, so that a new text does not ask for a layout (and
    // this box for the line's height) at every step of a transfer.
    if (held)
        held->setFixedSize(size());
}

void LineBox::changeEvent(QEvent *event)
{
    // A new font or style can need another height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
    QWidget::changeEvent(event);
}

bool LineBox::event(QEvent *event)
{
    // A line that asks for a new layout: only its height counts here, and
    // that changes only with the font.
    if (event->type() == QEvent::LayoutRequest) {
        fitHeight();
        return true;
    }
    const bool handled = QWidget::event(event);
    beneath.watch(event);
    return handled;
}

void LineBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beneath.paint(painter);
}
