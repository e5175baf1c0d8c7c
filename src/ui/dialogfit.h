// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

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

// Each time the window shows it is made smaller and moved so that it lies,
// frame included, within the available area of its screen; again while a
// window manager frames and places it, until it is first activated. Later
// moves are the user's. A fixed-size window stays of fixed size. fitted is
// told each time the window was made smaller or moved so.
void KeepOnScreen(QWidget *window, std::function<void()> fitted = {});
