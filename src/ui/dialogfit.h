// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>

class QDialog;

// User-interface thread only.

// Gives a dialog of fixed size its designed client size, or more where its
// texts need it in the font, language and scale in force: nothing is ever
// clipped. Call again after the texts change.
void FitDialogToTexts(QDialog *dialog, QSize designed);

// Moves a window to the centre of the screen it is on (the primary screen
// before it has been shown).
void CentreOnScreen(QDialog *dialog);
