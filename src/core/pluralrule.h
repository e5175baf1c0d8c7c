// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

// The plural rule of a gettext catalogue: the C expression in n of its
// "Plural-Forms" header, which picks the form of a text for a count. Only
// what such rules use is understood (n, whole numbers, ! * / % + - < <= > >=
// == != && || ?: and parentheses); anything else, or nesting deeper than a
// rule ever needs, is rejected.
//
// Read-only once parsed: any thread.
class PluralRule
{
public:
    // The rule of English and German: form 0 for one, form 1 otherwise.
    PluralRule();

    static std::optional<PluralRule> parse(QByteArrayView expression);
    // Reads "nplurals=N; plural=EXPR;" out of a catalogue's header text;
    // none when the header has no usable line.
    static std::optional<PluralRule> fromHeader(QByteArrayView header);

    // The form for the count, below formCount().
    unsigned long formFor(uint64_t n) const;
    int formCount() const noexcept { return forms; }

    struct Node
    {
        enum class Kind { Count, Number, Not, Binary, Choice } kind = Kind::Number;
        char op[3] = {}; // the operator of a Binary node
        uint64_t value = 0;
        int a = -1, b = -1, c = -1; // operands, indexes into nodes
    };

private:
    uint64_t evaluate(int node, uint64_t n) const;

    std::vector<Node> nodes;
    int root = -1;
    int forms = 2;
};
