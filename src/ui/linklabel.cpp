// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/linklabel.h"

#include "ui/webaddress.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// A link to screen readers: role link, the text as name, the address as
// description, and "press" opens it.
class LinkLabelAccessible : public QAccessibleWidget
{
public:
    explicit LinkLabelAccessible(LinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; the visible text stands in only while there is none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return link()->text();
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return link()->address().toString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so focus and the like are still reported beside the
        // link flag.
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            link()->open();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because linkLabelAccessible() creates this object only for a LinkLabel.
    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

QAccessibleInterface *linkLabelAccessible(const QString &className, QObject *object)
{
    // Qt asks with the class names of the object, derived class first. Null means no answer here,
    // and other factories or Qt's own interfaces are tried.
    if (className == QLatin1String("LinkLabel")) {
        if (auto *link = qobject_cast<LinkLabel *>(object))
            return new LinkLabelAccessible(link);
    }
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    // The initialiser of a static runs once, with the first label made, so no start-up code has to
    // register the factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Room for the focus mark around the text.
    setMargin(2);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
}

void LinkLabel::setAddress(const QUrl &address)
{
    target = address;
    setAccessibleDescription(address.toString());
}

void LinkLabel::setAlwaysUnderlined(bool on)
{
    // Stored first, because setUnderlined() reads it.
    alwaysUnderlined = on;
    setUnderlined(on);
}

void LinkLabel::setUnderlined(bool on)
{
    QFont f = font();
    // When the pointer leaves, off is asked for; the flag keeps the line under a label that is
    // always underlined.
    f.setUnderline(on || alwaysUnderlined);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    setUnderlined(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    setUnderlined(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is the label's own, so a press that is dragged off the label and released
    // outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        // Returning without the base class leaves the event accepted, so the key does not go on to
        // the parent, where Enter could press a dialog's default button.
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's own focus mark; styles show it after focus moved by the
    // keyboard, as on buttons.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    // Copies the widget's state into the option, including whether the focus was last moved by
    // keyboard, which is what lets the style decide on drawing the mark.
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void LinkLabel::open()
{
    // A failed opening is told by a beep alone. activated() follows in both cases, so a receiver
    // cannot read success from it.
    if (!OpenWebAddress(target))
        QApplication::beep();
    Q_EMIT activated();
}
