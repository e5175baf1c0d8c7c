// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/strtoint.h"

// Works in one pass from left to right: sign, base prefix, then digits gathered in 64 bits and
// range-checked, with the sign applied last.
std::optional<int32_t> StrToInt32(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-" or "0x", ends here.
    if (i >= n)
        return std::nullopt;

    int64_t value = 0;
    // Hexadecimal texts may spell the full 32-bit pattern ($FFFFFFFF is -1).
    const int64_t limit = base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX) + 1;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Checked after each digit, value is at most UINT32_MAX before the next step, so the
        // 64-bit product cannot overflow.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    // The sign negates the reinterpreted pattern: -$FFFFFFFF gives 1.
    if (base == 16) {
        const auto bits = int32_t(uint32_t(value));
        return negative ? int32_t(-int64_t(bits)) : bits;
    }
    if (negative)
        return int32_t(-value);
    // The decimal limit admits 2147483648 for the negative case; without a minus it is refused
    // here.
    if (value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}
