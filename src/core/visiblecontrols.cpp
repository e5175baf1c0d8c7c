// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/visiblecontrols.h"

#include "core/filepath.h"

#include <algorithm>

namespace {

bool isControl(char16_t c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString VisibleControls(const QString &given)
{
    // The text ShownPath returns still goes through the scan below, so control characters
    // elsewhere in such a path are escaped as well.
    const QString text = HasRawBytes(given) ? ShownPath(given) : given;
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    // ESC (0x1b) is below 0x80 and gives "\x1b", padded to two hex digits; U+0085 and U+2028 take
    // the last branch, padded to four.
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!isControl(c))
            out += qc;
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c < 0x80)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}
