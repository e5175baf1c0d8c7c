// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>

// Any thread: functions of their arguments alone.

// Blanks and control characters: every code up to 32 (space, tab, the line
// ends, NUL and the other controls).
constexpr bool IsBlankOrControl(QChar c) noexcept
{
    return c.unicode() <= 32;
}

// The text without blanks and control characters at both ends. The view
// points into the text given.
QStringView TrimmedOfControls(QStringView text) noexcept;
