// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QMenuBar;

// User-interface thread only.

// Screen readers see the menu bar's menus without its separators. The
// separator only moves the help menu to the bar's right end (MenuBarStyle);
// exposed, it is an entry without a name.
void HideMenuBarSeparatorsFromScreenReaders(QMenuBar *bar);
