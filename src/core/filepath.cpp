// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/filepath.h"

#include <algorithm>
#include <type_traits>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

// Converts file names between the kernel's bytes, the QString the program carries and the text its
// stored files hold. PathFromBytes() decodes valid UTF-8 and maps each other byte to a lone low
// surrogate; PathBytes() undoes this, and it must stay the exact inverse or a file could no longer
// be opened by its name. isEscapedByte() is the shared test for such a surrogate. StoredPathText()
// writes paths that hold one as percent-encoded URIs, and PathFromStoredText() reads them back
// through the two conversions.
constexpr char16_t EscapeBase = 0xDC00;
constexpr QLatin1StringView UriPrefix("file://");

bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of the bytes, 0 when
// the first byte begins none (overlong forms, surrogates and values beyond
// U+10FFFF are not valid).
qsizetype validSequence(const unsigned char *at, qsizetype left) noexcept
{
    // The caller passes at least one byte; `left` is checked before any further one is read.
    const unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so the leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(at[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(at[2]))
            return 0;
        const unsigned char second = at[1];
        // After E0 a second byte below A0 would be overlong, and after ED one above 9F would give
        // a surrogate (ED A0 80 is U+D800).
        const unsigned char least = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char most = lead == 0xED ? 0x9F : 0xBF;
        return second >= least && second <= most ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(at[2]) || !isContinuation(at[3]))
            return 0;
        const unsigned char second = at[1];
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        const unsigned char least = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char most = lead == 0xF4 ? 0x8F : 0xBF;
        return second >= least && second <= most ? 4 : 0;
    }
    return 0;
}

char32_t decodeSequence(const unsigned char *at, qsizetype length) noexcept
{
    // `length` is what validSequence() returned, 1 to 4, so nothing is checked again.
    switch (length) {
    case 1:
        return at[0];
    case 2:
        // C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
        return char32_t(at[0] & 0x1F) << 6 | char32_t(at[1] & 0x3F);
    case 3:
        return char32_t(at[0] & 0x0F) << 12 | char32_t(at[1] & 0x3F) << 6 | char32_t(at[2] & 0x3F);
    default:
        return char32_t(at[0] & 0x07) << 18 | char32_t(at[1] & 0x3F) << 12 | char32_t(at[2] & 0x3F) << 6
               | char32_t(at[3] & 0x3F);
    }
}

// A byte of the name carried as a lone low surrogate: one not preceded by
// the high surrogate of a pair.
bool isEscapedByte(QStringView path, qsizetype i) noexcept
{
    const char16_t c = path[i].unicode();
    // Only bytes from 0x80 up are ever escaped, as ASCII is always valid. The same value after a
    // high surrogate is half of a real character.
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF && (i == 0 || !QChar::isHighSurrogate(path[i - 1].unicode()));
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

QString PathFromBytes(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // Nearly every name is ASCII.
    if (std::all_of(data, data + size, [](unsigned char b) { return b < 0x80; }))
        return QString::fromLatin1(bytes.data(), size);
    QString path;
    path.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = validSequence(data + i, size - i);
        if (length == 0) {
            // Byte E9 becomes U+DCE9. Only one byte is passed over, so a valid sequence right
            // after it is still found.
            path += QChar(char16_t(EscapeBase + data[i]));
            ++i;
            continue;
        }
        const char32_t c = decodeSequence(data + i, length);
        if (QChar::requiresSurrogates(c)) {
            path += QChar(QChar::highSurrogate(c));
            path += QChar(QChar::lowSurrogate(c));
        } else {
            path += QChar(char16_t(c));
        }
        i += length;
    }
    return path;
}

QByteArray PathBytes(QStringView path)
{
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c < 0x80) {
            out += char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
            // Pairs are tried before escaped bytes and take both units, so their low half is never
            // written as a raw byte.
            appendUtf8(out, QChar::surrogateToUcs4(c, path[i + 1].unicode()));
            ++i;
        } else if (isEscapedByte(path, i)) {
            out += char(c - EscapeBase);
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

bool HasRawBytes(QStringView path) noexcept
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isEscapedByte(path, i))
            return true;
    return false;
}

QString ShownPath(QStringView path)
{
    if (!HasRawBytes(path))
        return path.toString();
    QString shown;
    shown.reserve(path.size() + 16);
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isEscapedByte(path, i))
            shown += QStringLiteral("\\x") + QString::number(path[i].unicode() - EscapeBase, 16).toUpper();
        else
            shown += path[i];
    }
    return shown;
}

bool IsStoredPathUri(QAnyStringView text) noexcept
{
    return text.visit([](auto chars) {
        return chars.size() >= UriPrefix.size() && QAnyStringView::equal(chars.first(UriPrefix.size()), UriPrefix);
    });
}

bool IsStoredAsUri(QAnyStringView path) noexcept
{
    if (IsStoredPathUri(path))
        return true;
    return path.visit([](auto chars) {
        if constexpr (std::is_same_v<decltype(chars), QStringView>)
            return HasRawBytes(chars);
        else
            return false; // Latin-1 or UTF-8 text: characters, no bytes of a name
    });
}

QString StoredPathText(QStringView path)
{
    if (!HasRawBytes(path) && !IsStoredPathUri(path))
        return path.toString();
    QString stored = UriPrefix;
    stored.reserve(UriPrefix.size() + path.size() + 16);
    const auto escaped = [&stored](uint byte) {
        stored += QLatin1Char('%');
        // Always two digits: 0x0A gives "%0A".
        stored += QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A literal "%" has to be encoded too, or "%41" in a name would come back as "A". Other
        // valid characters, such as "é", stay readable.
        if (isEscapedByte(path, i))
            escaped(c - EscapeBase);
        else if (c == u'%' || c < 0x20 || c == 0x7F)
            escaped(c);
        else
            stored += path[i];
    }
    return stored;
}

QString PathFromStoredText(QStringView text)
{
    if (!IsStoredPathUri(text))
        return text.toString();
    // PathBytes() goes first, so characters left as they are become UTF-8 before the percent codes
    // join them as bytes.
    return PathFromBytes(QByteArray::fromPercentEncoding(PathBytes(text.sliced(UriPrefix.size()))));
}

QString CurrentFolderPath()
{
    // getcwd(3) with a buffer of the system's own making: any length.
    const std::unique_ptr<char, decltype(&::free)> folder(::getcwd(nullptr, 0), &::free);
    // getcwd() returns null on failure; otherwise the memory is the caller's, and unique_ptr hands
    // it to free().
    return folder ? PathFromBytes(folder.get()) : QStringLiteral("/");
}
