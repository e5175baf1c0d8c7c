// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/format.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Widths and precisions come from catalogue texts on disk: keep them sane.
constexpr int MaxWidth = 1024;

// One parsed specifier: "%", then optionally an index with ":", a "-", a width, a "." with a
// precision, and last the type letter. An empty optional means the part was not written, which
// lets render() choose a default for each type.
struct Specifier
{
    std::optional<int> index;
    bool leftAlign = false;
    std::optional<int> width;
    std::optional<int> precision;
    QChar type;
};

std::optional<int64_t> asSigned(const FormatArg::Value &v)
{
    if (auto p = std::get_if<int64_t>(&v))
        return *p;
    if (auto p = std::get_if<uint64_t>(&v))
        return int64_t(*p);
    return std::nullopt;
}

// A negative number shows as its 32-bit unsigned form when it fits 32 bits.
std::optional<uint64_t> asUnsigned(const FormatArg::Value &v)
{
    if (auto p = std::get_if<uint64_t>(&v))
        return *p;
    if (auto p = std::get_if<int64_t>(&v)) {
        // -1 gives 4294967295 (FFFFFFFF in hexadecimal), while anything below INT32_MIN keeps all
        // 64 bits.
        if (*p < 0 && *p >= INT32_MIN)
            return uint64_t(uint32_t(int32_t(*p)));
        return uint64_t(*p);
    }
    return std::nullopt;
}

std::optional<double> asDouble(const FormatArg::Value &v)
{
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<int64_t>(&v))
        return double(*p);
    if (auto p = std::get_if<uint64_t>(&v))
        return double(*p);
    return std::nullopt;
}

QString zeroPadded(QString digits, int minDigits)
{
    // The sign is set aside so that the zeros go behind it: -5 with three digits becomes -005.
    // Longer numbers are never cut.
    bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString fixed(double value, int decimals, bool grouped)
{
    QLocale locale;
    // Both branches set the option outright, so the default locale's own grouping setting does not
    // matter.
    if (!grouped)
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// Renders one argument, or nothing when the argument does not fit the type.
std::optional<QString> render(const Specifier &specifier, const FormatArg::Value &arg)
{
    const QChar type = specifier.type.toLower();
    if (type == QLatin1Char('s')) {
        // A double shown as text gets two decimals and no grouping.
        QString text;
        if (auto p = std::get_if<QString>(&arg))
            text = *p;
        else if (auto p = std::get_if<int64_t>(&arg))
            text = QString::number(*p);
        else if (auto p = std::get_if<uint64_t>(&arg))
            text = QString::number(*p);
        else
            text = fixed(std::get<double>(arg), 2, false);
        // For text the precision is a maximum length, not a number of digits.
        if (specifier.precision && *specifier.precision < text.size())
            text.truncate(*specifier.precision);
        return text;
    }
    if (type == QLatin1Char('d')) {
        auto v = asSigned(arg);
        if (!v)
            return std::nullopt;
        // Precision is a least number of digits here: "%.3d" with 7 gives "007".
        return zeroPadded(QString::number(*v), specifier.precision.value_or(0));
    }
    if (type == QLatin1Char('u') || type == QLatin1Char('x')) {
        auto v = asUnsigned(arg);
        if (!v)
            return std::nullopt;
        QString digits = type == QLatin1Char('u') ? QString::number(*v) : QString::number(*v, 16).toUpper();
        return zeroPadded(digits, specifier.precision.value_or(0));
    }
    if (type == QLatin1Char('f') || type == QLatin1Char('n')) {
        auto v = asDouble(arg);
        if (!v)
            return std::nullopt;
        // Two decimals unless a precision was given; only "n" groups the digits.
        return fixed(*v, specifier.precision.value_or(2), type == QLatin1Char('n'));
    }
    if (type == QLatin1Char('e')) {
        auto v = asDouble(arg);
        if (!v)
            return std::nullopt;
        // Precision counts significant digits; the exponent has at least three.
        int digits = std::clamp(specifier.precision.value_or(15), 1, 18);
        // 'E' counts the decimals after the point, one less than the significant digits. 1234.5
        // with precision 3 becomes "1.23E+03" here and "1.23E+003" below, where the locale's
        // decimal point is also put in.
        QString text = QString::number(*v, 'E', digits - 1);
        const qsizetype e = text.indexOf(QLatin1Char('E'));
        // Infinity and NaN have no exponent and stay as they are.
        if (e >= 0 && e + 2 <= text.size()) {
            QString mantissa = text.left(e);
            QString sign = text.mid(e + 1, 1);
            QString exponent = text.mid(e + 2);
            while (exponent.size() < 3)
                exponent.prepend(QLatin1Char('0'));
            mantissa.replace(QLatin1Char('.'), QLocale().decimalPoint());
            text = mantissa + QLatin1Char('E') + sign + exponent;
        }
        return text;
    }
    if (type == QLatin1Char('g')) {
        auto v = asDouble(arg);
        if (!v)
            return std::nullopt;
        int digits = std::clamp(specifier.precision.value_or(15), 1, 18);
        QString text = QString::number(*v, 'g', digits);
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
        return text;
    }
    return std::nullopt;
}

} // namespace

// Walks the format once, copying plain text and handing each specifier to render(). The caller is
// not told of a mismatch: the specifier simply stays in the result.
QString Format(const QString &format, std::initializer_list<FormatArg> argList)
{
    const std::vector<FormatArg> args(argList);
    QString out;
    out.reserve(format.size() + 16);
    // The argument due next, shared by values, "*" widths and "*" precisions, each of which takes
    // one and moves it on.
    size_t next = 0;
    const qsizetype n = format.size();

    auto isDigit = [&](qsizetype pos) {
        return pos < n && format[pos].unicode() >= '0' && format[pos].unicode() <= '9';
    };
    auto readDigits = [&](qsizetype &pos) {
        int64_t value = 0;
        while (isDigit(pos)) {
            // Capped at every digit, so a long run of digits cannot overflow. Indexes are read
            // here too and share the cap.
            value = std::min<int64_t>(value * 10 + (format[pos].unicode() - '0'), MaxWidth);
            ++pos;
        }
        return int(value);
    };
    // Digits, or "*" for a value taken from the next argument.
    auto readCount = [&](qsizetype &pos, std::optional<int> &result) -> bool {
        if (pos < n && format[pos] == QLatin1Char('*')) {
            ++pos;
            if (next >= args.size())
                return false;
            // A "*" uses up its argument even when that turns out to be no whole number.
            auto v = asSigned(args[next++].get());
            if (!v)
                return false;
            result = int(std::clamp<int64_t>(*v, 0, MaxWidth));
            return true;
        }
        if (isDigit(pos))
            result = readDigits(pos);
        return true;
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }

        qsizetype pos = i + 1;
        Specifier specifier;
        bool ok = true;

        // An index is digits followed by ":".
        qsizetype indexEnd = pos;
        // Without the ":" the digits are a width: in "%5d" `pos` stays put, so the 5 is read again
        // below; in "%1:d" the 1 is an index.
        if (isDigit(indexEnd)) {
            const int index = readDigits(indexEnd);
            if (indexEnd < n && format[indexEnd] == QLatin1Char(':')) {
                specifier.index = index;
                pos = indexEnd + 1;
            }
        }
        // The index counts from 0, and later specifiers go on from there: "%1:s %s" shows the
        // second argument, then the third.
        if (specifier.index)
            next = size_t(*specifier.index);
        if (pos < n && format[pos] == QLatin1Char('-')) {
            specifier.leftAlign = true;
            ++pos;
        }
        ok = readCount(pos, specifier.width);
        // A "." with nothing after it means precision 0, so "%.f" shows no decimals.
        if (ok && pos < n && format[pos] == QLatin1Char('.')) {
            ++pos;
            std::optional<int> precision;
            ok = readCount(pos, precision);
            specifier.precision = precision.value_or(0);
        }
        if (ok && pos < n)
            specifier.type = format[pos++];
        else
            ok = false;

        std::optional<QString> text;
        if (ok && next < args.size())
            text = render(specifier, args[next++].get());
        if (!text) {
            // Leave the faulty specifier as written.
            out += QStringView(format).mid(i, pos - i);
            // Goes on behind the part already copied; `pos` is past at least the "%", so the loop
            // always moves forward.
            i = pos;
            continue;
        }
        const int width = specifier.width.value_or(0);
        // Width only pads, never cuts: "%5d" with 42 gives three spaces and 42, "%-5d" puts the
        // spaces behind.
        if (text->size() < width) {
            const QString pad(width - text->size(), QLatin1Char(' '));
            *text = specifier.leftAlign ? *text + pad : pad + *text;
        }
        out += *text;
        i = pos;
    }
    return out;
}

QString FormatFileSize(uint64_t size)
{
    constexpr uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    if (size < KiB) {
        // The commonest case, made in one allocation.
        char text[8];
        // At most four digits (1023), so the number and " B" fit in eight bytes. to_chars() writes
        // no terminating zero, hence the explicit length below.
        const auto end = std::to_chars(text, text + sizeof text - 2, size).ptr;
        std::memcpy(end, " B", 2);
        return QString::fromLatin1(text, end + 2 - text);
    }

    uint64_t divisor;
    const char *unit;
    // The unit is chosen before rounding, so 1048575 bytes show as 1024 KiB.
    if (size < MiB) {
        divisor = KiB;
        unit = " KiB";
    } else if (size < GiB) {
        divisor = MiB;
        unit = " MiB";
    } else {
        divisor = GiB;
        unit = " GiB";
    }
    // Hundredths, rounded half up, in exact integer arithmetic.
    const unsigned __int128 hundredths = (static_cast<unsigned __int128>(size) * 100 + divisor / 2) / divisor;
    // For 1536 bytes, (153600 + 512) / 1024 gives 150 hundredths: whole 1, fraction 50, shown as
    // 1.5 KiB with a decimal point. The 128 bits leave room for size * 100.
    const auto whole = uint64_t(hundredths / 100);
    const auto fraction = unsigned(hundredths % 100);

    QString text = QString::number(whole);
    if (fraction != 0) {
        // Padded to two digits, since 5 hundredths must read .05; a trailing zero is dropped, so
        // 50 becomes .5.
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLocale().decimalPoint() + digits;
    }
    return text + QLatin1String(unit);
}
