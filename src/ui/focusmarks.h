// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// The window shows which of its controls has the keyboard focus, from each
// of its showings on. Styles such as Fusion draw the focus only once a key
// has moved it in that window, so a grid or a page tab that the program gave
// the focus, or that was clicked, showed nothing. Calling it again for the
// same window does nothing more. The first call makes the application's
// style one that also marks a focused default button. User-interface thread
// only.
void ShowKeyboardFocusMarks(QWidget *window);
