// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <iterator>

Backdrop::Backdrop(QWidget &w) : owner(w)
{
    owner.setAttribute(Qt::WA_OpaquePaintEvent);
}

std::vector<Backdrop::Place> Backdrop::places() const
{
    std::vector<Place> list;
    for (QWidget *w = &owner; w; w = w->isWindow() ? nullptr : w->parentWidget())
        list.push_back({w, w->pos(), w->size()});
    return list;
}

void Backdrop::render(double ratio, const std::vector<Place> &stack)
{
    pixmap = QPixmap(owner.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Opaque unless the window is not, so the pixmap is blitted as it is.
    pixmap.fill(owner.window()->testAttribute(Qt::WA_TranslucentBackground) ? Qt::transparent : Qt::black);
    QPainter painter(&pixmap);
    // From the window down to the parent (the stack but its first, the
    // owner), each one without its children, as the painting system draws
    // them: only the window's background is always filled.
    std::for_each(stack.rbegin(), std::prev(stack.rend()), [&](const Place &place) {
        QWidget *w = place.widget;
        const QRect under(owner.mapTo(w, QPoint(0, 0)), owner.size());
        w->render(&painter, QPoint(0, 0), QRegion(under),
                  w->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    });
}

bool Backdrop::refresh()
{
    const double ratio = owner.devicePixelRatioF();
    std::vector<Place> now = places();
    if (!pixmap.isNull() && pixmap.devicePixelRatio() == ratio && now == drawnAt)
        return false;
    render(ratio, now);
    drawnAt = std::move(now);
    return true;
}

void Backdrop::paint(QPainter &painter)
{
    refresh();
    painter.drawPixmap(0, 0, pixmap);
}

void Backdrop::watch(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
        // Some styles clear the attribute as they polish a widget.
        owner.setAttribute(Qt::WA_OpaquePaintEvent);
        invalidate();
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        invalidate();
        break;
    default:
        break;
    }
}
