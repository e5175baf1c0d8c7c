// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/pluralrule.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Far deeper than any language's rule; a catalogue cannot exhaust the stack.
constexpr int MaxDepth = 100;
// Also bounds the tree where MaxDepth does not: a chain such as n+n+n is parsed in a loop, yet
// each operator puts the tree one level deeper, and evaluate descends it recursively. At 1000
// characters that is about 500 levels.
constexpr qsizetype MaxLength = 1000;
constexpr int MaxForms = 16;

// A recursive-descent parser that appends nodes to the caller's vector and passes them on as
// indexes, with -1 for failure. Operands are added before the node that uses them, so a child's
// index is lower than its parent's and the tree cannot contain a cycle. Once failed is set it
// stays set, so the result is refused even if parsing goes on for a while.
class Parser
{
public:
    Parser(QByteArrayView text, std::vector<PluralRule::Node> &nodes) : text(text), nodes(nodes) {}

    // The root node, or -1 when the text is not a whole expression.
    int parseAll()
    {
        const int node = choice(0);
        skipBlanks();
        // Text left over is an error too: "n 1" parses its n and is then refused for the 1.
        return failed || at < text.size() ? -1 : node;
    }

private:
    using Node = PluralRule::Node;

    void skipBlanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }

    bool accept(const char *op)
    {
        // Blanks stay skipped even when the operator does not match, which does no harm as they
        // carry no meaning between tokens.
        skipBlanks();
        const qsizetype length = qsizetype(std::strlen(op));
        if (text.size() - at < length || std::memcmp(text.data() + at, op, size_t(length)) != 0)
            return false;
        // "<" is not the start of "<=", "!" not that of "!=".
        if (length == 1 && at + 1 < text.size() && text[at + 1] == '=' && std::strchr("<>!=", op[0]))
            return false;
        if (length == 1 && (op[0] == '&' || op[0] == '|'))
            return false;
        at += length;
        return true;
    }

    int add(Node node)
    {
        // The index is returned rather than a reference, because a later push_back may move the
        // whole vector.
        nodes.push_back(node);
        return int(nodes.size()) - 1;
    }

    int binary(const char *op, int a, int b)
    {
        if (a < 0 || b < 0)
            return fail();
        Node node;
        node.kind = Node::Kind::Binary;
        std::memcpy(node.op, op, std::min<size_t>(std::strlen(op), 2));
        node.a = a;
        node.b = b;
        return add(node);
    }

    int fail()
    {
        failed = true;
        return -1;
    }

    // The conditional operator, which binds loosest. Both branches call choice again, so it groups
    // to the right: "a ? 0 : b ? 1 : 2" is read as "a ? 0 : (b ? 1 : 2)".
    int choice(int depth)
    {
        if (depth > MaxDepth)
            return fail();
        const int condition = orLevel(depth + 1);
        if (!accept("?"))
            return condition;
        const int yes = choice(depth + 1);
        if (!accept(":"))
            return fail();
        const int no = choice(depth + 1);
        if (condition < 0 || yes < 0 || no < 0)
            return fail();
        Node node;
        node.kind = Node::Kind::Choice;
        node.a = condition;
        node.b = yes;
        node.c = no;
        return add(node);
    }

    // One level of left-associative binary operators, tried longest first.
    template <typename Next> int level(int depth, std::initializer_list<const char *> ops, Next next)
    {
        // Every precedence level costs one step of depth, so a pair of parentheses costs nine,
        // from one choice to the next. Ten nested pairs still pass; the eleventh exceeds the limit
        // of 100.
        if (depth > MaxDepth)
            return fail();
        int left = next(depth + 1);
        for (;;) {
            const char *found = nullptr;
            for (const char *op : ops)
                if (accept(op)) {
                    found = op;
                    break;
                }
            if (!found || failed)
                return left;
            // The result becomes the new left side, which groups to the left: "n-2-1" is (n-2)-1.
            left = binary(found, left, next(depth + 1));
        }
    }

    // From here to product each level hands its operands to the next tighter one. So "n%10==1" is
    // (n%10)==1, and 21 gives 1.
    int orLevel(int d) { return level(d, {"||"}, [this](int e) { return andLevel(e); }); }
    int andLevel(int d) { return level(d, {"&&"}, [this](int e) { return equality(e); }); }
    int equality(int d) { return level(d, {"==", "!="}, [this](int e) { return relation(e); }); }
    int relation(int d) { return level(d, {"<=", ">=", "<", ">"}, [this](int e) { return sum(e); }); }
    int sum(int d) { return level(d, {"+", "-"}, [this](int e) { return product(e); }); }
    int product(int d) { return level(d, {"*", "/", "%"}, [this](int e) { return unary(e); }); }

    int unary(int depth)
    {
        if (depth > MaxDepth)
            return fail();
        // Binds tighter than any binary operator: "!n%2" is (!n)%2.
        if (accept("!")) {
            const int operand = unary(depth + 1);
            if (operand < 0)
                return fail();
            Node node;
            node.kind = Node::Kind::Not;
            node.a = operand;
            return add(node);
        }
        return primary(depth + 1);
    }

    int primary(int depth)
    {
        skipBlanks();
        if (at >= text.size())
            return fail();
        if (text[at] == 'n') {
            ++at;
            Node node;
            node.kind = Node::Kind::Count;
            return add(node);
        }
        if (text[at] >= '0' && text[at] <= '9') {
            uint64_t value = 0;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                // Tested before the multiplication, so the largest literal accepted is
                // 10000000009, far from overflowing 64 bits.
                if (value > 1'000'000'000)
                    return fail();
                value = value * 10 + uint64_t(text[at] - '0');
                ++at;
            }
            // The kind keeps the node's default, unlike in the other branches; evaluate needs that
            // default to be Number.
            Node node;
            node.value = value;
            return add(node);
        }
        if (accept("(")) {
            // Starts again at the loosest level, so parentheses may hold a whole conditional
            // expression. They leave no node of their own.
            const int inner = choice(depth + 1);
            if (!accept(")"))
                return fail();
            return inner;
        }
        return fail();
    }

    QByteArrayView text;
    std::vector<PluralRule::Node> &nodes;
    qsizetype at = 0;
    bool failed = false;
};

// The value of "name=value" among the header line's ";"-separated fields.
std::optional<QByteArrayView> field(QByteArrayView line, QByteArrayView name)
{
    qsizetype at = 0;
    while (at < line.size()) {
        qsizetype end = line.indexOf(';', at);
        if (end < 0)
            end = line.size();
        const QByteArrayView part = line.sliced(at, end - at).trimmed();
        at = end + 1;
        const qsizetype equals = part.indexOf('=');
        // The whole name is compared, as "plural" also occurs inside "nplurals". Only the first
        // "=" separates, so "plural=(n != 1)" gives "(n != 1)" with its own "=" intact.
        if (equals > 0 && part.first(equals).trimmed() == name)
            return part.sliced(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

// Builds "n != 1", the English rule, by hand: n is node 0, the literal 1 is node 1 and the
// comparison is node 2, the root. One file gives form 0; none or five give form 1.
PluralRule::PluralRule()
{
    Node count;
    count.kind = Node::Kind::Count;
    Node one;
    one.value = 1;
    Node differs;
    differs.kind = Node::Kind::Binary;
    std::memcpy(differs.op, "!=", 2);
    differs.a = 0;
    differs.b = 1;
    nodes = {count, one, differs};
    root = 2;
}

std::optional<PluralRule> PluralRule::parse(QByteArrayView expression)
{
    if (expression.size() > MaxLength)
        return std::nullopt;
    PluralRule rule;
    // The constructor has filled in the English rule; its nodes must go before the parser adds its
    // own, numbered from 0.
    rule.nodes.clear();
    Parser parser(expression, rule.nodes);
    rule.root = parser.parseAll();
    if (rule.root < 0)
        return std::nullopt;
    return rule;
}

std::optional<PluralRule> PluralRule::fromHeader(QByteArrayView header)
{
    for (qsizetype at = 0; at < header.size();) {
        qsizetype end = header.indexOf('\n', at);
        if (end < 0)
            end = header.size();
        QByteArrayView line = header.sliced(at, end - at);
        at = end + 1;
        // The first such line decides: if it is incomplete or malformed, no later one is tried.
        if (!line.startsWith("Plural-Forms:"))
            continue;
        line = line.sliced(qsizetype(sizeof "Plural-Forms:" - 1));
        const auto count = field(line, "nplurals");
        const auto expression = field(line, "plural");
        if (!count || !expression)
            return std::nullopt;
        bool ok = false;
        const int forms = QByteArray(count->trimmed().toByteArray()).toInt(&ok);
        if (!ok || forms < 1 || forms > MaxForms)
            return std::nullopt;
        std::optional<PluralRule> rule = parse(*expression);
        if (rule)
            rule->forms = forms;
        return rule;
    }
    return std::nullopt;
}

// The rule's value is itself the index of the form. With 3 forms and "n==1 ? 0 : n>=2 && n<=4 ? 1
// : 2", a count of 3 gives 1 and a count of 5 gives 2.
unsigned long PluralRule::formFor(uint64_t n) const
{
    const uint64_t form = evaluate(root, n);
    // A rule that points past its forms gets the last one.
    return form < uint64_t(forms) ? (unsigned long)form : (unsigned long)(forms - 1);
}

uint64_t PluralRule::evaluate(int index, uint64_t n) const
{
    const Node &node = nodes[size_t(index)];
    switch (node.kind) {
    case Node::Kind::Count:
        return n;
    case Node::Kind::Number:
        return node.value;
    case Node::Kind::Not:
        return evaluate(node.a, n) == 0;
    case Node::Kind::Choice:
        return evaluate(node.a, n) != 0 ? evaluate(node.b, n) : evaluate(node.c, n);
    case Node::Kind::Binary:
        break;
    }
    const uint64_t a = evaluate(node.a, n);
    // The view reads up to a zero byte, so op needs one after its one or two characters.
    const std::string_view op(node.op);
    // The two logical operators look at their right side only when needed.
    if (op == "&&")
        return a != 0 && evaluate(node.b, n) != 0;
    if (op == "||")
        return a != 0 || evaluate(node.b, n) != 0;
    const uint64_t b = evaluate(node.b, n);
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "+") return a + b;
    // Unsigned, so it wraps below zero: "n-2" for 1 is a huge number, which formFor then turns
    // into the last form.
    if (op == "-") return a - b;
    if (op == "*") return a * b;
    // The divisor comes from the catalogue, as in "n/0", and an integer division by zero is
    // undefined in C++, so the result is set to 0.
    if (op == "/") return b == 0 ? 0 : a / b;
    if (op == "%") return b == 0 ? 0 : a % b;
    return 0;
}
