// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/focusmarks.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace {

constexpr char Marked[] = "parcelo-focus-marks";

// Marks the window, as it shows, as one whose focus moved by a key: the
// styles read that mark to draw their focus frames. Showing a window clears
// the mark again.
class FocusMarkFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            static_cast<QWidget *>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
        return QObject::eventFilter(watched, event);
    }
};

// The desktop's style, with a mark on the focused push button that is also
// its dialog's default one: styles such as Fusion draw a default button and
// a focused one alike, so Enter's button could not be told from Tab's.
class FocusMarkStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element != CE_PushButton || !button || !(button->state & State_HasFocus)
            || !(button->features & QStyleOptionButton::DefaultButton))
            return;
        painter->save();
        painter->setPen(QPen(button->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(subElementRect(SE_PushButtonFocusRect, button, widget).adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// The application's style made one, once.
void markFocusInTheStyle()
{
    if (!qApp || dynamic_cast<FocusMarkStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new FocusMarkStyle(QApplication::style()->name()));
}

} // namespace

void ShowKeyboardFocusMarks(QWidget *window)
{
    markFocusInTheStyle();
    if (window->property(Marked).toBool())
        return;
    window->setProperty(Marked, true);
    window->installEventFilter(new FocusMarkFilter(window));
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}
