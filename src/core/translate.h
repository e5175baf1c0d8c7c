#pragma once

#include <QString>

#include <cstddef>

namespace TranslateDetail {
QString lookup(const char *czechSource);
}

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
