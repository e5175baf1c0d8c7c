// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Any thread: a function of its argument alone.

// The text with every control character written out as an escape, so that
// it stays on one line and can pass for nothing else: "\r", "\n", "\t",
// "\x1b" for the other C0 characters and DEL, "\u0085" for the C1 characters
// and the line and paragraph separators. A path's bytes that are not UTF-8
// are written as "\xE9" (core/filepath.h). Everything else is left as it is.
QString VisibleControls(const QString &text);
