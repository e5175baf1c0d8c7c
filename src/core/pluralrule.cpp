#include "core/pluralrule.h"

#include <algorithm>

namespace {

// Real rules are a few dozen bytes; these bounds keep a hostile header from
// costing time or stack.
constexpr qsizetype MaxExpressionLength = 1000;
constexpr int MaxDepth = 64;
constexpr int MaxForms = 32;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What follows the position; nothing past the end.
QByteArrayView from(QByteArrayView text, qsizetype at)
{
    return at >= text.size() ? QByteArrayView() : text.sliced(at);
}

} // namespace

// Recursive descent over the C operator precedence the rules use; every
// node records its depth so that evaluation stays shallow.
class PluralRule::Parser
{
public:
    Parser(QByteArrayView text, std::vector<Node> &nodes) : text(text), nodes(nodes) {}

    // The root node, or -1 when the text is not one whole expression.
    int parseWhole()
    {
        const int result = conditional();
        skipBlanks();
        return failed || at != text.size() ? -1 : result;
    }

private:
    void skipBlanks()
    {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    }

    bool take(const char *token)
    {
        skipBlanks();
        const QByteArrayView wanted(token);
        if (from(text, at).startsWith(wanted)) {
            at += wanted.size();
            return true;
        }
        return false;
    }

    int make(Op op, int a = -1, int b = -1, int c = -1, uint64_t value = 0)
    {
        if (failed)
            return -1;
        int depth = 1;
        for (int child : {a, b, c}) {
            if (child < 0)
                continue;
            depth = std::max(depth, depths[size_t(child)] + 1);
        }
        if (depth > MaxDepth) {
            failed = true;
            return -1;
        }
        nodes.push_back({op, value, a, b, c});
        depths.push_back(depth);
        return int(nodes.size()) - 1;
    }

    int conditional()
    {
        const int condition = logicalOr();
        if (failed || !take("?"))
            return condition;
        const int yes = conditional();
        if (failed || !take(":")) {
            failed = true;
            return -1;
        }
        const int no = conditional();
        return make(Op::Choose, condition, yes, no);
    }

    int logicalOr()
    {
        int left = logicalAnd();
        while (!failed && take("||"))
            left = make(Op::Or, left, logicalAnd());
        return left;
    }

    int logicalAnd()
    {
        int left = equality();
        while (!failed && take("&&"))
            left = make(Op::And, left, equality());
        return left;
    }

    int equality()
    {
        int left = relation();
        while (!failed) {
            if (take("=="))
                left = make(Op::Eq, left, relation());
            else if (take("!="))
                left = make(Op::NotEq, left, relation());
            else
                break;
        }
        return left;
    }

    int relation()
    {
        int left = sum();
        while (!failed) {
            if (take("<="))
                left = make(Op::LessEq, left, sum());
            else if (take(">="))
                left = make(Op::GreaterEq, left, sum());
            else if (take("<"))
                left = make(Op::Less, left, sum());
            else if (take(">"))
                left = make(Op::Greater, left, sum());
            else
                break;
        }
        return left;
    }

    int sum()
    {
        int left = product();
        while (!failed) {
            if (take("+"))
                left = make(Op::Add, left, product());
            else if (take("-"))
                left = make(Op::Sub, left, product());
            else
                break;
        }
        return left;
    }

    int product()
    {
        int left = unary();
        while (!failed) {
            if (take("*"))
                left = make(Op::Mul, left, unary());
            else if (take("/"))
                left = make(Op::Div, left, unary());
            else if (take("%"))
                left = make(Op::Mod, left, unary());
            else
                break;
        }
        return left;
    }

    int unary()
    {
        if (failed || nesting >= MaxDepth) {
            failed = true;
            return -1;
        }
        // "!=" is never a prefix: a unary operator begins an operand.
        if (take("!")) {
            ++nesting;
            const int operand = unary();
            --nesting;
            return make(Op::Not, operand);
        }
        return primary();
    }

    int primary()
    {
        if (failed || ++nesting > MaxDepth) {
            failed = true;
            return -1;
        }
        int result = -1;
        skipBlanks();
        if (take("(")) {
            result = conditional();
            if (!take(")"))
                failed = true;
        } else if (at < text.size() && text[at] == 'n') {
            ++at;
            result = make(Op::N);
        } else if (at < text.size() && isDigit(text[at])) {
            uint64_t value = 0;
            while (at < text.size() && isDigit(text[at])) {
                const auto digit = uint64_t(text[at] - '0');
                if (value > (UINT64_MAX - digit) / 10) {
                    failed = true;
                    break;
                }
                value = value * 10 + digit;
                ++at;
            }
            result = make(Op::Number, -1, -1, -1, value);
        } else {
            failed = true;
        }
        --nesting;
        return failed ? -1 : result;
    }

    QByteArrayView text;
    qsizetype at = 0;
    std::vector<Node> &nodes;
    std::vector<int> depths;
    int nesting = 0;
    bool failed = false;
};

PluralRule::PluralRule()
{
    // n != 1
    nodes = {{Op::N, 0, -1, -1, -1}, {Op::Number, 1, -1, -1, -1}, {Op::NotEq, 0, 0, 1, -1}};
    root = 2;
}

std::optional<PluralRule> PluralRule::parse(QByteArrayView forms)
{
    // "nplurals=N; plural=EXPR;" with blanks anywhere between the parts.
    const QByteArrayView countKey("nplurals"), ruleKey("plural");
    auto afterKey = [](QByteArrayView text, QByteArrayView key) -> std::optional<QByteArrayView> {
        qsizetype at = 0;
        while (at < text.size() && isBlank(text[at]))
            ++at;
        if (!from(text, at).startsWith(key))
            return std::nullopt;
        at += key.size();
        while (at < text.size() && isBlank(text[at]))
            ++at;
        if (at >= text.size() || text[at] != '=')
            return std::nullopt;
        return from(text, at + 1);
    };

    const auto count = afterKey(forms, countKey);
    if (!count)
        return std::nullopt;
    const qsizetype countEnd = count->indexOf(';');
    if (countEnd < 0)
        return std::nullopt;
    const QByteArrayView countText = count->first(countEnd).trimmed();
    if (countText.isEmpty() || countText.size() > 2)
        return std::nullopt;
    int formCount = 0;
    for (char c : countText) {
        if (!isDigit(c))
            return std::nullopt;
        formCount = formCount * 10 + (c - '0');
    }
    if (formCount < 1 || formCount > MaxForms)
        return std::nullopt;

    const auto expression = afterKey(from(*count, countEnd + 1), ruleKey);
    if (!expression)
        return std::nullopt;
    const qsizetype end = expression->indexOf(';');
    const QByteArrayView ruleText = end < 0 ? *expression : expression->first(end);
    if (ruleText.size() > MaxExpressionLength)
        return std::nullopt;

    PluralRule rule;
    rule.nodes.clear();
    Parser parser(ruleText, rule.nodes);
    rule.root = parser.parseWhole();
    if (rule.root < 0)
        return std::nullopt;
    rule.formCount = formCount;
    return rule;
}

PluralRule PluralRule::fromHeader(QByteArrayView header)
{
    const QByteArrayView field("Plural-Forms:");
    qsizetype lineStart = 0;
    while (lineStart < header.size()) {
        qsizetype lineEnd = header.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = header.size();
        const QByteArrayView line = header.sliced(lineStart, lineEnd - lineStart);
        if (line.startsWith(field)) {
            if (auto rule = parse(from(line, field.size())))
                return *rule;
            break;
        }
        lineStart = lineEnd + 1;
    }
    return {};
}

PluralRule PluralRule::czech()
{
    return *parse("nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;");
}

int PluralRule::form(uint64_t n) const noexcept
{
    const uint64_t value = evaluate(root, n);
    return value < uint64_t(formCount) ? int(value) : 0;
}

uint64_t PluralRule::evaluate(int index, uint64_t n) const noexcept
{
    const Node &node = nodes[size_t(index)];
    auto a = [&] { return evaluate(node.a, n); };
    auto b = [&] { return evaluate(node.b, n); };
    switch (node.op) {
    case Op::N:
        return n;
    case Op::Number:
        return node.value;
    case Op::Not:
        return !a();
    case Op::Mul:
        return a() * b();
    case Op::Div: {
        const uint64_t left = a(), right = b();
        return right ? left / right : 0;
    }
    case Op::Mod: {
        const uint64_t left = a(), right = b();
        return right ? left % right : 0;
    }
    case Op::Add:
        return a() + b();
    case Op::Sub:
        return a() - b();
    case Op::Less:
        return a() < b();
    case Op::Greater:
        return a() > b();
    case Op::LessEq:
        return a() <= b();
    case Op::GreaterEq:
        return a() >= b();
    case Op::Eq:
        return a() == b();
    case Op::NotEq:
        return a() != b();
    case Op::And:
        return a() && b();
    case Op::Or:
        return a() || b();
    case Op::Choose:
        return a() ? b() : evaluate(node.c, n);
    }
    return 0;
}
