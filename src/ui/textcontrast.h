// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

// User-interface thread only.

// The contrast ratio of two colours as the accessibility guidelines for
// the web define it, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor &a, const QColor &b);

// What text needs on its background to be read comfortably.
inline constexpr double ReadableContrast = 4.5;

// The preferred text colour where it reads well enough on the background;
// otherwise black or white, whichever reads better (one of them always
// does).
QColor ReadableTextColor(const QColor &background, const QColor &preferred);
