#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

// Which plural form of a text goes with a count, as a gettext catalogue's
// "Plural-Forms: nplurals=N; plural=EXPR;" header says: EXPR is a C
// expression over n with ?:, ||, &&, ==, !=, <, >, <=, >=, +, -, *, /, %, !
// and parentheses, evaluated in unsigned arithmetic. The expression comes
// from a file, so parsing is bounded and checked: anything else is
// rejected, a division by zero gives 0, a form out of range gives form 0.
class PluralRule
{
public:
    // The rule of a catalogue without a usable header: one form for 1,
    // another for every other count.
    PluralRule();

    // The value of the header's Plural-Forms field, without the field name.
    static std::optional<PluralRule> parse(QByteArrayView forms);
    // The rule of a catalogue's header text; the default rule when the
    // header has no usable Plural-Forms line.
    static PluralRule fromHeader(QByteArrayView header);
    // Czech, the language of the source texts: 1; 2 to 4; the rest.
    static PluralRule czech();

    int forms() const noexcept { return formCount; }
    // The form for the count, 0 to forms() - 1.
    int form(uint64_t n) const noexcept;

private:
    enum class Op : uint8_t {
        N, Number, Not, Mul, Div, Mod, Add, Sub, Less, Greater, LessEq, GreaterEq, Eq, NotEq, And, Or, Choose
    };
    struct Node
    {
        Op op = Op::Number;
        uint64_t value = 0;
        int a = -1, b = -1, c = -1; // operands, indexes into nodes
    };
    class Parser;

    uint64_t evaluate(int node, uint64_t n) const noexcept;

    std::vector<Node> nodes;
    int root = -1;
    int formCount = 2;
};
