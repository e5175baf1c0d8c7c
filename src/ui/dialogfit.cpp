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

// How long after a showing the window is still being framed and placed by
// a window manager (or by the compositor, which activates no window of a
// desktop without a seat): later moves are the user's.
constexpr int SettlingMs = 2000;

// Fits its window to the screen as it shows, and while it settles: when a
// window manager frames it, moves it or gives it the focus. Once it has been
// activated (or after a while) the window is the user's to move, partly off
// the screen too.
class ScreenKeeper : public QObject
{
public:
    ScreenKeeper(QWidget *window, std::function<void()> fitted)
        : QObject(window), window(window), fitted(std::move(fitted))
    {
        window->installEventFilter(this);
        settled.setSingleShot(true);
        settled.setInterval(SettlingMs);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window) {
            switch (event->type()) {
            case QEvent::Show:
                settled.start();
                // Once the platform has the window, as shown.
                QTimer::singleShot(0, this, [this] { fit(); });
                break;
            case QEvent::Move:
                if (settled.isActive())
                    fit();
                break;
            case QEvent::WindowActivate:
                if (settled.isActive()) {
                    fit();
                    settled.stop();
                }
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
        bool changed = false;
        const QSize size = window->size();
        const QSize bounded = size.boundedTo(room.size());
        if (bounded != size) {
            if (window->minimumSize() == window->maximumSize())
                window->setFixedSize(bounded);
            else
                window->resize(bounded.expandedTo(window->minimumSize()));
            changed = true;
        }
        if (placesWindows()) {
            const QRect at = window->geometry();
            auto within = [](int first, int extent, int from, int length) {
                return std::clamp(from, first, std::max(first, first + extent - length));
            };
            const QPoint place(within(room.left(), room.width(), at.left(), at.width()),
                               within(room.top(), room.height(), at.top(), at.height()));
            if (place != at.topLeft()) {
                window->move(place - (window->geometry().topLeft() - window->pos()));
                changed = true;
            }
        }
        if (changed && fitted)
            fitted();
    }

    QPointer<QWidget> window;
    std::function<void()> fitted;
    QTimer settled;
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

void KeepOnScreen(QWidget *window, std::function<void()> fitted)
{
    if (window->property(Kept).toBool())
        return;
    window->setProperty(Kept, true);
    new ScreenKeeper(window, std::move(fitted));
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
