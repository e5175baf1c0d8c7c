// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/menubaraccessible.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenuBar>

namespace {

constexpr char HideSeparators[] = "parcelo-hide-separators";
// While set, the factory leaves the menu bar to the toolkit's own interface.
bool askingToolkit = false;

// The toolkit's own menu bar interface, with the separators left out of its
// children; everything else is the toolkit's.
class MenuBarWithoutSeparators : public QAccessibleWidget
{
public:
    MenuBarWithoutSeparators(QMenuBar *bar, QAccessibleInterface *toolkit)
        : QAccessibleWidget(bar, QAccessible::MenuBar), toolkit(toolkit)
    {
    }

    int childCount() const override { return int(shownIndexes().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<int> shown = shownIndexes();
        if (index >= 0 && index < shown.size())
            return toolkit->child(shown.at(index));
        // The bar's own notifications count its actions, separators included:
        // an index past these children is one of those.
        const QList<QAction *> actions = static_cast<QMenuBar *>(widget())->actions();
        return index >= 0 && index < actions.size() && !actions.at(index)->isSeparator() ? toolkit->child(index)
                                                                                          : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(shownIndexes().indexOf(toolkit->indexOfChild(child)));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *found = toolkit->childAt(x, y);
        return found && indexOfChild(found) >= 0 ? found : nullptr;
    }

    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

private:
    // The indexes, among the bar's actions, of those that are not separators.
    QList<int> shownIndexes() const
    {
        QList<int> shown;
        const QList<QAction *> actions = static_cast<QMenuBar *>(widget())->actions();
        for (int i = 0; i < actions.size(); ++i)
            if (!actions.at(i)->isSeparator())
                shown << i;
        return shown;
    }

    QAccessibleInterface *toolkit;
};

QAccessibleInterface *menuBarFactory(const QString &className, QObject *object)
{
    if (askingToolkit || className != QLatin1String("QMenuBar") || !object->property(HideSeparators).toBool())
        return nullptr;
    auto *bar = static_cast<QMenuBar *>(object);
    // The toolkit's interface answers for the menus; it stays cached for
    // the bar and lives as long as the toolkit's cache.
    askingToolkit = true;
    QAccessibleInterface *toolkit = QAccessible::queryAccessibleInterface(bar);
    askingToolkit = false;
    return toolkit ? new MenuBarWithoutSeparators(bar, toolkit) : nullptr;
}

} // namespace

void HideMenuBarSeparatorsFromScreenReaders(QMenuBar *bar)
{
    static const bool installed = [] {
        QAccessible::installFactory(menuBarFactory);
        return true;
    }();
    Q_UNUSED(installed);
    bar->setProperty(HideSeparators, true);
    // An interface the toolkit made before is dropped, so the next question
    // about the bar gets this one.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(bar);
    if (current && !dynamic_cast<MenuBarWithoutSeparators *>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}
