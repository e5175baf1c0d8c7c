// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <variant>

// Any thread: Format and FormatFileSize keep no state and read only the
// default locale.

// One argument of Format: a signed or unsigned integer, a floating-point
// number or a text.
class FormatArg
{
public:
    FormatArg(int v) : value(int64_t(v)) {}
    FormatArg(long v) : value(int64_t(v)) {}
    FormatArg(long long v) : value(int64_t(v)) {}
    FormatArg(unsigned v) : value(uint64_t(v)) {}
    FormatArg(unsigned long v) : value(uint64_t(v)) {}
    FormatArg(unsigned long long v) : value(uint64_t(v)) {}
    FormatArg(double v) : value(v) {}
    FormatArg(const QString &v) : value(v) {}
    FormatArg(const char *v) : value(QString::fromUtf8(v)) {}

    using Value = std::variant<int64_t, uint64_t, double, QString>;
    const Value &get() const noexcept { return value; }

private:
    Value value;
};

// Fills a message text the way the program's catalogue texts are written:
// "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d, u, x, f, e, g, n and s, "*" for an index, width or precision taken from
// the arguments, and "%%" for a percent sign. An index sets the argument that
// the next specifier without an index continues from. Numbers use the
// default locale's decimal and group separators.
//
// A malformed specifier, an argument of the wrong kind or a missing argument
// is copied into the result as written, so a faulty catalogue text shows up
// plainly instead of failing.
QString Format(const QString &format, std::initializer_list<FormatArg> args = {});

// "123 B", "1,5 KiB", "1024 MiB", "1,95 GiB": the size in the largest unit of
// 1024 that it reaches, rounded to two decimals (halves away from zero), with
// the default locale's decimal separator and trailing zeros dropped.
QString FormatFileSize(uint64_t size);
