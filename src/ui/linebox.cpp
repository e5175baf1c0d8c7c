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
    held->setGeometry(rect());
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
    if (held)
        held->setGeometry(rect());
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
    // The line asks for a new layout whenever its text changes: only its
    // height counts here, and that changes only with the font.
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
