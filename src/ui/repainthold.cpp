// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/repainthold.h"

#include <QWidget>

#include <algorithm>

RepaintHold::RepaintHold(std::function<int()> interval, QObject *parent) : QObject(parent), intervalMs(std::move(interval))
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &RepaintHold::release);
}

void RepaintHold::changing(QWidget *widget)
{
    if (stopped || !widget)
        return;
    if (held.empty()) {
        // Even after a quiet while the drawing waits a moment, for the other
        // changes of the same step (a file's end brings several).
        const int interval = intervalMs();
        const qint64 sinceLast = sinceDrawn.isValid() ? sinceDrawn.elapsed() : interval;
        timer.start(int(std::clamp<qint64>(interval - sinceLast, interval / 4, interval)));
    }
    if (std::find(held.begin(), held.end(), widget) != held.end())
        return;
    widget->setUpdatesEnabled(false);
    held.emplace_back(widget);
}

void RepaintHold::stop()
{
    stopped = true;
    timer.stop();
    release();
}

void RepaintHold::release()
{
    // Each widget that changed is drawn once more, whole.
    for (const QPointer<QWidget> &widget : std::exchange(held, {}))
        if (widget)
            widget->setUpdatesEnabled(true);
    sinceDrawn.start();
}
