// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// Any thread: functions of their arguments alone.

// Reads a signed 32-bit integer: decimal digits, or hexadecimal after "$" or
// "0x", with one optional leading sign. Anything else (spaces, a fraction, a
// unit, a value out of range, an empty text) gives no value.
std::optional<int32_t> StrToInt32(QStringView text);

inline int32_t StrToIntDef(QStringView text, int32_t fallback)
{
    return StrToInt32(text).value_or(fallback);
}
