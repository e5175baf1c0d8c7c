// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/textfold.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace {

// One entry per UTF-16 code unit: 0 while not yet computed, else the kind
// in the upper half and the folded unit in the lower.
enum Kind : uint32_t {
    Unknown = 0,
    Single = 1u << 16, // folds to the unit in the lower half
    Dropped = 2u << 16, // a mark: folds to nothing
    Several = 3u << 16, // folds to more than one unit: computed each time
};
constexpr uint32_t KindMask = 0xffff0000u;

// Letters that carry their difference in the letter itself rather than in
// a mark, so decomposing them does not find their base letter.
QString ownBaseLetter(char16_t c)
{
    switch (c) {
    case u'ł': case u'Ł': return QStringLiteral("l");
    case u'đ': case u'Đ': return QStringLiteral("d");
    case u'ø': case u'Ø': return QStringLiteral("o");
    case u'ı': return QStringLiteral("i");
    case u'ß': case u'ẞ': return QStringLiteral("ss");
    case u'æ': case u'Æ': return QStringLiteral("ae");
    case u'œ': case u'Œ': return QStringLiteral("oe");
    default: return {};
    }
}

QString foldSlowly(char16_t c)
{
    if (QString own = ownBaseLetter(c); !own.isEmpty())
        return own;
    // Compatibility decomposition also takes ligatures and full-width forms
    // to their plain letters.
    const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_KD);
    QString base;
    for (const QChar part : decomposed)
        if (!part.isMark())
            base += part;
    return base.toCaseFolded();
}

std::array<std::atomic<uint32_t>, 0x10000> &table()
{
    static std::array<std::atomic<uint32_t>, 0x10000> entries{};
    return entries;
}

uint32_t entryFor(char16_t c)
{
    // ASCII, the bulk of every path, without the table.
    if (c < 0x80) {
        const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        return Single | lower;
    }
    // Surrogates (characters beyond the first plane) stay as they are.
    if (c >= 0xd800 && c <= 0xdfff)
        return Single | c;
    std::atomic<uint32_t> &slot = table()[c];
    uint32_t entry = slot.load(std::memory_order_relaxed);
    if (entry != Unknown)
        return entry;
    const QString folded = foldSlowly(c);
    if (folded.isEmpty())
        entry = Dropped;
    else if (folded.size() == 1)
        entry = Single | folded.at(0).unicode();
    else
        entry = Several;
    // Every thread computes the same entry; whoever stores it first wins.
    slot.store(entry, std::memory_order_relaxed);
    return entry;
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Latin-1 texts (what most rows keep) and UTF-16 ones alike.
template <typename View> void foldInto(View text, QString &buffer)
{
    // Resizing within the buffer's capacity keeps its memory.
    buffer.resize(text.size());
    QChar *out = buffer.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = char16_t(text[i].unicode());
        const uint32_t entry = entryFor(c);
        switch (entry & KindMask) {
        case Single:
            out[length++] = QChar(char16_t(entry & 0xffffu));
            break;
        case Dropped:
            break;
        default: {
            // Longer than the text itself can be: the rest appended.
            buffer.resize(length);
            buffer += foldSlowly(c);
            for (qsizetype j = i + 1; j < text.size(); ++j) {
                const auto next = char16_t(text[j].unicode());
                const uint32_t e = entryFor(next);
                if ((e & KindMask) == Single)
                    buffer += QChar(char16_t(e & 0xffffu));
                else if ((e & KindMask) == Several)
                    buffer += foldSlowly(next);
            }
            return;
        }
        }
    }
    buffer.resize(length);
}

} // namespace

void FoldTextInto(QAnyStringView text, QString &buffer)
{
    text.visit([&buffer](auto chars) {
        using View = decltype(chars);
        if constexpr (std::is_same_v<View, QStringView> || std::is_same_v<View, QLatin1StringView>)
            foldInto(chars, buffer);
        else
            foldInto(QStringView(chars.toString()), buffer);
    });
}

QString FoldText(QAnyStringView text)
{
    QString folded;
    FoldTextInto(text, folded);
    return folded;
}

bool ContainsFolded(QAnyStringView text, QStringView foldedNeedle, QString &buffer)
{
    if (foldedNeedle.isEmpty())
        return true;
    FoldTextInto(text, buffer);
    return QStringView(buffer).contains(foldedNeedle);
}

int NaturalCompareFolded(QStringView a, QStringView b, QAnyStringView exactA, QAnyStringView exactB)
{
    // The common beginning needs no digit rules, but for a number it ends inside.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = std::mismatch(a.begin(), a.begin() + shorter, b.begin()).first - a.begin();
    while (same > 0 && isDigit(a[same - 1]))
        --same;
    qsizetype i = same, j = same;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Two numbers: the one with more digits (leading zeros aside) is
            // larger; with as many, the first digit that differs decides.
            qsizetype startA = i, startB = j;
            while (startA < a.size() && a[startA] == u'0')
                ++startA;
            while (startB < b.size() && b[startB] == u'0')
                ++startB;
            qsizetype endA = startA, endB = startB;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB ? -1 : 1;
            for (qsizetype k = 0; k < endA - startA; ++k)
                if (a[startA + k] != b[startB + k])
                    return a[startA + k] < b[startB + k] ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    const int exact = QAnyStringView::compare(exactA, exactB);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

int NaturalCompare(QAnyStringView a, QAnyStringView b)
{
    thread_local QString foldedA, foldedB;
    FoldTextInto(a, foldedA);
    FoldTextInto(b, foldedB);
    return NaturalCompareFolded(foldedA, foldedB, a, b);
}
