// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QDialog;
class QScreen;
class QWidget;

// Windows as large as their texts need and no larger than the screen they
// open on. User-interface thread only.

// User-interface thread only.

// Gives a dialog of fixed size its designed client size, or more where its
// texts need it in the font, language and scale in force: nothing is ever
// clipped, unless the screen is too small for it, whose available area (its
// frame and title bar included) bounds it. Call again after the texts
// change. The dialog is kept within that area once shown (KeepOnScreen).
void FitDialogToTexts(QDialog *dialog, QSize designed);

// Moves a window to the centre of the screen it is on (the primary screen
// before it has been shown).
void CentreOnScreen(QDialog *dialog);

// The screen a window opens on: its own once it has one, else its parent's,
// else the primary one.
QScreen *ScreenOf(const QWidget *window);

// The window's frame (title bar and borders) as far as the platform tells
// it; empty before a window manager has framed the window.
QMargins FrameOf(const QWidget *window);

// Where the window's client area may lie on its screen, the frame left
// around it.
QRect RoomOnScreen(const QWidget *window);

// From its first showing on, the window is made smaller and moved so that
// it lies, frame included, within the available area of its screen; again
// whenever it moves or its frame becomes known. A fixed-size window stays
// of fixed size.
void KeepOnScreen(QWidget *window);
