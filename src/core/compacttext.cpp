// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/compacttext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// The top bit of a header marks two-byte characters and the lower 31 bits count them. "abc" has
// header 3 and takes 4 + 3 bytes; three wide characters have header 0x80000003 and take 4 + 6.
constexpr uint32_t WideBit = 0x80000000u;
constexpr qsizetype Longest = qsizetype(WideBit - 1);

uint32_t header(const char *block) noexcept
{
    uint32_t value;
    std::memcpy(&value, block, sizeof value);
    return value;
}

// The bytes of a block with that header: the header and the characters.
size_t blockBytes(uint32_t value) noexcept
{
    return sizeof(uint32_t) + size_t(value & ~WideBit) * ((value & WideBit) ? 2 : 1);
}

// Writes the header only; the caller must fill in the characters. It throws before a block exists,
// so nothing leaks.
char *allocate(uint32_t value)
{
    auto *block = static_cast<char *>(std::malloc(blockBytes(value)));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &value, sizeof value);
    return block;
}

char *allocate(qsizetype size, bool wide)
{
    // The rows' texts are paths, addresses and times; none comes near the
    // 2^31 characters the header can count.
    size = std::min(size, Longest);
    return allocate(uint32_t(size) | (wide ? WideBit : 0));
}

char *duplicate(const char *block)
{
    if (!block)
        return nullptr;
    const uint32_t value = header(block);
    char *copy = allocate(value);
    std::memcpy(copy, block, blockBytes(value));
    return copy;
}

} // namespace

CompactText::CompactText(QStringView text)
{
    // An empty text must keep the null pointer, because isEmpty() tests nothing else.
    if (text.isEmpty())
        return;
    const char16_t *units = text.utf16();
    const qsizetype size = std::min(text.size(), Longest);
    // One unit above 0xff makes the whole text wide. Surrogates are above it too, so pairs stay
    // intact.
    const bool wide = std::any_of(units, units + size, [](char16_t c) { return c > 0xff; });
    block = allocate(size, wide);
    char *out = block + sizeof(uint32_t);
    if (wide) {
        std::memcpy(out, units, size_t(size) * 2);
        return;
    }
    // Every unit fits in a byte here, so the narrowing loses nothing.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(units[i]);
}

CompactText::CompactText(QLatin1StringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype size = std::min(text.size(), Longest);
    block = allocate(size, false);
    std::memcpy(block + sizeof(uint32_t), text.data(), size_t(size));
}

CompactText::CompactText(const CompactText &other) : block(duplicate(other.block)) {}

CompactText &CompactText::operator=(const CompactText &other)
{
    if (this != &other) {
        // Copied before the old block is freed: if the allocation throws, this text is unchanged.
        char *copy = duplicate(other.block);
        std::free(block);
        block = copy;
    }
    return *this;
}

CompactText &CompactText::operator=(CompactText &&other) noexcept
{
    if (this != &other) {
        // The block changes owner and the source becomes an empty text. Without the self-check,
        // the text would free its own block.
        std::free(block);
        block = other.block;
        other.block = nullptr;
    }
    return *this;
}

CompactText::~CompactText()
{
    std::free(block);
}

qsizetype CompactText::size() const noexcept
{
    return block ? qsizetype(header(block) & ~WideBit) : 0;
}

// The view points into the block, so it ends with the next assignment or the destructor.
QAnyStringView CompactText::view() const noexcept
{
    if (!block)
        return QAnyStringView(QLatin1StringView());
    const uint32_t value = header(block);
    const qsizetype size = qsizetype(value & ~WideBit);
    const char *chars = block + sizeof(uint32_t);
    if (value & WideBit)
        return QAnyStringView(QStringView(reinterpret_cast<const char16_t *>(chars), size));
    return QAnyStringView(QLatin1StringView(chars, size));
}

// The result may point into the buffer or into the text's own memory, so it holds only while both
// are left unchanged.
QStringView Utf16Of(QAnyStringView text, QString &buffer)
{
    return text.visit([&buffer](auto chars) -> QStringView {
        using View = decltype(chars);
        if constexpr (std::is_same_v<View, QStringView>) {
            return chars;
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            buffer.resize(chars.size());
            QChar *out = buffer.data();
            for (qsizetype i = 0; i < chars.size(); ++i)
                out[i] = QChar(chars[i]);
            return buffer;
        } else {
            // What remains is UTF-8, which has to be decoded rather than widened byte by byte.
            buffer = chars.toString();
            return buffer;
        }
    });
}
