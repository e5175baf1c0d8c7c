// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

// Holds back the painting of widgets that change faster than anyone can
// see: what changes within an interval is drawn together, once, at its end
// (after a quiet while a quarter of the interval after the first change).
// The widgets' contents change at once; only their painting waits.
// User-interface thread only.
class RepaintHold : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RepaintHold)

public:
    // The interval is asked for at each change, so it may follow a setting.
    RepaintHold(std::function<int()> intervalMs, QObject *parent);

    // Before a change of the widget.
    void changing(QWidget *widget);
    // Draws what is held back now, and holds nothing back from now on.
    void stop();

    bool holding() const noexcept { return !held.empty(); }

private:
    void release();

    const std::function<int()> intervalMs;
    std::vector<QPointer<QWidget>> held;
    QTimer timer;
    QElapsedTimer sinceDrawn;
    bool stopped = false;
};
