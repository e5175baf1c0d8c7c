// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <cstddef>

namespace TranslateDetail {
QString lookup(const char *czechSource);
QString lookupPlural(const char *one, const char *few, const char *many, int count);
}

// Any thread: Qt reads the installed translators under a lock of its own.

// Every text the user sees is a Czech source text passed through here: it
// returns the text in the current interface language (the source text itself
// where the catalogue has no entry). Texts with placeholders are translated
// first and filled in afterwards with Format.
//
// Only string literals are accepted, so the catalogue check can find every
// text the program shows; a text kept in a table for later is marked with
// TrNoop and translated with translated().
template <std::size_t N> QString Tr(const char (&czechSource)[N])
{
    return TranslateDetail::lookup(czechSource);
}

// A text that depends on a count, in Czech's three forms: for 1, for 2 to
// 4, and for every other count (0 and 5 on). The catalogue entry is the
// first form as msgid and the third as msgid_plural, with as many forms as
// the language's own plural rule has. The count is not filled in: Format
// does that, as for any other text.
template <std::size_t N1, std::size_t N2, std::size_t N3>
QString TrPlural(const char (&one)[N1], const char (&few)[N2], const char (&many)[N3], int count)
{
    return TranslateDetail::lookupPlural(one, few, many, count);
}

// A source text marked for translation where it is shown.
class SourceText
{
public:
    struct Marked
    {
    };
    constexpr SourceText(Marked, const char *czechSource) noexcept : text(czechSource) {}

    const char *source() const noexcept { return text; }
    QString translated() const { return TranslateDetail::lookup(text); }

private:
    const char *text;
};

// Marks a literal for the catalogue without translating it yet. The empty
// literal in front makes anything but a string literal fail to compile.
#define TrNoop(czechSource) SourceText(SourceText::Marked{}, "" czechSource)
