// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/accessibletweaks.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>

namespace {

// Marks on the widgets: one whose interface is ours, what ours changes.
constexpr char Tweaked[] = "parcelo-a11y-tweaked";
// Set on the child to be left out, while Tweaked goes on its parent, whose interface does the
// leaving out.
constexpr char Hidden[] = "parcelo-a11y-hidden";
// Set on the same widget as Tweaked; text() looks at it on each question.
constexpr char NoRepeatedDescription[] = "parcelo-a11y-no-repeated-description";
// While set, the factory leaves the widget to the toolkit's own interface.
bool askingToolkit = false;

// A null interface, or one without an object behind it, counts as not hidden.
bool isHidden(const QAccessibleInterface *interface)
{
    const QObject *object = interface ? interface->object() : nullptr;
    return object && object->property(Hidden).toBool();
}

// The toolkit's own interface of the widget, with its hidden children left
// out and, where so marked, no description that repeats the name.
class TweakedInterface : public QAccessibleInterface
{
public:
    TweakedInterface(QWidget *widget, QAccessibleInterface *toolkit) : widget(widget), toolkit(toolkit) {}

    // The QPointer turns null when the widget is destroyed, and the toolkit's interface is then
    // not asked at all.
    bool isValid() const override { return widget && toolkit->isValid(); }
    QObject *object() const override { return widget; }
    QWindow *window() const override { return toolkit->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return toolkit->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return toolkit->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *found = toolkit->childAt(x, y);
        // Over a hidden child the answer is no child, which leaves the widget itself as what lies
        // at that point.
        return isHidden(found) ? nullptr : found;
    }
    QAccessibleInterface *parent() const override { return toolkit->parent(); }
    // child(), childCount() and indexOfChild() must count over the same list. With children A, B
    // (hidden) and C, the count is 2, child(1) is C and the index of B is -1. An index out of
    // range gives null.
    QAccessibleInterface *child(int index) const override { return shownChildren().value(index); }
    int childCount() const override { return int(shownChildren().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface *>(child)));
    }
    QString text(QAccessible::Text t) const override
    {
        const QString text = toolkit->text(t);
        // Spaces at either end are ignored in the comparison, so "Save " repeats "Save".
        if (t == QAccessible::Description && widget && widget->property(NoRepeatedDescription).toBool()
            && text.trimmed() == toolkit->text(QAccessible::Name).trimmed())
            return {};
        return text;
    }
    void setText(QAccessible::Text t, const QString &text) override { toolkit->setText(t, text); }
    QRect rect() const override { return toolkit->rect(); }
    QAccessible::Role role() const override { return toolkit->role(); }
    QAccessible::State state() const override { return toolkit->state(); }
    QColor foregroundColor() const override { return toolkit->foregroundColor(); }
    QColor backgroundColor() const override { return toolkit->backgroundColor(); }
    void *interface_cast(QAccessible::InterfaceType type) override { return toolkit->interface_cast(type); }
    void virtual_hook(int id, void *data) override { toolkit->virtual_hook(id, data); }

private:
    // Built anew on each call, so children added, removed or marked since the last question are
    // taken into account.
    QList<QAccessibleInterface *> shownChildren() const
    {
        QList<QAccessibleInterface *> shown;
        const int count = toolkit->childCount();
        for (int i = 0; i < count; ++i)
            if (QAccessibleInterface *child = toolkit->child(i); child && !isHidden(child))
                shown << child;
        return shown;
    }

    QPointer<QWidget> widget;
    // Made and kept by the toolkit's cache of interfaces.
    QAccessibleInterface *toolkit;
};

// Null tells Qt to go on to its other factories. The query below comes back into this function for
// the same widget; the flag makes that inner call return null, which yields the toolkit's
// interface instead of endless recursion.
QAccessibleInterface *tweakFactory(const QString &, QObject *object)
{
    if (askingToolkit || !object || !object->isWidgetType() || !object->property(Tweaked).toBool())
        return nullptr;
    askingToolkit = true;
    QAccessibleInterface *toolkit = QAccessible::queryAccessibleInterface(object);
    askingToolkit = false;
    return toolkit ? new TweakedInterface(static_cast<QWidget *>(object), toolkit) : nullptr;
}

void tweak(QWidget *widget, const char *mark)
{
    // The factory is installed once per process, at the first widget tweaked.
    static const bool installed = [] {
        QAccessible::installFactory(tweakFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Set before the early return, so a widget already tweaked still gets a further mark. Its
    // interface reads the marks when asked and need not be replaced.
    if (mark)
        widget->setProperty(mark, true);
    if (widget->property(Tweaked).toBool())
        return;
    // Must precede the query: if no interface exists yet, the query makes one through the factory,
    // which wraps only marked widgets. The cast below then recognises it and keeps it.
    widget->setProperty(Tweaked, true);
    // An interface the toolkit made before is dropped, so the next question
    // about the widget gets this one.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(widget);
    if (current && !dynamic_cast<TweakedInterface *>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

} // namespace

void HideFromScreenReaders(QWidget *widget)
{
    widget->setProperty(Hidden, true);
    // The parent's interface lists the children, so it is the one to replace. Without a parent at
    // the time of the call, the widget only gets its mark.
    if (QWidget *parent = widget->parentWidget())
        tweak(parent, nullptr);
}

void DropRepeatedDescription(QWidget *widget)
{
    tweak(widget, NoRepeatedDescription);
}
