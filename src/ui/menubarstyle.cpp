// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/menubarstyle.h"

#include <QApplication>

MenuBarStyle::MenuBarStyle() : QProxyStyle(QApplication::style()->name()) {}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    // The menu bar lays out the entries after a separator from its right
    // edge when the style draws menu bar separators; nothing is drawn for it.
    if (hint == SH_DrawMenuBarSeparator)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
