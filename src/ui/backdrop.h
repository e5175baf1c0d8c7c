// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <QPoint>
#include <QSize>

#include <vector>

class QEvent;
class QPainter;
class QWidget;

// What the widgets under a widget paint where it lies, kept in a pixmap:
// the widget can then be opaque to the painting system and draw this
// instead, so a change of its own contents no longer paints every widget
// beneath it again (a tab widget's frame, the window). Drawn again
// whenever it may have changed. User-interface thread only.
class Backdrop
{
public:
    // Makes the owner opaque to the painting system.
    explicit Backdrop(QWidget &owner);

    // From the owner's paint event, before anything else is drawn.
    void paint(QPainter &painter);
    // Draws the pixmap again if it may be stale; true when it did.
    bool refresh();
    const QPixmap &picture() const noexcept { return pixmap; }
    // From the owner's event handler, after its base class has handled the
    // event: drops the pixmap on any change that may alter what lies
    // beneath, and keeps the owner opaque after a style has polished it.
    void watch(const QEvent *event);
    void invalidate() { pixmap = QPixmap(); }

private:
    // Where the owner and each widget above it stand, up to the window:
    // any move or resize among them makes the pixmap stale.
    struct Place
    {
        QWidget *widget;
        QPoint at;
        QSize size;
        bool operator==(const Place &) const = default;
    };
    // The owner first, then each widget above it up to the window.
    std::vector<Place> places() const;
    void render(double ratio, const std::vector<Place> &stack);

    QWidget &owner;
    QPixmap pixmap;
    std::vector<Place> drawnAt;
};
