// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/texttrim.h"

// The second loop stops at begin, so text made only of blanks gives an empty view, never a
// negative length.
QStringView TrimmedOfControls(QStringView text) noexcept
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}
