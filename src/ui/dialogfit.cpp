// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogfit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Marks a window that has its keeper.
constexpr char Kept[] = "parcelo-kept-on-screen";

// Wayland lets no program place its own windows; it may still size them.
bool placesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Fits its window to the screen whenever the window shows, moves or gets
// the focus: the moments a window manager has framed it or moved it.
class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QWidget *window) : QObject(window), window(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window) {
            switch (event->type()) {
            case QEvent::Show:
                // Once the platform has the window, as shown.
                QTimer::singleShot(0, this, [this] { fit(); });
                break;
            case QEvent::Move:
            case QEvent::WindowActivate:
                fit();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        if (fitting || !window || !window->isVisible() || window->isMaximized() || window->isFullScreen())
            return;
        const QScopedValueRollback busy(fitting, true);
        const QRect room = RoomOnScreen(window);
        if (!room.isValid())
            return;
        const QSize size = window->size();
        const QSize bounded = size.boundedTo(room.size());
        if (bounded != size) {
            if (window->minimumSize() == window->maximumSize())
                window->setFixedSize(bounded);
            else
                window->resize(bounded.expandedTo(window->minimumSize()));
        }
        if (!placesWindows())
            return;
        const QRect at = window->geometry();
        auto within = [](int first, int extent, int from, int length) {
            return std::clamp(from, first, std::max(first, first + extent - length));
        };
        const QPoint place(within(room.left(), room.width(), at.left(), at.width()),
                           within(room.top(), room.height(), at.top(), at.height()));
        if (place != at.topLeft())
            window->move(place - (window->geometry().topLeft() - window->pos()));
    }

    QPointer<QWidget> window;
    bool fitting = false;
};

} // namespace

QScreen *ScreenOf(const QWidget *window)
{
    if (window->windowHandle() && window->windowHandle()->screen())
        return window->windowHandle()->screen();
    if (const QWidget *parent = window->parentWidget())
        if (QScreen *screen = parent->window()->screen())
            return screen;
    if (QScreen *screen = window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget *window)
{
    if (!window->isWindow())
        return {};
    if (const QWindow *handle = window->windowHandle())
        return handle->frameMargins();
    return {};
}

QRect RoomOnScreen(const QWidget *window)
{
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return {};
    return screen->availableGeometry().marginsRemoved(FrameOf(window));
}

void KeepOnScreen(QWidget *window)
{
    if (window->property(Kept).toBool())
        return;
    window->setProperty(Kept, true);
    new ScreenKeeper(window);
}

void FitDialogToTexts(QDialog *dialog, QSize designed)
{
    QSize size = designed;
    if (QLayout *layout = dialog->layout()) {
        layout->invalidate();
        size = size.expandedTo(layout->totalSizeHint()).expandedTo(layout->totalMinimumSize());
    }
    // A screen too small for it bounds it, frame included where known.
    if (const QRect room = RoomOnScreen(dialog); room.isValid())
        size = size.boundedTo(room.size());
    if (dialog->minimumSize() != size || dialog->maximumSize() != size)
        dialog->setFixedSize(size);
    KeepOnScreen(dialog);
}

void CentreOnScreen(QDialog *dialog)
{
    const QScreen *screen = ScreenOf(dialog);
    if (screen)
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}
